#include "platform/Session.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&Clock); }
    void TearDown() override { SetClockSource(nullptr); }

    static void SendNumber(TSession& session, uint32_t n)
    {
        uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        session.Send(bytes, 4);
    }

    // Every message waiting at session now, as the numbers they carry.
    static std::vector<uint32_t> Drain(TSession& session)
    {
        std::vector<uint32_t> numbers;
        uint8_t buffer[8];
        uint32_t size = 0;
        while (session.Receive(buffer, sizeof buffer, size)) {
            EXPECT_EQ(size, 4u);
            numbers.push_back(uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16
                | uint32_t(buffer[3]) << 24);
        }
        return numbers;
    }

    TFakeClock Clock{0xFFFFFF00u};   // close to the wrap, which the delays must survive
};

TEST_F(SessionTest, MessagesCrossToThePeerInOrderAfterTheDelay)
{
    TSessionLink link;
    link.DelayMs = 300;
    TSessionPair pair = CreateSessionPair(link);
    EXPECT_TRUE(pair.Host->Active());
    EXPECT_TRUE(pair.Guest->Active());
    for (uint32_t n = 1; n <= 3; n++)
        SendNumber(*pair.Host, n);
    SendNumber(*pair.Guest, 99);

    Clock.Advance(299);
    EXPECT_TRUE(Drain(*pair.Guest).empty());
    EXPECT_TRUE(Drain(*pair.Host).empty());
    Clock.Advance(1);
    EXPECT_EQ(Drain(*pair.Guest), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Drain(*pair.Host), (std::vector<uint32_t>{99}));
}

TEST_F(SessionTest, TooLongMessageIsDroppedAndTheNextOneComes)
{
    TSessionLink link;
    TSessionPair pair = CreateSessionPair(link);
    const uint8_t big[12] = {};
    pair.Host->Send(big, sizeof big);
    SendNumber(*pair.Host, 7);
    EXPECT_EQ(Drain(*pair.Guest), (std::vector<uint32_t>{7}));
}

TEST_F(SessionTest, LossIsTheRatioAndRepeatsWithTheSeed)
{
    const uint32_t count = 10000;
    std::vector<uint32_t> received[2];
    for (std::vector<uint32_t>& run : received) {
        TSessionLink link(1234);
        link.LossRatio = 0.1;
        TSessionPair pair = CreateSessionPair(link);
        for (uint32_t n = 0; n < count; n++)
            SendNumber(*pair.Host, n);
        run = Drain(*pair.Guest);
        EXPECT_EQ(link.Sent, count);
        EXPECT_EQ(link.Lost, count - run.size());
    }
    EXPECT_GT(received[0].size(), count * 85 / 100);
    EXPECT_LT(received[0].size(), count * 95 / 100);
    EXPECT_EQ(received[0], received[1]);

    TSessionLink all;
    all.LossRatio = 1.0;
    TSessionPair pair = CreateSessionPair(all);
    SendNumber(*pair.Host, 1);
    EXPECT_TRUE(Drain(*pair.Guest).empty());
}

TEST_F(SessionTest, ReorderShufflesButDeliversEachMessageOnce)
{
    TSessionLink link(5);
    link.DelayMs = 10;
    link.ReorderMs = 50;
    TSessionPair pair = CreateSessionPair(link);
    const uint32_t count = 200;
    for (uint32_t n = 0; n < count; n++) {
        SendNumber(*pair.Host, n);
        Clock.Advance(1);
    }
    Clock.Advance(10 + 50);
    std::vector<uint32_t> got = Drain(*pair.Guest);
    ASSERT_EQ(got.size(), count);
    bool shuffled = false;
    std::vector<bool> seen(count, false);
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_LT(got[i], count);
        EXPECT_FALSE(seen[got[i]]);
        seen[got[i]] = true;
        shuffled = shuffled || (i > 0 && got[i] < got[i - 1]);
    }
    EXPECT_TRUE(shuffled);
}

} // namespace
