#include "Playerbase.h"

#include "Globals.h"
#include "Mymath.h"

TPlayerBase* (*NewCharacter)(int32_t id) = nullptr;

TPlayerBase::TPlayerBase()
{
    // The balloon 15 px right of and 32 px above the body.
    BalloonSide = 0;
    BalloonDX = 1920;
    BalloonDY = -4096;
}

int32_t TPlayerBase::TargetSprite()
{
    TPlayerBase* one = Players[0];
    TPlayerBase* two = Players[1];
    bool twoPlayers = GameObj && GameObj->PlayerCount == 2 && one && two;
    if (!twoPlayers)
        return CurrentPlayer ? CurrentPlayer->MainSprite : 0;

    if (one->Hp <= 0)
        return two->MainSprite;
    if (two->Hp <= 0)
        return one->MainSprite;
    return Players[GameRandom() % 2]->MainSprite;
}

int32_t TPlayerBase::LevelForCrystals(int32_t crystals)
{
    int32_t level = 0;
    for (int32_t threshold : ShotLevelThreshold)
        level += crystals >= threshold;
    return level;
}
