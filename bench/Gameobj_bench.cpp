// One sprite pass over a full pool, in the mix of draw modes a busy stage shows. Run by hand.
#include "world/Gameobj.h"

#include "platform/Bitmap.h"
#include "platform/Window.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"

#include <benchmark/benchmark.h>

#include <cstring>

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

// Mostly keyed bullets, then blends, flashes, stretched and boxed records.
const uint8_t Modes[] = {2, 2, 2, 2, 8, 8, 7, 2, 0x42, 10, 4, 5, 9, 6, 3, 13, 1, 2, 8, 0};

struct TFixture {
    TFixture()
    {
        Display.Initialize(&Window, 512, 384, WindowSetting);
        SmallSlot = Display.AddBitmap(Sprite(16, 16));
        LargeSlot = Display.AddBitmap(Sprite(32, 32));
        // The global pointers are set to this fixture's objects before the pool is filled, and
        // they stay valid to the end because the one fixture is static.
        DDraw = &Display;
        GameObj = &World;
        World.ResetSprites();
        World.AllocGroup(0, 999);
        for (int32_t i = 0; i < 999; i++) {
            TSpriteData t;
            t.DrawMode = Modes[i % (sizeof(Modes) / sizeof(Modes[0]))];
            // The 20 modes repeat through the pool while every tenth record takes the large
            // picture, so that picture is met only in modes 2 (i = 0, 20, 40) and 4 (i = 10, 30,
            // 50).
            t.Image = i % 10 == 0 ? LargeSlot : SmallSlot;
            t.Param = 96 + i % 64;
            t.Work2 = 0xF81F;
            t.Work3 = 100;
            t.Work4 = 160;
            t.HitLeft = -8 * 128;
            t.HitTop = -8 * 128;
            t.HitRight = 8 * 128;
            t.HitBottom = 8 * 128;
            // Before the factor of 128, x runs from -14 to 525 and y from -13 to 396, so some
            // positions lie outside the 512 x 384 frame; i = 6 gives x = 582 % 540 - 14 = 28.
            World.CreateSprite(&t, 0, ((i * 97) % 540 - 14) * 128, ((i * 61) % 410 - 13) * 128);
        }
    }

    THeadlessWindow Window;
    TDDrawObj Display;
    TGameObj World;
    int32_t SmallSlot, LargeSlot;
};

TFixture& Shared()
{
    static TFixture fixture;
    return fixture;
}

void BM_DrawSprites999(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        f.World.DrawSprites();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 999);
}
BENCHMARK(BM_DrawSprites999);

void BM_SkippedPass999(benchmark::State& state)
{
    TFixture& f = Shared();
    for (auto _ : state) {
        // Set again for each pass, so that each one starts from the same skip whatever the last
        // one left there.
        f.World.FrameSkip = 2;
        f.World.DrawSprites();
        benchmark::ClobberMemory();
    }
    // The fixture is shared, so a skip left at 2 would carry over into whichever benchmark draws
    // next.
    f.World.FrameSkip = 0;
    state.SetItemsProcessed(state.iterations() * 999);
}
BENCHMARK(BM_SkippedPass999);

}  // namespace
