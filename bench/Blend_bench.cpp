// The 16-bit blend rows over a whole 512 x 384 frame on each vector kernel, the plain rows they
// replace, a hundred additive sprites of 16 x 16 and 32 x 32 pixels on each kernel, and a memcpy of the frame to hold them against,
// with each full-frame blend's ratio to it. Run by hand.
#include "shell/Blend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <random>
#include <vector>

namespace {

const int32_t FrameWidth = 512;
const int32_t FrameHeight = 384;
const size_t Pitch = 1024;
const size_t FrameBytes = Pitch * FrameHeight;
const int32_t SpriteSize = 32;
// The sizes of the per-kernel sprite runs: a bullet's and a larger picture's.
const int32_t SpriteSizes[] = {16, 32};
const int32_t SpriteCount = 100;

// Random pixels, a third of the source's transparent; made once so that timing starts warm.
struct TFrames {
    TFrames() : Dest(FrameBytes), Source(FrameBytes)
    {
        std::mt19937 random(3);
        for (size_t i = 0; i < FrameBytes; i += 2) {
            const uint16_t under = uint16_t(random());
            const uint16_t over = random() % 3 == 0 ? 0 : uint16_t(random());
            std::memcpy(&Dest[i], &under, 2);
            std::memcpy(&Source[i], &over, 2);
        }
    }
    std::vector<uint8_t> Dest;
    std::vector<uint8_t> Source;
};

TFrames& Frames()
{
    static TFrames frames;
    return frames;
}

// Row by row, as the plain rules run.
template <class F> void FrameBench(benchmark::State& state, F row)
{
    TFrames& f = Frames();
    for (auto _ : state) {
        for (int32_t y = 0; y < FrameHeight; y++)
            row(f.Dest.data() + size_t(y) * Pitch, f.Source.data() + size_t(y) * Pitch);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}

// The frame's rows lie end to end, so the display hands a whole-frame blend to the row kernels as
// one run of pixels.
template <class F> void WholeFrameBench(benchmark::State& state, F run)
{
    TFrames& f = Frames();
    for (auto _ : state) {
        run(f.Dest.data(), f.Source.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}

void BM_MemcpyFrame(benchmark::State& state)
{
    TFrames& f = Frames();
    for (auto _ : state) {
        std::memcpy(f.Dest.data(), f.Source.data(), FrameBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(BM_MemcpyFrame);

void BM_AddFramePlain(benchmark::State& state)
{
    FrameBench(state, [](uint8_t* d, const uint8_t* s) { AddRow16Plain(d, s, FrameWidth, 160); });
}
BENCHMARK(BM_AddFramePlain);

void BM_AlphaFramePlain(benchmark::State& state)
{
    FrameBench(state, [](uint8_t* d, const uint8_t* s) { AlphaRow16Plain(d, s, FrameWidth, 100); });
}
BENCHMARK(BM_AlphaFramePlain);

void BM_ColorMaskFramePlain(benchmark::State& state)
{
    FrameBench(state, [](uint8_t* d, const uint8_t* s) { ColorMaskRow16Plain(d, s, FrameWidth, 200, 0xFBEF); });
}
BENCHMARK(BM_ColorMaskFramePlain);

void BM_FillBlendFramePlain(benchmark::State& state)
{
    FrameBench(state, [](uint8_t* d, const uint8_t*) { FillBlendRow16Plain(d, FrameWidth, 100, 0x1234); });
}
BENCHMARK(BM_FillBlendFramePlain);

// The full-frame blends on each vector kernel of this processor, named BM_<blend>Frame/<kernel>.
void RegisterKernelFrames()
{
    struct TFrameBlend {
        const char* Name;
        void (*Row)(uint8_t* d, const uint8_t* s);
    };
    constexpr int32_t pixels = FrameWidth * FrameHeight;
    static const TFrameBlend blends[] = {
        {"BM_AddFrame", [](uint8_t* d, const uint8_t* s) { AddRow(bd16, d, s, pixels, 160); }},
        {"BM_AlphaFrame", [](uint8_t* d, const uint8_t* s) { AlphaRow(bd16, d, s, pixels, 100); }},
        {"BM_ColorMaskFrame", [](uint8_t* d, const uint8_t* s) { ColorMaskRow(bd16, d, s, pixels, 200, 0xFBEF); }},
        {"BM_FillBlendFrame", [](uint8_t* d, const uint8_t*) { FillBlendRow(bd16, d, pixels, 100, 0x1234); }},
    };
    for (const TBlendKernels16* kernels : BlendKernelsOfThisProcessor()) {
        for (const TFrameBlend& blend : blends) {
            const std::string name = std::string(blend.Name) + "/" + BlendKernelName(kernels);
            benchmark::RegisterBenchmark(name.c_str(), [kernels, &blend](benchmark::State& state) {
                const TBlendKernels16* saved = UseBlendKernels(kernels);
                WholeFrameBench(state, blend.Row);
                UseBlendKernels(saved);
            });
        }
    }
}

// Prints, after the usual table, each full-frame blend's time as a multiple of the frame's memcpy
// measured in the same run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto memcpy = Times.find("BM_MemcpyFrame");
        if (memcpy == Times.end() || memcpy->second <= 0)
            return;
        // The widest kernels are the ones the game takes at start-up.
        std::printf("\nfull-frame time over BM_MemcpyFrame (%.1f us); the game's kernels here: %s\n",
            memcpy->second / 1000.0, BlendKernelName(BlendKernelsOfThisProcessor().back()));
        for (const auto& [name, time] : Times) {
            if (name.find("Frame") != std::string::npos && name != memcpy->first)
                std::printf("  %-30s %5.2fx\n", name.c_str(), time / memcpy->second);
        }
    }

private:
    std::map<std::string, double> Times;
};

// Sprites spread over the frame, each read from its own place in the source.
template <class F> void SpriteBench(benchmark::State& state, F row, int32_t size = SpriteSize)
{
    TFrames& f = Frames();
    for (auto _ : state) {
        for (int32_t i = 0; i < SpriteCount; i++) {
            const size_t x = size_t((i * 97) % (FrameWidth - size));
            const size_t y = size_t((i * 61) % (FrameHeight - size));
            const size_t from = size_t((i * 37) % (FrameHeight - size)) * Pitch;
            for (int32_t r = 0; r < size; r++)
                row(f.Dest.data() + (y + size_t(r)) * Pitch + x * 2, f.Source.data() + from + size_t(r) * Pitch);
        }
        benchmark::ClobberMemory();
    }
}

void BM_AddSprites(benchmark::State& state)
{
    SpriteBench(state, [](uint8_t* d, const uint8_t* s) { AddRow(bd16, d, s, SpriteSize, 160); });
}
BENCHMARK(BM_AddSprites);

void BM_AddSpritesPlain(benchmark::State& state)
{
    SpriteBench(state, [](uint8_t* d, const uint8_t* s) { AddRow16Plain(d, s, SpriteSize, 160); });
}
BENCHMARK(BM_AddSpritesPlain);

// Additive sprites of each size on each kernel, named BM_AddSprites<size>/<kernel>: short rows,
// where a kernel's cost of starting and ending a row counts most.
void RegisterKernelSprites()
{
    for (const TBlendKernels16* kernels : BlendKernelsOfThisProcessor()) {
        for (int32_t size : SpriteSizes) {
            const std::string name = "BM_AddSprites" + std::to_string(size) + "/" + BlendKernelName(kernels);
            benchmark::RegisterBenchmark(name.c_str(), [kernels, size](benchmark::State& state) {
                const TBlendKernels16* saved = UseBlendKernels(kernels);
                SpriteBench(state, [size](uint8_t* d, const uint8_t* s) { AddRow(bd16, d, s, size, 160); }, size);
                UseBlendKernels(saved);
            });
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterKernelFrames();
    RegisterKernelSprites();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
