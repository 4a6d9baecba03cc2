/*
 * Exercises the recorder that turns key input into a compact stream, saves it with per-stage
 * records and plays it back. BeginGame opens the first stage, ProcessKeys runs once per player and
 * frame, NextStage moves on, and SetStopped halts input and, when recording, stores the average
 * frame rate. SaveToFile and LoadFromFile carry the result through a temporary folder. The stream
 * is a row of byte pairs: eight button bits, then one more button bit above a seven-bit count of
 * repeats. Files to load are mostly built byte by byte, so the layout is checked apart from the
 * saving code.
 */
#include "world/Replay.h"

#include "platform/Clock.h"
#include "shell/Keyinputex.h"
#include "shell/Mymath.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

TKeyBlock Block(std::initializer_list<int> buttons)
{
    // The whole block is cleared, padding included, because the tests compare blocks with memcmp.
    TKeyBlock b;
    std::memset(&b, 0, sizeof(b));
    for (int i : buttons)
        b.Button[i] = 1;
    return b;
}

TKeyBlock Filled()
{
    TKeyBlock b;
    // Each byte is 1, so playback that forgets to overwrite a button leaves it visibly pressed.
    std::memset(&b, 1, sizeof(b));
    return b;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string StreamOf(const TReplay& r)
{
    // Only the first StreamEnd bytes are recording; the buffer behind them is larger.
    return std::string(reinterpret_cast<const char*>(r.Stream.data()), static_cast<size_t>(r.StreamEnd));
}

void Record(TReplay& r, const TKeyBlock& held, const TKeyBlock& pressed, int calls)
{
    for (int i = 0; i < calls; i++) {
        // ProcessKeys may rewrite its arguments during playback, so each call gets fresh copies.
        TKeyBlock h = held;
        TKeyBlock p = pressed;
        r.ProcessKeys(h, p);
    }
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t Get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    // The step through uint8_t keeps a byte of 0x80 or more from being sign-extended over the
    // higher bits.
    return v;
}

// A file written byte by byte from the layout: 20 header bytes, the block length, six 28-byte
// stage records, then the stream.
struct TFileImage {
    // The low half is player 1's character, the high half player 2's: here 1 and 2.
    uint8_t Characters = 0x21;
    uint8_t First = 1;
    uint8_t Last = 2;
    uint8_t Difficulty = 2;
    uint8_t Players = 2;
    // Distinct seeds, one negative and one at the int32_t maximum, show whether the full signed
    // value survives the file.
    int32_t Seed[6] = {11, -5, 0x7FFFFFFF, 44, 55, 66};
    // Byte offsets into Stream. Stage 2 starts at 2, after stage 1's single pair; the entries
    // outside First..Last stay 0.
    int32_t Offset[6] = {0, 0, 2, 0, 0, 0};
    int32_t Score[2] = {1000, 2000};
    uint8_t Hp[2] = {3, 2};
    int16_t Items[2] = {7, -1};
    // Stage 1: Up for 4 calls; stage 2: Up for 2 calls, then Down.
    std::string Stream = Bytes({0x01, 0x03, 0x01, 0x01, 0x02, 0x00});

    std::string Build() const
    {
        std::string f = "LVR";
        f += '\0';
        f += Bytes({20, 0, 0, 0});
        Put32(f, 12817);
        // The block length 172 counts its own 4 bytes and six records of 28: 4 + 168.
        f += Bytes({Characters, First, Last, Difficulty, Players, 0, 0, 0, 172, 0, 0, 0});
        for (int i = 0; i < 6; i++) {
            Put32(f, static_cast<uint32_t>(Seed[i]));
            Put32(f, static_cast<uint32_t>(Offset[i]));
            f += Bytes({0x80, 0x1A, 0, 0}); // AvgFps 6784
            // Scores grow with the stage, so a value read from the wrong record shows: stage 1 has
            // 1001 and 2001.
            Put32(f, static_cast<uint32_t>(Score[0] + i));
            Put32(f, static_cast<uint32_t>(Score[1] + i));
            f += Bytes({Hp[0], Hp[1]});
            // Low byte first, so -1 is stored as FF FF; the last two zeros pad the record to 28
            // bytes.
            f += Bytes({Items[0] & 0xFF, (Items[0] >> 8) & 0xFF, Items[1] & 0xFF, (Items[1] >> 8) & 0xFF, 0, 0});
        }
        return f + Stream;
    }
};

// Every field of the recorder, to tell whether a call changed anything at all.
std::string Snapshot(const TReplay& r)
{
    std::string s;
    // Fields are added one by one, which leaves out struct padding, whose bytes could differ
    // between equal objects.
    auto add = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    add(r.Magic, 4);
    add(&r.HeaderLength, 1);
    add(&r.FileVersion, 4);
    add(&r.Characters, 1);
    add(&r.FirstStage, 1);
    add(&r.LastStage, 1);
    add(&r.Difficulty, 1);
    add(&r.Players, 1);
    add(&r.BlockLength, 1);
    for (const TReplayStageRecord& st : r.Stage) {
        add(&st.Seed, 4);
        add(&st.StreamOffset, 4);
        add(&st.AvgFps, 2);
        add(st.Score, 8);
        add(st.Hp, 2);
        add(st.Items, 4);
    }
    add(&r.PlayStage, 4);
    add(&r.HasData, 1);
    add(&r.StreamEnd, 4);
    add(&r.Capacity, 4);
    add(&r.Playback, 1);
    add(&r.Stopped, 1);
    add(&r.Pos, 4);
    add(&r.RunCount, 4);
    add(&r.FirstPair, 1);
    add(r.FpsHistogram, sizeof(r.FpsHistogram));
    // The whole buffer goes in, not just the part up to StreamEnd, so a refused load that
    // scribbled behind the end would show.
    s.append(reinterpret_cast<const char*>(r.Stream.data()), r.Stream.size());
    return s;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&Clock); }
    // The clock is a member of the fixture, so the global source must let go of it before it is
    // destroyed.
    void TearDown() override { SetClockSource(nullptr); }

    // Starts a recording of the given game.
    void Begin(TReplay& r, uint8_t characters, uint8_t first, uint8_t difficulty, uint8_t players)
    {
        TReplayHeader h;
        h.Characters = characters;
        h.FirstStage = first;
        h.Difficulty = difficulty;
        h.Players = players;
        TReplayStageRecord s;
        r.BeginGame(h, s);
    }

    // Loads image into r through a file; true when it was taken.
    bool Load(TReplay& r, const std::string& bytes)
    {
        Dir.Write("in.rpy", bytes);
        r.LoadFromFile(Dir.File("in.rpy"));
        return r.HasData;
    }

    TFakeClock Clock{0x12345678};
    TTempFolder Dir;
};

