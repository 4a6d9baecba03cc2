/*
 * Times RenderFloor at 8, 16 and 32 bits per pixel. Each run makes a picture and a floor surface
 * of the same format, fills the picture with noise from a fixed seed, and describes both to
 * RenderFloor through their own pixels. Only the offset changes from pass to pass, and the rate
 * counts floor pixels, 128 x 96 = 12288 a frame.
 */
#include "stages/floor/Tsstage2.h"

#include "platform/Surface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

const int32_t PictureWidth = 512;
const int32_t PictureHeight = 384;
const int32_t FloorWidth = 128;
const int32_t FloorHeight = 96;

// One frame of the floor at each depth the display may have: the 512 x 384 stage picture into
// the 128 x 96 surface that the sprite pass enlarges.
void BM_FloorFrame(benchmark::State& state)
{
    const TPixelFormat format = state.range(0) == 16 ? PixelFormat565
                                : state.range(0) == 32 ? PixelFormatX888 : PixelFormat8;
    TSurface picture(PictureWidth, PictureHeight, format);
    TSurface floor(FloorWidth, FloorHeight, format);
    std::mt19937 random(7);
    // Goes by the pitch in bytes, not by the width in pixels, so that rows are filled to their end
    // at each depth.
    for (int32_t y = 0; y < PictureHeight; y++)
        for (int32_t x = 0; x < picture.Pitch(); x++)
            picture.Bits()[size_t(y) * size_t(picture.Pitch()) + size_t(x)] = uint8_t(random());
    const TSurfaceDesc source = {PictureWidth, PictureHeight, picture.Pitch(), format, picture.Bits()};
    const TSurfaceDesc dest = {FloorWidth, FloorHeight, floor.Pitch(), format, floor.Bits()};
    int32_t offset = 0;
    for (auto _ : state) {
        RenderFloor(source, dest, offset);
        offset += 128;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FloorWidth * FloorHeight);
}
BENCHMARK(BM_FloorFrame)->Arg(8)->Arg(16)->Arg(32);

} // namespace
