// The recorded games (tests/replays/games.txt) played back headless with drawing skipped, each
// from its stage's first frame to its end: the state hash every 60 frames, the frame the stage
// ends on and the final score must equal the stored lists. A change that moves them is a gameplay
// change; record them again on purpose with
//   LMV_REPLAY_RECORD=1 [LMV_REPLAY_GAME=name] lmv_tests --gtest_filter='*Stagereplay*'
// which plays the scripted game, checks that its playback repeats it as far as the recording
// goes, and writes <name>.lvr (the replay file) and <name>_hashes.txt next to this file.
#include "harness/Gamescript.h"
#include "harness/Harness.h"
#include "replays/Recordedgames.h"

#include "app/Unit1.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "stages/floor/Enemynovaterm.h"
#include "stages/nightflight/Enemykani.h"
#include "stages/sky/Enemygrumb.h"
#include "stages/sunset/Enemybossbubble.h"
#include "stages/sunset/Enyuyake.h"
#include "stages/tunnel/Enclock.h"
#include "stages/tunnel/Enemyquembra.h"
#include "stages/tunnel/Enframe.h"
#include "world/Enemyboss.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Sharedsprites.h"
#include "world/Statehash.h"
#include "world/Tsstagebase.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int32_t HashPeriod = 60;
const std::string GameDir = LMV_GAME_DIR;

