// Stage 4: the software floor in perspective under six drifting floats, the stage's enemies and
// the computer boss.
#pragma once
#include <cstdint>
#include <string>

#include "world/Tsstagebase.h"

class TEnBadcard2;
class TEnCat2;
class TEnStop;
class TSprCloud;
class TScene;
struct TSurfaceDesc;

// The floor's horizontal texture offset in 1/128 texel; never reset, so a second run of the
// stage goes on from where the first left it.
extern int32_t FloorOffset;
// The template of the boss's laser beams; the stage gives it its polyline, the boss its behaviour.
extern TSpriteData TplLaser;

class TSStage2 : public TSStageBase {
public:
    TSStage2();
    ~TSStage2() override;

    void UpdateBackground() override;
    void GetStageKey(std::string& key) override;
    void CreateBoss() override;
    void LoadStageGraphics() override;
    void InitStageSprites() override;
    void ReserveGroups() override;
    void Spawn(TEncount entry) override;

    TSpriteData TplStop;
    TSpriteData TplCat2;
    TSpriteData TplFloor;
    TSpriteData TplFloat;
    TEnBadcard2* Badcard2;
    TEnStop* Stop;
    TEnCat2* Cat2;
    TSprCloud* Cloud;
};

// One frame of the floor: rows of the stage picture in source, narrowing toward the horizon
// in the middle, into the small surface dest, at texture offset offset (1/128 texel). A source
// narrower than the 512-texel texture or of another depth leaves dest as it was.
void RenderFloor(const TSurfaceDesc& source, const TSurfaceDesc& dest, int32_t offset);

// The software passes of stages 4 to 6 draw a slot's picture into a small slot's surface.
// Both locked, or false with neither locked when either id holds no surface.
bool LockSlots(int32_t sourceId, TSurfaceDesc& source, int32_t destId, TSurfaceDesc& dest);
void UnlockSlots(int32_t sourceId, int32_t destId);
// The small surface's sprite, stretched to the picture's height; shown only at full detail.
void ShowSoftwareLayer(TSpriteData& layer, int32_t pictureId);

TScene* MakeStage2();
