#include "shell/Tscene.h"

#include "network/Dplayobj.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"

namespace {

// Unreleased local records at most; sampling pauses beyond, so the peer is never far behind.
const int32_t MaxLocalWaiting = 30;
// A record further ahead than this cannot be the peer's, which is at most 30 frames ahead.
const int32_t MaxFramesAhead = 120;
const uint32_t ResendSilenceMs = 2000;
// The input rate as it enters the sampling period: a rate of 0 would divide by zero, one above
// 1000 would give a period of 0.
const int32_t MinResolution = 20;
const int32_t MaxResolution = 1000;
const int32_t MaxFrameSkip = 6;
const float CatchUpBias = 1.6f;
const uint8_t InputBitsMask = uint8_t(~NetSameAsPrevious);

// The millisecond clock wraps every 49 days: a plain comparison would stall the game there.
bool After(uint32_t now, uint32_t time) { return int32_t(now - time) > 0; }

int32_t UsedEntries(const TNetInput (&list)[NetPendingSize])
{
    int32_t used = 0;
    for (const TNetInput& entry : list) {
        if (entry.FrameNo != 0)
            used++;
    }
    return used;
}

bool SameInput(uint8_t byte0, uint8_t byte1, const uint8_t (&other)[2])
{
    return byte0 == other[0] && (byte1 & InputBitsMask) == (other[1] & InputBitsMask);
}

} // namespace

uint32_t StagePhaseTag(int32_t stageNo) { return stageNo % 2 != 0 ? NetPhaseOddStage : NetPhaseEvenStage; }

void WriteNetKeyMessage(const TNetKeyMessage& message, uint8_t (&bytes)[NetKeyMessageSize])
{
    WriteU32(bytes, message.Word);
    bytes[4] = message.Input[0];
    bytes[5] = message.Input[1];
}

bool ReadNetKeyMessage(const uint8_t* bytes, uint32_t size, TNetKeyMessage& message)
{
    if (!bytes || size != NetKeyMessageSize)
        return false;
    message.Word = ReadU32(bytes);
    message.Input[0] = bytes[4];
    message.Input[1] = bytes[5];
    return true;
}

TScene::TScene()
    : Window(nullptr), FrameCount(0), NetSyncOff(1), LastReceive(0), Input(), History(), LocalPending(),
      RemotePending(), NextSample(0), LastRelease(0), NextLocalFrame(1), PhaseTag(0)
{
}

TScene::~TScene() = default;

void TScene::LoadResources() {}

void TScene::GetInput(TNetInput&) {}

void TScene::Restore() { LoadResources(); }

int32_t TScene::Run(TPlatformWindow* window)
{
    Window = window;
    if (NetSync())
        return 0;
    FrameCount++;
    RandomLogFrame = FrameCount;
    return Frame();
}

int32_t TScene::FindFrame(const TNetInput (&list)[NetPendingSize], int32_t frameNo)
{
    for (int32_t i = 0; i < NetPendingSize; i++) {
        if (list[i].FrameNo == frameNo)
            return i;
    }
    return -1;
}

bool TScene::NetSync()
{
    // Without a world there is no input rate to pace by and no catch-up count to set.
    if (NetSyncOff || !NetworkActive() || !GameObj)
        return false;

    int32_t resolution = GameObj->FrameResolution;
    if (resolution < MinResolution)
        resolution = MinResolution;
    if (resolution > MaxResolution)
        resolution = MaxResolution;
    uint32_t period = uint32_t(1000 / resolution);

    int32_t localUsed = UsedEntries(LocalPending);
    int32_t remoteUsed = UsedEntries(RemotePending);

    // One reading for the whole step, so that every comparison below sees the same moment.
    uint32_t now = PlatformTicks();
    // NextSample 0 is a screen that has not sampled yet: due at once wherever the clock stands.
    if (NextSample == 0 || After(now, NextSample) || (localUsed == 0 && remoteUsed >= 2)) {
        NextSample = now + period;
        SampleLocalInput();
    }

    PlatformYield();

    // A machine that fell behind skips drawing until it has caught up; the world counts the
    // skipped frames down.
    if (GameObj->FrameSkip <= 0) {
        if (LastRelease != 0 && After(now, LastRelease + period)) {
            double late = double(now - LastRelease);
            double skip = late / double(period) + double(CatchUpBias);
            // Bounded before the conversion: a long stall would not fit an int32.
            GameObj->FrameSkip = skip < double(MaxFrameSkip) ? int32_t(skip) : MaxFrameSkip;
        } else {
            GameObj->FrameSkip = 0;
        }
        LastRelease = 0;
    }

    TNetInput substitute = TNetInput();
    TakeMessage(now, substitute);

    int32_t local = FindFrame(LocalPending, FrameCount);
    int32_t remote = FindFrame(RemotePending, FrameCount);
    if (local < 0 || (remote < 0 && substitute.FrameNo == 0))
        return true;

    Input = LocalPending[local];
    const TNetInput& peer = substitute.FrameNo != 0 ? substitute : RemotePending[remote];
    Input.Remote[0] = peer.Remote[0];
    Input.Remote[1] = peer.Remote[1];
    History[FrameCount & (NetHistorySize - 1)] = Input;
    LocalPending[local] = TNetInput();
    for (TNetInput& entry : RemotePending) {
        if (entry.FrameNo > 0 && entry.FrameNo <= FrameCount)
            entry = TNetInput();
    }
    LastRelease = now;
    return false;
}

