/*
 * Checks MP3 playback by opening generated frames in a TMp3Player and pulling the music stream by
 * hand. Play makes the player the music source and RenderMusic then advances it, so the helpers
 * that listen also consume: the number of frames pulled so far decides which part of the file the
 * next check hears. The source is shared by the whole process, so a test either clears it with
 * SetMusicSource(nullptr) or relies on the player's destructor to let go of it.
 */
#include "platform/Mp3player.h"
#include "platform/Musicstream.h"

#include "support/Mp3frames.h"
#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Frames pulled per RenderMusic call. The end of a song is known only to this precision, which the
// length checks allow for.
const int32_t Chunk = 64;

struct TRendered {
    int64_t Frames = 0; // rendered while the player still played, to within a chunk
    bool Sound = false;
    bool ChannelsEqual = true;
};

// Pulls the music stream until the player reports its end; limit guards against one that never
// ends.
TRendered RenderToEnd(const TMp3Player& player, int64_t limit = 1000000)
{
    TRendered rendered;
    std::vector<int16_t> samples(size_t(Chunk) * MusicChannels);
    while (player.Playing() && rendered.Frames < limit) {
        RenderMusic(samples.data(), Chunk);
        // The chunk in which the player ends is examined too, though it is not added to Frames.
        for (int32_t i = 0; i < Chunk; i++) {
            rendered.Sound = rendered.Sound || samples[2 * i] != 0 || samples[2 * i + 1] != 0;
            rendered.ChannelsEqual = rendered.ChannelsEqual && samples[2 * i] == samples[2 * i + 1];
        }
        // Asked again after rendering: if the player ends 36 frames into its second chunk, Frames
        // stays at 64 instead of 100.
        if (player.Playing())
            rendered.Frames += Chunk;
    }
    return rendered;
}

// Renders the whole count before looking at a sample, so a playing source moves on by that many
// frames whatever the answer.
bool Silent(int32_t frames)
{
    // Filled with ones, so a RenderMusic that left the buffer untouched would not pass for
    // silence.
    std::vector<int16_t> samples(size_t(frames) * MusicChannels, 1);
    RenderMusic(samples.data(), frames);
    for (int16_t s : samples) {
        if (s != 0)
            return false;
    }
    return true;
}

bool OpenText(TMp3Player& player, const std::string& bytes)
{
    return player.OpenBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(Mp3PlayerTest, DecodesEveryRateToTheStreamFormatOnce)
{
    struct Case {
        int rate;
        bool mono;
        bool tone;
        bool id3; // a tag before the first frame, as most files have
    };
    // At 48000 Hz these frames must come out as 147/160 of their sample count, at 32000 Hz as
    // 441/320.
    const int frameCount = 40;
    // An ID3v2 header announcing 100 bytes of tag.
    const std::string id3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x64", 10) + std::string(100, '\0');
    for (const Case& c : {Case{44100, false, true, false}, Case{44100, true, true, true},
             Case{48000, false, true, false}, Case{32000, true, true, false}, Case{44100, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.mono ? " mono" : " stereo") << (c.tone ? " tone" : ""));
        TMp3FrameKind kind;
        kind.Rate = c.rate;
        kind.Mono = c.mono;
        kind.Tone = c.tone;
        std::string file = (c.id3 ? id3 : "") + Mp3Frames(frameCount, kind);
        TMp3Player player;
        ASSERT_TRUE(OpenText(player, file));
        EXPECT_FALSE(player.Playing());
        ASSERT_TRUE(player.Play());
        EXPECT_EQ(MusicSource(), &player);

        // Resampled to 44100 Hz: the length in time is kept.
        const int64_t expected = int64_t(frameCount) * Mp3FrameSamples * MusicRate / c.rate;
        // The second pass starts from the SeekToStart and Play that close the first, and must give
        // the same length and sound.
        for (int pass = 0; pass < 2; pass++) {
            TRendered rendered = RenderToEnd(player);
            EXPECT_NEAR(double(rendered.Frames), double(expected), Chunk + 2) << "pass " << pass;
            EXPECT_EQ(rendered.Sound, c.tone);
            // Both channels carry the same line, and a mono file is doubled.
            EXPECT_TRUE(rendered.ChannelsEqual);
            // Once, no loop.
            EXPECT_FALSE(player.Playing());
            EXPECT_TRUE(Silent(4096));
            EXPECT_TRUE(player.SeekToStart());
            EXPECT_TRUE(player.Play());
        }
        EXPECT_TRUE(player.IsOpen());
        SetMusicSource(nullptr);
    }
}

TEST(Mp3PlayerTest, StopHoldsThePlaceAndSeekGoesBackToTheStart)
{
    TMp3Player player;
    ASSERT_TRUE(OpenText(player, Mp3ToneThenSilence(20, 20)));
    player.Play();
    // Past the tone and its decoder's tail.
    EXPECT_FALSE(Silent(4096));
    // Called only to move on: with the 4096 before it, this passes the 20 MP3 frames that carry
    // the tone.
    Silent(26 * Mp3FrameSamples);
    EXPECT_TRUE(Silent(4096));

    player.Stop();
    EXPECT_FALSE(player.Playing());
    // Pulled while stopped, so these 4096 frames are not taken from the file and are missing from
    // the sum below.
    EXPECT_TRUE(Silent(4096));
    player.Play();
    TRendered rest = RenderToEnd(player);
    EXPECT_FALSE(rest.Sound);
    EXPECT_NEAR(double(rest.Frames), double(40 - 26) * Mp3FrameSamples - 2 * 4096, Chunk + 2);

    EXPECT_TRUE(player.SeekToStart());
    player.Play();
    EXPECT_FALSE(Silent(4096));
    player.Close();
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(Silent(4096));
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.SeekToStart());
    SetMusicSource(nullptr);
}

