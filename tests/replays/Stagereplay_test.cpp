// The recorded games of the stages (tests/replays/) played back headless with drawing skipped: the
// state hash every 60 frames and the final score must equal the stored lists. A change that moves
// them is a gameplay change; record them again on purpose with
//   LMV_REPLAY_RECORD=1 [LMV_REPLAY_STAGE=key] [LMV_FRAMES_DIR=folder] lmv_tests --gtest_filter='*Stagereplay*'
// which plays the scripted game of each stage, checks that its playback repeats it, and writes
// stage<N>_<key>.lvr (the replay file) and stage<N>_<key>_hashes.txt next to this file. A stage
// whose timetable is too long for a short game keeps a shorter one in stage<N>_<key>_enc.txt.
#include "harness/Harness.h"

#include "shell/Globals.h"
#include "stages/floor/Tsstage2.h"
#include "stages/nightflight/Tsstagevarkon.h"
#include "stages/sky/Tsstage1.h"
#include "stages/sunset/Tsstageyuyake.h"
#include "stages/tunnel/Tsstage3.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Statehash.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line per stage: its number, key, the frames of its scripted game, the difficulty, the
// players and their characters, and its class.
struct TRecordedStage {
    int32_t StageNo;
    const char* Key;
    int32_t Frames;
    int32_t Difficulty;
    int32_t Players;
    int32_t Characters[2];
    TScene* (*Make)();
};
const TRecordedStage RecordedStages[] = {
    {1, "Yuyake", 3000, 0, 1, {3, 0}, [] { return MakeStageYuyake(); }},
    {2, "Jyouku", 3000, 1, 2, {0, 2}, [] { return MakeStage1(); }},
    {3, "Varkon", 3000, 1, 1, {4, 0}, [] { return MakeStageVarkon(); }},
    {4, "Sylvarn", 3000, 0, 2, {1, 5}, [] { return MakeStage2(); }},
    {5, "InNovaTerm", 3000, 0, 1, {6, 0}, [] { return MakeStage3(); }},
    {6, "Last", 3000, 2, 2, {2, 0}, [] { return MakeStage3(); }},
};

const int32_t HashPeriod = 60;
// Often enough that a look at the frames of a new recording finds its dialogue.
const int32_t FramePeriod = 100;
const std::string GameDir = LMV_GAME_DIR;
const std::string ReplayDir = std::string(LMV_SOURCE_DIR) + "/tests/replays/";

