// The enemies of stages 5 and 6, and the small behaviours their two bosses' parts use.
#pragma once
#include <cstdint>

#include "world/Enemybase.h"
#include "world/Spritebase.h"

struct TSpriteData;
class TEnFrame;

// Work1: 0 gliding in, 1 turned toward a player; Work3, Work4: added to VX, VY every frame.
class TEnBadcard3 : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work1, Work2: the centre of its orbit. It grows from nothing and is hittable once full size.
class TEnGlimsora : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work4: frames spent standing, the clock of its rings.
class TEnMailer : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work4: vertical acceleration, 0 until it turns back.
class TEnKaku : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work3: the body record it homes on.
class TEnGlimsora2 : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// A hittable core of the frame boss: the owner places it and takes its hits.
class TEnBeadCore : public TEnemyBase {
public:
    void Move(int32_t index) override {}
    void Die(int32_t index) override {}
    void OnHit(int32_t e, int32_t s) override;

    TEnFrame* Owner = nullptr;
};

// A bead of the frame boss; placed by the boss, it falls once the frame breaks apart.
class TSprEnBead : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// What the stage's enemies and bosses share.
// A bullet from shape in group 25 at (x, y) along angle at speed px per frame; null when the
// group is full.
TSpriteData* FireBullet(const TSpriteData& shape, int32_t x, int32_t y, float angle, double speed);
// The picture of a bullet of the 32 directions along angle.
int32_t DirectionFrame(double angle);
// A template from the default record, its image too, with these fields.
void FillTemplate(TSpriteData& t, TSpriteBase* behavior, uint8_t mode, int32_t type, int32_t left, int32_t top,
    int32_t right, int32_t bottom, int32_t hp);
