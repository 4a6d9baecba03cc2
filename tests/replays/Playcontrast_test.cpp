// Enemy bullets and the heroines must read on every stage's sky: the recorded games of
// tests/replays/games.txt played back with the game's pictures, every SamplePeriod-th frame drawn,
// and each enemy bullet, or each heroine's body, on screen measured against what is around it
// (harness/Contrast.h). Per stage, the median over what was seen in its games must reach a least
// median. LMV_FRAMES_DIR=<folder> writes the measured frames as PNG files, each beside a copy with
// what was measured boxed.
#include "harness/Contrast.h"
#include "harness/Gamescript.h"
#include "harness/Harness.h"
#include "replays/Recordedgames.h"

#include "app/Unit1.h"
#include "platform/Display.h"
#include "support/Png.h"
#include "shell/Ddrawobj.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Replay.h"
#include "world/Statehash.h"
#include "world/Tsstagebase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string GameDir = LMV_GAME_DIR;
// Often enough for hundreds of bullets a stage, seldom enough to keep the drawing cheap.
const int32_t SamplePeriod = 60;
const double LeastBulletMedian = 3.0;
// Bullets enough for a median; a stage's further recorded games are then left out, which keeps
// the test short however many games there are.
const size_t EnoughBullets = 400;
// The heroines must read as well as the bullets: one sunk into a sky falls well below it.
const double LeastHeroineMedian = 3.0;
const int32_t HashPeriod = 60;
// The data keys of stages 1..6.
const char* const StageKeys[7] = {"", "Yuyake", "Jyouku", "Varkon", "Sylvarn", "InNovaTerm", "Last"};

// The frames a hash list covers (its "frames N" line) and its hashes, one every 60 frames.
int32_t ReadHashList(const std::string& text, std::vector<std::string>& hashes)
{
    std::istringstream lines(text);
    std::string line, word, hash;
    int32_t frames = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        if (!(words >> word) || word[0] == '#')
            continue;
        if (word == "frames")
            words >> frames;
        else if (word != "score" && words >> hash)
            hashes.push_back(hash);
    }
    return frames;
}

// The frame with a box around each measured picture, outside what was taken as its background:
// green where it reaches the least median, red where it does not.
std::vector<uint32_t> Marked(const TShownPicture& frame, const std::vector<TPlacedPicture>& pictures,
    const std::vector<TPictureContrast>& ratios, double leastMedian)
{
    std::vector<uint32_t> pixels = frame.Pixels;
    for (const TPictureContrast& r : ratios) {
        const TPlacedPicture& p = pictures[r.Picture];
        const uint32_t colour = r.Ratio >= leastMedian ? 0x00FF00 : 0xFF0000;
        const int32_t d = BackgroundReach + 1;
        for (int32_t y = p.Top - d; y < p.Top + p.Height + d; y++)
            for (int32_t x = p.Left - d; x < p.Left + p.Width + d; x++) {
                const bool edge = y == p.Top - d || y == p.Top + p.Height + d - 1 || x == p.Left - d ||
                                  x == p.Left + p.Width + d - 1;
                if (edge && x >= 0 && y >= 0 && x < frame.Width && y < frame.Height)
                    pixels[size_t(y) * size_t(frame.Width) + size_t(x)] = colour;
            }
    }
    return pixels;
}

struct TStageContrast {
    int32_t StageNo = 0;
    std::string Key;
    int32_t Frames = 0;  // frames with something measured on them
    std::vector<double> Ratios;
};

// What is measured in a drawn frame, by what a playback shows.
struct TMeasure {
    const char* What;  // in messages and file names
    double LeastMedian;
    std::function<std::vector<TPlacedPicture>(THarness&)> Pictures;
};

std::vector<TPlacedPicture> BulletsShown(THarness& h)
{
    return EnemyBulletPictures(*h.World, *h.Display);
}

std::vector<TPlacedPicture> HeroinesShown(THarness& h)
{
    return HeroinePictures(*h.World, *h.Display, {h.Character[0].get(), h.Character[1].get()});
}

const TMeasure Bullets = {"bullets", LeastBulletMedian, BulletsShown};
const TMeasure Heroines = {"heroines", LeastHeroineMedian, HeroinesShown};

