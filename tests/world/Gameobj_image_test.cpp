/*
 * Writes small pictures into a temporary "bmp" folder, loads them through World->LoadImage and
 * compares the pixels of the resulting display slots with values worked out by hand. An image with
 * extra copies or frames fills consecutive slots, and LoadImage returns the first, so tests reach
 * the rest by adding to that number. Slots and the image cache last until ReleaseImages, which is
 * why tests that load one name twice with different flags call it in between. JPEG input is
 * encoded here with libjpeg, and the last test calls the JPEG reader directly, without a world or
 * display.
 */
#include "world/Gameobj.h"

#include "platform/Bitmap.h"
#include "platform/Jpeg.h"
#include "platform/Surface.h"
#include "shell/Ddrawobj.h"
#include "shell/Globals.h"
#include "support/Bmpfile.h"
#include "support/Tempfolder.h"
#include "support/Worlddisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace {

// A picture whose every pixel differs: blue 10 * y + x + 1.
std::vector<std::vector<TPixel>> NumberedRows(int32_t width, int32_t height)
{
    // Distinct values hold for widths up to 10 and while 10 * y + x + 1 fits in a byte; a 4 x 4
    // picture runs from 1 to 34. Green and red are constant, so a misplaced pixel shows in blue
    // alone.
    std::vector<std::vector<TPixel>> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            rows[size_t(y)].push_back({uint8_t(10 * y + x + 1), 7, 9});
    return rows;
}

// Best quality and no chroma subsampling, so that flat 8 x 8 blocks decode within a few levels.
void WriteJpeg(const std::string& path, int32_t width, int32_t height, const std::vector<TPixel>& pixels)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only. The calling test goes on and then fails when
    // it loads the file that was not written.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, because libjpeg reports even
    // creation errors through it. The standard handler ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space, so that is set first. They also overwrite quality and
    // sampling factors, so both of those are set afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // By default libjpeg halves the chroma resolution in both directions, which would mix the
    // colours of neighbouring 8 x 8 blocks. Factors of 1 keep chroma at full size.
    for (int c = 0; c < info.num_components; c++) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline, so it serves as both loop counter and source
    // row; the loop body must not change it.
    while (info.next_scanline < info.image_height) {
        for (int32_t x = 0; x < width; x++) {
            const TPixel& p = pixels[size_t(info.next_scanline) * size_t(width) + size_t(x)];
            row[size_t(x) * 3] = p.B;
            row[size_t(x) * 3 + 1] = p.G;
            row[size_t(x) * 3 + 2] = p.R;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes out the buffered data and the end of the image, so it has to come before
    // the file is closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

// Three 8 x 8 blocks: near black, light grey, and red that is dark in blue and green only.
const TPixel JpegBlocks[3] = {{10, 10, 10}, {200, 200, 200}, {10, 10, 200}};

void WriteBlocksJpeg(const std::string& path)
{
    std::vector<TPixel> pixels;
    // Pixels are appended row by row, the order WriteJpeg indexes them in. The integer division x
    // / 8 turns columns 0-7, 8-15 and 16-23 into blocks 0, 1 and 2.
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 24; x++)
            pixels.push_back(JpegBlocks[x / 8]);
    WriteJpeg(path, 24, 8, pixels);
}

bool Near(const TPixel& a, const TPixel& b, int tolerance)
{
    return std::abs(a.B - b.B) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.R - b.R) <= tolerance;
}

// A display showing 24-bit surfaces, so that pixels read back exactly; the current folder is the
// temporary folder while a test runs, as "bmp\" is relative to it.
class ImageTest : public TWorldDisplayTest {
protected:
    // Set in the constructor because the base SetUp runs later and must already find the 24-bit
    // format.
    ImageTest() { Desktop = PixelFormat888; }

    void SetUp() override
    {
        TWorldDisplayTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Stopping here leaves
        // SavedFolder empty, which tells TearDown that the current folder was not changed.
        if (HasFatalFailure())
            return;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        SavedFolder = cwd;
        ASSERT_EQ(chdir(Folder.Path.c_str()), 0);
        ASSERT_TRUE(std::filesystem::create_directory(Folder.File("bmp")));
    }

