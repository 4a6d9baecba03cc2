/*
 * Runs a boss made of a ring of beads with four stars beside it, which closes around the players,
 * changes outline and turns. A bead's Work1 and Work2 hold its offset before turning and scaling:
 * MorphBeads blends them between two Shapes, TurnSpin advances Angle, and PlaceBeads then derives
 * the positions after the state's own step. Hits land on hidden core records under beads 0, 18, 36
 * and 54; the one under bead 0 is the body and holds the boss's hit points. Damage counts only
 * while Inside is set.
 */
#include "stages/tunnel/Enframe.h"

#include <cmath>

#include "music/Musicobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "stages/tunnel/Enstage3.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

const int32_t BossGroup = 3;
const int32_t EntryGroup = BulletGroup;
const int32_t FrameMusic = 18;

const int32_t StartScale = 217;
const int32_t FightScale = 128;
// Angle units in a full turn.
const int32_t Turn = 131072;
const int32_t SpinTurnBit = 1024;  // the bit of the fight clock that turns the spin around
const int32_t OutlineMorphAt = 240;
const int32_t FinalFormAt = 2100;
const int32_t Outside = 225 * Px;  // from the centre
// The opening outline's limits for a player: 75 to 437 px across and 45 to 339 px down.
const int32_t OutlineLeft = 9600;
const int32_t OutlineRight = 55936;
const int32_t OutlineTop = 5760;
const int32_t OutlineBottom = 43392;
const int32_t StrongShot = 300;
const int32_t DefeatScore = 10000;
// Above every Duration, so a PhaseTime set to it makes NextPhase move on at the next frame.
const int32_t NoPattern = 512;

const int32_t BeadHp = 2000;
const int32_t BodyHp = 200000;
const int32_t CoreHp = 80000;
const int32_t Solid = 0x80;
const int32_t Hittable = 2;
const uint8_t FlashBits = 0xC0;

const int32_t Stars = 72;
const int32_t RingBeads = 72;
const int32_t CoreBeads[4] = {0, 18, 36, 54};

// Frames per Phase. The zeros belong to phases that NextPhase's formula skips.
const int32_t Duration[8] = {300, 0, 208, 0, 280, 0, 80, 400};

const uint32_t BeadTint[8] = {0xFFFFA5, 0xFF8F8F, 0xFF97DD, 0x8CFFF1, 0x00A5FF, 0x1919C8, 0xC7A3FF, 0xAF40CB};

// The opening outline's corners and the stars beside it, in whole pixels.
const TMyPoint Outline[8] = {{0, -150}, {-220, -160}, {-180, 0}, {-220, 160}, {0, 130}, {220, 160}, {180, 0},
    {220, -160}};
const TMyPoint OutlineStars[4] = {{-210, -150}, {-210, 150}, {210, 150}, {210, -150}};
const int32_t OutlineCurveY = -130;
const int32_t CircleRadius = 192;
const int32_t StarRadius = 220;

bool IsCoreBead(int32_t i)
{
    return i == 0 || i == 18 || i == 36 || i == 54;
}

// The aim from (x, y) at (tx, ty), rounded to single precision.
float Aim(int64_t x, int64_t y, int64_t tx, int64_t ty)
{
    return float(Atan2(double(ty - y), double(tx - x)));
}

}  // namespace

TEnFrame::TEnFrame() : BeadBehavior(new TSprEnBead), CoreBehavior(new TEnBeadCore)
{
    BalloonDX = -50 * Px;
    BalloonDY = -50 * Px;
    ParTime = 1680;
    CoreBehavior->Owner = this;
}

TEnFrame::~TEnFrame()
{
    delete BeadBehavior;
    delete CoreBehavior;
}

TSpriteData* TEnFrame::Bead(int32_t i) const
{
    // Null stands for an index out of range or a bead that could not be created, so each caller
    // tests the result.
    return i >= 0 && i < FrameBeadCount && Beads[i] > 0 ? Record(Beads[i]) : nullptr;
}

