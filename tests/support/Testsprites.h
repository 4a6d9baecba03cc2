// Behaviours for tests of what shoots and is shot: an enemy that only counts its deaths, and a
// record that stands still.
#pragma once
#include "world/Enemybase.h"
#include "world/Spritebase.h"

class TTarget : public TEnemyBase {
public:
    void Move(int32_t index) override {}
    void Die(int32_t index) override { Deaths++; }
    int Deaths = 0;
};

class TStill : public TSpriteBase {
public:
    void Move(int32_t index) override {}
};
