#include "platform/Font.h"

#include "platform/Devicecontext.h"
#include "platform/Display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int32_t SurfaceWidth = 512;
const int32_t SurfaceHeight = 200;

uint32_t GetPixel(const TSurface& s, int32_t x, int32_t y)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < s.BytesPerPixel(); i++)
        value |= uint32_t(s.Bits()[size_t(y) * size_t(s.Pitch()) + size_t(x) * s.BytesPerPixel() + i]) << (8 * i);
    return value;
}

// The pixels that differ from the background; right and bottom one past the last.
struct TBox {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Count = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
};

TBox BoxOf(const TSurface& s, uint32_t background = 0)
{
    TBox box;
    box.Left = s.Width();
    box.Top = s.Height();
    for (int32_t y = 0; y < s.Height(); y++) {
        for (int32_t x = 0; x < s.Width(); x++) {
            if (GetPixel(s, x, y) == background)
                continue;
            box.Count++;
            box.Left = std::min(box.Left, x);
            box.Top = std::min(box.Top, y);
            box.Right = std::max(box.Right, x + 1);
            box.Bottom = std::max(box.Bottom, y + 1);
        }
    }
    return box;
}

TFontDesc Desc(const char* face, uint8_t charset, int32_t height, int32_t weight = 400)
{
    TFontDesc desc;
    desc.Face = face;
    desc.CharSet = charset;
    desc.Height = height;
    desc.Weight = weight;
    return desc;
}

// A memory display of 32 bits, whose pixel values read as 0x00RRGGBB, and one surface on it.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override { Remake(PixelFormatX888); }

    void Remake(const TPixelFormat& format, int32_t extraPitch = 0)
    {
        if (Dc)
            Surface->ReleaseDC(Dc);
        Dc = nullptr;
        Display.reset();
        Record = TMemoryDisplayRecord();
        Record.Desktop = format;
        Record.ExtraPitch = extraPitch;
        Display = CreateMemoryDisplay(Record);
        ASSERT_TRUE(Display);
        Surface = Display->CreateSurface(SurfaceWidth, SurfaceHeight, nullptr);
        ASSERT_TRUE(Surface);
        ASSERT_TRUE(Surface->GetDC(Dc));
        Clear();
    }
    void TearDown() override
    {
        if (Dc)
            Surface->ReleaseDC(Dc);
    }

    void Clear() { std::memset(Surface->Bits(), 0, size_t(Surface->Pitch()) * size_t(Surface->Height())); }

    // Draws text in a font made for it, white and transparent, on a cleared surface.
    TBox Draw(const TFontDesc& desc, const std::string& text, int32_t x, int32_t y, uint32_t align)
    {
        Clear();
        TFont* font = CreateFont(desc);
        TFont* old = Dc->SelectFont(font);
        Dc->SetBkMode(BkTransparent);
        Dc->SetTextColor(0xFFFFFF);
        Dc->SetTextAlign(align);
        EXPECT_TRUE(Dc->TextOut(x, y, text.data(), int32_t(text.size())));
        Dc->SelectFont(old);
        DeleteFont(font);
        return BoxOf(*Surface);
    }

    std::vector<uint8_t> Pixels() const
    {
        return std::vector<uint8_t>(Surface->Bits(), Surface->Bits() + size_t(Surface->Pitch()) * size_t(Surface->Height()));
    }

    std::vector<uint8_t> Image(const TFontDesc& desc, const std::string& text, int32_t x, int32_t y, uint32_t align)
    {
        Draw(desc, text, x, y, align);
        return Pixels();
    }

    TMemoryDisplayRecord Record;
    std::unique_ptr<TDisplayDevice> Display;
    TSurface* Surface = nullptr;
    TDeviceContext* Dc = nullptr;
};

