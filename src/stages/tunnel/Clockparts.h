// What the clock boss's units share: record access, bullets along an angle and aims.
#pragma once
#include <cmath>
#include <cstdint>

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "shell/Soundslot.h"
#include "world/Drawmode.h"
#include "world/Gameobj.h"
#include "world/Spritebase.h"
#include "world/Spritegroup.h"

namespace ClockParts {

const int32_t BossGroup = 3;
const int32_t OrbGroup = 4;
const int32_t BeamGroup = BulletGroup;
const int32_t Harmless = 0x8000;
const int32_t CenterX = 256 * Px;
const int32_t CenterY = 192 * Px;

// Null when the group is full: nothing is written for that bullet.
inline TSpriteData* Make(const TSpriteData& source, int32_t group, int32_t x, int32_t y)
{
    return LiveRecord(GameObj->CreateSprite(&source, group, x, y));
}

inline void SetCourse(TSpriteData& s, float angle, double speed)
{
    s.VX = Trunc32(std::cos(double(angle)) * speed * Px);
    s.VY = Trunc32(std::sin(double(angle)) * speed * Px);
}

inline TSpriteData* Shoot(const TSpriteData& source, int32_t group, int32_t x, int32_t y, float angle, double speed)
{
    TSpriteData* s = Make(source, group, x, y);
    if (s)
        SetCourse(*s, angle, speed);
    return s;
}

// The aim from (x, y) at (tx, ty), in single precision.
inline float Aim(int32_t x, int32_t y, int32_t tx, int32_t ty)
{
    return float(Atan2(double(ty) - y, double(tx) - x));
}

inline float Aim(const TSpriteData& from, const TSpriteData* to)
{
    return to ? Aim(from.X, from.Y, to->X, to->Y) : 0.0f;
}

// The picture of a direction bullet pointing along a.
inline int32_t DirectionFrame(float a)
{
    return Trunc32(double(a) / (2 * Pi) * 32) & 31;
}

// The unit vector's x of v alone: +128, -128, or 0 unless zero counts as +128.
inline int32_t Sign(int32_t v, bool zeroIsPlus)
{
    int32_t u = MyMath.Normalize(v, 0).x;
    return u == 0 && zeroIsPlus ? 128 : u;
}

}  // namespace ClockParts
