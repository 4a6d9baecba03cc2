// The sprite groups every stage lays out alike. Groups 0 to 4 are the stage's own (its scenery,
// its enemies and their parts); what lies in groups 1 to 4 is what the players' shots can hit.
// The shot groups of the players lie between the player parts and the particles.
#pragma once
#include <cstdint>

constexpr int32_t EnemyFirstGroup = 1;
constexpr int32_t SecretGroup = 2;    // the secret item, in a group of its own in every stage
constexpr int32_t EnemyGroup = 3;     // the enemies of the timetable
constexpr int32_t EnemyEndGroup = 5;  // one past the groups the shots hit
// The players' brooms and labels, and the texts that float up from what was shot.
constexpr int32_t PlayerGroup = 5;
// The players' bodies and fairies, and what they can pick up.
constexpr int32_t PlayerBodyGroup = 6;
constexpr int32_t PlayerPartGroup = 7;
constexpr int32_t ParticleGroup = 24;
constexpr int32_t BulletGroup = 25;
constexpr int32_t StageTopGroup = 26;  // drawn over the bullets, the stage's own
constexpr int32_t HudGroup = 27;       // the gauges and the game-over text
