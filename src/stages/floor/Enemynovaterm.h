// The computer boss of the floor stage: a body whose monitor screen lights up, a jointed arm of
// five links ending in a mouse that charges and fires a long laser to the left, five attack
// patterns with a dash now and then, and the white box that pulls the players into the screen.
#pragma once
#include <cstdint>

#include "world/Enemyboss.h"

class TSprLaser;
class TSprParticleTame;

// The arm end: charges while Charging is set and fires one beam after 60 frames.
class TEnMouse : public TEnemyBase {
public:
    void Move(int32_t index) override;
    void Die(int32_t index) override;
    void Reset();
    void Trigger();

    int32_t ChargeCount = 0;  // frames charged, 0..60
    uint8_t Charging = 0;
    int32_t Killer = 0;  // player number 0 or 1 that destroyed it
    int32_t Body = 0;    // the boss body record
    // The behaviour of the charge particles; the stage clears it from the shared trail
    // template after the boss has set it there.
    TSpriteBase* Spark = nullptr;
};

class TEnemyNovaTerm : public TEnemyBoss {
public:
    TEnemyNovaTerm();
    ~TEnemyNovaTerm() override;

    void Finish() override;
    void Init() override;
    void LoadGraphics() override;
    void Appear(int32_t x, int32_t y) override;
    void Die(int32_t index) override;

    void Fight(int32_t index);
    // True while the explosion effects are to go on.
    bool DeathSequence(int32_t index);

    TSpriteData TplBody;
    TSpriteData TplArm;
    TSpriteData TplMouse;
    TSpriteData TplScreen;
    TEnMouse* Mouse;
    TSprLaser* Laser;
    TSprParticleTame* ChargeSpark;
    int32_t BobCount = 0;  // 0..511
    uint8_t Dash = 0;      // 0 none, 1 pending, 2 dashing
    int32_t Aim = 0;       // the body pattern 0 aims at
    int32_t ScreenSprite = 0;
    int32_t SuctionSprite = 0;  // 0 before the white box exists

private:
    void Entering(TSpriteData& body) override;
    void Waiting(TSpriteData& body) override;
    void Fighting(TSpriteData& body) override { Fight(MovedIndex); }
    void Beaten(TSpriteData& body) override;
    void AfterStates(TSpriteData& body) override;
    void MoveArm(TSpriteData& body);
    void FirePincer(const TSpriteData& body, int32_t t);
    void FireRings(const TSpriteData& body, int32_t t);
    void ThrowCards(const TSpriteData& body, int32_t t);
    void FireContracting(const TSpriteData& body, int32_t t);
    void FireBursting(const TSpriteData& body, int32_t t);
};
