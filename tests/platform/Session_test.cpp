/*
 * Joins a host and a guest session through a simulated link inside one process and checks joining,
 * delivery, delay, loss, reordering and closing. Time comes from a fake clock, so a message
 * becomes due only when the test advances it. The usual path is to open the host, then the guest,
 * drain the host's notice of the join, set the link's delay or loss, send numbered messages,
 * advance the clock and compare what the receiver drains. The link is changed after the pair is
 * made and the change must take hold, so link and pair work on shared state and the link is
 * declared first to outlive the pair.
 */
#include "platform/Session.h"

#include "platform/Bytes.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The ids the sessions are expected to hand out, the host's first; the first test checks them
// against LocalId.
const int32_t HostId = 1;
const int32_t GuestId = 2;

struct TReceived {
    int32_t From;
    uint32_t Number;
    bool operator==(const TReceived& other) const { return From == other.From && Number == other.Number; }
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&Clock); }
    // The clock belongs to the fixture, so the source is put back before the fixture is destroyed.
    void TearDown() override { SetClockSource(nullptr); }

    static void SendNumber(TSession& session, int32_t to, uint32_t n, bool guaranteed = false)
    {
        // Four bytes is the shortest message Drain accepts.
        uint8_t bytes[4];
        WriteU32(bytes, n);
        session.Send(to, bytes, 4, guaranteed);
    }

    // Every message waiting at session now: who sent it and the first word it carries.
    static std::vector<TReceived> Drain(TSession& session)
    {
        std::vector<TReceived> got;
        int32_t from = -1;
        std::vector<uint8_t> message;
        // Receive returns false once nothing more is due, so messages still under way stay for a
        // later drain.
        while (session.Receive(from, message)) {
            EXPECT_GE(message.size(), 4u);
            if (message.size() >= 4)
                got.push_back({from, ReadU32(message.data())});
        }
        return got;
    }

    static std::vector<uint32_t> Numbers(const std::vector<TReceived>& got)
    {
        std::vector<uint32_t> numbers;
        for (const TReceived& r : got)
            numbers.push_back(r.Number);
        return numbers;
    }

    // Both sides open, the host's notice of the guest taken.
    void Join(TSessionPair& pair)
    {
        ASSERT_EQ(pair.Host->Open(true), TSessionResult::Success);
        ASSERT_EQ(pair.Guest->Open(false), TSessionResult::Success);
        // A whole second makes the notice due under the short delays used here; draining it keeps
        // it out of the lists the tests compare later.
        Clock.Advance(1000);
        Drain(*pair.Host);
    }

    // The start is 256 ms before the wrap, so the 1000 ms step in Join carries the clock over it
    // to 744.
    TFakeClock Clock{0xFFFFFF00u};   // close to the wrap, which the delays must survive
};

TEST_F(SessionTest, TheGuestJoinsAnOpenHostAndTheHostHearsOfIt)
{
    TSessionLink link;
    link.DelayMs = 40;
    TSessionPair pair = CreateSessionPair(link);
    EXPECT_EQ(pair.Host->LocalId(), -1);
    // No host yet: the guest finds nothing.
    EXPECT_EQ(pair.Guest->Open(false), TSessionResult::NotFound);
    EXPECT_EQ(pair.Host->Open(true), TSessionResult::Success);
    EXPECT_EQ(pair.Guest->Open(false), TSessionResult::Success);
    EXPECT_EQ(pair.Host->LocalId(), HostId);
    EXPECT_EQ(pair.Guest->LocalId(), GuestId);

    int32_t from = -1;
    std::vector<uint8_t> notice;
    // One millisecond short of the delay nothing may arrive; at exactly 40 ms the notice must.
    Clock.Advance(39);
    EXPECT_FALSE(pair.Host->Receive(from, notice));
    Clock.Advance(1);
    ASSERT_TRUE(pair.Host->Receive(from, notice));
    EXPECT_EQ(from, SessionSystemId);
    ASSERT_EQ(notice.size(), SessionSystemMessageSize);
    EXPECT_EQ(ReadU32(notice.data()), SessionMsgPlayerCreated);
    // The notice holds the message type in its first word and the new player's id in the second.
    EXPECT_EQ(ReadU32(notice.data() + 4), uint32_t(GuestId));

    TSessionLink far;
    far.Unreachable = true;
    TSessionPair lonely = CreateSessionPair(far);
    ASSERT_EQ(lonely.Host->Open(true), TSessionResult::Success);
    // The host is open here, so only the unreachable link can make the guest fail.
    EXPECT_EQ(lonely.Guest->Open(false), TSessionResult::NotFound);
    EXPECT_EQ(lonely.Guest->LocalId(), -1);
}

