/*
 * Runs a stage boss from its entrance to the close of the stage: one step per state each frame,
 * the fight clock, the hit-point bar, and the result panel that pays the time and life bonuses.
 * Move works on the body record and counts FightTime; StartFight zeroes that clock and sets MaxHp,
 * which switches DrawHud on. Once the body's Hp is gone the clock stands still and DrawHud counts
 * ResultCount up instead, paying at one fixed count. ClearBullets comes before DefeatEffects,
 * because it stores the Killer whose spark templates the effects use.
 */
#include "world/Enemyboss.h"

#include <cmath>
#include <cstdio>

#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Playerbase.h"
#include "world/Spritegroup.h"
#include "world/Tsstagebase.h"

namespace {

const int32_t ClearedTypes = 0x8000 | 0x20;

// In hundreds of points: TimeBonus truncates first and multiplies by 100 after, so this part of
// the bonus falls in steps of 100.
const int32_t FullTimeBonus = 1000;
const int32_t BonusFalloff = 3600;  // frames over par until the time bonus is gone
const int32_t UnderParBonus = 10;   // per frame under par
const int32_t FullLifeBonus = 30000;

const int32_t GrowFrames = 60;
const int32_t BarLength = 280;
const int32_t BarX = 490;
const int32_t BarWidth = 8;
const int32_t BarBottom = 330;
const int32_t BarOpacity = 128;
const uint16_t BarRed = 0xF800;
const int32_t TimeTextX = 370;
const int32_t TimeTextY = 10;
const int32_t TimeSlide = 142;

// DrawHud pays while ResultCount is 90 and then steps it to 91, where it stays, so the bonuses are
// paid once.
const int32_t PayCount = 90;
const int32_t ResultEnd = 91;
const int32_t PanelSlide = 270;
const int32_t TitleY = 128;
const int32_t TimeLineY = 160;
const int32_t TimeBonusY = 184;
const int32_t LifeBonusY = 208;
const int32_t EasyTextY = 240;
const uint8_t PlayerGlyph = 0xB1;

const int32_t DefeatArea = 64;

int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN
                                                     : int32_t(v);
}

bool Alive(int32_t i)
{
    const TPlayerBase* p = PlayerOf(i);
    return p && p->Hp > 0;
}

bool EasyGame()
{
    return CurrentPlayer && CurrentPlayer->Difficulty == Easy;
}

int32_t PanelPlayers()
{
    return GameObj->PlayerCount == 2 ? 2 : 1;
}

}  // namespace

TEnemyBoss::TEnemyBoss()
{
    BodySprite = 0;
    FightTime = 0;
    MaxHp = 0;
    ResultCount = 0;
    // The boss's talk balloon is the mirrored one.
    BalloonSide = 1;
}

void TEnemyBoss::Move(int32_t index)
{
    // Without a body the whole frame is left out, the clock and both hooks included.
    TSpriteData* body = MovedBody(index);
    if (!body)
        return;
    MovedIndex = index;
    if (body->Hp > 0)
        FightTime = WrapAdd(FightTime, 1);

    // This hook runs before State is read, so a state it sets is stepped in the same frame; one
    // set inside a step waits for the next frame.
    BeforeStates(*body);
    switch (State) {
    case BossEntering:
        Entering(*body);
        break;
    case BossWaiting:
        Waiting(*body);
        break;
    case BossFighting:
        Fighting(*body);
        break;
    case BossBeaten:
        Beaten(*body);
        break;
    case BossLeaving:
        Leaving(*body);
        break;
    default:
        OtherState(*body);
        break;
    }
    AfterStates(*body);
}

void TEnemyBoss::StartFight(const TSpriteData& body)
{
    State = BossFighting;
    FightTime = 0;
    // A MaxHp other than 0 is what lets DrawHud work, and it is the divisor of the bar's length.
    MaxHp = body.Hp;
}

void TEnemyBoss::ResetBoss()
{
    State = BossEntering;
    Killer = 0;
}

