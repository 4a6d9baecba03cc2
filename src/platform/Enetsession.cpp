#include "platform/Session.h"

#include "platform/Bytes.h"
#include "platform/Prompt.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// In the dynamic range, where no registered service sits.
const uint16_t GamePort = 52417;
// Carried as the connect data with the version of the game's messages in the low byte: a host
// only takes guests of this game that speak its messages. (The first version sent "LMV1".)
const uint32_t ApplicationId = 0x4C4D5600;
const uint32_t ApplicationMask = 0xFFFFFF00;
const uint32_t DefaultSearchMs = 5000;

const int32_t HostPlayer = 1;
const int32_t GuestPlayer = 2;

// The set-up messages keep their order on a reliable channel; the lock-step's input goes
// unsequenced on another; the host's welcome has a channel of its own, so it never reaches the game.
const enet_uint8 ReliableChannel = 0;
const enet_uint8 UnsequencedChannel = 1;
const enet_uint8 ControlChannel = 2;
const size_t ChannelCount = 3;

// The host keeps a few slots beyond its one guest, so that a machine arriving while the guest is
// there is told no instead of never hearing an answer.
const size_t HostSlots = 4;
// Why the host sent a connection away, as the disconnect data.
const enet_uint32 RefusedFull = 1;
const enet_uint32 RefusedOtherGame = 2;
const enet_uint32 RefusedOtherVersion = 3;

// A peer that stops answering is given up after this long (ENet's own lower bound stays).
const enet_uint32 PeerTimeoutMaxMs = 10000;
// The guest's wait is cut into slices so that the deadline is met even while packets keep coming.
const enet_uint32 SearchSliceMs = 50;

// Messages taken in one service; more make the queue grow.
const size_t InitialQueue = 32;

const uint32_t PortLimit = 65535;

// ENet is set up once for the whole run; false when it cannot be.
bool StartEnet()
{
    static int state = 0;
    if (state == 0) {
        state = enet_initialize() == 0 ? 1 : -1;
        if (state > 0)
            std::atexit(enet_deinitialize);
    }
    return state > 0;
}

// "name", "address", either with ":port"; false for text that names no host and port.
bool ParseAddress(const std::string& text, uint16_t defaultPort, std::string& name, uint16_t& port)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        begin++;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        end--;
    const std::string trimmed = text.substr(begin, end - begin);
    const size_t colon = trimmed.find(':');
    name = trimmed.substr(0, colon);
    port = defaultPort;
    if (colon != std::string::npos) {
        const std::string digits = trimmed.substr(colon + 1);
        if (digits.empty() || digits.size() > 5)
            return false;
        uint32_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + uint32_t(c - '0');
        }
        if (value == 0 || value > PortLimit)
            return false;
        port = uint16_t(value);
    }
    return !name.empty();
}

// The address typed last in this run, offered again.
std::string LastAddress;

bool AskInWindow(std::string& address)
{
    return PromptLine("Link to session", "Host (name or address, optionally :port)", address);
}

}  // namespace

class TEnetSession : public TSession {
public:
    explicit TEnetSession(const TNetworkOptions& options) : Options(options), Queue(InitialQueue) {}
    ~TEnetSession() override { Close(); }

    TSessionResult Open(bool host) override
    {
        if (Host)
            return TSessionResult::Success;
        if (!StartEnet())
            return TSessionResult::Startup;
        return host ? OpenHost() : OpenGuest();
    }

    void Close() override
    {
        if (!Host)
            return;
        if (Peer) {
            // What is still queued goes out before the leave notice, which goes at once: nobody
            // services this host afterwards.
            enet_host_flush(Host);
            enet_peer_disconnect(Peer, 0);
            enet_host_flush(Host);
            Peer = nullptr;
        }
        enet_host_destroy(Host);
        Host = nullptr;
        Local = -1;
        Remote = -1;
        Head = 0;
        Count = 0;
    }

    int32_t LocalId() const override { return Local; }

