#include "shell/Tscene.h"

#include "network/Dplayobj.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "shell/Globals.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "world/Gameobj.h"

#include <algorithm>

namespace {

// Unreleased local records at most; sampling pauses beyond, so the peer is never far behind.
const int32_t MaxLocalWaiting = 30;
// A record further ahead than this cannot be the peer's, which is at most 30 frames ahead.
const int32_t MaxFramesAhead = 120;
// The last resort when the line has gone quiet; a gap in the peer's records is asked for long
// before.
const uint32_t ResendSilenceMs = 2000;
// Departs: A missing record is asked for again after one and a half round trips and a period, never sooner
// than two periods; until an answer has been timed the round trip is taken to be this.
const uint32_t FirstRoundTripMs = 250;
const uint32_t MinRetryPeriods = 2;
// Departs: The input rate as it enters the sampling period: a rate of 0 would divide by zero, one above
// 1000 would give a period of 0.
const int32_t MinResolution = 20;
const int32_t MaxResolution = 1000;
const int32_t MaxFrameSkip = 6;
const float CatchUpBias = 1.6f;
const uint8_t InputBitsMask = uint8_t(~NetSameAsPrevious);

// Departs: The millisecond clock wraps every 49 days: a plain comparison would stall the game there.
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

}  // namespace

void WriteNetKeyMessage(const TNetKeyMessage& message, uint8_t (&bytes)[NetKeyMessageSize])
{
    WriteU32(bytes, message.Word);
    bytes[4] = message.Input[0];
    bytes[5] = message.Input[1];
    bytes[6] = message.EarlierCount;
    for (int32_t k = 0; k < NetEarlierRecords; k++) {
        bytes[7 + 2 * k] = message.Earlier[k][0];
        bytes[8 + 2 * k] = message.Earlier[k][1];
    }
}

bool ReadNetKeyMessage(const uint8_t* bytes, uint32_t size, TNetKeyMessage& message)
{
    if (!bytes || size != NetKeyMessageSize || bytes[6] > NetEarlierRecords)
        return false;
    message.Word = ReadU32(bytes);
    message.Input[0] = bytes[4];
    message.Input[1] = bytes[5];
    message.EarlierCount = bytes[6];
    for (int32_t k = 0; k < NetEarlierRecords; k++) {
        message.Earlier[k][0] = bytes[7 + 2 * k];
        message.Earlier[k][1] = bytes[8 + 2 * k];
    }
    return true;
}

TScene::TScene()
    : Window(nullptr), FrameCount(0), NetSyncOff(1), LastReceive(0), Input(), History(), LocalPending(),
      RemotePending(), NextSample(0), LastRelease(0), NextLocalFrame(1), PhaseTag(0), AskedFrame(0),
      AskedAt(0), RoundTrip(0)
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
    TakeMessage(now, period, substitute);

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

void TScene::TakeMessage(uint32_t now, uint32_t period, TNetInput& substitute)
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
            // Departs: Bit 0 belongs to the next record; this frame's own is what the peer compared it
            // with, the record released before, so that both machines hold the same bytes.
            uint8_t same = 0;
            const TNetInput& before = History[(FrameCount - 1) & (NetHistorySize - 1)];
            if (before.FrameNo == FrameCount - 1 && SameInput(RemotePending[next].Remote[0], RemotePending[next].Remote[1], before.Remote))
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
        AskForGap(now, period, substitute);
        return;
    }
    LastReceive = now;

    if (size == NetResendSize && ReadU32(buffer) == NetMsgResend) {
        AnswerResend(int32_t(ReadU32(buffer + 4)));
        return;
    }

    // Departs: Only a message of exactly the key message's layout and of this screen's phase (which also
    // keeps out the set-up messages with their bit 30) holds peer records.
    TNetKeyMessage message;
    if (!ReadNetKeyMessage(buffer, size, message) || (message.Word & ~NetFrameMask) != PhaseTag)
        return;
    int32_t newest = int32_t(message.Word & NetFrameMask);
    TakeRecord(now, newest, message.Input, substitute);
    for (int32_t k = 0; k < message.EarlierCount; k++)
        TakeRecord(now, newest - 1 - k, message.Earlier[k], substitute);
    AskForGap(now, period, substitute);
}