std::string BaseName(const TRecordedStage& s)
{
    return "stage" + std::to_string(s.StageNo) + "_" + s.Key;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

// The hashes of the frames 60, 120, ... and the players' scores after the last frame.
struct THashList {
    int32_t Frames = 0;
    std::vector<uint64_t> Hashes;
    std::vector<int64_t> Scores;
    bool operator==(const THashList& o) const
    {
        return Frames == o.Frames && Hashes == o.Hashes && Scores == o.Scores;
    }
};

std::string WriteList(const THashList& list, const TRecordedStage& s)
{
    std::string text = "# stage " + std::to_string(s.StageNo) + " (" + s.Key +
                       "): the state hash every 60 frames of its recorded game, then the final scores\n";
    text += "frames " + std::to_string(list.Frames) + "\n";
    for (size_t i = 0; i < list.Hashes.size(); i++) {
        char line[48];
        std::snprintf(line, sizeof(line), "%zu %016" PRIx64 "\n", (i + 1) * HashPeriod, list.Hashes[i]);
        text += line;
    }
    text += "score";
    for (int64_t score : list.Scores)
        text += " " + std::to_string(score);
    return text + "\n";
}

// False with the line and what is wrong in error.
bool ParseList(const std::string& text, THashList& list, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    bool scored = false;
    while (std::getline(lines, line)) {
        number++;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        bool ok = true;
        if (first == "frames") {
            ok = static_cast<bool>(words >> list.Frames) && list.Frames > 0;
        } else if (first == "score") {
            int64_t score = 0;
            while (words >> score)
                list.Scores.push_back(score);
            ok = words.eof() && !list.Scores.empty();
            scored = true;
        } else {
            std::string hash;
            char* end = nullptr;
            const long frame = std::strtol(first.c_str(), &end, 10);
            ok = end && *end == 0 && static_cast<bool>(words >> hash) && hash.size() == 16 &&
                 frame == long(list.Hashes.size() + 1) * HashPeriod;
            if (ok) {
                const uint64_t value = std::strtoull(hash.c_str(), &end, 16);
                ok = end && *end == 0;
                list.Hashes.push_back(value);
            }
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    if (list.Frames == 0 || !scored || list.Hashes.size() != size_t(list.Frames / HashPeriod)) {
        error = "the list needs its frames, a hash for every 60 of them and the scores";
        return false;
    }
    return true;
}

// The players weave up and down in the left half of the frame, firing. Player 1 presses Shot
// afresh every 40 frames and player 2 halfway between: each press takes the dialogue on a line,
// and two presses closer together than its skip time would end it.
std::string GameScript(int32_t frames)
{
    std::string script = "1-40 right\n1-40 p2 right\n";
    auto span = [](int32_t from, int32_t to, const char* what) {
        return std::to_string(from) + "-" + std::to_string(to) + " " + what + "\n";
    };
    for (int32_t c = 60; c <= frames; c += 120) {
        script += span(c, c + 29, "up") + span(c + 60, c + 89, "down");
        script += span(c + 20, c + 49, "p2 up") + span(c + 80, c + 109, "p2 down");
    }
    for (int32_t f = 1; f <= frames; f += 40)
        script += span(f, f + 38, "shot") + span(f + 20, f + 58, "p2 shot");
    for (int32_t f = 1000; f <= frames; f += 1200)
        script += span(f, f + 80, "charge");
    return script;
}

// A harness over the data tree: the stage's timetable, or the shorter one of its recorded game
// (stage<N>_<key>_enc.txt here) when it has one, and its dialogue in every language.
std::unique_ptr<THarness> StageHarness(const TRecordedStage& s, std::string& error)
{
    std::string timetable;
    if (!ReadFile(ReplayDir + BaseName(s) + "_enc.txt", timetable) &&
        !ReadFile(GameDir + "/data/enc_" + s.Key + ".txt", timetable)) {
        error = std::string("no timetable for ") + s.Key + " in the data tree";
        return nullptr;
    }
    std::unique_ptr<THarness> harness(new THarness(s.Key, timetable, GameDir));
    std::error_code ignored;
    for (const char* language : {"Japanese", "German", "Chinese"})
        std::filesystem::create_directory_symlink(GameDir + "/data/" + language,
            harness->Folder + "/data/" + language, ignored);
    return harness;
}

THarnessConfig StageConfig(const TRecordedStage& s, int32_t frames, bool playback)
{
    THarnessConfig config;
    config.StageNo = s.StageNo;
    config.Frames = frames;
    config.Difficulty = s.Difficulty;
    config.Players = s.Players;
    config.Characters[0] = s.Characters[0];
    config.Characters[1] = s.Characters[1];
    config.Playback = playback;
    config.RealCharacters = true;
    return config;
}

// Plays the recording the harness holds, drawing nothing.
THashList PlayBack(THarness& harness, const TRecordedStage& s, int32_t frames)
{
    THashList list;
    list.Frames = frames;
    std::unique_ptr<TScene> scene(s.Make());
    TSStageBase* stage = dynamic_cast<TSStageBase*>(scene.get());
    if (!stage)
        return list;
    harness.World->FrameSkip = 2;
    harness.Run(StageConfig(s, frames, true), stage, TInputScript(), [&](int32_t frame, int32_t, TSStageBase& st) {
        harness.World->FrameSkip = 2;
        if (frame % HashPeriod == 0)
            list.Hashes.push_back(WorldStateHash(&st));
    });
    for (TPlayerBase* p : Players)
        if (p)
            list.Scores.push_back(p->Score);
    return list;
}

// Plays the scripted game and keeps what happened until its recording stopped (a beaten boss
// or the game over), on whole periods of 60 frames.
THashList Record(THarness& harness, const TRecordedStage& s, std::string& replay)
{
    THashList list;
    TInputScript script;
    std::string error;
    if (!script.Parse(GameScript(s.Frames), error))
        return list;
    const char* frames = std::getenv("LMV_FRAMES_DIR");
    std::unique_ptr<TScene> scene(s.Make());
    TSStageBase* stage = dynamic_cast<TSStageBase*>(scene.get());
    if (!stage)
        return list;
    std::vector<int64_t> scores;
    int32_t live = 0;
    harness.Run(StageConfig(s, s.Frames, false), stage, script, [&](int32_t frame, int32_t, TSStageBase& st) {
        if (harness.Recorder->Stopped)
            return;
        if (frames && frame % FramePeriod == 0)
            harness.WriteShownFrame(std::string(frames) + "/" + BaseName(s) + "_" + std::to_string(frame) + ".png");
        if (frame % HashPeriod == 0) {
            list.Hashes.push_back(WorldStateHash(&st));
            live = frame;
            scores.clear();
            for (TPlayerBase* p : Players)
                if (p)
                    scores.push_back(p->Score);
        }
    });
    list.Frames = live;
    list.Scores = scores;
    harness.Recorder->BuildFile(uint8_t(s.StageNo - 1), uint8_t(s.StageNo - 1), replay);
    return list;
}

class StagereplayTest : public testing::TestWithParam<TRecordedStage> {};

TEST_P(StagereplayTest, PlaybackRepeatsTheStoredHashesAndScore)
{
    const TRecordedStage& s = GetParam();
    const std::string base = ReplayDir + BaseName(s);
    const char* record = std::getenv("LMV_REPLAY_RECORD");
    const char* only = std::getenv("LMV_REPLAY_STAGE");
    std::string error;
    if (record && std::string(record) == "1" && (!only || std::string(only) == s.Key)) {
        std::string replay;
        THashList recorded;
        {
            std::unique_ptr<THarness> harness = StageHarness(s, error);
            ASSERT_TRUE(harness) << error;
            recorded = Record(*harness, s, replay);
        }
        ASSERT_GE(recorded.Frames, HashPeriod) << "the scripted game stopped at once";
        ASSERT_FALSE(replay.empty());
        THashList played;
        {
            std::unique_ptr<THarness> harness = StageHarness(s, error);
            ASSERT_TRUE(harness) << error;
            ASSERT_TRUE(harness->Recorder->LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()),
                replay.size()));
            played = PlayBack(*harness, s, recorded.Frames);
        }
        ASSERT_TRUE(played == recorded) << "the playback of the new recording does not repeat it";
        std::ofstream(base + ".lvr", std::ios::binary) << replay;
        std::ofstream(base + "_hashes.txt", std::ios::binary) << WriteList(recorded, s);
    }

    std::string replay, text;
    ASSERT_TRUE(ReadFile(base + ".lvr", replay) && ReadFile(base + "_hashes.txt", text))
        << "no recording of " << s.Key << ": record it with LMV_REPLAY_RECORD=1";
    THashList stored;
    ASSERT_TRUE(ParseList(text, stored, error)) << base << "_hashes.txt: " << error;
    std::unique_ptr<THarness> harness = StageHarness(s, error);
    ASSERT_TRUE(harness) << error;
    const char* refused = TReplay::FileError(reinterpret_cast<const uint8_t*>(replay.data()), replay.size());
    ASSERT_EQ(refused, nullptr) << refused;
    ASSERT_TRUE(harness->Recorder->LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()), replay.size()));
    const THashList played = PlayBack(*harness, s, stored.Frames);
    ASSERT_EQ(played.Hashes.size(), stored.Hashes.size()) << "the stage ended early";
    for (size_t i = 0; i < stored.Hashes.size(); i++)
        ASSERT_EQ(played.Hashes[i], stored.Hashes[i]) << "first difference at frame " << (i + 1) * HashPeriod;
    EXPECT_EQ(played.Scores, stored.Scores);
}

