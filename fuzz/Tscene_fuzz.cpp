// Whatever arrives on the line during a synchronised screen: each step hands the screen at most
// one message of any size and lets the clock run on, and the lock-step must keep its bounds and
// send only well-formed messages.
#include "network/Dplayobj.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "shell/Globals.h"
#include "shell/Tscene.h"
#include "world/Gameobj.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const uint32_t Tags[3] = {NetPhaseSelect, NetPhaseOddStage, NetPhaseEvenStage};
// Clock steps by the top three bits of a step's head: within a period, past it, past the silence.
const uint32_t Advances[8] = {0, 1, 5, 16, 17, 50, 400, 2100};
const uint32_t MaxMessage = 31;

class TFuzzSession : public TSession {
public:
    TSessionResult Open(bool) override { return TSessionResult::Success; }
    void Close() override {}
    int32_t LocalId() const override { return 1; }

    void Send(int32_t, const uint8_t* data, uint32_t size, bool) override
    {
        if (size == NetKeyMessageSize) {
            uint32_t word = ReadU32(data);
            // The earlier records the message carries go back to frame 1 at most.
            if ((word & ~NetFrameMask) != Tag || (word & NetFrameMask) == 0 || data[6] > NetEarlierRecords
                || data[6] >= (word & NetFrameMask))
                std::abort();
        } else if (size != NetResendSize || ReadU32(data) != NetMsgResend) {
            std::abort();
        }
    }

    bool Receive(int32_t& from, std::vector<uint8_t>& message) override
    {
        if (!Waiting)
            return false;
        Waiting = false;
        from = 2;
        message.assign(Message, Message + Length);
        return true;
    }

    uint32_t Tag = 0;
    bool Waiting = false;
    uint8_t Message[MaxMessage];
    uint32_t Length = 0;
};

class TFuzzScene : public TScene {
public:
    void Init(int32_t tag) override
    {
        NetSyncOff = 0;
        PhaseTag = uint32_t(tag);
    }
    int32_t Frame() override { return 1; }
    void GetInput(TNetInput& input) override
    {
        input.Local[0] = uint8_t(Count);
        input.Local[1] = uint8_t(Count >> 3);
        Count++;
    }
    uint32_t Count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte: the phase, and a start close enough to the clock's wrap to cross it.
    TFakeClock clock(0xFFFFFFFFu - uint32_t(data[0] >> 2) * 700u);
    SetClockSource(&clock);
    TGameObj world;
    GameObj = &world;
    TDPlayObj play([] { return std::unique_ptr<TSession>(new TFuzzSession); });
    play.Connect(true);
    play.RemoteId = 2;
    TFuzzSession& session = static_cast<TFuzzSession&>(*play.Play);
    session.Tag = Tags[data[0] % 3];
    DPlay = &play;

    TFuzzScene scene;
    scene.Init(int32_t(session.Tag));
    // Each step: a head (length in the low five bits, 0 = nothing arrives; clock step above),
    // then the message.
    size_t at = 1;
    while (at < size) {
        uint8_t head = data[at++];
        uint32_t length = head & MaxMessage;
        if (length > size - at)
            length = uint32_t(size - at);
        std::memcpy(session.Message, data + at, length);
        session.Length = length;
        session.Waiting = length > 0;
        at += length;
        clock.Advance(Advances[head >> 5]);

        int32_t before = scene.FrameCount;
        scene.Run(nullptr);
        if (scene.FrameCount != before && scene.FrameCount != before + 1)
            std::abort();
        if (world.FrameSkip < 0 || world.FrameSkip > 6)
            std::abort();
        // The world counts skipped frames down as they pass.
        if (world.FrameSkip > 0 && scene.FrameCount != before)
            world.FrameSkip--;
        int32_t localUsed = 0;
        for (const TNetInput& entry : scene.LocalPending)
            localUsed += entry.FrameNo != 0;
        if (localUsed > 30)
            std::abort();
        for (const TNetInput& entry : scene.RemotePending) {
            if (entry.FrameNo != 0 && (entry.FrameNo < scene.FrameCount || entry.FrameNo > scene.FrameCount + 120))
                std::abort();
        }
    }

    DPlay = nullptr;
    GameObj = nullptr;
    SetClockSource(nullptr);
    return 0;
}
