// The menus' wallpaper as the menu screens lay it out, against the colours their texts come in:
// every text colour has to read on it, on the cursor bar as well.
#include "Bmpfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::string WallpaperPath = std::string(LMV_GAME_DIR) + "/bmp/WallPaper.bmp";

const int FrameWidth = 512, FrameHeight = 384;
const uint16_t ClearColour = 0xFF5E;  // 5-6-5, what the screen is cleared with first
const uint16_t BarColour = 0xFBEF;    // the cursor bar, at opacity 128
const int BarOpacity = 128;

// Where rows, titles and the bar go: the bar's widest extent, from the titles down.
const int RowsLeft = 38, RowsRight = 466, RowsTop = 30, RowsBottom = FrameHeight;

struct TRgb {
    int R, G, B;
};

uint16_t To565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

TRgb From565(uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// Opacity m of colour c over d, channel by channel in 5-6-5 fields.
uint16_t Blend565(uint16_t d, uint16_t c, int m)
{
    auto channel = [&](int shift, int mask) {
        const int a = (d >> shift) & mask, b = (c >> shift) & mask;
        return ((a * (256 - m) + b * m) / 256) << shift;
    };
    return uint16_t(channel(11, 31) | channel(5, 63) | channel(0, 31));
}

double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(TRgb c) { return 0.2126 * Linear(c.R) + 0.7152 * Linear(c.G) + 0.0722 * Linear(c.B); }

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct TFrame {
    std::vector<uint16_t> Pixels = std::vector<uint16_t>(size_t(FrameWidth) * FrameHeight, ClearColour);
    uint16_t& At(int x, int y) { return Pixels[size_t(y) * FrameWidth + x]; }
};

// A keyed copy with its top-left corner at (left, top), clipped to the frame; black is the key.
void DrawKeyed(TFrame& frame, const std::vector<uint16_t>& tile, int w, int h, int left, int top)
{
    for (int y = std::max(0, -top); y < h && top + y < FrameHeight; y++)
        for (int x = std::max(0, -left); x < w && left + x < FrameWidth; x++)
            if (tile[size_t(y) * w + x] != 0)
                frame.At(left + x, top + y) = tile[size_t(y) * w + x];
}

// The wallpaper of one frame: still tiles in every second row of 128-pixel cells (LIGHT), or
// rows of 64-pixel bricks drifting up and left by one pixel a frame (FULL).
TFrame Wallpaper(const std::vector<uint16_t>& tile, int w, int h, int bg, int f)
{
    TFrame frame;
    if (bg == 1) {
        for (int r = 0; r < 7; r += 2)
            for (int c = 0; c <= 512; c += 128)
                DrawKeyed(frame, tile, w, h, c, 64 * r);
        return frame;
    }
    const int off = f & 63, phase = (f >> 6) & 1;
    for (int r = 0; r < 7; r++)
        for (int c = 0; c <= 512; c += 64)
            DrawKeyed(frame, tile, w, h, c + 32 * ((r + phase) & 1) - off, 64 * r - off);
    return frame;
}

double Percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

struct TTextColour {
    const char* Name;
    TRgb Colour;
};

// As the 16-bit display shows them: white rows (the bitmap font), the light grey of disabled
// rows, the yellow of the titles and the darkest step of the ranking title's shimmer.
const TTextColour TextColours[] = {
    {"white rows", {255, 255, 255}},
    {"disabled rows 0xCDCDDC", {0xDC, 0xCD, 0xCD}},
    {"titles 0x5AFFD5", {0xD5, 0xFF, 0x5A}},
    {"ranking title", {255, 250 - 31, 0x73}},
};

} // namespace

TEST(MenuWallpaperTest, EveryTextColourReadsOnItAndOnTheCursorBar)
{
    TRgbImage picture;
    ASSERT_EQ(ReadBmp(WallpaperPath, picture), "");
    std::vector<uint16_t> tile;
    for (int y = 0; y < picture.Height; y++)
        for (int x = 0; x < picture.Width; x++) {
            const uint8_t* p = picture.At(x, y);
            tile.push_back(To565(p[0], p[1], p[2]));
        }

    // NONE draws no wallpaper at all; LIGHT is still, FULL repeats every 128 frames.
    for (int bg : {1, 2}) {
        SCOPED_TRACE(bg == 1 ? "LIGHT" : "FULL");
        std::vector<double> plain, underBar;
        int cleared = 0;
        for (int f = 0; f < (bg == 1 ? 1 : 128); f += 4) {
            TFrame frame = Wallpaper(tile, picture.Width, picture.Height, bg, f);
            for (int y = RowsTop; y < RowsBottom; y++)
                for (int x = RowsLeft; x < RowsRight; x++) {
                    const uint16_t d = frame.At(x, y);
                    cleared += d == ClearColour;
                    plain.push_back(Luminance(From565(d)));
                    underBar.push_back(Luminance(From565(Blend565(d, BarColour, BarOpacity))));
                }
        }
        EXPECT_EQ(cleared, 0) << "the cleared rose shows through behind the rows";
        const double lightest = Percentile95(plain), lightestUnderBar = Percentile95(underBar);
        for (const TTextColour& text : TextColours) {
            const TRgb shown = From565(To565(text.Colour.R, text.Colour.G, text.Colour.B));
            const double l = Luminance(shown);
            EXPECT_GE(Contrast(l, lightest), 3.0) << text.Name;
            EXPECT_GE(Contrast(l, lightestUnderBar), 3.0) << text.Name << " on the cursor bar";
        }
    }
}

// The formula itself, on the pairs its definition gives: black on white is 21:1, a colour on
// itself 1:1, and grey 0x777777 on white 4.48:1.
TEST(MenuWallpaperTest, ContrastRatioFollowsTheRelativeLuminance)
{
    EXPECT_NEAR(Contrast(Luminance({0, 0, 0}), Luminance({255, 255, 255})), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(Luminance({90, 40, 200}), Luminance({90, 40, 200})), 1.0, 1e-12);
    EXPECT_NEAR(Contrast(Luminance({0x77, 0x77, 0x77}), Luminance({255, 255, 255})), 4.48, 0.01);
}
