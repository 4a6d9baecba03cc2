#include "music/Musicmidi.h"

#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "support/Midisong.h"
#include "support/Soundfonts.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

const char* const BasicNames[] = {"stage1", "stage2", "boss1", "title", "playerselect", "ranking", "nameentry"};
// 120 beats a minute, 480 ticks a beat: 45.9375 frames a tick.
const int64_t FramesAtTick960 = 44100;
const int64_t FramesAtTick1920 = 88200;

// Four beats; loops from the tick its text names, when it has one.
std::string Song(const std::string& text)
{
    TMidiSong song;
    if (!text.empty())
        song.Text(0, text);
    song.Tempo(0, 500000);
    song.Note(0, 240, 60);
    song.End(1920);
    return song.Bytes();
}

// The environment a back end sees, put back afterwards: the current folder and the program
// folder in a fresh folder, no sound device, and a language.
class MusicMidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        SavedFolder = cwd;
        ASSERT_EQ(chdir(Folder.Path.c_str()), 0);
        SetProgramFolder(Folder.Path);
        for (const char* name : Saved)
            SavedValues.push_back(std::getenv(name) ? std::string("=") + std::getenv(name) : std::string());
        // A device would pull the music on its own thread, between the test's own pulls.
        UseSilentMusic(true);
        setenv("LC_MESSAGES", "", 1);
        setenv("LANG", "", 1);
        Japanese(true);
        // The back ends share the synthesizer's font, which loads behind their Init: in before
        // the test, so that the songs sound from the first pull.
        TMidiPlayer font;
        ASSERT_EQ(font.Open(DefaultSoundFont), MidiOk);
        ASSERT_EQ(font.WaitUntilLoaded(), MidiOk);
    }
    void TearDown() override
    {
        for (size_t i = 0; i < SavedValues.size(); i++) {
            if (SavedValues[i].empty())
                unsetenv(Saved[i]);
            else
                setenv(Saved[i], SavedValues[i].c_str() + 1, 1);
        }
        UseSilentMusic(false);
        SetProgramFolder("");
        EXPECT_EQ(chdir(SavedFolder.c_str()), 0);
    }

    void Japanese(bool on) { setenv("LC_ALL", on ? "ja_JP.UTF-8" : "en_US.UTF-8", 1); }

    void WriteSong(const std::string& name, const std::string& bytes)
    {
        ForceDirectories(Folder.File("bgm/midi"));
        Folder.Write("bgm/midi/" + name + ".mid", bytes);
    }
    // Every song of the basic set as a file, so that no test depends on the program's own.
    void WriteBasicSongs()
    {
        for (const char* name : BasicNames)
            WriteSong(name, Song("Repeat=960"));
    }

    std::string Log() const { return Folder.Read("ErrorLog.txt"); }

    TTempFolder Folder;
    std::string SavedFolder;
    const char* const Saved[4] = {"SDL_AUDIODRIVER", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::string> SavedValues;
};

const std::regex DateLine("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{1,2}:[0-9]{2}:[0-9]{2}\r\n");

// Pulls frames as the mixer would, a thousand at a time.
void Pull(int64_t frames)
{
    std::vector<int16_t> samples(2 * 1000);
    for (int64_t done = 0; done < frames; done += 1000)
        RenderMusic(samples.data(), int32_t(std::min<int64_t>(1000, frames - done)));
}

// The log without its date line, once that line is checked.
std::string LogLines(const std::string& log)
{
    size_t end = log.find("\r\n");
    if (end == std::string::npos)
        return "(no date line) " + log;
    std::string date = log.substr(0, end + 2);
    if (!std::regex_match(date, DateLine))
        return "(bad date line) " + log;
    return log.substr(end + 2);
}

