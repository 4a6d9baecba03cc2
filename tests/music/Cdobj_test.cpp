/*
 * Plays stretches of a small three-track test disc through TCDObj and judges them by the rendered
 * sound, not by the object's own state alone. The fixture writes the device into the configuration
 * and, where needed, a table that maps music numbers to disc positions. Both must be written
 * before Init, which reads them. Play then starts a number, and RenderPlayedStretch reports which
 * sectors were heard. The tests at the top check the table's file name and the position packing
 * without a disc.
 */
#include "music/Cdobj.h"

#include "platform/Cdplayer.h"
#include "platform/Musicstream.h"
#include "platform/Path.h"
#include "support/Cdimage.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The test disc's CDDB id: digit sums of 2 + 3 + 4 seconds, 3 seconds long, 3 tracks.
const char* const TestDiscId = "9000303";

TEST(CdTableTest, FileNamedByTheDiscIdentity)
{
    struct Case {
        uint32_t identity;
        const char* text;
    };
    for (const Case& c :
        {Case{123456789, "75BCD15"}, Case{0, "0"}, Case{0xFFFFFFFF, "FFFFFFFF"}, Case{0xABCDEF, "ABCDEF"}})
        EXPECT_EQ(CdIdentityText(c.identity), c.text);

    TTempFolder folder;
    // Creates a folder, not a file, that bears the table name of identity 0.
    ForceDirectories(folder.File("cd/0.ini"));
    std::string bgm = folder.Path + "\\";
    // The default's path is returned although no such file has been written, so the result does
    // not promise that the file exists.
    EXPECT_EQ(CdTableFile(bgm, "75BCD15"), folder.File("cd/default.ini"));
    folder.Write("cd/75BCD15.ini", "");
    EXPECT_EQ(CdTableFile(bgm, CdIdentityText(123456789)), folder.File("cd/75BCD15.ini"));
    // A folder of the name is no table.
    EXPECT_EQ(CdTableFile(bgm, "0"), folder.File("cd/default.ini"));
}

TEST(CdTableTest, PacksTmsfOneByteEach)
{
    EXPECT_EQ(PackTmsf(5, 1, 2, 3), 0x03020105u);
    EXPECT_EQ(PackTmsf(99, 255, 59, 74), 0x4A3BFF63u);
}

// Gives each test its own program folder with a configuration, a test disc and room for tables.
class CdObjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders come first, because the configuration and the tables are written into them.
        ASSERT_TRUE(ForceDirectories(Folder.File("user")));
        ASSERT_TRUE(ForceDirectories(Folder.File("bgm/cd")));
        SetProgramFolder(Folder.Path);
        UseDevice(WriteTestDisc(Folder));
    }
    // The program folder is global, so it is reset before the temporary folder goes away.
    void TearDown() override { SetProgramFolder(""); }

    void UseDevice(const std::string& device) const
    {
        // Replaces the whole configuration, so the last device written before Init counts.
        Folder.Write("user/config.ini", "[Option]\nCDDevice=" + device + "\n");
    }
    void WriteTable(const std::string& text, const std::string& name = TestDiscId) const
    {
        Folder.Write("bgm/cd/" + name + ".ini", text);
    }
    std::string Bgm() const { return Folder.Path + "\\bgm\\"; }

    TTempFolder Folder;
};

TEST_F(CdObjTest, TheDiscsOwnTableElseTheDefault)
{
    WriteTable("[Title]\nTrack=2\n");
    WriteTable("[Title]\nTrack=3\n", "default");
    {
        TCDObj cd;
        EXPECT_EQ(cd.Device, mdCd);
        ASSERT_TRUE(cd.Init(Bgm()));
        EXPECT_EQ(cd.DiscId(), TestDiscId);
        EXPECT_EQ(cd.TrackCount, 3);
        EXPECT_EQ(cd.Table[10].Track, 2);
    }
    // With the disc's own table gone, the same disc falls back to the default one.
    std::remove(Folder.File(std::string("bgm/cd/") + TestDiscId + ".ini").c_str());
    TCDObj cd;
    ASSERT_TRUE(cd.Init(Bgm()));
    EXPECT_EQ(cd.Table[10].Track, 3);
}

