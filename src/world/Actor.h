// The base of everything that speaks in a dialogue scene (players, cast members, bosses): its
// talk balloon, the hook of a script's Action line, and the flag that holds it in the scene.
#pragma once
#include <cstdint>

#include "world/Gameobj.h"

class TActor {
public:
    TActor();
    virtual ~TActor() = default;

    // The record the balloon follows.
    virtual int32_t GetSpriteIndex() = 0;
    virtual void Action() {}
    // The speaker number of scripts: 0..6 the characters, 99 a boss.
    virtual int32_t GetCharacterId() = 0;

    // "talk00.bmp" and "talk01.bmp", each followed by its mirrored copy.
    void LoadTalkImages();
    // Every frame while this actor speaks: the balloon is made once and follows the actor.
    void ShowTalkBalloon();
    void HideTalkBalloon();

    TSpriteData TalkTemplate;
    int32_t BalloonSide = 0;  // 1 shows the mirrored balloon
    int32_t BalloonDX = 0;    // from the main record, 1/128 px
    int32_t BalloonDY = 0;
    uint8_t InTalk = 0;
    int32_t BalloonSprite = 0;  // 0 while none
};