void TEnFrame::Init()
{
    ResetBoss();
    Phase = 0;
    PhaseTime = 0;
    Scale = StartScale;
    TargetShape = 0;
    Shape = 0;
    Morph = 0;
    Angle = 0;
    Spin = 0;
    Inside = 0;
    Pick = 0;
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        Beads[i] = 0;
        Cores[i] = 0;
    }
    // The image numbers are carried over the FillTemplate calls, so Init can run after
    // LoadGraphics without losing them.
    const int32_t bead = TplBead.Image;
    const int32_t core = TplCore.Image;
    FillTemplate(TplBead, BeadBehavior, 2, Hittable, -1280, -1280, 1152, 1152, BeadHp);
    FillTemplate(TplBody, static_cast<TEnemyBase*>(this), 4, 0, -2560, -2560, 2432, 2432, BodyHp);
    FillTemplate(TplCore, CoreBehavior, 4, 0, -2048, -2048, 1920, 1920, CoreHp);
    TplBead.Image = bead;
    TplCore.Image = core;
    CoreBehavior->Owner = this;
}

void TEnFrame::LoadGraphics()
{
    LoadTalkImages();
    // The frames are addressed as offsets from the first: the eleven loads must stay in a row.
    for (int32_t k = 0; k < 8; k++) {
        const TImageLoadInfo tint = {0, 0, int32_t(BeadTint[k])};
        const int32_t id = GameObj->LoadImage("e_bead.bmp", &tint);
        if (k == 0)
            TplBead.Image = id;
    }
    const TImageLoadInfo plain = {0, 0, 0};
    TplCore.Image = GameObj->LoadImage("e_BeadHeart.bmp", &plain);
    GameObj->LoadImage("e_BeadSmall.bmp", &plain);
    GameObj->LoadImage("e_BeadStar.bmp", &plain);
}

void TEnFrame::BuildShapes()
{
    // Eight edges of nine beads each. Bead 20 is on edge 2 at t 2/9: from (-180, 0) toward (-220,
    // 160) that gives (-188, 35) after truncation.
    for (int32_t p = 0; p < RingBeads; p++) {
        const int32_t e = p / 9;
        const TMyPoint v0 = Outline[e];
        const TMyPoint v1 = Outline[(e + 1) % 8];
        const float t = float((p % 9) * (1.0 / 9));
        int32_t x, y;
        if (e == 0 || e == 7) {
            // The two halves of the top bow down toward the middle.
            const double p1x = (v1.x - v0.x) / 3 + v0.x;
            const double p2x = (v1.x - v0.x) * 2 / 3 + v0.x;
            const double py = OutlineCurveY;
            // A cubic Bezier curve. Both inner control points lie at -130, lower on screen than
            // the ends at -150 and -160, which makes the bow.
            const float u = 1.0f - t;
            x = Trunc32(p1x * 3 * t * u * u + double(v0.x) * u * u * u + p2x * 3 * t * t * u +
                        double(v1.x) * t * t * t);
            y = Trunc32(py * 3 * t * u * u + double(v0.y) * u * u * u + py * 3 * t * t * u +
                        double(v1.y) * t * t * t);
        } else {
            x = Trunc32(v0.x + (v1.x - v0.x) * double(t));
            y = Trunc32(v0.y + (v1.y - v0.y) * double(t));
        }
        Shapes[0][p] = {x * Px, y * Px};
    }
    for (int32_t s = 0; s < 4; s++)
        Shapes[0][Stars + s] = {OutlineStars[s].x * Px, OutlineStars[s].y * Px};

    // Shape 1 is a circle counted anticlockwise from the top in steps of 5 degrees: bead 0 is at
    // (0, -192) and bead 18 at (-192, 0).
    for (int32_t i = 0; i < RingBeads; i++) {
        const float a = float(i * double(TwoPi) / RingBeads);
        Shapes[1][i] = {Trunc32(-std::sin(a) * CircleRadius * Px), Trunc32(-std::cos(a) * CircleRadius * Px)};
    }
    // The stars take the same four directions as the core beads, 28 px further out.
    for (int32_t s = 0; s < 4; s++) {
        const float a = float(s * double(TwoPi) / 4);
        Shapes[1][Stars + s] = {Trunc32(-std::sin(a) * StarRadius * Px), Trunc32(-std::cos(a) * StarRadius * Px)};
    }
    // Shape 3 is the same circle with the order reversed inside each quarter: bead 0 takes place
    // 17 and bead 17 takes place 0. The stars keep their places.
    for (int32_t q = 0; q < 4; q++)
        for (int32_t j = 0; j < 18; j++)
            Shapes[3][18 * q + j] = Shapes[1][18 * q + 17 - j];
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        if (i >= Stars)
            Shapes[3][i] = Shapes[1][i];
        Shapes[2][i] = Shapes[1][i];
    }
    // Shape 2 differs from the circle in bead 0 alone, which moves to the centre and takes the
    // body with it.
    Shapes[2][0] = {0, 0};
}

