// The network session as the game polls it: unguaranteed messages to the one peer and a receive
// that never waits. The real session sits on the network library; tests join two in-process.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

class TSession {
public:
    virtual ~TSession() = default;
    // Connected, with the peer known.
    virtual bool Active() const = 0;
    // Unguaranteed: the message may be lost on the way.
    virtual void Send(const uint8_t* data, uint32_t size) = 0;
    // One message per call into buffer; false when none is waiting. A message longer than
    // capacity is dropped.
    virtual bool Receive(uint8_t* buffer, uint32_t capacity, uint32_t& size) = 0;
};

// The line between the two sessions of a pair. Its settings are read at every send, so a test
// may change them at any time; everything is drawn from Seed, so a run repeats exactly.
class TSessionLink {
public:
    explicit TSessionLink(uint32_t seed = 1) : Seed(seed), Random(seed) {}

    // Share of the messages lost, 0..1.
    double LossRatio = 0.0;
    // Time on the platform clock from send to arrival, ms.
    uint32_t DelayMs = 0;
    // Up to this many ms added at random to each message's delay, which lets later messages
    // overtake earlier ones.
    uint32_t ReorderMs = 0;
    const uint32_t Seed;

    // Messages sent and lost so far, both directions.
    uint32_t Sent = 0;
    uint32_t Lost = 0;

private:
    friend class TLinkedSession;
    struct TTransit {
        uint32_t Due;
        std::vector<uint8_t> Data;
    };
    std::mt19937 Random;
    // Indexed by the receiving side.
    std::deque<TTransit> Transit[2];
};

struct TSessionPair {
    std::unique_ptr<TSession> Host;
    std::unique_ptr<TSession> Guest;
};

// Two active sessions joined through link, which must outlive them.
TSessionPair CreateSessionPair(TSessionLink& link);
