// The character factory: the program and the test harness hand it to the world's NewCharacter.
#pragma once
#include <cstdint>

class TPlayerBase;

// The player object of character id; null for an id whose character is not linked in.
TPlayerBase* MakeCharacter(int32_t id);
