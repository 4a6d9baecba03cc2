// Nuri, character 5: ordinary shots while Shot is held; with Shot up a bow opens and locks onto
// the enemies inside it, and the next press looses one homing arrow per lock.
#pragma once
#include <vector>

#include "shell/Keyinputex.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"

class TPSAngelBow;

class TPlayerNuriC : public TPlayerBase {
public:
    static constexpr int BowPieces = 6;
    static constexpr int MarkerRecords = 8;

    TPlayerNuriC();
    ~TPlayerNuriC() override;
    void UpdateBodyFrame() override;
    void FairyShoot() override;
    void Shoot() override;
    void OnSpawned() override;
    void LoadCharacterImages() override;
    void SetPlayerNo(int32_t n) override;
    void AllocShotGroups() override;
    void Reserved() override {}
    void Update(TKeyBlock& held, TKeyBlock& pressed) override;
    void FallStep() override;

    // Opens the bow one step and locks onto the enemies inside it.
    void ChargeBow();
    void UpdateLockMarkers();
    // Locks that may still be placed.
    int32_t FreeLocks() const;
    // 5 + ((Power + 1) >> 1).
    int32_t MaxLocks() const;
    // The damage of an arrow whose target carries locks locks.
    int32_t ArrowDamage(int32_t locks) const;

    TPSAngelBow* AngelBow;
    // Template 20: the bow pieces; 21: lock markers and icons; 22: the arrows with their ribbons.
    TSpriteData Template20;
    TSpriteData Template21;
    TSpriteData Template22;
    int32_t IdleImage = 0;  // the first of the two extra idle pictures; 0 when not loaded
    int32_t BowSprite[BowPieces] = {};
    int32_t ChargeRadius = 0;  // px, 0..160
    int32_t LockIcon[MarkerRecords] = {};
    // Lock markers in the order they were placed.
    std::vector<int32_t> Locks;
    int32_t BowTimer = 255;  // frames since the last release

private:
    void RemoveLock(size_t i);
    int32_t Level() const;
};
