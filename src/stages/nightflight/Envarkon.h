// The behaviours of the night-flight stage: its cards, bells, walking parfaits, bouncing cans,
// the card-dropping ship and the floor and ceiling strips; and the crab's legs, arms and feet
// and the cans it bursts into.
#pragma once
#include <cstdint>

#include "world/Enemybase.h"
#include "world/Spritebase.h"

// Work1: 0 flies in from the right and turns back, 1 grows out of a bell (harmless), 2 flies
// straight on.
class TEnBadcardVarkon : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work3: the change of VX per frame; a hit knocks it back to the right.
class TEnBell : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
    void OnHit(int32_t e, int32_t s) override;
};

// Work1: 1 for one the crab summoned (no crystal). Frame bit 0 facing right, bit 1 on the
// ceiling, bit 2 the second walking picture.
class TEnParfait : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work1: 1 once it has fired at the top of this bounce; Work4 its gravity.
class TEnGruCola : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Flies in, brakes, throws one fan of cards to the left and leaves to the right.
class TSprNovaTerm : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// A solid strip of floor or ceiling that scrolls with the scenery and wraps.
class TSprGround : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override {}
};

// A crab leg: placed by the boss, hit along its line.
class TEnPipe : public TEnemyBase {
public:
    void Move(int32_t index) override {}
    bool HitTest(int32_t a, int32_t b) override { return HitTestBeam(a, b); }
    void Die(int32_t index) override {}
};

// A crab arm or foot: placed by the boss.
class TEnLand : public TEnemyBase {
public:
    void Move(int32_t index) override {}
    void Die(int32_t index) override {}
};

// A can the beaten crab throws off: tumbles down until it rests on a strip or a landed can.
class TSprKan : public TSpriteBase {
public:
    void Move(int32_t index) override;
};
