// The player base: the playable character's data and the operations enemies use to find a player.
#pragma once
#include <cstdint>

#include "Gameobj.h"

// One object per player for the whole game, so score, hit points and crystals carry over stages.
class TPlayerBase {
public:
    virtual ~TPlayerBase() = default;

    // The body record enemies aim at; in a two-player game with both alive it draws from the
    // game generator, so that replays repeat the choice.
    static int32_t TargetSprite();

    TSpriteData Template[20];
    int8_t CharacterId = 0;
    uint8_t FullGraphics = 0;   // 1 for a playing player, 0 for a dialogue cast member
    int32_t PlayerNo = 0;       // 0 player 1, 1 player 2
    int8_t Difficulty = 0;      // 0 Easy, 1 Normal, 2 Expert
    int32_t MainSprite = 0;     // the body record
    uint8_t State = 0;          // 0 play, 1 entering, 2 hurt, 3 defeated, 4 captured
    int32_t Speed = 0;          // 1/128 px per frame
    int32_t ShotTimer = 0;
    int32_t Shooting = 0;
    int32_t Lean = 0;           // 0 none, 1 back, 2 forward
    int32_t Score = 0;
    int32_t StageStartScore = 0;
    int32_t Hp = 9;
    int32_t Power = 0;          // shot level 0..5
    int32_t Crystals = 0;
    int32_t StageCrystals = 0;
    int32_t StageSecrets = 0;
    int32_t PickupBox = 0;
    int32_t BroomGlowSprite = 0;
    int32_t BroomSprite = 0;
    int32_t EyesSprite = 0;
    uint8_t Eyes = 0;           // 0 none, 1 surprise, 2 smile, 3 "ahya"
    int32_t ScoreTextSprite = 0;
    int32_t LevelTextSprite = 0;
    int32_t FairySprite = 0;
    int32_t FairyEyeSprite = 0;
    int32_t WhiskerLSprite = 0;
    int32_t WhiskerRSprite = 0;
    int32_t BarrierSprite = 0;
    int32_t GaugeBarSprite = 0;
    int32_t FairyGauge = 0;     // 0..256
    int32_t FlightFrames = 0;
    uint8_t FairyState = 0;     // 0 follow, 1 returning, 2 thrown
    uint8_t FairyAction = 0;    // 0 none, 1 barrier, 2 disguise
    uint8_t Pinch = 0;          // set for one update when a hit leaves 1 hit point
};
