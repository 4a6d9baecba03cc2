/*
 * Moves the clock's orbs and beams one frame at a time. An orb whose mode has bit 0x80 flies to
 * its packed slot, grows there and then counts its Age from arrival, while a bouncing orb
 * alternates between crossing and standing at a side. A beam has no path of its own: it copies
 * position, direction and lifetime from its parent record, so it must find that record alive each
 * frame or release itself.
 */
#include "stages/tunnel/Enclockorb.h"

#include <cmath>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "stages/tunnel/Clockparts.h"
#include "stages/tunnel/Tsstage3.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Sharedsprites.h"
#include "world/Spritebase.h"

using namespace ClockParts;

namespace {

const int32_t OrbScore = 10;

const double DriftAccel = 0.05;
const double FlySpeed = 2.5;
const int32_t GrowStep = 6;
const int32_t FullSize = 128;
const int32_t Grown = 0x8002;
const int32_t OffScreenAge = 60;

const int32_t VolleyGap = 3;
const int32_t FanPeriod = 120;
const int32_t FanFrames = 9;
const int32_t FirstFan = 60;  // frames after the orb has grown
const double FanSpeed = 4.0;

const int32_t BounceAge = 400;  // from then on it leaves the frame
const int32_t BounceLeft = 100 * Px;
const int32_t BounceRight = 412 * Px;
const int32_t RingAt = 20;
const int32_t TurnAt = 40;
const int32_t RingCount = 12;
const double RingSpeed = 3.0;
const double ReturnSpeed = 1.6;

const int32_t Harmful = 0x8010;
const uint32_t FlickerColor = 0xFFFFFFFF;
const int32_t OpenFrames = 30;
const int32_t CloseFrames = 20;
const int32_t BeamLength = 640;
const int32_t GrowPerFrame = 2;

int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN
                                                     : int32_t(v);
}

void FlyToSlot(TSpriteData& s)
{
    // Past its lifetime the orb gains speed away from the clock's centre until Move finds it off
    // screen.
    if (s.Age > s.Work3) {
        TMyPoint u = MyMath.Normalize(WrapSub(s.X, CenterX), WrapSub(s.Y, CenterY));
        s.VX = Trunc32(s.VX + u.x * DriftAccel);
        s.VY = Trunc32(s.VY + u.y * DriftAccel);
        return;
    }
    // Unpacks OrbSlot: a slot of (300, 100) is stored as 300 * 512 + 100 = 153700, and the shift
    // and the mask give 300 and 100 back.
    const int32_t sx = (s.Work2 >> 9) * Px;
    const int32_t sy = (s.Work2 & 511) * Px;
    const int32_t dx = WrapSub(sx, s.X);
    const int32_t dy = WrapSub(sy, s.Y);
    const float d = float(std::hypot(double(dx), double(dy)) / Px);
    // The last stretch of 2.5 px or less is a snap to the slot, so the orb can't overshoot and
    // circle it.
    if (d > FlySpeed) {
        TMyPoint u = MyMath.Normalize(dx, dy);
        s.X = Trunc32(s.X + u.x * FlySpeed);
        s.Y = Trunc32(s.Y + u.y * FlySpeed);
        return;
    }
    s.X = sx;
    s.Y = sy;
    if (s.Param < FullSize) {
        s.Param += GrowStep;
        if (s.Param >= FullSize) {
            s.DrawMode = Shown;
            s.Type = Grown;
            // The deadline stays on the frame it was: the lifetime now counts from arrival.
            s.Work3 = WrapSub(s.Work3, s.Age);
            // Must follow the subtraction: at Age 100 with Work3 400, the orb keeps 300 more
            // frames.
            s.Age = 0;
        }
    }
}

void FireFan(TSpriteData& s)
{
    // Volleys leave where t % 120 is 0, 3 or 6, so the first three come at Age 60, 63 and 66, the
    // next at 180.
    const int32_t t = WrapAdd(s.Age, FirstFan);
    if (t % VolleyGap != 0 || t % FanPeriod >= FanFrames)
        return;
    PlaySound(ShotSound);
    const TSpriteData* target = LiveRecord(TPlayerBase::TargetSprite());
    // The aim is taken on the first volley alone, so the other two keep its direction even if the
    // target moves. Without a target the old aim stays.
    if (t % FanPeriod == 0 && target)
        s.Work4 = Trunc32(Aim(s.X, s.Y, target->X, target->Y) * Px);
    for (int32_t j = 0; j < 3; j++) {
        float a = float(s.Work4) / Px - float(Pi / 12) + float(j) * float(Pi / 12);
        Shoot(TplShotC, BulletGroup, s.X, s.Y, a, FanSpeed);
    }
}

