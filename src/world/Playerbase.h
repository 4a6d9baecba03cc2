// The player base: the playable character's data and the operations enemies use to find a player.
#pragma once
#include <cstdint>

#include "shell/Keyinputex.h"
#include "world/Actor.h"
#include "world/Gameobj.h"

class TPlayerBase;
class TPSShot;
class TSprEraseBulletObj;
class TSprFairy;
class TSprLevelUp;

// The crystal totals at which the shot level becomes 1 .. 5.
inline constexpr int32_t ShotLevelThreshold[5] = {10, 40, 102, 184, 270};

// Records of the shot groups 8 + 8p .. 15 + 8p by character; 0 leaves a group unreserved.
inline constexpr int32_t ShotGroupSizes[7][8] = {
    {8, 8, 5, 5, 5, 5, 4, 4},
    {13, 12, 12, 0, 0, 0, 0, 9},
    {8, 8, 8, 8, 7, 0, 0, 6},
    {5, 0, 0, 0, 0, 0, 0, 6},
    {8, 3, 2, 0, 0, 0, 0, 7},
    {8, 8, 8, 8, 8, 24, 0, 7},
    {6, 4, 4, 4, 4, 4, 4, 7},
};

// Move speed by character, 1/128 px per frame along an axis.
inline constexpr int32_t PlayerSpeed[7] = {460, 435, 512, 409, 460, 460, 512};

// The fairies' names in their image names, by character.
inline constexpr const char* FairyName[7] = {"quib", "lask", "tovu", "genn", "halp", "wibe", "yurk"};

// Makes the player object of a character id 0..6 (the stage's dialogue cast and the players);
// the program and the test harness fill it in at start-up, since the characters sit above the world.
extern TPlayerBase* (*NewCharacter)(int32_t id);

// One object per player for the whole game, so score, hit points and crystals carry over stages.
// A player's State.
constexpr uint8_t PlayState = 0;
constexpr uint8_t EnteringState = 1;
constexpr uint8_t HurtState = 2;
constexpr uint8_t DefeatedState = 3;
constexpr uint8_t CapturedState = 4;

// Slots of a player's Template that the enemies and the shots create from as well.
constexpr int32_t BodyTemplate = 0;
constexpr int32_t SmallSparkTemplate = 13;
constexpr int32_t SparkTemplate = 14;
constexpr int32_t LargeSparkTemplate = 15;
constexpr int32_t RingTemplate = 16;
constexpr int32_t GaugeTemplate = 19;

class TPlayerBase : public TActor {
public:
    TPlayerBase();
    TPlayerBase(const TPlayerBase&) = delete;
    TPlayerBase& operator=(const TPlayerBase&) = delete;

    int32_t GetSpriteIndex() override { return MainSprite; }
    int32_t GetCharacterId() override { return CharacterId; }
    // Idle, firing, firing leaning back, firing leaning forward.
    virtual void UpdateBodyFrame();
    // The fairy's volley while it is disguised.
    virtual void FairyShoot() = 0;
    // The main volley; HeldKeys holds the frame's buttons.
    virtual void Shoot() {}
    // The character's own set-up at the end of Spawn for a playing player.
    virtual void OnSpawned() = 0;
    virtual void LoadCharacterImages() = 0;
    virtual void SetPlayerNo(int32_t n);
    ~TPlayerBase() override;
    virtual void AllocShotGroups() = 0;
    // full: a playing player; otherwise a dialogue cast member.
    virtual void LoadGraphics(bool full);
    // Unused here and empty in every character: it keeps the place of an operation the characters
    // fill in, so that their operations stand in the order they are known by.
    virtual void Reserved() {}
    virtual void Update(TKeyBlock& held, TKeyBlock& pressed);
    // The defeated body drops out of the frame.
    virtual void FallStep();

    // What the stage asks of a player each stage and each frame; virtual so that the stage's
    // tests can stand a simpler player in.
    virtual void Spawn();
    virtual void ResetForStage();
    virtual void SpawnForTalk();
    virtual void RemoveSprites();
    virtual void EnterStep();
    virtual void UpdateParts();
    virtual void UpdateFairy();
    // A cast member's frame; true once it has left.
    virtual bool CastStep();

