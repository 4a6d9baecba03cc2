/*
 * Runs real network sessions against each other over the loopback address: joining, sending,
 * leaving, refused guests and failed openings, and last the game's own session object on top of
 * them. A session makes progress only while it is polled, so the fixture keeps draining the host
 * while the guest opens on a second thread, and later polls both sides in turn. What arrives is
 * collected in HostHeard and GuestHeard, which grow until a test clears them. The host is player 1
 * and its guest player 2.
 */
#include "platform/Session.h"

#include "network/Dplayobj.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests run side by side: each listens on ports of its own.
const uint16_t JoinPort = 47311;
const uint16_t LeavePort = 47312;
const uint16_t RefusePort = 47313;
const uint16_t FailPort = 47314;
const uint16_t NobodyPort = 47315;
const uint16_t HandshakePort = 47316;
// A port in use is answered by trying one 1000 higher, so JoinPort may end up anywhere from 47311
// to 54311 in such steps. The stride stays clear of the other tests' ports and of the offsets of
// 100 used below.
const int PortAttempts = 8;
const uint16_t PortStride = 1000;
// Polls before a test gives up waiting; a bound against hanging, not a time limit.
const int PollRounds = 3000;

// One received message with the player it came from; SessionSystemId marks the session's own
// notices.
struct TMessage {
    int32_t From;
    std::vector<uint8_t> Data;
};

