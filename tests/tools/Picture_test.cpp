/*
 * Builds tiny SVG and generated pictures in a scratch folder, reads the results back and checks
 * bytes or pixels. Most tests describe a picture with Entry, then call Build for the raw file or
 * BuildImage for decoded pixels; the icon tests call RenderIcon directly and load its PNG with
 * cairo. Errors travel as strings, an empty one meaning success. Sources have to be written into a
 * test's TScratch before the build, and the folder with everything built in it goes when that
 * object is destroyed.
 */
#include "Bmpfile.h"
#include "Builders.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// A scratch content folder that disappears with the test.
struct TScratch {
    // Empty when the folder could not be created, which the icon tests check before they use it.
    std::string Dir;
    TScratch()
    {
        Dir = testing::TempDir() + "picture_test_XXXXXX";
        // mkdtemp puts the unique name over the X's in the string's own buffer, so Dir holds the
        // final path afterwards.
        if (!mkdtemp(&Dir[0]))
            Dir.clear();
    }
    ~TScratch()
    {
        // With an error code remove_all reports file system failures instead of throwing them out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The unnamed stream closes at the end of the statement, so the text is on disk before a
        // builder opens it.
        std::ofstream(Dir + "/" + name, std::ios::binary) << text;
    }
};

// Gives the document a viewBox but no width or height, so the pixel size comes from the entry
// alone. Where both sizes agree, one SVG unit is one pixel and the rectangles in the tests can be
// read as pixel columns and rows.
std::string Svg(int width, int height, const std::string& body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "'>" + body + "</svg>";
}

TManifestEntry Entry(const std::string& kind, const std::string& output, int width, int height,
                     const std::string& source, const std::map<std::string, std::string>& options = {})
{
    TManifestEntry entry;
    entry.Kind = kind;
    entry.Output = output;
    entry.Width = width;
    entry.Height = height;
    entry.Source = source;
    entry.Options = options;
    return entry;
}

// Builds the entry into the scratch folder; answers the builder's error.
std::string Build(const TScratch& scratch, const TManifestEntry& entry, std::string* bytes = nullptr)
{
    TBuildContext context;
    context.ContentDir = scratch.Dir;
    context.OutPath = scratch.Dir + "/" + entry.Output;
    // Kinds other than "drawn" go to BuildPicture. The file is read back only after a success, so
    // on an error the caller's bytes stay as they were.
    const std::string error =
        entry.Kind == "drawn" ? BuildDrawn(context, entry) : BuildPicture(context, entry);
    if (error.empty() && bytes)
        ReadFileBytes(context.OutPath, *bytes);
    return error;
}

// Build plus decoding. The output's ending picks the decoder, .jpg or otherwise BMP, and a build
// error is returned before the image is touched.
std::string BuildImage(const TScratch& scratch, const TManifestEntry& entry, TRgbImage& image)
{
    std::string bytes;
    std::string error = Build(scratch, entry, &bytes);
    if (!error.empty())
        return error;
    const bool jpeg = entry.Output.size() > 4 && entry.Output.substr(entry.Output.size() - 4) == ".jpg";
    return jpeg ? DecodeJpeg(bytes, image) : DecodeBmp(bytes, image);
}

// Little-endian number of width bytes, last byte first. With a width of 3 it turns a BMP pixel
// stored as blue, green, red into 0xRRGGBB: 00 00 ff becomes 0xff0000. The cast prevents sign
// extension of bytes from 0x80 up.
uint32_t Le(const std::string& bytes, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; i--)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// True when the colour turns into 0 in 5-6-5, where red and blue lose three bits and green two.
// (7, 3, 7) is under the key, (0, 4, 0) just escapes it with a green field of 1.
bool UnderKey(const uint8_t* p)
{
    return p[0] < 8 && p[1] < 4 && p[2] < 8;
}

