// Stage 1: the flight over the town at sunset. A still sky, buildings at half the scroll and a
// road at the full scroll; at one entry the flight turns upward, the town sinks and lights
// blink in the dusk below. One entry has a mouse carry off a friend, who can be rescued.
#pragma once
#include <cstdint>
#include <string>

#include "world/Gameobj.h"
#include "world/Tsstagebase.h"

class TEnBadcardYuyake;
class TEnBubbleM;
class TEnBubbleS;
class TEnMascot;
class TEnNezumiYuyake;
class TPlayerBase;
class TScene;
class TSprBlink;

class TSStageYuyake : public TSStageBase {
public:
    TSStageYuyake();
    ~TSStageYuyake() override;
    TSStageYuyake(const TSStageYuyake&) = delete;
    TSStageYuyake& operator=(const TSStageYuyake&) = delete;

    void UpdateBackground() override;
    void GetStageKey(std::string& key) override;
    void CreateBoss() override;
    void LoadStageGraphics() override;
    void InitStageSprites() override;
    void ReserveGroups() override;
    void Spawn(TEncount entry) override;

    // The carried-off friend, every frame while there is one.
    void UpdateCaptive();
    void Kidnap(const TEncount& entry);

    TSpriteData TplRoad;
    TSpriteData TplTown;
    TSpriteData TplBlink;
    TSpriteData TplHelp;
    TSpriteData TplMouse;
    TSpriteData TplMascot;
    TEnBadcardYuyake* CardBehavior;
    TEnNezumiYuyake* MouseBehavior;
    TEnMascot* MascotBehavior;
    TEnBubbleS* BubbleSBehavior;
    TEnBubbleM* BubbleMBehavior;
    TPlayerBase* Captive = nullptr;
    TSprBlink* BlinkBehavior;
    int32_t SkyLower = 0;
    int32_t Town[4] = {};  // upper left, upper right, lower left, lower right
    int32_t Road[2] = {};
    int32_t HelpSprite = 0;
    int32_t Carrier = 0;  // the mouse that carries the captive, 0 none
    int32_t CarrierSerial = 0;
    int32_t TurnState = 0;  // 0 level flight, 1 turning upward, 2 levelling off
    float ScrollAngle = 0;  // radians; pi scrolls to the left
};

TScene* MakeStageYuyake();
