// The screen of a stage: its frame loop (timetable, input, players, background, sprites, HUD,
// transition, pause and the end), the shared templates and images it sets up at every start,
// and the head-up display. The stage classes fill in the stage's own part.
#pragma once
#include <cstdint>
#include <string>

#include "shell/Tscene.h"
#include "world/Encount.h"
#include "world/Gameobj.h"

class TEnemyBoss;
class TEventScript;
class TPlayerBase;
class TSpriteBase;
struct TKeyBlock;

constexpr int32_t CastCount = 7;
constexpr int32_t StageBehaviorCount = 11;

// What a stage's frame answers; 0 while it runs.
constexpr int32_t StagePaused = 1;
constexpr int32_t StageCleared = 2;
constexpr int32_t StageEnded = -1;

class TSStageBase : public TScene {
public:
    TSStageBase();
    ~TSStageBase() override;

    void LoadResources() override;
    // 0 go on, 1 pause asked for, 2 cleared, -1 over (game over, or a playback cancelled).
    int32_t Frame() override;
    void GetInput(TNetInput& input) override;
    void Init(int32_t stageNo) override;

    virtual void UpdateBackground();
    virtual void GetStageKey(std::string& key) = 0;
    virtual void CreateBoss() = 0;
    virtual void LoadStageGraphics() = 0;
    virtual void InitStageSprites() = 0;
    // Groups 0..4.
    virtual void ReserveGroups() = 0;
    virtual void Spawn(TEncount entry) = 0;

    // The dialogue scene begins: the characters not played by a living player fly in.
    void CreateCast();
    // The stage's secret item at (x, y) in 1/128 px, where its flight starts.
    void SpawnSecret(int32_t x, int32_t y);
    void MoveSprites();
    void MovePlayers();
    void InitSprites();
    void DrawHud();
    void DrawBossHud();

    TEnemyBoss* Boss = nullptr;
    TPlayerBase* Cast[CastCount] = {};
    TEventScript* Script = nullptr;
    TEncountTable* Encounters = nullptr;
    TSpriteData TplBackground;
    TSpriteData TplSecret;
    TSpriteData TplGameOver;
    // Crystal, particle, ring particle, bomb spray, the five enemy bullets, the bursting bullet
    // and the secret item.
    TSpriteBase* Behaviors[StageBehaviorCount] = {};
    int32_t StageNo = 0;
    int32_t ClearColor = 65374;  // RGB565, for stages without background tiles
    int32_t BgTile[2] = {0, 0};
    int32_t GameOverSprite = 0;
    uint32_t NextFpsTime = 0;
    int32_t FrameTally = 0;
    int32_t Fps = 0;

protected:
    // Set once the game is over, even when its text found no free record: the defeated
    // players' buttons must still end the stage.
    bool GameOverShown = false;

private:
    void RunTimetable();
    // The two bytes of player i from the lock-step record.
    void NetButtons(int32_t i, TKeyBlock& held, TKeyBlock& pressed) const;
};

// One frame's buttons as the lock-step and the replays carry them: held directions, Shot and
// Charge, pressed Charge and Crystal in the first byte; pressed Disguise and Shot in the second.
void PackNetButtons(const TKeyBlock& held, const TKeyBlock& pressed, uint8_t (&bytes)[2]);
void UnpackNetButtons(const uint8_t (&bytes)[2], TKeyBlock& held, TKeyBlock& pressed);