// Recreates the beads in another sprite group at the positions they had. It runs once for the
// entry and once when the ring has closed, both times while the opening outline is the current
// shape.
void TEnFrame::BuildBeads(int32_t group)
{
    TMyPoint place[FrameBeadCount];
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        TSpriteData* bead = Bead(i);
        // The position has to be read before the record is released.
        place[i] = bead ? TMyPoint{bead->X, bead->Y} : TMyPoint{0, 0};
        if (bead)
            GameObj->ReleaseSprite(Beads[i]);
        Beads[i] = 0;
    }
    // Sorted after the releases, so that the order of creation below decides which records the
    // beads get.
    GameObj->SortGroupSlots(group);

    // Bead 0 first, then the stars, then the rest of the ring.
    for (int32_t n = 0; n < FrameBeadCount; n++) {
        // n 0 gives bead 0, n 1 to 4 give beads 72 to 75, and n 5 gives bead 1.
        const int32_t i = n == 0 ? 0 : n <= 4 ? Stars + n - 1
                                              : n - 4;
        const TSpriteData& source = i == 0 ? TplBody : IsCoreBead(i) ? TplCore
                                                                     : TplBead;
        const int32_t s = GameObj->CreateSprite(&source, group, place[i].x, place[i].y);
        if (!s)
            continue;
        Beads[i] = s;
        TSpriteData& bead = GameObj->Sprites[s];
        // A bead over a core has no behaviour of its own: it is only the picture, and the hidden
        // core beneath takes the hits.
        if (i == 0) {
            bead.Image = TplCard.Image;
            bead.Behavior = nullptr;
        } else if (IsCoreBead(i)) {
            bead.Image = TplCore.Image;
            bead.Behavior = nullptr;
        } else if (i % 18 == 1 || i % 18 == 17) {
            bead.Image = TplCore.Image + 1;
        } else if (i >= Stars) {
            bead.Image = TplCore.Image + 2;
        } else {
            // The eight tinted images follow one another, so the colours repeat every eight beads.
            bead.Image = TplBead.Image + i % 8;
        }
        bead.DrawMode = Scaled;
        bead.Work1 = Shapes[0][i].x;
        bead.Work2 = Shapes[0][i].y;
        bead.Param = Scale;
        // A core remembers its bead's record number, which has just changed, so the link must be
        // renewed.
        if (Cores[i] > 0)
            GameObj->Sprites[Cores[i]].Work4 = s;
    }
}

void TEnFrame::Appear(int32_t x, int32_t y)
{
    CenterX = x;
    CenterY = y;
    // The shapes come first because BuildBeads copies its offsets from them.
    BuildShapes();
    BuildBeads(EntryGroup);

    // The placeholders take the records group 3 hands out first, so that the cores get the lowest
    // four and a shot meets a core before the bead over it. Four are always left for the cores,
    // so that the body exists even when the group is not empty.
    GameObj->SortGroupSlots(BossGroup);
    int32_t holders[FrameBeadCount] = {};
    // With 50 free records, 46 placeholders are made and four remain. A count of four or fewer
    // makes none.
    const int32_t spare = GameObj->FreeCount(BossGroup) - 4;
    for (int32_t i = 0; i < FrameBeadCount && i < spare; i++)
        holders[i] = GameObj->CreateSprite(&TplBody, BossGroup, 0, 0);
    for (int32_t c = 0; c < 4; c++) {
        const int32_t i = CoreBeads[c];
        const int32_t s = GameObj->CreateSprite(i == 0 ? &TplBody : &TplCore, BossGroup, 0, 0);
        if (!s)
            continue;
        TSpriteData& core = GameObj->Sprites[s];
        if (i == 0) {
            core.Image = TplCard.Image;
            BodySprite = s;
        }
        // The core stays invisible; its bead is what the player sees.
        core.DrawMode = Hidden;
        core.Work4 = Beads[i];
        Cores[i] = s;
    }
    for (int32_t c = 0; c < 4; c++)
        if (Cores[CoreBeads[c]] > 0)
            GameObj->Sprites[Cores[CoreBeads[c]]].Work3 = BodySprite;

    for (int32_t i = 0; i < FrameBeadCount; i++)
        if (holders[i] > 0)
            GameObj->ReleaseSprite(holders[i]);

    for (int32_t i = 0; i < FrameBeadCount; i++) {
        TSpriteData* bead = Bead(i);
        if (!bead)
            continue;
        bead->Work1 = Shapes[0][i].x;
        bead->Work2 = Shapes[0][i].y;
        bead->Param = Scale;
    }
}

