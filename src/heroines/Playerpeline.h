// Peline, character 4: the piercing ring shot, and the guard that turns what it soaks up into a
// burst.
#pragma once
#include <cstdint>

#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Playershot.h"

// Weakens by 50 with every hit, shrinking with its damage, and goes at 30 or less; it tests for
// hits on every other frame.
class TPSRing : public TPSShot {
public:
    void Move(int32_t index) override;
};

class TPlayerPeline : public TPlayerBase {
public:
    TPlayerPeline();
    ~TPlayerPeline() override;
    void FairyShoot() override;
    void Shoot() override;
    void OnSpawned() override;
    void LoadCharacterImages() override;
    void SetPlayerNo(int32_t n) override;
    void AllocShotGroups() override;
    void Reserved() override {}
    void Update(TKeyBlock& held, TKeyBlock& pressed) override;

    TSpriteData Template20;  // the ring shot
    TSpriteData Template21;  // the guard aura
    TSpriteData Template22;  // the burst ring, a polyline
    TSpriteData Template23;  // the guard gauge
    TPSRing* Ring;
    int32_t AuraSprite = 0;
    int32_t GuardGauge = 0;
    int32_t BurstTimer = 0;  // frames of burst left
    int32_t BurstRingSprite = 0;
    int32_t GuardBarSprite = 0;
    int32_t GuardSoundTimer = 0;  // frames since the guard sound
    int32_t RingCount = 0;        // volleys this stage
    int32_t BurstSound = 0;
    int32_t EyesTimer = 0;

private:
    void Guard();
    void RunBurst();
};
