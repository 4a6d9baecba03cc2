#include "Bmpfile.h"
#include "Builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string FontPath = std::string(LMV_GAME_DIR) + "/bmp/font.bmp";

uint32_t Le(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; i--)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

int Luma(const uint8_t* p)
{
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
}

bool IsBlack(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// The cell of a code, as the game cuts it out.
struct TCell {
    const TRgbImage* Font;
    int Code;
    const uint8_t* At(int x, int y) const { return Font->At((Code & 15) * 12 + x, (Code >> 4) * 16 + y); }
    int Drawn(int x0 = 0, int y0 = 0, int x1 = 12, int y1 = 16) const
    {
        int count = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                count += !IsBlack(At(x, y));
        return count;
    }
};

// The glyph's body: what is drawn, without the dark rim.
struct TBody {
    bool On[16][12] = {};
    int Top = 16, Bottom = -1, Left = 12, Right = -1, Count = 0;
    int RowWidth(int y) const
    {
        int width = 0;
        for (int x = 0; x < 12; x++)
            width += On[y][x];
        return width;
    }
};

TBody BodyOf(const TCell& cell)
{
    TBody body;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 12; x++) {
            const uint8_t* p = cell.At(x, y);
            if (IsBlack(p) || Luma(p) < 80)
                continue;
            body.On[y][x] = true;
            body.Count++;
            body.Top = std::min(body.Top, y);
            body.Bottom = std::max(body.Bottom, y);
            body.Left = std::min(body.Left, x);
            body.Right = std::max(body.Right, x);
        }
    }
    return body;
}

class FontTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ReadFileBytes(FontPath, Bytes), "");
        ASSERT_EQ(DecodeBmp(Bytes, Font), "");
    }
    TCell Cell(int code) const { return TCell{&Font, code}; }

    std::string Bytes;
    TRgbImage Font;
};

} // namespace

TEST_F(FontTest, Is192x256At24Bits)
{
    ASSERT_GE(Bytes.size(), 54u);
    EXPECT_EQ(Le(Bytes, 18, 4), 192u);
    EXPECT_EQ(Le(Bytes, 22, 4), 256u);
    EXPECT_EQ(Le(Bytes, 28, 2), 24u);
    EXPECT_EQ(Le(Bytes, 30, 4), 0u);
}

// Printable ASCII, drawn from the face or as pictograms, and the two player numbers; nothing else.
TEST_F(FontTest, OnlyTheCodesTheGameShowsHaveGlyphs)
{
    for (int code = 0; code < 256; code++) {
        const bool shown = (code > 0x20 && code < 0x7f) || code == 0xB1 || code == 0xB2;
        EXPECT_EQ(Cell(code).Drawn() > 0, shown) << "code 0x" << std::hex << code;
    }
}

// Black is transparent, so nothing drawn may be black or fall under a 16-bit display's key, and
// every filled pixel has a rim around it, inside its own cell, so that it reads on any background.
TEST_F(FontTest, GlyphsAreBrightWithADarkRim)
{
    for (int code = 0; code < 256; code++) {
        const TCell cell = Cell(code);
        if (cell.Drawn() == 0)
            continue;
        SCOPED_TRACE("code " + std::to_string(code));
        int bright = 0, rim = 0;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 12; x++) {
                const uint8_t* p = cell.At(x, y);
                if (IsBlack(p))
                    continue;
                ASSERT_FALSE(p[0] < 8 && p[1] < 4 && p[2] < 8) << x << ", " << y;
                const int luma = Luma(p);
                rim += luma < 80;
                if (luma < 100)
                    continue;
                bright += luma >= 180;
                const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (const auto& n : around) {
                    ASSERT_TRUE(n[0] >= 0 && n[0] < 12 && n[1] >= 0 && n[1] < 16) << x << ", " << y << " touches the cell's edge";
                    ASSERT_FALSE(IsBlack(cell.At(n[0], n[1]))) << x << ", " << y << " has no rim";
                }
            }
        }
        EXPECT_GT(bright, 0);
        EXPECT_GT(rim, 0);
    }
}

TEST_F(FontTest, PictogramsLookLikeWhatTheMenusUseThemFor)
{
    // Arrows carry more ink on the side they point to, where the head is.
    EXPECT_GT(Cell('{').Drawn(0, 0, 6, 16), Cell('{').Drawn(6, 0, 12, 16)) << "left";
    EXPECT_GT(Cell('|').Drawn(6, 0, 12, 16), Cell('|').Drawn(0, 0, 6, 16)) << "right";
    EXPECT_GT(Cell('}').Drawn(0, 0, 12, 8), Cell('}').Drawn(0, 8, 12, 16)) << "up";
    EXPECT_GT(Cell('~').Drawn(0, 8, 12, 16), Cell('~').Drawn(0, 0, 12, 8)) << "down";

    // The crystal sparkles cyan-white.
    long red = 0, green = 0, blue = 0;
    int fill = 0, white = 0;
    const TCell crystal = Cell('_');
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 12; x++) {
            const uint8_t* p = crystal.At(x, y);
            if (Luma(p) < 100)
                continue;
            red += p[0];
            green += p[1];
            blue += p[2];
            fill++;
            white += p[0] >= 220 && p[1] >= 220 && p[2] >= 220;
        }
    }
    ASSERT_GT(fill, 20);
    EXPECT_GT(green, red + 40 * fill);
    EXPECT_GT(blue, red + 40 * fill);
    EXPECT_GT(white, 0);

    // The player numbers are their own glyphs, not the font's digits.
    auto pixels = [&](int code) {
        std::vector<uint8_t> all;
        for (int y = 0; y < 16; y++)
            all.insert(all.end(), Cell(code).At(0, y), Cell(code).At(0, y) + 36);
        return all;
    };
    EXPECT_NE(pixels(0xB1), pixels('1'));
    EXPECT_NE(pixels(0xB2), pixels('2'));
    EXPECT_NE(pixels(0xB1), pixels(0xB2));
}

