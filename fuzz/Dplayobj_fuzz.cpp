// Whatever the line brings before and after the handshake: system notices and player messages of
// any size from any sender. The session object must hand on only the peer's messages, whole.
#include "network/Dplayobj.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "shell/Globals.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

struct TArrival {
    int32_t From;
    std::vector<uint8_t> Data;
};

class TFuzzSession : public TSession {
public:
    explicit TFuzzSession(std::deque<TArrival>& inbox) : Inbox(inbox) {}
    TSessionResult Open(bool) override { return TSessionResult::Success; }
    void Close() override {}
    int32_t LocalId() const override { return 1; }
    void Send(int32_t, const uint8_t* data, uint32_t size, bool) override
    {
        if (!data || size == 0 || size > SessionMaxMessage)
            std::abort();
    }
    bool Receive(int32_t& from, std::vector<uint8_t>& message) override
    {
        if (Inbox.empty())
            return false;
        from = Inbox.front().From;
        message = Inbox.front().Data;
        Inbox.pop_front();
        return true;
    }

private:
    std::deque<TArrival>& Inbox;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TFakeClock clock(0xFFFFFF00u);
    SetClockSource(&clock);
    std::deque<TArrival> inbox;
    TDPlayObj play([&inbox] { return std::unique_ptr<TSession>(new TFuzzSession(inbox)); });
    play.Connect((data[0] & 1) != 0);
    play.Rematch = (data[0] & 2) != 0;

    // Each step: a head (sender in the low two bits: 0 the session, else a player 1..3; length in
    // the rest), then the message; even steps poll the handshake, odd ones receive.
    size_t at = 1;
    bool destroyed = false;
    for (int step = 0; at < size; step++) {
        uint8_t head = data[at++];
        size_t length = head >> 2;
        if (length > size - at)
            length = size - at;
        TArrival arrival{int32_t(head & 3), std::vector<uint8_t>(data + at, data + at + length)};
        at += length;
        if (arrival.From == SessionSystemId && length >= 4 && ReadU32(arrival.Data.data()) == SessionMsgPlayerDestroyed)
            destroyed = true;
        inbox.push_back(arrival);
        clock.Advance(7);

        if (step % 2 == 0) {
            play.PollHandshake();
            continue;
        }
        uint32_t got = 0;
        const uint8_t* message = play.Receive(&got);
        if (message && (got != play.Buffer.size() || got > SessionMaxMessage))
            std::abort();
        if (!message && got != 0)
            std::abort();
        if (play.PeerLeft && !destroyed)
            std::abort();
    }
    SetClockSource(nullptr);
    return 0;
}