void TEnFrame::Finish()
{
    PlaySound(ExplosionSound);
    CloseStage(1, -7);
}

void TEnFrame::PlaceBeads()
{
    // Scale 128 is life size, so the entry starts at 217 / 128, about 1.7 times as large.
    const double k = Scale / 128.0;
    const float a = float(TwoPi * double(Angle % Turn) / Turn);
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        TSpriteData* bead = Bead(i);
        if (!bead)
            continue;
        // An ordinary rotation about the centre. At a quarter turn, Angle 32768, an offset of (0,
        // -192 px) becomes (192 px, 0), so a growing Angle turns clockwise on screen.
        bead->X = Trunc32(CenterX + k * (bead->Work1 * c - bead->Work2 * s));
        bead->Y = Trunc32(CenterY + k * (bead->Work1 * s + bead->Work2 * c));
        // The core copies the bead's position so that its hit box stays under the picture.
        if (Cores[i] > 0) {
            TSpriteData* core = Record(Cores[i]);
            if (core) {
                core->X = bead->X;
                core->Y = bead->Y;
            }
        }
    }
}

void TEnFrame::Entering(TSpriteData& body)
{
    // Shrinking from 217 to 128 takes 89 frames. On the next one the beads move into the boss
    // group, keeping their places.
    if (Scale > FightScale) {
        Scale--;
        for (int32_t i = 0; i < FrameBeadCount; i++)
            if (TSpriteData* bead = Bead(i))
                bead->Param = Scale;
    } else {
        State = BossWaiting;
        BuildBeads(BossGroup);
    }
}

void TEnFrame::Waiting(TSpriteData& body)
{
    if (MusicObj)
        MusicObj->Play(FrameMusic);
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        TSpriteData* bead = Bead(i);
        if (bead) {
            bead->DrawMode = Shown;
            // A bead without a core becomes solid. One with a core keeps Type 0, and the core is
            // made hittable instead.
            if (Cores[i] == 0)
                bead->Type = Solid;
        }
        if (Cores[i] > 0)
            GameObj->Sprites[Cores[i]].Type = Hittable;
    }
    // This state lasts a single frame, because the fight starts here without waiting for anything.
    StartFight(body);
}

void TEnFrame::AfterStates(TSpriteData& body)
{
    // Once the boss is beaten the beads fall on their own velocities, and placing them would pull
    // them back to the ring.
    if (State != BossBeaten)
        PlaceBeads();
}

void TEnFrame::UpdateInside()
{
    // Inside stays 1 unless a living player is found outside. It is also 1 during a change of
    // shape, when no position is tested.
    Inside = 1;
    if (TargetShape != 0)
        return;
    for (int32_t n = 0; n < 2; n++) {
        const TPlayerBase* player = PlayerOf(n);
        if (!player || player->Hp <= 0 || player->MainSprite <= 0)
            continue;
        const TSpriteData* p = Record(player->MainSprite);
        if (!p)
            continue;
        bool outside;
        // The opening outline is tested as a box, the later shapes as a circle of 225 px.
        if (Shape == 0) {
            outside = p->X < OutlineLeft || p->X > OutlineRight || p->Y < OutlineTop || p->Y > OutlineBottom;
        } else {
            const double dx = double(p->X) - CenterX;
            const double dy = double(p->Y) - CenterY;
            outside = std::sqrt(dx * dx + dy * dy) > Outside;
        }
        if (outside)
            Inside = 0;
    }
}

void TEnFrame::Fight()
{
    TSpriteData* body = Record(BodySprite);
    if (!body)
        return;
    const int32_t level = CreditedDifficulty();
    PhaseTime++;
    // Must run before the choice of shape below, which depends on where the players stand now.
    UpdateInside();

    TurnSpin();
    MorphBeads();
    if (FightTime > OutlineMorphAt && Shape == 0 && TargetShape == 0) {
        // Shape 1 follows if the living players are inside, otherwise shape 3 with its reversed
        // quarters.
        TargetShape = Inside == 1 ? 1 : 3;
        Morph = 0;
    }
    NextPhase(*body, level);
    if (Shape == 2 || TargetShape == 2)
        FireFinalStreams(*body, level);
    if (level == Expert && (Shape != 0 || TargetShape != 0) && FightTime % 70 == 0)
        FireFromStars();

    // While the final form is being assembled no pattern runs, and the clock is held past its end
    // so that phase 7 starts from 0 as soon as the form is complete.
    if (TargetShape == 2) {
        PhaseTime = NoPattern;
        return;
    }
    RunPattern(PhaseTime);
}

