#include "Playerbase.h"

#include "Globals.h"
#include "Mymath.h"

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
