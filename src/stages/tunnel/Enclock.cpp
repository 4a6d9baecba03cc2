/*
 * Sets up and runs the clock boss: Init fills the sprite templates, LoadGraphics the pictures, and
 * Appear creates the face, back plate, carrier picture and two hands. Init must come first,
 * because the character it stores decides tints, health, shuffle range and fight script. The boss
 * then passes from Entering through Waiting to Fight, which advances the phase clock before
 * running the script. Scripts move only the face and set hand targets; AfterStates places the
 * hands and back plate from them.
 */
#include "stages/tunnel/Enclock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Devicecontext.h"
#include "platform/Font.h"
#include "shell/Ddrawobj.h"
#include "stages/tunnel/Clockparts.h"
#include "stages/tunnel/Enclockorb.h"
#include "world/Playerbase.h"
#include "world/Spritebase.h"

using namespace ClockParts;

namespace {

const int32_t ParTimeFrames = 4200;
const int32_t BalloonOffset = -50 * Px;
const int32_t FaceX = 430 * Px;
const int32_t FaceY = 192 * Px;
const int32_t FaceHp = 1000000;
const int32_t FaceHpEasier = 700000;  // for character 0 (and 6, counted as 0)
const int32_t FaceRadius = 58 * Px;
const int32_t VariantChar = 3;
const int32_t CountedAsZero = 6;
const uint32_t DefaultTint = 0x91E32C;
const uint32_t OrbTint = 0xFFF73A;
const uint32_t ExtraOrbTint[3] = {0x3BF7FF, 0x2828FF, 0x813666};
const int32_t OrbFrames = 8;
const int32_t BeamLines = 13;
const uint32_t BeamLineColor = 0xF0F0F0;
const uint32_t BeamEdgeColor = 0xF0F0C8;
const int32_t BeamColor = 0xF0FF64;
const int32_t MainShuffle = 7;
const int32_t VariantShuffle = 4;

const int32_t CarryStop = 300 * Px;
const int32_t CarrySpeed = 435;  // 3.4 px per frame
const int32_t LeaveX = 512;
const int32_t LeaveY = 256;
const int32_t FadeStep = 6;
const int32_t Solid = 256;
const int32_t FightType = 2;
const int32_t FightAge = 90;
const int32_t BeatenParam = 200;
const int32_t DefeatScore = 10000;
const int32_t DamagePerPay = 5;  // 32 points of damage pay
const int32_t PayPoints = 10;
const int32_t FlickerFrames = 9;

// The time painted on the face.
const int32_t TimeX = 51;
const int32_t TimeY = 95;
const uint32_t TimeOutline = 0xE6E6E6;
const TDcPoint OutlineSteps[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

}  // namespace

uint32_t ClockTint(int32_t scriptChar)
{
    // The test also keeps -1, used when there is no player 1, from indexing the colour table.
    if (scriptChar == VariantChar || scriptChar == 0)
        return CharacterColor[scriptChar];
    return DefaultTint;
}

std::string ClockFaceText(const std::tm& local)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

TEnClock::TEnClock()
{
    BalloonDX = BalloonOffset;
    BalloonDY = BalloonOffset;
    ParTime = ParTimeFrames;
    // The clock owns both behaviours and frees them in its destructor. The templates set in Init
    // merely point to them, so sprites made from these templates must not outlive the clock.
    OrbBehavior = new TEnGlimsora3;
    LaserBehavior = new TSprClockLaser;
}

TEnClock::~TEnClock()
{
    delete OrbBehavior;
    delete LaserBehavior;
}

void TEnClock::Init()
{
    ResetBoss();
    for (int32_t i = 0; i < BeamLines; i++) {
        const TPolyLine line = {nullptr, 2, BeamLineColor, BeamEdgeColor, 1};
        const int32_t n = GameObj->AddPolyLine(line);
        // Only the first line's number is kept, as the base image for beams.
        if (i == 0)
            TplLaser.Image = n;
    }
    Phase = 0;
    PhaseTime = 0;
    WorkA = 0;
    WorkB = 0;
    SubTime = 0;
    SubMode = 1;

    const TPlayerBase* one = Players[0];
    // No player 1 outside a game: the plain clock.
    ScriptChar = one ? one->CharacterId : -1;
    // Character 6 is folded into 0 here, before health, tint and shuffle are chosen, so later code
    // needs to test for 0 alone.
    if (ScriptChar == CountedAsZero)
        ScriptChar = 0;

    HandAngle = 0.0f;
    MotionCounter = 0;
    MoveMode = 0;
    GlideTime = 0;
    StartX = 0;
    StartY = 0;
    EndX = 0;
    EndY = 0;
    DamageCarry = 0;
    HandsApart(0, 0.0f);

    TplBody.Behavior = static_cast<TEnemyBase*>(this);
    TplBody.DrawMode = Hidden;
    TplBody.Param = 0;
    SetHitBox(TplBody, -FaceRadius, -FaceRadius, FaceRadius, FaceRadius);
    TplBody.Hp = ScriptChar == 0 ? FaceHpEasier : FaceHp;

    TplHand.DrawMode = Hidden;
    SetHitBox(TplHand, -15, -15, 14, 14, Px);
    TplHand.Hp = 100000;

    TplOrb.Behavior = OrbBehavior;
    TplOrb.Type = 0x8002;
    SetHitBox(TplOrb, -20, -18, 18, 17, Px);
    TplOrb.Hp = 300;

    TplLaser.Behavior = LaserBehavior;
    TplLaser.DrawMode = Hidden;
    TplLaser.Type = Harmless;
    TplLaser.Work2 = BeamColor;
}

void TEnClock::LoadGraphics()
{
    LoadTalkImages();
    const uint32_t tint = ClockTint(ScriptChar);

    // The back plate is the surface right after the face, the extra orb tints follow the first.
    const TImageLoadInfo plain = {0, 0, 0};
    TplBody.Image = GameObj->LoadImage("e_clock.bmp", &plain);
    const TImageLoadInfo back = {0, 0, int32_t(tint)};
    GameObj->LoadImage("e_clockback.bmp", &back);
    TplCpu.Image = GameObj->LoadImage("e_cpu.bmp", &plain);
    const TImageLoadInfo hands = {1, 2, 0};
    TplHand.Image = GameObj->LoadImage("e_icon.bmp", &hands);
    const TImageLoadInfo orb = {0x10, OrbFrames, int32_t(OrbTint)};
    TplOrb.Image = GameObj->LoadImage("e_glimsora.bmp", &orb);
    if (ScriptChar == VariantChar) {
        for (uint32_t extra : ExtraOrbTint) {
            const TImageLoadInfo more = {0x10, OrbFrames, int32_t(extra)};
            GameObj->LoadImage("e_glimsora.bmp", &more);
        }
    }

    // Looks only: the wall clock never reaches the game state.
    TDeviceContext* dc = nullptr;
    // Without a drawing context the face is simply left without a painted time. The text is drawn
    // into the loaded picture once, so it doesn't advance during the fight.
    if (!DDraw || !DDraw->GetDC(dc, TplBody.Image) || !dc)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    const std::string text = ClockFaceText(local);

    TFontDesc desc;
    desc.Height = 24;
    desc.Weight = 900;
    desc.Italic = 1;
    desc.CharSet = AnsiCharset;
    desc.Quality = 2;
    desc.PitchAndFamily = 0x11;
    desc.Face = "Arial";
    TFont* font = CreateFont(desc);
    TFont* previous = dc->SelectFont(font);
    dc->SetBkMode(BkTransparent);
    dc->SetTextAlign(TaCenter | TaBaseline);
    dc->SetTextColor(TimeOutline);
    // Drawing the text one pixel off in four directions and then once in the middle with the tint
    // gives it an outline.
    for (const TDcPoint& d : OutlineSteps)
        dc->TextOut(TimeX + d.X, TimeY + d.Y, text.data(), int32_t(text.size()));
    dc->SetTextColor(tint);
    dc->TextOut(TimeX, TimeY, text.data(), int32_t(text.size()));
    // The font has to be deselected before it is deleted, and the context released last.
    dc->SelectFont(previous);
    DeleteFont(font);
    DDraw->ReleaseDC(dc, TplBody.Image);
}

// Creates the parts hidden or waiting at their places. The hands share one template and differ by
// Frame.
void TEnClock::Appear(int32_t x, int32_t y)
{
    BodySprite = GameObj->CreateSprite(&TplBody, BossGroup, FaceX, FaceY);
    BackSprite = GameObj->CreateSprite(&TplCpu, BossGroup, FaceX, y);
    if (TSpriteData* back = LiveRecord(BackSprite)) {
        // The back plate borrows the carrier template and then takes the picture loaded right
        // after the face, so the load order in LoadGraphics matters.
        back->Image = TplBody.Image + 1;
        back->DrawMode = Hidden;
    }
    CpuX = x;
    CpuY = y;
    CpuSprite = GameObj->CreateSprite(&TplCpu, BossGroup, x, y);
    for (int32_t i = 0; i < 2; i++) {
        HandSprite[i] = GameObj->CreateSprite(&TplHand, BossGroup, FaceX, y);
        if (TSpriteData* hand = LiveRecord(HandSprite[i]))
            hand->Frame = i;
    }

    for (int32_t i = 0; i < ClockOrderCount; i++)
        Order[i] = i;
    // A pass of n swaps reaches slot n + 1: character 3 mixes slots 1 to 5 and keeps 6 for the
    // final phase, the others mix 1 to 8. Slot 0 stays the opening in both. One pass can carry an
    // entry far back but moves it forward by one slot at most.
    const int32_t n = ScriptChar == VariantChar ? VariantShuffle : MainShuffle;
    for (int32_t i = 1; i <= n; i++) {
        if (GameRandom() & 1) {
            const int32_t t = Order[i];
            Order[i] = Order[i + 1];
            Order[i + 1] = t;
        }
    }
}

// Starts the fade-in that Waiting carries on; until then the face and back plate stay hidden.
void TEnClock::Action()
{
    if (TSpriteData* face = LiveRecord(BodySprite))
        face->DrawMode = Jittered;
    if (TSpriteData* back = LiveRecord(BackSprite))
        back->DrawMode = Jittered;
}

// Only the carrier picture moves, to the left, until it is at 300 px or less; then the talk
// begins.
void TEnClock::Entering(TSpriteData& face)
{
    if (CpuX > CarryStop) {
        CpuX -= CarrySpeed;
    } else {
        State = BossWaiting;
        InTalk = 1;
    }
}

void TEnClock::Waiting(TSpriteData& face)
{
    TSpriteData* back = LiveRecord(BackSprite);
    if (face.DrawMode == Jittered) {
        // From 0 in steps of 6, the fade reaches 256 after 43 frames.
        face.Param += FadeStep;
        if (back)
            back->Param = face.Param;
        if (face.Param >= Solid) {
            face.DrawMode = Shown;
            if (back)
                back->DrawMode = Shown;
        }
    }
    // If the talk ends before the fade does, everything is shown at once, so the fight can't begin
    // with a half-visible face.
    if (!InTalk) {
        face.DrawMode = Shown;
        face.Type = FightType;
        // The shake in Fight starts when the low seven bits of Age are 0, so from 90 the first one
        // is 38 frames away.
        face.Age = FightAge;
        if (back)
            back->DrawMode = Shown;
        for (int32_t h : HandSprite)
            if (TSpriteData* hand = LiveRecord(h))
                hand->DrawMode = Shown;
        StartFight(face);
    }
}

// Must run after the face has moved in this frame, or the hands and back plate would trail one
// frame behind.
void TEnClock::AfterStates(TSpriteData& face)
{
    MoveHands();
    if (TSpriteData* back = LiveRecord(BackSprite)) {
        back->X = face.X;
        back->Y = face.Y;
    }

    int32_t jx = 0, jy = 0;
    if (State != BossBeaten) {
        // The shake of -4 to 3 px is added to the sprite and not to CpuX and CpuY, so it can't add
        // up to a drift. Both random numbers are drawn whether or not the sprite is live, which
        // keeps the game's random sequence independent of it.
        jx = (GameRandom() % 8 - 4) * Px;
        jy = (GameRandom() % 8 - 4) * Px;
    }
    if (TSpriteData* cpu = LiveRecord(CpuSprite)) {
        cpu->X = WrapAdd(CpuX, jx);
        cpu->Y = WrapAdd(CpuY, jy);
    }
}

// Work1 and Work2 hold a hand's offset from the face before turning. The offset eases towards
// HandTarget by HandSpeed px a frame, while a change of HandAngle takes effect at once. At pi / 2,
// an offset of (0, -100) puts the hand 100 px to the right of the face.
void TEnClock::MoveHands()
{
    const TSpriteData* face = LiveRecord(BodySprite);
    if (!face)
        return;
    const double c = std::cos(double(HandAngle));
    const double s = std::sin(double(HandAngle));
    for (int32_t i = 0; i < 2; i++) {
        TSpriteData* hand = LiveRecord(HandSprite[i]);
        if (!hand)
            continue;
        int32_t wx = hand->Work1, wy = hand->Work2;
        const TMyPoint t = HandTarget[i];
        const int32_t dx = WrapSub(t.x, wx);
        const int32_t dy = WrapSub(t.y, wy);
        const float d = float(std::hypot(double(dx), double(dy)) / Px);
        if (HandSpeed >= d) {
            wx = t.x;
            wy = t.y;
        } else {
            const TMyPoint u = MyMath.Normalize(dx, dy);
            wx = Trunc32(wx + u.x * double(HandSpeed));
            wy = Trunc32(wy + u.y * double(HandSpeed));
        }
        hand->Work1 = wx;
        hand->Work2 = wy;
        hand->X = Trunc32(c * wx + face->X - s * wy);
        hand->Y = Trunc32(s * wx + face->Y + c * wy);
    }
}

void TEnClock::Fight()
{
    // Counting comes before the script, so a phase method sees frame 0 only when the script itself
    // has just reset PhaseTime.
    PhaseTime = WrapAdd(PhaseTime, 1);

    // The carrier leaves by 4 px left and 2 px down a frame. Its position keeps counting after it
    // is hidden, hence the wrapping arithmetic.
    CpuX = WrapSub(CpuX, LeaveX);
    CpuY = WrapAdd(CpuY, LeaveY);
    if (CpuSprite > 0 && GameObj->IsOffScreen(CpuSprite))
        if (TSpriteData* cpu = LiveRecord(CpuSprite))
            cpu->DrawMode = Hidden;

    // Every 128 frames each part shakes for 8 frames.
    const int32_t parts[3] = {BodySprite, HandSprite[0], HandSprite[1]};
    for (int32_t p : parts) {
        TSpriteData* s = LiveRecord(p);
        if (!s)
            continue;
        const int32_t m = s->Age & 127;
        if (m < FlickerFrames) {
            s->DrawMode = Jittered;
            // The random range widens from 32 to 60 values over the shake, so Param can fall as
            // low as 196. The ninth frame only restores normal drawing.
            s->Param = 255 - GameRandom() % (m * 4 + 32);
            if (m == FlickerFrames - 1)
                s->DrawMode = Shown;
        }
    }

    if (ScriptChar == VariantChar)
        FightVariant();
    else
        MainScript();
}

void TEnClock::OnHit(int32_t e, int32_t s)
{
    const TSpriteData* shot = LiveRecord(s);
    // The shot's health is the damage it deals, and it must be read before the base class handles
    // the hit, which may change the shot.
    const int32_t damage = shot ? shot->Hp : 0;
    TEnemyBase::OnHit(e, s);
    DamageCarry = WrapAdd(DamageCarry, damage);
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, (DamageCarry >> DamagePerPay) * PayPoints);
    // Keeps the remainder below 32 for the next hit. With 20 carried over, a hit of 50 makes 70:
    // two units pay 20 points and 6 stay. The carry is shared by both players, and whoever
    // completes a unit gets its points.
    DamageCarry &= (1 << DamagePerPay) - 1;
}

bool TEnClock::HitTest(int32_t a, int32_t b)
{
    return HitTestRound(a, b);
}

void TEnClock::Die(int32_t index)
{
    ClearBullets();
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, DefeatScore);
    PlaySound(ExplosionSound);
    // This state also stops the carrier's shake in AfterStates.
    State = BossBeaten;
    if (TSpriteData* face = LiveRecord(BodySprite)) {
        face->Age = 0;
        face->Type = 0;
        face->DrawMode = Jittered;
        face->Param = BeatenParam;
    }
    const int32_t parts[3] = {BackSprite, HandSprite[0], HandSprite[1]};
    for (int32_t p : parts) {
        if (TSpriteData* s = LiveRecord(p)) {
            s->DrawMode = Jittered;
            s->Param = BeatenParam;
        }
    }
}

void TEnClock::Finish()
{
    PlaySound(ExplosionSound);
    CloseStage(1, -7);
}
