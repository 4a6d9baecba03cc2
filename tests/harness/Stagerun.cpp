// stagerun: runs the test stage, or with --real the game's own stage of --stage with the real
// characters, headless and prints, per frame asked for, the frame, the stage's result and the
// state hash; writes chosen frames as PNG files, or a contact sheet of a frame every few seconds.
// Ends each run with its players' scores, and with --contrast the median contrast of the enemy
// bullets and of the heroines against what is around them, measured every second as the replay
// tests do (harness/Contrast.h). For developers comparing runs.
//
//   stagerun [--frames N] [--seed S] [--difficulty D] [--players P] [--characters A,B] [--stage S]
//            [--bg B] [--script FILE | --weave] [--every K] [--png FRAME:PATH]... [--sheet SECONDS:PATH
//            [--sheet-from FRAME]] [--keep-alive] [--playback] [--contrast] [--data GAMEFOLDER [--real]]
#include "harness/Contrast.h"
#include "harness/Gamescript.h"
#include "harness/Harness.h"
#include "harness/Teststage.h"

#include "app/Unit1.h"
#include "shell/Globals.h"
#include "world/Playerbase.h"
#include "world/Statehash.h"
#include "world/Tsstagebase.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Usage(const char* message)
{
    std::fprintf(stderr, "stagerun: %s\n", message);
    std::fprintf(stderr, "usage: stagerun [--frames N] [--seed S] [--difficulty D] [--players P] "
                         "[--characters A,B] [--stage S] [--bg B] [--script FILE | --weave] [--every K] "
                         "[--png FRAME:PATH]... [--sheet SECONDS:PATH [--sheet-from FRAME]] [--keep-alive] [--playback] "
                         "[--contrast] [--data GAMEFOLDER [--real]]\n");
    return 2;
}

bool Number(const char* text, int32_t low, int32_t high, int32_t& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < low || v > high)
        return false;
    value = int32_t(v);
    return true;
}

// The game's own stage screen of stageNo, or null.
TSStageBase* MakeRealStage(int32_t stageNo)
{
    TScene* scene = stageNo >= 1 && stageNo <= 6 && StageMakers[stageNo] ? StageMakers[stageNo]() : nullptr;
    TSStageBase* stage = dynamic_cast<TSStageBase*>(scene);
    if (!stage)
        delete scene;
    return stage;
}

} // namespace

