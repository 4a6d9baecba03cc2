/*
 * Moves the sprites that stages, players and enemies have in common, one behaviour per class. Each
 * Move looks its record up by index and does nothing without one. State lives in the records,
 * where Work1 to Work4, Param and Hp change meaning from class to class; only the level-up ring
 * also keeps state in its own object. No bullet adds VX and VY to its position here, it only sets
 * them. New bullets and particles are made from the stage templates, so those must be filled
 * first. A Move that releases its record does so last and does not touch it again.
 */
#include "world/Sharedsprites.h"

#include <cmath>
#include <cstdlib>

#include "shell/Ddrawobj.h"
#include "shell/Difficulty.h"
#include "shell/Dsoundobj.h"
#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Playerbase.h"
#include "world/Spritegroup.h"

// The references below are names for fixed elements, so a template filled by index and one read by
// name are the same record. Reordering either side alone would hand out the wrong sprite.
TSpriteData StageTemplate[StageTemplateCount];
TSpriteData& TplParticle = StageTemplate[0];
TSpriteData& TplParticleS = StageTemplate[1];
TSpriteData& TplParticleL = StageTemplate[2];
TSpriteData& TplParticleO = StageTemplate[3];
TSpriteData& TplCard = StageTemplate[4];
TSpriteData& TplShotA = StageTemplate[5];
TSpriteData& TplShotB = StageTemplate[6];
TSpriteData& TplShotExp = StageTemplate[7];
TSpriteData& TplShotH = StageTemplate[8];
TSpriteData& TplShotO = StageTemplate[9];
TSpriteData& TplShotL = StageTemplate[10];
TSpriteData& TplShotKM = StageTemplate[11];
TSpriteData& TplTrail = StageTemplate[12];
TSpriteData& TplCrystal = StageTemplate[13];
TSpriteData& TplBomb = StageTemplate[14];
TSpriteData& TplFloatText = StageTemplate[15];

