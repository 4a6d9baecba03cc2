#include "platform/Midiplayer.h"

#include "support/Midisong.h"
#include "support/Soundfonts.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// At 120 beats a minute and 480 ticks a beat a tick lasts 1/960 s: 45.9375 frames.
const uint32_t Tempo120 = 500000;
const int64_t FramesAtTick480 = 22050;
const int64_t FramesAtTick1920 = 88200;
// Dither alone stays at a step or two; a note is far above.
const int Loud = 100;
// The synthesizer starts events at its next 64-frame block, and a note takes a moment to rise.
const int64_t OnsetWindow = 1024;

// A beat of rest, a short note at tick 480, and the rest of four beats.
std::string LoopSong()
{
    TMidiSong song;
    song.Tempo(0, Tempo120);
    song.Note(480, 120, 60);
    song.End(1920);
    return song.Bytes();
}

// The first frame from 'from' on with a loud sample; -1 when none.
int64_t FirstLoud(const std::vector<int16_t>& samples, int64_t from)
{
    for (size_t i = size_t(from) * MusicChannels; i < samples.size(); i++) {
        if (std::abs(samples[i]) > Loud)
            return int64_t(i / MusicChannels);
    }
    return -1;
}

// Pulls frames as the mixer would, in blocks that do not line up with anything in the song.
void Pull(std::vector<int16_t>& samples, int64_t frames, int32_t block = 777)
{
    size_t start = samples.size();
    samples.resize(start + size_t(frames) * MusicChannels);
    for (int64_t done = 0; done < frames;) {
        int32_t n = int32_t(std::min<int64_t>(block, frames - done));
        RenderMusic(samples.data() + start + size_t(done) * MusicChannels, n);
        done += n;
    }
}

class MidiPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Player.Open(DefaultSoundFont), MidiOk);
        ASSERT_EQ(Player.WaitUntilLoaded(), MidiOk);
    }

    int32_t Load(const std::string& bytes)
    {
        int32_t handle = -1;
        EXPECT_EQ(Player.LoadMemory(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), MidiOk);
        return handle;
    }

    TMidiPlayer Player;
};

TEST_F(MidiPlayerTest, NothingSoundsBeforeTheFirstNote)
{
    int32_t song = Load(LoopSong());
    ASSERT_EQ(Player.Play(song), MidiOk);
    EXPECT_EQ(MusicSource(), &Player);
    std::vector<int16_t> samples;
    Pull(samples, FramesAtTick480 + 2 * OnsetWindow);
    int64_t onset = FirstLoud(samples, 0);
    EXPECT_GE(onset, FramesAtTick480);
    EXPECT_LT(onset, FramesAtTick480 + OnsetWindow);
}

TEST_F(MidiPlayerTest, LoopsFromTheLoopTickAtTheSongsEnd)
{
    int32_t song = Load(LoopSong());
    ASSERT_EQ(Player.SetLoop(song, 480), MidiOk);
    ASSERT_EQ(Player.Play(song), MidiOk);
    std::vector<int16_t> samples;
    Pull(samples, FramesAtTick1920 + 500);
    EXPECT_EQ(Player.Position(), FramesAtTick480 + 500);
    // The note at the loop tick comes back right after the end, out of the quiet before it.
    int64_t onset = FirstLoud(samples, FramesAtTick1920 - 4096);
    EXPECT_GE(onset, FramesAtTick1920);
    EXPECT_LT(onset, FramesAtTick1920 + OnsetWindow);

    // Each further pass lasts from the loop tick to the end.
    Pull(samples, 3 * (FramesAtTick1920 - FramesAtTick480), 1024);
    EXPECT_EQ(Player.Position(), FramesAtTick480 + 500);
    EXPECT_TRUE(Player.Playing());
}

