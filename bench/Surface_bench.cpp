/*
 * Measures how fast 16-bit pixels are copied, blitted, stretched and filled into a 512 x 384
 * surface, using Google Benchmark. Each benchmark builds its buffers and pictures before its timed
 * loop, so only the drawing calls count. The plain memory copy is the yardstick for the
 * whole-frame blits, which report the same bytes per iteration. Random contents come from fixed
 * seeds, so runs are comparable.
 */
#include "platform/Surface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const int32_t FrameWidth = 512;
const int32_t FrameHeight = 384;
// 512 * 384 * 2 = 393216 bytes, two per pixel.
const size_t FrameBytes = size_t(FrameWidth) * FrameHeight * 2;

// A 16-bit picture with a transparent (zero) border and holes, as sprites have.
std::unique_ptr<TSurface> Sprite(int32_t width, int32_t height)
{
    auto s = std::make_unique<TSurface>(width, height, PixelFormat565);
    std::mt19937 random(7);
    for (int32_t y = 0; y < height; y++) {
        for (int32_t x = 0; x < width; x++) {
            // Border pixels short-circuit before the generator is called; about a quarter of the
            // inner ones become holes.
            bool hole = x == 0 || y == 0 || x == width - 1 || y == height - 1 || random() % 4 == 0;
            // Setting the lowest bit keeps a solid pixel from being 0, which would turn it into
            // another hole.
            uint16_t value = hole ? 0 : uint16_t(random() | 1);
            // Rows are stepped by the pitch, which is in bytes, while x counts pixels of two
            // bytes.
            std::memcpy(s->Bits() + size_t(y) * size_t(s->Pitch()) + size_t(x) * 2, &value, 2);
        }
    }
    s->SetColorKey(0, 0);
    return s;
}

void BM_MemcpyFrame(benchmark::State& state)
{
    // The same buffers a blit would use.
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    auto source = Sprite(FrameWidth, FrameHeight);
    for (auto _ : state) {
        // One run over all rows, which relies on both pitches being exactly 1024 bytes.
        std::memcpy(dest.Bits(), source->Bits(), FrameBytes);
        // Makes the compiler treat the written pixels as observed, so it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(BM_MemcpyFrame);

void BM_BltFrameOpaque(benchmark::State& state)
{
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    auto source = Sprite(FrameWidth, FrameHeight);
    for (auto _ : state) {
        dest.Blt(nullptr, source.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(BM_BltFrameOpaque);

void BM_BltFrameKeyed(benchmark::State& state)
{
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    auto source = Sprite(FrameWidth, FrameHeight);
    for (auto _ : state) {
        // Only the flag differs from the opaque run on an identical picture, so the gap between
        // the two is the cost of keying.
        dest.Blt(nullptr, source.get(), nullptr, BltKeySrc);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(BM_BltFrameKeyed);

// A whole frame stretched from a picture of other size: Args are the source's width and height
// (64 x 48 is the tunnel's enlargement, 640 x 480 a shrink that gathers every row anew).
void BM_BltFrameStretched(benchmark::State& state)
{
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    auto source = Sprite(int32_t(state.range(0)), int32_t(state.range(1)));
    for (auto _ : state) {
        dest.Blt(nullptr, source.get(), nullptr, 0);
        benchmark::ClobberMemory();
    }
    // Counts destination bytes whatever the source size, so the rates of the different Args
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
// 256 x 384 doubles the width only; rows map one to one.
BENCHMARK(BM_BltFrameStretched)->Args({64, 48})->Args({640, 480})->Args({256, 384});

// A frame's worth of small sprites, some reaching past the edges, into a clipped surface.
void BM_Blt400Sprites16(benchmark::State& state)
{
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    TClipper clipper;
    clipper.SetClipList({{0, 0, FrameWidth, FrameHeight}});
    dest.SetClipper(&clipper);
    auto sprite = Sprite(16, 16);
    std::vector<TRect> places;
    std::mt19937 random(11);
    for (int i = 0; i < 400; i++) {
        // x runs from -8 to 519: at -8 half the sprite is cut off, and from 512 on it lies wholly
        // outside. The cast comes before the subtraction so that the result can be negative.
        int32_t x = int32_t(random() % (FrameWidth + 16)) - 8;
        int32_t y = int32_t(random() % (FrameHeight + 16)) - 8;
        places.push_back({x, y, x + 16, y + 16});
    }
    for (auto _ : state) {
        for (const TRect& place : places)
            dest.Blt(&place, sprite.get(), nullptr, BltKeySrc);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 400);
}
BENCHMARK(BM_Blt400Sprites16);

void BM_BltSprite64(benchmark::State& state)
{
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    auto sprite = Sprite(64, 64);
    // 64 x 64 like the sprite, so nothing is stretched, and wholly inside the frame, so no clipper
    // is needed.
    const TRect place = {101, 77, 165, 141};
    for (auto _ : state) {
        dest.Blt(&place, sprite.get(), nullptr, BltKeySrc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BltSprite64);

void BM_ColorFillFrame(benchmark::State& state)
{
    TSurface dest(FrameWidth, FrameHeight, PixelFormat565);
    for (auto _ : state) {
        dest.ColorFill(nullptr, 0x1234);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(BM_ColorFillFrame);

// The keyed row of each kernel on rows of a bullet's and a larger sprite's width, spread over a
// frame, named BM_KeyedRow<width>/<kernel>; the pixels a kernel leaves go the plain way, as in
// the game.
const bool KeyedRowsRegistered = [] {
    for (const TKeyedRowKernel& kernel : KeyedRowKernelsOfThisProcessor()) {
        for (int32_t width : {16, 32}) {
            const std::string name = "BM_KeyedRow" + std::to_string(width) + "/" + kernel.Name;
            // Captured by value, because the body runs long after these loop variables are gone.
            benchmark::RegisterBenchmark(name.c_str(), [kernel, width](benchmark::State& state) {
                std::vector<uint16_t> dest(size_t(FrameWidth) * FrameHeight);
                std::vector<uint16_t> source(dest.size());
                std::mt19937 random(5);
                for (uint16_t& pixel : source)
                    pixel = random() % 3 == 0 ? 0 : uint16_t(random());
                for (auto _ : state) {
                    for (int32_t i = 0; i < 1600; i++) {
                        // Scatters the rows: i = 1 gives row 61, column 97, index 61 * 512 + 97 =
                        // 31329. The column stays below FrameWidth - width, so a run never crosses
                        // into the next row.
                        const size_t at = size_t((i * 61) % FrameHeight) * FrameWidth + size_t((i * 97) % (FrameWidth - width));
                        // The kernel returns how many pixels it handled; the plain copy continues
                        // from there with the remaining width - done.
                        const int32_t done = kernel.Copy(&dest[at], &source[at], width);
                        CopyRowKeyed16Plain(&dest[at + size_t(done)], &source[at + size_t(done)], width - done);
                    }
                    benchmark::ClobberMemory();
                }
                // Items here are pixels: 1600 * 16 = 25600 per iteration at the smaller width.
                state.SetItemsProcessed(int64_t(state.iterations()) * 1600 * width);
            });
        }
    }
    return true;
}();

} // namespace
