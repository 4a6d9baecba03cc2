// The sky stage (the second in run order): a sky picture scrolling slowly to the left with white
// clouds in front of it, cards, mice, cats, a hidden treasure and the storm cloud boss.
#pragma once
#include <cstdint>
#include <string>

#include "world/Tsstagebase.h"

class TEnBadcard;
class TEnCat;
class TEnNezumi;
class TSprCloud;

class TSStage1 : public TSStageBase {
public:
    TSStage1();
    ~TSStage1() override;

    void GetStageKey(std::string& key) override;
    void CreateBoss() override;
    void LoadStageGraphics() override;
    void InitStageSprites() override;
    void ReserveGroups() override;
    // Kinds 1 card, 2 mouse, 3 cat, 91 secret item, 99 boss; others are ignored.
    void Spawn(TEncount entry) override;

    TSpriteData TplNezumi;
    TSpriteData TplCat;
    TSpriteData TplCloud;
    TEnNezumi* NezumiBehavior;
    TEnBadcard* BadcardBehavior;
    TEnCat* CatBehavior;
    TSprCloud* CloudBehavior;
};

// Made by the screen state machine for stage 2.
TScene* MakeStage1();
