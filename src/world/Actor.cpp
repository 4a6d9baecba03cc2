/*
 * Keeps one talk balloon record beside a speaking actor. While BalloonSprite is 0, showing creates
 * the record; each further call moves it to the speaker's record plus the offsets, and hiding
 * releases it and clears the index so that the next show makes a new one.
 */
#include "world/Actor.h"

#include "shell/Globals.h"
#include "world/Spritegroup.h"

namespace {

const int32_t BalloonGroup = PlayerPartGroup;
const uint8_t MirroredCopy = 0x20;

}  // namespace

TActor::TActor()
{
    TalkTemplate = TSpriteData();
}

void TActor::LoadTalkImages()
{
    if (!GameObj)
        return;
    const TImageLoadInfo mirrored = {MirroredCopy, 0, 0};
    TalkTemplate.Image = GameObj->LoadImage("talk00.bmp", &mirrored);
    GameObj->LoadImage("talk01.bmp", &mirrored);
}

void TActor::ShowTalkBalloon()
{
    if (!GameObj)
        return;
    if (BalloonSprite == 0)
        BalloonSprite = GameObj->CreateSprite(&TalkTemplate, BalloonGroup, 600 * Px, 0);
    const int32_t main = GetSpriteIndex();
    if (BalloonSprite < 0 || BalloonSprite >= SentinelIndex || main < 0 || main >= SentinelIndex)
        return;
    TSpriteData& balloon = GameObj->Sprites[BalloonSprite];
    const TSpriteData& speaker = GameObj->Sprites[main];
    balloon.X = int32_t(uint32_t(speaker.X) + uint32_t(BalloonDX));
    balloon.Y = int32_t(uint32_t(speaker.Y) + uint32_t(BalloonDY));
    // Bit 1 flips every 8 frames of age and bit 0 is the side: with BalloonSide 1, age 7 gives
    // frame 1 and age 8 gives frame 3.
    balloon.Frame = ((balloon.Age >> 2) & 2) | BalloonSide;
}

void TActor::HideTalkBalloon()
{
    if (BalloonSprite != 0 && GameObj)
        GameObj->ReleaseSprite(BalloonSprite);
    BalloonSprite = 0;
}
