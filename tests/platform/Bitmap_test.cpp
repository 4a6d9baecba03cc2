/*
 * Builds BMP files byte by byte, loads them into bitmaps and compares the pixels, then damages the
 * same files to see them refused. BmpFile makes a valid file, Patched overwrites single header
 * fields in it, and Row fetches a line of the loaded picture for comparison. Loaded pictures have
 * 24 bits with blue first and the top row at index 0, whatever the file held. The last tests work
 * on bitmaps in memory: sizing, the default palette and the conversion from 8 bits.
 */
#include "platform/Bitmap.h"

#include "support/Tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <string>
#include <vector>

namespace {

// Low byte first, as BMP stores its numbers; bits above the lower 16 are dropped.
void Put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A BMP file with its rows as stored: bottom row first, each padded to four bytes. palette holds
// 0x00RRGGBB colours and is written only at 8 bits.
std::string BmpFile(int32_t width, uint32_t bits, const std::vector<std::vector<uint8_t>>& storedRows,
    const std::vector<uint32_t>& palette = {})
{
    // Rounds up to a multiple of four: three pixels at 24 bits take 9 bytes and are stored in 12,
    // three at 8 bits take 3 and are stored in 4.
    const uint32_t rowBytes = (uint32_t(width) * bits / 8 + 3) & ~3u;
    const uint32_t paletteBytes = uint32_t(palette.size()) * 4;
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette, so
    // four colours put them at 54 + 16 = 70.
    const uint32_t offset = 14 + 40 + paletteBytes;
    const uint32_t imageBytes = rowBytes * uint32_t(storedRows.size());
    std::string out = "BM";
    Put32(out, offset + imageBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    // A positive height tells the reader that the bottom row comes first.
    Put32(out, uint32_t(storedRows.size()));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, uint32_t(palette.size()));
    Put32(out, 0);
    for (uint32_t c : palette) {
        out += char(c & 0xFF);
        out += char((c >> 8) & 0xFF);
        out += char((c >> 16) & 0xFF);
        out += char(0);
    }
    for (const std::vector<uint8_t>& row : storedRows) {
        std::string padded(row.begin(), row.end());
        // The filler is not zero, so padding taken for pixels would show up in the comparisons.
        padded.resize(rowBytes, char(0x77));
        out += padded;
    }
    return out;
}

// Takes Pitch() bytes, so the comparisons also rely on rows without padding in memory; the tests
// check the pitch first or expect an exact length.
std::vector<uint8_t> Row(const TBitmap& b, int32_t y)
{
    return std::vector<uint8_t>(b.ScanLine(y), b.ScanLine(y) + b.Pitch());
}

// Three pixels a row, so that the file pads each row.
const std::vector<std::vector<uint8_t>> StoredRows24 = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9},
    {11, 12, 13, 14, 15, 16, 17, 18, 19},
};

TEST(BitmapTest, Loads24BitsTopRowFirst)
{
    TTempFolder folder;
    folder.Write("a.bmp", BmpFile(3, 24, StoredRows24));
    TBitmap b;
    ASSERT_TRUE(b.LoadFromFile(folder.File("a.bmp")));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    ASSERT_EQ(b.Pitch(), 9);
    EXPECT_EQ(Row(b, 0), StoredRows24[1]);
    EXPECT_EQ(Row(b, 1), StoredRows24[0]);
    // Pixel 2 begins at byte 2 * 3 = 6 of the top row, which is the second stored one: 17, 18, 19
    // in the order blue, green, red.
    uint8_t blue, green, red;
    b.PixelColor(2, 0, blue, green, red);
    EXPECT_EQ(blue, 17);
    EXPECT_EQ(green, 18);
    EXPECT_EQ(red, 19);
}

TEST(BitmapTest, Loads8BitsThroughThePalette)
{
    TTempFolder folder;
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x123456};
    folder.Write("p.bmp", BmpFile(3, 8, {{3, 2, 1}, {0, 1, 3}}, palette));
    TBitmap b;
    ASSERT_TRUE(b.LoadFromFile(folder.File("p.bmp")));
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    // The top row holds the indices 0, 1, 3. Index 3 is 0x123456 and comes out as 0x56, 0x34,
    // 0x12, since the loaded pixels have blue first.
    EXPECT_EQ(Row(b, 0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0xFF, 0x56, 0x34, 0x12}));
    EXPECT_EQ(Row(b, 1), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0, 0xFF, 0, 0, 0, 0xFF}));
}

