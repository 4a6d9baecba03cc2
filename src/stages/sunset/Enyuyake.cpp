/*
 * Moves and ends the sunset stage's sprites. The behavior objects keep no state: each call gets a
 * record index, looks the record up and returns if there is none, and all that lasts between
 * frames is in the record's Age, Param and Work fields. A Die method first uses the record for
 * crystals, debris and children and releases it last. Bubbles burst downward in size through the
 * shared templates, so one large bubble can become 4 medium and then 16 small ones, and those
 * templates must be filled before the first burst.
 */
#include "stages/sunset/Enyuyake.h"

#include <algorithm>
#include <cmath>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"

TSpriteData TplBubbleS;
TSpriteData TplBubbleM;

namespace {

const double Pi = 3.141592653589793;
const int32_t Px = 128;
const int32_t Easy = 0;

const int32_t EnemyGroup = 3;
const int32_t BulletGroup = 25;
const int32_t ExplosionSound = 0;
const int32_t MouseShotSound = 11;
const uint8_t Hidden = 1;
const int32_t BossBubble = 0x8000;

const int32_t BlinkLong = 24;
const int32_t BlinkShort = 16;
// Fades are negative, so -5 and -6 count as gentle and -7 and below blink the long way.
const int32_t BlinkShortFade = -6;  // this fade step or gentler blinks the short way

const float CardCurveFrames = 180.0f;
const float CardMiddle = 192.0f;
const int32_t CardLeaveX = -25 * Px;
const int32_t CardScore = 100;

const int32_t MouseScore = 500;
const int32_t MouseSafeAge = 80;
const int32_t FollowEnd = 420;
const int32_t FollowBehind = 140 * Px;
const int32_t FollowLeftmost = 10 * Px;
const int32_t FollowBelow = 10 * Px;
const int32_t FollowStep = 460;
const int32_t ClimbStep = 12;
// Indexed by difficulty, like FollowerShot, so CreditedDifficulty has to return 0 to 2.
const int32_t FollowerWait[3] = {50, 50, 30};
const int32_t FollowerShot[3] = {192, 486, 1024};
const int32_t EasyFollowerPause = -300;
const int32_t CarrierTurnX = 280 * Px;
const int32_t CarrierWait = 30;
const int32_t CarrierShot = 1024;
const int32_t TurnStep = 12;
const int32_t RiseSpeed = 256;
const int32_t BounceEnd = 500;
const int32_t BounceTop = 50 * Px;
const int32_t BounceBottom = 330 * Px;
const int32_t RunnerBrakeAge = 80;
const int32_t RunnerBackAge = 200;
const int32_t RunnerTopSpeed = 396;
const int32_t RunnerWait = 60;
const int32_t RunnerShootLeft = 472 * Px;
const int32_t RunnerShot = -704;
const int32_t MuzzleX = 32 * Px;
const int32_t MuzzleY = -8 * Px;

const int32_t MascotScore = 600;
const int32_t MascotBounceEnd = 450;
const int32_t MascotTop = 50 * Px;
const int32_t MascotBottom = 334 * Px;
const int32_t MascotGlideAge = 20;
const int32_t MascotBrake = 3;
const int32_t MascotPeriod = 95;
const int32_t MascotFireAt = 79;
const int32_t MascotAimedSpeed = 332;
const int32_t MascotLine = 5;
const int32_t MascotLeaveAge = 60;

const int32_t BubbleWallAge = 1200;
const int32_t LargeBubble = 40 * Px;
const int32_t LargeMargin = 60 * Px;
const int32_t SmallMargin = 16 * Px;
const int32_t FrameRight = 512 * Px;
const int32_t FrameBottom = 384 * Px;
const int32_t WobbleFrames = 60;
const int32_t WobblePeriod = 120;
const int32_t BubbleLeaveAge = 30;
const int32_t SmallBubbleScore = 20;
const int32_t MediumBubbleScore = 500;
const int32_t LargeBubbleScore = 2000;

void MouseShot(const TSpriteData& s, int32_t dx, int32_t vx)
{
    // Heard even when no bullet could be made.
    PlaySound(MouseShotSound);
    TSpriteData* shot = CreateRecord(TplShotL, BulletGroup, WrapAdd(s.X, dx), WrapAdd(s.Y, MuzzleY));
    if (shot)
        shot->VX = vx;
}

// Four children of template at the parent's position +-offset px, flying outward along the
// diagonals; the parent's Type passes on, so boss bubbles stay boss bubbles.
void Burst(const TSpriteData& parent, const TSpriteData& child, int32_t offset, bool wobble)
{
    for (int32_t i = 0; i < 4; i++) {
        // Bit 0 of i picks left or right and bit 1 up or down: i = 0 is up left, 1 up right, 2
        // down left, 3 down right.
        const int32_t dx = ((i & 1) * 2 - 1) * offset * Px;
        const int32_t dy = ((i >> 1) * 2 - 1) * offset * Px;
        TSpriteData* c = CreateRecord(child, EnemyGroup, WrapAdd(parent.X, dx), WrapAdd(parent.Y, dy));
        // Drawn even when the group is full, so that replays draw the same numbers.
        const int32_t phase = GameRandom() % WobblePeriod;
        if (!c)
            continue;
        const TMyPoint u = MyMath.Normalize(dx, dy);
        c->VX = u.x;
        c->VY = u.y;
        // Replaces the template's Type, so the flag for boss bubbles also reaches the
        // grandchildren.
        c->Type = parent.Type;
        c->Work2 = phase;
        // Needed for the medium bubbles only; the small template already starts with Work1 at 60.
        if (wobble)
            c->Work1 = WobbleFrames;
    }
}

}  // namespace

