/*
 * Runs a crab boss made of one body record, four limb records and four legs drawn as two-point
 * polylines. Init and LoadGraphics fill the templates that Appear makes the sprites from. Each
 * fight frame runs the phase clock, the edge turn, the walk and the phase change in that order,
 * then the attack of the phase just reached. The walk leaves the limbs' displacement in their
 * Work1 and Work2, which PlaceParts adds to the body's position to get the limbs' places and the
 * legs' ends. Once the crab is beaten, the body's Age times the bursts.
 */
#include "stages/nightflight/Enemykani.h"

#include <cmath>
#include <cstdlib>

#include "music/Musicobj.h"
#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "stages/nightflight/Envarkon.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

namespace {

const int32_t CardGroup = 1;
const int32_t BodyGroup = 2;
const int32_t LegGroup = 3;
const int32_t SummonGroup = 3;
const int32_t CanGroup = 3;
const int32_t LimbGroup = 4;
// Must equal LimbGroup: the fan's three shots take the records that Appear keeps free in that
// group.
const int32_t FanGroup = 4;

const int32_t BossMusic = 16;

const int32_t BodyHp = 155000;
const int32_t DefeatScore = 10000;
const int32_t FanPlaceholders = 3;

const int32_t StartAge = 90;

// Limb offsets from the body, leg starts from the body, leg ends from the limb (y), px.
const int32_t LimbOffset[KaniPartCount][2] = {{-125, -100}, {125, -100}, {-125, 140}, {125, 140}};
const int32_t LegStart[KaniPartCount][2] = {{-70, -13}, {70, -13}, {-65, 30}, {65, 30}};
const int32_t LegEnd[KaniPartCount] = {50, 50, -50, -50};
const uint32_t LegColor = 0x3232AA;
const uint32_t LegEdge = 0x7B;
const int32_t LegWidth = 17;

// The strip under the body that hits too.
const TRect Underside = {-48 * Px, 39 * Px, 47 * Px, 60 * Px};

// NextPhase also takes a StrideDur of this value as the sign that the fast walk is still on, so
// the slower strides must differ from it.
const int32_t FastStride = 10;
const int32_t SlowStride = 64;
const int32_t ExpertStride = 50;
const int32_t FastWalkEnd = 190;
const int32_t Stride = 60;
const int32_t Lift = 50;
const int32_t RightTurnX = 432 * Px;
const int32_t LeftTurnX = 80 * Px;

// Pattern lengths by phase; 3 is the turn, 5 the wait of the fast walk.
const int32_t PhaseCount = 6;
const int32_t PhaseLength[PhaseCount] = {60, 80, 120, 70, 1, 1};
const int32_t TurnPhase = 3;
const int32_t WaitPhase = 5;
const int32_t SummonPhase = 2;
const int32_t FanTime = 30;
const int32_t SummonEnd = 3600;
// Has to be above the 120 frames of phase 2, so that NextPhase leaves the phase on the following
// frame.
const int32_t SummonCut = 512;

const double LongShotHp = 0.33;
const double LongShotSpeed = 6.8;
const int32_t SummonRightX = 532 * Px;
const int32_t SummonLeftX = -20 * Px;
const int32_t SummonTop = 40 * Px;
const int32_t SummonBottom = 342 * Px;
const int32_t MiddleX = 256 * Px;
const int32_t FanRightX = 255 * Px;
const float FanLevel = 24576.0f;  // 192 px
const double FanSpeed = 3.0;

const int32_t PartBurst = 90;
const int32_t LimbBurst = 110;
const int32_t BurstStep = 5;
const int32_t BodyCans = 10;
const int32_t PartCans = 2;
const int32_t CanTumble = 15;

void Fill(TSpriteData& t, TSpriteBase* behavior, int32_t type, int32_t left, int32_t top, int32_t right,
    int32_t bottom)
{
    ResetTemplate(t, behavior);
    t.Type = type;
    SetHitBox(t, left, top, right, bottom, Px);
}

}  // namespace

TEnemyKani::TEnemyKani()
    : PipeBehavior(new TEnPipe), LandBehavior(new TEnLand), CardBehavior(new TEnBadcard), KanBehavior(new TSprKan)
{
    BalloonDX = -50 * Px;
    BalloonDY = -50 * Px;
    ParTime = 600;
}

TEnemyKani::~TEnemyKani()
{
    delete PipeBehavior;
    delete LandBehavior;
    delete CardBehavior;
    delete KanBehavior;
}

