// The network session as the game polls it: one two-player session that a host creates and a
// guest joins, messages to the other player, and a receive that never waits. The real session sits
// on the network library; tests join two in-process.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The sender of system messages.
constexpr int32_t SessionSystemId = 0;
// A system message is its type as a 32-bit little-endian word, then the id of the player concerned.
constexpr uint32_t SessionMsgPlayerCreated = 3;
constexpr uint32_t SessionMsgPlayerDestroyed = 5;
constexpr uint32_t SessionSystemMessageSize = 8;
// Longer messages are dropped by the receiving side: the game's are at most 13 bytes.
constexpr uint32_t SessionMaxMessage = 256;

// How opening a session ended: success, or the step that failed.
enum class TSessionResult {
    Success,
    Startup,      // the network layer could not be set up
    Connections,  // the connection kinds could not be listed
    Connection,   // the connection could not be made ready (or the user cancelled it)
    Create,       // host: the session could not be created
    Search,       // guest: the search for sessions failed
    NotFound,     // guest: no session of this game answered
    Join,         // guest: the session refused the join
    Event,        // the local player's notification could not be made
    Player,       // the local player could not be made
};

class TSession {
public:
    virtual ~TSession() = default;
    // Creates the session and its local player (host), or finds a session of this game and joins
    // it (guest). May ask the user where the host is, and blocks until done.
    virtual TSessionResult Open(bool host) = 0;
    // Leaves the session: the other player is told that this one is gone. Closing twice is harmless.
    virtual void Close() = 0;
    // The local player, -1 while not open.
    virtual int32_t LocalId() const = 0;
    // A guaranteed message arrives once and in order among the guaranteed ones; the others may be
    // lost. Messages to anyone but the other player are dropped.
    virtual void Send(int32_t to, const uint8_t* data, uint32_t size, bool guaranteed) = 0;
    // The next message, never waiting: false when none is there. From SessionSystemId for the
    // notices of players joining and leaving.
    virtual bool Receive(int32_t& from, std::vector<uint8_t>& message) = 0;

    // The layout of the messages the game speaks, set before Open: a guest joins only a host of
    // the same, and is refused (Join) by any other.
    void SetVersion(uint8_t version) { Version = version; }
    uint8_t GetVersion() const { return Version; }

protected:
    uint8_t Version = 0;
};

struct TNetworkOptions {
    // 0: the game's own port.
    uint16_t Port = 0;
    // Asks the user where the host is ("name", "address" or either with ":port"); false when the
    // user cancels. Empty: the prompt inside the game's window.
    std::function<bool(std::string& address)> AskAddress;
    // How long a guest looks for the host; 0: the usual time.
    uint32_t SearchMs = 0;
};

// The session over the network.
std::unique_ptr<TSession> CreateNetworkSession(const TNetworkOptions& options = TNetworkOptions());

// The line between the two sessions of a pair. Its settings are read at every send, so a test
// may change them at any time; everything is drawn from Seed, so a run repeats exactly. The
// guaranteed messages and the notices are never lost and keep their order.
class TSessionLink {
public:
    explicit TSessionLink(uint32_t seed = 1) : Seed(seed), Random(seed) {}

    // Share of the unguaranteed messages lost, 0..1.
    double LossRatio = 0.0;
    // Time on the platform clock from send to arrival, ms.
    uint32_t DelayMs = 0;
    // Up to this many ms added at random to each unguaranteed message's delay, which lets later
    // messages overtake earlier ones.
    uint32_t ReorderMs = 0;
    // A host that is not reached: the guest's Open answers NotFound.
    bool Unreachable = false;
    const uint32_t Seed;

    // Messages sent and lost so far, both directions.
    uint32_t Sent = 0;
    uint32_t Lost = 0;

private:
    friend class TLinkedSession;
    struct TTransit {
        uint32_t Due;
        int32_t From;
        std::vector<uint8_t> Data;
    };
    std::mt19937 Random;
    // Indexed by the receiving side.
    std::deque<TTransit> Transit[2];
    // Which sides have opened and not closed, and the version each opened with.
    bool Open[2] = {false, false};
    uint8_t Versions[2] = {0, 0};
    // Raised by a guaranteed message, so that none overtakes another.
    uint32_t LastDue[2] = {0, 0};
};

struct TSessionPair {
    std::unique_ptr<TSession> Host;
    std::unique_ptr<TSession> Guest;
};

// Two sessions joined through link, which must outlive them. The host's player is 1, the guest's 2;
// neither is open yet.
TSessionPair CreateSessionPair(TSessionLink& link);
