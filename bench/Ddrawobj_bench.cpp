// The display's blits as the screens use them, and the present of one frame. Run by hand;
// Surface_bench has the plain memcpy of a frame to hold them against.
#include "shell/Ddrawobj.h"

#include "platform/Bitmap.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const TDisplaySetting WindowSetting = {1, 0, 0, 640, 480, 16};

// A picture with a black border and a lit middle, like most sprites.
TBitmap Sprite(int32_t width, int32_t height)
{
    TBitmap bitmap;
    bitmap.SetSize(width, height, pf24bit);
    for (int32_t y = height / 4; y < height - height / 4; y++)
        std::memset(bitmap.ScanLine(y) + (width / 4) * 3, 0xC0, size_t(width - width / 2) * 3);
    return bitmap;
}

struct TFixture {
    TFixture()
    {
        Display.Initialize(&Window, 512, 384, WindowSetting);
        SmallSlot = Display.AddBitmap(Sprite(16, 16));
        LargeSlot = Display.AddBitmap(Sprite(64, 64));
        FrameSlot = Display.AddBitmap(Sprite(512, 384));
        // Positions spread over the frame and a little past its edges.
        for (int i = 0; i < 400; i++)
            Positions.push_back({(i * 97) % 540 - 14, (i * 61) % 410 - 13});
    }

    THeadlessWindow Window;
    TDDrawObj Display;
    int32_t SmallSlot, LargeSlot, FrameSlot;
    std::vector<std::pair<int32_t, int32_t>> Positions;
};

TFixture& Shared()
{
    static TFixture fixture;
    return fixture;
}

void BM_KeyedSprites16(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        for (const auto& p : f.Positions)
            f.Display.Draw(f.SmallSlot, p.first, p.second);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.Positions.size()));
}
BENCHMARK(BM_KeyedSprites16);

void BM_KeyedSprite64(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        f.Display.Draw(f.LargeSlot, 200, 150);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyedSprite64);

void BM_KeyedFullFrame(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        f.Display.Draw(f.FrameSlot, 256, 192);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 512 * 384 * 2);
}
BENCHMARK(BM_KeyedFullFrame);

void BM_OpaqueFullFrame(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        f.Display.DrawOpaque(f.FrameSlot, 256, 192);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 512 * 384 * 2);
}
BENCHMARK(BM_OpaqueFullFrame);

void BM_ScaledSprite(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        f.Display.DrawScaled(f.LargeSlot, 200, 150, 192, 192);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaledSprite);

void BM_JitterSprite(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        f.Display.DrawJitter(f.LargeSlot, 200, 150, 200);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_JitterSprite);

// One frame presented in a real window without waiting; skipped where no window can be opened.
void BM_PresentWindow(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<TPlatformWindow> window = CreateSdlWindow("present", 512, 384, error);
    if (!window) {
        state.SkipWithError(("no window: " + error).c_str());
        return;
    }
    TDDrawObj display;
    if (display.Initialize(window.get(), 512, 384, WindowSetting) != "Success") {
        state.SkipWithError("no display");
        return;
    }
    display.WaitMode = 0;
    for (auto _ : state)
        display.Present(window.get());
}
BENCHMARK(BM_PresentWindow)->Unit(benchmark::kMicrosecond);

// What headless runs pay per frame: the memory display keeps a copy of the frame.
void BM_PresentMemory(benchmark::State& state)
{
    TFixture& f = Shared();
    f.Display.WaitMode = 0;
    for (auto _ : state)
        f.Display.Present(&f.Window);
}
BENCHMARK(BM_PresentMemory)->Unit(benchmark::kMicrosecond);

} // namespace
