// A hash of everything that decides how a game goes on: every field of every sprite record (a
// behaviour by its class, never its address), the groups' free records, the players, the stage's
// boss, timetable and dialogue position, and the game generator. Replays and the two machines of
// a network game must reach the same hash on every frame.
#pragma once
#include <cstdint>

class TSStageBase;

// stage may be null: then only the world, the players and the generator count.
uint64_t WorldStateHash(const TSStageBase* stage);