void TScene::TakeRecord(uint32_t now, int32_t frameNo, const uint8_t (&input)[2], TNetInput& substitute)
{
    if (frameNo <= 0 || frameNo < FrameCount || int64_t(frameNo) > int64_t(FrameCount) + MaxFramesAhead)
        return;
    // Every record comes in up to four messages; one entry each is enough.
    if (FindFrame(RemotePending, frameNo) >= 0 || substitute.FrameNo == frameNo)
        return;
    if (frameNo == AskedFrame) {
        uint32_t took = now - AskedAt;
        RoundTrip = RoundTrip == 0 ? took : (3 * RoundTrip + took) / 4;
        AskedFrame = 0;
    }
    int32_t free = FindFrame(RemotePending, 0);
    TNetInput* entry = free >= 0 ? &RemotePending[free] : (frameNo == FrameCount ? &substitute : nullptr);
    if (!entry)
        return;
    *entry = TNetInput();
    entry->FrameNo = frameNo;
    entry->Remote[0] = input[0];
    entry->Remote[1] = input[1];
}

void TScene::AskForGap(uint32_t now, uint32_t period, const TNetInput& substitute)
{
    // Which of the frames ahead are here, and which repeat the frame before (so that it can be
    // stood in for when its turn comes).
    bool here[MaxFramesAhead + 1] = {};
    bool repeats[MaxFramesAhead + 1] = {};
    int32_t furthest = -1;
    for (const TNetInput& entry : RemotePending) {
        int64_t ahead = int64_t(entry.FrameNo) - FrameCount;
        if (entry.FrameNo == 0 || ahead < 0 || ahead > MaxFramesAhead)
            continue;
        here[ahead] = true;
        repeats[ahead] = (entry.Remote[1] & NetSameAsPrevious) != 0;
        furthest = std::max(furthest, int32_t(ahead));
    }
    if (substitute.FrameNo == FrameCount)
        here[0] = true;
    // Frame 0 is released without a record.
    int32_t gap = -1;
    for (int32_t ahead = FrameCount == 0 ? 1 : 0; ahead < furthest && gap < 0; ahead++) {
        if (!here[ahead] && !repeats[ahead + 1])
            gap = ahead;
    }
    if (gap < 0)
        return;
    int32_t frameNo = FrameCount + gap;

    uint32_t roundTrip = RoundTrip != 0 ? RoundTrip : (DPlay->Latency != 0 && DPlay->Host ? DPlay->Latency : FirstRoundTripMs);
    uint32_t retry = std::max(roundTrip + roundTrip / 2 + period, MinRetryPeriods * period);
    retry = std::min(retry, ResendSilenceMs);
    if (frameNo == AskedFrame && !After(now, AskedAt + retry))
        return;
    uint8_t request[NetResendSize];
    WriteU32(request, NetMsgResend);
    WriteU32(request + 4, uint32_t(frameNo));
    DPlay->Send(request, NetResendSize);
    AskedFrame = frameNo;
    AskedAt = now;
}

const TNetInput* TScene::OwnRecord(int32_t frameNo) const
{
    // Frame 0 would find free entries, and frame 0 is never sent.
    if (frameNo <= 0)
        return nullptr;
    const TNetInput* found = nullptr;
    for (const TNetInput& entry : History) {
        if (entry.FrameNo == frameNo)
            found = &entry;
    }
    for (const TNetInput& entry : LocalPending) {
        if (entry.FrameNo == frameNo)
            found = &entry;
    }
    return found;
}

void TScene::AnswerResend(int32_t frameNo)
{
    const TNetInput* asked = OwnRecord(frameNo);
    if (!asked)
        return;
    // The frames after the one asked for are as likely to be missing: they go along, as the
    // earlier records of the newest that is here.
    const TNetInput* newest = asked;
    for (int32_t k = 1; k <= NetEarlierRecords; k++) {
        const TNetInput* later = OwnRecord(frameNo + k);
        if (!later)
            break;
        newest = later;
    }
    SendRecords(frameNo, *newest);
}

void TScene::SendRecords(int32_t first, const TNetInput& newest)
{
    // Departs: Frame numbers have 24 bits on the wire; more would spill into the tag.
    TNetKeyMessage message = TNetKeyMessage();
    message.Word = (uint32_t(newest.FrameNo) & NetFrameMask) | PhaseTag;
    message.Input[0] = newest.Local[0];
    message.Input[1] = newest.Local[1];
    for (int32_t k = 0; k < NetEarlierRecords && newest.FrameNo - 1 - k >= first; k++) {
        const TNetInput* earlier = OwnRecord(newest.FrameNo - 1 - k);
        if (!earlier)
            break;
        message.Earlier[k][0] = earlier->Local[0];
        message.Earlier[k][1] = earlier->Local[1];
        message.EarlierCount++;
    }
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
    SendRecords(NextLocalFrame - NetEarlierRecords, entry);
    NextLocalFrame++;
}
