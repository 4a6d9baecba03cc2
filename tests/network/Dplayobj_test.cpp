/*
 * Drives TDPlayObj through connecting, the handshake, rematches, message loss and leaving, without
 * a real network. The connect test uses sessions with a fixed answer; the others join a host and a
 * guest over an in-memory link whose delay and loss a test can set. Time comes from a fake clock
 * that moves only when Handshake advances it. The order matters throughout: the host connects
 * first, and both sides must be polled in turn before they know each other.
 */
#include "network/Dplayobj.h"

#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "support/Netplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A session whose open answers what the test says.
class TAnsweringSession : public TTestSession {
public:
    // The counter lives in the test because TDPlayObj drops the session after a failed open, and
    // the count is read after that.
    explicit TAnsweringSession(TSessionResult answer, int* closes) : Answer(answer), Closes(closes) {}
    TSessionResult Open(bool) override { return Answer; }
    void Close() override { ++*Closes; }
    TSessionResult Answer;
    int* Closes;
};

// Builds a message with the id in its first four bytes and the field in the next four, when there
// is room; the rest is zero. The size must be at least 4.
std::vector<uint8_t> Message(uint32_t id, uint32_t field = 0, uint32_t size = 4)
{
    std::vector<uint8_t> bytes(size, 0);
    WriteU32(bytes.data(), id);
    if (size >= 8)
        WriteU32(bytes.data() + 4, field);
    return bytes;
}

class DplayobjTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&Clock); }
    void TearDown() override { SetClockSource(nullptr); }

    // Two machines over Link, both connected; the host first, as a guest finds only open sessions.
    void Connect()
    {
        Pair = CreateSessionPair(Link);
        TSession* host = Pair.Host.get();
        TSession* guest = Pair.Guest.get();
        // The object gets a reference wrapper, while Pair keeps the session itself, so tests can
        // still look at the session afterwards.
        Host.reset(new TDPlayObj([host] { return std::make_unique<TSessionRef>(*host); }));
        Guest.reset(new TDPlayObj([guest] { return std::make_unique<TSessionRef>(*guest); }));
        ASSERT_EQ(Host->Connect(true), "Success");
        ASSERT_EQ(Guest->Connect(false), "Success");
    }

    // Polls both until each has answered true once, the clock going on by 1 ms a round.
    void Handshake()
    {
        bool hostDone = false;
        bool guestDone = false;
        for (int i = 0; i < 1000 && !(hostDone && guestDone); i++) {
            // PollHandshake answers true a single time, so the answer is kept. The poll stands
            // left of the || so that a finished side goes on being polled while the other still
            // needs its replies.
            hostDone = Host->PollHandshake() || hostDone;
            guestDone = Guest->PollHandshake() || guestDone;
            Clock.Advance(1);
        }
        ASSERT_TRUE(hostDone && guestDone);
    }

    // Starts 16 ms before a 32-bit clock wraps: a wait of 30 ms from here ends at 14. Times have
    // to be compared by their unsigned difference.
    TFakeClock Clock{0xFFFFFFF0u};
    TSessionLink Link;
    // Declared before Host and Guest and so destroyed after them, since they refer to its
    // sessions.
    TSessionPair Pair;
    std::unique_ptr<TDPlayObj> Host;
    std::unique_ptr<TDPlayObj> Guest;
};

TEST_F(DplayobjTest, ConnectAnswersTheFailedStepAndStaysUnconnected)
{
    struct TCase {
        TSessionResult Result;
        const char* Text;
    };
    const TCase cases[] = {
        {TSessionResult::Success, "Success"},
        {TSessionResult::Startup, "CoCreateInstance_Error"},
        {TSessionResult::Connections, "EnumConnections_Error"},
        {TSessionResult::Connection, "InitializeConnection_Error"},
        {TSessionResult::Create, "Open_Error"},
        {TSessionResult::Search, "EnumSessions_Error"},
        {TSessionResult::NotFound, "Find not Session"},
        {TSessionResult::Join, "OpenJoin_Error"},
        {TSessionResult::Event, "CreateEvent_Error"},
        {TSessionResult::Player, "CreatePlayer_Error"},
    };
    for (const TCase& c : cases) {
        int closes = 0;
        int made = 0;
        TDPlayObj play([&] {
            made++;
            return std::make_unique<TAnsweringSession>(c.Result, &closes);
        });
        // A failed step, such as Search, gives its own text, closes the session once and leaves
        // Play null and LocalId at -1.
        EXPECT_EQ(play.Connect(false), c.Text);
        const bool success = c.Result == TSessionResult::Success;
        EXPECT_EQ(play.Active, success) << c.Text;
        EXPECT_EQ(play.Play != nullptr, success) << c.Text;
        EXPECT_EQ(play.LocalId, success ? TestLocalId : -1) << c.Text;
        EXPECT_FALSE(play.Host);
        EXPECT_FALSE(play.SessionOpen);
        EXPECT_EQ(closes, success ? 0 : 1) << c.Text;
        // Trying again goes through the whole connect once more.
        play.Connect(true);
        EXPECT_EQ(made, 2);
        // Host follows the argument even when connecting fails, while SessionOpen also needs
        // success.
        EXPECT_TRUE(play.Host);
        EXPECT_EQ(play.SessionOpen, success);
    }

    // A factory that returns no session is reported like a failed startup.
    TDPlayObj nothing([] { return std::unique_ptr<TSession>(); });
    EXPECT_EQ(nothing.Connect(true), "CoCreateInstance_Error");
    EXPECT_FALSE(nothing.Active);
}

