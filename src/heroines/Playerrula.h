// Rula, character 2: the straight shot.
#pragma once
#include "world/Playerbase.h"

class TPlayerRula : public TPlayerBase {
public:
    TPlayerRula();
    void FairyShoot() override;
    void Shoot() override;
    void OnSpawned() override {}
    // Her template 11 is never fired, so she loads no side-shot picture.
    void LoadCharacterImages() override {}
    void AllocShotGroups() override;
    void Reserved() override {}
};
