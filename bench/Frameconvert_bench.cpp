// The frame's conversion for the renderer's texture, done for every frame the window shows,
// beside SDL's own conversion of the same frame and a copy of its bytes.
#include "platform/Frameconvert.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const int FrameWidth = 512;
const int FrameHeight = 384;

struct TFrame {
    std::vector<uint16_t> Source = std::vector<uint16_t>(size_t(FrameWidth) * FrameHeight);
    std::vector<uint32_t> Dest = std::vector<uint32_t>(size_t(FrameWidth) * FrameHeight);
    TFrame()
    {
        uint32_t seed = 1;
        for (uint16_t& p : Source) {
            seed = seed * 1103515245u + 12345u;
            p = uint16_t(seed >> 16);
        }
    }
};

TFrame& Frame()
{
    static TFrame frame;
    return frame;
}

void BM_ConvertFrame565(benchmark::State& state)
{
    TFrame& f = Frame();
    TFrameConverter converter;
    if (!converter.Prepare(SDL_PIXELFORMAT_XBGR8888)) {
        state.SkipWithError("no converter");
        return;
    }
    for (auto _ : state) {
        for (int y = 0; y < FrameHeight; y++)
            converter.Row565(reinterpret_cast<const uint8_t*>(&f.Source[size_t(y) * FrameWidth]),
                &f.Dest[size_t(y) * FrameWidth], FrameWidth);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FrameWidth * FrameHeight);
}
BENCHMARK(BM_ConvertFrame565);

void BM_ConvertFrameSdl(benchmark::State& state)
{
    TFrame& f = Frame();
    for (auto _ : state) {
        SDL_ConvertPixels(FrameWidth, FrameHeight, SDL_PIXELFORMAT_RGB565, f.Source.data(), FrameWidth * 2,
            SDL_PIXELFORMAT_XBGR8888, f.Dest.data(), FrameWidth * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * FrameWidth * FrameHeight);
}
BENCHMARK(BM_ConvertFrameSdl);

// The converted frame's bytes copied, as the renderer then copies them into its texture.
void BM_MemcpyConvertedFrame(benchmark::State& state)
{
    TFrame& f = Frame();
    std::vector<uint32_t> copy(f.Dest.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f.Dest.data(), copy.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size() * 4));
}
BENCHMARK(BM_MemcpyConvertedFrame);

}  // namespace
