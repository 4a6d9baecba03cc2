#include "platform/Session.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cstring>

namespace {

// A loss ratio as a threshold on the generator's 32-bit output, so that the draw does not depend
// on the standard library's distributions.
uint64_t LossThreshold(double ratio)
{
    if (!(ratio > 0.0))
        return 0;
    if (ratio >= 1.0)
        return uint64_t(1) << 32;
    return uint64_t(ratio * 4294967296.0);
}

bool Arrived(uint32_t now, uint32_t due) { return int32_t(now - due) >= 0; }

} // namespace

class TLinkedSession : public TSession {
public:
    TLinkedSession(TSessionLink& link, int side) : Link(link), Side(side) {}

    bool Active() const override { return true; }

    void Send(const uint8_t* data, uint32_t size) override
    {
        Link.Sent++;
        uint64_t draw = Link.Random();
        if (draw < LossThreshold(Link.LossRatio)) {
            Link.Lost++;
            return;
        }
        uint32_t extra = 0;
        if (Link.ReorderMs > 0)
            extra = uint32_t(Link.Random() % (uint64_t(Link.ReorderMs) + 1));
        TSessionLink::TTransit transit;
        transit.Due = PlatformTicks() + Link.DelayMs + extra;
        if (data && size > 0)
            transit.Data.assign(data, data + size);
        // Kept in order of arrival; equal arrivals stay in the order they were sent.
        std::deque<TSessionLink::TTransit>& queue = Link.Transit[1 - Side];
        auto place = std::upper_bound(queue.begin(), queue.end(), transit.Due,
            [](uint32_t due, const TSessionLink::TTransit& other) { return int32_t(due - other.Due) < 0; });
        queue.insert(place, std::move(transit));
    }

    bool Receive(uint8_t* buffer, uint32_t capacity, uint32_t& size) override
    {
        std::deque<TSessionLink::TTransit>& queue = Link.Transit[Side];
        uint32_t now = PlatformTicks();
        while (!queue.empty() && Arrived(now, queue.front().Due)) {
            std::vector<uint8_t> data = std::move(queue.front().Data);
            queue.pop_front();
            if (data.size() > capacity)
                continue;
            size = uint32_t(data.size());
            if (size > 0)
                std::memcpy(buffer, data.data(), size);
            return true;
        }
        return false;
    }

private:
    TSessionLink& Link;
    int Side;
};

TSessionPair CreateSessionPair(TSessionLink& link)
{
    TSessionPair pair;
    pair.Host = std::make_unique<TLinkedSession>(link, 0);
    pair.Guest = std::make_unique<TLinkedSession>(link, 1);
    return pair;
}