void TEnFrame::TurnSpin()
{
    // The spin turns around every 1024 frames of the fight; the final form turns half as fast.
    if (Shape == 0 && TargetShape == 0)
        return;
    // The limit is 256, or 128 in the final form. At 256 a full turn takes 131072 / 256 = 512
    // frames.
    const int32_t limit = Trunc32(2 * (Shape == 2 ? 0.5 : 1.0) * 128);
    if ((FightTime & SpinTurnBit) == 0) {
        if (Spin < limit)
            Spin++;
    } else if (Spin > -limit) {
        Spin--;
    }
    // Wrapping does no harm, since the 32-bit range is a whole number of turns.
    Angle = WrapAdd(Angle, Spin);
}

void TEnFrame::MorphBeads()
{
    if (TargetShape == 0)
        return;
    const float s = float(Morph * (1.0 / 255));
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        TSpriteData* bead = Bead(i);
        if (!bead)
            continue;
        // The blend starts from the stored shapes and not from the bead's last offset, so
        // truncation errors don't build up.
        const TMyPoint from = Shapes[Shape][i];
        const TMyPoint to = Shapes[TargetShape][i];
        bead->Work1 = Trunc32(from.x + (double(to.x) - from.x) * s);
        bead->Work2 = Trunc32(from.y + (double(to.y) - from.y) * s);
    }
    // The final form starts with Morph at 1 and steps by 2, reaching 255 and thus the exact
    // target. From 0 it would stop at 254, just short of it.
    Morph += TargetShape == 2 ? 2 : 1;
    if (Morph >= 256) {
        Shape = TargetShape;
        TargetShape = 0;
    }
}

int32_t TEnFrame::AimAtCredited(const TSpriteData& body) const
{
    const TSpriteData* credited = CurrentPlayer ? Record(CurrentPlayer->MainSprite) : nullptr;
    if (!credited)
        return Pick;
    // The result counts 900 units to a turn, with a quarter turn added: a player straight to the
    // right gives a value near 225. Without a credited player the old Pick is returned.
    const float a = float(Atan2(double(credited->Y) - body.Y, double(credited->X) - body.X) + Pi / 2);
    return Trunc32(a / (TwoPi * (1.0 / 900)));
}

void TEnFrame::NextPhase(const TSpriteData& body, int32_t level)
{
    const int32_t phase = Phase >= 0 && Phase < 8 ? Phase : 0;
    if (PhaseTime < Duration[phase])
        return;
    PhaseTime = 0;
    if (Shape == 2 || TargetShape == 2) {
        Phase = 7;
    } else {
        // From the opening phase 0 this gives 2, then 4, 6 and 2 again: (6 + 1) % 6 + 1 is 2.
        Phase = (phase + 1) % 6 + 1;
        if (Phase == 2) {
            // The number is drawn on Easy too, though it is then replaced by 0, so the difficulty
            // doesn't change how many are used here.
            Pick = GameRandom() % 4;
            if (level == Easy)
                Pick = 0;
        }
    }
    // Tested only when a phase ends and no change of shape is under way, so the final form may
    // come well after the hit points drop below half.
    if (Shape != 2 && TargetShape == 0 && (body.Hp < MaxHp / 2 || FightTime > FinalFormAt)) {
        TargetShape = 2;
        Morph = 1;
        // From here on Pick is the angle of the two streams; before, it chose the core that fires
        // first in phase 2.
        Pick = AimAtCredited(body);
    }
}

