#include "harness/Harness.h"
#include "harness/Teststage.h"

#include "shell/Globals.h"
#include "support/Testplayer.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Statehash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Two players who fly about and press Charge now and then, then stay still; Shot skips the result
// panel of the beaten boss (the boss wears itself down by frame 520).
const char* const Script =
    "1-60 right\n"
    "61-120 up right\n"
    "121-200 down\n"
    "30-90 p2 left\n"
    "150-160 p2 charge\n"
    "560 shot\n"
    "600 shot\n";
// What a viewer of the playback presses: a beaten boss's result panel waits for a live Shot.
const char* const ViewerScript = "560 shot\n600 shot\n";

struct TFrame {
    int32_t Result;
    uint64_t Hash;
    bool Stopped;  // the recording of the stage had ended by this frame
    bool operator==(const TFrame& o) const { return Result == o.Result && Hash == o.Hash && Stopped == o.Stopped; }
};

std::vector<TFrame> RunOnce(THarness& harness, THarnessConfig config, const TInputScript& script)
{
    std::vector<TFrame> frames;
    TTestStage stage;
    harness.Run(config, &stage, script, [&frames, &harness](int32_t, int32_t result, TSStageBase& s) {
        frames.push_back({result, WorldStateHash(&s), harness.Recorder->Stopped != 0});
    });
    return frames;
}

TEST(HarnessTest, ScriptsNameFrameRangesPlayersAndButtons)
{
    TInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# comment\n5-7 right shot\n6 p2 pause  # trailing\n\n", error)) << error;
    EXPECT_EQ(script.Buttons(4, 0), 0u);
    EXPECT_EQ(script.Buttons(5, 0), (1u << 3) | (1u << 6));
    EXPECT_EQ(script.Buttons(7, 0), (1u << 3) | (1u << 6));
    EXPECT_EQ(script.Buttons(6, 1), 1u << 10);
    EXPECT_EQ(script.Buttons(8, 0), 0u);
    for (const char* bad : {"x right", "9-3 up", "1-2 jump", "-4 up", "1-99999999999 up"}) {
        EXPECT_FALSE(script.Parse(bad, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos) << bad;
    }
}

TEST(HarnessTest, RecordedRunPlaysBackWithTheSameHashOnEveryFrame)
{
    TInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(Script, error)) << error;
    THarness harness("Test", TTestStage::Timetable);
    THarnessConfig config;
    config.Players = 2;
    config.Frames = 1200;
    const std::vector<TFrame> recorded = RunOnce(harness, config, script);
    // The boss wears itself down, its result panel is skipped, and the stage is cleared.
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().Result, 2);
    EXPECT_LT(recorded.size(), 1200u);
    EXPECT_TRUE(harness.Recorder->HasData);

    config.Playback = true;
    TInputScript viewer;
    ASSERT_TRUE(viewer.Parse(ViewerScript, error)) << error;
    const std::vector<TFrame> played = RunOnce(harness, config, viewer);
    // Every frame of the recorded part repeats; once the boss is beaten the replay holds no
    // input, and the result panel and the fade go by the viewer's presses.
    size_t recordedPart = 0;
    while (recordedPart < recorded.size() && !recorded[recordedPart].Stopped)
        recordedPart++;
    EXPECT_GT(recordedPart, 400u);
    ASSERT_GE(played.size(), recordedPart);
    for (size_t i = 0; i < recordedPart; i++)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i + 1;
    EXPECT_EQ(played.back().Result, 2);
}

// Player 1 is hit on frames 100, 200 and 300 (from the play state, as a bullet would); with the
// aid each hit is healed before the next frame, and a playback with it repeats the recording.
TEST(HarnessTest, KeepAliveHealsBetweenFramesAndPlaysBackAsRecorded)
{
    TInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(Script, error)) << error;
    auto run = [&](THarness& harness, THarnessConfig config, std::vector<int32_t>& hp) {
        std::vector<uint64_t> hashes;
        TTestStage stage;
        harness.Run(config, &stage, config.Playback ? TInputScript() : script, [&](int32_t frame, int32_t, TSStageBase& s) {
            hp.push_back(Players[0]->Hp);
            hashes.push_back(WorldStateHash(&s));
            if (frame % 100 == 0 && frame <= 300) {
                Players[0]->State = 0;
                Players[0]->Damage(0);
            }
        });
        return hashes;
    };
    THarness harness("Test", TTestStage::Timetable);
    THarnessConfig config;
    config.Frames = 400;
    std::vector<int32_t> plain, kept, replayed;
    run(harness, config, plain);
    config.KeepAlive = true;
    const std::vector<uint64_t> recorded = run(harness, config, kept);
    ASSERT_EQ(plain.size(), 400u);
    ASSERT_EQ(kept.size(), 400u);
    const int32_t start = plain[0];
    EXPECT_EQ(plain[100], start - 1);
    EXPECT_EQ(plain[399], start - 3);
    for (int32_t hp : kept)
        EXPECT_EQ(hp, start);

    config.Playback = true;
    const std::vector<uint64_t> played = run(harness, config, replayed);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t i = 0; i < played.size(); i++) {
        ASSERT_EQ(replayed[i], kept[i]) << "frame " << i + 1;
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i + 1;
    }
}

TEST(HarnessTest, SameSeedAndScriptGiveTheSameHashes)
{
    TInputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(Script, error)) << error;
    THarnessConfig config;
    config.Frames = 500;
    std::vector<TFrame> first, second;
    {
        THarness harness("Test", TTestStage::Timetable);
        first = RunOnce(harness, config, script);
    }
    {
        THarness harness("Test", TTestStage::Timetable);
        second = RunOnce(harness, config, script);
    }
    EXPECT_EQ(first, second);
    // The run did something: the hash moved over the frames.
    ASSERT_GT(first.size(), 100u);
    EXPECT_NE(first[10].Hash, first[300].Hash);

    // Another clock at the start is another seed for the stage.
    config.ClockStart = 4321;
    THarness harness("Test", TTestStage::Timetable);
    const std::vector<TFrame> other = RunOnce(harness, config, script);
    EXPECT_NE(other[300].Hash, first[300].Hash);
}

} // namespace
