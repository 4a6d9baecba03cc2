/*
 * Draws filled rectangles and bitmaps onto small surfaces of each pixel format and reads the raw
 * memory back to compare. Surfaces are often filled with 0xA5 beforehand, so pixels that must stay
 * untouched can be told from drawn ones, black included. Two colour orders meet here: colours
 * given to the device context have red in the low byte, while palette entries and bitmap pixels
 * have blue there.
 */
#include "platform/Devicecontext.h"

#include "platform/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts the bytes together with the lowest first; x and y must lie inside the surface.
uint32_t GetPixel(const TSurface& s, int32_t x, int32_t y)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < s.BytesPerPixel(); i++)
        value |= uint32_t(s.Bits()[size_t(y) * size_t(s.Pitch()) + size_t(x) * s.BytesPerPixel() + i]) << (8 * i);
    return value;
}

std::vector<uint8_t> Bytes(const TSurface& s)
{
    return std::vector<uint8_t>(s.Bits(), s.Bits() + size_t(s.Pitch()) * size_t(s.Height()));
}

TEST(DeviceContextTest, PixelValueFollowsEachFormat)
{
    struct TCase {
        uint32_t Color;
        uint32_t At8, At565, At555, At24;
    };
    // Worked by hand from the channel rules; red is the colour's low byte.
    const TCase cases[] = {
        {0x0080FF40, 0x5E, 0x47F0, 0x23F0, 0x40FF80},
        {0x00FFFFFF, 0xFF, 0xFFFF, 0x7FFF, 0xFFFFFF},
        {0x00123456, 0x44, 0x51A2, 0x28C2, 0x563412},
        {0x02123456, 0x44, 0x51A2, 0x28C2, 0x563412},  // the top byte is no colour
        {0x00000000, 0x00, 0x0000, 0x0000, 0x000000},
    };
    for (const TCase& c : cases) {
        const std::pair<const TPixelFormat*, uint32_t> expected[] = {{&PixelFormat8, c.At8},
            {&PixelFormat565, c.At565}, {&PixelFormat555, c.At555}, {&PixelFormat888, c.At24},
            {&PixelFormatX888, c.At24}};
        for (const auto& e : expected) {
            SCOPED_TRACE(std::to_string(c.Color) + " at " + std::to_string(e.first->BitCount));
            TSurface s(3, 2, *e.first);
            std::memset(s.Bits(), 0xA5, size_t(s.Pitch()) * 2);
            TDeviceContext dc(&s);
            EXPECT_EQ(dc.PixelValue(c.Color), e.second);
            // Left, top, right, bottom, with the last two left out: this is the single pixel at
            // 1,1.
            ASSERT_TRUE(dc.FillRect({1, 1, 2, 2}, c.Color));
            EXPECT_EQ(GetPixel(s, 1, 1), e.second);
            // The mask cuts the background to the pixel's size, 0xA5A5 at two bytes. Four bytes
            // are handled apart, because shifting a 32-bit value by 32 is undefined.
            EXPECT_EQ(GetPixel(s, 0, 1), 0xA5A5A5A5u & (s.BytesPerPixel() == 4 ? ~0u : (1u << (8 * s.BytesPerPixel())) - 1));
        }
    }
}

