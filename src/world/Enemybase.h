// The behaviour base of everything the players can shoot, the death effects, drops and aimed
// shots every enemy shares, and the common enemies: the secret item, cards, mice and cats.
#pragma once
#include <cstdint>

#include "platform/Surface.h"
#include "world/Gameobj.h"
#include "world/Spritebase.h"

// What all enemy code shares. A record made from source; null when the group is full, and the
// caller then skips that sprite.
TSpriteData* CreateRecord(const TSpriteData& source, int32_t group, int32_t x, int32_t y);
// The credited player's difficulty; Normal without one.
int32_t CreditedDifficulty();
// Points to the credited player.
void AddScore(int32_t points);

// The credited player (CurrentPlayer) receives the score and gives the difficulty and the spark
// colour: whoever calls into an enemy sets it first.
class TEnemyBase : public TSpriteBase {
public:
    // The record's Hp fell below 1; the class decides what remains of it.
    virtual void Die(int32_t index) = 0;
    // Shot s hit enemy e: damage, death or hit flash, and the hit spark.
    virtual void OnHit(int32_t e, int32_t s);

    // Five sparks of the credited player's colour.
    void Sparks(int32_t index);
    // n large sparks and an explosion sprayer over the record's picture.
    void Explode(int32_t index, int32_t n);
    // Sparks; on Expert one revenge bullet at the credited player.
    void DieSmall(int32_t index);
    // Explode; on Expert 2n revenge bullets from inside the hit box.
    void DieBig(int32_t index, int32_t n);
    // A round bullet at a player farther than 64 px; speed in 1/128 px per frame.
    void FireAimed(int32_t index, int32_t speed);
    // 1: the centre, 3: a triangle, 5: centre and corners; other counts the first n of the table.
    void DropCrystals(int32_t index, int32_t n);
    // Whether b's hit box overlaps r, given relative to a's position; touching edges do not.
    bool HitTestRect(int32_t a, int32_t b, const TRect& r) const;
};

// The hidden bonus target: Work1, Work2 its spawn position. Shot while hidden, it pays once and
// flies off along its path.
class TEnSecret : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work1: 0 path A, 1 path B, 2 dropped by a boss (bursts by itself after 90 frames and credits
// player Work3).
class TEnBadcard : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Work1: 0 runs right to left, 1 left to right; it stops midway to fire.
class TEnNezumi : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Walks in from the right, bounces between top and bottom and fires fans from two muzzles.
class TEnCat : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};