TEST_F(ReplayTest, OnePlayerHoldingRightMakesThreePairsAndASmallFile)
{
    TReplay r;
    Begin(r, 5, 0, 1, 1);
    const TKeyBlock right = Block({kbRight});
    // A pair counts the calls after its first: 127 calls are stored as 0x7E = 126, the fullest a
    // pair gets.
    Record(r, right, Block({}), 127);
    EXPECT_EQ(r.StreamEnd, 2);
    Record(r, right, Block({}), 1); // the 128th identical call opens a new pair
    EXPECT_EQ(r.StreamEnd, 4);
    // With the call before, 173 are left: 127 fill the second pair and 46 go into the third,
    // stored as 0x2D = 45.
    Record(r, right, Block({}), 172);
    EXPECT_EQ(StreamOf(r), Bytes({0x08, 0x7E, 0x08, 0x7E, 0x08, 0x2D}));

    // The folder of the slot does not exist yet; the game path uses backslashes.
    ASSERT_TRUE(r.SaveToFile(Dir.Path + "\\user\\replay1.rpy", 0, 0));
    const std::string f = Dir.Read("user/replay1.rpy");
    // 192 bytes of header and stage records plus three pairs.
    ASSERT_EQ(f.size(), 198u);
    EXPECT_EQ(f.substr(0, 24), Bytes({0x4C, 0x56, 0x52, 0x00, 0x14, 0x00, 0x00, 0x00, 0x11, 0x32, 0x00, 0x00,
                                      0x05, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0xAC, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Get32(f, 24), 0x12345678u); // stage 0's seed: the clock at BeginGame
    EXPECT_EQ(f.substr(192), Bytes({0x08, 0x7E, 0x08, 0x7E, 0x08, 0x2D}));
    // Nothing but the finished file may be left in the folder, no temporary one either.
    EXPECT_EQ(FolderEntries(Dir.File("user")), std::set<std::string>{"replay1.rpy"});
}

TEST_F(ReplayTest, TwoPlayersInterleaveInOneStream)
{
    TReplay r;
    Begin(r, 0x21, 0, 0, 2);
    // The stream has no player mark; call order tells them apart. The keys alternate, so no call
    // repeats the one before and each gets its own pair with count 0: 6 calls, 12 bytes.
    for (int frame = 0; frame < 3; frame++) {
        Record(r, Block({kbRight}), Block({}), 1);
        Record(r, Block({kbLeft}), Block({}), 1);
    }
    EXPECT_EQ(StreamOf(r), Bytes({0x08, 0x00, 0x04, 0x00, 0x08, 0x00, 0x04, 0x00, 0x08, 0x00, 0x04, 0x00}));
}

TEST_F(ReplayTest, RecordsOnlyTheNineButtonsOfAPair)
{
    struct Case {
        const char* name;
        TKeyBlock held, pressed;
        uint8_t b0, b1;
    };
    // Charge is the one button stored both held and pressed; directions and Shot count only as
    // held, Crystal and Disguise only as pressed.
    const Case cases[] = {
        {"up", Block({kbUp}), Block({}), 0x01, 0x00},
        {"down", Block({kbDown}), Block({}), 0x02, 0x00},
        {"left", Block({kbLeft}), Block({}), 0x04, 0x00},
        {"right", Block({kbRight}), Block({}), 0x08, 0x00},
        {"shot held", Block({kbShot}), Block({}), 0x10, 0x00},
        {"charge held", Block({kbCharge}), Block({}), 0x20, 0x00},
        {"charge pressed", Block({}), Block({kbCharge}), 0x40, 0x00},
        {"crystal pressed", Block({}), Block({kbCrystal}), 0x80, 0x00},
        {"disguise pressed", Block({}), Block({kbDisguise}), 0x00, 0x80},
        {"everything", Filled(), Filled(), 0xFF, 0x80},
        {"ignored held", Block({kbClick, kbCancel, kbCrystal, kbDisguise, kbPause, kbExtra}), Block({}), 0x00, 0x00},
        {"ignored pressed", Block({}), Block({kbUp, kbDown, kbLeft, kbRight, kbClick, kbCancel, kbShot, kbPause, kbExtra}),
         0x00, 0x00},
    };
    for (const Case& c : cases) {
        TReplay r;
        Begin(r, 0, 0, 0, 1);
        TKeyBlock h = c.held;
        TKeyBlock p = c.pressed;
        r.ProcessKeys(h, p);
        EXPECT_EQ(StreamOf(r), Bytes({c.b0, c.b1})) << c.name;
        // Recording hands the live input on untouched.
        EXPECT_EQ(std::memcmp(&h, &c.held, sizeof(h)), 0) << c.name;
        EXPECT_EQ(std::memcmp(&p, &c.pressed, sizeof(p)), 0) << c.name;
    }

    // The Disguise bit alone is a change of pair.
    TReplay r;
    Begin(r, 0, 0, 0, 1);
    // The Disguise bit shares its byte with the count, so a comparison of the first bytes alone
    // would run the third call into the pair 08 01.
    Record(r, Block({kbRight}), Block({}), 2);
    Record(r, Block({kbRight}), Block({kbDisguise}), 1);
    EXPECT_EQ(StreamOf(r), Bytes({0x08, 0x01, 0x08, 0x80}));
}

TEST_F(ReplayTest, TheBufferGrowsKeepingWhatWasRecorded)
{
    TReplay r;
    EXPECT_EQ(r.Capacity, 7500);
    Begin(r, 0, 0, 0, 1);
    // Alternating keys prevent runs, so 4000 calls fill 4000 pairs, 8000 bytes, past the first
    // 7500 and into an enlargement of 2000.
    for (int i = 0; i < 4000; i++)
        Record(r, Block({i % 2 ? kbDown : kbUp}), Block({}), 1);
    ASSERT_EQ(r.StreamEnd, 8000);
    EXPECT_EQ(r.Capacity, 9500);
    const std::string s = StreamOf(r);
    int wrong = 0;
    for (int i = 0; i < 4000; i++)
        wrong += s[2 * i] != (i % 2 ? 0x02 : 0x01) || s[2 * i + 1] != 0;
    EXPECT_EQ(wrong, 0);
}

TEST_F(ReplayTest, PlaybackHandsOutOnlyTheStoredButtons)
{
    TReplay r;
    TFileImage image;
    image.First = image.Last = 0;
    image.Stream = Bytes({0x08, 0x02, 0x10, 0x00});
    ASSERT_TRUE(Load(r, image.Build()));
    r.Playback = true;
    TReplayHeader h;
    TReplayStageRecord s;
    r.BeginGame(h, s);

    const TKeyBlock right = Block({kbRight});
    const TKeyBlock shot = Block({kbShot});
    const TKeyBlock none = Block({});
    // Right for three calls, then Shot held; at the last pair the playback stays on it.
    const TKeyBlock* expected[] = {&right, &right, &right, &shot, &shot, &shot};
    for (const TKeyBlock* e : expected) {
        // The live input starts all pressed: playback must replace it, not merge with it.
        TKeyBlock held = Filled();
        TKeyBlock pressed = Filled();
        r.ProcessKeys(held, pressed);
        EXPECT_EQ(std::memcmp(&held, e, sizeof(held)), 0);
        EXPECT_EQ(std::memcmp(&pressed, &none, sizeof(pressed)), 0);
    }
    EXPECT_EQ(r.Pos, 2);

    // Every stored bit, and only those.
    TReplay all;
    image.Stream = Bytes({0xFF, 0x80});
    ASSERT_TRUE(Load(all, image.Build()));
    all.Playback = true;
    all.BeginGame(h, s);
    TKeyBlock held = Filled();
    TKeyBlock pressed = Filled();
    all.ProcessKeys(held, pressed);
    // Click, Cancel, Pause and Extra are in neither block because the stream has no bit for them;
    // Charge is in both.
    const TKeyBlock wantHeld = Block({kbUp, kbDown, kbLeft, kbRight, kbShot, kbCharge});
    const TKeyBlock wantPressed = Block({kbCharge, kbCrystal, kbDisguise});
    EXPECT_EQ(std::memcmp(&held, &wantHeld, sizeof(held)), 0);
    EXPECT_EQ(std::memcmp(&pressed, &wantPressed, sizeof(pressed)), 0);
}

TEST_F(ReplayTest, StoppedStagesNeitherRecordNorPlay)
{
    TReplay rec;
    Begin(rec, 0, 0, 0, 1);
    Record(rec, Block({kbUp}), Block({}), 3);
    rec.SetStopped(true);
    // While stopped, a recorder leaves live keys alone and appends nothing: the stream stays at Up
    // with count 2.
    TKeyBlock held = Block({kbDown});
    TKeyBlock pressed = Block({kbCrystal});
    rec.ProcessKeys(held, pressed);
    EXPECT_EQ(StreamOf(rec), Bytes({0x01, 0x02}));
    EXPECT_EQ(held.Button[kbDown], 1);
    EXPECT_EQ(pressed.Button[kbCrystal], 1);

    TReplay play;
    ASSERT_TRUE(Load(play, TFileImage().Build()));
    play.Playback = true;
    TReplayHeader h;
    h.FirstStage = 1;
    TReplayStageRecord s;
    play.BeginGame(h, s);
    play.SetStopped(true);
    // A stopped playback behaves differently: it blanks the keys instead of passing the live ones
    // on.
    held = Filled();
    pressed = Filled();
    play.ProcessKeys(held, pressed);
    const TKeyBlock none = Block({});
    EXPECT_EQ(std::memcmp(&held, &none, sizeof(held)), 0);
    EXPECT_EQ(std::memcmp(&pressed, &none, sizeof(pressed)), 0);
}

TEST_F(ReplayTest, PlaybackReseedsAndRestartsAtEachStage)
{
    TReplay r;
    ASSERT_TRUE(Load(r, TFileImage().Build()));
    r.Playback = true;
    TReplayHeader h;
    h.FirstStage = 1;
    TReplayStageRecord s;
    // In playback BeginGame writes the file's header values and the stage's start values into h
    // and s, the opposite of recording.
    r.BeginGame(h, s);
    EXPECT_EQ(h.Players, 2);
    EXPECT_EQ(h.Characters, 0x21);
    EXPECT_EQ(h.Difficulty, 2);
    EXPECT_EQ(s.Score[0], 1001);
    EXPECT_EQ(s.Score[1], 2001);
    EXPECT_EQ(s.Hp[0], 3);
    EXPECT_EQ(s.Hp[1], 2);
    EXPECT_EQ(s.Items[0], 7);
    EXPECT_EQ(s.Items[1], -1);

    // The seed is not read directly: a draw after BeginGame must equal the first draw after
    // seeding with stage 1's -5. No other draw may come in between.
    const int32_t got1 = GameRandom();
    GameSeed(static_cast<uint32_t>(-5));
    EXPECT_EQ(got1, GameRandom());

    // Leave stage 1 in the middle of its pair: stage 2 still starts at its first call.
    Record(r, Block({}), Block({}), 2);
    // Two of the pair's four calls are still open here; the jump goes to stage 2's offset of 2 and
    // must drop the leftover count.
    r.NextStage(TReplayStageRecord());
    EXPECT_EQ(r.PlayStage, 2);
    const int32_t got2 = GameRandom();
    GameSeed(0x7FFFFFFFu);
    EXPECT_EQ(got2, GameRandom());
    const uint8_t expectUp[] = {1, 1, 0};
    const uint8_t expectDown[] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
        TKeyBlock held = Block({});
        TKeyBlock pressed = Block({});
        r.ProcessKeys(held, pressed);
        EXPECT_EQ(held.Button[kbUp], expectUp[i]) << i;
        EXPECT_EQ(held.Button[kbDown], expectDown[i]) << i;
    }
}

TEST_F(ReplayTest, PlaybackPastTheStreamGivesNoInput)
{
    // Offsets of stages outside the file are not checked when it loads.
    const int32_t stale[] = {-2, 4, 0x7FFFFFF0};
    // The stream is 4 bytes long: -2 lies before it, 4 exactly at its end, and the last so near
    // the int32_t maximum that adding 16 would overflow.
    for (int32_t offset : stale) {
        TFileImage image;
        image.First = image.Last = 1;
        image.Stream = Bytes({0x01, 0x00, 0x01, 0x00});
        image.Offset[2] = offset;
        // The buffer past the stream still holds an earlier, longer game.
        TFileImage longer = image;
        // 0x0F holds all four directions, so a read behind the 4 valid bytes would hand out keys
        // instead of nothing.
        longer.Stream = std::string(16, 0x0F);
        TReplay r;
        ASSERT_TRUE(Load(r, longer.Build()));
        ASSERT_TRUE(Load(r, image.Build()));
        r.Playback = true;
        TReplayHeader h;
        h.FirstStage = 1;
        TReplayStageRecord s;
        r.BeginGame(h, s);
        Record(r, Block({}), Block({}), 2);
        r.NextStage(TReplayStageRecord());
        TKeyBlock held = Filled();
        TKeyBlock pressed = Filled();
        r.ProcessKeys(held, pressed);
        const TKeyBlock none = Block({});
        EXPECT_EQ(std::memcmp(&held, &none, sizeof(held)), 0) << offset;
        EXPECT_EQ(std::memcmp(&pressed, &none, sizeof(pressed)), 0) << offset;
    }
}

TEST_F(ReplayTest, RecordingSeedsEachStageFromTheClock)
{
    TReplay r;
    ASSERT_TRUE(Load(r, TFileImage().Build()));
    TReplayHeader h;
    h.Characters = 0x13;
    h.FirstStage = 2;
    h.Difficulty = 1;
    h.Players = 1;
    TReplayStageRecord start;
    // For the opening stage of a recording only the items are kept; the score of 99 and the Hp of
    // 1 must not reach the record.
    start.Score[0] = 99;
    start.Hp[0] = 1;
    start.Items[0] = 4;
    start.Items[1] = 6;
    Clock.Now = 4000;
    r.BeginGame(h, start);
    EXPECT_EQ(r.Stage[2].Seed, 4000);
    const int32_t got = GameRandom();
    GameSeed(4000);
    EXPECT_EQ(got, GameRandom());
    // Every record starts afresh; only the seeds of other stages stay.
    for (int i = 0; i < 6; i++) {
        const TReplayStageRecord& st = r.Stage[i];
        EXPECT_EQ(st.StreamOffset, 0) << i;
        EXPECT_EQ(st.AvgFps, 0) << i;
        EXPECT_EQ(st.Score[0], 0) << i;
        EXPECT_EQ(st.Hp[0], 9) << i;
        EXPECT_EQ(st.Hp[1], 9) << i;
        EXPECT_EQ(st.Items[0], i == 2 ? 4 : 0) << i;
        // Both item fields are taken at BeginGame even for one player; NextStage below leaves the
        // second at its default.
        EXPECT_EQ(st.Items[1], i == 2 ? 6 : 0) << i;
    }
    EXPECT_EQ(r.Stage[0].Seed, 11);
    EXPECT_EQ(r.Stage[3].Seed, 44);

    Record(r, Block({kbUp}), Block({}), 1);
    // The clock is unsigned and the seed signed: 0xFFFFFFF0 is kept bit for bit as -16.
    Clock.Now = 0xFFFFFFF0u;
    TReplayStageRecord next;
    next.Score[0] = 5000;
    next.Score[1] = 6000;
    next.Hp[0] = 2;
    next.Hp[1] = 1;
    next.Items[0] = 8;
    next.Items[1] = 9;
    r.NextStage(next);
    EXPECT_EQ(r.Stage[3].Seed, -16);
    const int32_t got3 = GameRandom();
    GameSeed(0xFFFFFFF0u);
    EXPECT_EQ(got3, GameRandom());
    // One player: the second player's fields keep their defaults.
    EXPECT_EQ(r.Stage[3].Score[0], 5000);
    EXPECT_EQ(r.Stage[3].Hp[0], 2);
    EXPECT_EQ(r.Stage[3].Items[0], 8);
    EXPECT_EQ(r.Stage[3].Score[1], 0);
    EXPECT_EQ(r.Stage[3].Hp[1], 9);
    EXPECT_EQ(r.Stage[3].Items[1], 0);
}

TEST_F(ReplayTest, NeverRecordsMoreThanSixStages)
{
    TReplay r;
    Begin(r, 0, 0, 0, 2);
    // Five of the eight calls to NextStage lead to stages 1 to 5; the last three are ignored and
    // leave stage 5 running. The same key is held throughout, yet a new stage opens a new pair, so
    // stage 5 starts at 5 x 2 = 10.
    for (int i = 0; i < 8; i++) {
        Record(r, Block({kbUp}), Block({}), 1);
        r.NextStage(TReplayStageRecord());
    }
    EXPECT_EQ(r.LastStage, 5);
    // Stage 5's pair also holds the calls after the ignored stages.
    EXPECT_EQ(r.StreamEnd, 12);
    EXPECT_EQ(r.Stage[5].StreamOffset, 10);
}

TEST_F(ReplayTest, AGameFromStageTwoLostInStageThreeSavesEachStage)
{
    TReplay r;
    Begin(r, 0x03, 2, 1, 1);
    Record(r, Block({kbUp}), Block({}), 5);
    TReplayStageRecord next;
    // Distinct bytes, so a swapped byte order would show in the file.
    next.Score[0] = 0x01020304;
    next.Hp[0] = 2;
    next.Items[0] = 0x0506;
    r.NextStage(next);
    Record(r, Block({kbDown}), Block({}), 3);
    Record(r, Block({kbLeft}), Block({}), 2);
    r.SetStopped(true);
    EXPECT_EQ(r.FirstStage, 2);
    EXPECT_EQ(r.LastStage, 3);
    // Stage 2's five calls made one pair, so stage 3 starts at byte 2.
    EXPECT_EQ(r.Stage[2].StreamOffset, 0);
    EXPECT_EQ(r.Stage[3].StreamOffset, 2);

    ASSERT_TRUE(r.SaveToFile(Dir.File("three.rpy"), 3, 3));
    const std::string three = Dir.Read("three.rpy");
    // 192 bytes of head plus stage 3's two pairs; stage 2's pair is left out, which is why the
    // offset 2 has to become 0.
    ASSERT_EQ(three.size(), 196u);
    EXPECT_EQ(three.substr(13, 2), Bytes({3, 3}));
    const size_t rec3 = 24 + 3 * 28;
    EXPECT_EQ(Get32(three, rec3 + 4), 0u); // the stage's offset, written as 0
    EXPECT_EQ(three.substr(rec3 + 12, 4), Bytes({0x04, 0x03, 0x02, 0x01}));
    // The 9 is the default Hp of the player who is not in the game.
    EXPECT_EQ(three.substr(rec3 + 20, 6), Bytes({2, 9, 0x06, 0x05, 0, 0}));
    EXPECT_EQ(three.substr(rec3 + 26, 2), Bytes({0, 0}));
    EXPECT_EQ(three.substr(192), Bytes({0x02, 0x02, 0x04, 0x01}));

    TReplay again;
    // Loading and saving again must give the same bytes, so nothing is lost or added on the way.
    ASSERT_TRUE(Load(again, three));
    ASSERT_TRUE(again.SaveToFile(Dir.File("three2.rpy"), 3, 3));
    EXPECT_EQ(Dir.Read("three2.rpy"), three);

    // Stage 2 ends where the recorded stage 3 begins; both together are the whole stream.
    ASSERT_TRUE(r.SaveToFile(Dir.File("two.rpy"), 2, 2));
    EXPECT_EQ(Dir.Read("two.rpy").substr(192), Bytes({0x01, 0x04}));
    ASSERT_TRUE(r.SaveToFile(Dir.File("both.rpy"), 2, 3));
    const std::string both = Dir.Read("both.rpy");
    EXPECT_EQ(both.substr(13, 2), Bytes({2, 3}));
    // Saved from stage 2 on, nothing in front is cut off, so stage 3 keeps its offset of 2.
    EXPECT_EQ(Get32(both, 24 + 3 * 28 + 4), 2u);
    EXPECT_EQ(both.substr(192), Bytes({0x01, 0x04, 0x02, 0x02, 0x04, 0x01}));
    // Saving a part leaves the recorder's own range as it was.
    EXPECT_EQ(r.FirstStage, 2);
    EXPECT_EQ(r.LastStage, 3);
}

TEST_F(ReplayTest, SavingAStageAloneIgnoresTheOffsetOfAStageNotInTheFile)
{
    // Taken as the end of stage 1, 2 would cut its second pair off and 1000 would lie past the 4
    // bytes; the stage must run to the end of the stream instead.
    const int32_t stale[] = {2, 1000};
    for (int32_t offset : stale) {
        TFileImage image;
        image.First = image.Last = 1;
        image.Offset[2] = offset;
        image.Stream = Bytes({0x01, 0x00, 0x02, 0x00});
        TReplay r;
        ASSERT_TRUE(Load(r, image.Build()));
        ASSERT_TRUE(r.SaveToFile(Dir.File("out.rpy"), 1, 1));
        EXPECT_EQ(Dir.Read("out.rpy").substr(192), image.Stream) << offset;
    }
}

TEST_F(ReplayTest, SavingWritesNothingWithoutARecording)
{
    struct Case {
        const char* name;
        bool record;
        uint8_t first, last;
    };
    // The recording covers stages 2 and 3, so a range has to lie within them and run forward.
    const Case cases[] = {
        {"no data", false, 0, 0},
        {"reversed", true, 3, 2},
        {"before the first", true, 1, 2},
        {"after the last", true, 2, 4},
        {"past six", true, 6, 6},
    };
    for (const Case& c : cases) {
        TReplay r;
        if (c.record) {
            Begin(r, 0, 2, 0, 1);
            Record(r, Block({kbUp}), Block({}), 1);
            r.NextStage(TReplayStageRecord());
            Record(r, Block({kbUp}), Block({}), 1);
        }
        EXPECT_FALSE(r.SaveToFile(Dir.File("none.rpy"), c.first, c.last)) << c.name;
        EXPECT_FALSE(Dir.Exists("none.rpy")) << c.name;
    }
}

TEST_F(ReplayTest, AFailedSaveKeepsWhatWasThere)
{
    TReplay r;
    Begin(r, 0, 0, 0, 1);
    Record(r, Block({kbUp}), Block({}), 1);
    // The slot is a folder: the rename fails and the folder keeps its contents.
    std::filesystem::create_directory(Dir.File("slot.rpy"));
    Dir.Write("slot.rpy/old", "old");
    EXPECT_FALSE(r.SaveToFile(Dir.File("slot.rpy"), 0, 0));
    EXPECT_EQ(Dir.Read("slot.rpy/old"), "old");
    // No temporary file may stay behind after the failed rename.
    EXPECT_EQ(FolderEntries(Dir.Path), std::set<std::string>{"slot.rpy"});

    // The folder of the slot cannot be made: an old file of that name is left alone.
    Dir.Write("user", "a file");
    EXPECT_FALSE(r.SaveToFile(Dir.File("user/replay1.rpy"), 0, 0));
    EXPECT_EQ(Dir.Read("user"), "a file");

    // A working save replaces an old replay whole.
    Dir.Write("good.rpy", std::string(5000, 'x'));
    ASSERT_TRUE(r.SaveToFile(Dir.File("good.rpy"), 0, 0));
    // 192 + 2 bytes for one pair: nothing of the 5000 old bytes remains.
    EXPECT_EQ(Dir.Read("good.rpy").size(), 194u);
}

TEST_F(ReplayTest, RefusedFilesLeaveNoReplayAndTheRecorderOtherwiseAsItWas)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string good = TFileImage().Build();
    auto with = [&good](size_t at, int value) {
        std::string s = good;
        s[at] = static_cast<char>(value);
        return s;
    };
    auto image = [](void (*change)(TFileImage&)) {
        TFileImage i;
        change(i);
        return i.Build();
    };
    // The good image is 198 bytes. Cut to 192, it has an empty stream while stage 2 still starts
    // at 2, so it fails; cut to 193, it ends in half a pair. The changed offsets belong to stages
    // 1 and 2, the ones in the file, where they count.
    const Case cases[] = {
        {"empty", ""},
        {"191 bytes", good.substr(0, 191)},
        {"head only", good.substr(0, 192)},
        {"odd stream", good.substr(0, 193)},
        {"magic not NUL-ended", with(3, 'X')},
        {"magic letter", with(2, 'X')},
        {"header length 24", with(4, 24)},
        {"version", with(8, 0x12)},
        {"block length 171", with(20, 171)},
        {"players 0", with(16, 0)},
        {"players 3", with(16, 3)},
        {"player 1 character 7", with(12, 0x27)},
        {"player 2 character 7", with(12, 0x71)},
        {"difficulty 3", with(15, 3)},
        {"first after last", image([](TFileImage& i) { i.First = 2, i.Last = 1; })},
        {"last stage 6", image([](TFileImage& i) { i.Last = 6; })},
        {"offset odd", image([](TFileImage& i) { i.Offset[2] = 3; })},
        {"offset at the end", image([](TFileImage& i) { i.Offset[2] = 6; })},
        {"offset negative", image([](TFileImage& i) { i.Offset[1] = -2; })},
        {"offset huge", image([](TFileImage& i) { i.Offset[2] = 0x7FFFFFFE; })},
        {"offsets decrease", image([](TFileImage& i) { i.Offset[1] = 4, i.Offset[2] = 2; })},
    };

    // A recorder that already holds a game, part played back.
    TReplay r;
    TFileImage held;
    held.Characters = 0x45;
    held.Stream = Bytes({0x10, 0x05, 0x20, 0x01, 0x30, 0x00, 0x40, 0x00});
    held.Offset[2] = 6;
    ASSERT_TRUE(Load(r, held.Build()));
    r.Playback = true;
    TReplayHeader h;
    h.FirstStage = 1;
    TReplayStageRecord s;
    r.BeginGame(h, s);
    // The first pair lasts 6 calls, so after 3 the position and the count stand in the middle of a
    // run, which a refused load must not reset.
    Record(r, Block({}), Block({}), 3);
    const std::string before = Snapshot(r);

    for (const Case& c : cases) {
        // The load itself lets go of the replay held; nothing else changes.
        EXPECT_FALSE(Load(r, c.bytes)) << c.name;
        // Put back by hand, as the refused load cleared it; without this the snapshots would
        // differ in that one field.
        r.HasData = true;
        EXPECT_TRUE(Snapshot(r) == before) << c.name;
    }
    TReplay empty;
    // A new recorder has no replay to let go of, so here the snapshot must match without help.
    const std::string fresh = Snapshot(empty);
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(empty, c.bytes)) << c.name;
        EXPECT_TRUE(Snapshot(empty) == fresh) << c.name;
    }
}

