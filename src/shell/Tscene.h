// The base of every screen, and the two-machine lock-step of the screens that run in network
// play: each frame waits until both machines' input records for its number are present.
#pragma once
#include <cstdint>

class TPlatformWindow;

// One frame's input: this machine's two bytes and the peer's. FrameNo 0 marks a free entry of
// the pending lists.
struct TNetInput {
    int32_t FrameNo;
    uint8_t Local[2];
    uint8_t Remote[2];
};
static_assert(sizeof(TNetInput) == 8, "the lists hold 8-byte records");

// The tag a synchronised screen puts on its key messages; consecutive synchronised screens never
// share one, so the late messages of the last screen are dropped.
const uint32_t NetPhaseSelect = 0x10000000;
const uint32_t NetPhaseOddStage = 0x20000000;
const uint32_t NetPhaseEvenStage = 0x30000000;


// One side's input on the wire, little-endian: the word carries the frame number of the newest
// record in bits 0-23 and the phase tag in bits 24-29; bit 0 of Input[1] tells that this frame's
// bytes equal those of the frame before (bit 0 aside). Then the count of earlier records that
// follow (0..3) and their bytes, the frame before the newest first; unused pairs are zero.
//
// Departs: The game's first machines sent each record alone in 6 bytes (the word and Input), and a lost
// one stalled both machines until the receiver had heard nothing for two seconds. Carrying the
// three records before it costs one or two lost messages nothing; the set-up exchange makes sure
// both machines speak this layout (NetLayoutVersion).
const int32_t NetEarlierRecords = 3;
struct TNetKeyMessage {
    uint32_t Word;
    uint8_t Input[2];
    uint8_t EarlierCount;
    uint8_t Earlier[NetEarlierRecords][2];
};
const uint32_t NetKeyMessageSize = 7 + 2 * NetEarlierRecords;
const uint32_t NetFrameMask = 0x00FFFFFF;
const uint32_t NetPhaseMask = 0x3F000000;
const uint8_t NetSameAsPrevious = 0x01;
// The layout of the key message; 1 was the 6-byte one. Peers of another layout are not joined.
const uint8_t NetLayoutVersion = 2;

void WriteNetKeyMessage(const TNetKeyMessage& message, uint8_t (&bytes)[NetKeyMessageSize]);
// False unless size is exactly that of a key message and the count is one the layout holds.
bool ReadNetKeyMessage(const uint8_t* bytes, uint32_t size, TNetKeyMessage& message);

const int32_t NetHistorySize = 64;
const int32_t NetPendingSize = 60;

class TScene {
public:
    TScene();

    virtual void LoadResources();
    // One frame; answers the screen's result.
    virtual int32_t Frame() = 0;
    // Fills Local of input with this frame's bytes. Only screens in the lock-step have any.
    virtual void GetInput(TNetInput& input);
    virtual ~TScene();
    virtual void Init(int32_t value) = 0;
    virtual void Restore();
    // One frame, unless the lock-step holds it back: then 0 and no frame.
    virtual int32_t Run(TPlatformWindow* window);

    // True when this frame must wait for input.
    bool NetSync();
    // Samples, stores and sends one local record.
    void SampleLocalInput();
    // The first index whose FrameNo is frameNo, -1 if none; 0 finds a free entry.
    static int32_t FindFrame(const TNetInput (&list)[NetPendingSize], int32_t frameNo);

    TPlatformWindow* Window;
    int32_t FrameCount;
    uint8_t NetSyncOff;
    uint32_t LastReceive;
    // The record released for the current frame.
    TNetInput Input;
    // Released records, slot = frame number & 63.
    TNetInput History[NetHistorySize];
    TNetInput LocalPending[NetPendingSize];
    TNetInput RemotePending[NetPendingSize];
    uint32_t NextSample;
    // 0 = none to measure the catch-up from.
    uint32_t LastRelease;
    int32_t NextLocalFrame;
    // 0 when not synchronised.
    uint32_t PhaseTag;
    // The peer's record asked for last (0 = none waiting), when, and the round trip its answers
    // took (0 = not measured yet): a lost record is asked for again after a little more than that.
    int32_t AskedFrame;
    uint32_t AskedAt;
    uint32_t RoundTrip;

private:
    // Takes at most one message; a record that stands in for the current frame's peer record
    // goes to substitute (FrameNo 0 when there is none).
    void TakeMessage(uint32_t now, uint32_t period, TNetInput& substitute);
    // Stores one peer record of a key message, unless it is stale, too far ahead or known already.
    void TakeRecord(uint32_t now, int32_t frameNo, const uint8_t (&input)[2], TNetInput& substitute);
    // Asks the peer again for the first of its records that is missing while a later one is here.
    void AskForGap(uint32_t now, uint32_t period, const TNetInput& substitute);
    void AnswerResend(int32_t frameNo);
    // This machine's record of frameNo, released or waiting; null when it is gone or never was.
    const TNetInput* OwnRecord(int32_t frameNo) const;
    // The records from first to newest (at most three before it) as a key message of this
    // screen's phase.
    void SendRecords(int32_t first, const TNetInput& newest);
};