void TEnemyKani::Init()
{
    ResetBoss();
    // Only the first polyline number is kept. Appear adds 0 to 3 to it, so the four lines must get
    // consecutive numbers.
    int32_t first = 0;
    for (int32_t i = 0; i < KaniPartCount; i++) {
        const TPolyLine line = {nullptr, 2, LegColor, LegEdge, LegWidth};
        const int32_t n = GameObj->AddPolyLine(line);
        if (i == 0)
            first = n;
    }
    Phase = 0;
    PhaseTime = 0;
    StrideTime = 0;
    StepState = 0;
    Facing = 0;
    StrideDur = FastStride;

    Fill(TplBody, static_cast<TEnemyBase*>(this), 2, -78, -38, 77, 38);
    TplBody.Hp = BodyHp;
    Fill(TplArm, LandBehavior, 0x80, -8, -60, 8, 59);
    Fill(TplFoot, LandBehavior, 0x80, -8, -60, 8, 59);
    Fill(TplLeg, PipeBehavior, 0x80, 0, 0, 0, 0);
    TplLeg.DrawMode = PolyLineMode;
    TplLeg.Image = first;
    Fill(TplCan, KanBehavior, 0x80, -16, -16, 15, 15);
    // TSprKan::Move takes a HitMask of 0 as a can at rest, so a falling one has to start with
    // another value.
    TplCan.HitMask = 0x80;
}

void TEnemyKani::LoadGraphics()
{
    LoadTalkImages();
    const TImageLoadInfo plain = {0, 0, 0};
    TplBody.Image = GameObj->LoadImage("e_Kani.bmp", &plain);
    TplArm.Image = GameObj->LoadImage("e_KaniUde.bmp", &plain);
    TplFoot.Image = GameObj->LoadImage("e_KaniAsi.bmp", &plain);
    // The stage loaded its 14 turns before: the cache gives those.
    TplCan.Image = GameObj->LoadImage("e_GruCola.bmp", &plain);
}

void TEnemyKani::Appear(int32_t x, int32_t y)
{
    BodySprite = GameObj->CreateSprite(&TplBody, BodyGroup, x, y);

    // The three highest records of group 4 stay free for the turn fans, drawn over the limbs.
    GameObj->SortGroupSlots(LimbGroup);
    int32_t placeholder[FanPlaceholders];
    for (int32_t& p : placeholder)
        p = GameObj->CreateSprite(&TplArm, LimbGroup, 0, 0);
    // The limbs are made while the placeholders still hold their records; released earlier, those
    // would go to the limbs instead of the fans.
    Limbs[0] = GameObj->CreateSprite(&TplArm, LimbGroup, x, y);
    Limbs[1] = GameObj->CreateSprite(&TplArm, LimbGroup, x, y);
    Limbs[2] = GameObj->CreateSprite(&TplFoot, LimbGroup, x, y);
    Limbs[3] = GameObj->CreateSprite(&TplFoot, LimbGroup, x, y);
    for (int32_t p : placeholder)
        if (p != 0)
            GameObj->ReleaseSprite(p);

    BaseX = x;
    for (int32_t i = 0; i < KaniPartCount; i++) {
        Legs[i] = GameObj->CreateSprite(&TplLeg, LegGroup, x, y);
        if (TSpriteData* leg = LiveRecord(Legs[i]))
            leg->Image = WrapAdd(leg->Image, i);
    }
}

bool TEnemyKani::HitTest(int32_t a, int32_t b)
{
    return TSpriteBase::HitTest(a, b) || HitTestRect(a, b, Underside);
}

void TEnemyKani::Finish()
{
    CloseStage(1, -7);
}

void TEnemyKani::Entering(TSpriteData& body)
{
    State = BossWaiting;
    if (MusicObj)
        MusicObj->Play(BossMusic);
}

void TEnemyKani::Waiting(TSpriteData& body)
{
    body.DrawMode = Shown;
    body.Type = 2;
    body.Age = StartAge;
    StartFight(body);
}