    void Send(int32_t to, const uint8_t* data, uint32_t size, bool guaranteed) override
    {
        if (!Peer || to != Remote || (!data && size > 0))
            return;
        ENetPacket* packet = enet_packet_create(data, size,
            guaranteed ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        if (!packet)
            return;
        if (enet_peer_send(Peer, guaranteed ? ReliableChannel : UnsequencedChannel, packet) != 0) {
            enet_packet_destroy(packet);
            return;
        }
        // Out now rather than at the next poll, which may be a frame away or never come.
        enet_host_flush(Host);
    }

    bool Receive(int32_t& from, std::vector<uint8_t>& message) override
    {
        if (!Host)
            return false;
        if (Count == 0) {
            ENetEvent event;
            int got = enet_host_service(Host, &event, 0);
            while (got > 0) {
                Handle(event);
                got = enet_host_check_events(Host, &event);
            }
        }
        if (Count == 0)
            return false;
        const TIncoming& incoming = Queue[Head];
        from = incoming.From;
        message.assign(incoming.Data, incoming.Data + incoming.Size);
        Head = (Head + 1) % Queue.size();
        Count--;
        return true;
    }

private:
    struct TIncoming {
        int32_t From;
        uint32_t Size;
        uint8_t Data[SessionMaxMessage];
    };

    TSessionResult OpenHost()
    {
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = Options.Port != 0 ? Options.Port : GamePort;
        Host = enet_host_create(&address, HostSlots, ChannelCount, 0, 0);
        if (!Host)
            return TSessionResult::Create;
        Local = HostPlayer;
        Remote = GuestPlayer;
        return TSessionResult::Success;
    }

    TSessionResult OpenGuest()
    {
        std::string typed = LastAddress;
        const bool answered = Options.AskAddress ? Options.AskAddress(typed) : AskInWindow(typed);
        if (!answered)
            return TSessionResult::Connection;
        LastAddress = typed;

        std::string name;
        ENetAddress address;
        if (!ParseAddress(typed, Options.Port != 0 ? Options.Port : GamePort, name, address.port))
            return TSessionResult::Search;
        if (enet_address_set_host(&address, name.c_str()) != 0)
            return TSessionResult::Search;

        // One slot: nobody but the host can reach this machine's session.
        Host = enet_host_create(nullptr, 1, ChannelCount, 0, 0);
        if (!Host)
            return TSessionResult::Connection;
        Peer = enet_host_connect(Host, &address, ChannelCount, JoinWord());
        if (!Peer) {
            Abandon();
            return TSessionResult::Connection;
        }
        Local = GuestPlayer;
        Remote = HostPlayer;

        // Connected is not joined: the host may still send this machine away, or welcome it.
        const uint32_t searchMs = Options.SearchMs != 0 ? Options.SearchMs : DefaultSearchMs;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(searchMs);
        bool connected = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                break;
            const enet_uint32 slice = left < SearchSliceMs ? enet_uint32(left) : SearchSliceMs;
            ENetEvent event;
            const int got = enet_host_service(Host, &event, slice);
            if (got < 0)
                break;
            if (got == 0 || event.peer != Peer) {
                if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
                continue;
            }
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                connected = true;
                enet_peer_timeout(Peer, 0, 0, PeerTimeoutMaxMs);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                Peer = nullptr;
                Abandon();
                return connected ? TSessionResult::Join : TSessionResult::NotFound;
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                const bool welcome = event.channelID == ControlChannel && event.packet->dataLength == 4 && ReadU32(event.packet->data) == JoinWord();
                if (event.channelID != ControlChannel)
                    Keep(event.packet);
                enet_packet_destroy(event.packet);
                if (welcome)
                    return TSessionResult::Success;
            }
        }
        Abandon();
        return TSessionResult::NotFound;
    }

    // The guest's session that never came about.
    void Abandon()
    {
        if (Peer)
            enet_peer_disconnect_now(Peer, 0);
        Peer = nullptr;
        if (Host)
            enet_host_destroy(Host);
        Host = nullptr;
        Local = -1;
        Remote = -1;
        Head = 0;
        Count = 0;
    }

    void Handle(ENetEvent& event)
    {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (Local == HostPlayer)
                Admit(event.peer, event.data);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (event.peer == Peer && event.channelID != ControlChannel)
                Keep(event.packet);
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (event.peer == Peer) {
                Peer = nullptr;
                Notice(SessionMsgPlayerDestroyed, Remote);
            }
            break;
        default:
            break;
        }
    }

    uint32_t JoinWord() const { return ApplicationId | Version; }

    // The host takes one guest of this game and version and sends every other connection away; the
    // guest hears that it was not joined, never waits.
    void Admit(ENetPeer* peer, enet_uint32 data)
    {
        if (data != JoinWord() || Peer) {
            enet_uint32 reason = RefusedFull;
            if ((data & ApplicationMask) != ApplicationId)
                reason = RefusedOtherGame;
            else if (data != JoinWord())
                reason = RefusedOtherVersion;
            enet_peer_disconnect(peer, reason);
            return;
        }
        uint8_t welcome[4];
        WriteU32(welcome, JoinWord());
        ENetPacket* packet = enet_packet_create(welcome, sizeof welcome, ENET_PACKET_FLAG_RELIABLE);
        if (!packet || enet_peer_send(peer, ControlChannel, packet) != 0) {
            if (packet)
                enet_packet_destroy(packet);
            enet_peer_disconnect(peer, RefusedFull);
            return;
        }
        Peer = peer;
        enet_peer_timeout(Peer, 0, 0, PeerTimeoutMaxMs);
        Notice(SessionMsgPlayerCreated, Remote);
    }

    // A message of the peer; longer ones than the game ever sends are not.
    void Keep(const ENetPacket* packet)
    {
        if (packet->dataLength > SessionMaxMessage)
            return;
        TIncoming& incoming = Push();
        incoming.From = Remote;
        incoming.Size = uint32_t(packet->dataLength);
        if (packet->dataLength > 0)
            std::memcpy(incoming.Data, packet->data, packet->dataLength);
    }

    void Notice(uint32_t type, int32_t player)
    {
        TIncoming& incoming = Push();
        incoming.From = SessionSystemId;
        incoming.Size = SessionSystemMessageSize;
        WriteU32(incoming.Data, type);
        WriteU32(incoming.Data + 4, uint32_t(player));
    }

    TIncoming& Push()
    {
        if (Count == Queue.size()) {
            // Only a burst larger than any before: the ring doubles, oldest first.
            std::vector<TIncoming> larger(Queue.size() * 2);
            for (size_t i = 0; i < Count; i++)
                larger[i] = Queue[(Head + i) % Queue.size()];
            Queue.swap(larger);
            Head = 0;
        }
        TIncoming& slot = Queue[(Head + Count) % Queue.size()];
        Count++;
        return slot;
    }

    TNetworkOptions Options;
    ENetHost* Host = nullptr;
    // The guest's host, or the host's guest once admitted; null when there is none.
    ENetPeer* Peer = nullptr;
    int32_t Local = -1;
    int32_t Remote = -1;
    // Messages taken from ENet and not handed out yet, a ring from Head.
    std::vector<TIncoming> Queue;
    size_t Head = 0;
    size_t Count = 0;
};

std::unique_ptr<TSession> CreateNetworkSession(const TNetworkOptions& options)
{
    return std::make_unique<TEnetSession>(options);
}