TEST(DeviceContextTest, BitBltIsCutToTheBitmapAndTheSurface)
{
    // A 4x3 picture onto a 6x5 surface of 32 bits, whose pixel values read as 0x00RRGGBB.
    TBitmap bitmap;
    bitmap.SetSize(4, 3, pf24bit);
    // Each of the twelve pixels has its own value, since red runs from 30 to 41, and none equals
    // the background.
    auto color = [](int32_t u, int32_t v) { return uint32_t((30 + u + 4 * v) << 16 | (20 + v) << 8 | (10 + u)); };
    for (int32_t v = 0; v < 3; v++) {
        for (int32_t u = 0; u < 4; u++) {
            uint8_t* p = bitmap.ScanLine(v) + u * 3;
            uint32_t c = color(u, v);
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    }
    struct TCase {
        int32_t X, Y, W, H, SX, SY;
    };
    // The second row shows source pixel 2,1 at the surface's corner; the fourth starts outside the
    // picture, so its first drawn pixel is at 1,2. A negative width draws nothing. BitBlt returns
    // true for these all the same, also when nothing is left to draw.
    const TCase cases[] = {
        {1, 1, 4, 3, 0, 0},
        {-2, -1, 4, 3, 0, 0},
        {4, 3, 4, 3, 0, 0},
        {0, 0, 4, 3, -1, -2},
        {0, 0, 10, 10, 2, 1},
        {1, 0, 3, 2, 1, 1},
        {0, 0, 4, 3, 4, 0},
        {-10, 0, 4, 3, 0, 0},
        {2, 2, -3, 2, 0, 0},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y) + " " + std::to_string(c.W) + "x" +
                     std::to_string(c.H) + " from " + std::to_string(c.SX) + "," + std::to_string(c.SY));
        TSurface s(6, 5, PixelFormatX888);
        std::memset(s.Bits(), 0xA5, size_t(s.Pitch()) * 5);
        TDeviceContext dc(&s);
        ASSERT_TRUE(dc.BitBlt(c.X, c.Y, c.W, c.H, bitmap, c.SX, c.SY));
        for (int32_t y = 0; y < 5; y++) {
            for (int32_t x = 0; x < 6; x++) {
                // Worked in 64 bits because the last case goes beyond 32: its v is y + 2147483648.
                const int64_t u = int64_t(c.SX) + x - c.X, v = int64_t(c.SY) + y - c.Y;
                const bool drawn = x >= c.X && int64_t(x) < int64_t(c.X) + c.W && y >= c.Y &&
                                   int64_t(y) < int64_t(c.Y) + c.H && u >= 0 && u < 4 && v >= 0 && v < 3;
                EXPECT_EQ(GetPixel(s, x, y), drawn ? color(int32_t(u), int32_t(v)) : 0xA5A5A5A5u) << x << "," << y;
            }
        }
    }
}

TEST(DeviceContextTest, BitBltConvertsPaletteColours)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 1, pf8bit);
    bitmap.Palette[1] = 0x00FF8040;
    bitmap.ScanLine(0)[0] = 1;
    bitmap.ScanLine(0)[1] = 200;
    TSurface s565(2, 1, PixelFormat565);
    TDeviceContext dc565(&s565);
    ASSERT_TRUE(dc565.BitBlt(0, 0, 2, 1, bitmap, 0, 0));
    // 0xFF, 0x80 and 0x40 become 31, 32 and 8 at 565, so 0xF800 | 0x0400 | 0x0008. The entry's red
    // is its high byte and needs no swap by the caller.
    EXPECT_EQ(GetPixel(s565, 0, 0), 0xFC08u);
    EXPECT_EQ(GetPixel(s565, 1, 0), 0xCE59u);  // grey 200: 25, 50, 25
    TSurface s24(2, 1, PixelFormat888);
    TDeviceContext dc24(&s24);
    ASSERT_TRUE(dc24.BitBlt(0, 0, 2, 1, bitmap, 0, 0));
    const std::vector<uint8_t> row(s24.Bits(), s24.Bits() + 6);
    EXPECT_EQ(row, (std::vector<uint8_t>{0x40, 0x80, 0xFF, 200, 200, 200}));
}

TEST(DeviceContextTest, DrawingIsCutAndRefusedWhileLocked)
{
    TSurface s(6, 5, PixelFormat8);
    TDeviceContext dc(&s);
    // Cut to three by two pixels at the corner. The next rectangle leaves only the pixel at 5,4,
    // in red, and the third has its right edge left of its left one and draws nothing, yet
    // succeeds.
    ASSERT_TRUE(dc.FillRect({-2, -2, 3, 2}, 0xFFFFFF));
    ASSERT_TRUE(dc.FillRect({5, 4, 9, 9}, 0x0000FF));
    ASSERT_TRUE(dc.FillRect({4, 1, 2, 3}, 0xFFFFFF));
    for (int32_t y = 0; y < 5; y++)
        for (int32_t x = 0; x < 6; x++)
            EXPECT_EQ(GetPixel(s, x, y), x < 3 && y < 2 ? 0xFFu : x == 5 && y == 4 ? 0xE0u : 0u) << x << "," << y;

    TBitmap bitmap;
    bitmap.SetSize(2, 2, pf24bit);
    bitmap.ScanLine(0)[0] = 0xFF;
    const std::vector<uint8_t> before = Bytes(s);
    TSurfaceDesc desc;
    // Between Lock and Unlock both drawing calls must refuse and leave the memory as it was.
    ASSERT_TRUE(s.Lock(desc));
    EXPECT_FALSE(dc.FillRect({0, 0, 6, 5}, 0x00FF00));
    EXPECT_FALSE(dc.BitBlt(0, 0, 2, 2, bitmap, 0, 0));
    s.Unlock();
    EXPECT_EQ(Bytes(s), before);
}

} // namespace