TEST_F(ReplayTest, AcceptsFilesAtTheEdgesOfTheRules)
{
    struct Case {
        const char* name;
        void (*change)(TFileImage&);
    };
    // 0xF6 is character 6 for player 1 and 15 for player 2, which is out of range but not looked
    // at with one player.
    const Case cases[] = {
        {"one player ignores player 2's id", [](TFileImage& i) { i.Players = 1, i.Characters = 0xF6; }},
        {"both characters 6", [](TFileImage& i) { i.Characters = 0x66; }},
        {"easy", [](TFileImage& i) { i.Difficulty = 0; }},
        {"stage 5 alone", [](TFileImage& i) { i.First = i.Last = 5, i.Offset[5] = 2; }},
        {"equal offsets", [](TFileImage& i) { i.Offset[2] = 0; }},
        {"last pair", [](TFileImage& i) { i.Offset[2] = 4, i.Offset[1] = 4; }},
        {"all six", [](TFileImage& i) {
             // With all stages in the file the offsets may never fall: 0, 0, 4, 4, 4, 4. The
             // image's default of 2 followed by 0 would be refused.
             i.First = 0, i.Last = 5;
             for (int k = 0; k < 6; k++)
                 i.Offset[k] = k < 2 ? 0 : 4;
         }},
    };
    for (const Case& c : cases) {
        TFileImage image;
        c.change(image);
        TReplay r;
        ASSERT_TRUE(Load(r, image.Build())) << c.name;
        EXPECT_EQ(r.Characters, image.Characters) << c.name;
        EXPECT_EQ(r.FirstStage, image.First) << c.name;
        EXPECT_EQ(r.LastStage, image.Last) << c.name;
        EXPECT_EQ(r.Difficulty, image.Difficulty) << c.name;
        EXPECT_EQ(r.Players, image.Players) << c.name;
        EXPECT_EQ(r.StreamEnd, 6) << c.name;
        EXPECT_EQ(StreamOf(r), image.Stream) << c.name;
        for (int k = 0; k < 6; k++) {
            EXPECT_EQ(r.Stage[k].Seed, image.Seed[k]) << c.name;
            EXPECT_EQ(r.Stage[k].StreamOffset, image.Offset[k]) << c.name;
            // 6784 = 53 x 128: rates are stored in units of 1/128 frame.
            EXPECT_EQ(r.Stage[k].AvgFps, 6784) << c.name;
            EXPECT_EQ(r.Stage[k].Score[1], 2000 + k) << c.name;
            EXPECT_EQ(r.Stage[k].Items[1], -1) << c.name;
        }
    }
}

