/*
 * Creates the players' shots and manages the sprite groups that hold them. A character's groups
 * are reserved first by AllocCharacterShotGroups; then FireShot and FirePair create records in the
 * groups that ShotGroup numbers. Failures end in record 0 instead of null, so callers can write to
 * the result unchecked.
 */
#include "world/Shotvolley.h"

#include "shell/Globals.h"
#include "shell/Mymath.h"
#include "world/Playerbase.h"

namespace {

const int32_t FirstShotGroup = 8;
const int32_t ShotGroupsPerPlayer = 8;
const uint8_t FlipFlag = 0x40;

}  // namespace

TSpriteData& RecordAt(int32_t index)
{
    TSpriteData* r = Record(index);
    return r ? *r : GameObj->Sprites[0];
}

TSpriteData& FireShot(const TSpriteData& shot, int32_t group, const TSpriteData& origin, int32_t dx, int32_t dy)
{
    // A full group answers record 0, which is never drawn, moved or hit.
    const int32_t i = GameObj->CreateSprite(&shot, group, WrapAdd(origin.X, dx * Px), WrapAdd(origin.Y, dy * Px));
    return GameObj->Sprites[i];
}

// Offsets are in px but vx and vy are stored as given, in record units. k may be 6 at most, since
// 7 would give the lower shot group -1.
TShotPair FirePair(const TSpriteData& shot, int32_t p, int32_t k, const TSpriteData& origin, int32_t dx,
    int32_t upperDy, int32_t lowerDy, int32_t vx, int32_t vy)
{
    TSpriteData& upper = FireShot(shot, ShotGroup(p, k), origin, dx, upperDy);
    TSpriteData& lower = FireShot(shot, ShotGroup(p, k + 1), origin, dx, lowerDy);
    upper.VX = vx;
    upper.VY = -vy;
    lower.VX = vx;
    lower.VY = vy;
    return {upper, lower};
}

int32_t ShotGroup(int32_t p, int32_t k)
{
    if (p < 0 || p > 1 || k < 0 || k >= ShotGroupsPerPlayer)
        return -1;
    // Player 0 owns groups 8 to 15 and player 1 owns 16 to 23; p = 1, k = 3 gives 19.
    return FirstShotGroup + ShotGroupsPerPlayer * p + k;
}

void AllocCharacterShotGroups(int32_t id, int32_t p)
{
    if (!GameObj || id < 0 || id >= CharacterCount)
        return;
    for (int32_t k = 0; k < ShotGroupsPerPlayer; k++) {
        const int32_t group = ShotGroup(p, k);
        // Groups of size 0 are skipped.
        if (group >= 0 && ShotGroupSizes[id][k] > 0)
            GameObj->AllocGroup(group, ShotGroupSizes[id][k]);
    }
}

int32_t LoadSideShot(const char* name, int32_t id)
{
    // Image 0 is the answer without a game object or for an unknown character.
    if (!GameObj || id < 0 || id >= CharacterCount)
        return 0;
    const TImageLoadInfo info = {FlipFlag, 0, int32_t(CharacterColor[id])};
    return GameObj->LoadImage(name, &info);
}