    void TearDown() override
    {
        // The old folder is restored before the base class cleans up, so the process is no longer
        // inside the temporary folder by then.
        if (!SavedFolder.empty()) {
            EXPECT_EQ(chdir(SavedFolder.c_str()), 0);
        }
        TWorldDisplayTest::TearDown();
    }

    void Write(const std::string& name, const std::string& bytes) { Folder.Write("bmp/" + name, bytes); }

    // The last two values change meaning with the kind of image: for an empty name and for
    // drawings they are width and height, for bitmaps a count of frames and a tint, and for JPEGs
    // the colour is a darkness limit.
    int32_t Load(const std::string& name, uint8_t flags, int32_t count, int32_t color)
    {
        TImageLoadInfo info = {flags, count, color};
        return World->LoadImage(name, &info);
    }

    TPixel Pixel(int32_t id, int32_t x, int32_t y)
    {
        TSurface* surface = Display->Slots[id];
        // Rows are stepped by the pitch, since a surface row may be longer than its visible
        // pixels. Reading three bytes as blue, green and red relies on the 24-bit format chosen in
        // the constructor.
        const uint8_t* at = surface->Bits() + size_t(y) * size_t(surface->Pitch()) + size_t(x) * surface->BytesPerPixel();
        return {at[0], at[1], at[2]};
    }

    // All pixels of a surface, top row first.
    std::vector<std::vector<TPixel>> Pixels(int32_t id)
    {
        std::vector<std::vector<TPixel>> rows(size_t(Display->SlotHeight(id)));
        for (int32_t y = 0; y < Display->SlotHeight(id); y++)
            for (int32_t x = 0; x < Display->SlotWidth(id); x++)
                rows[size_t(y)].push_back(Pixel(id, x, y));
        return rows;
    }

    void ExpectSolid(int32_t id, int32_t width, int32_t height, TPixel color)
    {
        // The size is checked first, so a wrong size is reported as such and not as a large pixel
        // difference.
        ASSERT_EQ(Display->SlotWidth(id), width);
        ASSERT_EQ(Display->SlotHeight(id), height);
        EXPECT_EQ(Pixels(id), std::vector<std::vector<TPixel>>(size_t(height), std::vector<TPixel>(size_t(width), color)));
    }

    std::string SavedFolder;
};

const TPixel White = {255, 255, 255};
const TPixel Black = {0, 0, 0};

TEST_F(ImageTest, CacheKeysOnNameAndColour)
{
    Write("seed.bmp", SolidBmp(2, 2, {100, 100, 100}));
    const int32_t first = Load("seed.bmp", 0, 0, 0);
    EXPECT_EQ(Display->SlotCount, 1);
    // Flags and count are not part of the key.
    EXPECT_EQ(Load("seed.bmp", 0x40, 5, 0), first);
    EXPECT_EQ(Display->SlotCount, 1);
    // The key is the name followed directly by the colour in decimal, so colour 0 gives
    // "seed.bmp0".
    EXPECT_EQ(World->ImageCache.count("seed.bmp0"), 1u);

    const int32_t tinted = Load("seed.bmp", 0, 0, 15794020);
    EXPECT_NE(tinted, first);
    EXPECT_EQ(Display->SlotCount, 2);
    EXPECT_EQ(World->ImageCache.at("seed.bmp15794020"), tinted);

    World->ReleaseImages();
    EXPECT_EQ(Display->SlotCount, 0);
    EXPECT_TRUE(World->ImageCache.empty());
    EXPECT_EQ(Load("seed.bmp", 0, 0, 0), 0);
    EXPECT_EQ(Display->SlotCount, 1);
}

TEST_F(ImageTest, EmptyNameMakesANewBlankSurfaceEachTime)
{
    const int32_t a = Load("", 0, 64, 32);
    const int32_t b = Load("", 0, 64, 32);
    EXPECT_NE(a, b);
    EXPECT_EQ(Display->SlotCount, 2);
    ExpectSolid(a, 64, 32, Black);
    ExpectSolid(b, 64, 32, Black);
}