int main(int argc, char** argv)
{
    THarnessConfig config;
    std::string scriptText;
    std::string dataFolder;
    int32_t every = 1;
    bool playback = false;
    bool real = false;
    bool weave = false;
    bool contrast = false;
    std::map<int32_t, std::string> pngs;
    int32_t sheetPeriod = 0;
    int32_t sheetFrom = 0;
    std::string sheetPath;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int32_t v = 0;
        if (arg == "--playback") {
            playback = true;
        } else if (arg == "--real") {
            real = true;
        } else if (arg == "--weave") {
            weave = true;
        } else if (arg == "--contrast") {
            contrast = true;
        } else if (arg == "--keep-alive") {
            config.KeepAlive = true;
        } else if (!hasValue) {
            return Usage(("missing value after " + arg).c_str());
        } else if (arg == "--frames" && Number(argv[++i], 1, 1000000, v)) {
            config.Frames = v;
        } else if (arg == "--seed" && Number(argv[++i], 0, 2000000000, v)) {
            // A recording takes the clock at the game's start as its seed.
            config.ClockStart = uint32_t(v);
        } else if (arg == "--characters") {
            const std::string list = argv[++i];
            const size_t comma = list.find(',');
            int32_t second = config.Characters[1];
            if (!Number(list.substr(0, comma).c_str(), 0, 6, v) ||
                (comma != std::string::npos && !Number(list.substr(comma + 1).c_str(), 0, 6, second)))
                return Usage("--characters wants ids 0..6 as A or A,B");
            config.Characters[0] = v;
            config.Characters[1] = second;
        } else if (arg == "--difficulty" && Number(argv[++i], 0, 2, v)) {
            config.Difficulty = v;
        } else if (arg == "--players" && Number(argv[++i], 1, 2, v)) {
            config.Players = v;
        } else if (arg == "--stage" && Number(argv[++i], 1, 6, v)) {
            config.StageNo = v;
        } else if (arg == "--bg" && Number(argv[++i], 0, 2, v)) {
            config.BG = v;
        } else if (arg == "--every" && Number(argv[++i], 1, 1000000, v)) {
            every = v;
        } else if (arg == "--script") {
            std::ifstream in(argv[++i]);
            if (!in)
                return Usage("cannot read the script");
            std::stringstream text;
            text << in.rdbuf();
            scriptText = text.str();
        } else if (arg == "--png") {
            const std::string request = argv[++i];
            const size_t colon = request.find(':');
            if (colon == std::string::npos || !Number(request.substr(0, colon).c_str(), 1, 1000000, v))
                return Usage("--png wants FRAME:PATH");
            pngs[v] = request.substr(colon + 1);
        } else if (arg == "--sheet") {
            const std::string request = argv[++i];
            const size_t colon = request.find(':');
            if (colon == std::string::npos || !Number(request.substr(0, colon).c_str(), 1, 100000, sheetPeriod))
                return Usage("--sheet wants SECONDS:PATH");
            sheetPath = request.substr(colon + 1);
        } else if (arg == "--sheet-from" && Number(argv[++i], 0, 1000000, v)) {
            sheetFrom = v;
        } else if (arg == "--data") {
            dataFolder = argv[++i];
        } else {
            return Usage(("bad argument " + arg).c_str());
        }
    }

    // The recorded games' scripted player; it also plays a real stage given no script, which
    // would otherwise run with nobody at the buttons.
    weave = weave || (real && scriptText.empty());
    if (weave)
        scriptText = WeaveScript(config.Frames, config.Characters);
    TInputScript script;
    std::string error;
    if (!script.Parse(scriptText, error))
        return Usage(error.c_str());
    if (real && dataFolder.empty())
        return Usage("--real wants --data GAMEFOLDER");
    // The run changes folder: the data tree is linked by its full path.
    if (!dataFolder.empty())
        dataFolder = std::filesystem::absolute(dataFolder).string();

    // Paths of the PNG files stay where the caller meant them, though the run changes folder.
    char* here = realpath(".", nullptr);
    const std::string caller = here ? here : ".";
    std::free(here);

    // A real stage reads its own timetable and dialogue from the data tree.
    std::string key = "Test";
    std::string timetable = TTestStage::Timetable;
    if (real) {
        std::unique_ptr<TSStageBase> probe(MakeRealStage(config.StageNo));
        if (!probe)
            return Usage("no stage of that number");
        // Stages 5 and 6 share a class whose key follows the number Init would set.
        probe->StageNo = config.StageNo;
        probe->GetStageKey(key);
        std::ifstream in(dataFolder + "/data/enc_" + key + ".txt");
        if (!in)
            return Usage(("no timetable for " + key + " in the data folder").c_str());
        std::stringstream text;
        text << in.rdbuf();
        timetable = text.str();
        config.RealCharacters = true;
    }
    THarness harness(key, timetable, dataFolder);
    if (real) {
        std::error_code ignored;
        for (const char* language : {"Japanese", "German", "Chinese"})
            std::filesystem::create_directory_symlink(dataFolder + "/data/" + language,
                harness.Folder + "/data/" + language, ignored);
        // The stage's other timetables (stage 1 has one for two players) beside its own.
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder + "/data", ignored))
            if (entry.path().filename().string().rfind("enc_", 0) == 0)
                std::filesystem::create_symlink(entry.path(),
                    harness.Folder + "/data/" + entry.path().filename().string(), ignored);
    }
    auto inCaller = [&](const std::string& path) { return path[0] == '/' ? path : caller + "/" + path; };
    // The recorded run's hashes, which its playback is compared against.
    std::vector<uint64_t> recordedHashes;
    std::vector<uint64_t>* hashes = &recordedHashes;
    TContactSheet sheet;
    std::vector<double> bulletRatios, heroineRatios;
    auto measure = [&](std::vector<double>& into, const std::vector<TPlacedPicture>& pictures) {
        for (const TPictureContrast& r : MeasurePictures(harness.Window.Display.LastShown(), pictures))
            into.push_back(r.Ratio);
    };
    auto report = [&](int32_t frame, int32_t result, TSStageBase& stage) {
        const uint64_t hash = WorldStateHash(&stage);
        hashes->push_back(hash);
        if (frame % every == 0 || result == 2 || result == -1)
            std::printf("%d %d %016" PRIx64 "\n", frame, result, hash);
        const auto png = pngs.find(frame);
        if (png != pngs.end() && !harness.WriteShownFrame(inCaller(png->second)))
            std::fprintf(stderr, "stagerun: cannot write %s\n", inCaller(png->second).c_str());
        if (sheetPeriod > 0 && frame >= sheetFrom && (frame - sheetFrom) % (60 * sheetPeriod) == 0)
            sheet.Add(harness.Window.Display.LastShown());
        if (contrast && frame % 60 == 0) {
            measure(bulletRatios, EnemyBulletPictures(*harness.World, *harness.Display));
            measure(heroineRatios, HeroinePictures(*harness.World, *harness.Display,
                                       {harness.Character[0].get(), harness.Character[1].get()}));
        }
    };
    auto printContrast = [&](const char* what, std::vector<double>& ratios) {
        if (!contrast)
            return;
        if (ratios.empty())
            std::printf("contrast of the %s: none measured\n", what);
        else
            std::printf("contrast of the %s: median %.2f:1 over %zu\n", what, Median(ratios), ratios.size());
        ratios.clear();
    };
    auto printScores = [&]() {
        std::printf("score");
        for (TPlayerBase* p : Players)
            if (p)
                std::printf(" %d", p->Score);
        std::printf("\n");
    };
    auto makeStage = [&]() -> std::unique_ptr<TSStageBase> {
        if (real)
            return std::unique_ptr<TSStageBase>(MakeRealStage(config.StageNo));
        return std::unique_ptr<TSStageBase>(new TTestStage);
    };
    std::unique_ptr<TSStageBase> recorded = makeStage();
    if (weave)
        harness.Steer = [&](int32_t, int32_t p, uint32_t buttons) { return SteerAtBoss(*recorded, p, buttons); };
    harness.Run(config, recorded.get(), script, report);
    harness.Steer = nullptr;
    // The recording ends where the recorder stopped, within that frame; the live game went on
    // taking buttons after it.
    const int32_t recordedFrames = harness.StoppedFrame > 0 ? harness.StoppedFrame - 1 : int32_t(recordedHashes.size());
    if (harness.StoppedFrame > 0)
        std::printf("recording stopped at frame %d\n", harness.StoppedFrame);
    printScores();
    printContrast("bullets", bulletRatios);
    printContrast("heroines", heroineRatios);
    std::vector<uint64_t> playedHashes;
    if (playback) {
        std::printf("playback\n");
        config.Playback = true;
        // The sheet shows the playback, which is what a viewer of the replay sees.
        sheet.Clear();
        hashes = &playedHashes;
        std::unique_ptr<TSStageBase> played = makeStage();
        TInputScript viewer;
        viewer.Parse(ViewerScript(config.Frames), error);
        harness.Run(config, played.get(), viewer, report);
        int32_t differs = 0;
        for (int32_t f = 1; f <= recordedFrames && differs == 0; f++)
            if (size_t(f) > playedHashes.size() || playedHashes[size_t(f) - 1] != recordedHashes[size_t(f) - 1])
                differs = f;
        if (differs > 0)
            std::printf("playback differs from frame %d\n", differs);
        else
            std::printf("playback repeats the recording's %d frames\n", recordedFrames);
        printScores();
        printContrast("bullets", bulletRatios);
        printContrast("heroines", heroineRatios);
    }
    if (sheetPeriod > 0 && !sheet.Write(inCaller(sheetPath)))
        std::fprintf(stderr, "stagerun: cannot write %s\n", inCaller(sheetPath).c_str());
    return 0;
}