TEST(Mp3PlayerTest, OpensFilesByPathAndRefusesWhatIsNoMp3)
{
    TTempFolder folder;
    folder.Write("a b \"c\".mp3", Mp3ToneThenSilence(4, 0));
    folder.Write("empty.mp3", "");
    folder.Write("text.mp3", std::string(5000, 'x'));
    // A folder can carry an MP3's name, and on Linux it can even be opened for reading; only the
    // read fails.
    mkdir(folder.File("folder.mp3").c_str(), 0755);

    TMp3Player player;
    ASSERT_TRUE(player.Open(folder.File("a b \"c\".mp3")));
    player.Play();
    EXPECT_TRUE(RenderToEnd(player).Sound);

    // Opened again so that the first failing Open below has a file to let go of.
    ASSERT_TRUE(player.Open(folder.File("a b \"c\".mp3")));
    for (const char* name : {"missing.mp3", "empty.mp3", "text.mp3", "folder.mp3"}) {
        SCOPED_TRACE(name);
        // A failed open leaves nothing open, not even the file before.
        EXPECT_FALSE(player.Open(folder.File(name)));
        EXPECT_FALSE(player.IsOpen());
        EXPECT_FALSE(player.Play());
        EXPECT_TRUE(Silent(1024));
    }
    EXPECT_FALSE(player.OpenBytes(nullptr, 10));
    SetMusicSource(nullptr);
}

TEST(Mp3PlayerTest, DamagedFilesPlayWhatTheyCanAndEnd)
{
    std::string good = Mp3ToneThenSilence(10, 0);
    std::string damaged[] = {
        good.substr(0, 200),                                    // cut inside the first frame
        good.substr(0, 417 * 3 + 100),                          // cut inside a later one
        good.substr(0, 417 * 4) + std::string(3000, '\xFF') + good.substr(417 * 4), // sync bytes only
        std::string(1, '\xFF') + good.substr(1, 417 * 2 - 1) + std::string(417, '\xA5'),
    };
    for (const std::string& bytes : damaged) {
        TMp3Player player;
        // Refusing the bytes and playing part of them are both accepted. What is required is that
        // playback ends.
        if (OpenText(player, bytes)) {
            player.Play();
            TRendered rendered = RenderToEnd(player);
            EXPECT_FALSE(player.Playing());
            // Twice the length of the undamaged file, and far below the limit at which RenderToEnd
            // gives up.
            EXPECT_LE(rendered.Frames, 20 * Mp3FrameSamples);
        }
        EXPECT_TRUE(Silent(1024));
    }
}

TEST(Mp3PlayerTest, LetsGoOfTheStreamWhenDestroyed)
{
    auto player = std::make_unique<TMp3Player>();
    ASSERT_TRUE(OpenText(*player, Mp3ToneThenSilence(10, 0)));
    player->Play();
    // Destroyed while playing, without Stop or Close: a source pointer left behind would be used
    // by the next RenderMusic.
    player.reset();
    EXPECT_EQ(MusicSource(), nullptr);
    EXPECT_TRUE(Silent(1024));
}

} // namespace