TEST(MusicMidiLoopTest, FindsTheTickAfterTheFirstRepeatText)
{
    // A text event is FF 01, its length, then the text.
    auto text = [](size_t at, const std::string& body, int length = -1) {
        std::string bytes(at, 'x');
        if (at >= 1)
            bytes[at - 1] = char(length >= 0 ? length : int(body.size()));
        return bytes + body;
    };
    struct Case {
        std::string bytes;
        int32_t tick;
    };
    const Case cases[] = {
        {text(22, "Repeat=480"), 480},
        {text(22, "Repeat=12120"), 12120},
        {text(2, "Repeat=120"), 120},
        {text(1, "Repeat=120"), 0},
        {text(247, "Repeat=7"), 7},
        {text(248, "Repeat=7"), 0},
        // Only digits, only as many as the length byte counts, never past byte 256.
        {text(22, "Repeat=480", 30) + std::string("\0\xFF\x51", 3), 480},
        {text(22, "Repeat=4801", 9), 48},
        {text(22, "Repeat=480", 7), 0},
        {text(22, "Repeat=x480"), 0},
        {text(245, "Repeat=1234"), 1234},
        {text(246, "Repeat=1234"), 123},
        {text(22, "Repeat=99999999999"), 0},
        {text(22, "Repeat=2147483647"), INT32_MAX},
        {text(22, "repeat=480"), 0},
        {text(22, "Repeat="), 0},
        {text(300, "Repeat=480"), 0},
        // The first text decides, even when a later one would do.
        {text(1, "Repeat=120") + text(20, "Repeat=480"), 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindLoopTick(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.tick)
            << testing::PrintToString(c.bytes);
    EXPECT_EQ(FindLoopTick(nullptr, 100), 0);
}

TEST_F(MusicMidiTest, SetsShareTheirSongs)
{
    // In load order; numbers with the same name share the first one's song.
    const int32_t basic[BgmCount] = {-1, 0, 0, 1, 0, 0, 2, -1, -1, -1, 3, 4, 5, 6, 2, 2, 2, 2, 2, 0};
    const int32_t full[BgmCount] = {0, 1, 1, 2, 1, 3, 4, -1, -1, -1, 5, 6, 7, 8, 9, 4, 4, 4, 4, 10};
    WriteBasicSongs();
    for (bool japanese : {true, false}) {
        Japanese(japanese);
        TMusicMidi music;
        music.Init("bgm\\");
        EXPECT_EQ(music.FullSet, japanese ? 0 : 1);
        EXPECT_EQ(music.SongCount, japanese ? 7 : 11);
        for (int32_t i = 0; i < BgmCount; i++)
            EXPECT_EQ(music.SongOf[i], japanese ? basic[i] : full[i]) << i << (japanese ? " basic" : " full");
    }
}

TEST_F(MusicMidiTest, BasicSetPlaysItsFiles)
{
    WriteBasicSongs();
    WriteSong("stage1", Song("Repeat=480"));
    TMusicMidi music;
    EXPECT_EQ(music.Device, mdMidi);
    ASSERT_TRUE(music.Init("bgm\\"));
    EXPECT_EQ(Log(), "");

    EXPECT_FALSE(music.Play(0));
    EXPECT_FALSE(music.Play(7));
    EXPECT_FALSE(music.Play(20));
    EXPECT_FALSE(music.Play(-1));
    EXPECT_FALSE(music.Player.Playing());
    EXPECT_EQ(music.Current, -1);

    // Number 5 plays the file's stage1, which loops from its own tick.
    ASSERT_TRUE(music.Play(5));
    EXPECT_EQ(music.Current, 5);
    EXPECT_EQ(MusicSource(), &music.Player);
    Pull(FramesAtTick1920 + 1000);
    EXPECT_EQ(music.Player.Position(), 22050 + 1000);

    // A number that plays nothing leaves the music alone.
    EXPECT_FALSE(music.Play(8));
    EXPECT_EQ(music.Current, 5);
    EXPECT_TRUE(music.Player.Playing());
}

TEST_F(MusicMidiTest, AnotherNumberOfTheSameSongRestartsIt)
{
    WriteBasicSongs();
    TMusicMidi music;
    ASSERT_TRUE(music.Init("bgm\\"));
    ASSERT_EQ(music.SongOf[14], music.SongOf[15]);
    ASSERT_TRUE(music.Play(14));
    Pull(10000);
    EXPECT_EQ(music.Player.Position(), 10000);
    ASSERT_TRUE(music.Play(15));
    EXPECT_EQ(music.Current, 15);
    EXPECT_EQ(music.Player.Position(), 0);
    Pull(500);
    EXPECT_TRUE(music.Play(15));
    EXPECT_EQ(music.Player.Position(), 500);
}

TEST_F(MusicMidiTest, SongWithoutRepeatTextLoopsFromTheStart)
{
    WriteBasicSongs();
    WriteSong("title", Song(""));
    WriteSong("ranking", Song("Repeat=abc"));
    TMusicMidi music;
    ASSERT_TRUE(music.Init("bgm\\"));
    for (int32_t id : {10, 12, 13}) {
        ASSERT_TRUE(music.Play(id));
        Pull(FramesAtTick1920 + 1000);
        EXPECT_EQ(music.Player.Position(), (id == 13 ? FramesAtTick960 : 0) + 1000) << id;
    }
}

TEST_F(MusicMidiTest, MutedPlaysNothing)
{
    WriteBasicSongs();
    TMusicMidi music;
    ASSERT_TRUE(music.Init("bgm\\"));
    ASSERT_TRUE(music.Play(1));
    music.SetMute(true);
    EXPECT_FALSE(music.Player.Playing());
    EXPECT_TRUE(music.Play(3));
    EXPECT_EQ(music.Current, -1);
    EXPECT_FALSE(music.Player.Playing());
    music.SetMute(false);
    EXPECT_FALSE(music.Player.Playing());
    EXPECT_TRUE(music.Play(3));
    EXPECT_TRUE(music.Player.Playing());
    EXPECT_EQ(music.Current, 3);
    EXPECT_TRUE(music.Stop());
    EXPECT_EQ(music.Current, -1);
    EXPECT_FALSE(music.Player.Playing());
}

TEST_F(MusicMidiTest, WithoutSoundDeviceItPlaysUnheardAndLogsNothing)
{
    WriteBasicSongs();
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    UseSilentMusic(false);
    {
        TMusicMidi music;
        EXPECT_TRUE(music.Init("bgm\\"));
        EXPECT_TRUE(music.Play(10));
        Pull(4096);
        EXPECT_TRUE(music.Player.Playing());
    }
    EXPECT_EQ(MusicSource(), nullptr);
    EXPECT_FALSE(Folder.Exists("ErrorLog.txt"));
}

TEST_F(MusicMidiTest, OpenErrorIsLoggedAndNothingPlays)
{
    Folder.Write("ErrorLog.txt", "an old session's lines\r\n");
    ForceDirectories(Folder.File("user"));
    Folder.Write("user/config.ini", "[Option]\nSoundFont=" + Folder.File("missing.sf2") + "\n");
    WriteBasicSongs();
    TMusicMidi music;
    EXPECT_FALSE(music.Init("bgm\\"));
    EXPECT_EQ(LogLines(Log()), "TMusicMidi:Open error : " + std::to_string(MidiNoSoundFont) + "\r\n");
    EXPECT_EQ(music.SongCount, 0);
    for (int32_t id = 0; id < BgmCount; id++)
        EXPECT_FALSE(music.Play(id)) << id;
}

TEST_F(MusicMidiTest, FontThatFailsAfterInitFailsAsAnOpenError)
{
    Folder.Write("wiped.sf2", SoundFontCopy(true));
    ForceDirectories(Folder.File("user"));
    Folder.Write("user/config.ini", "[Option]\nSoundFont=" + Folder.File("wiped.sf2") + "\n");
    WriteBasicSongs();
    TMusicMidi music;
    // The file passes the checks; its samples fail behind them.
    EXPECT_TRUE(music.Init("bgm\\"));
    ASSERT_EQ(music.Player.WaitUntilLoaded(), MidiNoSoundFont);
    EXPECT_FALSE(music.Play(10));
    EXPECT_FALSE(music.Play(1));
    EXPECT_EQ(music.Current, -1);
    EXPECT_EQ(LogLines(Log()), "TMusicMidi:Open error : " + std::to_string(MidiNoSoundFont) + "\r\n");
}

TEST_F(MusicMidiTest, LoadErrorsAreLoggedAndTheRestPlays)
{
    WriteBasicSongs();
    WriteSong("stage1", "not a song");
    WriteSong("title", "");
    {
        TMusicMidi music;
        EXPECT_FALSE(music.Init("bgm\\"));
        const std::string bad = "TMusicMidi:LoadFile error : " + std::to_string(MidiBadSong) + "\r\n";
        EXPECT_EQ(LogLines(Log()), bad + bad);
        EXPECT_FALSE(music.Play(1));
        EXPECT_FALSE(music.Play(19));
        EXPECT_TRUE(music.Play(6));
        // Later messages go at the end of the same session's log.
        music.LogError("one more");
        EXPECT_EQ(LogLines(Log()), bad + bad + "TMusicMidi:one more\r\n");
    }
    // The next session's first message starts the log anew.
    TMusicMidi music;
    music.Init("bgm\\");
    music.LogError(std::string(300, 'z'));
    EXPECT_EQ(LogLines(Log()), "TMusicMidi:LoadFile error : " + std::to_string(MidiBadSong) + "\r\n" +
            "TMusicMidi:LoadFile error : " + std::to_string(MidiBadSong) + "\r\nTMusicMidi:" +
            std::string(254 - 11, 'z') + "\r\n");
}

TEST_F(MusicMidiTest, UnwritableLogIsPassedOver)
{
    ForceDirectories(Folder.File("ErrorLog.txt"));
    WriteBasicSongs();
    WriteSong("stage2", "not a song");
    TMusicMidi music;
    EXPECT_FALSE(music.Init("bgm\\"));
    EXPECT_FALSE(music.Play(3));
    EXPECT_TRUE(music.Play(1));
    EXPECT_EQ(Log(), "");
}

TEST_F(MusicMidiTest, FullSetNeverReadsTheFiles)
{
    WriteSong("stage1", "not a song");
    Japanese(false);
    TMusicMidi music;
    music.Init("bgm\\");
    EXPECT_EQ(music.FullSet, 1);
    EXPECT_EQ(Log().find("LoadFile"), std::string::npos);
}

TEST_F(MusicMidiTest, InitTwiceLoadsOnce)
{
    WriteBasicSongs();
    TMusicMidi music;
    ASSERT_TRUE(music.Init("bgm\\"));
    ASSERT_TRUE(music.Play(1));
    ASSERT_TRUE(music.Init("bgm\\"));
    EXPECT_EQ(music.SongCount, 7);
    EXPECT_EQ(music.Current, -1);
    EXPECT_TRUE(music.Play(1));
}

} // namespace