void TScene::TakeMessage(uint32_t now, TNetInput& substitute)
{
    uint32_t size = 0;
    const uint8_t* buffer = DPlay->Receive(&size);
    if (!buffer) {
        // The peer's next record says it repeats this frame's input: this frame needs no resend.
        // Frame 0 is no record at all, so it is never stood in for.
        int32_t next = FindFrame(RemotePending, FrameCount + 1);
        if (FrameCount > 0 && next >= 0 && (RemotePending[next].Remote[1] & NetSameAsPrevious)) {
            substitute.FrameNo = FrameCount;
            substitute.Remote[0] = RemotePending[next].Remote[0];
            // Bit 0 belongs to the next record; this frame's own is what the peer compared it
            // with, the record released before, so that both machines hold the same bytes.
            uint8_t same = 0;
            const TNetInput& before = History[(FrameCount - 1) & (NetHistorySize - 1)];
            if (before.FrameNo == FrameCount - 1
                && SameInput(RemotePending[next].Remote[0], RemotePending[next].Remote[1], before.Remote))
                same = NetSameAsPrevious;
            substitute.Remote[1] = uint8_t((RemotePending[next].Remote[1] & InputBitsMask) | same);
        }
        // LastReceive 0: nothing was heard yet, so the silence has lasted long enough.
        if (LastReceive == 0 || After(now, LastReceive + ResendSilenceMs)) {
            uint8_t request[NetResendSize];
            WriteU32(request, NetMsgResend);
            WriteU32(request + 4, uint32_t(FrameCount));
            DPlay->Send(request, NetResendSize);
            LastReceive = now;
        }
        return;
    }
    LastReceive = now;

    if (size == NetResendSize && ReadU32(buffer) == NetMsgResend) {
        AnswerResend(int32_t(ReadU32(buffer + 4)));
        return;
    }

    // Only a message of exactly the key message's size, of this screen's phase (which also keeps
    // out the set-up messages with their bit 30) and of a frame still to come is a peer record.
    TNetKeyMessage message;
    if (!ReadNetKeyMessage(buffer, size, message) || (message.Word & ~NetFrameMask) != PhaseTag)
        return;
    int32_t frameNo = int32_t(message.Word & NetFrameMask);
    if (frameNo == 0 || frameNo < FrameCount || int64_t(frameNo) > int64_t(FrameCount) + MaxFramesAhead)
        return;
    int32_t free = FindFrame(RemotePending, 0);
    TNetInput* entry = free >= 0 ? &RemotePending[free] : (frameNo == FrameCount ? &substitute : nullptr);
    if (!entry)
        return;
    *entry = TNetInput();
    entry->FrameNo = frameNo;
    entry->Remote[0] = message.Input[0];
    entry->Remote[1] = message.Input[1];
}

void TScene::AnswerResend(int32_t frameNo)
{
    const TNetInput* found = nullptr;
    for (const TNetInput& entry : History) {
        if (entry.FrameNo == frameNo)
            found = &entry;
    }
    for (const TNetInput& entry : LocalPending) {
        if (entry.FrameNo == frameNo)
            found = &entry;
    }
    // Frame 0 finds free entries, and frame 0 is never sent.
    if (found && found->FrameNo != 0)
        SendRecord(*found);
}

void TScene::SendRecord(const TNetInput& record)
{
    // Frame numbers have 24 bits on the wire; more would spill into the tag.
    TNetKeyMessage message;
    message.Word = (uint32_t(record.FrameNo) & NetFrameMask) | PhaseTag;
    message.Input[0] = record.Local[0];
    message.Input[1] = record.Local[1];
    uint8_t bytes[NetKeyMessageSize];
    WriteNetKeyMessage(message, bytes);
    if (DPlay)
        DPlay->Send(bytes, NetKeyMessageSize);
}

void TScene::SampleLocalInput()
{
    if (UsedEntries(LocalPending) >= MaxLocalWaiting)
        return;

    if (KeyInput1)
        KeyInput1->Update();
    TNetInput record = TNetInput();
    record.FrameNo = int32_t((uint32_t(NextLocalFrame) & NetFrameMask) | PhaseTag);
    GetInput(record);
    // Bit 0 is the lock-step's own.
    record.Local[1] &= InputBitsMask;

    int32_t previousNo = NextLocalFrame - 1;
    const TNetInput* previous = nullptr;
    int32_t at = FindFrame(LocalPending, previousNo);
    if (at >= 0)
        previous = &LocalPending[at];
    else if (History[previousNo & (NetHistorySize - 1)].FrameNo == previousNo)
        previous = &History[previousNo & (NetHistorySize - 1)];
    if (previous && SameInput(record.Local[0], record.Local[1], previous->Local))
        record.Local[1] |= NetSameAsPrevious;

    int32_t free = FindFrame(LocalPending, 0);
    if (free < 0)
        return;
    TNetInput& entry = LocalPending[free];
    entry = TNetInput();
    entry.FrameNo = NextLocalFrame;
    entry.Local[0] = record.Local[0];
    entry.Local[1] = record.Local[1];
    SendRecord(entry);
    NextLocalFrame++;
}