// A limb stands at the body plus its fixed offset plus the step in Work1 and Work2. A lost limb
// counts as a step of 0, so its leg is still drawn to where the limb would rest.
void TEnemyKani::PlaceParts(const TSpriteData& body)
{
    for (int32_t i = 0; i < KaniPartCount; i++) {
        TSpriteData* limb = LiveRecord(Limbs[i]);
        const int32_t work1 = limb ? limb->Work1 : 0;
        const int32_t work2 = limb ? limb->Work2 : 0;
        const int32_t limbX = WrapAdd(WrapAdd(body.X, LimbOffset[i][0] * Px), work1);
        const int32_t limbY = WrapAdd(WrapAdd(body.Y, LimbOffset[i][1] * Px), work2);
        if (limb) {
            limb->X = limbX;
            limb->Y = limbY;
        }
        TSpriteData* leg = LiveRecord(Legs[i]);
        if (!leg)
            continue;
        // Polyline points are whole pixels: a body x of 32000 is pixel 250, and leg 1 then starts
        // at 320.
        const int32_t x0 = WrapAdd(FloorShift(body.X, 7), LegStart[i][0]);
        const int32_t y0 = WrapAdd(FloorShift(body.Y, 7), LegStart[i][1]);
        GameObj->SetPolyLinePoint(leg->Image, 0, x0, y0);
        GameObj->SetPolyLinePoint(leg->Image, 1, FloorShift(limbX, 7), WrapAdd(FloorShift(limbY, 7), LegEnd[i]));
        // The beam test measures from the leg's start.
        leg->X = WrapMul(x0, Px);
        leg->Y = WrapMul(y0, Px);
    }
}

void TEnemyKani::Fight(TSpriteData& body)
{
    // The shots of this frame leave from where the body stood at its start.
    const int32_t bx = body.X;
    const int32_t by = body.Y;
    const int32_t difficulty = CreditedDifficulty();

    PhaseTime = WrapAdd(PhaseTime, 1);
    // Walk writes body.X afresh from BaseX, so the scroll has to go in here; added to body.X it
    // would be lost.
    BaseX = WrapAdd(BaseX, GameObj->ScrollX);

    // The pace changes only between half strides. Within one, the ratio of StrideTime to StrideDur
    // would jump, and the limbs with it.
    if (StrideTime == 0 && FightTime > FastWalkEnd)
        StrideDur = difficulty == Expert ? ExpertStride : SlowStride;

    TurnAtEdge(body);
    Walk(body);
    NextPhase();

    if ((Phase == 0 || Phase == 1) && PhaseTime == 0) {
        // PhaseTime is 0 here only on the frame the phase began, so each entry gives one volley.
        // With a MaxHp of 155000 the volleys start below 51150.
        if (double(body.Hp) < MaxHp * LongShotHp && difficulty != Easy)
            FireLongShots(bx, by);
    } else if (Phase == SummonPhase) {
        Summon();
    } else if (Phase == TurnPhase && PhaseTime == FanTime) {
        FireFan(bx, by, difficulty);
    }
}

// A turn drops the running phase: the crab stands through the 70 frames of phase 3 and the fan
// leaves at frame 30. During the fast walk NextPhase replaces phase 3 at once, so no fan follows.
// The test on Facing stops a second turn while the body is still beyond the edge.
void TEnemyKani::TurnAtEdge(const TSpriteData& body)
{
    // It turns only at the end of a stride, with its limbs planted.
    if (body.X > RightTurnX && Facing == 0 && StrideTime == 0 && StepState == 1) {
        Facing = 1;
        Phase = TurnPhase;
        PhaseTime = 0;
        StepState = 0;
    }
    if (body.X < LeftTurnX && Facing == 1 && StrideTime == 0 && StepState == 1) {
        Facing = 0;
        Phase = TurnPhase;
        PhaseTime = 0;
        StepState = 0;
    }
}