TEST_F(ImageTest, BlankSurfacesWithoutAreaAreRefused)
{
    // This surface takes slot 0. A refused load also returns 0, so the unchanged SlotCount is what
    // shows that nothing was added.
    Load("", 0, 4, 4);
    struct Case {
        int32_t count, color;
    };
    // Two negative sizes have a positive product, so the last case needs width and height to be
    // checked one by one.
    for (Case c : {Case{0, 32}, Case{64, 0}, Case{-5, 32}, Case{64, -1}, Case{INT32_MIN, INT32_MIN}}) {
        EXPECT_EQ(Load("", 0, c.count, c.color), 0) << c.count << " x " << c.color;
        EXPECT_EQ(Display->SlotCount, 1) << c.count << " x " << c.color;
    }
}

TEST_F(ImageTest, DrawingsAreDrawnIntoSurfacesOfTheRequestedSize)
{
    // A red triangle: (10,10), (50,10), (50,40), two straight segments.
    const unsigned char triangle[] = {
        0x53, 0x4E, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x20, 0x41, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x48, 0x42,
        0x00, 0x00, 0x20, 0x42, 0x01, 0xFF, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
    };
    // The explicit size is needed because the data contains zero bytes, at which a plain C string
    // would end.
    Write("tri.sng", std::string(reinterpret_cast<const char*>(triangle), sizeof(triangle)));
    int32_t id = Load("tri.sng", 0, 64, 64);
    EXPECT_EQ(Display->SlotWidth(id), 64);
    // (30,10) lies on the top edge. The line from (10,10) to (50,40) passes x = 30 at y = 25, so
    // (30,30) is outside the triangle.
    EXPECT_EQ(Pixel(id, 30, 10).R, 255);
    EXPECT_EQ(Pixel(id, 30, 30).R, 0);

    // What cannot be read leaves a black surface.
    Write("logo.sng", "not a drawing");
    ExpectSolid(Load("logo.sng", 0, 16, 8), 16, 8, Black);
    ExpectSolid(Load("missing.sng", 0, 3, 5), 3, 5, Black);
}

TEST_F(ImageTest, MissingBitmapIsEightByEightWhite)
{
    ExpectSolid(Load("nothere.bmp", 0, 0, 0), 8, 8, White);
    Write("broken.bmp", "BM not really");
    ExpectSolid(Load("broken.bmp", 0x20, 0, 0), 8, 8, White);
    // Flag 0x20 adds a mirrored copy in the next slot, and the white square used for an unreadable
    // file gets one too.
    ExpectSolid(1 + Load("broken.bmp", 0x20, 0, 0), 8, 8, White);
}

TEST_F(ImageTest, NumberedSeriesReadsBasePlusZeroPlusIndex)
{
    // Index 10 is written as "x010.bmp", with blue 11. Number 5 is left out to show that a gap
    // yields a white square and does not shift the later frames.
    for (int j = 0; j <= 10; j++) {
        if (j != 5)
            Write("x0" + std::to_string(j) + ".bmp", SolidBmp(2, 1, {uint8_t(j + 1), 0, 0}));
    }
    // Would be frame 10 under a two-digit numbering.
    Write("x10.bmp", SolidBmp(2, 1, {99, 0, 0}));
    const int32_t first = Load("x.bmp", 1, 11, 0);
    EXPECT_EQ(Display->SlotCount, 11);
    for (int j = 0; j <= 10; j++) {
        if (j == 5)
            ExpectSolid(first + j, 8, 8, White);
        else
            ExpectSolid(first + j, 2, 1, {uint8_t(j + 1), 0, 0});
    }
}

TEST_F(ImageTest, SeriesTakesNoTint)
{
    Write("s00.bmp", SolidBmp(1, 1, {127, 127, 127}));
    // Grey 127 with colour 255 would become pure red if the tint were applied, as the first case
    // of the next test shows.
    ExpectSolid(Load("s.bmp", 1, 1, 255), 1, 1, {127, 127, 127});
}

