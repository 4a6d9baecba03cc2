/*
 * Exercises TDSoundObj from wave bytes to played slot. The helpers build RIFF images in memory,
 * the fixture writes them to a temp folder, and LoadFile or LoadResource answers with a string
 * that the tests compare word for word. A silent audio backend stands in for the device and notes
 * samples, formats, plays and live objects in Record. The backend, ThrottleTime and the clock
 * source are process-wide, so the fixture sets or clears them around each test. Create has to come
 * before a load, and one failed load sets Disabled, which decides what later calls answer.
 */
#include "shell/Dsoundobj.h"

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Path.h"
#include "shell/Soundslot.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A tiny writer of RIFF images, byte by byte as the files store them.
std::string U16(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Low half first, so 0xFFFFFFFE becomes the bytes FE FF FF FF.
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A chunk whose length field says what it holds, padded to an even length.
std::string Chunk(const char* id, const std::string& body)
{
    // Exactly four characters of id are read, so a shorter name needs its trailing space, as in
    // "fmt ".
    std::string chunk = std::string(id, 4) + U32(uint32_t(body.size())) + body;
    // The pad byte is not counted in the length field: "INFOa" states 5 but takes 6 bytes, and a
    // reader has to step over the sixth to find the next chunk.
    if (body.size() % 2)
        chunk += '\0';
    return chunk;
}

// A chunk claiming length bytes whatever it holds, unpadded.
std::string Claiming(const char* id, uint32_t length, const std::string& body)
{
    // The length and the body are independent here, which lets a test state 1000 bytes and supply
    // 40.
    return std::string(id, 4) + U32(length) + body;
}

// Gives 16 bytes: 2 + 2 + 4 + 4 + 2 + 2. The tests cut this to 14 or append to it, so the field
// order and widths matter.
std::string FmtBody(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t tag = 1)
{
    // Bytes in one frame across the channels: 2 channels of 16 bits give 4, and at 44100 frames a
    // second the byte rate field becomes 176400.
    uint32_t align = channels * bits / 8;
    return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// The plain fields with the extension: valid bits, a channel mask and the sub-format's GUID,
// whose first two bytes are a plain format tag.
std::string ExtensibleBody(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t subFormat = 1)
{
    // Listed character by character because a plain literal would end at its first zero byte.
    // These 14 bytes follow the two of subFormat to fill the 16 of the GUID.
    const std::string guidTail = {'\x00', '\x00', '\x00', '\x00', '\x10', '\x00', '\x80', '\x00', '\x00', '\xAA', '\x00',
        '\x38', '\x9B', '\x71'};
    // The extension length 22 is 2 for the valid bits, 4 for the mask and 16 for the GUID, so the
    // body is 40 bytes long. The mask has two bits set for stereo and one otherwise, matching the
    // channel count for the mono and stereo bodies built here.
    return FmtBody(channels, rate, bits, 0xFFFE) + U16(22) + U16(bits) + U32(channels == 2 ? 3 : 4) + U16(subFormat) +
           guidTail;
}

// With its 8-byte header the chunk is 24 bytes long, the number the truncation cases below count
// with.
std::string Fmt(uint32_t channels = 1, uint32_t rate = 22050, uint32_t bits = 16)
{
    return Chunk("fmt ", FmtBody(channels, rate, bits));
}

// The RIFF size covers the word WAVE and the chunks but not the 8 bytes before it, hence the 4.
std::string Riff(const std::string& chunks) { return "RIFF" + U32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }
// Takes the size as given, so that it can end before the chunks do or run far past them.
std::string RiffSized(uint32_t size, const std::string& chunks) { return "RIFF" + U32(size) + "WAVE" + chunks; }

// Samples that differ from byte to byte, so that a shifted copy shows.
std::string Samples(size_t n, int seed = 1)
{
    std::string s(n, '\0');
    // Neighbouring bytes differ by 7 modulo 256. Seed 1 starts 13, 20, 27 and seed 2 starts at 26,
    // so a load that mixed up two images would show as well.
    for (size_t i = 0; i < n; i++)
        s[i] = char((i * 7 + size_t(seed) * 13) & 0xFF);
    return s;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Gives each test its own record and temp folder, with the silent backend installed before the
// test body creates a sound object.
class DsoundobjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSilentAudio(&Record);
        // The stamp is a global, so a value left by an earlier test could still hold back the
        // first call of this one.
        ThrottleTime = 0;
    }
    void TearDown() override
    {
        // Record dies with the fixture and a fake clock with its test body, so neither pointer may
        // stay installed for the next test.
        UseSilentAudio(nullptr);
        SetClockSource(nullptr);
    }

    // The image written to a file of the temp folder and loaded into slot.
    std::string LoadImage(TDSoundObj& sound, int32_t slot, const std::string& image)
    {
        // Each call overwrites the same file, so the image has to be loaded before the next one is
        // written.
        Folder.Write("x.wav", image);
        return sound.LoadFile(slot, Folder.File("x.wav"));
    }

    TSilentAudioRecord Record;
    TTempFolder Folder;
};

// The effects load in slot order, so the one missing file, in slot 12, separates those that loaded
// from those that are refused.
TEST_F(DsoundobjTest, MissingTameSwitchesEveryEffectOff)
{
    ForceDirectories(Folder.File("se"));
    for (int i = 0; i < 16; i++) {
        if (std::string(EffectNames[i]) != "tame")
            Folder.Write(std::string("se/") + EffectNames[i] + ".wav", Riff(Fmt() + Chunk("data", Samples(64, i))));
    }
    TDSoundObj sound;
    ASSERT_TRUE(sound.Create(nullptr));
    for (int i = 0; i < 16; i++) {
        // The path uses backslashes although the files were written with forward slashes, so the
        // loader has to accept both for the same file.
        std::string answer = sound.LoadFile(i, Folder.Path + "\\se\\" + EffectNames[i] + ".wav");
        // Slots 0 to 11 load, slot 12 reports the missing file, and slots 13 to 15 answer
        // Item_Over although their files exist, because Disabled is already set.
        const char* expected = i < 12 ? "Success" : i == 12 ? "WAVE_Load_Error" : "Item_Over";
        EXPECT_EQ(answer, expected) << EffectNames[i];
    }
    EXPECT_EQ(sound.LoadResource(16, "bye"), "Item_Over");
    // The seed was the slot number, so this also proves that the eleventh index got its own file
    // and that the later failure left the copied bytes in the record.
    EXPECT_EQ(Bytes(Record.Samples[11]), Samples(64, 11));
    EXPECT_EQ(sound.Buffer[13], nullptr);
    // Runs one past both ends, so the loaded, empty and invalid slots are all asked to play.
    for (int i = -1; i <= SoundSlotCount; i++)
        EXPECT_FALSE(sound.Play(i)) << i;
    for (int plays : Record.Plays)
        EXPECT_EQ(plays, 0);
    EXPECT_FALSE(sound.Throttled());
}

TEST_F(DsoundobjTest, ChunkLayoutsAndDamagedFiles)
{
    // 40 bytes make whole frames in the accepted layouts: 40 of 8-bit mono, 20 of 16-bit mono or
    // 10 of 16-bit stereo. With its header the data chunk takes 48 bytes.
    const std::string pcm = Samples(40);
    // Loaded is compared only when Answer is Success, so the failing rows leave it empty.
    struct TCase {
        const char* Name;
        std::string Image;
        const char* Answer;
        std::string Loaded;
    };
    // The answers fall into three groups. WAVE_Load_Error means an empty file or a fmt chunk with
    // fewer than 16 bytes present. INVALIDPARAM means no usable fmt and data pair was found, and
    // BADFORMAT means both were there but the layout is refused. A RIFF size of 4 + 24 ends right
    // after fmt, so the data chunk behind it does not count. A data chunk stating 1000 bytes with
    // 40 present loads those 40. The cut at 12 + 24 + 5 leaves five of the eight header bytes of
    // the data chunk.
    const TCase cases[] = {
        {"plain", Riff(Fmt() + Chunk("data", pcm)), "Success", pcm},
        {"fmt after data", Riff(Chunk("data", pcm) + Fmt()), "Success", pcm},
        {"LIST first", Riff(Chunk("LIST", "INFOabcd") + Fmt() + Chunk("data", pcm)), "Success", pcm},
        {"odd LIST length", Riff(Chunk("LIST", "INFOa") + Fmt() + Chunk("data", pcm)), "Success", pcm},
        {"odd 8-bit data", Riff(Fmt(1, 8000, 8) + Chunk("data", "abcde") + Chunk("LIST", "zz")), "Success", "abcde"},
        {"long fmt", Riff(Chunk("fmt ", FmtBody(1, 22050, 16) + U16(0)) + Chunk("data", pcm)), "Success", pcm},
        {"second data ignored", Riff(Fmt() + Chunk("data", pcm) + Chunk("data", "xxxx")), "Success", pcm},
        {"cut in the data", Riff(Fmt() + Claiming("data", 1000, pcm)), "Success", pcm},
        {"RIFF size past the end", RiffSized(0xFFFFFFFF, Fmt() + Chunk("data", pcm)), "Success", pcm},
        {"chunk past the RIFF end", RiffSized(4 + 24, Fmt() + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"huge sizes, nothing there", RiffSized(0xFFFFFFFF, Fmt() + Claiming("data", 0xFFFFFFF0, "")),
            "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"huge LIST length", Riff(Claiming("LIST", 0xFFFFFFFE, "") + Fmt() + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"cut in the header", Riff(Fmt() + Chunk("data", pcm)).substr(0, 10),
            "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"cut in the chunk header", Riff(Fmt() + Chunk("data", pcm)).substr(0, 12 + 24 + 5),
            "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"cut in fmt", Riff(Fmt() + Chunk("data", pcm)).substr(0, 12 + 8 + 10), "WAVE_Load_Error", ""},
        {"fmt of 14 bytes", Riff(Chunk("fmt ", FmtBody(1, 22050, 16).substr(0, 14)) + Chunk("data", pcm)),
            "WAVE_Load_Error", ""},
        {"float samples", Riff(Chunk("fmt ", FmtBody(1, 22050, 32, 3)) + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"compressed 16-bit", Riff(Chunk("fmt ", FmtBody(1, 22050, 16, 2)) + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"extensible PCM", Riff(Chunk("fmt ", ExtensibleBody(2, 44100, 16)) + Chunk("data", pcm)), "Success", pcm},
        {"extensible 8-bit PCM", Riff(Chunk("fmt ", ExtensibleBody(1, 8000, 8)) + Chunk("data", pcm)), "Success", pcm},
        {"extensible float", Riff(Chunk("fmt ", ExtensibleBody(2, 44100, 32, 3)) + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"extensible 24-bit PCM", Riff(Chunk("fmt ", ExtensibleBody(2, 44100, 24)) + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"extensible without its extension", Riff(Chunk("fmt ", FmtBody(2, 22050, 16, 0xFFFE)) + Chunk("data", pcm)),
            "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"extensible of an unknown GUID", Riff(Chunk("fmt ", ExtensibleBody(2, 22050, 16).substr(0, 39) + "x") +
            Chunk("data", pcm)), "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"no fmt", Riff(Chunk("data", pcm)), "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"no data", Riff(Fmt()), "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"empty data", Riff(Fmt() + Chunk("data", "")), "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"not WAVE", "RIFF" + U32(4 + 24 + 48) + "AVI " + Fmt() + Chunk("data", pcm),
            "Sound_Buffer_Create_ErrorDSERR_INVALIDPARAM", ""},
        {"24-bit", Riff(Fmt(1, 22050, 24) + Chunk("data", pcm)), "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"six channels", Riff(Fmt(6, 22050, 16) + Chunk("data", pcm)), "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"rate 0", Riff(Fmt(1, 0, 16) + Chunk("data", pcm)), "Sound_Buffer_Create_ErrorDSERR_BADFORMAT", ""},
        {"empty file", "", "WAVE_Load_Error", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new object for each case, since one failure would make the following loads answer
        // Item_Over.
        TDSoundObj sound;
        ASSERT_TRUE(sound.Create(nullptr));
        EXPECT_EQ(LoadImage(sound, 3, c.Image), c.Answer);
        bool success = std::string(c.Answer) == "Success";
        EXPECT_EQ(sound.Disabled, success ? 0 : 1);
        EXPECT_EQ(sound.Buffer[3] != nullptr, success);
        if (success) {
            EXPECT_EQ(Bytes(Record.Samples[3]), c.Loaded);
        }
        // The record outlives the object, and most good cases share the same pcm, so leftover
        // bytes could make a load that copied nothing look right.
        Record.Samples[3].clear();
    }
    // The objects have gone out of scope by now, so zero here means that destruction released the
    // buffers and devices, also after failed loads.
    EXPECT_EQ(Record.LiveBuffers, 0);
    EXPECT_EQ(Record.LiveDevices, 0);
}

TEST_F(DsoundobjTest, FormatReachesTheDevice)
{
    TDSoundObj sound;
    ASSERT_TRUE(sound.Create(nullptr));
    ASSERT_EQ(LoadImage(sound, 4, Riff(Fmt(2, 11025, 8) + Chunk("data", Samples(8)))), "Success");
    EXPECT_EQ(Record.Format[4].Channels, 2);
    EXPECT_EQ(Record.Format[4].SamplesPerSec, 11025u);
    EXPECT_EQ(Record.Format[4].BitsPerSample, 8);

    // An extensible chunk's plain fields are the layout the device converts from.
    ASSERT_EQ(LoadImage(sound, 5, Riff(Chunk("fmt ", ExtensibleBody(2, 48000, 16)) + Chunk("data", Samples(8)))),
        "Success");
    EXPECT_EQ(Record.Format[5].Channels, 2);
    EXPECT_EQ(Record.Format[5].SamplesPerSec, 48000u);
    EXPECT_EQ(Record.Format[5].BitsPerSample, 16);
}

// Refusals for a bad or occupied slot are harmless to the object, while a file that cannot be
// loaded switches it off for good within this test.
TEST_F(DsoundobjTest, SlotRules)
{
    TDSoundObj sound;
    ASSERT_TRUE(sound.Create(nullptr));
    const std::string first = Riff(Fmt() + Chunk("data", Samples(16, 1)));
    // Valid slots run from 0 to 20. The later success in slot 17 shows that these refusals did not
    // set Disabled.
    EXPECT_EQ(LoadImage(sound, -1, first), "Item_Over");
    EXPECT_EQ(LoadImage(sound, 21, first), "Item_Over");
    EXPECT_EQ(sound.LoadResource(-1, "bye"), "Item_Over");
    EXPECT_EQ(LoadImage(sound, 17, first), "Success");
    // An occupied slot keeps its first samples, which the comparison with seed 1 below confirms.
    EXPECT_EQ(LoadImage(sound, 17, Riff(Fmt() + Chunk("data", Samples(16, 2)))), "Double_Create");
    EXPECT_EQ(sound.LoadResource(17, "bye"), "Double_Create");
    EXPECT_EQ(sound.Disabled, 0);
    EXPECT_EQ(Bytes(Record.Samples[17]), Samples(16, 1));

    EXPECT_FALSE(sound.Play(5));
    EXPECT_FALSE(sound.Play(-1));
    EXPECT_FALSE(sound.Play(21));
    EXPECT_TRUE(sound.Play(17));
    EXPECT_TRUE(sound.Play(17));
    EXPECT_EQ(Record.Plays[17], 2);

    // Muting refuses the play without touching the slot, so the same sound plays again once Mute
    // is back to 0.
    sound.Mute = 1;
    EXPECT_FALSE(sound.Play(17));
    EXPECT_EQ(Record.Plays[17], 2);
    sound.Mute = 0;
    EXPECT_TRUE(sound.Play(17));

    // A failure later switches off what was loaded before.
    EXPECT_EQ(sound.LoadFile(0, Folder.File("missing.wav")), "WAVE_Load_Error");
    EXPECT_FALSE(sound.Play(17));
    EXPECT_EQ(sound.LoadResource(1, "bye"), "Item_Over");
    // Two plays before muting and one after it; the muted and the disabled attempts added nothing.
    EXPECT_EQ(Record.Plays[17], 3);
}

TEST_F(DsoundobjTest, ResourceVoices)
{
    TDSoundObj sound;
    ASSERT_TRUE(sound.Create(nullptr));
    EXPECT_EQ(sound.LoadResource(16, "bye"), "Success");
    // Only presence is checked, since the content of the voice is not known to this test.
    EXPECT_FALSE(Record.Samples[16].empty());
    EXPECT_EQ(sound.LoadResource(18, "no_such_voice"), "WAVE_Load_Error");
    EXPECT_EQ(sound.Disabled, 1);
}

// Each block makes a different device step fail and checks both the answer and what state is left
// behind.
TEST_F(DsoundobjTest, DeviceFailures)
{
    const std::string image = Riff(Fmt() + Chunk("data", Samples(16)));
    {
        Record.NoDevice = true;
        TDSoundObj sound;
        EXPECT_FALSE(sound.Create(nullptr));
        EXPECT_EQ(sound.Disabled, 1);
        // The failed Create has set Disabled, so the load stops there and no buffer error is
        // reported.
        EXPECT_EQ(LoadImage(sound, 0, image), "Item_Over");
        EXPECT_FALSE(sound.Throttled());
        Record.NoDevice = false;
    }
    {
        // Without a call to Create the object is not disabled, so the load gets as far as creating
        // a buffer and reports the missing device.
        TDSoundObj sound;
        EXPECT_EQ(LoadImage(sound, 0, image), "Sound_Buffer_Create_ErrorDSERR_UNINITIALIZED");
    }
    {
        Record.FailOperation = "CreateSoundBuffer";
        // Index 1 lets the load into slot 0 through and fails the one into slot 1. The result code
        // has no name, so it appears in the answer as hex digits.
        Record.FailIndex = 1;
        Record.FailResult = 0x12345678;
        TDSoundObj sound;
        ASSERT_TRUE(sound.Create(nullptr));
        EXPECT_EQ(LoadImage(sound, 0, image), "Success");
        EXPECT_EQ(LoadImage(sound, 1, image), "Sound_Buffer_Create_Error0x12345678");
        EXPECT_EQ(sound.Buffer[1], nullptr);
        EXPECT_EQ(sound.Disabled, 1);
    }
    for (const char* operation : {"Lock", "Unlock"}) {
        SCOPED_TRACE(operation);
        // A separate record, because the fixture's one still carries the CreateSoundBuffer
        // failure. It is declared before sound and so outlives it.
        TSilentAudioRecord record;
        record.FailOperation = operation;
        UseSilentAudio(&record);
        TDSoundObj sound;
        ASSERT_TRUE(sound.Create(nullptr));
        EXPECT_EQ(LoadImage(sound, 2, image), "Sound_Buffer_Copy_Error");
        // The buffer was created before the copy failed and stays in its slot, so a non-null
        // Buffer does not by itself mean that the slot can play.
        EXPECT_NE(sound.Buffer[2], nullptr);
        EXPECT_FALSE(sound.Play(2));
        // The object is still in scope, so the counts reach zero through this call and not through
        // its destructor.
        sound.ReleaseAll();
        EXPECT_EQ(record.LiveBuffers, 0);
        EXPECT_EQ(record.LiveDevices, 0);
    }
}

TEST_F(DsoundobjTest, NoAudioDriverLeavesEffectsOff)
{
    // Removes the silent backend so that Create goes to the real audio layer, which is then given
    // a driver name it cannot find.
    UseSilentAudio(nullptr);
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied at once because setenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    TDSoundObj sound;
    EXPECT_FALSE(sound.Create(nullptr));
    EXPECT_EQ(sound.Disabled, 1);
    EXPECT_EQ(sound.DirectSound, nullptr);
    EXPECT_EQ(sound.LoadResource(16, "bye"), "Item_Over");
    // The environment is shared by the process. An unset variable is removed again instead of
    // being set to an empty text.
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

TEST_F(DsoundobjTest, ThrottledWindowOf50Ms)
{
    // An Offset of 0 opens a run, and the rows after it continue that run until the next 0.
    struct TCase {
        uint32_t Start;
        uint32_t Offset;
        bool Expected;
    };
    // Three calls 0, 30 and 60 ms after the first, also across the wrap of the tick count.
    const TCase cases[] = {
        {0, 0, false}, {0, 30, true}, {0, 60, false},
        {100000, 0, false}, {100000, 30, true}, {100000, 49, true}, {100000, 50, false},
        {0xFFFFFFEC, 0, false}, {0xFFFFFFEC, 30, true}, {0xFFFFFFEC, 60, false},
        // The stamp lands on the last tick before the wrap and must not hold after it.
        {0xFFFFFFFF - 50, 0, false}, {0xFFFFFFFF - 50, 150, false},
    };
    TDSoundObj sound;
    ASSERT_TRUE(sound.Create(nullptr));
    TFakeClock clock;
    SetClockSource(&clock);
    // The first call answers false and stamps the end of its window, Start + 50. From 100000 the
    // calls at 30 and 49 are held back and the one at 50 passes, so a held call does not extend
    // the window.
    for (const TCase& c : cases) {
        // Each run starts with the last stamp run out.
        if (c.Offset == 0)
            ThrottleTime = c.Start;
        // The unsigned sum wraps on purpose: 0xFFFFFFEC + 30 is 10, still before the stamp at 30.
        // In the last run the time is 99 and the stamp 0xFFFFFFFF, so a plain less-than would
        // wrongly hold the call.
        clock.Now = c.Start + c.Offset;
        EXPECT_EQ(sound.Throttled(), c.Expected) << c.Start << " + " << c.Offset;
    }

    // Muted calls answer false and take no stamp.
    ThrottleTime = 0;
    // Had the muted call stamped 5050, the call at 5010 would be held. It passes and stamps 5060
    // instead, which then holds the one at 5020.
    clock.Now = 5000;
    sound.Mute = 1;
    EXPECT_FALSE(sound.Throttled());
    sound.Mute = 0;
    clock.Now = 5010;
    EXPECT_FALSE(sound.Throttled());
    clock.Now = 5020;
    EXPECT_TRUE(sound.Throttled());
}

TEST_F(DsoundobjTest, ErrorNames)
{
    struct TCase {
        uint32_t Result;
        const char* Name;
    };
    // A code without a name becomes eight uppercase hex digits with leading zeros. The last row is
    // one above DSERR_BADFORMAT, so names have to match exact codes and not ranges.
    const TCase cases[] = {
        {0x80004001, "DSERR_UNSUPPORTED"},
        {0x80040110, "DSERR_NOAGGREGATION"},
        {0x8007000E, "DSERR_OUTOFMEMORY"},
        {0x80070057, "DSERR_INVALIDPARAM"},
        {0x8878000A, "DSERR_ALLOCATED"},
        {0x8878001E, "DSERR_CONTROLUNAVAIL"},
        {0x88780064, "DSERR_BADFORMAT"},
        {0x887800AA, "DSERR_UNINITIALIZED"},
        {0x12345678, "0x12345678"},
        {0, "0x00000000"},
        {0xDEADBEEF, "0xDEADBEEF"},
        {0x88780065, "0x88780065"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DSoundErrorName(c.Result), c.Name);
}

// The effects and voices the build generated, through the real reader.
TEST_F(DsoundobjTest, GameEffectsAndVoicesLoad)
{
    // LMV_GAME_DIR is joined to a literal when compiling, so the build has to define it.
    const std::string se = std::string(LMV_GAME_DIR) + "\\se\\";
    TDSoundObj sound;
    ASSERT_TRUE(sound.Create(nullptr));
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(sound.LoadFile(i, se + EffectNames[i] + ".wav"), "Success") << EffectNames[i];
    EXPECT_EQ(sound.LoadResource(16, "bye"), "Success");
    EXPECT_EQ(sound.LoadResource(17, "AngelBow"), "Success");
    // Slot 18 takes its sound from a file, while the other slots from 16 up take theirs from
    // resources.
    EXPECT_EQ(sound.LoadFile(18, se + "BowHit.wav"), "Success");
    EXPECT_EQ(sound.LoadResource(19, "Ahya"), "Success");
    EXPECT_EQ(sound.LoadResource(20, "onegai"), "Success");
    for (int i = 0; i < SoundSlotCount; i++) {
        EXPECT_TRUE(sound.Play(i)) << i;
        // The size limit catches a generated sound that is a valid file but holds next to nothing.
        EXPECT_GT(Record.Samples[i].size(), 1000u) << i;
    }
}

} // namespace
