// A stage's frames, simulation and drawing, through the headless harness: the test stage with its
// cards, the boss's rings of bullets and the result panel. Items are frames.
#include "harness/Harness.h"
#include "harness/Teststage.h"

#include "shell/Globals.h"
#include "world/Gameobj.h"

#include <benchmark/benchmark.h>

namespace {

void StageFrames(benchmark::State& state, bool drawn)
{
    THarness harness("Test", TTestStage::Timetable);
    TInputScript script;
    std::string error;
    script.Parse("1-200 right\n201-400 up\n560 shot\n600 shot\n", error);
    THarnessConfig config;
    config.Players = 2;
    config.Frames = 700;
    int64_t frames = 0;
    for (auto _ : state) {
        TTestStage stage;
        harness.Run(config, &stage, script, [&frames, drawn](int32_t, int32_t, TSStageBase&) {
            frames++;
            // A frame whose drawing is skipped still runs every rule.
            if (!drawn)
                GameObj->FrameSkip = 2;
        });
    }
    state.SetItemsProcessed(frames);
}

void BM_StageFramesDrawn(benchmark::State& state) { StageFrames(state, true); }
void BM_StageFramesSkipped(benchmark::State& state) { StageFrames(state, false); }

} // namespace

BENCHMARK(BM_StageFramesDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFramesSkipped)->Unit(benchmark::kMillisecond);
