/*
 * Records the players' buttons frame by frame, plays them back and stores them as a file.
 * BeginGame opens the first stage, ProcessKeys handles each frame, and NextStage moves on; the
 * Playback flag decides whether they write or read. The buttons form a run-length stream of
 * two-byte pairs with Pos as the cursor, and each stage record holds the random seed and the
 * stream offset its stage starts from, so that the same draws meet the same inputs. BuildFile and
 * LoadFromMemory turn header, records and stream into bytes and back, with FileError as the gate
 * on the way in.
 */
#include "world/Replay.h"

#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Path.h"
#include "shell/Difficulty.h"
#include "shell/Keyinputex.h"
#include "shell/Loadfile.h"
#include "shell/Mymath.h"

#include <cstring>

namespace {

const int32_t InitialCapacity = 7500;
const int32_t GrowStep = 2000;
const int32_t MaxRunCount = 127;
const int32_t FpsLow = 30;
const int32_t FpsHigh = 60;
const uint8_t MaxCharacter = 6;
const uint8_t StartHp = 9;
const char FileMagic[4] = {'L', 'V', 'R', '\0'};
// Seed 4, offset 4, rate 2, gap 2, scores 8, hit points 2, items 4, gap 2. Six of these after the
// 20-byte header and the 4-byte block length make the 192-byte head.
const size_t StageRecordSize = 28;
// A replay of six long stages is well under a megabyte; a larger file is not one of ours, and the
// bound keeps every offset within 32 bits.
const size_t MaxFileSize = 16 * 1024 * 1024;
const int32_t MaxStreamSize = static_cast<int32_t>(MaxFileSize - TReplay::FileHeadSize);

// Byte 0 of a pair: held buttons in bits 0-5, newly pressed Charge and Crystal in bits 6 and 7.
const int HeldBits[6] = {kbUp, kbDown, kbLeft, kbRight, kbShot, kbCharge};
const uint8_t PressedChargeBit = 0x40;
const uint8_t PressedCrystalBit = 0x80;
// Byte 1: newly pressed Disguise in bit 7, the repeat count below it.
const uint8_t PressedDisguiseBit = 0x80;
const uint8_t CountMask = 0x7F;

void Put8(std::string& out, uint8_t v) { out += static_cast<char>(v); }

void Put16(std::string& out, uint16_t v)
{
    Put8(out, static_cast<uint8_t>(v & 0xFF));
    Put8(out, static_cast<uint8_t>(v >> 8));
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        Put8(out, static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

void PutZeros(std::string& out, size_t count) { out.append(count, '\0'); }

int32_t GetInt32(const uint8_t* p) { return static_cast<int32_t>(ReadU32(p)); }

int16_t GetInt16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }

// The offset comes in separately so that BuildFile can write 0 for a stage saved alone and leave
// Stage untouched. Field order and gaps must match the positions GetRecord reads.
void PutRecord(std::string& out, const TReplayStageRecord& r, int32_t streamOffset)
{
    Put32(out, static_cast<uint32_t>(r.Seed));
    Put32(out, static_cast<uint32_t>(streamOffset));
    Put16(out, r.AvgFps);
    PutZeros(out, 2);
    Put32(out, static_cast<uint32_t>(r.Score[0]));
    Put32(out, static_cast<uint32_t>(r.Score[1]));
    Put8(out, r.Hp[0]);
    Put8(out, r.Hp[1]);
    Put16(out, static_cast<uint16_t>(r.Items[0]));
    Put16(out, static_cast<uint16_t>(r.Items[1]));
    PutZeros(out, 2);
}

void GetRecord(const uint8_t* p, TReplayStageRecord& r)
{
    r.Seed = GetInt32(p);
    r.StreamOffset = GetInt32(p + 4);
    r.AvgFps = ReadU16(p + 8);
    r.Score[0] = GetInt32(p + 12);
    r.Score[1] = GetInt32(p + 16);
    r.Hp[0] = p[20];
    r.Hp[1] = p[21];
    r.Items[0] = GetInt16(p + 22);
    r.Items[1] = GetInt16(p + 24);
}

int32_t RecordOffset(const uint8_t* data, int32_t stage)
{
    return GetInt32(data + TReplay::HeaderSize + 4 + stage * StageRecordSize + 4);
}

uint8_t Bit(uint8_t button, uint8_t bit) { return button ? bit : 0; }

}  // namespace

TReplay::TReplay()
    : Magic{'L', 'V', 'R', '\0'}, HeaderLength(HeaderSize), FileVersion(Version), Characters(0), FirstStage(0),
      LastStage(0), Difficulty(0), Players(1), BlockLength(BlockSize), PlayStage(0), HasData(false), StreamEnd(0),
      Capacity(InitialCapacity), Playback(false), Stopped(false), Stream(InitialCapacity, 0), Pos(0), RunCount(0),
      FirstPair(true), FpsHistogram{}
{
}

// Playback fills the caller's header and stage from the loaded replay; recording takes characters,
// difficulty, players, first stage and items from them, while score and hit points are noted as 0
// and 9 whatever the caller holds.
void TReplay::BeginGame(TReplayHeader& header, TReplayStageRecord& stage)
{
    if (Playback) {
        // Departs: A start outside the file would read stage records that hold nothing of it.
        PlayStage = header.FirstStage;
        if (PlayStage < FirstStage || PlayStage > LastStage)
            PlayStage = FirstStage < StageCount ? FirstStage : 0;
        const TReplayStageRecord& r = Stage[PlayStage];
        GameSeed(static_cast<uint32_t>(r.Seed));
        Pos = r.StreamOffset;
        header.Players = Players;
        header.Characters = Characters;
        header.Difficulty = Difficulty;
        header.FirstStage = static_cast<uint8_t>(PlayStage);
        header.LastStage = LastStage;
        for (int j = 0; j < 2; j++) {
            stage.Score[j] = r.Score[j];
            stage.Hp[j] = r.Hp[j];
            stage.Items[j] = r.Items[j];
        }
    } else {
        Characters = header.Characters;
        Difficulty = header.Difficulty;
        Players = header.Players;
        uint8_t s = header.FirstStage < StageCount ? header.FirstStage : StageCount - 1;
        FirstStage = s;
        LastStage = s;
        for (TReplayStageRecord& r : Stage) {
            r.StreamOffset = 0;
            r.AvgFps = 0;
            for (int j = 0; j < 2; j++) {
                r.Score[j] = 0;
                r.Hp[j] = StartHp;
                r.Items[j] = 0;
            }
        }
        Stage[s].Seed = static_cast<int32_t>(PlatformTicks());
        GameSeed(static_cast<uint32_t>(Stage[s].Seed));
        Stage[s].Items[0] = stage.Items[0];
        Stage[s].Items[1] = stage.Items[1];
        HasData = true;
        Pos = 0;
        StreamEnd = 2;
    }
    RunCount = 0;
    FirstPair = true;
    std::memset(FpsHistogram, 0, sizeof(FpsHistogram));
}

// While recording, the caller's keys pass through unchanged and are only encoded; in playback both
// blocks are overwritten. A pair's count is the number of repeats after its first frame: the same
// buttons for three frames give one pair with count 2.
void TReplay::ProcessKeys(TKeyBlock& held, TKeyBlock& pressed)
{
    if (Stopped) {
        if (Playback) {
            std::memset(&held, 0, sizeof(held));
            std::memset(&pressed, 0, sizeof(pressed));
        }
        return;
    }

    if (Playback) {
        std::memset(&held, 0, sizeof(held));
        std::memset(&pressed, 0, sizeof(pressed));
        // Stage offsets outside the checked ones come from the file as they are: past the stream
        // there is no input rather than a read beyond the buffer.
        if (Pos < 0 || Pos > StreamEnd - 2)
            return;
        // Only what the pair stores comes back: held states for six buttons, and new presses for
        // Charge, Crystal and Disguise. The rest stays 0 from the clearing above.
        const uint8_t b0 = Stream[Pos];
        const uint8_t b1 = Stream[Pos + 1];
        for (int i = 0; i < 6; i++)
            held.Button[HeldBits[i]] = (b0 >> i) & 1;
        pressed.Button[kbCharge] = (b0 & PressedChargeBit) ? 1 : 0;
        pressed.Button[kbCrystal] = (b0 & PressedCrystalBit) ? 1 : 0;
        pressed.Button[kbDisguise] = (b1 & PressedDisguiseBit) ? 1 : 0;
        // With a count of 1, the first frame raises RunCount to 1; the second matches, moves to
        // the next pair and restarts at 0 by way of -1. The last pair has no successor, so it is
        // played over again.
        if ((b1 & CountMask) == RunCount) {
            if (Pos + 2 < StreamEnd)
                Pos += 2;
            RunCount = -1;
        }
        RunCount++;
        FirstPair = false;
        return;
    }

    // Only a recorder that was never started stands anywhere else.
    if (Pos < 0 || Pos + 2 > Capacity)
        return;
    // Up and Shot held give 0x11; Charge held and just pressed gives 0x60.
    uint8_t b0 = 0;
    for (int i = 0; i < 6; i++)
        b0 |= Bit(held.Button[HeldBits[i]], static_cast<uint8_t>(1 << i));
    b0 |= Bit(pressed.Button[kbCharge], PressedChargeBit);
    b0 |= Bit(pressed.Button[kbCrystal], PressedCrystalBit);
    const uint8_t b1 = Bit(pressed.Button[kbDisguise], PressedDisguiseBit);

    // The count shares byte 1 with Disguise and has to be masked out of the comparison. A run is
    // cut when RunCount is 127, so the highest count stored is 126 and one pair covers at most 127
    // frames.
    if (Stream[Pos] != b0 || (Stream[Pos + 1] & PressedDisguiseBit) != b1 || RunCount == MaxRunCount) {
        if (Pos + 4 >= Capacity) {
            // A recording this long would make a file the loader refuses: it ends here instead.
            if (Capacity + GrowStep > MaxStreamSize)
                return;
            Reserve(Capacity + GrowStep);
        }
        // On a stage's first frame the bytes at Pos do not belong to the stage yet, so the pair is
        // written in place; stepping on would leave a stray pair at the stage's start.
        if (!FirstPair) {
            Pos += 2;
            StreamEnd = Pos + 2;
            RunCount = 0;
        }
    }
    // Rewritten every frame with the current count, so the stream is up to date whenever it is
    // saved.
    Stream[Pos] = b0;
    Stream[Pos + 1] = static_cast<uint8_t>(b1 | RunCount);
    RunCount++;
    FirstPair = false;
}

void TReplay::NextStage(const TReplayStageRecord& stage)
{
    if (Playback) {
        if (PlayStage + 1 >= StageCount)
            return;
        PlayStage++;
        GameSeed(static_cast<uint32_t>(Stage[PlayStage].Seed));
        // Jumps to the stage's own offset even if pairs of the previous stage are still unread, so
        // a stage starts in step with its inputs.
        Pos = Stage[PlayStage].StreamOffset;
        RunCount = 0;
        return;
    }

    if (LastStage + 1 >= StageCount || Pos < 0 || Pos + 4 > MaxStreamSize)
        return;
    LastStage++;
    TReplayStageRecord& r = Stage[LastStage];
    if (Pos + 4 >= Capacity)
        Reserve(Capacity + GrowStep);
    // A stage opens with a fresh pair even if the buttons do not change: with Pos at 100 the new
    // offset is 102. FirstPair then keeps ProcessKeys from stepping past it.
    Pos += 2;
    StreamEnd = Pos + 2;
    RunCount = 0;
    FirstPair = true;
    r.Seed = static_cast<int32_t>(PlatformTicks());
    GameSeed(static_cast<uint32_t>(r.Seed));
    r.StreamOffset = Pos;
    for (int j = 0; j < Players && j < 2; j++) {
        r.Items[j] = stage.Items[j];
        r.Score[j] = stage.Score[j];
        r.Hp[j] = stage.Hp[j];
    }
}

// Stopping a recorder turns the rates counted since BeginGame or the last stop into the stage's
// average. A repeated call with the same state returns early, so the emptied histogram does not
// overwrite that average.
void TReplay::SetStopped(bool stopped)
{
    if (stopped == static_cast<bool>(Stopped))
        return;
    Stopped = stopped;
    if (!stopped || Playback)
        return;
    // As many readings of 59 as of 60 average 59.5, stored as 7616; the maximum, 60, gives 7680
    // and fits 16 bits.
    int64_t n = 0;
    int64_t s = 0;
    for (int i = 0; i <= FpsHigh - FpsLow; i++) {
        n += FpsHistogram[i];
        s += static_cast<int64_t>(FpsHistogram[i]) * (FpsLow + i);
    }
    std::memset(FpsHistogram, 0, sizeof(FpsHistogram));
    if (n == 0)
        n = 1;
    // Real division: the fraction of a frame per second survives in the 7 low bits.
    Stage[LastStage].AvgFps = static_cast<uint16_t>(static_cast<double>(s) / static_cast<double>(n) * 128.0);
}

// Rates outside 30..60 go into the end slots, so 75 counts as 60 and the index stays within the 31
// slots.
void TReplay::CountFps(int32_t fps)
{
    if (Playback)
        return;
    if (fps < FpsLow)
        fps = FpsLow;
    if (fps > FpsHigh)
        fps = FpsHigh;
    // Saturates rather than wraps: a game left running for years would overflow the count.
    if (FpsHistogram[fps - FpsLow] < INT32_MAX)
        FpsHistogram[fps - FpsLow]++;
}

void TReplay::Reserve(int32_t size)
{
    if (size <= Capacity)
        return;
    Stream.resize(static_cast<size_t>(size), 0);
    Capacity = size;
}

// Several stages take the whole stream with their offsets as they are; a single stage takes only
// its own slice. With offsets 0, 102 and 240, saving stage 1 alone copies 138 bytes from 102 and
// writes its offset as 0.
bool TReplay::BuildFile(uint8_t first, uint8_t last, std::string& bytes) const
{
    bytes.clear();
    // Stages that were not recorded would make a file whose offsets the loader refuses.
    if (!HasData || first > last || first < FirstStage || last > LastStage || last >= StageCount)
        return false;

    int32_t off = 0;
    int32_t len = StreamEnd;
    if (first == last) {
        off = Stage[first].StreamOffset;
        // The next record holds an offset only when that stage was recorded too.
        int32_t end = first + 1 <= LastStage ? Stage[first + 1].StreamOffset : StreamEnd;
        if (off < 0 || off > StreamEnd)
            off = StreamEnd;
        if (end > StreamEnd)
            end = StreamEnd;
        len = end > off ? end - off : 0;
    }

    bytes.reserve(FileHeadSize + static_cast<size_t>(len));
    bytes.append(FileMagic, sizeof(FileMagic));
    Put8(bytes, HeaderSize);
    PutZeros(bytes, 3);
    Put32(bytes, Version);
    Put8(bytes, Characters);
    Put8(bytes, first);
    Put8(bytes, last);
    Put8(bytes, Difficulty);
    Put8(bytes, Players);
    PutZeros(bytes, 3);
    Put8(bytes, BlockSize);
    PutZeros(bytes, 3);
    for (int32_t i = 0; i < StageCount; i++) {
        const bool alone = first == last && i == first;
        PutRecord(bytes, Stage[i], alone ? 0 : Stage[i].StreamOffset);
    }
    bytes.append(reinterpret_cast<const char*>(Stream.data()) + off, static_cast<size_t>(len));
    return true;
}

bool TReplay::SaveToFile(const std::string& fileName, uint8_t first, uint8_t last)
{
    std::string bytes;
    if (!BuildFile(first, last, bytes))
        return false;
    std::memcpy(Magic, FileMagic, sizeof(Magic));
    HeaderLength = HeaderSize;
    FileVersion = Version;
    BlockLength = BlockSize;
    const std::string path = NativePath(fileName);
    const std::string folder = ExtractFileDir(path);
    if (!folder.empty() && !ForceDirectories(folder))
        return false;
    return WriteWholeFile(path, bytes);
}

// Returns null for acceptable data, otherwise the reason. The size is checked before a byte is
// read, since the later tests index the head directly.
const char* TReplay::FileError(const uint8_t* data, size_t size)
{
    if (size > MaxFileSize)
        return "larger than 16 MiB";
    if (size < FileHeadSize || !data)
        return "shorter than its 192-byte head";
    if (std::memcmp(data, FileMagic, sizeof(FileMagic)) != 0)
        return "no replay magic";
    if (data[4] != HeaderSize)
        return "header length is not 20";
    if (GetInt32(data + 8) != Version)
        return "version is not 12817";
    if (data[20] != BlockSize)
        return "block length is not 172";
    const uint8_t characters = data[12];
    const uint8_t first = data[13];
    const uint8_t last = data[14];
    const uint8_t difficulty = data[15];
    const uint8_t players = data[16];
    if (players != 1 && players != 2)
        return "players is not 1 or 2";
    // Two ids share the byte, the second player's in the high nibble: 0x42 is characters 2 and 4.
    // With one player the high nibble is not checked.
    if ((characters & 0x0F) > MaxCharacter || (players == 2 && (characters >> 4) > MaxCharacter))
        return "character id above 6";
    if (difficulty > Expert)
        return "difficulty above 2";
    if (first > last || last >= StageCount)
        return "stage range outside 0..5";
    // An empty stream is a replay too: playback past the stream's end hands out no input.
    const size_t n = size - FileHeadSize;
    if (n % 2 != 0)
        return "key stream of odd length";
    // Offsets may repeat, which leaves a stage without pairs, but must not fall, because BuildFile
    // takes the next offset as the end of a stage. Offset 0 passes even for an empty stream.
    int32_t previous = 0;
    for (int32_t i = first; i <= last; i++) {
        const int32_t off = RecordOffset(data, i);
        if (off < 0 || (off > 0 && static_cast<size_t>(off) >= n) || off % 2 != 0)
            return "stage offset outside the key stream or odd";
        if (off < previous)
            return "stage offsets decrease";
        previous = off;
    }
    return nullptr;
}

bool TReplay::LoadFromMemory(const uint8_t* data, size_t size)
{
    // Refused data returns before a member changes. Playback is not touched here, so loading alone
    // does not switch from recording to playing.
    if (FileError(data, size))
        return false;
    std::memcpy(Magic, data, sizeof(Magic));
    HeaderLength = data[4];
    FileVersion = GetInt32(data + 8);
    Characters = data[12];
    FirstStage = data[13];
    LastStage = data[14];
    Difficulty = data[15];
    Players = data[16];
    BlockLength = data[20];
    for (int32_t i = 0; i < StageCount; i++)
        GetRecord(data + HeaderSize + 4 + i * StageRecordSize, Stage[i]);

    const int32_t n = static_cast<int32_t>(size - FileHeadSize);
    if (n + 2 >= Capacity)
        Reserve(n + 2);
    std::memcpy(Stream.data(), data + FileHeadSize, static_cast<size_t>(n));
    StreamEnd = n;
    HasData = true;
    return true;
}

void TReplay::LoadFromFile(const std::string& fileName)
{
    // Departs: A file that cannot be taken leaves no replay rather than the one held before.
    HasData = false;
    std::string bytes;
    if (!LoadWholeFile(NativePath(fileName), MaxFileSize, bytes))
        return;
    // The outcome shows in HasData: set on success, still false after a refusal.
    LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
