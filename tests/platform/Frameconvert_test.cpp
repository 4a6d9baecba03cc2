/*
 * Checks the conversion of 16-bit RGB565 and 8-bit palette pixels to 32-bit texture pixels, with
 * SDL's own conversion as the yardstick. A converter is first prepared for one target format and
 * then turns rows or single colours into that format, so the tests call Prepare and stop if it
 * fails before converting anything. Palette rows need no prepared object, as they only look up
 * colours that are already 32 bits wide. The last test covers the separate choice of texture
 * format from what a renderer offers and what the window uses.
 */
#include "platform/Frameconvert.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Five channel orders, with and without alpha, shared by the tests that compare whole colours. A
// format added here is covered by both of them.
const uint32_t TextureFormats[] = {SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ARGB8888,
    SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_RGBA8888};

TEST(FrameconvertTest, EveryFiveSixFivePixelGetsTheColourSdlsOwnConversionGivesIt)
{
    // One pixel for each 16-bit value, so the comparison is exhaustive. 65536 is also 256 * 256,
    // which lets SDL take the same buffer as a square picture below.
    std::vector<uint16_t> pixels(65536);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint16_t(i);
    for (uint32_t format : TextureFormats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        std::vector<uint32_t> expected(pixels.size());
        // SDL wants the length of a row in bytes: 256 pixels of 2 bytes going in, 256 of 4 bytes
        // coming out.
        ASSERT_EQ(SDL_ConvertPixels(256, 256, SDL_PIXELFORMAT_RGB565, pixels.data(), 256 * 2, format,
                      expected.data(), 256 * 4),
            0);
        TFrameConverter converter;
        ASSERT_TRUE(converter.Prepare(format));
        EXPECT_EQ(converter.Format(), format);
        std::vector<uint32_t> converted(pixels.size());
        converter.Row565(reinterpret_cast<const uint8_t*>(pixels.data()), converted.data(), int(pixels.size()));
        // Mismatches are counted and checked once, so a wrong channel gives one failure and not
        // tens of thousands of lines.
        size_t wrong = 0;
        for (size_t i = 0; i < pixels.size(); i++)
            wrong += converted[i] != expected[i];
        EXPECT_EQ(wrong, 0u);
    }
}

// The rows of a frame are converted sixteen pixels at a time where the processor can: the rest of
// a row, and rows starting anywhere, must come out as SDL converts them too.
TEST(FrameconvertTest, RowsOfEveryLengthAndStartConvertAsSdlDoes)
{
    // The longest row is 64 pixels and the last start is 3, so the highest index read is 66 and
    // stays inside the 68 pixels.
    std::vector<uint16_t> pixels(64 + 4);
    uint32_t seed = 12345;
    for (uint16_t& p : pixels) {
        // Unsigned arithmetic wraps by definition, and the fixed seed gives the same pixels on
        // each run. The upper half is taken because the low bits of such a generator repeat after
        // short periods.
        seed = seed * 1103515245u + 12345u;
        p = uint16_t(seed >> 16);
    }
    pixels[0] = 0xffff;
    pixels[1] = 0x0000;
    const uint32_t formats[] = {SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_RGBA8888,
        SDL_PIXELFORMAT_BGRX8888, SDL_PIXELFORMAT_ABGR8888};
    for (uint32_t format : formats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        TFrameConverter converter;
        ASSERT_TRUE(converter.Prepare(format));
        for (int start = 0; start < 4; start++)
            for (int count = 0; count <= 64; count++) {
                // Both buffers are one pixel longer than the row and start with the same marker. A
                // write past the end changes the last element of converted and makes the vectors
                // differ.
                std::vector<uint32_t> expected(size_t(count) + 1, 0xdeadbeef), converted(size_t(count) + 1, 0xdeadbeef);
                // SDL is not asked for a picture of no width. With count 0 both vectors must still
                // hold just the marker, so the converter may not write at all.
                if (count > 0) {
                    ASSERT_EQ(SDL_ConvertPixels(count, 1, SDL_PIXELFORMAT_RGB565, &pixels[size_t(start)], count * 2,
                                  format, expected.data(), count * 4),
                        0);
                }
                converter.Row565(reinterpret_cast<const uint8_t*>(&pixels[size_t(start)]), converted.data(), count);
                // The pixel after the row is left alone.
                EXPECT_EQ(converted, expected) << "from " << start << ", " << count << " pixels";
            }
    }
}

