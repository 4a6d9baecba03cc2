/*
 * Runs TMusicMp3 from its ini table through to audible samples, using mp3 files in a temporary
 * folder. A test writes the table, calls Init to turn it into open commands by track number, then
 * calls Play, which feeds the global music source. Sounds pulls from that source and so moves the
 * play position on. The tests tell a restart from a continuation by whether the tone at the head
 * of the file is heard again.
 */
#include "music/Musicmp3.h"

#include "platform/Musicstream.h"

#include "support/Mp3frames.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Pulls frames of music; true when any sample is not silence.
bool Sounds(int32_t frames)
{
    std::vector<int16_t> samples(size_t(frames) * MusicChannels, 0);
    RenderMusic(samples.data(), frames);
    for (int16_t s : samples) {
        if (s != 0)
            return true;
    }
    return false;
}

// Past a file's tone of ToneFrames frames and the decoder's tail after it.
const int ToneFrames = 20;
// The files from SetUp hold 20 silent frames after their 20 of tone, so 26 frames in, the position
// lies within the silence.
void PlayPastTheTone() { Sounds((ToneFrames + 6) * Mp3FrameSamples); }

class MusicMp3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSilentMusic(true);
        // mkdir makes one level at a time, so bgm has to exist before bgm/winmedia.
        mkdir(Folder.File("bgm").c_str(), 0755);
        mkdir(Folder.File("bgm/winmedia").c_str(), 0755);
        Folder.Write("a.mp3", Mp3ToneThenSilence(ToneFrames, 20));
        Folder.Write("b.mp3", Mp3ToneThenSilence(ToneFrames, 20));
    }
    // The source is a global pointer, so it is cleared here to let the next test begin with
    // silence.
    void TearDown() override { SetMusicSource(nullptr); }

    void WriteTable(const std::string& text) const { Folder.Write("bgm/winmedia/WinMediaPlayer.ini", text); }
    // Init has to find the table through backslashes, although the folders were made with slashes.
    std::string BgmFolder() const { return Folder.Path + "\\bgm\\"; }
    std::string OpenCommand(const std::string& path) const { return "open \"" + path + "\" alias mp3"; }

    TTempFolder Folder;
};

