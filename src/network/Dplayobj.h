// The network session of a two-machine game: the host creates it, the guest joins it, and once
// connected it serves every further game until the program ends. Messages go to the one peer and
// are taken one per call by polling.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSession;

// The set-up messages: a 32-bit id, then the fields, all little-endian. Their ids have bit 30 set,
// which a lock-step key message never has.
constexpr uint32_t NetMsgPing = 0x40000001;
constexpr uint32_t NetMsgPong = 0x40000002;
constexpr uint32_t NetMsgStageSetup = 0x40000003;  // start-stage index, input rate
constexpr uint32_t NetMsgStartItems = 0x40000004;  // crystal count of each player
constexpr uint32_t NetMsgStageSeed = 0x40000005;   // seed, difficulty
constexpr uint32_t NetMsgResend = 0x40000006;      // frame number: the peer asks for that record again
constexpr uint32_t NetPingSize = 4;
constexpr uint32_t NetStageSetupSize = 12;
constexpr uint32_t NetStartItemsSize = 8;
constexpr uint32_t NetStageSeedSize = 12;
constexpr uint32_t NetResendSize = 8;

using TSessionMaker = std::function<std::unique_ptr<TSession>()>;

class TDPlayObj {
public:
    // maker makes the session at every connect: the network's own unless a test gives another.
    explicit TDPlayObj(TSessionMaker maker = TSessionMaker());
    ~TDPlayObj();
    TDPlayObj(const TDPlayObj&) = delete;
    TDPlayObj& operator=(const TDPlayObj&) = delete;

    // "Success", or the name of the step that failed.
    std::string Connect(bool host);
    void Disconnect();
    // True once the peer is known (the first time) or its rematch message came (later).
    bool PollHandshake();
    bool PollRematch();
    // To the peer, when connected. Set-up messages are sent guaranteed; the lock-step's own messages
    // are not, as it asks again for what it misses.
    void Send(const uint8_t* bytes, int32_t length);
    // The next message of the peer, valid until the next receive; null when none. size: its length.
    const uint8_t* Receive(uint32_t* size = nullptr);

    std::unique_ptr<TSession> Play;  // null when not connected
    bool Active = false;             // connected: the local player exists
    bool Host = false;               // this machine created the session
    bool SessionOpen = false;        // the session was created here and must be closed
    bool PeerLeft = false;           // a player of the session is gone; never cleared
    bool Rematch = false;            // send the rematch message at the next handshake poll
    int32_t LocalId = -1;
    int32_t RemoteId = -1;        // -1 until the first handshake
    std::vector<uint8_t> Buffer;  // the last message received
    uint32_t Latency = 0;         // host: the ping's send time, then the round trip in ms

private:
    // One message of any sender: false when none. from is 0 for the session's own notices.
    bool Take(int32_t& from);
    void SendId(uint32_t id, int32_t to);

    TSessionMaker Maker;
};

// A network game: DPlay exists and is connected.
bool NetworkActive();
// This machine created the session: its input plays player 2.
bool NetworkHost();
