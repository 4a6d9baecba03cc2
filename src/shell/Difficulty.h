// The three difficulties, as the menus, the settings, the score files and the replays number them.
#pragma once
#include <cstdint>

constexpr int32_t Easy = 0;
constexpr int32_t Normal = 1;
constexpr int32_t Expert = 2;
constexpr int32_t DifficultyCount = 3;
