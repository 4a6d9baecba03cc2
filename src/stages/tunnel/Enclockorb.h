// The clock boss's companions: magic orbs that fly to a place, grow, fire fans or bounce between
// the sides, and beams fixed to a parent record (the face, a hand or an orb) that point where the
// parent's Work4 says and live as long as the parent's Age stays within its Work3.
#pragma once
#include <cstdint>

#include "world/Enemybase.h"

// Orb record: Work1 the mode (OrbFire, OrbHold, OrbBounce, OrbPlain), Work2 the packed slot
// (x px << 9 | y px), Work3 the lifetime, Work4 the aim, beam direction or bounce timer.
constexpr int32_t OrbFire = 0x84;
constexpr int32_t OrbHold = 0x85;
constexpr int32_t OrbBounce = 7;
constexpr int32_t OrbPlain = 6;

// The packed slot of an orb at (x, y) whole pixels.
constexpr int32_t OrbSlot(int32_t x, int32_t y) { return (x << 9) | (y & 511); }

class TEnGlimsora3 : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Beam record: Image its own polyline, Work1 the parent's creation serial, Work2 the colour
// (BeamGrowColor makes it grow from the parent), Work3 the parent, Work4 the full width in px.
constexpr int32_t BeamGrowColor = 0x64FF50;

class TSprClockLaser : public TSpriteBase {
public:
    void Move(int32_t index) override;
    bool HitTest(int32_t a, int32_t b) override;
};