// Exact black, stricter than UnderKey: (3, 2, 1) is under the key but not black.
bool IsBlack(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

struct TRgb {
    int R, G, B;
};

// Compares channel by channel, red first; a tolerance of 0 asks for the exact colour.
void ExpectNear(const uint8_t* p, TRgb want, int tolerance)
{
    EXPECT_NEAR(p[0], want.R, tolerance);
    EXPECT_NEAR(p[1], want.G, tolerance);
    EXPECT_NEAR(p[2], want.B, tolerance);
}


// A 5 x 3 picture: odd width for row padding, and a document twice as tall as the picture, which
// must be stretched to the size asked for rather than letterboxed.
TEST(PictureTest, BmpIsBottomUpBgrWithPaddedRows)
{
    TScratch scratch;
    // Six units go into three rows, two units each: red fills row 0, green rows 1 and 2, and the
    // white rectangle at y 4 lands on the last pixel of row 2. Letterboxing would leave columns at
    // the sides uncovered.
    scratch.Write("rows.svg", Svg(5, 6,
                                  "<rect x='0' y='0' width='5' height='2' fill='#ff0000'/>"
                                  "<rect x='0' y='2' width='5' height='4' fill='#00ff00'/>"
                                  "<rect x='4' y='4' width='1' height='2' fill='#ffffff'/>"));
    std::string bytes;
    ASSERT_EQ(Build(scratch, Entry("picture", "rows.bmp", 5, 3, "rows.svg"), &bytes), "");

    const size_t row = 16; // 5 * 3 = 15 bytes, padded to 16
    ASSERT_EQ(bytes.size(), 54 + row * 3);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Le(bytes, 2, 4), bytes.size());
    EXPECT_EQ(Le(bytes, 6, 4), 0u);
    EXPECT_EQ(Le(bytes, 10, 4), 54u);
    EXPECT_EQ(Le(bytes, 14, 4), 40u);
    EXPECT_EQ(Le(bytes, 18, 4), 5u);
    EXPECT_EQ(Le(bytes, 22, 4), 3u); // positive: bottom-up
    EXPECT_EQ(Le(bytes, 26, 2), 1u);
    EXPECT_EQ(Le(bytes, 28, 2), 24u);
    EXPECT_EQ(Le(bytes, 30, 4), 0u);
    EXPECT_EQ(Le(bytes, 34, 4), row * 3);

    // The picture's last row comes first in the file, hence 2 - y. Pixel (4, 2) starts at 54 + 0 *
    // 16 + 12 = 66.
    auto pixel = [&](int x, int y) { return Le(bytes, 54 + (2 - y) * row + 3 * x, 3); }; // 0xRRGGBB
    for (int x = 0; x < 5; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixel(x, 0), 0xff0000u);
        EXPECT_EQ(pixel(x, 1), 0x00ff00u);
        EXPECT_EQ(pixel(x, 2), x == 4 ? 0xffffffu : 0x00ff00u);
    }

    TRgbImage image;
    // The decoder has to undo both the row order and the blue-first bytes, since At counts rows
    // from the top and gives red first.
    ASSERT_EQ(DecodeBmp(bytes, image), "");
    ASSERT_EQ(image.Width, 5);
    ASSERT_EQ(image.Height, 3);
    ExpectNear(image.At(0, 0), {255, 0, 0}, 0);
    ExpectNear(image.At(4, 2), {255, 255, 255}, 0);
}