int32_t TEnemyBoss::TimeBonus(int32_t i) const
{
    int64_t over = int64_t(FightTime) - ParTime;
    if (over < 0)
        over = 0;

    // 100000 at or under par, falling along a quarter sine to 0 at par + 3600 frames.
    int64_t bonus = 0;
    // At 1200 frames over par the sine is that of 30 degrees, so about half is left: 500 * 100 =
    // 50000 points.
    if (over <= BonusFalloff)
        bonus = int64_t(Trunc32(FullTimeBonus - std::sin(double(over) / BonusFalloff * (Pi / 2)) * FullTimeBonus)) * 100;

    // Finishing 100 frames under par adds 1000 to the full 100000.
    int64_t under = int64_t(ParTime) - FightTime;
    if (under > 0)
        bonus += under * UnderParBonus;

    // Two living players share the bonus; a lone survivor gets it whole.
    if (GameObj && GameObj->PlayerCount == 2 && Alive(0) && Alive(1))
        bonus /= 2;

    const TPlayerBase* p = PlayerOf(i);
    if (!p || p->Hp == 0 || EasyGame())
        return 0;
    return Clamp32(bonus);
}

int32_t TEnemyBoss::LifeBonus(int32_t i) const
{
    const TPlayerBase* p = PlayerOf(i);
    if (EasyGame() || !p || p->Hp <= 0 || p->CharacterId < 0 || p->CharacterId >= CharacterCount)
        return 0;
    // The scale starts at 1 hit point, worth nothing, and ends at full, worth 30000. With a
    // maximum of 5 and 3 left: (90000 - 30000) / 4 = 15000. A maximum of 1 would divide by zero,
    // so it pays nothing.
    int64_t top = int64_t(CharacterMaxHp[p->CharacterId]) - 1;
    if (top <= 0)
        return 0;
    return Clamp32((int64_t(p->Hp) * FullLifeBonus - FullLifeBonus) / top);
}

void TEnemyBoss::DrawHud()
{
    const TSpriteData* body = Record(BodySprite);
    if (MaxHp == 0 || !body)
        return;
    // The bonuses are paid on frames whose drawing is skipped too: only the pixels are left out.
    TDDrawObj* display = GameObj->FrameSkip <= 0 ? DDraw : nullptr;
    // For the first 60 frames of the fight the sine climbs from 0 to 1: at frame 30 a full bar is
    // 197 of its 280 px, and the time text slides from x 512 to its resting place at 370.
    bool growing = FightTime >= 0 && FightTime < GrowFrames;
    double grow = std::sin(FightTime * Pi / 120);

    int32_t full = growing ? Trunc32(grow * BarLength) : BarLength;
    int32_t length = Clamp32(int64_t(full) * body->Hp / MaxHp);
    if (display && length > 0) {
        // c runs 0..31 and starts over, raising green and blue together, so the bar goes from red
        // to nearly white every 32 frames.
        int32_t c = FightTime & 31;
        const TFrameRect bar = {BarX, BarBottom - length, BarWidth, length};
        display->FillRectBlend(bar, BarOpacity, uint16_t(BarRed | (c << 6) | c));
    }

    char t[32];
    // 1234 frames become ":020.57". The result panel shows the same text, and the clock no longer
    // moves by then.
    std::snprintf(t, sizeof t, ":%06.2f", FightTime / 60.0);

    if (body->Hp > 0) {
        if (display) {
            char line[48];
            std::snprintf(line, sizeof line, "time%s", t);
            int32_t x = growing ? Trunc32(512 - grow * TimeSlide) : TimeTextX;
            display->DrawText(line, x, TimeTextY);
        }
        return;
    }

    int32_t c2 = ResultCount < PayCount ? ResultCount : PayCount;
    // Tested before the count is stepped below, so a jump to 90 made by ResultButton is paid here
    // as well.
    if (ResultCount == PayCount) {
        for (int32_t i = 0; i < PanelPlayers(); i++) {
            if (Alive(i))
                Players[i]->Score = WrapAdd(Players[i]->Score, WrapAdd(TimeBonus(i), LifeBonus(i)));
        }
    }
    if (ResultCount < ResultEnd)
        ResultCount++;

    if (!display)
        return;
    for (int32_t i = 0; i < PanelPlayers(); i++) {
        // A single panel is centred at 256, two at 128 and 384. At c2 = 90 the sine is 1 and off
        // is 0, so the panels stand still from then on.
        int32_t cx = PanelPlayers() == 1 ? 256 : 128 + 256 * i;
        // Player 1's panel comes in from the left, player 2's from the right; the lines lag.
        int32_t off = Trunc32((PanelSlide - PanelSlide * std::sin(c2 * Pi / 180)) * (2 * i - 1));
        char line[48];
        std::snprintf(line, sizeof line, "%cp result", PlayerGlyph + i);
        display->DrawText(line, cx + off - 54, TitleY);
        std::snprintf(line, sizeof line, "TIME      %s", t);
        display->DrawText(line, Trunc32(cx - 104 + off * 0.85), TimeLineY);
        std::snprintf(line, sizeof line, "TIME BONUS:%06d", TimeBonus(i));
        display->DrawText(line, Trunc32(cx - 104 + off * 0.7), TimeBonusY);
        std::snprintf(line, sizeof line, "LIFE BONUS:%06d", LifeBonus(i));
        display->DrawText(line, Trunc32(cx - 104 + off * 0.55), LifeBonusY);
    }
    // The text slides from x 400 to x 130 while c2 goes from 0 to 90.
    if (EasyGame())
        display->DrawText("EASY MODE IS NO BONUS", 270 - 3 * c2 + 130, EasyTextY);
}