TEST_F(CdObjTest, TableEntries)
{
    // Two good entries, then eight that each have one value out of range: track 0, 100 or -1,
    // minute 256 or -1, second 60, frame 75.
    WriteTable("[Title]\nTrack=2\nMin=1\nSec=2\nFrame=3\n"
               "[PlayerSelect]\nTrack=2\nMin=1\nSec=2\nFrame=3\nToSec=5\n"
               "[Ranking]\nTrack=0\n"
               "[NameEntry]\nTrack=100\n"
               "[Bubble]\nTrack=-1\n"
               "[Grumb]\nMin=256\n"
               "[Kani]\nSec=60\n"
               "[NovaTerm]\nFrame=75\n"
               "[Quembra]\nToFrame=75\n"
               "[Last]\nToMin=-1\nToSec=1\n");
    TCDObj cd;
    ASSERT_TRUE(cd.Init(Bgm()));
    EXPECT_EQ(cd.Table[10].Track, 2);
    EXPECT_EQ(cd.Table[10].From, 0x03020102u);
    // Without an end the entry runs to the start of the next track: track 3 at time zero.
    EXPECT_EQ(cd.Table[10].To, 0x00000003u);
    // With an end time the track byte stays 2, so the time counts from the start of the same
    // track.
    EXPECT_EQ(cd.Table[11].To, 0x00050002u);
    // A missing section: the whole of track 1.
    EXPECT_EQ(cd.Table[1].Track, 1);
    EXPECT_EQ(cd.Table[1].From, 0x01u);
    EXPECT_EQ(cd.Table[1].To, 0x02u);
    // The first four numbers have no music. The other eight are the bad sections in the order
    // written: one bad value voids the whole entry, shown by track 0.
    for (int32_t id : {0, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 6})
        EXPECT_EQ(cd.Table[id].Track, 0) << id;
}

TEST_F(CdObjTest, PlaysItsStretchOfTheDisc)
{
    struct Case {
        const char* section;
        // Both positions are sectors from the start of the disc, 75 to a second; the end is the
        // first sector not played.
        int32_t from;
        int32_t to;
    };
    // The tracks start at sectors 0, 100 and 190, and the disc ends at 270. So ToSec=1 with
    // ToFrame=5 in track 1 ends at 75 + 5 = 80, while ToFrame=50 gives 125 and runs on into track
    // 2. An end of all zeros means the end of the track: the last case starts at 100 + 75 + 14 =
    // 189 and stops at 190.
    const Case cases[] = {
        {"", 0, 100},
        {"Track=2", 100, 190},
        {"Track=3", 190, 270},
        // On the last track the end position is not asked for.
        {"Track=3\nToFrame=10", 190, 270},
        {"Track=1\nFrame=10\nToSec=1\nToFrame=5", 10, 80},
        {"Track=1\nSec=1", 75, 100},
        {"Track=1\nToSec=1\nToFrame=50", 0, 125},
        {"Track=2\nSec=1\nFrame=14\nToFrame=0", 189, 190},
    };
    for (const Case& c : cases) {
        WriteTable(std::string("[Title]\n") + c.section + "\n");
        TCDObj cd;
        ASSERT_TRUE(cd.Init(Bgm()));
        ASSERT_TRUE(cd.Play(10)) << c.section;
        EXPECT_EQ(cd.Current, 10);
        TPlayedStretch played = RenderPlayedStretch();
        EXPECT_EQ(played.From, c.from) << c.section;
        EXPECT_EQ(played.To, c.to) << c.section;
        EXPECT_TRUE(played.Intact) << c.section;
    }
}

TEST_F(CdObjTest, EntriesTheDiscCannotPlayAreRefused)
{
    // The disc has no track 4, and Track=3 with Sec=2 would start at 190 + 150 = 340, past its end
    // at 270. Others end past the disc or before their start, or are void already in the table.
    const char* const sections[] = {
        "Track=4",
        "Track=3\nSec=2",
        "Track=1\nToMin=1",
        "Track=1\nFrame=10\nToFrame=5",
        "Track=2\nMin=1",
        "Frame=75",
        "Track=0",
    };
    for (const char* section : sections) {
        // Number 1 gets a good entry, so there is music running for the refused call to disturb.
        WriteTable(std::string("[Title]\n") + section + "\n[Yuyake]\nTrack=2\n");
        TCDObj cd;
        ASSERT_TRUE(cd.Init(Bgm()));
        ASSERT_TRUE(cd.Play(1));
        int16_t samples[2 * 1000];
        // A sector holds 588 stereo frames, so 1000 frames end inside the second sector of track
        // 2.
        RenderMusic(samples, 1000);
        EXPECT_FALSE(cd.Play(10)) << section;
        EXPECT_EQ(cd.Current, 1);
        // The music goes on where it was.
        RenderMusic(samples, 1);
        // The second channel carries the sector number: 101 means the music went on, where a
        // restart would give 100.
        EXPECT_EQ(samples[1], 101) << section;
    }
}