void TEnFrame::FireFinalStreams(const TSpriteData& body, int32_t level)
{
    // Until the streams are allowed to fire, Pick keeps being aimed again, so they begin from the
    // player's current direction.
    if (body.Hp >= MaxHp / 2 && level != Expert)
        Pick = AimAtCredited(body);
    // In each 65 frames there are eight volleys, at 25, 30 and so on up to 60, then a pause.
    if (FightTime % 5 == 0 && FightTime % 65 > 20 && level != Easy && (body.Hp < MaxHp / 2 || level == Expert)) {
        PlaySound(ShotSound);
        float b = float(-TwoPi * (1.0 / 900) * Pick);
        for (int32_t k = 0; k < 2; k++) {
            // Adding half a turn before each shot sends the two in opposite directions.
            b = float(b + Pi);
            TSpriteData* shot = FireBullet(TplShotB, body.X, body.Y, b, 3);
            if (shot)
                shot->Frame = DirectionFrame(TwoPi / 64 + double(b));
        }
    }
    // One unit a frame is 0.4 degrees, so consecutive volleys are 2 degrees apart and a full turn
    // takes 900 frames.
    Pick = WrapAdd(Pick, 1);
}

void TEnFrame::FireFromStars()
{
    for (int32_t i = Stars; i < FrameBeadCount; i++) {
        const TSpriteData* star = Bead(i);
        // Stars in the left half, up to 256 px, hold their fire.
        if (!star || star->X <= 32768)
            continue;
        const TSpriteData* target = Record(TPlayerBase::TargetSprite());
        if (!target)
            continue;
        const float a = Aim(star->X, star->Y, target->X, target->Y);
        TSpriteData* shot = FireBullet(TplShotB, star->X, star->Y, a, 2.8);
        if (shot)
            shot->Frame = DirectionFrame(TwoPi / 64 + double(a));
    }
}

void TEnFrame::RunPattern(int32_t t)
{
    const int32_t level = CreditedDifficulty();
    const bool easy = level == Easy;
    const TSpriteData* body = Record(BodySprite);
    if (!body)
        return;

    switch (Phase) {
    case 0:
        if ((t & 3) != 0 || TargetShape != 0)
            return;
        PlaySound(ShotSound);
        // Easy uses just the last two stars, which stand on the right side of the opening outline.
        for (int32_t i = easy ? Stars + 2 : Stars; i < FrameBeadCount; i++) {
            const TSpriteData* star = Bead(i);
            if (!star)
                continue;
            // The swing repeats every 100 frames and reaches 35 units of 1/1420 turn, about 9
            // degrees. The second pair swings the opposite way.
            float w = float(std::cos(0.01 * TwoPi * t) * 35);
            if (i >= Stars + 2)
                w = -w;
            // The stars sway about the centre; on Easy about a point 75 px right of it.
            const float a = easy ? float(Atan2(double(CenterY) - star->Y, double(CenterX) + 9600 - star->X) +
                                         (TwoPi / 1420) * w)
                                 : float(Atan2(double(CenterY) - star->Y, double(CenterX) - star->X) + PiDiv16 -
                                         (TwoPi / 1420) * w);
            TSpriteData* shot = FireBullet(TplShotB, star->X, star->Y, a, 4);
            if (shot)
                shot->Frame = DirectionFrame(TwoPi / 64 + double(a));
        }
        return;
    case 2: {
        if (easy && t > 135) {
            PhaseTime = NoPattern;
            return;
        }
        // In each 52 frames eight shots leave, at 20, 24 and so on up to 48. The 208 frames of the
        // phase give each of the four cores one such burst.
        if ((t & 3) != 0 || t % 52 < 20)
            return;
        // With Pick 3 and t 60 the sum is 4, which gives quarter 0 and bead 0. The extra + 4 keeps
        // the index valid even if Pick is negative.
        const int32_t k = ((t / 52 + Pick) % 4 + 4) % 4 * 18;
        if (easy && k != 0)
            return;
        const TSpriteData* core = Bead(k);
        if (!core)
            return;
        PlaySound(ShotSound);
        FireBullet(TplShotA, core->X, core->Y, Aim(core->X, core->Y, CenterX, CenterY), easy ? 3.5 : 6);
        return;
    }
    case 4: {
        if (t % (easy ? 30 : 20) != 0)
            return;
        PlaySound(ShotSound);
        // The body is under bead 0 and turns with the ring, so this base angle turns too.
        const double a0 = Aim(body->X, body->Y, CenterX, CenterY);
        for (int32_t c = 0; c < 4; c++) {
            const TSpriteData* core = Bead(CoreBeads[c]);
            if (!core)
                continue;
            for (int32_t m = 0; m < 2; m++) {
                // Above Easy each core fires two opposite shots, and their direction drifts
                // against the spin as t grows.
                const float a = easy ? float(Pi)
                                     : float(a0 - Spin / 128.0 * 0.5 * TwoPi / 420 * t + m * Pi);
                FireBullet(TplShotA, core->X, core->Y, a, 2.5);
            }
        }
        return;
    }
    case 6:
        if (easy || t != 35)
            return;
        PlaySound(ShotSound);
        for (int32_t j = 0; j < RingBeads; j++) {
            const TSpriteData* bead = Bead(j);
            if (!bead)
                continue;
            // Fifteen degrees off the centre, so the shots pass beside it. In shape 1 the speed
            // varies from 1.8 to 3.8 around the ring; otherwise it is even and the angle grows to
            // 25 degrees.
            double a = double(Aim(bead->X, bead->Y, CenterX, CenterY)) + TwoPi / 24;
            double speed = 2.8;
            if (Shape == 1)
                speed = std::sin(TwoPi * j / 72.0) + 2.8;
            else
                a += TwoPi / 36;
            FireBullet(TplShotA, bead->X, bead->Y, float(a), speed);
        }
        return;
    case 7: {
        const int32_t t2 = easy ? 141 : 85;
        const double speed = easy ? 1.2 : 1.8;
        if (!easy && t >= 229) {
            PhaseTime = NoPattern;
            return;
        }
        if (easy && (t == 35 || t == t2))
            PlaySound(ShotSound);
        // Beads 1, 4, 7 and so on up to 70, which never meets a core bead. Those with m below 18
        // fire at t 35, the others at t2.
        for (int32_t i = 1; i < RingBeads; i += 3) {
            TSpriteData* bead = Bead(i);
            if (!bead)
                continue;
            const int32_t m = i % 36;
            // A bead blinks while it is about to fire.
            if ((m < 18 && t < 35) || (m > 18 && 35 < t && t < t2))
                bead->DrawMode = (t & 1) ? 1 : 2;
            if ((m < 18 && t == 35) || (m > 18 && t == t2)) {
                const float a = float(double(Aim(bead->X, bead->Y, CenterX, CenterY)) + TwoPi / 30);
                FireBullet(TplShotA, bead->X, bead->Y, a, speed);
            }
        }
        return;
    }
    default:
        return;
    }
}