// The stage's key, as its class answers it once it knows its number.
std::string StageKey(int32_t stageNo)
{
    TScene* scene = stageNo >= 1 && stageNo <= 6 && StageMakers[stageNo] ? StageMakers[stageNo]() : nullptr;
    std::unique_ptr<TSStageBase> stage(dynamic_cast<TSStageBase*>(scene));
    if (!stage) {
        delete scene;
        return "";
    }
    stage->StageNo = stageNo;
    std::string key;
    stage->GetStageKey(key);
    return key;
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

std::string WriteList(const THashList& list, const TRecordedGame& g)
{
    std::string text = "# " + g.Name + ": the state hash every 60 frames of its recorded game, the frame its "
                       "stage ends on, then the final scores\n";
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

// A harness over the data tree: the stage's own timetable and its dialogue in every language.
std::unique_ptr<THarness> StageHarness(const TRecordedGame& g, std::string& error)
{
    const std::string key = StageKey(g.StageNo);
    std::string timetable;
    if (key.empty() || !ReadFile(GameDir + "/data/enc_" + key + ".txt", timetable)) {
        error = "no timetable for stage " + std::to_string(g.StageNo) + " in the data tree";
        return nullptr;
    }
    std::unique_ptr<THarness> harness(new THarness(key, timetable, GameDir));
    harness->LinkGameData(GameDir);
    return harness;
}

std::unique_ptr<TSStageBase> MakeStage(const TRecordedGame& g)
{
    TScene* scene = StageMakers[g.StageNo]();
    TSStageBase* stage = dynamic_cast<TSStageBase*>(scene);
    if (!stage)
        delete scene;
    return std::unique_ptr<TSStageBase>(stage);
}

// Plays the recording the harness holds to the stage's end, drawing nothing, with a viewer at
// Shot for the result panel; every frame's hash goes to each when given, and watch, when given,
// sees the stage after every frame.
THashList PlayBack(THarness& harness, const TRecordedGame& g, std::vector<uint64_t>* each = nullptr,
    const std::function<void(TSStageBase&)>& watch = nullptr)
{
    THashList list;
    std::unique_ptr<TSStageBase> stage = MakeStage(g);
    TInputScript viewer;
    std::string error;
    if (!stage || !viewer.Parse(ViewerScript(MaxFrames), error))
        return list;
    harness.World->FrameSkip = 2;
    int32_t last = 0;
    const int32_t result = harness.Run(GameConfig(g, true), stage.get(), viewer,
        [&](int32_t frame, int32_t, TSStageBase& st) {
            harness.World->FrameSkip = 2;
            // The hash costs more than a frame: only where it is wanted.
            if (each || frame % HashPeriod == 0) {
                const uint64_t hash = WorldStateHash(&st);
                if (each)
                    each->push_back(hash);
                if (frame % HashPeriod == 0)
                    list.Hashes.push_back(hash);
            }
            if (watch)
                watch(st);
            last = frame;
        });
    // A stage that never answered its end leaves the list unreadable, frames 0.
    list.Frames = result == 2 ? last : 0;
    for (TPlayerBase* p : Players)
        if (p)
            list.Scores.push_back(p->Score);
    return list;
}

// Plays the scripted game and answers its replay file, with every frame's hash until the
// recorder stopped (frames after it are the live game's own) and whether the boss was beaten
// then rather than the game lost.
struct TRecording {
    std::string Replay;
    std::vector<uint64_t> Hashes;
    bool BossBeaten = false;
};
TRecording Record(THarness& harness, const TRecordedGame& g)
{
    TRecording r;
    TInputScript script;
    std::string error;
    std::unique_ptr<TSStageBase> stage = MakeStage(g);
    if (!stage || !script.Parse(WeaveScript(MaxFrames, g.Characters), error))
        return r;
    harness.World->FrameSkip = 2;
    harness.Steer = [&](int32_t, int32_t p, uint32_t buttons) { return SteerAtBoss(*stage, p, buttons); };
    bool stopped = false;
    harness.Run(GameConfig(g, false), stage.get(), script, [&](int32_t, int32_t, TSStageBase& st) {
        harness.World->FrameSkip = 2;
        if (stopped)
            return;
        if (harness.Recorder->Stopped) {
            stopped = true;
            const TSpriteData* body = st.Boss && st.Boss->BodySprite > 0 && st.Boss->BodySprite < SentinelIndex
                                          ? &GameObj->Sprites[st.Boss->BodySprite]
                                          : nullptr;
            r.BossBeaten = body && body->Hp <= 0;
            return;
        }
        r.Hashes.push_back(WorldStateHash(&st));
    });
    harness.Steer = nullptr;
    harness.Recorder->BuildFile(uint8_t(g.StageNo - 1), uint8_t(g.StageNo - 1), r.Replay);
    return r;
}

class StagereplayTest : public testing::TestWithParam<TRecordedGame> {};

TEST_P(StagereplayTest, PlaybackRepeatsTheStoredHashesAndScore)
{
    const TRecordedGame& g = GetParam();
    const std::string base = ReplayDir + g.Name;
    const char* record = std::getenv("LMV_REPLAY_RECORD");
    const char* only = std::getenv("LMV_REPLAY_GAME");
    std::string error;
    if (record && std::string(record) == "1" && (!only || std::string(only) == g.Name)) {
        TRecording recorded;
        {
            std::unique_ptr<THarness> harness = StageHarness(g, error);
            ASSERT_TRUE(harness) << error;
            recorded = Record(*harness, g);
        }
        ASSERT_TRUE(recorded.BossBeaten) << "the scripted game did not beat the boss";
        ASSERT_FALSE(recorded.Replay.empty());
        THashList played;
        std::vector<uint64_t> each;
        {
            std::unique_ptr<THarness> harness = StageHarness(g, error);
            ASSERT_TRUE(harness) << error;
            ASSERT_TRUE(harness->Recorder->LoadFromMemory(
                reinterpret_cast<const uint8_t*>(recorded.Replay.data()), recorded.Replay.size()));
            played = PlayBack(*harness, g, &each);
        }
        ASSERT_GT(played.Frames, 0) << "the playback never reached the stage's end";
        ASSERT_GE(each.size(), recorded.Hashes.size());
        for (size_t i = 0; i < recorded.Hashes.size(); i++)
            ASSERT_EQ(each[i], recorded.Hashes[i]) << "the playback departs from the recording at frame " << i + 1;
        std::ofstream(base + ".lvr", std::ios::binary) << recorded.Replay;
        std::ofstream(base + "_hashes.txt", std::ios::binary) << WriteList(played, g);
    }

    std::string replay, text;
    ASSERT_TRUE(ReadFile(base + ".lvr", replay) && ReadFile(base + "_hashes.txt", text))
        << "no recording of " << g.Name << ": record it with LMV_REPLAY_RECORD=1";
    THashList stored;
    ASSERT_TRUE(ParseList(text, stored, error)) << base << "_hashes.txt: " << error;
    std::unique_ptr<THarness> harness = StageHarness(g, error);
    ASSERT_TRUE(harness) << error;
    const char* refused = TReplay::FileError(reinterpret_cast<const uint8_t*>(replay.data()), replay.size());
    ASSERT_EQ(refused, nullptr) << refused;
    ASSERT_TRUE(harness->Recorder->LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()), replay.size()));
    const THashList played = PlayBack(*harness, g);
    for (size_t i = 0; i < stored.Hashes.size() && i < played.Hashes.size(); i++)
        ASSERT_EQ(played.Hashes[i], stored.Hashes[i]) << "first difference at frame " << (i + 1) * HashPeriod;
    EXPECT_EQ(played.Frames, stored.Frames) << "the stage ends on another frame";
    EXPECT_EQ(played.Scores, stored.Scores);
    // Every picture the stage and its dialogue cast loaded found a display slot of its own.
    EXPECT_LT(harness->Display->SlotCount, SlotCapacity);
}

