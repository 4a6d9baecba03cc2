/*
 * Sends the platform's clock calls to the source set with SetClockSource or, without one, to the
 * system's monotonic clock. The system source works out milliseconds in 64 bits and cuts them to
 * 32, so its ticks wrap. Its sleeps go on when a signal interrupts them.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

namespace {

class TSystemClock : public TClockSource {
public:
    uint32_t Ticks() override
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        return uint32_t(ms);
    }

    void Sleep(uint32_t ms) override
    {
        if (ms == 0) {
            Yield();
            return;
        }
        timespec ts;
        ts.tv_sec = ms / 1000;
        ts.tv_nsec = long(ms % 1000) * 1000000L;
        // An interrupted nanosleep leaves the remaining time in ts, so the next round sleeps only
        // that.
        while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }

    void Yield() override { sched_yield(); }

    void SleepUntil(uint32_t tick) override
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        // Unsigned subtraction carries across the wrap: tick 5 with the clock at 0xFFFFFFFE is 7
        // ahead.
        uint32_t ahead = tick - uint32_t(ms);
        if (ahead == 0 || ahead >= 0x80000000u)
            return;
        uint64_t until = ms + ahead;
        timespec at;
        at.tv_sec = time_t(until / 1000u);
        at.tv_nsec = long(until % 1000u) * 1000000L;
        // The deadline is absolute, so a repeat after a signal adds no delay.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
};

TSystemClock& SystemClock()
{
    // Function-local so that static objects built before main (the math object) can read the clock.
    static TSystemClock clock;
    return clock;
}

TClockSource* Source = nullptr;

TClockSource& Current() { return Source ? *Source : SystemClock(); }

}  // namespace

uint32_t PlatformTicks() { return Current().Ticks(); }
void PlatformSleep(uint32_t ms) { Current().Sleep(ms); }
void PlatformYield() { Current().Yield(); }
void PlatformSleepUntil(uint32_t tick) { Current().SleepUntil(tick); }
void SetClockSource(TClockSource* source) { Source = source; }
