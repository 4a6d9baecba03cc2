// Kestra, character 0: the five-way shot, and the hurt state that clears the screen.
#pragma once
#include "world/Playerbase.h"

class TPlayerKestra : public TPlayerBase {
public:
    TPlayerKestra();
    void FairyShoot() override;
    void Shoot() override;
    void OnSpawned() override {}
    void LoadCharacterImages() override;
    void AllocShotGroups() override;
    void Reserved() override {}
};
