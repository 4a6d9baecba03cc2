/*
 * Opens a small three-track disc image, checks its table of contents and disc id, and plays ranges
 * of sectors by rendering the music that the player feeds to the global music source.
 * RenderPlayedStretch reports which sectors were heard and whether they came intact. Sectors count
 * from 0 at the first track to 270 at the lead-out, and a range leaves out its end. The last test
 * repeats the playing with a reader that works ahead of the rendering.
 */
#include "platform/Cdplayer.h"

#include "platform/Musicstream.h"
#include "support/Cdimage.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CdPlayerTest, CddbDiscIdOfKnownDiscs)
{
    // The id holds the digit sum, the length in seconds and the track count. For the test disc,
    // starts at 2, 3 and 4 seconds sum to 9, the lead-out at 5 less the first start at 2 leaves 3,
    // and there are 3 tracks: 0x09000303.
    struct Case {
        std::vector<int32_t> msfStarts;
        int32_t msfLeadOut;
        uint32_t id;
    };
    // Published ids of two real discs (their offsets count from the MSF origin, 150 sectors before
    // the first one), and the test disc: digit sums of 2 + 3 + 4 seconds, 3 seconds long, 3 tracks.
    const Case cases[] = {
        {{150, 28615, 51027, 75835, 102620, 121460, 148977, 175697, 204322, 231082, 268002}, 3826 * 75, 0x920EF00B},
        {{150, 12767, 40487, 63225, 93410, 118115, 151865, 184340, 215260, 247455}, 270335, 0x890E120A},
        {{150, 250, 340}, 420, 0x09000303},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> starts;
        for (int32_t msf : c.msfStarts)
            starts.push_back(msf - 150);
        EXPECT_EQ(CddbDiscId(starts.data(), int32_t(starts.size()), c.msfLeadOut - 150), c.id) << std::hex << c.id;
    }
    EXPECT_EQ(CddbDiscId(nullptr, 3, 100), 0u);
}

TEST(CdPlayerTest, ReadsTheTableOfContentsOfAnImage)
{
    TTempFolder folder;
    std::string cue = WriteTestDisc(folder);
    // The bare image must give the same tracks as the cue sheet.
    for (const std::string& path : {cue, folder.File("disc.bin")}) {
        std::unique_ptr<TCdPlayer> player = TCdPlayer::Open(path);
        ASSERT_TRUE(player) << path;
        EXPECT_EQ(player->FirstTrack(), 1);
        EXPECT_EQ(player->LastTrack(), 3);
        for (int32_t track = 1; track <= 3; track++) {
            EXPECT_EQ(player->TrackStart(track), TestDiscStarts[track - 1]);
            EXPECT_TRUE(player->IsAudioTrack(track));
        }
        EXPECT_EQ(player->TrackStart(0), -1);
        EXPECT_EQ(player->TrackStart(4), -1);
        EXPECT_FALSE(player->IsAudioTrack(4));
        EXPECT_EQ(player->LeadOut(), TestDiscLeadOut);
        EXPECT_EQ(player->DiscId(), 0x09000303u);
    }
}

TEST(CdPlayerTest, NothingToOpen)
{
    TTempFolder folder;
    folder.Write("text.cue", "not a cue sheet\n\x01\x02 TRACK 99 AUDIO INDEX 01 99:99:99\n");
    // A well-formed sheet whose image file does not exist.
    folder.Write("lonely.cue", "FILE \"lonely.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    folder.Write("empty.bin", "");
    for (const std::string& path : {folder.File("missing.cue"), folder.File("text.cue"), folder.File("lonely.cue"),
             folder.File("empty.bin"), folder.Path, std::string("/dev/null")})
        EXPECT_FALSE(TCdPlayer::Open(path)) << path;
}

TEST(CdPlayerTest, PlaysSectorsOnceWithinTheDisc)
{
    TTempFolder folder;
    std::unique_ptr<TCdPlayer> player = TCdPlayer::Open(WriteTestDisc(folder));
    ASSERT_TRUE(player);
    // A negative start, an empty range, a reversed one, and an end one past the lead-out; none may
    // start playback.
    for (const auto& range : {std::pair<int32_t, int32_t>{-1, 10}, {10, 10}, {20, 10}, {0, 271}})
        EXPECT_FALSE(player->Play(range.first, range.second)) << range.first << ".." << range.second;
    EXPECT_FALSE(player->Playing());

    struct Case {
        int32_t from;
        int32_t to;
        int32_t chunk;
    };
    // Pieces that end inside sectors as well as on their edges.
    for (const Case& c : {Case{100, 190, 1024}, Case{0, 270, 588}, Case{5, 6, 333}, Case{269, 270, 1}}) {
        ASSERT_TRUE(player->Play(c.from, c.to));
        EXPECT_EQ(MusicSource(), player.get());
        // Rendering lasts two sectors longer than the range, so the player has to end by itself,
        // and a sector too many would be heard.
        TPlayedStretch played = RenderPlayedStretch(c.chunk, (c.to - c.from + 2) * TestSectorFrames);
        EXPECT_EQ(played.From, c.from);
        EXPECT_EQ(played.To, c.to);
        EXPECT_TRUE(played.Intact) << c.from;
        EXPECT_FALSE(player->Playing());
    }
}

TEST(CdPlayerTest, StopSilencesAndTheSourceGoesWithThePlayer)
{
    TTempFolder folder;
    std::unique_ptr<TCdPlayer> player = TCdPlayer::Open(WriteTestDisc(folder));
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->Play(0, 270));
    int16_t samples[2 * 100];
    RenderMusic(samples, 100);
    EXPECT_EQ(samples[0], 1000);
    player->Stop();
    EXPECT_FALSE(player->Playing());
    // A From of -1 means that nothing was heard.
    EXPECT_EQ(RenderPlayedStretch().From, -1);

    ASSERT_TRUE(player->Play(0, 270));
    // Destroyed while playing: the player has to withdraw itself, or the global source would point
    // to a dead object.
    player.reset();
    EXPECT_EQ(MusicSource(), nullptr);
}

TEST(CdPlayerTest, ReadAheadPlaysTheSameAndFollowsANewRange)
{
    TTempFolder folder;
    std::unique_ptr<TCdPlayer> player = TCdPlayer::Open(WriteTestDisc(folder), TCdPlayer::crReadAhead);
    ASSERT_TRUE(player);
    // Within the ring, so that nothing is left to read while rendering.
    ASSERT_TRUE(player->Play(100, 190));
    ASSERT_TRUE(player->WaitReadAhead(90));
    TPlayedStretch played = RenderPlayedStretch();
    EXPECT_EQ(played.From, 100);
    EXPECT_EQ(played.To, 190);
    EXPECT_TRUE(played.Intact);

    // A new range drops what was read of the old one.
    ASSERT_TRUE(player->Play(0, 100));
    ASSERT_TRUE(player->WaitReadAhead(40));
    int16_t samples[2 * 600];
    // A CD sector has 588 frames, so 600 stop 12 frames into the second one. The new range thus
    // arrives in the middle of a sector with later ones already read.
    RenderMusic(samples, 600);
    ASSERT_TRUE(player->Play(190, 270));
    ASSERT_TRUE(player->WaitReadAhead(80));
    played = RenderPlayedStretch();
    EXPECT_EQ(played.From, 190);
    EXPECT_EQ(played.To, 270);
    EXPECT_TRUE(played.Intact);

    // Goes while its reader is busy.
    ASSERT_TRUE(player->Play(0, 270));
    player.reset();
    EXPECT_EQ(MusicSource(), nullptr);
}

} // namespace