// Lowest byte first. The data must hold four bytes from at; IsNotice checks the size before it
// calls this.
uint32_t ReadU32(const std::vector<uint8_t>& data, size_t at)
{
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16
        | uint32_t(data[at + 3]) << 24;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TNetworkOptions Options(const std::string& address, uint32_t searchMs = 3000)
{
    TNetworkOptions options;
    // The address is captured by value, because the callback runs later, when the caller's string
    // may be gone. Returning true confirms it, false would cancel the opening.
    options.AskAddress = [address](std::string& typed) {
        typed = address;
        return true;
    };
    options.SearchMs = searchMs;
    return options;
}

TNetworkOptions GuestOf(uint16_t port) { return Options("127.0.0.1:" + std::to_string(port)); }

TNetworkOptions HostOn(uint16_t port)
{
    TNetworkOptions options;
    options.Port = port;
    return options;
}

// Takes everything that is waiting and appends it. The loops below also call it for its polling,
// when no message is expected.
void Drain(TSession& session, std::vector<TMessage>& heard)
{
    TMessage message;
    while (session.Receive(message.From, message.Data))
        heard.push_back(message);
}

bool IsNotice(const TMessage& message, uint32_t type, int32_t player)
{
    // The first four bytes are the kind of notice, the next four the player it is about. The size
    // is tested first, so a short message cannot be read past its end.
    return message.From == SessionSystemId && message.Data.size() == SessionSystemMessageSize
        && ReadU32(message.Data, 0) == type && int32_t(ReadU32(message.Data, 4)) == player;
}

class EnetsessionTest : public ::testing::Test {
protected:
    // The guest opens on a thread of its own, as the other machine would, while the host is
    // polled here; what the host hears meanwhile goes to HostHeard.
    TSessionResult Join(TSession& guest)
    {
        Drain(*Host, HostHeard);
        // Only the flag is shared while both threads run: the guest belongs to the opening thread
        // until the join, the host to this one.
        std::atomic<bool> done(false);
        TSessionResult result = TSessionResult::Startup;
        std::thread opening([&] {
            result = guest.Open(false);
            done = true;
        });
        // Without this polling the host would not answer and the guest's opening could not
        // succeed.
        while (!done) {
            Drain(*Host, HostHeard);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Joined before result is read, which makes the other thread's write visible here.
        opening.join();
        // Picks up what came in between the last round and the end of the opening, such as the
        // notice of the new player.
        Drain(*Host, HostHeard);
        return result;
    }

    // Another build's tests may hold the port at the same time: then the next one is tried.
    void OpenHost(uint16_t port)
    {
        for (int attempt = 0; attempt < PortAttempts; attempt++) {
            // Remembered because it may differ from the port asked for; guests must be sent to
            // HostPort.
            HostPort = uint16_t(port + attempt * PortStride);
            Host = CreateNetworkSession(HostOn(HostPort));
            if (Host->Open(true) == TSessionResult::Success)
                return;
        }
        // FAIL leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
        // well.
        FAIL() << "no port to listen on";
    }

    void Connect(uint16_t port)
    {
        ASSERT_NO_FATAL_FAILURE(OpenHost(port));
        Guest = CreateNetworkSession(GuestOf(HostPort));
        ASSERT_EQ(Join(*Guest), TSessionResult::Success);
    }

    // Polls both sides until done holds.
    bool PollUntil(const std::function<bool()>& done)
    {
        // Either session may be absent, as in the tests that have only a host. The condition is
        // looked at after both were drained, and the pauses make a full run of rounds last at
        // least three seconds.
        for (int round = 0; round < PollRounds; round++) {
            if (Host)
                Drain(*Host, HostHeard);
            if (Guest)
                Drain(*Guest, GuestHeard);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::unique_ptr<TSession> Host;
    uint16_t HostPort = 0;
    std::unique_ptr<TSession> Guest;
    std::vector<TMessage> HostHeard;
    std::vector<TMessage> GuestHeard;
};

TEST_F(EnetsessionTest, AJoinedPairTalksBothWays)
{
    ASSERT_NO_FATAL_FAILURE(Connect(JoinPort));
    EXPECT_EQ(Host->LocalId(), 1);
    EXPECT_EQ(Guest->LocalId(), 2);
    ASSERT_EQ(HostHeard.size(), 1u);
    EXPECT_TRUE(IsNotice(HostHeard[0], SessionMsgPlayerCreated, 2));
    // The notice would otherwise count as one of the four messages awaited below.
    HostHeard.clear();

    struct TSide {
        TSession* From;
        int32_t FromId;
        int32_t ToId;
        std::vector<TMessage>* Heard;
    };
    const TSide sides[] = {{Host.get(), 1, 2, &GuestHeard}, {Guest.get(), 2, 1, &HostHeard}};
    const std::vector<std::string> ordered = {"first", "second", "third"};
    for (const TSide& side : sides) {
        SCOPED_TRACE("from player " + std::to_string(side.FromId));
        // The temporary vector dies at the end of the statement, so Send must be done with the
        // pointer when it returns.
        side.From->Send(side.ToId, Bytes("quick").data(), 5, false);
        for (const std::string& text : ordered)
            side.From->Send(side.ToId, Bytes(text).data(), uint32_t(text.size()), true);
        ASSERT_TRUE(PollUntil([&] { return side.Heard->size() == 4; }));

        // Only the guaranteed messages must keep their order; where the quick one lands among them
        // is left open.
        std::vector<std::string> guaranteed;
        bool quick = false;
        for (const TMessage& message : *side.Heard) {
            EXPECT_EQ(message.From, side.FromId);
            const std::string text(message.Data.begin(), message.Data.end());
            if (text == "quick")
                quick = true;
            else
                guaranteed.push_back(text);
        }
        EXPECT_TRUE(quick);
        EXPECT_EQ(guaranteed, ordered);
    }
}

TEST_F(EnetsessionTest, MessagesToOthersAndOversizedOnesAreNotDelivered)
{
    ASSERT_NO_FATAL_FAILURE(Connect(JoinPort + 100));
    // The two differ by one byte in length and also in content, so the one that arrives can be
    // told for certain.
    const std::vector<uint8_t> longest(SessionMaxMessage, 0x5A);
    const std::vector<uint8_t> tooLong(SessionMaxMessage + 1, 0xA5);
    // All guaranteed and in one channel: whatever arrives comes in this order.
    Host->Send(SessionSystemId, Bytes("system").data(), 6, true);
    Host->Send(1, Bytes("self").data(), 4, true);
    Host->Send(3, Bytes("nobody").data(), 6, true);
    Host->Send(2, tooLong.data(), uint32_t(tooLong.size()), true);
    Host->Send(2, longest.data(), uint32_t(longest.size()), true);
    Host->Send(2, Bytes("end").data(), 3, true);
    // Since the order is kept, anything sent earlier that was going to arrive is here once the
    // last message is. That makes it possible to check that the others did not come.
    ASSERT_TRUE(PollUntil([&] { return !GuestHeard.empty() && GuestHeard.back().Data == Bytes("end"); }));
    ASSERT_EQ(GuestHeard.size(), 2u);
    EXPECT_EQ(GuestHeard[0].Data, longest);
}

TEST_F(EnetsessionTest, EitherSideLeavingIsNoticedByTheOther)
{
    struct TCase {
        bool HostLeaves;
        int32_t Leaver;
    };
    // The second round starts 100 higher, so it does not depend on the port just closed being free
    // again.
    uint16_t port = LeavePort;
    for (const TCase& c : {TCase{false, 2}, TCase{true, 1}}) {
        SCOPED_TRACE(c.HostLeaves ? "host leaves" : "guest leaves");
        ASSERT_NO_FATAL_FAILURE(Connect(port));
        port = uint16_t(port + 100);
        HostHeard.clear();
        GuestHeard.clear();
        // References to the owning pointers, so one body serves both directions.
        std::unique_ptr<TSession>& leaver = c.HostLeaves ? Host : Guest;
        std::unique_ptr<TSession>& stayer = c.HostLeaves ? Guest : Host;
        std::vector<TMessage>& heard = c.HostLeaves ? GuestHeard : HostHeard;

        leaver->Close();
        EXPECT_EQ(leaver->LocalId(), -1);
        // Closing twice must be harmless, and so must sending and receiving afterwards: the late
        // message goes nowhere and Receive reports nothing.
        leaver->Close();
        leaver->Send(c.HostLeaves ? 2 : 1, Bytes("late").data(), 4, true);
        int32_t from = 0;
        std::vector<uint8_t> message;
        EXPECT_FALSE(leaver->Receive(from, message));

        ASSERT_TRUE(PollUntil([&] { return !heard.empty(); }));
        // Exactly one notice, which also shows that the late message was not delivered.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_TRUE(IsNotice(heard[0], SessionMsgPlayerDestroyed, c.Leaver));
        // The one who stayed keeps its player; its messages go nowhere.
        EXPECT_EQ(stayer->LocalId(), c.HostLeaves ? 2 : 1);
        stayer->Send(c.Leaver, Bytes("gone").data(), 4, true);
        // Both go before the next round, so the new host does not start beside an old guest.
        Host.reset();
        Guest.reset();
    }
}

TEST_F(EnetsessionTest, TheHostTakesOneGuestOfThisGameOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenHost(RefusePort));

    // A program that does not carry the game's identifier, and the game's first version, which
    // sent "LMV1" and spoke another layout; ENet is set up by the host's opening.
    const enet_uint32 strangers[] = {0, 0x4C4D5631};
    for (enet_uint32 data : strangers) {
        // A bare ENet client without the game's session code: no address to listen on, one peer,
        // three channels, no bandwidth limits.
        ENetHost* stranger = enet_host_create(nullptr, 1, 3, 0, 0);
        ASSERT_NE(stranger, nullptr);
        ENetAddress address;
        ASSERT_EQ(enet_address_set_host(&address, "127.0.0.1"), 0);
        address.port = HostPort;
        ENetPeer* peer = enet_host_connect(stranger, &address, 3, data);
        ASSERT_NE(peer, nullptr);
        bool connected = false;
        bool dropped = false;
        // Host and stranger share this thread and are served in turn. The wait of one millisecond
        // inside enet_host_service takes the place of a sleep.
        for (int round = 0; round < PollRounds && !dropped; round++) {
            Drain(*Host, HostHeard);
            ENetEvent event;
            while (!dropped && enet_host_service(stranger, &event, 1) > 0) {
                if (event.type == ENET_EVENT_TYPE_CONNECT) {
                    // ENet completes the connection first and the host drops it afterwards, so
                    // both events are expected.
                    connected = true;
                    // Whatever it says before it is sent away never reaches the game.
                    ENetPacket* packet = enet_packet_create("hello", 5, ENET_PACKET_FLAG_RELIABLE);
                    // A successful send hands the packet to ENet; after a failed one it still
                    // belongs to the caller.
                    if (enet_peer_send(peer, 0, packet) != 0)
                        enet_packet_destroy(packet);
                } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                    dropped = true;
                } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    // A received packet belongs to the receiver and has to be freed.
                    enet_packet_destroy(event.packet);
                }
            }
        }
        enet_host_destroy(stranger);
        EXPECT_TRUE(connected);
        EXPECT_TRUE(dropped);
        Drain(*Host, HostHeard);
        EXPECT_TRUE(HostHeard.empty());
    }

    // A guest of another version is told at once that it was not joined.
    std::unique_ptr<TSession> other = CreateNetworkSession(GuestOf(HostPort));
    // The cast wraps 255 to 0, which is still a different version.
    other->SetVersion(uint8_t(Host->GetVersion() + 1));
    EXPECT_EQ(Join(*other), TSessionResult::Join);
    EXPECT_EQ(other->LocalId(), -1);
    // The host's game hears nothing of a guest that was turned away.
    EXPECT_TRUE(HostHeard.empty());

    // The strangers took no place: the game's guest joins.
    Guest = CreateNetworkSession(GuestOf(HostPort));
    ASSERT_EQ(Join(*Guest), TSessionResult::Success);
    ASSERT_EQ(HostHeard.size(), 1u);
    EXPECT_TRUE(IsNotice(HostHeard[0], SessionMsgPlayerCreated, 2));
    HostHeard.clear();

    // A second guest of the game while the first is there.
    std::unique_ptr<TSession> third = CreateNetworkSession(GuestOf(HostPort));
    // The place is taken, so the third gets the same result as one of the wrong version.
    EXPECT_EQ(Join(*third), TSessionResult::Join);
    EXPECT_EQ(third->LocalId(), -1);
    EXPECT_TRUE(HostHeard.empty());

    // The first guest is still the one the host talks to.
    Host->Send(2, Bytes("still").data(), 5, true);
    ASSERT_TRUE(PollUntil([&] { return !GuestHeard.empty(); }));
    EXPECT_EQ(GuestHeard[0].Data, Bytes("still"));
    EXPECT_TRUE(HostHeard.empty());
}

TEST_F(EnetsessionTest, OpeningFailsAtTheStepThatFailed)
{
    struct TCase {
        const char* Address;
        TSessionResult Result;
    };
    // Kept in a variable because the table stores only a pointer to its characters.
    const std::string nobody = "127.0.0.1:" + std::to_string(NobodyPort);
    // The first address is well formed, so the search really runs and ends with no answer. The
    // others fail before that: no host, an empty port, ports 0 and 65536 outside the range, a port
    // that is no number, too many colons.
    const TCase cases[] = {
        {nobody.c_str(), TSessionResult::NotFound},
        {"", TSessionResult::Search},
        {"   ", TSessionResult::Search},
        {":47314", TSessionResult::Search},
        {"127.0.0.1:", TSessionResult::Search},
        {"127.0.0.1:0", TSessionResult::Search},
        {"127.0.0.1:65536", TSessionResult::Search},
        {"127.0.0.1:47x", TSessionResult::Search},
        {"127.0.0.1:1:2", TSessionResult::Search},
        {"::1", TSessionResult::Search},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("address \"") + c.Address + "\"");
        // 200 milliseconds keep the search for the absent host short.
        std::unique_ptr<TSession> guest = CreateNetworkSession(Options(c.Address, 200));
        EXPECT_EQ(guest->Open(false), c.Result);
        EXPECT_EQ(guest->LocalId(), -1);
        int32_t from = 0;
        std::vector<uint8_t> message;
        EXPECT_FALSE(guest->Receive(from, message));
        guest->Close();
    }

    // Cancelled; the question comes with the address typed last.
    std::string offered;
    TNetworkOptions cancelled;
    cancelled.AskAddress = [&offered](std::string& typed) {
        offered = typed;
        return false;
    };
    EXPECT_EQ(CreateNetworkSession(cancelled)->Open(false), TSessionResult::Connection);
    // The address outlives the session it was typed for, even though it was refused. This check
    // depends on the last row of the table above.
    EXPECT_EQ(offered, "::1");
    // The prompt inside the window, with no window to show it in.
    EXPECT_EQ(CreateNetworkSession()->Open(false), TSessionResult::Connection);

    // A second host on a port already taken.
    ASSERT_NO_FATAL_FAILURE(OpenHost(FailPort));
    // The fixture's host is still open and holds the port.
    std::unique_ptr<TSession> second = CreateNetworkSession(HostOn(HostPort));
    EXPECT_EQ(second->Open(true), TSessionResult::Create);
    EXPECT_EQ(second->LocalId(), -1);
}

