/*
 * Checks that the platform's time functions go through a replaceable global clock and that their
 * arithmetic survives the wrap of the 32-bit tick count. A mock shows the forwarding, a fake clock
 * gives exact times, and the system clock is checked with bounds only.
 */
#include "platform/Clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class MockClock : public TClockSource {
public:
    MOCK_METHOD(uint32_t, Ticks, (), (override));
    MOCK_METHOD(void, Sleep, (uint32_t ms), (override));
    MOCK_METHOD(void, Yield, (), (override));
};

// The clock is global: every test leaves the system clock in place.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { SetClockSource(nullptr); }
};

TEST_F(ClockTest, PlatformCallsGoToTheInstalledSource)
{
    ::testing::StrictMock<MockClock> clock;
    EXPECT_CALL(clock, Ticks()).WillOnce(::testing::Return(4242u));
    EXPECT_CALL(clock, Sleep(17u));
    EXPECT_CALL(clock, Yield());
    SetClockSource(&clock);
    EXPECT_EQ(PlatformTicks(), 4242u);
    PlatformSleep(17);
    PlatformYield();
    // The mock dies at the end of this body, before TearDown runs, so it is taken out here.
    SetClockSource(nullptr);
}

TEST_F(ClockTest, FakeClockMovesOnlyWhenTold)
{
    TFakeClock clock(1000);
    SetClockSource(&clock);
    EXPECT_EQ(PlatformTicks(), 1000u);
    EXPECT_EQ(PlatformTicks(), 1000u);
    PlatformYield();
    EXPECT_EQ(PlatformTicks(), 1000u);
    PlatformSleep(250);
    EXPECT_EQ(PlatformTicks(), 1250u);
    clock.Advance(5);
    EXPECT_EQ(PlatformTicks(), 1255u);
    PlatformSleep(0);
    EXPECT_EQ(PlatformTicks(), 1255u);
}

TEST_F(ClockTest, SleepUntilReachesTheTickAndNeverGoesBack)
{
    TFakeClock fake(0xFFFFFFF0u);
    SetClockSource(&fake);
    // The target lies 0x30 ticks ahead across the wrap, though a plain comparison would call it
    // past. The later target 0x10 gives 0x10 - 0x20 = 0xFFFFFFF0, which has the top bit set and
    // means already passed.
    PlatformSleepUntil(0x20u);
    EXPECT_EQ(PlatformTicks(), 0x20u);
    PlatformSleepUntil(0x10u);
    EXPECT_EQ(PlatformTicks(), 0x20u);

    SetClockSource(nullptr);
    const uint32_t tick = PlatformTicks() + 3;
    PlatformSleepUntil(tick);
    EXPECT_LT(uint32_t(PlatformTicks() - tick), 0x80000000u) << "woke before the tick";
}

// Elapsed time across the wrap is still the unsigned difference.
TEST_F(ClockTest, FakeClockWraps)
{
    TFakeClock clock(0xFFFFFF00u);
    SetClockSource(&clock);
    const uint32_t start = PlatformTicks();
    PlatformSleep(0x180);
    // 0xFFFFFF00 + 0x180 wraps to 0x80.
    EXPECT_EQ(PlatformTicks(), 0x80u);
    EXPECT_EQ(uint32_t(PlatformTicks() - start), 0x180u);
}

TEST_F(ClockTest, NullRestoresSystemClock)
{
    TFakeClock clock(7);
    SetClockSource(&clock);
    SetClockSource(nullptr);
    const uint32_t start = PlatformTicks();
    PlatformSleep(30);
    const uint32_t elapsed = PlatformTicks() - start;
    // Still 7: the sleep went to the system clock and not to the fake one.
    EXPECT_EQ(clock.Now, 7u);
    EXPECT_GE(elapsed, 30u);
    // A wrapped-around "negative" difference would be huge.
    EXPECT_LT(elapsed, 0x80000000u);
}

TEST_F(ClockTest, SystemClockNeverRunsBackwards)
{
    uint32_t previous = PlatformTicks();
    for (int i = 0; i < 2000; i++) {
        // Mixes sleeps of 0 and 1 among the yields, so ticks are compared both within a moment and
        // across real waits.
        if (i % 100 == 0)
            PlatformSleep(i % 200 == 0 ? 0 : 1);
        else
            PlatformYield();
        const uint32_t now = PlatformTicks();
        ASSERT_LT(uint32_t(now - previous), 0x80000000u) << "step " << i;
        previous = now;
    }
}

} // namespace