TEST_F(ImageTest, TintMakesGreyAShadeOfTheColour)
{
    struct Case {
        uint8_t blue;
        int32_t color;
        TPixel tinted;
    };
    // Level 127 gives the colour itself, lower levels fade to black and higher ones to white. For
    // colour 255, level 64 is about half of 127 and gives red 129; level 200 is 73 of the 128
    // steps towards white, which lifts blue and green to 145.
    const Case cases[] = {
        {127, 255, {0, 0, 255}},
        {255, 255, {255, 255, 255}},
        {0, 255, {0, 0, 0}},
        {64, 255, {0, 0, 129}},
        {200, 255, {145, 145, 255}},
        // The colour's high byte is blue.
        {127, 0xFF0000, {255, 0, 0}},
        {1, 0x808080, {2, 2, 2}},
    };
    std::vector<TPixel> row;
    for (const Case& c : cases)
        row.push_back({c.blue, uint8_t(c.blue == 0 ? 0 : 3), 0});
    int n = 0;
    for (const Case& c : cases) {
        // Five cases share colour 255, so with a single file name the cache would return the first
        // of them again.
        const std::string name = "t" + std::to_string(n) + ".bmp";
        Write(name, BmpFile({{row[size_t(n)]}}));
        EXPECT_EQ(Pixel(Load(name, 0, 0, c.color), 0, 0), c.tinted) << int(c.blue) << " " << c.color;
        n++;
    }
}

TEST_F(ImageTest, MirrorFlipAndTurnCopiesFollowThePicture)
{
    const std::vector<std::vector<TPixel>> source = NumberedRows(3, 2);
    Write("p.bmp", BmpFile(source));
    // Mirroring columns turns the first row 1 2 3 into 3 2 1; mirroring rows puts 11 12 13 on top.
    // Both together are a half turn.
    auto transformed = [&](bool columns, bool rows) {
        std::vector<std::vector<TPixel>> out = source;
        for (int32_t y = 0; y < 2; y++)
            for (int32_t x = 0; x < 3; x++)
                out[size_t(y)][size_t(x)] = source[size_t(rows ? 1 - y : y)][size_t(columns ? 2 - x : x)];
        return out;
    };

    const int32_t first = Load("p.bmp", 0x60, 0, 0);
    EXPECT_EQ(Display->SlotCount, 3);
    EXPECT_EQ(Pixels(first), source);
    EXPECT_EQ(Pixels(first + 1), transformed(true, false));
    EXPECT_EQ(Pixels(first + 2), transformed(false, true));

    // Flags are not part of the cache key, so without this release the next load would return the
    // three old slots.
    World->ReleaseImages();
    const int32_t again = Load("p.bmp", 0xA0, 0, 0);
    EXPECT_EQ(Display->SlotCount, 3);
    EXPECT_EQ(Pixels(again + 1), transformed(true, false));
    EXPECT_EQ(Pixels(again + 2), transformed(true, true));
}

TEST_F(ImageTest, RotationsGiveCountConsecutiveFrames)
{
    Write("r.bmp", BmpFile(NumberedRows(4, 4)));
    // With 0x10 set, bit 1 does not ask for a numbered series: "r.bmp" itself is read. The count
    // of 8 includes the unturned first frame.
    const int32_t first = Load("r.bmp", 0x11, 8, 0);
    EXPECT_EQ(Display->SlotCount, 8);
    for (int32_t l = 0; l < 8; l++)
        EXPECT_EQ(Display->SlotWidth(first + l), 4) << l;
    EXPECT_EQ(Pixels(first), NumberedRows(4, 4));

    World->ReleaseImages();
    // A quarter turn of a 4 x 4 picture: centre 192, cos 0, sin 127 in 1/128, which puts
    // source (m, 3 - i) at (i, m).
    const int32_t quarter = Load("r.bmp", 0x50, 4, 0);
    EXPECT_EQ(Display->SlotCount, 5);
    const std::vector<std::vector<TPixel>> source = NumberedRows(4, 4);
    std::vector<std::vector<TPixel>> expected = source;
    for (int32_t m = 0; m < 4; m++)
        for (int32_t i = 0; i < 4; i++)
            expected[size_t(m)][size_t(i)] = source[size_t(3 - i)][size_t(m)];
    // The top row of the turned picture is 31 21 11 1, the left column of the source read upwards.
    EXPECT_EQ(Pixels(quarter + 1), expected);
    // The flip comes after the rotations.
    std::vector<std::vector<TPixel>> flipped(source.rbegin(), source.rend());
    // Four rotation frames come first, then the flipped copy, made from the unturned picture and
    // not from the last rotation.
    EXPECT_EQ(Pixels(quarter + 4), flipped);
}

