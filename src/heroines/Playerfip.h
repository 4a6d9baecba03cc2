// Fip, character 6: the seven-way shot, and the smallest hit box.
#pragma once
#include "world/Gameobj.h"
#include "world/Playerbase.h"

class TPlayerFip : public TPlayerBase {
public:
    TPlayerFip();
    void FairyShoot() override;
    void Shoot() override;
    void OnSpawned() override;
    void LoadCharacterImages() override;
    void AllocShotGroups() override;
    void Reserved() override {}

    // Template 20: the side shot that flies straight up and down.
    TSpriteData Template20;
};
