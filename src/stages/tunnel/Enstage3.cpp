/*
 * Moves, fires and removes the smaller enemies of the tunnel stages, and holds helpers shared with
 * their bosses. Each Move looks up the sprite's record, adjusts its velocity or position in 1/128
 * px, and keeps the enemy's phase in the record's Work fields, some of which the spawning code
 * must fill first. A death pays out score and effects while the record still exists, then releases
 * the sprite.
 */
#include "stages/tunnel/Enstage3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/Difficulty.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "stages/tunnel/Enframe.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritegroup.h"

namespace {

const int32_t CardTopSpeed = 8 * Px;  // per frame
const int32_t CardTurnSpeed = 128;
const int32_t CardScore = 100;

const int32_t OrbitGrowth = 1 * Px;  // per frame
const int32_t OrbitRadius = 140 * Px;
const int32_t OrbitWidensAt = 800;
const int32_t OrbitWidening = 80;
const int32_t OrbitPeriod = 300;
const int32_t GlimsoraAimedSpeed = 358;
const int32_t GlimsoraScore = 200;

const int32_t MailerStopX = 450 * Px;
const int32_t MailerTop = 6400;
const int32_t MailerBottom = 42240;
const int32_t MailerBob = 256;
const int32_t MailerLeavesAfter = 850;
const int32_t MailerMuzzle = 1152;
const int32_t MailerScore = 5000;

const int32_t KakuCruise = 64;
const int32_t KakuBrake = 5;
const int32_t KakuMaxVY = 256;
const int32_t KakuTurnVX = -128;
const int32_t KakuMiddle = 192 * Px;
const int32_t KakuVolley = 38;
const int32_t KakuRing = 12;
const int32_t KakuScore = 8000;

const double OrbSpeed = 1.6;
const int32_t OrbScore = 200;

const int32_t DebrisGravity = 3;

}  // namespace

TSpriteData* FireBullet(const TSpriteData& shape, int32_t x, int32_t y, float angle, double speed)
{
    const int32_t s = GameObj->CreateSprite(&shape, BulletGroup, x, y);
    if (!s)
        return nullptr;
    TSpriteData& bullet = GameObj->Sprites[s];
    bullet.VX = Trunc32(std::cos(angle) * speed * Px);
    bullet.VY = Trunc32(std::sin(angle) * speed * Px);
    return &bullet;
}

// A turn has 32 steps and the mask wraps a full turn: 2 pi gives 32, which becomes 0. The value is
// cut, not rounded, so a caller wanting the nearest picture first adds half a step, TwoPi / 64.
int32_t DirectionFrame(double angle)
{
    return Trunc32(angle / TwoPi * 32) & 31;
}

// The fresh record wipes whatever t held, so the image and other fields have to be set after this
// call.
void FillTemplate(TSpriteData& t, TSpriteBase* behavior, uint8_t mode, int32_t type, int32_t left, int32_t top,
    int32_t right, int32_t bottom, int32_t hp)
{
    t = TSpriteData();
    t.Behavior = behavior;
    t.DrawMode = mode;
    t.Type = type;
    SetHitBox(t, left, top, right, bottom);
    t.Hp = hp;
}

