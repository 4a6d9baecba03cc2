// The sunset stage's sprites: the blinking town lights, the card on its curve, the mouse in its
// three roles (runner, carrier of the captive, follower of a player), the mascot, and the bubble
// family that the bubble boss shares.
#pragma once
#include <cstdint>

#include "world/Enemybase.h"
#include "world/Gameobj.h"
#include "world/Spritebase.h"

// Blinks on through frames 0..2, then fades by Work4 (negative) per frame.
class TSprBlink : public TSpriteBase {
public:
    void Move(int32_t index) override;
};

// Flies by its VX along one of two curves, chosen by bit 0 of Work1.
class TEnBadcardYuyake : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Frame 0 runner; Frame 1 carrier (Work3 0) or follower of body record Work3. Work4 the shot
// timer. A shot-down carrier stays as a hidden, harmless record for the stage's rescue check.
class TEnNezumiYuyake : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Glides in, bounces between the top and the bottom and fires lines of five bullets.
class TEnMascot : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// The bubble family's Move: bounces (boss bubbles, Type 0x8000, off all four edges), wobbles
// by Work1 .. Work4. Work3 and Work4 are the draw scales of mode 5.
class TEnBubbleS : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
};

// Hit as a circle of radius HitRight; bursts into four small bubbles.
class TEnBubbleM : public TEnBubbleS {
public:
    bool HitTest(int32_t a, int32_t b) override;
    void Die(int32_t index) override;
};

// Bursts into four medium bubbles.
class TEnBubbleL : public TEnBubbleM {
public:
    void Die(int32_t index) override;
};

// Filled by the sunset stage at every stage start; the boss and the bubbles copy them too.
extern TSpriteData TplBubbleS;
extern TSpriteData TplBubbleM;
