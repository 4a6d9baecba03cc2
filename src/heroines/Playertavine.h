// Tavine, character 1: homing hunters from the side and from the fairy, and the voice at the
// disguise.
#pragma once
#include <cstdint>

#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Playershot.h"

// The voice samples stay locked for a Japanese user until the game has been cleared on the
// current difficulty.
bool VoicesUnlocked();

// Picks the nearest enemy after three straight frames and steers to it; Work4 holds the target
// record, 0 for none.
class TPSHunter : public TPSShot {
public:
    void Move(int32_t index) override;
};

class TPlayerTavine : public TPlayerBase {
public:
    TPlayerTavine();
    ~TPlayerTavine() override;
    void FairyShoot() override;
    void Shoot() override;
    void OnSpawned() override;
    void LoadCharacterImages() override;
    void SetPlayerNo(int32_t n) override;
    void AllocShotGroups() override;
    void Reserved() override {}
    void Update(TKeyBlock& held, TKeyBlock& pressed) override;

    // Template 20: the hunter.
    TSpriteData Template20;
    TPSHunter* Hunter;
    uint8_t VoiceOn = 0;
};
