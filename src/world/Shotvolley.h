// What the characters' volleys share: the player's shot groups and shots fired from a record.
#pragma once
#include <cstdint>

#include "world/Gameobj.h"

// The record an index names, or the scratch record for one out of range.
TSpriteData& RecordAt(int32_t index);

// A shot from template at origin + (dx, dy) px in group; the scratch record when the group is full,
// so the caller may write to it either way.
TSpriteData& FireShot(const TSpriteData& shot, int32_t group, const TSpriteData& origin, int32_t dx, int32_t dy);

// Two shots mirrored about the course: the upper one in shot group k of player p at (dx, upperDy)
// flying (vx, -vy), the lower one in group k + 1 at (dx, lowerDy) flying (vx, vy).
struct TShotPair {
    TSpriteData& Upper;
    TSpriteData& Lower;
};
TShotPair FirePair(const TSpriteData& shot, int32_t p, int32_t k, const TSpriteData& origin, int32_t dx,
    int32_t upperDy, int32_t lowerDy, int32_t vx, int32_t vy);

// Player p's shot group 8 + 8p + k; -1, which holds no record, for a player number out of range.
int32_t ShotGroup(int32_t p, int32_t k);

// Reserves the character's row of ShotGroupSizes for player p.
void AllocCharacterShotGroups(int32_t id, int32_t p);

// Loads a tinted side-shot picture followed by its vertically flipped copy.
int32_t LoadSideShot(const char* name, int32_t id);