TEST_F(FontTest, EachCharacterSetDrawsItsLineCentredOnTheBaseline)
{
    struct TCase {
        const char* Name;
        uint8_t CharSet;
        std::vector<std::string> Characters;  // the line, one character's bytes each
        double MinimumEms;                      // the line's width at least, in ems
    };
    const TCase cases[] = {
        {"Japanese", ShiftJisCharset,
            {"\x93\xFA", "\x96\x7B", "\x8C\xEA", "\x83\x65", "\x83\x4C", "\x83\x58", "\x83\x67"}, 5.0},
        {"German", AnsiCharset, {"G", "r", "\xF6", "\xDF", "e", " ", "\xDC", "b", "u", "n", "g"}, 4.0},
        {"Chinese", ChineseBig5Charset, {"\xA4\xA4", "\xA4\xE5", "\xA6\x72", "\xAB\xAC"}, 3.0},
    };
    const int32_t em = 24;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFontDesc desc = Desc("", c.CharSet, -em);
        std::string line;
        for (const std::string& character : c.Characters)
            line += character;
        const TBox box = Draw(desc, line, 256, 100, TaCenter | TaBaseline);
        ASSERT_GT(box.Count, 0);
        EXPECT_NEAR((box.Left + box.Right) / 2.0, 256.0, 2.0);
        // Descenders (g, the feet of the ideographs) reach a little below the baseline.
        EXPECT_GE(box.Bottom, 100);
        EXPECT_LE(box.Bottom, 100 + em / 3);
        EXPECT_GE(100 - box.Top, em * 6 / 10);
        EXPECT_LE(100 - box.Top, em * 11 / 10);
        EXPECT_GE(box.Width(), c.MinimumEms * em);

        // Each character has a glyph of its own: missing ones would all be the same box, and bytes
        // that do not decode the same '?'.
        std::vector<std::vector<uint8_t>> glyphs;
        for (const std::string& character : c.Characters) {
            if (character != " ")
                glyphs.push_back(Image(desc, character, 256, 100, TaCenter | TaBaseline));
        }
        for (size_t i = 0; i < glyphs.size(); i++) {
            for (size_t j = i + 1; j < glyphs.size(); j++)
                EXPECT_NE(glyphs[i], glyphs[j]) << "characters " << i << " and " << j;
        }
    }
}

TEST_F(FontTest, AlignmentPlacesTheCellAroundTheReferencePoint)
{
    // A cell of 23 px of the Arial stand-in (ascent 1854, descent 434 of 2048 units): the ascent
    // is 23 * 1854 / 2288 = 18.6, so 19 px, and the descent the other 4.
    const TFontDesc desc = Desc("Arial", AnsiCharset, 23);
    const std::vector<uint8_t> top = Image(desc, "HxH", 100, 50, TaTop);
    EXPECT_EQ(Image(desc, "HxH", 100, 50 + 19, TaBaseline), top);
    EXPECT_EQ(Image(desc, "HxH", 100, 50 + 23, TaBottom), top);

    TBox box = Draw(desc, "HxH", 100, 50, TaTop);
    EXPECT_GE(box.Top, 50);
    EXPECT_LE(box.Bottom, 50 + 19 + 1);
    box = Draw(desc, "HxH", 100, 50, TaBaseline);
    EXPECT_LE(box.Bottom, 50 + 1);
    EXPECT_GE(box.Top, 50 - 19);
    box = Draw(desc, "HxH", 100, 50, TaBottom);
    EXPECT_LE(box.Bottom, 50 - 4 + 1);

    const TBox left = Draw(desc, "HxH", 300, 50, TaLeft | TaTop);
    EXPECT_GE(left.Left, 300);
    EXPECT_LE(left.Left, 303);
    const TBox right = Draw(desc, "HxH", 300, 50, TaRight | TaTop);
    EXPECT_LE(right.Right, 300);
    EXPECT_GE(right.Right, 297);
    // The same line, only moved.
    EXPECT_EQ(left.Width(), right.Width());
    EXPECT_EQ(left.Count, right.Count);
}

