// The recorded games of the stages (tests/replays/) played back through the headless harness on the
// game's own stage classes: frames with their drawing, frames whose drawing is skipped, and the
// first drawn playback with its worst frame. Items are frames; a frame has 16.7 ms and should need
// well under 1 ms.
#include "harness/Harness.h"

#include "app/Unit1.h"
#include "shell/Globals.h"
#include "world/Gameobj.h"
#include "world/Replay.h"
#include "world/Tsstagebase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <time.h>

namespace {

const std::string GameDir = LMV_GAME_DIR;
const std::string ReplayDir = std::string(LMV_SOURCE_DIR) + "/tests/replays/";
// A recording's hash list starts with "frames N", the frames its game lasted.
int32_t RecordedFrames(const std::string& list)
{
    const size_t at = list.find("\nframes ");
    return at == std::string::npos ? 0 : std::atoi(list.c_str() + at + 8);
}

double ThreadMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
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

TSStageBase* MakeStage(int32_t stageNo)
{
    TScene* scene = stageNo >= 1 && stageNo <= 6 && StageMakers[stageNo] ? StageMakers[stageNo]() : nullptr;
    TSStageBase* stage = dynamic_cast<TSStageBase*>(scene);
    if (!stage)
        delete scene;
    return stage;
}

enum TPlayKind { pkSkipped, pkDrawn, pkFirstDrawn };

void PlayRecording(benchmark::State& state, const std::string& base, TPlayKind kind)
{
    const bool drawn = kind != pkSkipped;
    std::string replay, list;
    TReplay header;
    if (!ReadFile(ReplayDir + base + ".lvr", replay) || !ReadFile(ReplayDir + base + "_hashes.txt", list) ||
        RecordedFrames(list) <= 0 ||
        !header.LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()), replay.size())) {
        state.SkipWithError("cannot read the recording");
        return;
    }
    const int32_t stageNo = header.FirstStage + 1;
    std::unique_ptr<TSStageBase> probe(MakeStage(stageNo));
    std::string key, timetable;
    // Stages 5 and 6 share a class whose key follows the stage's number.
    if (probe) {
        probe->StageNo = stageNo;
        probe->GetStageKey(key);
    }
    if (!probe || (!ReadFile(ReplayDir + base + "_enc.txt", timetable) &&
                      !ReadFile(GameDir + "/data/enc_" + key + ".txt", timetable))) {
        state.SkipWithError("no stage or timetable for the recording");
        return;
    }

    THarness harness(key, timetable, GameDir);
    harness.LinkGameData(GameDir);
    THarnessConfig config;
    config.StageNo = stageNo;
    config.Frames = RecordedFrames(list);
    config.Difficulty = header.Difficulty;
    config.Players = header.Players;
    config.Characters[0] = header.Characters & 15;
    config.Characters[1] = header.Characters >> 4;
    config.Playback = true;
    config.RealCharacters = true;
    // The games were recorded with their players kept alive.
    config.KeepAlive = true;

    int64_t frames = 0;
    double worst = 0;
    int32_t worstFrame = 0;
    // The same on the thread's own clock, which a machine busy with others does not move.
    double worstCpu = 0;
    int32_t worstCpuFrame = 0;
    for (auto _ : state) {
        harness.Recorder->LoadFromMemory(reinterpret_cast<const uint8_t*>(replay.data()), replay.size());
        std::unique_ptr<TSStageBase> stage(MakeStage(stageNo));
        if (!drawn)
            harness.World->FrameSkip = 2;
        auto last = std::chrono::steady_clock::now();
        double lastCpu = ThreadMilliseconds();
        harness.Run(config, stage.get(), TInputScript(), [&](int32_t frame, int32_t, TSStageBase&) {
            frames++;
            // A frame whose drawing is skipped still runs every rule.
            if (!drawn)
                GameObj->FrameSkip = 2;
            const auto now = std::chrono::steady_clock::now();
            const double took = std::chrono::duration<double, std::milli>(now - last).count();
            // The first frame also sets the stage up, which the game does behind its fade.
            if (frame > 1 && took > worst) {
                worst = took;
                worstFrame = frame;
            }
            last = now;
            const double cpuNow = ThreadMilliseconds();
            if (frame > 1 && cpuNow - lastCpu > worstCpu) {
                worstCpu = cpuNow - lastCpu;
                worstCpuFrame = frame;
            }
            lastCpu = cpuNow;
        });
    }
    state.SetItemsProcessed(frames);
    if (kind == pkFirstDrawn) {
        state.counters["worst_ms"] = worst;
        state.counters["worst_frame"] = worstFrame;
        state.counters["worst_cpu_ms"] = worstCpu;
        state.counters["worst_cpu_frame"] = worstCpuFrame;
    }
}

// One benchmark of each kind per recording.
const bool Registered = [] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ReplayDir, error)) {
        if (entry.path().extension() != ".lvr")
            continue;
        const std::string base = entry.path().stem().string();
        benchmark::RegisterBenchmark(("Drawn/" + base).c_str(),
            [base](benchmark::State& state) { PlayRecording(state, base, pkDrawn); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Skipped/" + base).c_str(),
            [base](benchmark::State& state) { PlayRecording(state, base, pkSkipped); })
            ->Unit(benchmark::kMillisecond);
        // The first drawn playback, once: its worst frame counts only in a fresh process (each
        // picture, face and glyph met for the first time), as bench/worst_frames.sh runs it.
        benchmark::RegisterBenchmark(("FirstDrawn/" + base).c_str(),
            [base](benchmark::State& state) { PlayRecording(state, base, pkFirstDrawn); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace
