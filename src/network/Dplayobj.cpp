/*
 * Runs a two-machine session from connecting to polling for messages. Connect builds a fresh
 * session and takes the local player's id from it; PollHandshake then swaps a ping and a pong
 * until RemoteId names the peer. From there Send and Receive carry the game's messages, and
 * further polls of the handshake wait for a rematch instead. Everything received passes through
 * the single Buffer, so one message must be used before the next is taken.
 */
#include "network/Dplayobj.h"

#include "shell/Globals.h"
#include "shell/Tscene.h"

#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Session.h"

namespace {

// Set-up messages carry bit 30 in their id; a lock-step key message never does.
const uint32_t SetUpBit = 0x40000000;

const char* ResultText(TSessionResult result)
{
    switch (result) {
    case TSessionResult::Success: return "Success";
    case TSessionResult::Startup: return "CoCreateInstance_Error";
    case TSessionResult::Connections: return "EnumConnections_Error";
    case TSessionResult::Connection: return "InitializeConnection_Error";
    case TSessionResult::Create: return "Open_Error";
    case TSessionResult::Search: return "EnumSessions_Error";
    case TSessionResult::NotFound: return "Find not Session";
    case TSessionResult::Join: return "OpenJoin_Error";
    case TSessionResult::Event: return "CreateEvent_Error";
    case TSessionResult::Player: return "CreatePlayer_Error";
    }
    // Reached only by a value outside the list.
    return "CreatePlayer_Error";
}

}  // namespace

// An empty maker is replaced here, so Connect can call Maker without testing it.
TDPlayObj::TDPlayObj(TSessionMaker maker)
    : Maker(maker ? std::move(maker) : TSessionMaker([] { return CreateNetworkSession(); }))
{
}

TDPlayObj::~TDPlayObj() { Disconnect(); }

std::string TDPlayObj::Connect(bool host)
{
    Host = host;
    // A session left from an earlier call is closed before its replacement is made.
    Disconnect();
    Play = Maker();
    if (!Play)
        return ResultText(TSessionResult::Startup);
    // A peer of another message layout is refused here, rather than met in a lock-step that
    // would drop all its input.
    Play->SetVersion(NetLayoutVersion);
    TSessionResult result = Play->Open(host);
    // An open session without a local player is useless, so it counts as a failure: Success with a
    // LocalId of -1 is reported as "CreatePlayer_Error".
    if (result != TSessionResult::Success || Play->LocalId() < 0) {
        Disconnect();
        return ResultText(result == TSessionResult::Success ? TSessionResult::Player : result);
    }
    SessionOpen = host;
    LocalId = Play->LocalId();
    Active = true;
    return ResultText(TSessionResult::Success);
}

void TDPlayObj::Disconnect()
{
    if (Play)
        Play->Close();
    Play.reset();
    LocalId = -1;
    Active = false;
    SessionOpen = false;
}

bool TDPlayObj::Take(int32_t& from)
{
    return Play && Play->Receive(from, Buffer);
}

// Null does not prove that the queue is empty: a session notice or a stranger's message is taken
// and dropped with the same answer. The pointer leads into Buffer, which the next Take overwrites.
const uint8_t* TDPlayObj::Receive(uint32_t* size)
{
    if (size)
        *size = 0;
    if (!Active)
        return nullptr;
    int32_t from = SessionSystemId;
    if (!Take(from))
        return nullptr;
    if (from == SessionSystemId) {
        if (Buffer.size() >= 4 && ReadU32(Buffer.data()) == SessionMsgPlayerDestroyed)
            PeerLeft = true;
        return nullptr;
    }
    // Only the peer's messages reach the game: a player the handshake did not name is not heard.
    if (RemoteId >= 0 && from != RemoteId)
        return nullptr;
    if (size)
        *size = uint32_t(Buffer.size());
    return Buffer.data();
}

void TDPlayObj::SendId(uint32_t id, int32_t to)
{
    if (!Play)
        return;
    // Lowest byte first, as ReadU32 expects: NetMsgPing goes out as 01 00 00 40.
    uint8_t bytes[NetPingSize] = {uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
    Play->Send(to, bytes, NetPingSize, true);
}

void TDPlayObj::Send(const uint8_t* bytes, int32_t length)
{
    if (!Active || !Play || !bytes || length <= 0)
        return;
    // Departs: A lost set-up message is never sent again and would leave both machines waiting for it; the
    // lock-step's records and resend requests are asked for again when lost.
    uint32_t id = length >= 4 ? ReadU32(bytes) : 0;
    // NetMsgResend has bit 30 too and needs its own exception. A message under four bytes has id 0
    // here and goes unguaranteed.
    bool guaranteed = (id & SetUpBit) != 0 && id != NetMsgResend;
    Play->Send(RemoteId, bytes, uint32_t(length), guaranteed);
}

// The side told of a new player notes the time and pings it; the other side learns its peer from
// the ping and answers; the pong then names the peer to the first side. Each side gets true once,
// on the message that set its RemoteId.
bool TDPlayObj::PollHandshake()
{
    if (!Active)
        return false;
    if (LocalId >= 0 && RemoteId >= 0)
        return PollRematch();
    int32_t from = SessionSystemId;
    if (!Take(from))
        return false;
    if (from != SessionSystemId) {
        if (Buffer.size() != NetPingSize)
            return false;
        uint32_t id = ReadU32(Buffer.data());
        if (id == NetMsgPing) {
            RemoteId = from;
            SendId(NetMsgPong, from);
            return true;
        }
        if (id == NetMsgPong) {
            RemoteId = from;
            // Latency held the send time until now: sent at 5000 and answered at 5040 leaves 40.
            Latency = PlatformTicks() - Latency;
            return true;
        }
        return false;
    }
    if (Buffer.size() >= SessionSystemMessageSize && ReadU32(Buffer.data()) == SessionMsgPlayerCreated) {
        Latency = PlatformTicks();
        SendId(NetMsgPing, int32_t(ReadU32(Buffer.data() + 4)));
    }
    return false;
}

// Sends this side's rematch message once per request, then takes one message. Any other message
// that arrives here is dropped.
bool TDPlayObj::PollRematch()
{
    if (Rematch) {
        SendId(NetMsgPong, RemoteId);
        Rematch = false;
    }
    uint32_t size = 0;
    const uint8_t* message = Receive(&size);
    return message && size == NetPingSize && ReadU32(message) == NetMsgPong;
}

bool NetworkActive() { return DPlay && DPlay->Active; }

bool NetworkHost() { return DPlay && DPlay->Host; }