TEST_F(FontTest, SizeAndWeightChangeTheInk)
{
    for (const char* face : {"DejaVu Sans", "IPAPGothic"}) {
        SCOPED_TRACE(face);
        const TBox small = Draw(Desc(face, DefaultCharset, 16), "Hamburg", 20, 20, TaTop);
        const TBox large = Draw(Desc(face, DefaultCharset, 32), "Hamburg", 20, 20, TaTop);
        EXPECT_NEAR(double(large.Height()) / small.Height(), 2.0, 0.3);
        EXPECT_NEAR(double(large.Width()) / small.Width(), 2.0, 0.3);

        // DejaVu has a bold face; the IPA face is emboldened.
        const TBox regular = Draw(Desc(face, DefaultCharset, 24, 400), "Hamburg", 20, 20, TaTop);
        const TBox bold = Draw(Desc(face, DefaultCharset, 24, 700), "Hamburg", 20, 20, TaTop);
        EXPECT_GT(bold.Count, regular.Count * 11 / 10);
        EXPECT_GE(bold.Width(), regular.Width());
    }
}

TEST_F(FontTest, ItalicLeansRight)
{
    // The ink's middle in the top and the bottom quarter of a tall stroke.
    auto lean = [this](const TBox& box) {
        double sum[2] = {}, count[2] = {};
        for (int32_t y = box.Top; y < box.Bottom; y++) {
            const int part = y < box.Top + box.Height() / 4 ? 0 : y >= box.Bottom - box.Height() / 4 ? 1 : -1;
            for (int32_t x = box.Left; part >= 0 && x < box.Right; x++) {
                if (GetPixel(*Surface, x, y) != 0) {
                    sum[part] += x;
                    count[part]++;
                }
            }
        }
        return sum[0] / count[0] - sum[1] / count[1];
    };
    // DejaVu has an oblique face; the IPA face is slanted.
    for (const char* face : {"DejaVu Sans", "IPAPGothic"}) {
        SCOPED_TRACE(face);
        TFontDesc desc = Desc(face, DefaultCharset, 40);
        EXPECT_NEAR(lean(Draw(desc, "l", 50, 20, TaTop)), 0.0, 0.5);
        desc.Italic = 1;
        EXPECT_GT(lean(Draw(desc, "l", 50, 20, TaTop)), 3.0);
    }
}

TEST_F(FontTest, MonochromeTextSetsExactlyTheColour)
{
    struct TCase {
        const char* Name;
        const TPixelFormat* Format;
        bool Keyed;
        uint8_t Quality;
    };
    const TCase cases[] = {
        {"keyed 565", &PixelFormat565, true, 0},
        {"keyed 32", &PixelFormatX888, true, 0},
        {"quality 3 at 555", &PixelFormat555, false, NonAntialiasedQuality},
        {"quality 3 at 24", &PixelFormat888, false, NonAntialiasedQuality},
        {"8 bits", &PixelFormat8, false, 0},
    };
    const uint32_t color = 0x3080F0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Remake(*c.Format);
        if (c.Keyed) {
            ASSERT_TRUE(Surface->SetColorKey(0, 0));
        }
        TFontDesc desc = Desc("", ShiftJisCharset, 20);
        desc.Quality = c.Quality;
        TFont* font = CreateFont(desc);
        Dc->SelectFont(font);
        Dc->SetBkMode(BkTransparent);
        Dc->SetTextColor(color);
        ASSERT_TRUE(Dc->TextOut(10, 10, "Aa\x93\xFA\x96\x7B", 6));
        Dc->SelectFont(nullptr);
        DeleteFont(font);
        const uint32_t value = Dc->PixelValue(color);
        int set = 0;
        for (int32_t y = 0; y < Surface->Height(); y++) {
            for (int32_t x = 0; x < Surface->Width(); x++) {
                const uint32_t pixel = GetPixel(*Surface, x, y);
                if (pixel == 0)
                    continue;
                set++;
                ASSERT_EQ(pixel, value) << "at " << x << ", " << y;
            }
        }
        EXPECT_GT(set, 50);
    }
}