namespace {

// Positions and speeds count 128 units to the pixel. These are the last column and row of the 512
// x 384 frame, so a bullet exactly at 511 px is still inside.
const int32_t RightmostX = 511 * Px;
const int32_t LowestY = 383 * Px;

const int32_t CrystalSpeed = 5;

const double ParticleDrag = 0.96;
const double RingParticleDrag = 0.95;

const float HomingPull = 0.035f;
// The margins lie 50 px inside each edge: 6400 / 128 = 50, 59136 / 128 = 462 = 512 - 50, 42752 /
// 128 = 334 = 384 - 50.
const int32_t HomingNearLeft = 6400;
const int32_t HomingNearRight = 59136;
const int32_t HomingNearTop = 6400;
const int32_t HomingNearBottom = 42752;
const int32_t HomingLifetime = 180;
const int32_t HomingCourseFrames = 9;

const int32_t SpawnerGap = 70 * Px;
const int32_t SpawnerExpertEnd = 41;
const int32_t SpawnerShotVY = 409;  // trunc(3.2 x 128)
const int32_t BurstCount = 16;

const int32_t LockRangeX = 120 * Px;
const int32_t LockRangeY = 75 * Px;
const int32_t LockFrames = 20;
// Radians per frame, or 1.2 degrees. Work4 counts from 1 up to LockFrames, which gives 19 turns,
// so a locked bullet bends by 22.8 degrees at most.
const double TurnStep = 0.02094395;
const double TurningSpeed = 3;
const int32_t CurveFrames = 60;
const int32_t CurveSafeAge = 10;
const int32_t CurveRight = 544 * Px;
const int32_t CurveLeft = -32 * Px;
const int32_t CurveBottom = 384 * Px;
const int32_t HarmfulBullet = 0x8004;

const uint32_t LaserColor = 15794020;
const uint32_t LaserBlankColor = 0xffffffffu;
const int32_t LaserWidth = 40;
const int32_t LaserReach = -640 * Px;  // to the left
const int32_t LaserHarmlessWidth = 20;
const int32_t LaserEnd = 70;
const int32_t HarmlessBeam = 0x8000;
const int32_t HarmfulBeam = 0x8010;

const int32_t TameEnd = 257;
const int32_t BombEnd = 21;
const int32_t BombPeriod = 6;
const int32_t BombTemplate = 15;
const int32_t SparkleTemplate = 16;
const int32_t RingEnd = 46;
const double RingRadiusX = 30;
const double RingRadiusY = 80;

// The body record of player p, or null without one.
const TSpriteData* BodyOf(const TPlayerBase* p)
{
    return p ? Record(p->MainSprite) : nullptr;
}

// The new record, or the scratch record 0 when the group is full: writing into it is harmless.
TSpriteData& Create(const TSpriteData& source, int32_t group, int32_t x, int32_t y)
{
    return GameObj->Sprites[GameObj->CreateSprite(&source, group, x, y)];
}

// Angle 0 flies right and pi / 2 down, with speed in px per frame. Truncation drops the fraction:
// 3.8 px at angle 0 gives 486.4, stored as 486.
void SetSpeed(TSpriteData& s, float angle, double speed)
{
    s.VX = Trunc32(std::cos(double(angle)) * speed * Px);
    s.VY = Trunc32(std::sin(double(angle)) * speed * Px);
}

// The direction frame of a 32-frame bullet picture.
int32_t DirectionFrame(float angle)
{
    // The mask also folds negative angles into 0 to 31: -1.6 rad gives -8.1, truncated to -8, and
    // -8 & 31 is frame 24.
    return Trunc32(double(angle) / double(TwoPi) * 32) & 31;
}

TSpriteData& Shot(const TSpriteData& source, int32_t group, const TSpriteData& at, float angle, double speed)
{
    TSpriteData& bullet = Create(source, group, at.X, at.Y);
    SetSpeed(bullet, angle, speed);
    return bullet;
}

// Sixteen even steps of 22.5 degrees, starting at the right; i = 4 points straight down.
float RingAngle(int32_t i)
{
    return float(double(i) * double(TwoPi) / BurstCount);
}

// Fires what a bullet of kind Work4 leaves behind when its fuse runs out. It reads the position
// and course of s, so the caller releases s only afterwards. Kinds outside 0 to 3 fire nothing.
void Burst(const TSpriteData& s)
{
    switch (s.Work4) {
    case 0:
        for (int32_t i = 0; i < BurstCount; i++)
            Shot(TplShotA, BulletGroup, s, RingAngle(i), 3.8);
        break;
    case 1:
        for (int32_t i = 0; i < BurstCount; i++) {
            float a = RingAngle(i);
            Shot(TplShotB, BulletGroup, s, a, 3.5).Frame = DirectionFrame(a);
        }
        break;
    case 2: {
        // Three shots to each side, square to the course. They share an angle but fly at 2.3, 2.6
        // and 2.9 px, so each side stretches into a line.
        double course = Atan2(s.VY, s.VX);
        for (int32_t j = 0; j < 2; j++) {
            float a = float(course + Pi / 2 + j * Pi);
            for (int32_t i = 0; i < 3; i++)
                Shot(TplShotA, BulletGroup, s, a, 2.3 + 0.3 * i);
        }
        break;
    }
    case 3: {
        // An aimed shot needs a player to aim at: with no player at all, or no target record, this
        // kind fires nothing.
        if (!CurrentPlayer && !Players[0] && !Players[1])
            break;
        const TSpriteData* target = Record(TPlayerBase::TargetSprite());
        if (!target)
            break;
        float a = float(Atan2(double(target->Y) - s.Y, double(target->X) - s.X));
        Shot(TplShotB, BulletGroup, s, a, 3.5).Frame = DirectionFrame(a);
        // A flash at the burst point. It borrows the particle behaviour and starts at a slightly
        // random Param, so flashes do not all fade in step.
        TSpriteData& trail = Create(TplTrail, ParticleGroup, s.X, s.Y);
        trail.Behavior = TplParticle.Behavior;
        trail.Param = 255 - MyMath.Random(10);
        trail.Work4 = -8;
        break;
    }
    default:
        break;
    }
}

// A bullet without fuse left the frame. True when it is spent and must be released.
bool LeaveFrame(TSpriteData& s, int64_t nextX, int64_t nextY)
{
    switch (s.Work4) {
    case 0:
        // The bullet is not spent: it stops, hides and restarts its age, and from the next Move on
        // the Hidden branch of TSprEnShotExp::Move runs it as a spawner.
        s.VX = 0;
        s.VY = 0;
        s.DrawMode = Hidden;
        s.Age = 0;
        return false;
    case 1: {
        // The inward normal of the edge it left.
        int32_t nx = 0, ny = 0;
        // The sides are tested before top and bottom, so a bullet leaving through a corner counts
        // as leaving left or right.
        if (nextX < 0)
            nx = 1;
        else if (nextX > RightmostX)
            nx = -1;
        else if (nextY < 0)
            ny = 1;
        else
            ny = -1;
        // Two shots back into the frame, 7.5 degrees to either side of the normal: 0.1309 rad is
        // 7.5 degrees and 0.2618 is 15.
        float base = float(Atan2(ny, nx) - 0.1309);
        Shot(TplShotA, BulletGroup, s, base, 3.1);
        Shot(TplShotA, BulletGroup, s, float(double(base) + 0.2618), 3.1);
        return true;
    }
    case 2:
        for (int32_t i = 0; i < BurstCount; i++) {
            // Each shot draws its own shift of 0 to 255/256 of 22.5 degrees, the gap between
            // neighbours, so the ring is uneven but no shot overtakes the next one's place.
            int32_t g = GameRandom() & 255;
            float a = float(double(i) * double(TwoPi) / BurstCount + g * double(PiDiv8) / 256);
            Shot(TplShotB, BulletGroup, s, a, 2.8).Frame = DirectionFrame(a);
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

void TSprSeed::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // A collected crystal is re-aimed on every Move and is not released here, even outside the
    // frame. If its target record is gone it keeps its last speed.
    if (s.Work3 != 0) {
        const TSpriteData* target = Record(s.Work3);
        if (target) {
            TMyPoint d = MyMath.Normalize(WrapSub(target->X, s.X), WrapSub(target->Y, s.Y));
            s.VX = d.x * CrystalSpeed;
            s.VY = d.y * CrystalSpeed;
        }
        return;
    }

    s.X = WrapAdd(s.X, GameObj->ScrollX);
    s.Y = WrapAdd(s.Y, GameObj->ScrollY);
    // A crystal right of the frame is still to scroll in.
    if (GameObj->IsOffScreen(index) && s.X < 512 * Px)
        GameObj->ReleaseSprite(index);
}

void TSprParticle::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Work4 must be negative, as the particle ends only when Param drops below 0. A Param of
    // exactly 0 still lives for one more Move.
    s.Param = WrapAdd(s.Param, s.Work4);
    // Truncation towards zero brings slow particles to a full stop: 10 becomes 9, 8, 7 and so on
    // to 0.
    s.VX = Trunc32(s.VX * ParticleDrag);
    s.VY = Trunc32(s.VY * ParticleDrag);
    if (s.Param < 0)
        GameObj->ReleaseSprite(index);
}

void TSprParticleO::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    s.VX = Trunc32(s.VX * RingParticleDrag);
    s.VY = Trunc32(s.VY * RingParticleDrag);
    // The ring turns one picture every fourth frame up to age 20 and one per frame after that; the
    // mask below wraps it from 15 to 0.
    if (s.Age > 20 || s.Age % 4 == 0)
        s.Frame = WrapAdd(s.Frame, 1);
    s.Frame &= 15;
    s.Param = WrapAdd(s.Param, s.Work4);
    if (s.Param < 0)
        GameObj->ReleaseSprite(index);
}

void TSprEnShotA::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    self->Frame = self->Age & 7;
    if (GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TSprEnShotB::Move(int32_t index)
{
    // Frame is left alone, since Burst and LeaveFrame set it once from the firing angle.
    if (Record(index) && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TSprEnShotC::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    // Two pictures, each held for four frames.
    self->Frame = (self->Age >> 2) & 1;
    if (GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

// The picture changes every two frames and the upside-down copy is chosen for every second run of
// eight, a cycle of 16. Age 10 gives picture 1 flipped: 2 * 1 + 1 = frame 3.
void TSprEnShotKM::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    // Each of the four pictures is followed by its upside-down copy.
    self->Frame = 2 * ((self->Age >> 1) & 3) + ((self->Age >> 3) & 1);
    if (GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TSprEnShotH::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Every Move leaves one trail record in the bullets' own group. Fading by 8 from 256, it drops
    // below 0 on its 33rd Move, so each homing bullet takes up a fair number of the group's
    // places.
    TSpriteData& trail = Create(TplTrail, BulletGroup, s.X, s.Y);
    trail.Behavior = TplParticle.Behavior;
    trail.Param = 256;
    trail.Work4 = -8;

    // One frame in nine inverts the flicker.
    int64_t phase = int64_t(s.Age) + (MyMath.Random(9) >> 3);
    s.Param = phase % 2 != 0 ? 256 : 128;

    // Work4 is the wanted speed factor with 128 as one, and scales the direction below.
    float k = float(s.Work4) / 128.0f;
    bool nearEdge = s.X < HomingNearLeft || s.X > HomingNearRight || s.Y < HomingNearTop || s.Y > HomingNearBottom;

    // The bullet holds its course for its first nine frames, unless it starts near an edge, where
    // it must turn at once. After age 180, or without a target, it pulls along its own course, so
    // it flies on straight.
    const TSpriteData* target = Record(s.Work3);
    TMyPoint d;
    if (s.Age > HomingLifetime || (s.Age < HomingCourseFrames && !nearEdge) || !target)
        d = MyMath.Normalize(s.VX, s.VY);
    else
        d = MyMath.Normalize(WrapSub(target->X, s.X), WrapSub(target->Y, s.Y));

    // Replays depend on the pull and its complement being single precision.
    const float keep = 1.0f - HomingPull;
    // Keeps 96.5% of the old speed and adds 3.5% of the wanted one, which bends the path gradually
    // instead of snapping it to the target.
    s.VX = Trunc32(s.VX * double(keep) + d.x * double(k) * double(HomingPull));
    s.VY = Trunc32(s.VY * double(keep) + d.y * double(k) * double(HomingPull));

    // Until age 180 it may leave the frame and steer back in, so being off screen alone does not
    // end it.
    if (GameObj->IsOffScreen(index) && s.Age > HomingLifetime)
        GameObj->ReleaseSprite(index);
}

void TSprEnShotExp::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    s.Frame = WrapAdd(s.Frame, 1) & 7;

    // While a fuse burns the edges are not checked. A fuse of 3 bursts on the third Move; one of 0
    // drops to -1 and the bullet carries on as one without a fuse.
    if (s.Hp >= 0) {
        s.Hp--;
        if (s.Hp == 0) {
            PlaySound(BurstSound);
            Burst(s);
            GameObj->ReleaseSprite(index);
        }
        return;
    }

    if (s.DrawMode == Hidden) {
        // A pair, one down and one up, at ages 1, 9, 17 and so on.
        if ((s.Age & 7) == 1) {
            Create(TplShotA, BulletGroup, s.X, s.Y).VY = SpawnerShotVY;
            Create(TplShotA, BulletGroup, s.X, s.Y).VY = -SpawnerShotVY;
        }
        // Once in its life a spawner starts the next one 70 px to the left, which makes a wall of
        // shots walk across the frame. Hp -1 and Hidden send the new record straight to this
        // branch.
        if (s.Age == 9 && s.X > SpawnerGap) {
            PlaySound(BurstSound);
            TSpriteData& next = Create(TplShotExp, EnemyGroup, s.X - SpawnerGap, s.Y);
            next.Hp = -1;
            next.DrawMode = Hidden;
        }
        // A spawner farther right lives longer.
        bool expert = CurrentPlayer && CurrentPlayer->Difficulty == Expert;
        // One extra volley per started 70 px. At 200 px, 270 / 70 = 3 gives age 25; the next, at
        // 130 px, starts 8 frames later and ends at 17, so the whole wall stops at about the same
        // time. On Expert each lasts to 41.
        int32_t end = expert ? SpawnerExpertEnd : ((s.X >> 7) + 70) / 70 * 8 + 1;
        if (s.Age >= end)
            GameObj->ReleaseSprite(index);
        return;
    }

    // Looks one step ahead, so the bullet reacts while still inside the frame and its shots start
    // there. The sum is 64 bits wide and cannot overflow.
    int64_t nextX = int64_t(s.X) + s.VX;
    int64_t nextY = int64_t(s.Y) + s.VY;
    if (nextX < 0 || nextX > RightmostX || nextY < 0 || nextY > LowestY) {
        PlaySound(BurstSound);
        if (LeaveFrame(s, nextX, nextY))
            GameObj->ReleaseSprite(index);
    }
}

void TSprEnShotO::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    s.Frame = s.Age & 3;

    // Modes 0 and 2 differ only in the wait before they may lock on. Work4 is their lock counter
    // and must start at 0: 0 searches, 1 to 19 turns, 20 flies straight for good.
    if (s.Work1 == 0 || s.Work1 == 2) {
        int32_t wait = s.Work1 == 0 ? 20 : 3;
        if (s.Work4 == 0 && s.Age > wait) {
            // A later player overrides an earlier one.
            for (TPlayerBase* p : Players) {
                const TSpriteData* body = BodyOf(p);
                if (body && std::llabs(int64_t(s.X) - body->X) < LockRangeX && std::llabs(int64_t(s.Y) - body->Y) < LockRangeY) {
                    s.Work4 = 1;
                    s.Work3 = p->MainSprite;
                }
            }
        }

        // The lock found above already turns the bullet in the same Move. If the target vanishes,
        // the bullet's own course stands in for the aim.
        if (s.Work4 > 0 && s.Work4 < LockFrames) {
            const TSpriteData* target = Record(s.Work3);
            float e = float(Atan2(s.VY, s.VX));
            float o = target ? float(Atan2(double(target->Y) - s.Y, double(target->X) - s.X)) : e;
            float delta = o - e;
            float turn;
            // Picks the shorter way round across the seam at pi. With a course of 3.0 and an aim
            // of -3.0, delta is -6.0, so the angle grows, by 0.28 rad in all instead of 6.0 back.
            if ((-Pi < delta && delta < 0) || delta > Pi)
                turn = float(double(e) - TurnStep);
            else
                turn = float(double(e) + TurnStep);
            SetSpeed(s, turn, TurningSpeed);
            s.Work4++;
        }

        if (GameObj->IsOffScreen(index))
            GameObj->ReleaseSprite(index);
        return;
    }

    if (s.Work1 == 1) {
        // In this mode Work3 is the speed in 1/128 px, not a record, and Work4 the curvature: 100
        // turns 1.8 degrees per frame. Taking the length from Work3 each time keeps truncation
        // from slowing the bullet.
        if (s.Age < CurveFrames) {
            float e = float(Atan2(s.VY, s.VX));
            float angle = float(e + s.Work4 * 0.01 * Pi / 100);
            s.VX = Trunc32(std::cos(double(angle)) * s.Work3);
            s.VY = Trunc32(std::sin(double(angle)) * s.Work3);
        }

        // Harmless while it leaves its shooter.
        if (s.Age > CurveSafeAge)
            s.Type = HarmfulBullet;

        // While it curves it may swing outside, so only a wide margin at the sides ends it, and
        // above and below there is no limit yet.
        if (s.Age < CurveFrames) {
            if (s.X > CurveRight || s.X < CurveLeft)
                GameObj->ReleaseSprite(index);
        } else if (GameObj->IsOffScreen(index)) {
            // The course is straight by now, so a bullet below the frame and rising, or above it
            // and falling, can still come in and is kept.
            bool returning = (s.Y > CurveBottom && s.VY < 0) || (s.Y < 0 && s.VY > 0);
            if (!returning)
                GameObj->ReleaseSprite(index);
        }
    }
}

// Work2 divides the scroll: at 256 the cloud moves half as far as the background, at 0 or less it
// does not scroll. One that leaves comes back half its width beyond 512 px, at a random height
// below HitBottom px.
void TSprCloud::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Real division: an integer one would divide by zero below 128.
    if (s.Work2 > 0)
        s.X = Trunc32(s.X + GameObj->ScrollX / (s.Work2 / 128.0));

    if (GameObj->IsOffScreen(index)) {
        int32_t width = DDraw ? DDraw->SlotWidth(s.Image) : 0;
        s.X = WrapMul((width >> 1) + 512, Px);
        s.Y = WrapMul(MyMath.Random(s.HitBottom), Px);
    }
}

void TSprLaser::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Image is a polyline number here. With one out of range the beam is not drawn, but it still
    // ages, hits and ends.
    TPolyLine* line = nullptr;
    if (s.Image >= 0 && s.Image < int32_t(GameObj->PolyLines.size()))
        line = &GameObj->PolyLines[size_t(s.Image)];

    if (line)
        line->Color = s.Age % 2 != 0 ? LaserColor : LaserBlankColor;

    s.DrawMode = (s.Age & 3) != 0 ? 11 : 1;

    // 64 bits: an age far outside the beam's life must not overflow.
    int64_t width;
    // Grows over ten frames, holds 40 px up to age 50, then shrinks to 0 at 70: age 5 gives 20 px,
    // age 60 gives (70 - 60) * 40 / 20 = 20 px.
    if (s.Age <= 9)
        width = int64_t(s.Age) * LaserWidth / 10;
    else if (s.Age <= 50)
        width = LaserWidth;
    else
        width = (LaserEnd - int64_t(s.Age)) * LaserWidth / 20;
    int32_t d = Trunc32(double(width));
    if (line)
        line->Width = d;

    // The hit box follows the drawn width, so at full width it reaches 20 px up and down and 640
    // px to the left.
    s.HitLeft = LaserReach;
    s.HitTop = WrapMul(-(d >> 1), Px);
    s.HitRight = 0;
    s.HitBottom = WrapMul(d >> 1, Px);

    // Up to 20 px wide the beam does no harm, which makes it dangerous from age 6 to 59 only.
    s.Type = d <= LaserHarmlessWidth ? HarmlessBeam : HarmfulBeam;

    if (s.Age >= LaserEnd)
        GameObj->ReleaseSprite(index);
}

void TSprParticleTame::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // The speed moves the offset, not the position, which is rebuilt from the target. If the
    // target is gone the offset goes on growing while the position is no longer set here.
    s.Work1 = WrapAdd(s.Work1, s.VX);
    s.Work2 = WrapAdd(s.Work2, s.VY);
    if (const TSpriteData* target = Record(s.Work3)) {
        s.X = WrapAdd(target->X, s.Work1);
        s.Y = WrapAdd(target->Y, s.Work2);
    }
    // This one counts up, so Work4 must be positive; Param may still reach 256 before the particle
    // ends.
    s.Param = WrapAdd(s.Param, s.Work4);
    if (s.Param >= TameEnd)
        GameObj->ReleaseSprite(index);
}