TEST(BitmapTest, FailedLoadsLeaveTheBitmapAsItWas)
{
    TTempFolder folder;
    const std::string whole = BmpFile(3, 24, StoredRows24);
    // The whole file has 54 + 24 = 78 bytes. Losing five takes the three padding bytes and two
    // real pixel bytes of the last row; the 30 bytes of the next file end inside the info header.
    folder.Write("cut.bmp", whole.substr(0, whole.size() - 5));
    folder.Write("header.bmp", whole.substr(0, 30));
    folder.Write("text.bmp", "not a picture at all, though long enough to hold a header of one");
    // A real file, only too wide to be one of ours.
    folder.Write("wide.bmp", BmpFile(16385, 24, {std::vector<uint8_t>(16385 * 3, 9)}));
    for (const char* name : {"missing.bmp", "cut.bmp", "header.bmp", "text.bmp", "wide.bmp"}) {
        SCOPED_TRACE(name);
        TBitmap b;
        // A size, format and pixel that none of the files would give, so a load that fails halfway
        // but has already changed something is caught.
        b.SetSize(2, 2, pf8bit);
        b.ScanLine(1)[1] = 7;
        b.Palette[7] = 0xABCDEF;
        EXPECT_FALSE(b.LoadFromFile(folder.File(name)));
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.Height(), 2);
        EXPECT_EQ(b.PixelFormat(), pf8bit);
        EXPECT_EQ(b.Pitch(), 2);
        EXPECT_EQ(Row(b, 1), (std::vector<uint8_t>{0, 7}));
    }
}

// The file with a little-endian value written over its bytes at offset.
std::string Patched(std::string file, size_t offset, uint32_t value, int bytes = 4)
{
    char little[4];
    for (int i = 0; i < 4; i++)
        little[i] = char((value >> (8 * i)) & 0xFF);
    // Replaces as many bytes as it removes, so the file keeps its length. Two bytes are needed for
    // the bit depth: four would run from offset 28 into the compression field at 30.
    return file.replace(offset, size_t(bytes), little, size_t(bytes));
}

// Offsets in the file header and the 40-byte info header.
const size_t DataOffsetAt = 10, WidthAt = 18, HeightAt = 22, BitsAt = 28, CompressionAt = 30, ColorsAt = 46;