TEST_F(CdObjTest, TheSameStartDoesNotRestart)
{
    WriteTable("[Varkon]\nTrack=2\n[Title]\nTrack=1\nFrame=20\nToFrame=40\n[PlayerSelect]\nTrack=1\nFrame=20\n");
    TCDObj cd;
    ASSERT_TRUE(cd.Init(Bgm()));
    int16_t samples[2 * 1000];
    ASSERT_TRUE(cd.Play(3));
    RenderMusic(samples, 1000);
    EXPECT_TRUE(cd.Play(3));
    // Number 19 counts as the same start as 3, so the call succeeds but Current keeps the number
    // that began the music.
    EXPECT_TRUE(cd.Play(19));
    EXPECT_EQ(cd.Current, 3);
    RenderMusic(samples, 1);
    EXPECT_EQ(samples[1], 101);

    // Two sectors in, the other number with the same start (but another end) goes on to the first's end.
    ASSERT_TRUE(cd.Play(10));
    // Two pulls of one sector each move the position from 20 to 22.
    RenderMusic(samples, 588);
    RenderMusic(samples, 588);
    EXPECT_TRUE(cd.Play(11));
    EXPECT_EQ(cd.Current, 10);
    TPlayedStretch played = RenderPlayedStretch();
    EXPECT_EQ(played.From, 22);
    // Number 11 alone would run to the end of track 1 at sector 100; the running stretch keeps its
    // end at 40.
    EXPECT_EQ(played.To, 40);
    EXPECT_TRUE(played.Intact);
}

TEST_F(CdObjTest, NumbersWithoutMusicLeaveItPlaying)
{
    TCDObj cd;
    // No table is written here, so a number with music plays the whole of track 1, sectors 0 to
    // 100.
    ASSERT_TRUE(cd.Init(Bgm()));
    ASSERT_TRUE(cd.Play(2));
    for (int32_t id : {7, 8, 9, 0, 20, -1, BgmCount + 100}) {
        EXPECT_FALSE(cd.Play(id)) << id;
        EXPECT_EQ(cd.Current, 2);
    }
    TPlayedStretch played = RenderPlayedStretch();
    EXPECT_EQ(played.From, 0);
    EXPECT_EQ(played.To, 100);
    EXPECT_TRUE(played.Intact);
}

TEST_F(CdObjTest, StopHaltAndMute)
{
    TCDObj cd;
    ASSERT_TRUE(cd.Init(Bgm()));
    ASSERT_TRUE(cd.Play(1));
    EXPECT_TRUE(cd.Stop());
    EXPECT_EQ(cd.Current, -1);
    // A start of -1 means that nothing was heard.
    EXPECT_EQ(RenderPlayedStretch().From, -1);
    // After a stop the same number must start again, not be taken for one already playing.
    ASSERT_TRUE(cd.Play(1));
    cd.Halt();
    EXPECT_EQ(cd.Current, -1);
    EXPECT_EQ(RenderPlayedStretch().From, -1);

    ASSERT_TRUE(cd.Play(1));
    cd.SetMute(true);
    // While muted, Play reports success but starts nothing and leaves Current at -1. Unmuting does
    // not make up for it; only a new Play brings sound.
    EXPECT_TRUE(cd.Play(2));
    EXPECT_EQ(cd.Current, -1);
    cd.SetMute(false);
    EXPECT_EQ(RenderPlayedStretch().From, -1);
    EXPECT_TRUE(cd.Play(2));
    EXPECT_EQ(RenderPlayedStretch().To, 100);
}

TEST_F(CdObjTest, GoingAwayTakesTheMusicWithIt)
{
    {
        // The inner scope destroys the object while its music plays. It must take itself out as
        // the music source, or the next render would use a dead object.
        TCDObj cd;
        ASSERT_TRUE(cd.Init(Bgm()));
        ASSERT_TRUE(cd.Play(1));
    }
    EXPECT_EQ(MusicSource(), nullptr);
    EXPECT_EQ(RenderPlayedStretch().From, -1);
}

TEST_F(CdObjTest, NoDiscNoMusic)
{
    Folder.Write("junk.cue", "FILE junk\nTRACK 1 AUDIO\n");
    // A file that is not there, a cue sheet that yields no disc, and a folder in place of a file.
    for (const std::string& device : {Folder.File("missing.cue"), Folder.File("junk.cue"), Folder.Path}) {
        UseDevice(device);
        TCDObj cd;
        EXPECT_FALSE(cd.Init(Bgm())) << device;
        EXPECT_EQ(cd.DiscId(), "0");
        // Without a disc every number is refused, even those that a missing table would send to
        // track 1, while Stop still reports success.
        for (int32_t id = 0; id < BgmCount; id++)
            EXPECT_FALSE(cd.Play(id)) << id;
        EXPECT_EQ(cd.Current, -1);
        EXPECT_TRUE(cd.Stop());
        cd.Halt();
        EXPECT_EQ(RenderPlayedStretch().From, -1);
    }
}

} // namespace