TEST(FrameconvertTest, PaletteColoursLandInTheirChannelsOpaque)
{
    struct TCase {
        uint8_t Red, Green, Blue;
    };
    const TCase cases[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {1, 128, 254}};
    for (uint32_t format : TextureFormats) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        TFrameConverter converter;
        ASSERT_TRUE(converter.Prepare(format));
        // The format description belongs to the test until SDL_FreeFormat below. The checks in
        // between are EXPECT, which carry on after a failure and so still reach that call.
        SDL_PixelFormat* layout = SDL_AllocFormat(format);
        ASSERT_NE(layout, nullptr);
        for (const TCase& c : cases) {
            uint8_t r = 0, g = 0, b = 0, a = 0;
            // Unpacking with SDL checks the channel places without repeating the shifts here. For
            // formats that have no alpha SDL reports 255 by itself, so the alpha check says
            // something only for ARGB, ABGR and RGBA.
            SDL_GetRGBA(converter.Colour(c.Red, c.Green, c.Blue), layout, &r, &g, &b, &a);
            EXPECT_EQ(r, c.Red);
            EXPECT_EQ(g, c.Green);
            EXPECT_EQ(b, c.Blue);
            EXPECT_EQ(a, 255);
        }
        SDL_FreeFormat(layout);
    }
    const uint8_t indices[] = {0, 2, 1, 2};
    // Entries after the third are zero. Indices 0, 2, 1, 2 pick 10, 30, 20, 30: the repeated 2 and
    // the swapped order show that the index selects the colour, not the position.
    const uint32_t colours[256] = {10, 20, 30};
    uint32_t out[4] = {};
    TFrameConverter::Row8(indices, colours, out, 4);
    EXPECT_EQ(out[0], 10u);
    EXPECT_EQ(out[1], 30u);
    EXPECT_EQ(out[2], 20u);
    EXPECT_EQ(out[3], 30u);
}

TEST(FrameconvertTest, OnlyFourBytePixelFormatsArePrepared)
{
    TFrameConverter converter;
    // Each refused format breaks the four-byte rule in its own way: two bytes, three bytes,
    // separate planes, and no format at all. The same object must still accept a good format
    // afterwards.
    EXPECT_FALSE(converter.Prepare(SDL_PIXELFORMAT_RGB565));
    EXPECT_FALSE(converter.Prepare(SDL_PIXELFORMAT_BGR24));
    EXPECT_FALSE(converter.Prepare(SDL_PIXELFORMAT_YV12));
    EXPECT_FALSE(converter.Prepare(SDL_PIXELFORMAT_UNKNOWN));
    EXPECT_TRUE(converter.Prepare(SDL_PIXELFORMAT_XRGB8888));
}

TEST(FrameconvertTest, TheTextureFormatFollowsTheRenderer)
{
    const uint32_t gl[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_XRGB8888,
        SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_IYUV};
    const uint32_t noBgr[] = {SDL_PIXELFORMAT_YV12, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ABGR8888,
        SDL_PIXELFORMAT_ARGB8888};
    const uint32_t software[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_XRGB8888,
        SDL_PIXELFORMAT_XBGR8888, SDL_PIXELFORMAT_RGB565};
    const uint32_t sixteen[] = {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB555};
    struct TCase {
        bool Software;
        const uint32_t* Formats;
        int Count;
        uint32_t Window;
        uint32_t Expected;
    };
    // With gl, XBGR8888 wins though it is listed fourth, so list order alone does not decide.
    // Without it, ABGR8888 is taken. A software renderer follows the window's format when that has
    // four bytes; for an RGB565 window it gets ARGB8888 even though RGB565 is on offer. A list
    // with no four-byte format, or an empty one with a null pointer, gives XRGB8888.
    const TCase cases[] = {
        {false, gl, 6, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_XBGR8888},
        {false, noBgr, 4, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_ABGR8888},
        {true, software, 5, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_XRGB8888},
        {true, software, 5, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ARGB8888},
        {false, sixteen, 2, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_XRGB8888},
        {false, nullptr, 0, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_XRGB8888},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(SDL_GetPixelFormatName(c.Expected));
        EXPECT_EQ(FrameTextureFormat(c.Software, c.Formats, c.Count, c.Window), c.Expected);
    }
}

}  // namespace