void TEnFrame::OnHit(int32_t e, int32_t s)
{
    if (Inside == 0)
        return;
    TSpriteData* body = Record(e);
    const TSpriteData* shot = Record(s);
    if (!body || !shot)
        return;
    // Strong shots do half damage.
    if (shot->Hp > StrongShot)
        body->Hp = WrapAdd(body->Hp, shot->Hp >> 1);
    TEnemyBase::OnHit(e, s);
    // The body is hidden: its flash shows on the beads that carry the cores.
    const uint8_t flash = body->DrawMode & FlashBits;
    for (int32_t c = 0; c < 4; c++)
        if (TSpriteData* bead = Bead(CoreBeads[c]))
            bead->DrawMode |= flash;
}

void TEnFrame::OnCoreHit(int32_t shot)
{
    if (Inside == 0)
        return;
    TSpriteData* body = Record(BodySprite);
    const TSpriteData* s = Record(shot);
    if (!body || !s || BodySprite == 0)
        return;
    // A third is given back first, and OnHit may add its half: a shot of 600 returns 200 here and
    // 300 there.
    body->Hp = WrapAdd(body->Hp, s->Hp / 3);
    OnHit(BodySprite, shot);
}

void TEnFrame::Die(int32_t index)
{
    ClearBullets();
    PlaySound(ExplosionSound);
    State = BossBeaten;
    if (TSpriteData* body = Record(BodySprite))
        body->Age = 0;
    AddScore(DefeatScore);
    for (int32_t i = 0; i < FrameBeadCount; i++) {
        if (Cores[i] > 0)
            GameObj->Sprites[Cores[i]].Type = 0;
        TSpriteData* bead = Bead(i);
        if (!bead)
            continue;
        bead->Type = 0;
        // The bead over the body gets no behaviour and no velocity, unlike the rest.
        if (Cores[i] > 0 && Cores[i] == BodySprite)
            continue;
        // The debris takes no part in play: the effects generator is enough.
        bead->Behavior = BeadBehavior;
        // A draw of 0 gives 1 px a frame to the right, a draw of 15 half a pixel to the left. The
        // vertical speed is always downward.
        bead->VX = 128 - (MyMath.Random(20) * 128) / 10;
        bead->VY = ((MyMath.Random(5) + 1) * 128) / 10;
    }
}
