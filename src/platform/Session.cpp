/*
 * Joins two sessions in memory through a shared TSessionLink, which holds each side's open flag,
 * version and queue of messages on the way to it. Send may drop or delay a message, then Post
 * stamps it with a due time and puts it in the other side's queue; Receive takes from its own
 * queue what has come due. Opening the guest and closing either side post system notices the same
 * way. The host must open before the guest, and the link must outlive both sessions.
 */
#include "platform/Session.h"

#include "platform/Bytes.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

const int32_t HostPlayer = 1;
const int32_t GuestPlayer = 2;

// A loss ratio as a threshold on the generator's 32-bit output, so that the draw does not depend
// on the standard library's distributions.
uint64_t LossThreshold(double ratio)
{
    // Written as a negation so that NaN also gives 0, which loses nothing. A ratio of 0.25 gives
    // 1073741824, and draws below that are lost.
    if (!(ratio > 0.0))
        return 0;
    if (ratio >= 1.0)
        return uint64_t(1) << 32;
    return uint64_t(ratio * 4294967296.0);
}

// The signed difference survives the tick counter's wrap: with now 5 and due 0xFFFFFFFE it is 7,
// so the message has arrived. The two times must lie less than 2^31 ms apart.
bool Arrived(uint32_t now, uint32_t due) { return int32_t(now - due) >= 0; }

}  // namespace

class TLinkedSession : public TSession {
public:
    TLinkedSession(TSessionLink& link, int side) : Link(link), Side(side) {}
    ~TLinkedSession() override { Close(); }

    TSessionResult Open(bool host) override
    {
        if (Link.Open[Side])
            return TSessionResult::Success;
        if (host != (Side == 0))
            return host ? TSessionResult::Create : TSessionResult::Join;
        if (!host && (Link.Unreachable || !Link.Open[0]))
            return TSessionResult::NotFound;
        if (!host && Link.Versions[0] != Version)
            return TSessionResult::Join;
        Link.Open[Side] = true;
        Link.Versions[Side] = Version;
        if (!host)
            Notice(SessionMsgPlayerCreated);
        return TSessionResult::Success;
    }

    void Close() override
    {
        if (!Link.Open[Side])
            return;
        Link.Open[Side] = false;
        // Drops only what was bound for this side; messages it already sent stay in the other
        // queue, ahead of or among which the notice takes its place by due time.
        Link.Transit[Side].clear();
        Notice(SessionMsgPlayerDestroyed);
    }

    int32_t LocalId() const override { return Link.Open[Side] ? Id(Side) : -1; }

    void Send(int32_t to, const uint8_t* data, uint32_t size, bool guaranteed) override
    {
        if (!Link.Open[Side] || to != Id(1 - Side))
            return;
        Link.Sent++;
        uint32_t extra = 0;
        if (!guaranteed) {
            uint64_t draw = Link.Random();
            if (draw < LossThreshold(Link.LossRatio)) {
                Link.Lost++;
                return;
            }
            // The added delay runs from 0 to ReorderMs inclusive, so a later message with a
            // smaller draw can overtake this one.
            if (Link.ReorderMs > 0)
                extra = uint32_t(Link.Random() % (uint64_t(Link.ReorderMs) + 1));
        }
        Post(Id(Side), data, size, extra, guaranteed);
    }

    bool Receive(int32_t& from, std::vector<uint8_t>& message) override
    {
        std::deque<TSessionLink::TTransit>& queue = Link.Transit[Side];
        uint32_t now = PlatformTicks();
        while (!queue.empty() && Arrived(now, queue.front().Due)) {
            TSessionLink::TTransit transit = std::move(queue.front());
            queue.pop_front();
            // An oversized message is discarded without a word and the loop tries the next one
            // due.
            if (!Link.Open[Side] || transit.Data.size() > SessionMaxMessage)
                continue;
            from = transit.From;
            message = std::move(transit.Data);
            return true;
        }
        return false;
    }

private:
    static int32_t Id(int side) { return side == 0 ? HostPlayer : GuestPlayer; }

    // The other side hears that this side's player came or went.
    void Notice(uint32_t type)
    {
        if (!Link.Open[1 - Side])
            return;
        uint8_t notice[SessionSystemMessageSize];
        WriteU32(notice, type);
        WriteU32(notice + 4, uint32_t(Id(Side)));
        Post(SessionSystemId, notice, SessionSystemMessageSize, 0, true);
    }

    void Post(int32_t from, const uint8_t* data, uint32_t size, uint32_t extra, bool ordered)
    {
        TSessionLink::TTransit transit;
        transit.Due = PlatformTicks() + Link.DelayMs + extra;
        transit.From = from;
        if (data && size > 0)
            transit.Data.assign(data, data + size);
        // A guaranteed message never arrives before one sent ahead of it.
        uint32_t& last = Link.LastDue[1 - Side];
        if (ordered) {
            // Matters when DelayMs drops between sends: if the last guaranteed message is due at
            // 1100 and this one at 1030, it is moved to 1100, and upper_bound then places it
            // behind.
            if (int32_t(transit.Due - last) < 0 && !Link.Transit[1 - Side].empty())
                transit.Due = last;
            last = transit.Due;
        }
        // Kept in order of arrival; equal arrivals stay in the order they were sent.
        std::deque<TSessionLink::TTransit>& queue = Link.Transit[1 - Side];
        auto place = std::upper_bound(queue.begin(), queue.end(), transit.Due,
            [](uint32_t due, const TSessionLink::TTransit& other) { return int32_t(due - other.Due) < 0; });
        queue.insert(place, std::move(transit));
    }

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