void TSprBlink::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    const int32_t blink = s.Work4 >= BlinkShortFade ? BlinkShort : BlinkLong;
    // Age >> 3 shows each picture for 8 frames: 0 and 1 in the short blink, 0 to 2 in the long
    // one. The last picture stays during the fade.
    if (s.Age >= 0 && s.Age < blink) {
        s.Frame = s.Age >> 3;
        return;
    }
    // Work4 must be negative or the light would never end. A Param of 255 at -5 per frame lasts 51
    // frames.
    s.Param = WrapAdd(s.Param, s.Work4);
    if (s.Param <= 0)
        GameObj->ReleaseSprite(index);
}

void TEnBadcardYuyake::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Single precision, as replays were recorded with it; past the end the curve runs on.
    const float side = (s.Work1 & 1) ? 1.0f : -1.0f;
    // The four control heights of a cubic Bezier curve, in px. With side 1 they are 272, 288, 192
    // and 42, so the card starts low, passes about 219 at frame 90 and is near the top at frame
    // 180; side -1 mirrors this about 192.
    const float p0 = CardMiddle + 80.0f * side;
    const float p1 = CardMiddle + 96.0f * side;
    const float p2 = CardMiddle;
    const float p3 = CardMiddle - 150.0f * side;
    const float b = float(s.Age) / CardCurveFrames;
    const float c = 1.0f - b;
    const float y = p0 * c * c * c + 3.0f * p1 * b * c * c + 3.0f * p2 * b * b * c + p3 * b * b * b;
    // Y is set outright each frame, so the height given at the spawn and any VY have no effect.
    s.Y = Trunc32(double(y * 128.0f));

    if (s.X <= CardLeaveX)
        GameObj->ReleaseSprite(index);
}