TEST_F(ImageTest, RotationsStopAtTheLastSlot)
{
    Write("r.bmp", BmpFile(NumberedRows(2, 2)));
    Load("r.bmp", 0x10, 1000000, 0);
    EXPECT_EQ(Display->SlotCount, SlotCapacity);
}

TEST_F(ImageTest, JpegDarknessBlackensPixelsDarkInEveryChannel)
{
    WriteBlocksJpeg(Folder.File("bmp/back.jpg"));
    // The slot count stays at 1 although 0x40 is set: a JPEG gets no flipped copy.
    const int32_t plain = Load("back.jpg", 0x40, 0, 0);
    EXPECT_EQ(Display->SlotCount, 1);
    ASSERT_EQ(Display->SlotWidth(plain), 24);
    ASSERT_EQ(Display->SlotHeight(plain), 8);
    for (int32_t b = 0; b < 3; b++)
        EXPECT_TRUE(Near(Pixel(plain, b * 8 + 3, 4), JpegBlocks[b], 4)) << Pixel(plain, b * 8 + 3, 4);

    // 1315860 is 0x141414, a limit of 20 per channel. The first block has 10 everywhere and turns
    // black, while the red block keeps its colour because its red is 200. The new colour is also a
    // new cache key, so the file is loaded again.
    const int32_t dark = Load("back.jpg", 0, 0, 1315860);
    for (int32_t y = 0; y < 8; y++) {
        for (int32_t x = 0; x < 8; x++)
            EXPECT_EQ(Pixel(dark, x, y), Black) << x << "," << y;
    }
    EXPECT_TRUE(Near(Pixel(dark, 11, 4), JpegBlocks[1], 4));
    EXPECT_TRUE(Near(Pixel(dark, 19, 4), JpegBlocks[2], 4)) << Pixel(dark, 19, 4);
}

TEST_F(ImageTest, BadJpegIsEightByEightWhite)
{
    ExpectSolid(Load("none.jpg", 0, 0, 0), 8, 8, White);
    Write("junk.jpg", std::string("\xFF\xD8\xFF\xE0 junk", 9));
    ExpectSolid(Load("junk.jpg", 0, 0, 1315860), 8, 8, White);
}

TEST(ImageJpegTest, DamagedFilesFailAndLeaveTheBitmap)
{
    TTempFolder folder;
    WriteBlocksJpeg(folder.File("good.jpg"));
    const std::string good = folder.Read("good.jpg");
    TBitmap bitmap;
    ASSERT_TRUE(LoadJpegFile(folder.File("good.jpg"), bitmap));
    EXPECT_EQ(bitmap.Width(), 24);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);

    for (size_t cut : {size_t(0), size_t(2), size_t(20), good.size() / 2}) {
        folder.Write("bad.jpg", good.substr(0, cut));
        TBitmap kept;
        // The size and format differ from those of the good picture, so a bitmap touched before
        // the failure would show. The reader has to return false here, whereas libjpeg's standard
        // error handler would end the test process.
        kept.SetSize(3, 2, pf8bit);
        EXPECT_FALSE(LoadJpegFile(folder.File("bad.jpg"), kept)) << cut;
        EXPECT_EQ(kept.Width(), 3);
        EXPECT_EQ(kept.PixelFormat(), pf8bit);
    }
    EXPECT_FALSE(LoadJpegFile(folder.File("absent.jpg"), bitmap));
}

}  // namespace