// Four pixels: colour at 60 % and at 40 % coverage, an opaque near-black, nothing.
TEST(PictureTest, AlphaModes)
{
    TScratch scratch;
    scratch.Write("alpha.svg", Svg(4, 1,
                                   "<rect x='0' width='1' height='1' fill='#ff8040' fill-opacity='0.6'/>"
                                   "<rect x='1' width='1' height='1' fill='#ff8040' fill-opacity='0.4'/>"
                                   "<rect x='2' width='1' height='1' fill='#030201'/>"));
    // The expected colours stand in the order of the four pixels, left to right.
    struct TCase {
        const char* Alpha;
        TRgb Expected[4];
    };
    const TCase cases[] = {
        // Keyed: full colour where covered, black where not, and the near-black lifted by the
        // smallest step out of the 5-6-5 key (green 2 -> 4).
        {"keyed", {{255, 128, 64}, {0, 0, 0}, {3, 4, 1}, {0, 0, 0}}},
        // Over black: 0.6 and 0.4 of the colour, the near-black left alone.
        {"glow", {{153, 77, 38}, {102, 51, 26}, {3, 2, 1}, {0, 0, 0}}},
        {"opaque", {{153, 77, 38}, {102, 51, 26}, {3, 2, 1}, {0, 0, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Alpha);
        TRgbImage image;
        ASSERT_EQ(BuildImage(scratch, Entry("picture", "alpha.bmp", 4, 1, "alpha.svg", {{"alpha", c.Alpha}}), image),
                  "");
        for (int x = 0; x < 4; x++) {
            SCOPED_TRACE(x);
            // Partly covered pixels may be off by rounding: 0.6 * 128 is 76.8. The near-black and
            // the empty pixel must be exact, because a single step of green decides whether a
            // colour is under the key.
            ExpectNear(image.At(x, 0), c.Expected[x], x == 2 || x == 3 ? 0 : 2);
        }
    }
}

// Every shade from black up, all opaque: none may vanish under the key of a 16-bit display.
TEST(PictureTest, KeyedLeavesNoOpaquePixelUnderTheKey)
{
    TScratch scratch;
    // The upper half climbs from 0 to 32 over 64 pixels, about half a shade each, so it passes
    // slowly through the range the key would take; the lower half is pure black. No alpha option
    // is set, so keying has to be the default. The JPEG must hold the rule after its lossy
    // decoding too.
    scratch.Write("ramp.svg", Svg(64, 4,
                                  "<defs><linearGradient id='g'><stop offset='0' stop-color='#000000'/>"
                                  "<stop offset='1' stop-color='#202020'/></linearGradient></defs>"
                                  "<rect width='64' height='2' fill='url(#g)'/>"
                                  "<rect y='2' width='64' height='2' fill='#000000'/>"));
    for (const char* output : {"ramp.bmp", "ramp.jpg"}) {
        SCOPED_TRACE(output);
        TRgbImage image;
        ASSERT_EQ(BuildImage(scratch, Entry("picture", output, 64, 4, "ramp.svg"), image), "");
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 64; x++)
                ASSERT_FALSE(UnderKey(image.At(x, y))) << x << ", " << y;
    }
}

// Tinted pictures are grey; the game reads the blue byte as brightness, 127 being the tint itself.
TEST(PictureTest, TintIsGreyWithTheBrightnessInBlue)
{
    // Grey 127, pure red, white and almost black, with the fifth pixel left uncovered.
    TScratch scratch;
    scratch.Write("tint.svg", Svg(5, 1,
                                  "<rect x='0' width='1' height='1' fill='#7f7f7f'/>"
                                  "<rect x='1' width='1' height='1' fill='#ff0000'/>"
                                  "<rect x='2' width='1' height='1' fill='#ffffff'/>"
                                  "<rect x='3' width='1' height='1' fill='#010101'/>"));
    TRgbImage image;
    ASSERT_EQ(BuildImage(scratch, Entry("picture", "tint.bmp", 5, 1, "tint.svg", {{"tint", "1"}}), image), "");
    for (int x = 0; x < 5; x++) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.At(x, 0)[0], image.At(x, 0)[2]);
        EXPECT_EQ(image.At(x, 0)[1], image.At(x, 0)[2]);
    }
    EXPECT_EQ(image.At(0, 0)[2], 127);
    EXPECT_NEAR(image.At(1, 0)[2], 76, 1); // luma of pure red: 0.299 * 255
    EXPECT_EQ(image.At(2, 0)[2], 255);
    // Opaque however dark: the tint keeps blue 0 black, and the key must not take it either.
    EXPECT_GE(image.At(3, 0)[2], 1);
    // The three channels are equal, so this needs a grey of 4 or more: (3, 3, 3) is still under
    // the key, while (4, 4, 4) has enough green.
    EXPECT_FALSE(UnderKey(image.At(3, 0)));
    EXPECT_TRUE(IsBlack(image.At(4, 0)));
}