// A stride has two halves. In the first, the limb pair on the trailing side moves 60 px in the
// walking direction while the body stays. In the second, the body follows by 60 px and carries the
// other pair along.
void TEnemyKani::Walk(TSpriteData& body)
{
    const int32_t dir = Facing == 0 ? 1 : -1;

    // After a turn StepState stays 0 until phase 3 is over; then a fresh stride starts here.
    if (Phase != TurnPhase && StepState == 0) {
        StepState = 1;
        StrideTime = 0;
    }

    StrideTime = WrapAdd(StrideTime, 1);
    if (StrideTime > StrideDur) {
        StrideTime = 0;
        if (StepState == 2) {
            // The body already stands one stride past BaseX, so moving BaseX by as much leaves it
            // in place when the next half starts from e = 0.
            BaseX = WrapAdd(BaseX, Stride * Px * dir);
            StepState = 1;
        } else if (StepState == 1) {
            StepState = 2;
        }
    }

    const double dur = StrideDur != 0 ? double(StrideDur) : 1.0;
    // At StrideTime 32 of 64, e is 3840 units or 30 px and arc is at its peak, 6400 or 50 px. The
    // arc is back at 0 by the end, so the limbs are down when the halves change.
    const int32_t e = Trunc32(StrideTime * double(Stride) / dur * Px) * dir;
    const int32_t arc = Trunc32(std::sin(StrideTime * Pi / dur) * Lift * Px);
    TSpriteData* arm = LiveRecord(Limbs[Facing]);
    TSpriteData* foot = LiveRecord(Limbs[Facing + 2]);
    TSpriteData* otherArm = LiveRecord(Limbs[1 - Facing]);
    TSpriteData* otherFoot = LiveRecord(Limbs[3 - Facing]);
    if (StepState == 1) {
        body.X = BaseX;
        if (arm) {
            arm->Work1 = e;
            // Y grows downward, so arms drop from the ceiling by arc and feet rise from the floor
            // by it.
            arm->Work2 = arc;
        }
        if (foot) {
            foot->Work1 = e;
            foot->Work2 = -arc;
        }
    } else if (StepState == 2) {
        // The stepped limbs stay where they were put down; the others lift as the body carries them.
        body.X = WrapAdd(BaseX, e);
        // The step shrinks by what the body gains: with the body 20 px on, 40 px are left, and
        // their sum stays at 60.
        const int32_t planted = WrapSub(Stride * Px * dir, e);
        if (arm)
            arm->Work1 = planted;
        if (foot)
            foot->Work1 = planted;
        if (otherArm)
            otherArm->Work2 = arc;
        if (otherFoot)
            otherFoot->Work2 = -arc;
    } else {
        body.X = BaseX;
    }
}

// Phases 0, 1 and 2 go round. By the same remainder the turn, 3, leads to 1, and the wait, 5,
// leads to 0.
void TEnemyKani::NextPhase()
{
    // A phase outside the table counts as one frame long, so the table is not read past its end.
    const int32_t length = Phase >= 0 && Phase < PhaseCount ? PhaseLength[Phase] : 1;
    if (PhaseTime >= length) {
        PhaseTime = 0;
        Phase = (Phase + 1) % 3;
    }
    // Holds the wait for as long as the fast walk lasts; the first frame at a slower stride goes
    // on to phase 0.
    if (StrideDur == FastStride)
        Phase = WaitPhase;
}

void TEnemyKani::FireLongShots(int32_t bx, int32_t by)
{
    PlaySound(LaserSound);
    const TSpriteData* target = Record(TPlayerBase::TargetSprite());
    const int32_t side = target && target->X < bx ? 1 : 0;
    // Two from each side of the body, 20 and 40 px above and below a line under its centre.
    for (int32_t j = 0; j < 2; j++) {
        for (int32_t k = 0; k < 2; k++) {
            const double c = std::cos(k * Pi);
            const int32_t x = WrapAdd(bx, (24 - 48 * j) * Px);
            // The pair on the target's side lies 20 px from the line and the pair on the far side
            // 40 px. With no target, side is 0 and the shots go right.
            const int32_t y = WrapAdd(WrapAdd(by, 10 * Px), Trunc32(c * (20 + 20 * (side ^ j)) * Px));
            if (TSpriteData* shot = CreateRecord(TplShotL, BulletGroup, x, y))
                shot->VX = Trunc32((LongShotSpeed - 2 * LongShotSpeed * side) * Px);
        }
    }
}

void TEnemyKani::Summon()
{
    if (FightTime > SummonEnd) {
        PhaseTime = SummonCut;
        return;
    }
    if (PhaseTime != 0 || !SummonTpl)
        return;
    // From the edge away from the player, one on the ceiling and one on the floor.
    const TSpriteData* target = Record(TPlayerBase::TargetSprite());
    const int32_t x = target && target->X < MiddleX ? SummonRightX : SummonLeftX;
    const int32_t ys[2] = {SummonTop, SummonBottom};
    for (int32_t k = 0; k < 2; k++) {
        TSpriteData* parfait = CreateRecord(*SummonTpl, SummonGroup, x, ys[k]);
        if (!parfait)
            continue;
        // TEnParfait::Die drops crystals only for a Work1 of 0, so summoned parfaits give none.
        parfait->Work1 = 1;
        if (x > MiddleX)
            parfait->VX = WrapSub(0, parfait->VX);
        // TEnParfait::Move changes bits 0 and 2 of Frame and leaves this one, so the ceiling
        // picture lasts.
        if (k == 0)
            parfait->Frame = 2;
    }
}