// Track 10 has the section Title and still finds [title], with spaces around its equals sign.
// Tracks 2 and 19 have no Path in the table and fall back to hoge.mp3. Tracks 0, 7 and 9 have no
// section name, so their command stays empty.
TEST_F(MusicMp3Test, TableGivesEachNamedTrackItsFile)
{
    TMusicMp3 music;
    EXPECT_EQ(music.Device, mdMp3);
    EXPECT_EQ(music.Current, -1);
    WriteTable("[Yuyake]\nPath=C:\\Music\\stage one.mp3\n[title]\nPath = " + Folder.File("a.mp3") +
               "\n[Ranking]\nFile=x.mp3\n");
    EXPECT_TRUE(music.Init(BgmFolder()));
    struct Case {
        int32_t id;
        std::string command;
    };
    const Case cases[] = {
        {0, ""},
        {1, OpenCommand("C:\\Music\\stage one.mp3")},
        {2, OpenCommand("hoge.mp3")},
        {7, ""},
        {9, ""},
        {10, OpenCommand(Folder.File("a.mp3"))},
        {12, OpenCommand("hoge.mp3")},
        {19, OpenCommand("hoge.mp3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(music.Commands[c.id], c.command) << c.id;

    // Without a table every named track asks for the same file.
    TMusicMp3 bare;
    EXPECT_TRUE(bare.Init(Folder.Path + "\\nowhere\\"));
    for (int32_t id = 0; id < BgmCount; id++)
        EXPECT_EQ(bare.Commands[id], BgmSection[id][0] ? OpenCommand("hoge.mp3") : "") << id;
}

TEST_F(MusicMp3Test, TheSameFileGoesOnUnderAnotherNumber)
{
    WriteTable("[Yuyake]\nPath=" + Folder.File("a.mp3") + "\n[Jyouku]\nPath=" + Folder.File("a.mp3") +
               "\n[Varkon]\nPath=" + Folder.File("b.mp3") + "\n");
    TMusicMp3 music;
    music.Init(BgmFolder());
    EXPECT_TRUE(music.Play(1));
    EXPECT_TRUE(Sounds(1024));
    PlayPastTheTone();
    // Shows that the tone is over; without this, silence after the next Play would prove nothing.
    EXPECT_FALSE(Sounds(1024));

    // A restart would sound the tone again.
    EXPECT_TRUE(music.Play(1));
    EXPECT_TRUE(music.Play(2));
    EXPECT_EQ(music.Current, 1);
    EXPECT_FALSE(Sounds(4096));

    // The table gives 3 another file, so this time the music changes and the new tone is heard.
    EXPECT_TRUE(music.Play(3));
    EXPECT_EQ(music.Current, 3);
    EXPECT_TRUE(Sounds(1024));
    PlayPastTheTone();
    // 19 shares its section with 3.
    EXPECT_TRUE(music.Play(19));
    EXPECT_EQ(music.Current, 3);
    EXPECT_FALSE(Sounds(4096));
}

TEST_F(MusicMp3Test, NumbersWithoutMusicLeaveTheMusicPlaying)
{
    WriteTable("[Yuyake]\nPath=" + Folder.File("a.mp3") + "\n");
    TMusicMp3 music;
    music.Init(BgmFolder());
    ASSERT_TRUE(music.Play(1));
    // 0, 7, 8 and 9 are valid numbers without music; -1 and 20 lie just outside the range of 0 to
    // 19, and the last two are the extremes of the type.
    for (int32_t id : {7, 8, 9, 0, -1, 20, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(music.Play(id)) << id;
        EXPECT_EQ(music.Current, 1);
    }
    EXPECT_TRUE(Sounds(1024));
}

TEST_F(MusicMp3Test, StopSilencesAndTheNextPlayStartsOver)
{
    WriteTable("[Yuyake]\nPath=" + Folder.File("a.mp3") + "\n");
    // Held by pointer so that the test can destroy it while the body still runs.
    auto music = std::make_unique<TMusicMp3>();
    music->Init(BgmFolder());
    music->Play(1);
    PlayPastTheTone();
    EXPECT_TRUE(music->Stop());
    EXPECT_EQ(music->Current, -1);
    EXPECT_FALSE(Sounds(1024));
    EXPECT_TRUE(music->Stop());

    music->Play(1);
    // The position was in the silence before Stop, so hearing the tone means that the file began
    // again.
    EXPECT_TRUE(Sounds(1024));
    music->Halt();
    EXPECT_EQ(music->Current, -1);
    EXPECT_FALSE(Sounds(1024));

    music->Play(1);
    // Destroying the object while it plays must take it off the global source, or the next
    // RenderMusic would call into freed memory.
    music.reset();
    EXPECT_EQ(MusicSource(), nullptr);
}

TEST_F(MusicMp3Test, MutedPlaysNothingUntilUnmutedAndAskedAgain)
{
    WriteTable("[Yuyake]\nPath=" + Folder.File("a.mp3") + "\n");
    TMusicMp3 music;
    music.Init(BgmFolder());
    music.Play(1);
    music.SetMute(true);
    EXPECT_EQ(music.Current, -1);
    EXPECT_FALSE(Sounds(1024));
    EXPECT_TRUE(music.Play(1));
    // Unmuted, 7 answers false; while muted, Play answers true before the number matters.
    EXPECT_TRUE(music.Play(7));
    EXPECT_EQ(music.Current, -1);
    EXPECT_FALSE(Sounds(1024));

    music.SetMute(false);
    EXPECT_FALSE(Sounds(1024));
    EXPECT_TRUE(music.Play(1));
    EXPECT_TRUE(Sounds(1024));
}

TEST_F(MusicMp3Test, MissingAndBrokenFilesPlayNothing)
{
    // An mp3 frame starts with a 0xFF byte, so this text holds none.
    Folder.Write("text.mp3", std::string(3000, 'x'));
    WriteTable("[Yuyake]\nPath=" + Folder.File("missing.mp3") + "\n[Jyouku]\nPath=" + Folder.File("text.mp3") +
               "\n[Varkon]\nPath=\n[Sylvarn]\nPath=" + Folder.File("a.mp3") + "\n");
    TMusicMp3 music;
    music.Init(BgmFolder());
    for (int32_t id : {1, 2, 3}) {
        // The file's trouble is not the caller's: the number counts as playing.
        EXPECT_TRUE(music.Play(id)) << id;
        EXPECT_EQ(music.Current, id);
        EXPECT_FALSE(Sounds(1024)) << id;
    }
    // The three failures before it must not keep a good file from playing.
    EXPECT_TRUE(music.Play(4));
    EXPECT_TRUE(Sounds(1024));
}

TEST_F(MusicMp3Test, PathsAreOpenedAsTheyAreWritten)
{
    ASSERT_EQ(mkdir(Folder.File("my music").c_str(), 0755), 0);
    // The command wraps this name in quotes without escaping its own, so the path cannot be taken
    // to end at the next quote.
    const std::string odd = Folder.File("my music/the \"best\" song.mp3");
    Folder.Write("my music/the \"best\" song.mp3", Mp3ToneThenSilence(ToneFrames, 0));
    mkdir(Folder.File("sub").c_str(), 0755);
    Folder.Write("sub/Stage.mp3", Mp3ToneThenSilence(ToneFrames, 0));
    Folder.Write("hoge.mp3", Mp3ToneThenSilence(ToneFrames, 0));
    // The file on disk is sub/Stage.mp3: both the separator and the case differ. Track 10 is left
    // out and so asks for hoge.mp3.
    WriteTable("[Yuyake]\nPath=" + odd + "\n[Jyouku]\nPath=sub\\stage.mp3\n");

    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    char saved[PATH_MAX];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // Relative paths are found from the current folder.
    ASSERT_EQ(chdir(Folder.Path.c_str()), 0);
    TMusicMp3 music;
    music.Init(BgmFolder());
    EXPECT_EQ(music.Commands[1], "open \"" + odd + "\" alias mp3");
    struct Case {
        int32_t id;
        const char* file;
    };
    for (const Case& c : {Case{1, "quotes and spaces"}, Case{2, "relative, other case"}, Case{10, "default"}}) {
        // Stopping first makes sure that the sound heard comes from this file and not from the one
        // before.
        music.Stop();
        EXPECT_TRUE(music.Play(c.id));
        EXPECT_TRUE(Sounds(1024)) << c.file;
    }
    music.Stop();
    EXPECT_EQ(chdir(saved), 0);
}

} // namespace