void TEnBadcard3::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    if (std::hypot(double(s.VX), double(s.VY)) < CardTopSpeed) {
        s.VX = WrapAdd(s.VX, s.Work3);
        s.VY = WrapAdd(s.VY, s.Work4);
    }
    // Work1 lets this happen once; otherwise the slow start of the attack run would aim again. The
    // player's position is read only here, so the run is straight. Without a target u stays zero
    // and the card stands still.
    if (std::hypot(double(s.VX), double(s.VY)) < CardTurnSpeed && s.Work1 == 0) {
        s.Work1 = 1;
        const TSpriteData* target = Record(TPlayerBase::TargetSprite());
        TMyPoint u = {0, 0};
        if (target)
            u = MyMath.Normalize(WrapSub(target->X, s.X), WrapSub(target->Y, s.Y));
        s.VX = 0;
        s.VY = 0;
        s.Work3 = FloorShift(u.x, 2);
        s.Work4 = FloorShift(u.y, 2);
    }
    // A card still gliding in is exempt, so it may start beyond the screen edge.
    if (s.Work1 == 1 && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

// The effects take the sprite's index, so the release comes last, as in the Die methods below.
void TEnBadcard3::Die(int32_t index)
{
    DropCrystals(index, 1);
    AddScore(CardScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
}

void TEnGlimsora::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    const int32_t a = s.Age;

    // The radius grows 1 px a frame up to 140 px at age 140. From age 800 it widens by 80 units a
    // frame without limit: at age 900 it is 8000 units larger.
    int64_t r = std::min<int64_t>(int64_t(a) * OrbitGrowth, OrbitRadius);
    if (a >= OrbitWidensAt)
        r += int64_t(a) * OrbitWidening - int64_t(OrbitWidensAt) * OrbitWidening;
    const float angle = float(double(a) * TwoPi / OrbitPeriod);
    s.X = Trunc32(std::sin(angle) * double(r) + s.Work1);
    s.Y = Trunc32(std::cos(angle) * double(r) + s.Work2);

    // The draw only once the other tests pass: replays depend on the count of draws.
    if (s.Param == 128 && CreditedDifficulty() != Easy && (s.Age & 63) == 0 && GameRandom() % 2 == 0)
        FireAimed(index, GlimsoraAimedSpeed);

    // Param follows the age, 64 at age 64 and 128 at age 127. Reaching 128 locks it; otherwise the
    // masked age would restart the growth at age 128.
    if (s.Param >= 128)
        s.Type = 2;
    else
        s.Param = Trunc32((s.Age & 127) * (1.0 / 127) * 128);

    if (GameObj->IsOffScreen(index) && a >= OrbitWidensAt)
        GameObj->ReleaseSprite(index);
}

void TEnGlimsora::Die(int32_t index)
{
    DropCrystals(index, 1);
    DieSmall(index);
    PlaySound(ExplosionSound);
    AddScore(GlimsoraScore);
    GameObj->ReleaseSprite(index);
}

void TEnMailer::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    const int32_t level = CreditedDifficulty();

    if (s.X > MailerStopX) {
        s.VX = 0;
        s.Work4 = WrapAdd(s.Work4, 1);
        if (s.VY == 0)
            s.VY = MailerBob;
        if (s.Y < MailerTop)
            s.VY = MailerBob;
        if (s.Y > MailerBottom)
            s.VY = -MailerBob;
    } else if (level == Expert && s.VX > 0) {
        s.VX = 384;
    }
    // This must follow the stop test, which zeroes VX on every frame beyond the stop line. The
    // nonzero VX also ends the rings below.
    if (s.Age > MailerLeavesAfter)
        s.VX = -512;

    const int32_t period = level == Expert ? 20 : level == Normal ? 28
                                                                  : 80;
    // Remainder 1 fires on the first standing frame, then once per period: on Expert at counts 1,
    // 21, 41.
    if (s.VX == 0 && s.Work4 % period == 1) {
        PlaySound(ShotSound);
        const int32_t n = level == Easy ? 8 : 16;
        const double speed = level == Expert ? 2.8 : 4.5;
        for (int32_t i = 0; i < n; i++) {
            // Drawn before FireBullet, so a full bullet group does not change the count of draws.
            const int32_t r = GameRandom();
            // Each bullet turns the ring by up to pi/16 of its own.
            const float a = float(r % 256) * (PiDiv16 / 256.0f) + TwoPi / float(n) * float(i);
            TSpriteData* bullet = FireBullet(TplShotB, WrapSub(s.X, MailerMuzzle), s.Y, a, speed);
            if (bullet)
                bullet->Frame = DirectionFrame(TwoPi / 64 + double(a));
        }
    }

    if (GameObj->IsOffScreen(index) && s.VX < 0)
        GameObj->ReleaseSprite(index);
}

void TEnMailer::Die(int32_t index)
{
    DropCrystals(index, 5);
    AddScore(MailerScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 3);
    GameObj->ReleaseSprite(index);
}

void TEnKaku::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    const int32_t level = CreditedDifficulty();

    // From the spawn speed of -512 this passes KakuTurnVX at -127 after 77 frames and settles at
    // 68 after 116, the first value not below 64.
    if (s.VX < KakuCruise)
        s.VX += KakuBrake;
    if (std::abs(int64_t(s.VY)) < KakuMaxVY)
        s.VY += s.Work4;
    if (s.VX > KakuTurnVX && s.Work4 == 0)
        s.Work4 = s.Y < KakuMiddle ? 2 : -2;

    // Outside Expert the rings wait until VX is positive. Easy also ends them at cruising speed,
    // which leaves 13 frames, VX 3 to 63, and so room for one ring at most.
    if ((s.VX > 0 || level == Expert) && s.Age % KakuVolley == 0 && !(level == Easy && s.VX >= KakuCruise)) {
        PlaySound(ShotSound);
        const double speed = level == Expert ? 2.1 : 3.1;
        for (int32_t i = 0; i < KakuRing; i++) {
            // The half step puts the bullets at 15, 45, 75 degrees and so on, so none flies
            // exactly level.
            const float a = float(i) * (TwoPi / KakuRing) + TwoPi / KakuRing * 0.5f;
            FireBullet(TplShotA, s.X, s.Y, a, speed);
        }
    }

    if (GameObj->IsOffScreen(index) && s.VY != 0)
        GameObj->ReleaseSprite(index);
}

void TEnKaku::Die(int32_t index)
{
    DropCrystals(index, 3);
    AddScore(KakuScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 3);
    GameObj->ReleaseSprite(index);
}

// The velocity is rebuilt from the direction every frame, so the orb carries no momentum. Without
// a target record it keeps its last velocity.
void TEnGlimsora2::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    // A dead player's body record keeps its place, and the orb keeps flying at it.
    const TSpriteData* target = s.Work3 > 0 ? Record(s.Work3) : nullptr;
    if (!target)
        return;
    const TMyPoint u = MyMath.Normalize(WrapSub(target->X, s.X), WrapSub(target->Y, s.Y));
    s.VX = Trunc32(u.x * OrbSpeed);
    s.VY = Trunc32(u.y * OrbSpeed);
}

void TEnGlimsora2::Die(int32_t index)
{
    DieSmall(index);
    PlaySound(ExplosionSound);
    AddScore(OrbScore);
    GameObj->ReleaseSprite(index);
}

// Only the shot is passed on, so the owner cannot tell from the call which core was struck.
void TEnBeadCore::OnHit(int32_t e, int32_t s)
{
    if (Owner)
        Owner->OnCoreHit(s);
}

// Gravity acts only on a bead already moving down: a VY of 1 becomes 4, then 7. A bead with VY 0
// stays where the boss placed it.
void TSprEnBead::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (self && self->VY > 0)
        self->VY += DebrisGravity;
}
