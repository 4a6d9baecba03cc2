// One frame of the stage-5/6 tunnel: 48 rows of the 512 x 384 stage picture into the 64 x 48
// surface the tunnel sprite enlarges, at 16 and 32 bits per pixel. Run by hand.
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "stages/tunnel/Tsstage3.h"

#include "platform/Bitmap.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

TBitmap Picture(int32_t width, int32_t height)
{
    TBitmap bitmap;
    bitmap.SetSize(width, height, pf24bit);
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < width * 3; x++)
            row[x] = uint8_t(x * 7 + y * 3);
    }
    return bitmap;
}

void Tunnel(benchmark::State& state, int32_t bpp)
{
    THeadlessWindow window;
    TDDrawObj display;
    const TDisplaySetting setting = {1, 0, 0, 640, 480, bpp};
    display.Initialize(&window, 512, 384, setting);
    const int32_t source = display.AddBitmap(Picture(512, 384));
    const int32_t tunnel = display.AddBitmap(Picture(64, 48));
    TDDrawObj* saved = DDraw;
    DDraw = &display;
    int32_t frame = 0;
    for (auto _ : state) {
        RenderTunnel(source, tunnel, frame++);
        benchmark::ClobberMemory();
    }
    DDraw = saved;
    state.SetItemsProcessed(state.iterations() * 64 * 48);
}

void BM_TunnelFrame16(benchmark::State& state)
{
    Tunnel(state, 16);
}
BENCHMARK(BM_TunnelFrame16);

void BM_TunnelFrame32(benchmark::State& state)
{
    Tunnel(state, 32);
}
BENCHMARK(BM_TunnelFrame32);

} // namespace