TEST(FontBuild, SameBytesTwiceAndNoStandInFace)
{
    std::string dir = testing::TempDir() + "font_test_XXXXXX";
    ASSERT_NE(mkdtemp(&dir[0]), nullptr);
    TBuildContext context;
    context.OutPath = dir + "/font.bmp";
    TManifestEntry entry;
    entry.Kind = "font";
    entry.Output = "bmp/font.bmp";
    entry.Width = 192;
    entry.Height = 256;
    entry.Source = "-";

    std::string first, second;
    ASSERT_EQ(BuildFont(context, entry), "");
    ASSERT_EQ(ReadFileBytes(context.OutPath, first), "");
    ASSERT_EQ(BuildFont(context, entry), "");
    ASSERT_EQ(ReadFileBytes(context.OutPath, second), "");
    EXPECT_EQ(first, second);
    std::remove(context.OutPath.c_str());

    TManifestEntry missing = entry;
    missing.Options["face"] = "No_Such_Face_Anywhere:bold";
    EXPECT_NE(BuildFont(context, missing), "");
    TManifestEntry small = entry;
    small.Width = 96;
    EXPECT_NE(BuildFont(context, small), "");
    std::remove(context.OutPath.c_str());
    rmdir(dir.c_str());
}

// "[" is a hit point in "hp:[[[", a unit of the stat rows and the menu pointer: a heart, not a
// block, standing on the letters' height so that it sits in a row of text.
TEST_F(FontTest, TheHitPointGlyphIsAHeartOnTheLettersHeight)
{
    const TBody heart = BodyOf(Cell('['));
    const TBody digit = BodyOf(Cell('1'));
    ASSERT_GT(heart.Count, 30);
    const int width = heart.Right - heart.Left + 1, height = heart.Bottom - heart.Top + 1;
    EXPECT_LT(heart.Count, width * height * 4 / 5) << "a filled block";
    EXPECT_GE(width, 8);
    EXPECT_GE(heart.Top, digit.Top);
    EXPECT_LE(heart.Bottom, digit.Bottom);

    // Two lobes over a point: the top row parted in the middle, the widest row near the top,
    // the bottom row a tip of at most two pixels.
    const int middle = (heart.Left + heart.Right + 1) / 2;
    EXPECT_FALSE(heart.On[heart.Top][middle - 1] && heart.On[heart.Top][middle]) << "no dip between the lobes";
    EXPECT_TRUE(heart.On[heart.Top][heart.Left + 1] && heart.On[heart.Top][heart.Right - 1]);
    EXPECT_LE(heart.RowWidth(heart.Bottom), 2);
    int widest = heart.Top;
    for (int y = heart.Top; y <= heart.Bottom; y++)
        if (heart.RowWidth(y) > heart.RowWidth(widest))
            widest = y;
    EXPECT_LT(widest - heart.Top, height / 2);
    EXPECT_EQ(heart.RowWidth(widest), width);

    // Warm, as hearts are, and set apart from the white letters.
    long red = 0, green = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 12; x++)
            if (heart.On[y][x]) {
                red += Cell('[').At(x, y)[0];
                green += Cell('[').At(x, y)[1];
            }
    EXPECT_GT(red, green + 60L * heart.Count);
}

// "]" joins the two stage numbers of a ranking route ("1]6"): a small arrow pointing right,
// lower than the digits and lighter than the menus' arrows.
TEST_F(FontTest, TheRouteGlyphIsASmallArrowBetweenDigits)
{
    const TBody arrow = BodyOf(Cell(']'));
    const TBody digit = BodyOf(Cell('1'));
    const TBody menuArrow = BodyOf(Cell('|'));
    ASSERT_GT(arrow.Count, 8);
    EXPECT_GT(arrow.Right - arrow.Left, arrow.Bottom - arrow.Top) << "not lying along the row";
    EXPECT_GT(arrow.Top, digit.Top);
    EXPECT_LT(arrow.Bottom, digit.Bottom);
    EXPECT_LT(arrow.Count, menuArrow.Count);
    EXPECT_GT(Cell(']').Drawn(6, 0, 12, 16), Cell(']').Drawn(0, 0, 6, 16)) << "the head is not on the right";
    // Not the bracket the face would draw: no upright stroke along the cell's height.
    EXPECT_LT(arrow.Bottom - arrow.Top + 1, 8);
}
