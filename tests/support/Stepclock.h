// A clock for tests of waiting code: it moves by fixed steps on every yield and every reading,
// and by what is slept on it.
#pragma once
#include "platform/Clock.h"

class TStepClock : public TClockSource {
public:
    uint32_t Ticks() override
    {
        uint32_t t = Now;
        Now += PerTick;
        return t;
    }
    void Sleep(uint32_t ms) override
    {
        Now += ms;
        Sleeps++;
    }
    void Yield() override
    {
        Now += PerYield;
        Yields++;
    }

    uint32_t Now = 100000;
    uint32_t PerYield = 1;
    uint32_t PerTick = 0;
    int Yields = 0;
    int Sleeps = 0;
};