// The game blackens every pixel whose blue is at most the darkness. Left half: dark, with bright
// stripes that make the encoder ring inside the same blocks; right half: transparent, in whole
// 8 x 8 blocks.
TEST(PictureTest, DarknessKeepsVisiblePixelsAboveItAfterDecoding)
{
    TScratch scratch;
    // The dark fill has blue 10, below the darkness of 20, so it only passes if the builder lifts
    // it. The stripes sit in columns 3 to 4 and 11, one in each of the two blocks across, and the
    // edge at 16 is a block border, so no block mixes visible and transparent pixels.
    scratch.Write("dark.svg", Svg(32, 32,
                                  "<rect width='16' height='32' fill='#0a0a0a'/>"
                                  "<rect x='3' width='2' height='32' fill='#ffffff'/>"
                                  "<rect x='11' width='1' height='32' fill='#ffe0a0'/>"));
    const int darkness = 20;
    TRgbImage image;
    ASSERT_EQ(BuildImage(scratch,
                         Entry("picture", "dark.jpg", 32, 32, "dark.svg", {{"darkness", std::to_string(darkness)}}),
                         image),
              "");
    ASSERT_EQ(image.Width, 32);
    ASSERT_EQ(image.Height, 32);
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            // The two limits mirror the game's comparison: a decoded blue of 21 is still seen, 20
            // is blackened. One wrong pixel on either side fails the test.
            if (x < 16)
                ASSERT_GT(image.At(x, y)[2], darkness) << x << ", " << y;
            else
                ASSERT_LE(image.At(x, y)[2], darkness) << x << ", " << y;
        }
    }
}

TEST(PictureTest, JpegIsBaselineFullResolutionColourAtTheAskedQuality)
{
    TScratch scratch;
    std::string body;
    // The remainders scatter the circles the same way in each run, for example number 5 at (35,
    // 23). Two alternating colours give many sharp edges, so the quality setting shows in the file
    // size.
    for (int i = 0; i < 24; i++)
        body += "<circle cx='" + std::to_string(i * 7 % 48) + "' cy='" + std::to_string(i * 11 % 32) +
                "' r='5' fill='#" + (i % 2 ? std::string("ff4080") : std::string("40c0ff")) + "'/>";
    scratch.Write("spots.svg", Svg(48, 32, "<rect width='48' height='32' fill='#305030'/>" + body));
    std::string fine, coarse;
    ASSERT_EQ(Build(scratch, Entry("picture", "fine.jpg", 48, 32, "spots.svg"), &fine), "");
    ASSERT_EQ(Build(scratch, Entry("picture", "coarse.jpg", 48, 32, "spots.svg", {{"quality", "30"}}), &coarse), "");
    EXPECT_LT(coarse.size(), fine.size());

    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before the decompressor is created, as creating it can
    // already report an error. The standard handler ends the process on a fatal one.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The decoder reads straight from the string's buffer, so fine must stay unchanged until the
    // decompressor is destroyed.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(fine.data()), static_cast<unsigned long>(fine.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.image_width, 48u);
    EXPECT_EQ(info.image_height, 32u);
    EXPECT_EQ(info.num_components, 3);
    EXPECT_FALSE(info.progressive_mode);
    for (int c = 0; c < info.num_components; c++) {
        // Factors of 1 for each component mean that no colour channel is stored at a lower
        // resolution than the brightness.
        EXPECT_EQ(info.comp_info[c].h_samp_factor, 1) << c;
        EXPECT_EQ(info.comp_info[c].v_samp_factor, 1) << c;
    }
    jpeg_destroy_decompress(&info);
}

