// The third stage: a night flight under the moon and stars until dawn breaks, then floor and
// ceiling strips scroll in for the walking parfaits, the bouncing cans and the crab.
#pragma once
#include <cstdint>
#include <string>

#include "world/Tsstagebase.h"

class TEnBadcardVarkon;
class TEnBell;
class TEnParfait;
class TEnGruCola;
class TSprNovaTerm;
class TSprGround;
class TSprCloud;

constexpr int32_t VarkonStarCount = 12;

class TSStageVarkon : public TSStageBase {
public:
    TSStageVarkon();
    ~TSStageVarkon() override;

    void UpdateBackground() override;
    void GetStageKey(std::string& key) override;
    void CreateBoss() override;
    void LoadStageGraphics() override;
    void InitStageSprites() override;
    void ReserveGroups() override;
    void Spawn(TEncount entry) override;

    TSpriteData TplSky;
    TSpriteData TplGround;
    TSpriteData TplMoon;
    TSpriteData TplStar;
    TSpriteData TplBell;
    TSpriteData TplParfait;
    TSpriteData TplCan;
    TSpriteData TplShip;
    TEnBadcardVarkon* Card;
    TEnBell* Bell;
    TEnParfait* Parfait;
    TEnGruCola* Can;
    TSprNovaTerm* Ship;
    TSprGround* Ground;
    TSprCloud* Cloud;
    int32_t DawnTime = 0;  // 0 before dawn, then a frame counter of the clear colour's fade
    int32_t Moon = 0;
    int32_t Stars[VarkonStarCount] = {};
    int32_t SkySprite = 0;

private:
    void Dawn();
    // Paints the night gradient into the sky's blank surface.
    void PaintSky();
};

TScene* MakeStageVarkon();