INSTANTIATE_TEST_SUITE_P(Stages, StagereplayTest, testing::ValuesIn(RecordedStages),
    [](const testing::TestParamInfo<TRecordedStage>& info) { return std::string(info.param.Key); });

TEST(StagereplayListTest, ListsAreReadBackAsWrittenAndBadOnesAreRefused)
{
    const TRecordedStage& s = RecordedStages[0];
    THashList list;
    list.Frames = 120;
    list.Hashes = {0x0123456789abcdefull, 0xfedcba9876543210ull};
    list.Scores = {12345};
    THashList read;
    std::string error;
    ASSERT_TRUE(ParseList(WriteList(list, s), read, error)) << error;
    EXPECT_TRUE(read == list);

    const char* const bad[] = {
        "frames 120\n60 0123456789abcdef\nscore 1\n",                       // a hash missing
        "frames 60\n61 0123456789abcdef\nscore 1\n",                        // not a period's end
        "frames 60\n60 0123456789abcdeg\nscore 1\n",                        // not hexadecimal
        "frames 60\n60 0123456789abcdef\n",                                 // no scores
        "frames 60\n60 0123456789abcdef\nscore x\n",
        "frames -60\nscore 1\n",
        "",
    };
    for (const char* text : bad) {
        THashList refused;
        EXPECT_FALSE(ParseList(text, refused, error)) << text;
    }
}

} // namespace