void TEnBadcardYuyake::Die(int32_t index)
{
    if (!Record(index))
        return;
    // The drops and debris take the card's index, so they come before the release.
    DropCrystals(index, 1);
    AddScore(CardScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
}

void TEnNezumiYuyake::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;
    // A shot-down carrier waits for the stage's rescue check.
    if (s.DrawMode == Hidden)
        return;
    // Counts in every role, also before a mouse may shoot, so the first shot can come as soon as
    // the other conditions hold.
    s.Work4 = WrapAdd(s.Work4, 1);
    const int32_t difficulty = CreditedDifficulty();

    // A body index in Work3 is what tells a follower from a carrier; both use Frame 1.
    if (s.Frame == 1 && s.Work3 != 0) {
        const TSpriteData* followed = Record(s.Work3);
        if (s.Age <= FollowEnd) {
            if (followed) {
                // Keeps 140 px to the left of the player but at least 10 px inside the frame. The
                // sums are 64-bit so that extreme places cannot overflow.
                const int64_t target = std::max<int64_t>(int64_t(followed->X) - FollowBehind, FollowLeftmost);
                // Integer divisions toward zero.
                const int64_t stepX = std::clamp<int64_t>((target - s.X) / 10, -FollowStep, FollowStep);
                const int64_t stepY =
                    std::clamp<int64_t>((int64_t(followed->Y) + FollowBelow - s.Y) / 8, -FollowStep, FollowStep);
                // Closes a tenth of the gap: 20 px away it moves 2 px, 100 px away it is held to
                // 460, about 3.6 px. If the followed body is gone, the mouse stays where it is.
                s.X = WrapAdd(s.X, int32_t(stepX));
                s.Y = WrapAdd(s.Y, int32_t(stepY));
            }
        } else {
            s.VX = 0;
            // From rest the climb takes 39 steps and ends at -468, after which the mouse leaves
            // through the top.
            if (s.VY > -FollowStep)
                s.VY -= ClimbStep;
        }
        if (s.Age > MouseSafeAge && s.Work4 > FollowerWait[difficulty]) {
            s.Work4 = 0;
            MouseShot(s, MuzzleX, FollowerShot[difficulty]);
            // Starting from -300, the timer needs 351 frames to pass the wait of 50 again.
            if (difficulty == Easy)
                s.Work4 = EasyFollowerPause;
        }
    } else if (s.Frame == 1) {
        // A carrier entering at 512 needs 43 steps of 12 to turn, which leaves VX at -4: it then
        // hovers, drifting slowly left, and starts to shoot.
        if (s.X > CarrierTurnX && s.VX > 0) {
            s.VX -= TurnStep;
            s.VY = -RiseSpeed;
        }
        // After 500 frames it no longer turns back and flies out through the top or bottom.
        if (s.Age < BounceEnd) {
            if (s.Y < BounceTop)
                s.VY = RiseSpeed;
            else if (s.Y > BounceBottom)
                s.VY = -RiseSpeed;
        }
        if (s.Work4 > CarrierWait && s.VX <= 0) {
            s.Work4 = 0;
            MouseShot(s, MuzzleX, CarrierShot);
        }
    } else {
        // From -384 the runner stops after 32 steps, waits until its age passes 200 and then
        // speeds up to 396 to the right, shooting to the left from the stop on.
        if (s.Age > RunnerBrakeAge && s.VX < 0)
            s.VX += TurnStep;
        if (s.Age > RunnerBackAge && s.VX >= 0 && s.VX < RunnerTopSpeed)
            s.VX += TurnStep;
        if (s.VX >= 0 && s.Work4 > RunnerWait && s.X < RunnerShootLeft) {
            s.Work4 = 0;
            MouseShot(s, -MuzzleX, RunnerShot);
        }
    }

    // A new mouse may still be outside the frame, so the test waits until it has had time to
    // enter.
    if (s.Age > MouseSafeAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnNezumiYuyake::Die(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    DropCrystals(index, 3);
    AddScore(MouseScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 3);
    // The stage pays the rescue once it finds its carrier hidden.
    if (self->Frame == 1 && self->Work3 == 0) {
        // The record stays in its slot so that the stage can still recognise it; the stage
        // releases it after paying. Type 0 keeps it from being hit again.
        self->DrawMode = Hidden;
        self->Type = 0;
        return;
    }
    GameObj->ReleaseSprite(index);
}

void TEnMascot::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Once 450 frames are over the mascot keeps its last VY and leaves.
    if (s.Age < MascotBounceEnd) {
        if (s.Y < MascotTop)
            s.VY = RiseSpeed;
        else if (s.Y > MascotBottom)
            s.VY = -RiseSpeed;
    }
    // The entry speed of 256 is used up in 86 steps of 3; max keeps the last step from turning it
    // backward.
    if (s.Age > MascotGlideAge && s.VX > 0)
        s.VX = std::max(s.VX - MascotBrake, 0);

    // Fires at ages 79, 174, 269 and so on, every 95 frames.
    if (s.Age >= 0 && s.Age % MascotPeriod == MascotFireAt) {
        if (CreditedDifficulty() == Easy) {
            FireAimed(index, MascotAimedSpeed);
        } else {
            const TSpriteData* target = Record(TPlayerBase::TargetSprite());
            if (target) {
                const TMyPoint u = MyMath.Normalize(WrapSub(target->X, s.X), WrapSub(target->Y, s.Y));
                for (int32_t i = 0; i < MascotLine; i++) {
                    TSpriteData* bullet = CreateRecord(TplShotA, BulletGroup, s.X, s.Y);
                    if (!bullet)
                        continue;
                    // All five take the same direction at 1.8 to 2.6 px per frame, 230 to 332 in
                    // 1/128 px, so they start together and stretch into a line.
                    const int32_t speed = Trunc32((1.8 + 0.2 * i) * 128);
                    // The shift by 7 divides out the 128 that the direction is scaled by.
                    bullet->VX = FloorShift(int64_t(u.x) * speed, 7);
                    bullet->VY = FloorShift(int64_t(u.y) * speed, 7);
                }
            }
        }
    }

    if (s.Age > MascotLeaveAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnMascot::Die(int32_t index)
{
    if (!Record(index))
        return;
    DropCrystals(index, 3);
    AddScore(MascotScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 3);
    GameObj->ReleaseSprite(index);
}

void TEnBubbleS::Move(int32_t index)
{
    TSpriteData* self = Record(index);
    if (!self)
        return;
    TSpriteData& s = *self;

    // Only boss bubbles turn back at the left edge; the stage's drift out through it.
    const bool large = s.HitRight > LargeBubble;
    if (s.Age < BubbleWallAge || large) {
        const int32_t m = large ? LargeMargin : SmallMargin;
        // Turning only when flying outward keeps a bubble that is still beyond the margin from
        // flipping back and forth.
        if ((s.X < m && s.VX < 0 && (s.Type & BossBubble)) || (s.X > FrameRight - m && s.VX > 0)) {
            s.VX = WrapSub(0, s.VX);
            s.Work1 = WobbleFrames;
        }
        if ((s.Y < m && s.VY < 0) || (s.Y > FrameBottom - m && s.VY > 0)) {
            s.VY = WrapSub(0, s.VY);
            s.Work1 = WobbleFrames;
        }
    }

    int32_t step = 1;
    if (s.Work1 > 0) {
        s.Work1--;
        // Three steps a frame make the wobble turn in 40 frames instead of 120 while the bounce
        // fades.
        step = 3;
    }
    s.Work2 = WrapAdd(s.Work2, step);
    const double phase = s.Work2 / double(WobblePeriod) * (2 * Pi);
    const double amplitude = s.Work1 * 0.15 / WobbleFrames + 0.05;
    // Varies around 128, the picture's own size: from 121 to 134 at rest and from about 102 to 153
    // right after a bounce.
    s.Work3 = Trunc32((std::cos(phase) * amplitude + 1) * 128);
    s.Work4 = Trunc32((std::sin(phase) * amplitude + 1) * 128);

    if (s.Age > BubbleLeaveAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnBubbleS::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    AddScore(SmallBubbleScore);
    // Bubbles from the boss fight give points but no crystals.
    if (!(self->Type & BossBubble))
        DropCrystals(index, 1);
    PlaySound(ExplosionSound);
    DieSmall(index);
    GameObj->ReleaseSprite(index);
}

bool TEnBubbleM::HitTest(int32_t a, int32_t b)
{
    return HitTestRound(a, b);
}

void TEnBubbleM::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    AddScore(MediumBubbleScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 3);
    // Burst reads the parent's place and Type through this reference, so the parent is released
    // only afterwards.
    Burst(*self, TplBubbleS, 16, false);
    GameObj->ReleaseSprite(index);
}

void TEnBubbleL::Die(int32_t index)
{
    const TSpriteData* self = Record(index);
    if (!self)
        return;
    AddScore(LargeBubbleScore);
    PlaySound(ExplosionSound);
    DieSmall(index);
    DieBig(index, 3);
    // The medium children start 32 px out on each axis, twice as far as the small ones do.
    Burst(*self, TplBubbleM, 32, true);
    GameObj->ReleaseSprite(index);
}
