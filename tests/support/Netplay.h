// Network play for tests: session doubles and a connected DPlay over a session the test keeps.
#pragma once
#include "network/Dplayobj.h"
#include "platform/Session.h"
#include "shell/Globals.h"

#include <memory>
#include <vector>

// The player ids the doubles use: this machine 1, the peer 2.
constexpr int32_t TestLocalId = 1;
constexpr int32_t TestPeerId = 2;

// A session that is open at once and hears nothing; doubles override what they need.
class TTestSession : public TSession {
public:
    TSessionResult Open(bool) override { return TSessionResult::Success; }
    void Close() override {}
    int32_t LocalId() const override { return TestLocalId; }
    void Send(int32_t, const uint8_t*, uint32_t, bool) override {}
    bool Receive(int32_t&, std::vector<uint8_t>&) override { return false; }
};

// Hands the calls on to a session the test owns.
class TSessionRef : public TSession {
public:
    explicit TSessionRef(TSession& target) : Target(target) {}
    TSessionResult Open(bool host) override
    {
        Target.SetVersion(Version);
        return Target.Open(host);
    }
    void Close() override { Target.Close(); }
    int32_t LocalId() const override { return Target.LocalId(); }
    void Send(int32_t to, const uint8_t* data, uint32_t size, bool guaranteed) override
    {
        Target.Send(to, data, size, guaranteed);
    }
    bool Receive(int32_t& from, std::vector<uint8_t>& message) override { return Target.Receive(from, message); }

private:
    TSession& Target;
};

// A DPlay that is connected through session with the handshake done: the peer is remoteId.
inline std::unique_ptr<TDPlayObj> ConnectedPlay(TSession& session, bool host, int32_t remoteId = TestPeerId)
{
    std::unique_ptr<TDPlayObj> play(new TDPlayObj([&session] { return std::make_unique<TSessionRef>(session); }));
    play->Connect(host);
    play->RemoteId = remoteId;
    return play;
}
