// The behaviours the players share: the ordinary shot, the fairy's record, and the ring that two
// meeting fairies leave to erase enemy bullets.
#pragma once
#include <cstdint>

#include "world/Gameobj.h"
#include "world/Spritebase.h"

// Hits the enemies of groups 1..4 for player PlayerNo; a shot that hit stays one more frame.
class TPSShot : public TSpriteBase {
public:
    void Move(int32_t index) override;

    int32_t PlayerNo = 0;
};

// The player moves the fairy itself; the behaviour only lets the world's queries find it.
class TSprFairy : public TSpriteBase {
public:
    void Move(int32_t index) override {}
};

// A turning ring of ten particles that erases the enemy bullets within 32 px.
class TSprEraseBulletObj : public TSpriteBase {
public:
    static constexpr int RingCount = 10;

    TSprEraseBulletObj() { Reset(); }
    // Forgets the records without releasing them: the sprite pool is reset at the same time.
    void Reset();
    // A running ring restarts where it is with the same particles.
    void Start(int32_t x, int32_t y, int32_t duration);
    void Move(int32_t index) override;

    int32_t Effect = 0;
    int32_t Ring[RingCount] = {};
};

// Every enemy bullet that record seeker touches turns into a spark from template spark in
// group, flying back the way the bullet came; one sound for the lot.
void ReflectBullets(int32_t seeker, const TSpriteData* spark, int32_t group);