TEST_F(FontTest, AntialiasedTextBlendsEachChannel)
{
    // Red text over blue: every edge pixel is part red, the rest blue, nothing green.
    Dc->FillRect({0, 0, SurfaceWidth, SurfaceHeight}, 0xFF0000);
    TFont* font = CreateFont(Desc("DejaVu Sans", DefaultCharset, 24));
    Dc->SelectFont(font);
    Dc->SetBkMode(BkTransparent);
    Dc->SetTextColor(0x0000FF);
    ASSERT_TRUE(Dc->TextOut(10, 10, "Wave", 4));
    DeleteFont(font);
    int partial = 0, full = 0;
    for (int32_t y = 0; y < Surface->Height(); y++) {
        for (int32_t x = 0; x < Surface->Width(); x++) {
            const uint32_t pixel = GetPixel(*Surface, x, y);
            const uint32_t red = pixel >> 16, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            ASSERT_EQ(green, 0u);
            ASSERT_NEAR(double(red + blue), 255.0, 1.0) << "at " << x << ", " << y;
            partial += red > 0 && red < 255;
            full += red == 255;
        }
    }
    EXPECT_GT(partial, 20);
    EXPECT_GT(full, 20);
}

TEST_F(FontTest, BackgroundModes)
{
    const TFontDesc desc = Desc("Arial", AnsiCharset, 23);
    TFont* font = CreateFont(desc);
    Dc->SelectFont(font);
    Dc->SetTextColor(0xFFFFFF);
    Dc->SetBkColor(0x00FF00);

    // Transparent: only ink, over a background left as it was.
    Dc->FillRect({0, 0, SurfaceWidth, SurfaceHeight}, 0x0000FF);
    Dc->SetBkMode(BkTransparent);
    ASSERT_TRUE(Dc->TextOut(40, 30, "Hi there", 8));
    TBox ink = BoxOf(*Surface, 0xFF0000);
    ASSERT_GT(ink.Count, 0);
    for (int32_t y = 0; y < Surface->Height(); y++) {
        for (int32_t x = 0; x < Surface->Width(); x++)
            ASSERT_NE(GetPixel(*Surface, x, y), 0x00FF00u);
    }

    // Opaque: the whole cell, 23 px from the top, from the start of the line to the end of its
    // advance, which holds all the ink.
    Dc->FillRect({0, 0, SurfaceWidth, SurfaceHeight}, 0x0000FF);
    Dc->SetBkMode(BkOpaque);
    ASSERT_TRUE(Dc->TextOut(40, 30, "Hi there", 8));
    const TBox cell = BoxOf(*Surface, 0xFF0000);
    EXPECT_EQ(cell.Left, 40);
    EXPECT_EQ(cell.Top, 30);
    EXPECT_EQ(cell.Bottom, 30 + 23);
    EXPECT_GE(cell.Right, ink.Right);
    EXPECT_LE(cell.Right, ink.Right + 4);
    for (int32_t y = cell.Top; y < cell.Bottom; y++) {
        for (int32_t x = cell.Left; x < cell.Right; x++)
            ASSERT_NE(GetPixel(*Surface, x, y), 0xFF0000u) << "at " << x << ", " << y;
    }
    Dc->SelectFont(nullptr);
    DeleteFont(font);
}

TEST_F(FontTest, BytesThatDoNotDecodeDrawAsQuestionMarks)
{
    struct TCase {
        uint8_t CharSet;
        std::string Bad;
        std::string Shown;
    };
    const TCase cases[] = {
        {ShiftJisCharset, "A\x82", "A?"},           // a lead byte cut off by the end
        {ShiftJisCharset, "\xFF" "A", "?A"},        // no character at all
        {ShiftJisCharset, "\x82\xFF" "A", "??A"},   // a lead byte whose trail is no trail
        {ChineseBig5Charset, "A\xA4", "A?"},
        {AnsiCharset, "A\x81" "B", "A?B"},          // a hole in the code page
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shown);
        const TFontDesc desc = Desc("", c.CharSet, 20);
        const std::vector<uint8_t> bad = Image(desc, c.Bad, 30, 30, TaTop);
        EXPECT_EQ(bad, Image(desc, c.Shown, 30, 30, TaTop));
        EXPECT_GT(BoxOf(*Surface).Count, 0);
    }
}