TEST(PictureTest, RotatablePicturesKeepTheirDrawingInsideTheCircle)
{
    TScratch scratch;
    scratch.Write("round.svg", Svg(16, 16, "<circle cx='8' cy='8' r='7' fill='#ff2020'/>"));
    scratch.Write("corner.svg", Svg(16, 16, "<circle cx='8' cy='8' r='4' fill='#ff2020'/>"
                                            "<rect width='1' height='1' fill='#ffffff'/>"));
    scratch.Write("faint.svg", Svg(16, 16, "<circle cx='8' cy='8' r='4' fill='#ff2020'/>"
                                           "<rect width='1' height='1' fill='#ffffff' fill-opacity='0.2'/>"));
    struct TCase {
        const char* Source;
        const char* Alpha;
        bool Accepted;
    };
    // The circle inside a 16 x 16 picture has radius 8. The drawing with radius 7 fits, while the
    // centre of the corner pixel is about 10.6 away from the middle. At 20 % coverage keying drops
    // that pixel, but glow keeps it as a grey of 51, so the same source is refused there.
    const TCase cases[] = {
        {"round.svg", "keyed", true},
        {"round.svg", "glow", true},
        {"corner.svg", "keyed", false},
        {"faint.svg", "keyed", true}, // keyed away, so nothing is left in the corner
        {"faint.svg", "glow", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Source) + " " + c.Alpha);
        const std::string error =
            Build(scratch, Entry("picture", "turn.bmp", 16, 16, c.Source, {{"alpha", c.Alpha}, {"rotatable", "1"}}));
        EXPECT_EQ(error.empty(), c.Accepted) << error;
    }
}

TEST(PictureTest, RebuildsTheSameBytes)
{
    TScratch scratch;
    // Soft gradients, a half-pixel stroke width and curved edges produce many partly covered
    // pixels, where a result that varied between runs would show.
    scratch.Write("soft.svg", Svg(40, 30,
                                  "<defs><radialGradient id='g'><stop offset='0' stop-color='#fff0c0'/>"
                                  "<stop offset='1' stop-color='#ff6020' stop-opacity='0'/></radialGradient></defs>"
                                  "<ellipse cx='20' cy='15' rx='17' ry='12' fill='url(#g)'/>"
                                  "<path d='M3 27 Q20 3 37 27' stroke='#4080ff' stroke-width='2.5' fill='none'/>"));
    const TManifestEntry entries[] = {
        Entry("picture", "a.bmp", 40, 30, "soft.svg"),
        Entry("picture", "a.jpg", 40, 30, "soft.svg", {{"darkness", "20"}}),
        Entry("picture", "b.bmp", 40, 30, "soft.svg", {{"alpha", "glow"}, {"tint", "1"}}),
        Entry("drawn", "c.bmp", 40, 30, "noise:5:203040:c0d0e0"),
    };
    for (const TManifestEntry& entry : entries) {
        SCOPED_TRACE(entry.Output);
        std::string first, second;
        ASSERT_EQ(Build(scratch, entry, &first), "");
        // Writes over the first result, which is already held in memory, so the comparison is
        // between two complete builds.
        ASSERT_EQ(Build(scratch, entry, &second), "");
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, second);
    }
}

TEST(PictureTest, MistakesAreReportedNotWritten)
{
    TScratch scratch;
    scratch.Write("ok.svg", Svg(8, 8, "<rect width='8' height='8' fill='#808080'/>"));
    scratch.Write("broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 8'><rect");
    // Each entry carries one mistake and is otherwise buildable: ok.svg, for instance, is a valid
    // source, so its refusals point at the ending, the size or the option beside it.
    const TManifestEntry entries[] = {
        Entry("picture", "x.bmp", 8, 8, "missing.svg"),
        Entry("picture", "x.bmp", 8, 8, "broken.svg"),
        Entry("picture", "x.png", 8, 8, "ok.svg"),
        Entry("picture", "x.bmp", 0, 0, "ok.svg"),
        Entry("picture", "x.bmp", 8, 8, "ok.svg", {{"alpha", "half"}}),
        Entry("picture", "x.bmp", 8, 8, "ok.svg", {{"darkness", "20"}}), // the game applies it to JPEG only
        Entry("picture", "x.jpg", 8, 8, "ok.svg", {{"quality", "0"}}),
        Entry("drawn", "x.bmp", 8, 8, "stripes:ff0000"),
        Entry("drawn", "x.bmp", 8, 8, "solid:ff00"),
        Entry("drawn", "x.bmp", 8, 8, "gradient:ff0000"),
        Entry("drawn", "x.bmp", 8, 8, "noise:x:000000:ffffff"),
    };
    for (const TManifestEntry& entry : entries) {
        SCOPED_TRACE(entry.Output + " " + entry.Source);
        EXPECT_NE(Build(scratch, entry), "");
    }
}