std::string Fixture(const std::string& name)
{
    // A fixture that cannot be opened yields an empty string, which the size check in the test
    // below turns into a failure.
    std::ifstream in(std::string(LMV_SOURCE_DIR) + "/../shared/fixtures/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(BitmapTest, RefusesHeadersThatClaimMoreThanTheFileHolds)
{
    const std::string plain = BmpFile(3, 24, StoredRows24);
    const std::vector<uint32_t> grey = {0x000000, 0x808080, 0xFFFFFF, 0x404040};
    const std::string paletted = BmpFile(3, 8, {{3, 2, 1}, {0, 1, 3}}, grey);
    // An 8-bit run-length picture: two rows of three pixels, then the end of the picture.
    std::string runs = Patched(paletted, CompressionAt, 1);
    // Cuts off the plain pixels behind the four-colour palette. The codes that follow are three
    // pixels of index 1, end of line, three of index 2, end of picture; the explicit length is
    // needed because they contain zero bytes.
    runs.resize(14 + 40 + 16);
    runs += std::string("\x03\x01\x00\x00\x03\x02\x00\x01", 8);
    // The plain and the paletted file both have 78 bytes. Three rows of 12 would need 54 + 36 =
    // 90, and 256 colours would need 54 + 1024 = 1078. Run-length data can be far shorter than its
    // picture, so the 16384 x 16384 case has to be refused by the picture's own size and not by
    // the file's.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"16000 x 16000 in a few bytes", Patched(Patched(plain, WidthAt, 16000), HeightAt, 16000)},
        {"rows past the end", Patched(plain, HeightAt, 3)},
        {"data offset past the end", Patched(plain, DataOffsetAt, uint32_t(plain.size()))},
        {"each side allowed, the picture too large", Patched(Patched(runs, WidthAt, 16384), HeightAt, 16384)},
        {"more colours than 8 bits index", Patched(paletted, ColorsAt, 257)},
        {"a palette past the end", Patched(paletted, ColorsAt, 256)},
        {"24 bits run-length coded", Patched(runs, BitsAt, 24, 2)},
        {"a depth no file has", Patched(plain, BitsAt, 7, 2)},
        {"a compression SDL does not read", Patched(plain, CompressionAt, 4)},
        {"an info header of 20 bytes", Patched(plain, 14, 20)},
        {"fixture oversized-claim.bmp", Fixture("oversized-claim.bmp")},
        {"fixture huge-claim.bmp", Fixture("huge-claim.bmp")},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Anything this short would be refused for lacking its headers, and the case would pass
        // without testing its claim.
        ASSERT_GT(c.file.size(), 54u);
        folder.Write("claim.bmp", c.file);
        TBitmap b;
        EXPECT_FALSE(b.LoadFromFile(folder.File("claim.bmp")));
        EXPECT_EQ(b.Width(), 0);
    }

    // What the checks must let through: rows stored from the top, run-length data shorter
    // than the picture.
    folder.Write("top.bmp", Patched(plain, HeightAt, uint32_t(-2)));
    TBitmap top;
    ASSERT_TRUE(top.LoadFromFile(folder.File("top.bmp")));
    EXPECT_EQ(Row(top, 0), StoredRows24[0]);
    folder.Write("runs.bmp", runs);
    TBitmap coded;
    ASSERT_TRUE(coded.LoadFromFile(folder.File("runs.bmp")));
    ASSERT_EQ(coded.Height(), 2);
    // The first run is the bottom row: index 1 is 0x808080, and index 2 of the row above it is
    // white.
    EXPECT_EQ(Row(coded, 1), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}));
    EXPECT_EQ(Row(coded, 0), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(BitmapTest, SetSizeGivesABlackPicture)
{
    TBitmap b;
    b.SetSize(3, 2, pf24bit);
    EXPECT_EQ(b.Pitch(), 9);
    EXPECT_EQ(Row(b, 1), std::vector<uint8_t>(9, 0));
    // Dirties the old pixels, so that the next SetSize is seen to clear them and not merely to
    // reinterpret them.
    b.ScanLine(0)[4] = 1;
    b.SetSize(5, 2, pf8bit);
    EXPECT_EQ(b.Pitch(), 5);
    EXPECT_EQ(Row(b, 0), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(b.Palette[0], 0u);
    // The default palette is a grey ramp, entry i being i * 0x010101; 128 gives 0x808080.
    EXPECT_EQ(b.Palette[1], 0x010101u);
    EXPECT_EQ(b.Palette[128], 0x808080u);
    EXPECT_EQ(b.Palette[255], 0xFFFFFFu);
    // Negative sides count as zero and leave an empty picture.
    b.SetSize(-3, -1, pf24bit);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    // Outside the picture reads as black rather than past the pixels.
    uint8_t blue = 1, green = 1, red = 1;
    b.PixelColor(0, 0, blue, green, red);
    EXPECT_EQ(blue + green + red, 0);
}

TEST(BitmapTest, ConvertTo24GoesThroughThePalette)
{
    TBitmap b;
    b.SetSize(3, 2, pf8bit);
    b.Palette[5] = 0x00AABBCC;
    b.ScanLine(0)[1] = 5;
    b.ScanLine(1)[2] = 9;  // still the grey ramp
    b.ConvertTo24();
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    ASSERT_EQ(b.Pitch(), 9);
    EXPECT_EQ(Row(b, 0), (std::vector<uint8_t>{0, 0, 0, 0xCC, 0xBB, 0xAA, 0, 0, 0}));
    EXPECT_EQ(Row(b, 1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 9, 9, 9}));
    // Makes a second conversion visible: if ConvertTo24 ran the 24-bit data through the palette
    // again, the zero bytes would turn white. On a 24-bit bitmap it has to do nothing.
    b.Palette[0] = 0xFFFFFF;
    b.ConvertTo24();
    EXPECT_EQ(Row(b, 0), (std::vector<uint8_t>{0, 0, 0, 0xCC, 0xBB, 0xAA, 0, 0, 0}));
}

} // namespace