INSTANTIATE_TEST_SUITE_P(Games, StagereplayTest, testing::ValuesIn(ReadGames()),
    [](const testing::TestParamInfo<TRecordedGame>& info) { return info.param.Name; });

// What the recorded games must cover between them: every stage on each difficulty the game plays
// it on (a game on Easy ends after stage 5), stage 1 with two players, both fight scripts of the
// Expert clock (character 3 as player 1 selects the second) and every heroine.
TEST(StagereplayListTest, TheGamesCoverEveryStageDifficultyAndHeroine)
{
    const std::vector<TRecordedGame> games = ReadGames();
    ASSERT_FALSE(games.empty()) << "games.txt is missing or has a line that cannot be read";
    std::set<std::pair<int32_t, int32_t>> stageDifficulty;
    std::set<int32_t> heroines;
    std::set<std::string> names;
    bool twoPlayerStage1 = false, clockMain = false, clockSecond = false;
    for (const TRecordedGame& g : games) {
        EXPECT_TRUE(names.insert(g.Name).second) << g.Name << " twice";
        EXPECT_TRUE(g.StageNo >= 1 && g.StageNo <= 6 && g.Difficulty >= 0 && g.Difficulty <= 2) << g.Name;
        stageDifficulty.insert({g.StageNo, g.Difficulty});
        for (int32_t i = 0; i < g.Players; i++)
            heroines.insert(g.Characters[i]);
        twoPlayerStage1 = twoPlayerStage1 || (g.StageNo == 1 && g.Players == 2);
        if (g.StageNo == 6 && g.Difficulty == 2) {
            clockSecond = clockSecond || g.Characters[0] == 3;
            clockMain = clockMain || g.Characters[0] != 3;
        }
    }
    for (int32_t stage = 1; stage <= 6; stage++)
        for (int32_t d = stage == 6 ? 1 : 0; d <= 2; d++)
            EXPECT_TRUE(stageDifficulty.count({stage, d})) << "no game of stage " << stage << " on difficulty " << d;
    EXPECT_EQ(heroines.size(), 7u);
    EXPECT_TRUE(twoPlayerStage1);
    EXPECT_TRUE(clockMain && clockSecond);
    EXPECT_GE(games.size(), 20u);
}