TEST_F(EnetsessionTest, TheGamesSessionObjectShakesHandsOverIt)
{
    // The port is found free by a session of the test's own, then left for the game's host.
    ASSERT_NO_FATAL_FAILURE(OpenHost(HandshakePort));
    // Closed to free the port, whose number is then copied so that the two callbacks can capture
    // it by value.
    Host.reset();
    const uint16_t port = HostPort;
    TDPlayObj host([port] { return CreateNetworkSession(HostOn(port)); });
    TDPlayObj guest([port] { return CreateNetworkSession(GuestOf(port)); });
    ASSERT_EQ(host.Connect(true), "Success");

    std::atomic<bool> done(false);
    std::string joined;
    // Connect blocks while it looks for the host, so the guest runs on its own thread and the host
    // is polled here, as in Join.
    std::thread joining([&] {
        joined = guest.Connect(false);
        done = true;
    });
    bool hostReady = false;
    while (!done) {
        // Once PollHandshake has returned true it is not called again, because the or stops at the
        // first true operand.
        hostReady = hostReady || host.PollHandshake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    joining.join();
    ASSERT_EQ(joined, "Success");

    bool guestReady = false;
    // Either side may still be waiting for the other's part, so both are polled until both are
    // ready.
    for (int round = 0; round < PollRounds && !(hostReady && guestReady); round++) {
        hostReady = hostReady || host.PollHandshake();
        guestReady = guestReady || guest.PollHandshake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(hostReady);
    EXPECT_TRUE(guestReady);
    EXPECT_EQ(host.RemoteId, 2);
    EXPECT_EQ(guest.RemoteId, 1);

    // The guest's program ends: the host hears it at a receive.
    guest.Disconnect();
    for (int round = 0; round < PollRounds && !host.PeerLeft; round++) {
        // PeerLeft changes only when the host receives, so waiting without this call would not be
        // enough.
        host.Receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(host.PeerLeft);
}

} // namespace