    // Record row touched the player.
    void Damage(int32_t row);
    // 0 hides the eyes; 1 surprise, 2 smile, 3 "ahya".
    void SetEyes(int32_t n);
    void MoveAndFairyControl(const TKeyBlock& held, const TKeyBlock& pressed);
    void ShootControl(const TKeyBlock& held);
    // At most one crystal a frame.
    void CollectCrystal();
    void ShowLevelText();
    void PlaceFairyParts();
    // Only while the fairy shows its own picture, so a disguised fairy keeps the player's.
    void SetFairyFrame(int32_t f);

    // The body record enemies aim at; in a two-player game with both alive it draws from the
    // game generator, so that replays repeat the choice.
    static int32_t TargetSprite();
    // Player i's body, or the living player's while the other is down.
    static int32_t PlayerSprite(int32_t i);
    // The shot level a crystal count gives: the thresholds it reaches or passes.
    static int32_t LevelForCrystals(int32_t crystals);

    TSpriteData Template[20];
    TSprFairy* Fairy;
    TPSShot* Shot;
    TSprLevelUp* LevelUp;
    TSprEraseBulletObj* EraseBullet;
    int8_t CharacterId = 0;
    uint8_t FullGraphics = 0;  // 1 for a playing player, 0 for a dialogue cast member
    int32_t PlayerNo = 0;      // 0 player 1, 1 player 2
    int8_t Difficulty = 0;     // 0 Easy, 1 Normal, 2 Expert
    int32_t MainSprite = 0;    // the body record
    uint8_t State = 0;         // 0 play, 1 entering, 2 hurt, 3 defeated, 4 captured
    int32_t Speed = 0;         // 1/128 px per frame
    int32_t ShotTimer = 0;
    int32_t Shooting = 0;
    int32_t Lean = 0;  // 0 none, 1 back, 2 forward
    int32_t Score = 0;
    int32_t StageStartScore = 0;
    int32_t Hp = 9;
    int32_t Power = 0;  // shot level 0..5
    int32_t Crystals = 0;
    int32_t StageCrystals = 0;
    int32_t StageSecrets = 0;
    int32_t PickupBox = 0;
    int32_t BroomGlowSprite = 0;
    int32_t BroomSprite = 0;
    int32_t EyesSprite = 0;
    uint8_t Eyes = 0;  // 0 none, 1 surprise, 2 smile, 3 "ahya"
    int32_t ScoreTextSprite = 0;
    int32_t LevelTextSprite = 0;
    int32_t FairySprite = 0;
    int32_t FairyEyeSprite = 0;
    int32_t WhiskerLSprite = 0;
    int32_t WhiskerRSprite = 0;
    int32_t BarrierSprite = 0;
    int32_t GaugeBarSprite = 0;
    int32_t FairyGauge = 0;  // 0..256
    int32_t FlightFrames = 0;
    uint8_t FairyState = 0;   // 0 follow, 1 returning, 2 thrown
    uint8_t FairyAction = 0;  // 0 none, 1 barrier, 2 disguise
    uint8_t Pinch = 0;        // set for one update when a hit leaves 1 hit point
    // The buttons of the frame being played, for the characters' volleys.
    TKeyBlock HeldKeys = {};

protected:
    // The character id as a table index; 0 for one out of range.
    int32_t Id() const;
    // The player the stage is running, or this one without it.
    TPlayerBase* Current();

private:
    // The steps of Spawn.
    void SpawnBody();
    void SetShotTemplates();
    void SpawnHud();
    void SpawnFairy();
    void ThrowOrRecall(int32_t direction, const TKeyBlock& held, const TKeyBlock& pressed);
    void RingBurst();
    void StartBarrier();
    void StartDisguise();
    // The fairy's frame by its state: following, coming back, or thrown.
    void FollowOrFly();
    void FollowBody(TSpriteData& fairy);
    void CatchReturning(TSpriteData& fairy);
    void StrikeInFlight(TSpriteData& fairy);
    // Two thrown fairies meeting both come back and wipe the bullets around them.
    void ClashWithOtherFairy(TSpriteData& fairy);
    void StopAtEdge(TSpriteData& fairy);
    void RunGauge();
    void RunBarrier();
};
