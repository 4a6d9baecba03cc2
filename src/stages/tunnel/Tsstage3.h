// Stages 5 and 6: the tunnel under a sweeping grid, the stage's enemies, and its boss.
#pragma once
#include <cstdint>
#include <string>

#include "world/Tsstagebase.h"

class TEnBadcard3;
class TEnGlimsora;
class TEnMailer;
class TEnKaku;
class TSprEnShotC;
class TScene;

// The third enemy bullet; the stage sets it up, its bosses fire it.
extern TSpriteData TplShotC;

class TSStage3 : public TSStageBase {
public:
    TSStage3();
    ~TSStage3() override;

    void UpdateBackground() override;
    void GetStageKey(std::string& key) override;
    void CreateBoss() override;
    void LoadStageGraphics() override;
    void InitStageSprites() override;
    void ReserveGroups() override;
    void Spawn(TEncount entry) override;

    TSpriteData TplTunnel;
    TSpriteData TplGrid;
    TSpriteData TplGlimsora;
    TSpriteData TplMailer;
    TSpriteData TplKaku;
    TEnBadcard3* Badcard3;
    TEnGlimsora* Glimsora;
    TEnMailer* Mailer;
    TEnKaku* Kaku;
    TSprEnShotC* ShotC;
};

// One frame of the tunnel: rows of the stage picture in slot source, swelling toward the middle,
// into the small surface in slot tunnel. Surfaces that cannot be locked leave it as it was.
void RenderTunnel(int32_t source, int32_t tunnel, int32_t frame);

TScene* MakeStage3();