void TSprBombObj::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    s.X = WrapAdd(s.X, GameObj->ScrollX);

    TPlayerBase* player = PlayerOf(s.Work3);
    // Two particles at ages 0, 6, 12 and 18, eight in all before the spray ends at 21. Without its
    // player it only scrolls and ages.
    if (player && s.Age % BombPeriod == 0) {
        for (int32_t n = 0; n < 2; n++) {
            // Subtracting half the size centres the area on the record.
            int32_t x = WrapAdd(s.X, WrapMul(MyMath.Random(s.Work1) - s.Work1 / 2, Px));
            int32_t y = WrapAdd(s.Y, WrapMul(MyMath.Random(s.Work2) - s.Work2 / 2, Px));
            TSpriteData& p = Create(player->Template[BombTemplate], ParticleGroup, x, y);
            p.Param = 255 - MyMath.Random(10);
            p.Work4 = -MyMath.Random(5) - 10;
        }
    }

    if (s.Age >= BombEnd)
        GameObj->ReleaseSprite(index);
}

// Clears every entry, released or not, so a second call does nothing.
void TSprLevelUp::ReleaseSparkles()
{
    for (int i = 0; i < SparkleCount; i++) {
        int32_t k = Sparkle[i];
        // A record that was released and handed out again belongs to someone else now.
        if (NamesRecord(k) && GameObj->SlotSerial[k] == SparkleSerial[i])
            GameObj->ReleaseSprite(k);
        Sparkle[i] = 0;
        SparkleSerial[i] = 0;
    }
}

