/*
 * Moves and kills the three ordinary enemies of the floor, whose state is kept in sprite records
 * looked up by index; a call whose record is gone does nothing. The card's place is computed from
 * its age, while the stop sign and the cat travel by the velocity the stage wrote at spawn, which
 * the cat later changes. Each Die starts its drops and explosions before it releases the record.
 */
#include "stages/floor/Enstage2.h"

#include <cmath>

#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

const int32_t CardThrown = 2;
const int32_t CardMirrored = 1;
const int32_t CardLastAge = 511;
// Age 512 would be segment 6.0 (512 * 192 / 16384) and 170 is segment 1.99, so the wrap goes back
// about four segments. The jump does not show because points 6 and 7 of both paths repeat points 2
// and 3.
const int32_t CardLoopAge = 170;
const int32_t CardStep = 192;  // 1/16384 segment per frame
const int32_t CardFireAfter = 85;
// Shots can come at ages 150, 225, 300, 375 and 450, and from 225 again after a wrap.
const int32_t CardFirePeriod = 75;
const int32_t CardFireSpeed = 320;  // 2.5 px per frame
const int32_t CardScore = 100;
const TMyPoint CardPathA[8] = {{650, 50}, {400, 50}, {20, 50}, {20, 320}, {490, 320}, {490, 50}, {20, 50}, {20, 320}};
const TMyPoint CardPathB[8] = {{650, 320}, {400, 320}, {20, 320}, {20, 50}, {490, 50}, {490, 320}, {20, 320}, {20, 50}};

// Gives a sign that starts beyond the edge time to drift in before the off-screen test may release
// it.
const int32_t StopSafeAge = 30;
const int32_t StopScore = 1000;

const int32_t CatWalkEnd = 60;
const int32_t CatLeaveAge = 450;
const int32_t CatMiddle = 256 * Px;
const int32_t CatStep = 2 * Px;
const int32_t CatMuzzleX = 2560;
const int32_t CatMuzzleY = 6400;
const double CatShotSpeed = 5 * 128;
const int32_t CatScore = 5000;

// The frame when the cat picks its target and above which its burst runs.
int32_t CatThreshold(int32_t difficulty, int32_t x)
{
    if (difficulty == Expert)
        return 40;
    if (difficulty == Normal)
        return 56;
    // Age & 127 never exceeds 128, so with this value a cat in the left half holds its fire.
    return x < CatMiddle ? 128 : 80;
}

}  // namespace

void TEnBadcard2::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    if (s.Work1 == CardThrown) {
        if (GameObj->IsOffScreen(index))
            GameObj->ReleaseSprite(index);
        return;
    }

    // Ages below 0 only come from a record written from outside; the path would be read
    // before its first point.
    if (s.Age > CardLastAge || s.Age < 0)
        s.Age = CardLoopAge;
    const TMyPoint p = MyMath.BSpline(s.Work1 == CardMirrored ? CardPathB : CardPathA, s.Age * CardStep);
    s.X = p.x * Px;
    s.Y = p.y * Px;

    // Replays depend on the draw being taken only when the first two tests pass.
    if (s.Age > CardFireAfter && s.Age % CardFirePeriod == 0 && GameRandom() % 4 == 0 && CreditedDifficulty() > Easy)
        FireAimed(index, CardFireSpeed);
}

void TEnBadcard2::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    if (self->Work1 != CardThrown)
        DropCrystals(index, 1);
    PlaySound(ExplosionSound);
    DieSmall(index);
    AddScore(CardScore);
    GameObj->ReleaseSprite(index);
}

void TEnStop::Move(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (self && self->Age > StopSafeAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnStop::Die(int32_t index)
{
    if (!Record(index))
        return;
    DropCrystals(index, 3);
    DieBig(index, 3);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
    PlaySound(ExplosionSound);
    AddScore(StopScore);
}

void TEnCat2::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& c = *self;
    const int32_t d = CreditedDifficulty();

    if (c.Age > CatWalkEnd)
        c.VX = 0;
    // Has to follow the stop above, which still applies at this age and would cancel the walk out.
    if (c.Age > CatLeaveAge)
        c.VX = c.X > CatMiddle ? CatStep : -CatStep;

    const int32_t b = CatThreshold(d, c.X);
    // The full age is compared, so the target is picked once and later bursts keep it. On Normal
    // that is frame 56, with shots at 60, 64 and so on to 124.
    if (c.Age == b)
        c.Work3 = TPlayerBase::TargetSprite();

    const int32_t m = d == Easy ? 7 : 3;
    if ((c.Age & 127) > b && (c.Age & m) == 0) {
        const int32_t mx = c.X < CatMiddle ? WrapSub(c.X, CatMuzzleX) : WrapAdd(c.X, CatMuzzleX);
        const int32_t my = WrapSub(c.Y, CatMuzzleY);
        // A record that names no body aims at the scratch record, as the game does.
        const TSpriteData* target = Record(c.Work3);
        const int32_t tx = target ? target->X : 0;
        const int32_t ty = target ? target->Y : 0;
        // The horizontal distance is taken from the cat's centre; replays depend on it.
        const float a = float(Atan2(double(ty) - my, double(tx) - c.X) - Pi / 16);
        const int32_t shot = GameObj->CreateSprite(&TplShotA, BulletGroup, mx, my);
        const int32_t r = GameRandom();
        // The angle a lies Pi/16 to one side of the target, so Easy shoots straight at it.
        // Otherwise the shot falls on one of nine steps of Pi/64 from -Pi/16 to +Pi/16, with r % 9
        // = 4 straight.
        const float spread = d == Easy ? PiDiv16 : float(r % 9) * PiDiv16 * 0.25f;
        if (shot > 0) {
            const float angle = a + spread;
            GameObj->Sprites[shot].VX = Trunc32(std::cos(double(angle)) * CatShotSpeed);
            GameObj->Sprites[shot].VY = Trunc32(std::sin(double(angle)) * CatShotSpeed);
        }
    }

    if (c.Age > CatLeaveAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnCat2::Die(int32_t index)
{
    if (!Record(index))
        return;
    DropCrystals(index, 5);
    DieBig(index, 10);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
    PlaySound(ExplosionSound);
    AddScore(CatScore);
}
