// The shock spark a full lock leaves: it waits Work1 frames, then shrinks away.
#pragma once
#include "world/Spritebase.h"

class TPSShock : public TSpriteBase {
public:
    void Move(int32_t index) override;
};