TEST(DrawnTest, SolidAndGradient)
{
    TScratch scratch;
    TRgbImage image;
    ASSERT_EQ(BuildImage(scratch, Entry("drawn", "solid.bmp", 3, 2, "solid:123456"), image), "");
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            ExpectNear(image.At(x, y), {0x12, 0x34, 0x56}, 0);

    // Pure black is transparent in the game: keyed, it becomes the nearest colour that is not.
    ASSERT_EQ(BuildImage(scratch, Entry("drawn", "black.bmp", 2, 2, "solid:000000"), image), "");
    // Keying is on without an alpha option. The opaque build that follows overwrites the same file
    // and has to leave the black alone.
    EXPECT_FALSE(UnderKey(image.At(1, 1)));
    ASSERT_EQ(BuildImage(scratch, Entry("drawn", "black.bmp", 2, 2, "solid:000000", {{"alpha", "opaque"}}), image), "");
    EXPECT_TRUE(IsBlack(image.At(1, 1)));

    // Top to bottom, from the first colour to the second.
    ASSERT_EQ(BuildImage(scratch, Entry("drawn", "sky.bmp", 4, 16, "gradient:#102030:d0e0f0"), image), "");
    // The first and last rows must reach the given colours themselves. Each channel climbs by 192
    // over 16 rows; sampling at the row centres would start 6 above the first colour, outside the
    // tolerance. The first colour also shows that a leading # is accepted.
    ExpectNear(image.At(0, 0), {0x10, 0x20, 0x30}, 1);
    ExpectNear(image.At(3, 15), {0xd0, 0xe0, 0xf0}, 1);
    for (int y = 0; y < 16; y++) {
        for (int x = 1; x < 4; x++) {
            for (int c = 0; c < 3; c++)
                ASSERT_EQ(image.At(x, y)[c], image.At(0, y)[c]) << x << ", " << y;
        }
        // The condition on y skips the top row, which has none above it to compare with.
        for (int c = 0; y > 0 && c < 3; c++)
            ASSERT_GE(image.At(0, y)[c], image.At(0, y - 1)[c]) << y;
    }
}

TEST(DrawnTest, NoiseStaysInItsColoursAndTilesSeamlessly)
{
    TScratch scratch;
    TRgbImage image, other;
    const int size = 32;
    ASSERT_EQ(BuildImage(scratch, Entry("drawn", "n.bmp", size, size, "noise:7:204060:80a0c0"), image), "");
    ASSERT_EQ(BuildImage(scratch, Entry("drawn", "m.bmp", size, size, "noise:8:204060:80a0c0"), other), "");
    // Both pictures have the same size and colours, so the difference must come from the first
    // number, 7 against 8.
    EXPECT_NE(image.Pixels, other.Pixels);

    // Starting from the opposite ends lets the first pixel set both values.
    int low = 255, high = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const uint8_t* p = image.At(x, y);
            ASSERT_GE(p[0], 0x20);
            ASSERT_LE(p[0], 0x80);
            ASSERT_GE(p[2], 0x60);
            ASSERT_LE(p[2], 0xc0);
            low = std::min(low, int(p[2]));
            high = std::max(high, int(p[2]));
        }
    }
    // Blue can span 0x60 to 0xc0, 96 shades; at least a quarter of that has to be used, as a flat
    // tile would pass the other checks.
    EXPECT_GE(high - low, 24) << "hardly any noise";

    // Across the wrap the step between neighbours is no larger than inside the tile.
    double inside = 0, acrossX = 0, acrossY = 0;
    // Here a is the row in the horizontal differences and the column in the vertical ones, so one
    // pass collects both directions along with the two wraps.
    for (int a = 0; a < size; a++) {
        for (int b = 0; b + 1 < size; b++)
            inside += std::abs(image.At(b + 1, a)[2] - image.At(b, a)[2]) + std::abs(image.At(a, b + 1)[2] - image.At(a, b)[2]);
        acrossX += std::abs(image.At(0, a)[2] - image.At(size - 1, a)[2]);
        acrossY += std::abs(image.At(a, 0)[2] - image.At(a, size - 1)[2]);
    }
    // Turns the sum into a mean: 31 steps in each of 32 rows and 32 columns, 1984 in all. Each
    // wrap has only 32 steps.
    inside /= 2.0 * size * (size - 1);
    acrossX /= size;
    acrossY /= size;
    // The factor of 2 and the extra shade leave room for the scatter of a mean over so few steps:
    // if neighbours inside differ by 3 on average, the wrap may reach 7.
    EXPECT_LE(acrossX, 2 * inside + 1);
    EXPECT_LE(acrossY, 2 * inside + 1);
}