TEST_F(ReplayTest, AnEmptyKeyStreamIsAReplayThatHandsOutNothing)
{
    TFileImage image;
    image.Stream.clear();
    // An offset equal to the stream length is refused otherwise, but 0 in an empty stream is the
    // only start there is.
    image.Offset[2] = 0;
    image.Characters = 0x32;
    TReplay r;
    ASSERT_TRUE(Load(r, image.Build()));
    EXPECT_EQ(r.StreamEnd, 0);
    EXPECT_EQ(r.Characters, 0x32);

    r.Playback = true;
    TReplayHeader h;
    h.FirstStage = 1;
    TReplayStageRecord s;
    r.BeginGame(h, s);
    const TKeyBlock none = Block({});
    for (int i = 0; i < 3; i++) {
        TKeyBlock held = Filled();
        TKeyBlock pressed = Filled();
        r.ProcessKeys(held, pressed);
        EXPECT_EQ(std::memcmp(&held, &none, sizeof(held)), 0) << i;
        EXPECT_EQ(std::memcmp(&pressed, &none, sizeof(pressed)), 0) << i;
    }

    // A stage that starts past an empty stream is still refused.
    image.Offset[2] = 2;
    EXPECT_FALSE(Load(r, image.Build()));
}

TEST_F(ReplayTest, FilesOver16MiBAreRefused)
{
    const size_t limit = 16 * 1024 * 1024;
    TFileImage image;
    image.First = image.Last = 0;
    Dir.Write("big.rpy", image.Build());
    // Two bytes over, not one, so the stream stays even in length and only the size can be the
    // reason for the refusal.
    std::filesystem::resize_file(Dir.File("big.rpy"), limit + 2);
    TReplay r;
    r.LoadFromFile(Dir.File("big.rpy"));
    EXPECT_FALSE(r.HasData);

    std::filesystem::resize_file(Dir.File("big.rpy"), limit);
    r.LoadFromFile(Dir.File("big.rpy"));
    ASSERT_TRUE(r.HasData);
    EXPECT_EQ(r.StreamEnd, static_cast<int32_t>(limit - 192));
    // The buffer must leave room for another pair behind the loaded stream.
    EXPECT_GE(r.Capacity, r.StreamEnd + 2);
}