void TEnemyBoss::ResultButton()
{
    // The first press cuts the count-up short at the paying count; a later one ends the panel, but
    // not while a transition is running, which Finish would otherwise start over.
    if (ResultCount < PayCount)
        ResultCount = PayCount;
    else if (GameObj && GameObj->TransitionMode == 0)
        Finish();
}

void TEnemyBoss::ClearBullets()
{
    if (!GameObj)
        return;
    // Index 0 means no sprite and the sentinel ends the table, so both are left out.
    for (int32_t i = 1; i < SentinelIndex; i++) {
        const TSpriteData& s = GameObj->Sprites[i];
        if (!(s.Type & ClearedTypes))
            continue;
        if (CurrentPlayer) {
            TSpriteData* spark = CreateRecord(CurrentPlayer->Template[SparkTemplate], BulletGroup, s.X, s.Y);
            if (spark) {
                spark->Param = 255;
                spark->VX = s.VX;
                spark->VY = s.VY;
            }
        }
        // This has to follow the copying: the release overwrites the record that s refers to. A
        // record without a spark, because the group was full, is released all the same.
        GameObj->ReleaseSprite(i);
    }
    if (CurrentPlayer)
        Killer = CurrentPlayer->PlayerNo;
}

void TEnemyBoss::DefeatEffects()
{
    const TSpriteData* body = Record(BodySprite);
    TPlayerBase* killer = PlayerOf(Killer);
    if (!body || BodySprite == 0 || !killer)
        return;

    TSpriteData* spark = CreateRecord(killer->Template[SparkTemplate], ParticleGroup, body->X, body->Y);
    if (spark) {
        spark->Param = 255 - MyMath.Random(10);
        spark->VX = (MyMath.Random(14) - 7) * Px;
        spark->VY = (MyMath.Random(14) - 7) * Px;
    }

    if ((body->Age & 1) == 0)
        return;
    int32_t w = DefeatArea, h = DefeatArea;
    // Ages 1, 5, 9 scatter the large spark over the whole picture, ages 3, 7, 11 over a 64 px
    // square round the body's centre; even ages have returned above.
    if ((body->Age & 3) == 1) {
        w = DDraw ? DDraw->SlotWidth(body->Image) : 0;
        h = DDraw ? DDraw->SlotHeight(body->Image) : 0;
    }
    int32_t x = WrapAdd(body->X, (MyMath.Random(w) - w / 2) * Px);
    int32_t y = WrapAdd(body->Y, (MyMath.Random(h) - h / 2) * Px);
    TSpriteData* large = CreateRecord(killer->Template[LargeSparkTemplate], ParticleGroup, x, y);
    if (large) {
        large->Param = 255 - MyMath.Random(10);
        large->Work4 = -5 - MyMath.Random(3);
    }
}

void TEnemyBoss::CloseStage(int32_t mode, int32_t step)
{
    // UpdateTransition adds step to the level on each call, so a closing needs a negative one.
    GameObj->TransitionMode = uint8_t(mode);
    GameObj->TransitionStep = step;
    GameObj->Result = StageCleared;
}