TEST_F(SessionTest, MessagesCrossToThePeerInOrderAfterTheDelay)
{
    TSessionLink link;
    TSessionPair pair = CreateSessionPair(link);
    Join(pair);
    link.DelayMs = 300;
    for (uint32_t n = 1; n <= 3; n++)
        SendNumber(*pair.Host, GuestId, n);
    SendNumber(*pair.Guest, HostId, 99, true);
    // Nobody else is in the session, and a player does not send to itself.
    SendNumber(*pair.Host, 7, 50);
    // Neither 50 nor 51 may turn up in the drains below.
    SendNumber(*pair.Host, HostId, 51);

    Clock.Advance(299);
    EXPECT_TRUE(Drain(*pair.Guest).empty());
    EXPECT_TRUE(Drain(*pair.Host).empty());
    Clock.Advance(1);
    EXPECT_EQ(Drain(*pair.Guest), (std::vector<TReceived>{{HostId, 1}, {HostId, 2}, {HostId, 3}}));
    EXPECT_EQ(Drain(*pair.Host), (std::vector<TReceived>{{GuestId, 99}}));
}

TEST_F(SessionTest, TooLongMessageIsDroppedAndTheNextOneComes)
{
    TSessionLink link;
    TSessionPair pair = CreateSessionPair(link);
    Join(pair);
    // One byte over the limit. If it got through, Drain would read its first word and the list
    // would be 0, 7.
    const std::vector<uint8_t> big(SessionMaxMessage + 1, 0);
    pair.Host->Send(GuestId, big.data(), uint32_t(big.size()), true);
    SendNumber(*pair.Host, GuestId, 7);
    EXPECT_EQ(Numbers(Drain(*pair.Guest)), (std::vector<uint32_t>{7}));
}

TEST_F(SessionTest, LossIsTheRatioRepeatsWithTheSeedAndSparesGuaranteedMessages)
{
    const uint32_t count = 10000;
    std::vector<uint32_t> received[2];
    for (std::vector<uint32_t>& run : received) {
        // Each run starts from a new link with the same seed, so both must lose the same messages.
        TSessionLink link(1234);
        TSessionPair pair = CreateSessionPair(link);
        Join(pair);
        link.LossRatio = 0.1;
        for (uint32_t n = 0; n < count; n++)
            SendNumber(*pair.Host, GuestId, n);
        run = Numbers(Drain(*pair.Guest));
        // The count is exact, so the notice sent during Join must not be in it.
        EXPECT_EQ(link.Sent, count);
        EXPECT_EQ(link.Lost, count - run.size());
    }
    // About 9000 of 10000 should arrive; the bounds of 8500 and 9500 lie far outside chance
    // variation.
    EXPECT_GT(received[0].size(), count * 85 / 100);
    EXPECT_LT(received[0].size(), count * 95 / 100);
    EXPECT_EQ(received[0], received[1]);

    TSessionLink all;
    TSessionPair pair = CreateSessionPair(all);
    Join(pair);
    all.LossRatio = 1.0;
    SendNumber(*pair.Host, GuestId, 1);
    SendNumber(*pair.Host, GuestId, 2, true);
    EXPECT_EQ(Numbers(Drain(*pair.Guest)), (std::vector<uint32_t>{2}));
}

TEST_F(SessionTest, ReorderShufflesTheOthersButNotTheGuaranteedOnes)
{
    TSessionLink link(5);
    TSessionPair pair = CreateSessionPair(link);
    Join(pair);
    link.DelayMs = 10;
    link.ReorderMs = 50;
    const uint32_t count = 200;
    for (uint32_t n = 0; n < count; n++) {
        // Odd numbers go guaranteed and even ones do not, so the parity of a received number tells
        // how it was sent.
        SendNumber(*pair.Host, GuestId, n, n % 2 == 1);
        Clock.Advance(1);
    }
    // The last message may need the full delay plus the full reorder time, so after 60 ms all are
    // due.
    Clock.Advance(10 + 50);
    std::vector<uint32_t> got = Numbers(Drain(*pair.Guest));
    ASSERT_EQ(got.size(), count);
    bool shuffled = false;
    std::vector<bool> seen(count, false);
    uint32_t lastGuaranteed = 0;
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_LT(got[i], count);
        // No number twice, and with the size check above that means each arrived exactly once.
        EXPECT_FALSE(seen[got[i]]);
        seen[got[i]] = true;
        shuffled = shuffled || (i > 0 && got[i] < got[i - 1]);
        if (got[i] % 2 == 1) {
            // Guaranteed messages may be overtaken by others but must keep their order among
            // themselves.
            EXPECT_GE(got[i], lastGuaranteed);
            lastGuaranteed = got[i];
        }
    }
    EXPECT_TRUE(shuffled);
}

TEST_F(SessionTest, ClosingTellsThePeerAndEndsTheTraffic)
{
    TSessionLink link;
    TSessionPair pair = CreateSessionPair(link);
    Join(pair);
    SendNumber(*pair.Host, GuestId, 5);
    pair.Guest->Close();
    // Closing again must do nothing: the host hears of one departure only, as the last drain
    // shows.
    pair.Guest->Close();
    EXPECT_EQ(pair.Guest->LocalId(), -1);
    // What was on its way to the guest is gone with it.
    int32_t from = -1;
    std::vector<uint8_t> message;
    EXPECT_FALSE(pair.Guest->Receive(from, message));
    SendNumber(*pair.Host, GuestId, 6);
    // Message 5 was lost with the guest and 6 had nobody to go to, so only the notice is left.
    EXPECT_EQ(Drain(*pair.Host), (std::vector<TReceived>{{SessionSystemId, SessionMsgPlayerDestroyed}}));
}

} // namespace
