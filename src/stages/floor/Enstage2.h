// The ordinary enemies of the floor stage: the card on its closed loop (also the card its boss
// throws), the drifting stop sign and the big cat that walks in and fires aimed bursts.
#pragma once
#include <cstdint>

#include "world/Enemybase.h"

// Work1: 0 path A, 1 path B (mirrored), 2 thrown by the boss (straight flight, no crystal).
// Age is the path parameter and wraps from 512 back to 170, so the loop repeats.
class TEnBadcard2 : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Drifts along the velocity the stage gave it.
class TEnStop : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work3: the body it aims at; Frame 1 when it came in from the left half.
class TEnCat2 : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};