TEST_F(FontTest, FaceNamesFindTheirStandIns)
{
    struct TCase {
        const char* Asked;
        const char* Installed;
        uint8_t CharSet;
        const char* Text;
    };
    // Text whose widths tell a fixed face from a proportional one and Latin faces apart.
    const TCase cases[] = {
        {"\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "IPAPGothic", ShiftJisCharset, "iiWW"},
        {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", "IPAGothic", ShiftJisCharset, "iiWW"},
        {"\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", "IPAGothic", DefaultCharset, "iiWW"},
        {"Arial", "Liberation Sans", AnsiCharset, "Rag"},
        {"arial", "Liberation Sans", DefaultCharset, "Rag"},
        {"No Such Face", "DejaVu Sans", AnsiCharset, "Rag"},
        {"", "DejaVu Sans", DefaultCharset, "Rag"},
        {"No Such Face", "IPAPGothic", ShiftJisCharset, "Rag\x93\xFA"},
        {"No Such Face", "WenQuanYi Zen Hei", ChineseBig5Charset, "Rag\xA4\xA4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Installed) + " for charset " + std::to_string(c.CharSet));
        const std::vector<uint8_t> asked = Image(Desc(c.Asked, c.CharSet, 24), c.Text, 30, 30, TaTop);
        EXPECT_EQ(asked, Image(Desc(c.Installed, c.CharSet, 24), c.Text, 30, 30, TaTop));
    }
    // And the stand-ins differ, or the table above would prove nothing.
    EXPECT_NE(Image(Desc("IPAGothic", ShiftJisCharset, 24), "iiWW", 30, 30, TaTop),
        Image(Desc("IPAPGothic", ShiftJisCharset, 24), "iiWW", 30, 30, TaTop));
    EXPECT_NE(Image(Desc("Liberation Sans", AnsiCharset, 24), "Rag", 30, 30, TaTop),
        Image(Desc("DejaVu Sans", AnsiCharset, 24), "Rag", 30, 30, TaTop));
}

TEST_F(FontTest, CharactersTheFaceLacksComeFromTheCharacterSetsFace)
{
    // Liberation Sans has no kanji: they are drawn as the Japanese default face draws them, on
    // the same baseline.
    const std::string kanji = "\x93\xFA\x96\x7B";
    const std::vector<uint8_t> own = Image(Desc("", ShiftJisCharset, 24), kanji, 30, 60, TaBaseline);
    EXPECT_EQ(Image(Desc("Arial", ShiftJisCharset, 24), kanji, 30, 60, TaBaseline), own);
    EXPECT_GT(BoxOf(*Surface).Count, 0);
}

TEST_F(FontTest, EscapementTurnsTheBaseline)
{
    TFontDesc desc = Desc("DejaVu Sans", AnsiCharset, 20);
    const TBox flat = Draw(desc, "HHHHHH", 100, 150, TaLeft | TaBaseline);
    // A quarter turn counter-clockwise: the line runs up from the reference point, its tops to
    // the left.
    desc.Escapement = 900;
    const TBox up = Draw(desc, "HHHHHH", 100, 150, TaLeft | TaBaseline);
    ASSERT_GT(up.Count, 0);
    EXPECT_NEAR(up.Height(), flat.Width(), 2);
    EXPECT_NEAR(up.Width(), flat.Height(), 2);
    EXPECT_LE(up.Right, 101);
    EXPECT_LE(up.Bottom, 151);
    EXPECT_GE(up.Bottom, 146);
    // Half a turn: upside down, running left.
    desc.Escapement = 1800;
    const TBox down = Draw(desc, "HHHHHH", 300, 100, TaLeft | TaBaseline);
    EXPECT_NEAR(down.Width(), flat.Width(), 2);
    EXPECT_LE(down.Right, 301);
    EXPECT_GE(down.Top, 99);
}

TEST_F(FontTest, UnderlineAndStrikeOutAreLinesOfTheTextColour)
{
    TFontDesc desc = Desc("DejaVu Sans", AnsiCharset, 24);
    desc.Quality = NonAntialiasedQuality;
    const TBox plain = Draw(desc, "nun", 50, 50, TaLeft | TaBaseline);
    desc.Underline = 1;
    const TBox under = Draw(desc, "nun", 50, 50, TaLeft | TaBaseline);
    // Below the baseline, where "nun" has no ink.
    EXPECT_GT(under.Bottom, plain.Bottom);
    EXPECT_EQ(GetPixel(*Surface, 55, under.Bottom - 1), 0xFFFFFFu);
    desc.Underline = 0;
    desc.StrikeOut = 1;
    Draw(desc, "nun", 50, 50, TaLeft | TaBaseline);
    // Through the middle of the x-height: a row of ink all the way across the gap between letters.
    int fullRows = 0;
    for (int32_t y = plain.Top; y < plain.Bottom; y++) {
        bool full = true;
        for (int32_t x = plain.Left + 1; x < plain.Right - 1; x++)
            full = full && GetPixel(*Surface, x, y) == 0xFFFFFFu;
        fullRows += full;
    }
    EXPECT_GE(fullRows, 1);
}

TEST_F(FontTest, TextOutsideTheSurfaceIsCut)
{
    // Padding at the end of each row, which no drawing may touch.
    Remake(PixelFormat565, 16);
    std::memset(Surface->Bits(), 0xA5, size_t(Surface->Pitch()) * size_t(Surface->Height()));
    const std::vector<uint8_t> before = Pixels();
    struct TCase {
        int32_t X, Y;
        uint32_t Align;
    };
    const TCase cases[] = {
        {-50, 50, TaLeft | TaTop},
        {SurfaceWidth - 20, 50, TaLeft | TaTop},
        {SurfaceWidth + 30, 50, TaLeft | TaTop},
        {100, -10, TaLeft | TaTop},
        {100, SurfaceHeight + 5, TaLeft | TaBottom},
        {100, SurfaceHeight - 5, TaLeft | TaTop},
        {INT32_MAX, INT32_MAX, TaRight | TaBottom},
        {INT32_MIN, INT32_MIN, TaLeft | TaTop},
    };
    TFont* font = CreateFont(Desc("", ShiftJisCharset, 40));
    Dc->SelectFont(font);
    Dc->SetBkMode(BkOpaque);
    Dc->SetBkColor(0x123456);
    const std::string text = "Wide line \x93\xFA\x96\x7B\x8C\xEA";
    for (const TCase& c : cases)
        EXPECT_TRUE(Dc->TextOut(c.X, c.Y, text.data(), int32_t(text.size())));
    Dc->SelectFont(nullptr);
    DeleteFont(font);
    const std::vector<uint8_t> after = Pixels();
    const size_t rowBytes = size_t(SurfaceWidth) * 2;
    bool drew = false;
    for (int32_t y = 0; y < SurfaceHeight; y++) {
        const size_t start = size_t(y) * size_t(Surface->Pitch());
        for (size_t i = rowBytes; i < size_t(Surface->Pitch()); i++)
            ASSERT_EQ(after[start + i], 0xA5) << "row " << y;
        for (size_t i = 0; i < rowBytes; i++)
            drew = drew || after[start + i] != before[start + i];
    }
    EXPECT_TRUE(drew);
    // The line cut at the left edge still shows its end.
    bool leftEdge = false;
    for (int32_t y = 50; y < 90; y++)
        leftEdge = leftEdge || GetPixel(*Surface, 0, y) != 0xA5A5u;
    EXPECT_TRUE(leftEdge);
}

TEST_F(FontTest, TheMemoryDisplayRecordsEachLine)
{
    Dc->SetTextColor(0x00FF8040);
    ASSERT_TRUE(Dc->TextOut(12, 34, "first", 5));
    Dc->SetTextColor(0x00000001);
    const char second[] = "\x93\xFA\0tail";
    ASSERT_TRUE(Dc->TextOut(-5, 600, second, 7));
    ASSERT_EQ(Record.TextDraws.size(), 2u);
    EXPECT_EQ(Record.TextDraws[0].X, 12);
    EXPECT_EQ(Record.TextDraws[0].Y, 34);
    EXPECT_EQ(Record.TextDraws[0].Color, 0x00FF8040u);
    EXPECT_EQ(Record.TextDraws[0].Text, "first");
    EXPECT_EQ(Record.TextDraws[1].X, -5);
    EXPECT_EQ(Record.TextDraws[1].Y, 600);
    EXPECT_EQ(Record.TextDraws[1].Color, 1u);
    EXPECT_EQ(Record.TextDraws[1].Text, std::string(second, 7));
    // Refused calls draw and record nothing.
    EXPECT_FALSE(Dc->TextOut(0, 0, "x", -1));
    EXPECT_FALSE(Dc->TextOut(0, 0, nullptr, 3));
    EXPECT_EQ(Record.TextDraws.size(), 2u);
}

TEST_F(FontTest, TextStateAndFontLifetime)
{
    // GDI's defaults: opaque, left and top, black on white, no font of its own.
    EXPECT_EQ(Dc->SetBkMode(BkTransparent), BkOpaque);
    EXPECT_EQ(Dc->SetBkMode(7), 0);
    EXPECT_EQ(Dc->SetBkMode(BkOpaque), BkTransparent);
    EXPECT_EQ(Dc->SetTextAlign(TaCenter | TaBaseline), TaLeft | TaTop);
    EXPECT_EQ(Dc->SetTextAlign(TaLeft), uint32_t(TaCenter | TaBaseline));
    EXPECT_EQ(Dc->SetTextColor(0x123456), 0u);
    EXPECT_EQ(Dc->SetBkColor(0), 0xFFFFFFu);

    // Without a font: the default one, which is DejaVu Sans at 16 for the default charset.
    Dc->SetTextColor(0xFFFFFF);
    Dc->SetBkMode(BkTransparent);
    Dc->SelectFont(nullptr);
    ASSERT_TRUE(Dc->TextOut(20, 20, "Default", 7));
    const std::vector<uint8_t> unselected = Pixels();
    EXPECT_EQ(Image(Desc("DejaVu Sans", DefaultCharset, 16), "Default", 20, 20, TaLeft), unselected);

    TFont* a = CreateFont(Desc("Arial", AnsiCharset, 30));
    TFont* b = CreateFont(Desc("", ShiftJisCharset, 12));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Dc->SelectFont(a), nullptr);
    EXPECT_EQ(Dc->SelectFont(b), a);
    // Deleted while selected, deleted twice, or never made: nothing breaks.
    DeleteFont(b);
    DeleteFont(b);
    DeleteFont(nullptr);
    Clear();
    EXPECT_TRUE(Dc->TextOut(20, 20, "Default", 7));
    Dc->SelectFont(nullptr);
    DeleteFont(a);

    // Arguments no font has: a size is found all the same and drawing stays in the surface.
    TFontDesc odd;
    odd.Height = INT32_MIN;
    odd.Width = INT32_MIN;
    odd.Escapement = INT32_MIN;
    odd.Weight = INT32_MAX;
    odd.Italic = 255;
    odd.CharSet = 200;
    odd.Face = std::string("\xFF\x00\x82", 3);
    TFont* font = CreateFont(odd);
    ASSERT_NE(font, nullptr);
    Dc->SelectFont(font);
    EXPECT_TRUE(Dc->TextOut(10, 10, "Odd", 3));
    Dc->SelectFont(nullptr);
    DeleteFont(font);
}

} // namespace