TEST_F(ReplayTest, StoresTheAverageFrameRateOnce)
{
    TReplay r;
    Begin(r, 0, 0, 0, 1);
    r.CountFps(30);
    r.CountFps(31);
    r.CountFps(31);
    r.SetStopped(true);
    EXPECT_EQ(r.Stage[0].AvgFps, 3925); // 92 / 3 x 128 = 3925.33
    // Recomputed from the cleared count it would be 0.
    r.SetStopped(true);
    EXPECT_EQ(r.Stage[0].AvgFps, 3925);

    // Rates outside 30..60 count at the nearest end; an empty count stores 0.
    r.SetStopped(false);
    r.NextStage(TReplayStageRecord());
    r.CountFps(100);
    r.CountFps(-5);
    r.CountFps(45);
    r.SetStopped(true);
    // 100 counts as 60 and -5 as 30: (60 + 30 + 45) / 3 = 45.
    EXPECT_EQ(r.Stage[1].AvgFps, 45 * 128);
    r.SetStopped(false);
    r.NextStage(TReplayStageRecord());
    r.SetStopped(true);
    EXPECT_EQ(r.Stage[2].AvgFps, 0);

    // Playback neither counts nor stores.
    TReplay play;
    ASSERT_TRUE(Load(play, TFileImage().Build()));
    play.Playback = true;
    play.CountFps(40);
    // A counted 40 would land in slot 40 - 30 = 10.
    EXPECT_EQ(play.FpsHistogram[10], 0);
    play.SetStopped(true);
    EXPECT_EQ(play.Stage[2].AvgFps, 6784);
}

} // namespace