TEST(StagereplayListTest, ListsAreReadBackAsWrittenAndBadOnesAreRefused)
{
    TRecordedGame g;
    g.Name = "stage1_test";
    THashList list;
    list.Frames = 120;
    list.Hashes = {0x0123456789abcdefull, 0xfedcba9876543210ull};
    list.Scores = {12345};
    THashList read;
    std::string error;
    ASSERT_TRUE(ParseList(WriteList(list, g), read, error)) << error;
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

// The bosses' patterns, each as the boss's fields name it between two frames: a pattern counts
// when one stretch of it lasted at least the frames up to its first volley and a bullet, card,
// orb or beam was made meanwhile (a new record in the enemy groups 3, 4 and 25). What fires is
// not told apart: a summoned parfait or orb firing during a pattern counts for it too.
struct TBossPattern {
    const char* Boss;
    int32_t Key;
    const char* Name;
    int32_t FirstVolley;  // frames into the pattern
    // Why no recorded game can run it; null for a pattern that must run.
    const char* Unreachable = nullptr;
    // The picture of what it fires, where the pattern's own shots are told from what else fires
    // meanwhile (the crab's summoned parfaits fire through its long-shot patterns, which fire
    // nothing on Easy; a bursting shot bursts in the next pattern).
    const TSpriteData* Shot = nullptr;
};

const TBossPattern BossPatterns[] = {
    {"bubble", 0, "aimed shots", 1},
    {"bubble", 1, "eggs bursting into fans", 65, nullptr, &TplBubbleS},
    {"grumb", 0, "bursting shots", 1, nullptr, &TplShotExp},
    {"grumb", 1, "tilted rings", 21},
    {"grumb", 2, "fixed-point pairs", 1},
    {"grumb", 3, "orbit", 1},
    {"crab", 0, "long shots (first)", 1, nullptr, &TplShotL},
    {"crab", 1, "long shots (second)", 1, nullptr, &TplShotL},
    {"crab", 2, "parfaits", 1},
    {"crab", 3, "turn and fan", 31, nullptr, &TplShotO},
    {"computer", 0, "pincer shots", 9},
    {"computer", 1, "rings", 1},
    {"computer", 2, "thrown cards", 25, nullptr, &TplCard},
    {"computer", 3, "contracting rings", 65},
    {"computer", 4, "bursting shots", 1, nullptr, &TplShotExp},
    {"frame", 0, "opening", 1, nullptr, &TplShotB},
    {"frame", 2, "core volley", 21},
    {"frame", 4, "fan", 1},
    {"frame", 6, "ring", 36},
    {"frame", 7, "final", 36},
    {"quembra", 0, "fans and bursts", 33},
    {"quembra", 1, "spinning rings", 33},
    {"quembra", 2, "scatter bombs", 1, nullptr, &TplShotExp},
    {"quembra", 3, "twin streams", 33, nullptr, &TplShotB},
    {"quembra", 4, "homing shots", 1, nullptr, &TplShotH},
    {"quembra", 5, "alternating rings", 33},
    {"quembra", 6, "hold the middle", 33},
    // The last set starts below a third of the 400000 hit points, and the summon is skipped
    // after 3600 fight frames: only a player who brings crystals to the stage (stage6_normal_items)
    // deals enough damage for it.
    {"quembra", 7, "summon", 1},
    {"clock", 0, "opening", 1},
    {"clock", 1, "kind 1", 1},
    {"clock", 2, "kind 2", 1},
    {"clock", 3, "kind 3", 1},
    {"clock", 4, "kind 4", 1},
    {"clock", 5, "kind 5", 1},
    {"clock", 6, "kind 6", 1},
    {"clock", 7, "kind 7", 1},
    {"clock", 8, "kind 8", 1},
    {"clock", 9, "kind 9, the end", 1},
    {"clock (second script)", 0, "opening", 1},
    {"clock (second script)", 1, "dashes", 1},
    {"clock (second script)", 2, "sweeping beam", 1},
    {"clock (second script)", 3, "orbit", 1},
    {"clock (second script)", 4, "hand beams", 1},
    {"clock (second script)", 5, "crossing", 1},
    {"clock (second script)", 6, "final circle", 1},
};

// The boss and its running pattern, or an empty name while no pattern runs (entering, talking,
// a dash or a move between waypoints, beaten).
std::pair<std::string, int32_t> RunningPattern(TEnemyBoss* boss)
{
    if (!boss || (boss->State != 2 && boss->State != 3))
        return {"", 0};
    if (dynamic_cast<TEnemyBossBubble*>(boss))
        return {"bubble", boss->Phase};
    if (dynamic_cast<TEnemyGrumb*>(boss))
        return {"grumb", boss->State == 3 ? 3 : boss->Phase};
    if (dynamic_cast<TEnemyKani*>(boss))
        return {boss->Phase == 5 ? "" : "crab", boss->Phase};
    if (auto* computer = dynamic_cast<TEnemyNovaTerm*>(boss))
        return {computer->Dash == 2 ? "" : "computer", boss->Phase};
    if (dynamic_cast<TEnFrame*>(boss))
        return {"frame", boss->Phase};
    if (auto* quembra = dynamic_cast<TEnemyQuembra*>(boss))
        return {quembra->MoveMode == 2 ? "" : "quembra", boss->Phase};
    if (auto* clock = dynamic_cast<TEnClock*>(boss)) {
        if (boss->Phase < 0 || boss->Phase >= ClockOrderCount)
            return {"", 0};
        return {clock->ScriptChar == 3 ? "clock (second script)" : "clock", clock->Order[boss->Phase]};
    }
    return {"", 0};
}

// Follows the stretches of the patterns from frame to frame and keeps those that count.
class TPatternWatch {
public:
    void Frame(TSStageBase& stage)
    {
        std::set<int32_t> fired;  // the pictures of the new records
        for (int32_t i = 1; i < SentinelIndex; i++) {
            const int32_t serial = GameObj->SlotUsed[i] ? GameObj->SlotSerial[i] : 0;
            const int32_t group = GameObj->SlotGroup[i];
            if (serial != 0 && serial != Serial[i] && (group == 3 || group == 4 || group == 25))
                fired.insert(GameObj->Sprites[i].Image);
            Serial[i] = serial;
        }
        const std::pair<std::string, int32_t> now = RunningPattern(stage.Boss);
        if (now != Current) {
            Current = now;
            Length = 0;
            Fired.clear();
        }
        if (Current.first.empty())
            return;
        Length++;
        Fired.insert(fired.begin(), fired.end());
        for (const TBossPattern& p : BossPatterns)
            if (Current.first == p.Boss && Current.second == p.Key && Length >= p.FirstVolley &&
                (p.Shot ? Fired.count(p.Shot->Image) > 0 : !Fired.empty()))
                Ran[Current].insert(Game);
    }
    // A new game: nothing carries over from the last one.
    void Start(const std::string& game)
    {
        Game = game;
        Current = {"", 0};
        std::fill(std::begin(Serial), std::end(Serial), 0);
    }

    std::map<std::pair<std::string, int32_t>, std::set<std::string>> Ran;

private:
    std::string Game;
    std::pair<std::string, int32_t> Current{"", 0};
    int32_t Length = 0;
    std::set<int32_t> Fired;
    int32_t Serial[SentinelIndex] = {};
};

// Every pattern of every boss runs in some recorded game; the report it prints names the games
// of each, and a pattern no recorded game can reach says why in the table. Patterns bound to a
// condition the recorded games meet: the crab's long shots need its hit points below a third on
// Normal or Expert, the computer's bursting shots its arm shot off on Normal or Expert, the
// grumb's orbit its hit points below 70 percent, the clock's kind 9 and the second script's
// final circle their hit points low, the second script player 1 on character 3.
TEST(BosspatternTest, EveryPatternOfEveryBossRunsInARecordedGame)
{
    const std::vector<TRecordedGame> games = ReadGames();
    ASSERT_FALSE(games.empty());
    TPatternWatch watch;
    for (const TRecordedGame& g : games) {
        std::string replay, error;
        ASSERT_TRUE(ReadFile(ReplayDir + g.Name + ".lvr", replay)) << g.Name;
        std::unique_ptr<THarness> harness = StageHarness(g, error);
        ASSERT_TRUE(harness) << error;
        ASSERT_TRUE(harness->Recorder->LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()), replay.size()));
        watch.Start(g.Name);
        PlayBack(*harness, g, nullptr, [&](TSStageBase& st) { watch.Frame(st); });
    }
    std::string report;
    for (const TBossPattern& p : BossPatterns) {
        const auto ran = watch.Ran.find({p.Boss, p.Key});
        std::string line = std::string(p.Boss) + " " + std::to_string(p.Key) + " (" + p.Name + "):";
        if (ran == watch.Ran.end())
            line += " never";
        else
            for (const std::string& game : ran->second)
                line += " " + game;
        if (p.Unreachable)
            line += std::string(" (") + p.Unreachable + ")";
        report += line + "\n";
        // A pattern said to be out of reach that runs after all wants its note taken out.
        EXPECT_EQ(ran != watch.Ran.end(), !p.Unreachable)
            << p.Boss << " pattern " << p.Key << " (" << p.Name << ") "
            << (p.Unreachable ? "runs, although listed as out of reach" : "runs in no recorded game");
    }
    std::printf("%s", report.c_str());
}

} // namespace
