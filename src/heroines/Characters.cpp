/*
 * Maps a character number to a newly allocated player object, which the caller then owns.
 */
#include "heroines/Characters.h"

#include "heroines/Playerfip.h"
#include "heroines/Playerkestra.h"
#include "heroines/Playernuri.h"
#include "heroines/Playerpeline.h"
#include "heroines/Playerrula.h"
#include "heroines/Playersivo.h"
#include "heroines/Playertavine.h"

TPlayerBase* MakeCharacter(int32_t id)
{
    switch (id) {
    case 0:
        return new TPlayerKestra;
    case 1:
        return new TPlayerTavine;
    case 2:
        return new TPlayerRula;
    case 3:
        return new TPlayerSivo;
    case 4:
        return new TPlayerPeline;
    case 5:
        return new TPlayerNuriC;
    case 6:
        return new TPlayerFip;
    // An id outside 0 to 6 gives null, so test the result before using it.
    default:
        return nullptr;
    }
}
