// Millisecond clock, sleep and yield of the platform layer.
#pragma once
#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32: compare times by unsigned difference.
uint32_t PlatformTicks();
void PlatformSleep(uint32_t ms);
// Gives the rest of the time slice to other threads (a sleep of 0).
void PlatformYield();
// Sleeps until the clock reads tick, waking as it turns: no spinning through the last
// millisecond. A tick gone by (more than half the clock's range ahead) returns at once.
void PlatformSleepUntil(uint32_t tick);

// Where the clock comes from: the system's monotonic clock, or a fake one in tests.
class TClockSource {
public:
    virtual ~TClockSource() = default;
    virtual uint32_t Ticks() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual void Yield() = 0;
    // A clock that counts whole milliseconds only sleeps the difference.
    virtual void SleepUntil(uint32_t tick)
    {
        uint32_t ahead = tick - Ticks();
        if (ahead != 0 && ahead < 0x80000000u)
            Sleep(ahead);
    }
};

// Replaces the clock (null restores the system clock). The source must outlive its use.
void SetClockSource(TClockSource* source);

// A clock that only moves when told to, or by what is slept on it.
class TFakeClock : public TClockSource {
public:
    explicit TFakeClock(uint32_t start = 0) : Now(start) {}
    uint32_t Ticks() override { return Now; }
    void Sleep(uint32_t ms) override { Now += ms; }
    void Yield() override {}
    void Advance(uint32_t ms) { Now += ms; }
    uint32_t Now;
};