// Plays the recorded game back as it was recorded (players kept alive, a viewer at Shot for the
// result panel) and measures what measure names; false with why in error.
bool MeasureGame(const TRecordedGame& g, const TMeasure& measure, TStageContrast& result, std::string& error)
{
    const std::string base = ReplayDir + g.Name;
    std::string replay, hashList, timetable;
    if (!ReadFile(base + ".lvr", replay) || !ReadFile(base + "_hashes.txt", hashList)) {
        error = "cannot read the recording or its hash list";
        return false;
    }
    std::vector<std::string> hashes;
    ReadHashList(hashList, hashes);
    if (const char* refused = TReplay::FileError(reinterpret_cast<const uint8_t*>(replay.data()), replay.size())) {
        error = refused;
        return false;
    }
    const int32_t stageNo = g.StageNo;
    std::unique_ptr<TScene> scene(StageMakers[stageNo] ? StageMakers[stageNo]() : nullptr);
    TSStageBase* stage = dynamic_cast<TSStageBase*>(scene.get());
    TInputScript viewer;
    if (!stage || !viewer.Parse(ViewerScript(MaxFrames), error)) {
        error = "no stage " + std::to_string(stageNo);
        return false;
    }
    // Stages 5 and 6 share a class, which knows its key only once started.
    result.Key = StageKeys[stageNo];
    result.StageNo = stageNo;
    if (!ReadFile(GameDir + "/data/enc_" + result.Key + ".txt", timetable)) {
        error = "no timetable for " + result.Key;
        return false;
    }

    THarness harness(result.Key, timetable, GameDir);
    harness.LinkGameData(GameDir);
    harness.Recorder->LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()), replay.size());
    const THarnessConfig config = GameConfig(g, true);

    const char* framesDir = std::getenv("LMV_FRAMES_DIR");
    // Frames not measured are not drawn; the game does the same on skipped frames, so the
    // playback stays the recorded game.
    harness.World->FrameSkip = 2;
    size_t matched = 0;
    harness.Run(config, stage, viewer, [&](int32_t frame, int32_t, TSStageBase& st) {
        if (frame % HashPeriod == 0) {
            char hash[20];
            std::snprintf(hash, sizeof(hash), "%016" PRIx64, WorldStateHash(&st));
            matched += matched < hashes.size() && hashes[matched] == hash;
        }
        if (frame % SamplePeriod == 0) {
            const TShownPicture& shown = harness.Window.Display.LastShown();
            const std::vector<TPlacedPicture> pictures = measure.Pictures(harness);
            const std::vector<TPictureContrast> ratios = MeasurePictures(shown, pictures);
            for (const TPictureContrast& r : ratios)
                result.Ratios.push_back(r.Ratio);
            result.Frames += ratios.empty() ? 0 : 1;
            if (framesDir && !ratios.empty()) {
                const std::string name = std::string(framesDir) + "/" + measure.What + "_" + g.Name + "_" +
                                         std::to_string(frame);
                WritePng(name + ".png", shown.Width, shown.Height, shown.Pixels);
                WritePng(name + "_marked.png", shown.Width, shown.Height,
                    Marked(shown, pictures, ratios, measure.LeastMedian));
            }
        }
        harness.World->FrameSkip = (frame + 1) % SamplePeriod == 0 ? 0 : 2;
    });
    // Drawing must not change the game: what was measured is the recorded game.
    if (matched != hashes.size()) {
        error = "the playback left the recorded game at frame " + std::to_string((matched + 1) * HashPeriod);
        return false;
    }
    return true;
}

// Per stage, the median over its recorded games, played in turn until enough was seen (never, with
// enough 0); false with why in error.
bool MeasureStage(int32_t stageNo, const TMeasure& measure, size_t enough, TStageContrast& stage, std::string& error)
{
    const std::vector<TRecordedGame> games = ReadGames();
    if (games.empty()) {
        error = "no list of recorded games in " + ReplayDir;
        return false;
    }
    stage.StageNo = stageNo;
    stage.Key = StageKeys[stageNo];
    for (const TRecordedGame& g : games) {
        if ((enough > 0 && stage.Ratios.size() >= enough) || g.StageNo != stageNo)
            continue;
        TStageContrast game;
        if (!MeasureGame(g, measure, game, error)) {
            error = g.Name + ": " + error;
            return false;
        }
        if (enough == 0 && !game.Ratios.empty())
            std::printf("  %s (characters %d,%d): median %.2f:1 over %zu\n", g.Name.c_str(), g.Characters[0],
                g.Characters[1], Median(game.Ratios), game.Ratios.size());
        stage.Ratios.insert(stage.Ratios.end(), game.Ratios.begin(), game.Ratios.end());
        stage.Frames += game.Frames;
    }
    if (stage.Ratios.empty()) {
        error = std::string("no ") + measure.What + " seen in its recorded games";
        return false;
    }
    const double median = Median(stage.Ratios);
    std::printf("stage %d (%s): median contrast of the %s %.2f:1 over %zu in %d frames\n", stageNo, stage.Key.c_str(),
        measure.What, median, stage.Ratios.size(), stage.Frames);
    return true;
}

TEST(PlaycontrastTest, EnemyBulletsStandOutOnEveryStage)
{
    for (int32_t stageNo = 1; stageNo <= 6; stageNo++) {
        TStageContrast stage;
        std::string error;
        ASSERT_TRUE(MeasureStage(stageNo, Bullets, EnoughBullets, stage, error)) << "stage " << stageNo << ": " << error;
        EXPECT_GE(Median(stage.Ratios), Bullets.LeastMedian) << "stage " << stageNo << " (" << stage.Key << ")";
    }
}

TEST(PlaycontrastTest, HeroinesStandOutOnEveryStage)
{
    // Every game of a stage, for the heroines it shows.
    for (int32_t stageNo = 1; stageNo <= 6; stageNo++) {
        TStageContrast stage;
        std::string error;
        ASSERT_TRUE(MeasureStage(stageNo, Heroines, 0, stage, error)) << "stage " << stageNo << ": " << error;
        EXPECT_GE(Median(stage.Ratios), Heroines.LeastMedian) << "stage " << stageNo << " (" << stage.Key << ")";
    }
}

} // namespace