// The loudest sample of the frames from 'from' on.
int Peak(const std::vector<int16_t>& samples, int64_t from, int64_t frames)
{
    int peak = 0;
    for (size_t i = size_t(from) * MusicChannels; i < size_t(from + frames) * MusicChannels && i < samples.size(); i++)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

// A beat of rest, then one note held to the end of four beats and faded out over the last two with
// volume and expression, as many a song file ends; 'start' sets the volume the song plays at
// from its beginning (0: none set).
std::string FadingSong(uint8_t start)
{
    TMidiSong song;
    song.Tempo(0, Tempo120);
    if (start)
        song.Control(0, 0, 7, start);
    song.Note(480, 1440, 60, 110);
    for (uint32_t step = 0; step <= 8; step++) {
        song.Control(960 + step * 100, 0, 7, uint8_t((start ? start : 100) * (8 - step) / 8));
        song.Control(960 + step * 100, 0, 11, uint8_t(127 * (8 - step) / 8));
    }
    song.End(1920);
    return song.Bytes();
}

TEST_F(MidiPlayerTest, EveryPassAndEverySongStartsFromTheChannelsDefaults)
{
    // From the start: each pass as loud as the first. From a loop tick: as the first pass was at
    // that tick, with the volume set before it, neither silent nor at the default volume.
    struct Case {
        uint8_t startVolume;
        int32_t loopTick;
    };
    const int64_t window = 8192;
    for (const Case& c : {Case{0, 0}, Case{60, 0}, Case{60, 240}}) {
        int32_t fading = Load(FadingSong(c.startVolume));
        ASSERT_EQ(Player.SetLoop(fading, c.loopTick), MidiOk);
        ASSERT_EQ(Player.Play(fading), MidiOk);
        std::vector<int16_t> samples;
        Pull(samples, 2 * FramesAtTick1920);
        const int64_t secondNote = FramesAtTick1920 + FramesAtTick480 - FramesAtTick480 * c.loopTick / 480;
        int first = Peak(samples, FramesAtTick480 + OnsetWindow, window);
        int second = Peak(samples, secondNote + OnsetWindow, window);
        EXPECT_GT(first, 2 * Loud) << int(c.startVolume) << " " << c.loopTick;
        // Within 3 dB: the volume curve puts 60 and 100 some 9 dB apart.
        EXPECT_GT(second, first * 7 / 10) << int(c.startVolume) << " " << c.loopTick;
        EXPECT_LT(second, first * 14 / 10) << int(c.startVolume) << " " << c.loopTick;
        // What was faded out stays out: its release does not come back at the reset volume.
        EXPECT_LE(Peak(samples, FramesAtTick1920, secondNote - FramesAtTick1920), Loud)
            << int(c.startVolume) << " " << c.loopTick;

        // A song after the faded one plays at the default volume.
        int32_t next = Load(LoopSong());
        ASSERT_EQ(Player.Play(next), MidiOk);
        std::vector<int16_t> after;
        Pull(after, FramesAtTick480 + OnsetWindow + window);
        EXPECT_GT(Peak(after, FramesAtTick480 + OnsetWindow, window), 5 * Loud) << int(c.startVolume);
        ASSERT_EQ(Player.Free(fading), MidiOk);
        ASSERT_EQ(Player.Free(next), MidiOk);
    }
}

TEST_F(MidiPlayerTest, TempoChangesTimeWhatFollows)
{
    // Twice as fast from tick 480: the song's 960 ticks last 0.5 + 0.25 s.
    TMidiSong song;
    song.Tempo(0, Tempo120);
    song.Tempo(480, Tempo120 / 2);
    song.End(480);
    song.Note(0, 960, 60, 100, 0, 1);
    int32_t handle = Load(song.Bytes(1));
    const int64_t end = 33075;
    struct Case {
        int32_t loopTick;
        int64_t loopFrame;
    };
    // Tick 720 is 0.625 s in: 27562.5 frames, started at the frame it falls in.
    for (const Case& c : {Case{0, 0}, Case{720, 27562}, Case{960, 0}, Case{5000, 0}, Case{-5, 0}}) {
        ASSERT_EQ(Player.SetLoop(handle, c.loopTick), MidiOk);
        ASSERT_EQ(Player.Play(handle), MidiOk);
        std::vector<int16_t> samples;
        Pull(samples, end + 100);
        EXPECT_EQ(Player.Position(), c.loopFrame + 100) << c.loopTick;
    }
}

TEST_F(MidiPlayerTest, SongWithoutLengthEnds)
{
    TMidiSong song;
    song.Note(0, 0, 60);
    ASSERT_EQ(Player.Play(Load(song.Bytes())), MidiOk);
    std::vector<int16_t> samples;
    Pull(samples, 4096);
    EXPECT_FALSE(Player.Playing());
}

TEST_F(MidiPlayerTest, StopEndsTheSongAndReleasesItsNotes)
{
    TMidiSong song;
    song.Tempo(0, Tempo120);
    song.Note(0, 1920, 60);
    song.End(1920);
    ASSERT_EQ(Player.Play(Load(song.Bytes())), MidiOk);
    std::vector<int16_t> samples;
    Pull(samples, 4096);
    ASSERT_GE(FirstLoud(samples, 0), 0);
    EXPECT_EQ(Player.Stop(), MidiOk);
    EXPECT_FALSE(Player.Playing());
    EXPECT_EQ(Player.Position(), 0);
    Pull(samples, 3 * MusicRate);
    EXPECT_EQ(FirstLoud(samples, int64_t(samples.size() / MusicChannels) - 4096), -1);
}

TEST_F(MidiPlayerTest, RejectsWhatIsNotAStandardMidiFile)
{
    const std::string header = std::string("MThd\0\0\0\6\0\0\0\1\1\xE0", 14);
    const std::string endOfTrack = std::string("\0\xFF\x2F\0", 4);
    auto track = [](const std::string& body) {
        return std::string("MTrk\0\0\0", 7) + char(body.size()) + body;
    };
    std::string farTicks;
    for (int i = 0; i < 9; i++)
        farTicks += std::string("\xFF\xFF\xFF\x7F\x90\x3C\x40", 7);
    const std::string cases[] = {
        "",
        "not a song at all",
        header,
        header.substr(0, 12),
        std::string("MThd\0\0\0\6\0\3\0\1\1\xE0", 14) + track(endOfTrack),
        std::string("MThd\0\0\0\6\0\0\0\1\xE7\x28", 14) + track(endOfTrack),
        std::string("MThd\0\0\0\6\0\0\0\1\0\0", 14) + track(endOfTrack),
        std::string("MThd\0\0\0\x7F\0\0\0\1\1\xE0", 14) + track(endOfTrack),
        header + track(std::string("\0\x3C\x40", 3) + endOfTrack),
        header + track(std::string("\0\xF3\x01", 3) + endOfTrack),
        header + track(farTicks),
    };
    for (const std::string& bytes : cases) {
        int32_t handle = -1;
        EXPECT_EQ(Player.LoadMemory(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            MidiBadSong)
            << testing::PrintToString(bytes);
        EXPECT_EQ(handle, 0);
    }
    int32_t handle = -1;
    EXPECT_EQ(Player.LoadMemory(handle, nullptr, 100), MidiBadSong);
    EXPECT_EQ(handle, 0);

    // A cut-off track plays what it has; a chunk of another kind is passed over.
    std::string song = LoopSong();
    Load(song.substr(0, song.size() - 5));
    Load(header + std::string("XTRA\0\0\0\2ab", 10) + track(std::string("\0\x90\x3C\x40", 4) + endOfTrack));
}

TEST_F(MidiPlayerTest, AnswersBadArguments)
{
    struct Case {
        int32_t channel, control, value, result;
    };
    for (const Case& c : {Case{0, 121, 0, MidiOk}, Case{15, 127, 127, MidiOk}, Case{16, 121, 0, MidiBadArgument},
             Case{-1, 121, 0, MidiBadArgument}, Case{0, 128, 0, MidiBadArgument}, Case{0, 121, 128, MidiBadArgument},
             Case{0, 121, -1, MidiBadArgument}})
        EXPECT_EQ(Player.ControlChange(c.channel, c.control, c.value), c.result) << c.channel << " " << c.control;
    EXPECT_EQ(Player.Reset(mrGm), MidiOk);
    EXPECT_EQ(Player.Reset(mrGs), MidiOk);
    EXPECT_EQ(Player.Reset(2), MidiBadArgument);

    int32_t song = Load(LoopSong());
    for (int32_t bad : {0, -1, song + 1})
        EXPECT_EQ(Player.Play(bad), MidiBadHandle) << bad;
    EXPECT_EQ(Player.SetLoop(song + 1, 0), MidiBadHandle);
    ASSERT_EQ(Player.Play(song), MidiOk);
    EXPECT_EQ(Player.Free(song), MidiOk);
    EXPECT_FALSE(Player.Playing());
    EXPECT_EQ(Player.Free(song), MidiBadHandle);
    EXPECT_EQ(Player.Play(song), MidiBadHandle);

    int32_t handle = -1;
    TTempFolder folder;
    EXPECT_EQ(Player.LoadFile(handle, folder.File("missing.mid")), MidiNoFile);
    EXPECT_EQ(handle, 0);
    folder.Write("song.mid", LoopSong());
    EXPECT_EQ(Player.LoadFile(handle, folder.File("song.mid")), MidiOk);
    EXPECT_GT(handle, 0);
}

TEST(MidiPlayerOpenTest, NothingWorksUnopened)
{
    TMidiPlayer player;
    std::string song = LoopSong();
    int32_t handle = -1;
    EXPECT_EQ(player.LoadMemory(handle, reinterpret_cast<const uint8_t*>(song.data()), song.size()), MidiNotOpen);
    EXPECT_EQ(player.Play(1), MidiNotOpen);
    EXPECT_EQ(player.Reset(mrGm), MidiNotOpen);
    EXPECT_EQ(player.ControlChange(0, 121, 0), MidiNotOpen);
    std::vector<int16_t> samples(256, 7);
    player.Render(samples.data(), 128);
    EXPECT_EQ(samples, std::vector<int16_t>(256, 0));
}

TEST(MidiPlayerOpenTest, UnloadableSoundFontFailsTheOpen)
{
    TTempFolder folder;
    folder.Write("broken.sf2", "RIFF but not a sound font");
    folder.Write("cut.sf2", SoundFontCopy(false).substr(0, 4096));
    for (const std::string& font : {folder.File("missing.sf2"), folder.File("broken.sf2"), folder.File("cut.sf2")}) {
        TMidiPlayer player;
        EXPECT_EQ(player.Open(font), MidiNoSoundFont) << font;
        int32_t handle = -1;
        std::string song = LoopSong();
        EXPECT_EQ(player.LoadMemory(handle, reinterpret_cast<const uint8_t*>(song.data()), song.size()),
            MidiNotOpen);
    }
    TMidiPlayer player;
    EXPECT_EQ(player.Open(DefaultSoundFont), MidiOk);
}

TEST(MidiPlayerOpenTest, TheLatestToPlayOwnsTheOutput)
{
    TMidiPlayer first, second;
    ASSERT_EQ(first.Open(DefaultSoundFont), MidiOk);
    ASSERT_EQ(second.Open(DefaultSoundFont), MidiOk);
    std::string bytes = LoopSong();
    int32_t a = 0, b = 0;
    first.LoadMemory(a, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    second.LoadMemory(b, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(first.Play(a), MidiOk);
    ASSERT_EQ(second.Play(b), MidiOk);
    EXPECT_EQ(MusicSource(), &second);
    std::vector<int16_t> samples(2 * 4096, 7);
    first.Render(samples.data(), 4096);
    EXPECT_EQ(samples, std::vector<int16_t>(2 * 4096, 0));
    first.Close();
    EXPECT_EQ(MusicSource(), &second);
    second.Close();
    EXPECT_EQ(MusicSource(), nullptr);
}

// The font's samples load behind the open: a song played meanwhile waits, silent, at its start,
// and what is asked of the synthesizer meanwhile reaches it in the order asked.
TEST(MidiPlayerOpenTest, WhatIsAskedWhileTheFontLoadsFollowsOnceItIsIn)
{
    TTempFolder folder;
    folder.Write("a.sf2", SoundFontCopy(false));
    folder.Write("b.sf2", SoundFontCopy(false));
    std::string bytes = LoopSong();
    // Silenced by the volume set after the play (the play resets the channels, volume included).
    for (bool silencedAfterPlay : {false, true}) {
        TMidiPlayer player;
        // Another path each time: loaded anew, whatever this process loaded before.
        ASSERT_EQ(player.Open(folder.File(silencedAfterPlay ? "b.sf2" : "a.sf2")), MidiOk);
        ASSERT_EQ(player.Reset(mrGs), MidiOk);
        int32_t song = 0;
        ASSERT_EQ(player.LoadMemory(song, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), MidiOk);
        ASSERT_EQ(player.ControlChange(0, 7, 0), MidiOk);
        ASSERT_EQ(player.Play(song), MidiOk);
        if (silencedAfterPlay) {
            ASSERT_EQ(player.ControlChange(0, 7, 0), MidiOk);
        }
        std::vector<int16_t> samples;
        Pull(samples, 4096);
        // However much of that came before the font was in: the song had not moved then.
        int64_t held = 4096 - player.Position();
        ASSERT_EQ(player.WaitUntilLoaded(), MidiOk);
        Pull(samples, FramesAtTick480 + 2 * OnsetWindow);
        EXPECT_EQ(player.Position(), int64_t(samples.size() / MusicChannels) - held);
        int64_t onset = FirstLoud(samples, 0);
        if (silencedAfterPlay) {
            EXPECT_EQ(onset, -1);
        } else {
            EXPECT_GE(onset, held + FramesAtTick480);
            EXPECT_LT(onset, held + FramesAtTick480 + OnsetWindow);
        }
    }
}

// A load held through a start-up does not begin, the song waiting at its start, until it is let
// go, or until the font is waited for.
TEST(MidiPlayerOpenTest, AHeldLoadWaitsUntilLetGo)
{
    TTempFolder folder;
    folder.Write("a.sf2", SoundFontCopy(false));
    folder.Write("b.sf2", SoundFontCopy(false));
    std::string bytes = LoopSong();
    for (bool letGo : {true, false}) {
        HoldMidiLoads(true);
        TMidiPlayer player;
        ASSERT_EQ(player.Open(folder.File(letGo ? "a.sf2" : "b.sf2")), MidiOk);
        int32_t song = 0;
        ASSERT_EQ(player.LoadMemory(song, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), MidiOk);
        ASSERT_EQ(player.Play(song), MidiOk);
        // Time enough for a load that did not wait to be in (held, it waits far longer).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<int16_t> samples;
        Pull(samples, 4096);
        EXPECT_EQ(player.Position(), 0);
        if (letGo)
            HoldMidiLoads(false);
        ASSERT_EQ(player.WaitUntilLoaded(), MidiOk);
        Pull(samples, 4096);
        EXPECT_EQ(player.Position(), 4096);
    }
}

TEST(MidiPlayerOpenTest, FontThatFailsBehindItsChecksPlaysNothing)
{
    TTempFolder folder;
    folder.Write("wiped.sf2", SoundFontCopy(true));
    std::string bytes = LoopSong();
    TMidiPlayer player;
    ASSERT_EQ(player.Open(folder.File("wiped.sf2")), MidiOk);
    int32_t song = 0;
    ASSERT_EQ(player.LoadMemory(song, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), MidiOk);
    EXPECT_EQ(player.WaitUntilLoaded(), MidiNoSoundFont);
    EXPECT_EQ(player.Play(song), MidiNoSoundFont);
    EXPECT_FALSE(player.Playing());
    std::vector<int16_t> samples(2 * 4096, 7);
    player.Render(samples.data(), 4096);
    EXPECT_EQ(samples, std::vector<int16_t>(2 * 4096, 0));

    // A font that loads brings the music back.
    ASSERT_EQ(player.Open(DefaultSoundFont), MidiOk);
    ASSERT_EQ(player.WaitUntilLoaded(), MidiOk);
    EXPECT_EQ(player.Play(song), MidiOk);
}

} // namespace