void TSprLevelUp::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    TPlayerBase* player = PlayerOf(s.Work3);

    // A new effect takes over from a running one, whose sparkles go first.
    if (s.Age == 0) {
        // The old sparkles must go before Ring is overwritten and new ones are created, or their
        // indexes would be lost and their places stay taken.
        ReleaseSparkles();
        Ring = index;
        RingSerial = GameObj->SlotSerial[index];
        if (player) {
            for (int i = 0; i < SparkleCount; i++) {
                int32_t k = GameObj->CreateSprite(&player->Template[SparkleTemplate], ParticleGroup, 0, 0);
                // The ring places and fades the sparkles itself, so they get no behaviour that
                // could move or release them. For a failed creation this writes to the scratch
                // record 0.
                GameObj->Sprites[k].Behavior = nullptr;
                Sparkle[i] = k;
                SparkleSerial[i] = k != 0 ? GameObj->SlotSerial[k] : 0;
            }
        }
    }

    // The serial tells this ring from an earlier one in the same record. A ring that was replaced
    // still ages and releases itself, but leaves the sparkles to its successor.
    bool owner = Ring == index && RingSerial == GameObj->SlotSerial[index];
    const TSpriteData* body = BodyOf(player);
    if (owner && body) {
        // The sine rises from 0 to 1 at age 45, so the ring opens from the player's body to 30 x
        // 80 px while Param falls from 256 to 0.
        float e = float(std::sin(s.Age * Pi / 90));
        int32_t param = Trunc32((1 - double(e)) * 256);
        for (int i = 0; i < SparkleCount; i++) {
            int32_t k = Sparkle[i];
            if (!NamesRecord(k) || GameObj->SlotSerial[k] != SparkleSerial[i])
                continue;
            TSpriteData& p = GameObj->Sprites[k];
            // Sparkles stand 22.5 degrees apart and the ring turns 4 degrees per frame.
            float h = float(double(TwoPi) * i / SparkleCount + s.Age * Pi / 45);
            p.Param = param;
            p.X = WrapAdd(body->X, Trunc32(double(e) * std::cos(double(h)) * RingRadiusX * Px));
            p.Y = WrapAdd(body->Y, Trunc32(double(e) * std::sin(double(h)) * RingRadiusY * Px));
            p.Frame = (p.Age >> 1) & 15;
        }
    }

    if (s.Age >= RingEnd) {
        if (owner) {
            ReleaseSparkles();
            Ring = 0;
            RingSerial = 0;
        }
        GameObj->ReleaseSprite(index);
    }
}