TEST(IconTest, KeepsThePicturesShapeCentredOnATransparentSquare)
{
    TScratch scratch;
    ASSERT_FALSE(scratch.Dir.empty());
    // 20 x 40 into 16 x 16: 8 x 16, from column 4 to 11.
    scratch.Write("tall.svg", Svg(20, 40, "<rect width='20' height='40' fill='#ff0000'/>"));
    const std::string png = scratch.Dir + "/icon.png";
    ASSERT_EQ(RenderIcon(scratch.Dir + "/tall.svg", 16, png), "");

    cairo_surface_t* icon = cairo_image_surface_create_from_png(png.c_str());
    // On failure cairo hands back a surface in an error state, not null, so the status is what
    // tells whether the PNG was loaded.
    ASSERT_EQ(cairo_surface_status(icon), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(icon), 16);
    EXPECT_EQ(cairo_image_surface_get_height(icon), 16);
    const unsigned char* data = cairo_image_surface_get_data(icon);
    const int stride = cairo_image_surface_get_stride(icon);
    auto pixel = [&](int x, int y) {
        uint32_t value;
        // Cairo keeps a pixel as one 32-bit number in the machine's byte order with alpha on top,
        // so copying it whole gives 0xAARRGGBB on each platform. The stride is in bytes and can
        // exceed 4 * 16.
        std::memcpy(&value, data + y * stride + x * 4, 4);
        return value;
    };
    // Top, middle and bottom row show that the red fills the full height; columns 3, 4 and 11, 12
    // are the pixels on both sides of its edges, with (16 - 8) / 2 = 4 empty columns left and
    // right.
    for (int y : {0, 8, 15}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(pixel(3, y) >> 24, 0u);
        EXPECT_EQ(pixel(4, y), 0xffff0000u);
        EXPECT_EQ(pixel(11, y), 0xffff0000u);
        EXPECT_EQ(pixel(12, y) >> 24, 0u);
    }
    cairo_surface_destroy(icon);
}

TEST(IconTest, BadSourcesAndSizesAreErrors)
{
    TScratch scratch;
    ASSERT_FALSE(scratch.Dir.empty());
    scratch.Write("square.svg", Svg(10, 10, "<rect width='10' height='10'/>"));
    // With neither a viewBox nor a width and height there is no shape to keep, so this has to be
    // refused although the SVG itself is well formed.
    scratch.Write("nosize.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='10' height='10'/></svg>");
    const std::string png = scratch.Dir + "/icon.png";
    EXPECT_NE(RenderIcon(scratch.Dir + "/square.svg", 0, png), "");
    EXPECT_NE(RenderIcon(scratch.Dir + "/missing.svg", 16, png), "");
    EXPECT_NE(RenderIcon(scratch.Dir + "/nosize.svg", 16, png), "");
    EXPECT_NE(RenderIcon(scratch.Dir + "/square.svg", 16, scratch.Dir + "/no/folder/icon.png"), "");
    // The first three calls name this path, and none of them may leave a file behind. The fourth
    // aims at a folder that does not exist.
    EXPECT_FALSE(std::filesystem::exists(png));
}

} // namespace