void Bounce(TSpriteData& s)
{
    // Work4 is 0 while crossing. Once stopped it counts up from 1, firing the ring at 20 and
    // turning back at 40.
    if (s.Work4 > 0) {
        s.Work4++;
        if (s.VX == 0 && s.Work4 == RingAt) {
            PlaySound(ShotSound);
            for (int32_t k = 0; k < RingCount; k++)
                Shoot(TplShotA, BulletGroup, s.X, s.Y, float(2 * Pi * k / RingCount), RingSpeed);
        }
        if (s.Work4 == TurnAt) {
            TMyPoint u = MyMath.Normalize(WrapSub(CenterX, s.X), 0);
            s.VX = Trunc32(u.x * ReturnSpeed);
            s.Work4 = 0;
        }
        return;
    }
    // The test of VX's sign keeps an orb that has just turned back, but is still beyond the
    // border, from stopping again.
    if (s.Age < BounceAge && ((s.X < BounceLeft && s.VX < 0) || (s.X > BounceRight && s.VX > 0))) {
        s.VX = 0;
        s.Work4 = 1;
    }
}

}  // namespace

void TEnGlimsora3::Move(int32_t index)
{
    TSpriteData* s = LiveRecord(index);
    if (!s)
        return;
    s->Frame = (s->Age >> 3) & 7;
    if (s->Work1 & 0x80) {
        FlyToSlot(*s);
        if (s->DrawMode == Shown && s->Work1 == OrbFire)
            FireFan(*s);
    } else if (s->Work1 == OrbBounce) {
        Bounce(*s);
    }
    // The wait lets an orb created outside the screen come in first.
    if (s->Age > OffScreenAge && GameObj->IsOffScreen(index))
        GameObj->ReleaseSprite(index);
}

void TEnGlimsora3::Die(int32_t index)
{
    const TSpriteData* s = LiveRecord(index);
    if (!s)
        return;
    if (s->Work1 == OrbPlain)
        Sparks(index);
    else
        DieSmall(index);
    PlaySound(ExplosionSound);
    if (CurrentPlayer)
        CurrentPlayer->Score = WrapAdd(CurrentPlayer->Score, OrbScore);
    GameObj->ReleaseSprite(index);
}

void TSprClockLaser::Move(int32_t index)
{
    TSpriteData* s = LiveRecord(index);
    if (!s)
        return;
    const TSpriteData* p = LiveRecord(s->Work3);
    if (!p) {
        GameObj->ReleaseSprite(index);
        return;
    }
    s->X = p->X;
    s->Y = p->Y;

    // While the parent orb is growing, Age is held at 0, so the beam starts opening when the orb
    // is full size.
    if (p->DrawMode == Scaled) {
        s->Age = 0;
        s->DrawMode = Hidden;
        s->Type = Harmless;
        return;
    }

    const bool line = s->Image >= 0 && s->Image < int32_t(GameObj->PolyLines.size());
    if (line)
        GameObj->PolyLines[size_t(s->Image)].Color = (s->Age & 1) ? uint32_t(s->Work2) : FlickerColor;
    s->DrawMode = (s->Age & 3) == 0 ? Hidden : PolyLineMode;

    int64_t w = s->Work4;
    // For a full width of 12, Age 15 gives 6; in the parent's last 20 frames, 10 frames before the
    // end gives 6 again.
    if (s->Age < OpenFrames)
        w = int64_t(s->Age) * s->Work4 / OpenFrames;
    else if (int64_t(p->Age) > int64_t(p->Work3) - CloseFrames)
        w = (int64_t(p->Work3) - p->Age) * s->Work4 / CloseFrames;
    const int32_t width = Clamp32(w);
    if (line)
        GameObj->PolyLines[size_t(s->Image)].Width = width;

    const int64_t length = s->Work2 == BeamGrowColor ? int64_t(s->Age) * GrowPerFrame : BeamLength;
    const float angle = float(p->Work4) / Px;
    const int32_t x = s->X >> 7;
    const int32_t y = s->Y >> 7;
    GameObj->SetPolyLinePoint(s->Image, 0, x, y);
    GameObj->SetPolyLinePoint(s->Image, 1, Trunc32(std::cos(double(angle)) * double(length) + x),
        Trunc32(std::sin(double(angle)) * double(length) + y));

    // The beam hurts only near full width: with Work4 12 that means 11 or more, reached at Age 28.
    s->Type = width > int64_t(s->Work4) - 2 ? Harmful : Harmless;

    // A changed serial means the parent's record now belongs to another sprite.
    if (p->Age > p->Work3 || GameObj->SlotSerial[s->Work3] != s->Work1)
        GameObj->ReleaseSprite(index);
}

bool TSprClockLaser::HitTest(int32_t a, int32_t b)
{
    return HitTestBeam(a, b);
}