void TEnemyKani::FireFan(int32_t bx, int32_t by, int32_t difficulty)
{
    PlaySound(ShotSound);
    const TSpriteData* target = Record(TPlayerBase::TargetSprite());
    const int32_t tx = target ? target->X : bx;
    const int32_t ty = target ? target->Y : by;
    double angle;
    double step;
    if (difficulty == Expert) {
        step = Pi / 12;
        angle = Atan2(double(ty) - by, double(tx) - bx) - Pi / 12;
    } else {
        // Single precision, as replays were recorded with it.
        const float w = float(std::llabs(int64_t(by) - ty)) / FanLevel;
        // The angle between shots grows from 22.5 degrees, with the target level, to 45 at 192 px
        // above or below; 96 px gives 33.75. The middle shot flies level.
        const float a = (1 - w) * PiDiv8 + w * (PiDiv8 * 2);
        step = a;
        angle = -double(a);
        if (bx > FanRightX)
            angle += Pi;
    }
    for (int32_t k = 0; k < 3; k++) {
        if (TSpriteData* shot = CreateRecord(TplShotO, FanGroup, bx, by)) {
            shot->VX = Trunc32(std::cos(angle) * FanSpeed * Px);
            shot->VY = Trunc32(std::sin(angle) * FanSpeed * Px);
        }
        angle += step;
    }
}

void TEnemyKani::Die(int32_t index)
{
    ClearBullets();
    State = BossBeaten;
    TSpriteData* body = LiveRecord(index);
    if (!body)
        return;
    // DeathSequence reads Age as its clock, so it has to start from 0 here.
    body->Age = 0;
    body->Type = 0;
    for (int32_t i = 0; i < KaniPartCount; i++) {
        if (TSpriteData* leg = LiveRecord(Legs[i]))
            leg->Type = 0;
        if (TSpriteData* limb = LiveRecord(Limbs[i]))
            limb->Type = 0;
    }
    // It rises and bursts after 90 frames for the player who beat the crab.
    if (TSpriteData* card = CreateRecord(TplCard, CardGroup, body->X, body->Y)) {
        card->Behavior = CardBehavior;
        card->VY = -128;
        card->Type = 0;
        card->Work1 = 2;
        card->Work3 = CurrentPlayer ? CurrentPlayer->PlayerNo : 0;
    }
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, DefeatScore);
}

void TEnemyKani::DeathSequence(TSpriteData& body)
{
    // Legs burst at 90, 95, 100 and 105, limbs at 110, 115, 120 and 125, and the body along with
    // the first leg. The tests are for equality, so Age has to pass through each of these values.
    const int32_t t = body.Age;
    for (int32_t i = 0; i < KaniPartCount; i++) {
        if (t == PartBurst + BurstStep * i) {
            PlaySound(ExplosionSound);
            ExplodePart(Legs[i], PartCans);
        }
        if (t == LimbBurst + BurstStep * i) {
            PlaySound(ExplosionSound);
            ExplodePart(Limbs[i], PartCans);
        }
    }
    if (t == PartBurst)
        ExplodePart(BodySprite, BodyCans);
    else if (t < PartBurst)
        DefeatEffects();
}

void TEnemyKani::ExplodePart(int32_t part, int32_t n)
{
    TSpriteData* p = LiveRecord(part);
    if (!p)
        return;
    p->DrawMode = Hidden;
    if (TPlayerBase* killer = PlayerOf(Killer))
        CurrentPlayer = killer;
    // A leg's Image is its polyline number; the sprayer takes a foot's picture, about a leg's size.
    const bool leg = p->Behavior == PipeBehavior;
    const int32_t image = p->Image;
    if (leg)
        p->Image = TplFoot.Image;
    Explode(part, 3);
    // Put back because PlaceParts uses the polyline number to move the leg's points.
    p->Image = image;
    for (int32_t k = 0; k < n; k++) {
        // The three draws come before the record is asked for, so a failed creation doesn't change
        // the run of random numbers.
        const int32_t dx = 32 - MyMath.Random(64);
        const int32_t dy = 35 - MyMath.Random(70);
        const int32_t age = MyMath.Random(CanTumble);
        TSpriteData* can = CreateRecord(TplCan, CanGroup, WrapAdd(p->X, dx * Px), WrapAdd(p->Y, dy * Px));
        if (can)
            can->Age = age;
    }
}