TEST_F(DplayobjTest, AGuestWithoutAHostFindsNoSession)
{
    TSessionLink link;
    TSessionPair pair = CreateSessionPair(link);
    TSession* guest = pair.Guest.get();
    TDPlayObj play([guest] { return std::make_unique<TSessionRef>(*guest); });
    EXPECT_EQ(play.Connect(false), "Find not Session");
    EXPECT_FALSE(play.Active);
    // Receiving and polling are allowed without a connection; they answer null and false.
    EXPECT_EQ(play.Receive(), nullptr);
    EXPECT_FALSE(play.PollHandshake());
}

TEST_F(DplayobjTest, AHostOfAnotherMessageLayoutRefusesTheJoin)
{
    // The host's machine runs the game's first version, whose input messages this one drops.
    Pair = CreateSessionPair(Link);
    // The version is set on the session before it opens, as the guest meets it when it tries to
    // join.
    Pair.Host->SetVersion(1);
    ASSERT_EQ(Pair.Host->Open(true), TSessionResult::Success);
    TSession* guest = Pair.Guest.get();
    TDPlayObj play([guest] { return std::make_unique<TSessionRef>(*guest); });
    EXPECT_EQ(play.Connect(false), "OpenJoin_Error");
    EXPECT_FALSE(play.Active);
    EXPECT_FALSE(play.PollHandshake());

    // Both of this version: joined.
    Pair.Host->Close();
    // Makes a new pair, with both sides at their default version. The failed play kept no session,
    // so nothing refers to the old pair.
    Connect();
    EXPECT_EQ(Pair.Host->GetVersion(), Pair.Guest->GetVersion());
    EXPECT_NE(Pair.Host->GetVersion(), 1);
    Handshake();
}

TEST_F(DplayobjTest, TheHostPingsTheNewPlayerAndMeasuresTheRoundTrip)
{
    Link.DelayMs = 30;
    Connect();
    EXPECT_EQ(Host->RemoteId, -1);
    Handshake();
    EXPECT_EQ(Host->RemoteId, Guest->LocalId);
    EXPECT_EQ(Guest->RemoteId, Host->LocalId);
    // The join notice takes 30 ms; from the ping on, two more crossings.
    EXPECT_GE(Host->Latency, 60u);
    // Each of the two crossings may be noticed a round of 1 ms late, hence 60 to 62. The guest
    // does not measure and stays at 0.
    EXPECT_LE(Host->Latency, 62u);
    EXPECT_EQ(Guest->Latency, 0u);
}

TEST_F(DplayobjTest, TheRematchIsOnePongEachWay)
{
    Connect();
    Handshake();
    // A finished handshake is not reported again until Rematch starts another one.
    EXPECT_FALSE(Host->PollHandshake());
    Host->Rematch = Guest->Rematch = true;
    // The host is back first, and meets an old message of the game before the guest's pong.
    const std::vector<uint8_t> stale = Message(NetMsgStageSeed, 5, NetStageSeedSize);
    Guest->Send(stale.data(), int32_t(stale.size()));
    // This poll takes up the rematch, clears the flag and sends the host's pong; the stale seed
    // message is dropped and must not count as the answer.
    EXPECT_FALSE(Host->PollHandshake());
    EXPECT_FALSE(Host->Rematch);
    EXPECT_FALSE(Host->PollHandshake());
    // The host's pong is already waiting, so the guest sends its own and finishes in a single
    // poll. The host can finish only after this.
    EXPECT_TRUE(Guest->PollHandshake());
    EXPECT_TRUE(Host->PollHandshake());
    EXPECT_FALSE(Host->PollHandshake());
    EXPECT_FALSE(Guest->PollHandshake());
}

TEST_F(DplayobjTest, SetUpMessagesSurviveALossyLineAndLockStepOnesDoNot)
{
    Connect();
    Handshake();
    // Set after the handshake; from here on every message that may be lost is lost.
    Link.LossRatio = 1.0;
    const std::vector<uint8_t> setup = Message(NetMsgStageSetup, 3, NetStageSetupSize);
    const std::vector<uint8_t> resend = Message(NetMsgResend, 3, NetResendSize);
    const uint8_t key[6] = {5, 0, 0, 0x30, 1, 2};
    Host->Send(key, 6);
    Host->Send(resend.data(), int32_t(resend.size()));
    // Sent last, so receiving it first shows that the two before it were lost and not merely late.
    Host->Send(setup.data(), int32_t(setup.size()));
    uint32_t size = 0;
    const uint8_t* got = Guest->Receive(&size);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(got, got + size), setup);
    EXPECT_EQ(Guest->Receive(&size), nullptr);
    // The size still held that of the setup message, so 0 shows that Receive resets it when
    // nothing is there.
    EXPECT_EQ(size, 0u);
}

TEST_F(DplayobjTest, ThePeersLeavingIsNoticedByTheNextReceive)
{
    Connect();
    Handshake();
    EXPECT_FALSE(Host->PeerLeft);
    Guest.reset();
    EXPECT_EQ(Host->Receive(), nullptr);
    EXPECT_TRUE(Host->PeerLeft);
    // The peer's leaving sets PeerLeft but does not disconnect this side; that takes a call to
    // Disconnect.
    EXPECT_TRUE(Host->Active);
    // Nothing is sent unconnected.
    Host->Disconnect();
    EXPECT_FALSE(Host->Active);
    EXPECT_EQ(Host->LocalId, -1);
    Host->Send(Message(NetMsgPing).data(), 4);
    EXPECT_EQ(Link.Sent, 2u);  // the ping and the pong: nothing after the disconnect
}

} // namespace
