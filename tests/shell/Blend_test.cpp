/*
 * Checks the four pixel blending rules in two ways: against expected pixels worked out by hand,
 * and by comparing the fast 16-bit rows with the plain ones. Table cases pass through CheckCases,
 * which paints a row, blends it and reads each pixel back. The randomized tests switch the kernel
 * set with UseBlendKernels, run the same input through Blend and BlendPlain16, then put the
 * previous set back. That selection is shared state, so a set put in place by one loop pass must
 * be restored before later tests run.
 */
#include "shell/Blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <vector>

namespace {

// The values must stay consecutive from opAdd to opFill: the tests loop over that range as
// integers, and OpNames is indexed by it.
enum TOp { opAdd, opAlpha, opColorMask, opFill };

const char* const OpNames[] = {"Add", "Alpha", "ColorMask", "FillBlend"};

struct TPixelCase {
    TOp Op;
    TBlendDepth Depth;
    // Weight in 256ths, so 128 is half and 256 is full.
    int32_t K;
    // Pixels sit in the low bytes of the value; Put drops whatever lies above the depth's stride.
    uint32_t Dest;
    uint32_t Source;
    // Given as 5-6-5 at each depth and converted by the row: 0xFBEF filled at full weight becomes
    // 0x7DEF at 15 bits and 0xF87C78 at 24. The add and alpha rules take no colour, so their cases
    // hold 0.
    uint16_t Color;
    uint32_t Expected;
};

uint32_t StrideOf(TBlendDepth depth)
{
    switch (depth) {
    case bd8:
        return 1;
    case bd24:
        return 3;
    case bd32:
        return 4;
    // Both 15 and 16 bits land here, as each stores a pixel in two bytes.
    default:
        return 2;
    }
}

// Writes the low byte first, so 0x123456 over three bytes is stored as 56 34 12. Going byte by
// byte also allows the odd addresses CheckCases uses.
void Put(uint8_t* p, uint32_t bytes, uint32_t value)
{
    for (uint32_t i = 0; i < bytes; i++)
        p[i] = uint8_t(value >> (8 * i));
}

uint32_t Get(const uint8_t* p, uint32_t bytes)
{
    uint32_t value = 0;
    // The cast comes before the shift so that a top byte such as 0xA5 moved up by 24 stays
    // unsigned instead of overflowing an int.
    for (uint32_t i = 0; i < bytes; i++)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

// Takes one argument list for all rules so that callers can loop over them; source is unused by
// opFill, and color by opAdd and opAlpha. At 16 bits this route is the one affected by
// UseBlendKernels, which is why it stands on the tested side of each comparison.
void Blend(TOp op, TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, uint16_t color)
{
    switch (op) {
    case opAdd:
        AddRow(depth, dest, source, count, k);
        break;
    case opAlpha:
        AlphaRow(depth, dest, source, count, k);
        break;
    case opColorMask:
        ColorMaskRow(depth, dest, source, count, k, color);
        break;
    case opFill:
        FillBlendRow(depth, dest, count, k, color);
        break;
    }
}

// Reference side of the comparisons: the same rules through the plain 16-bit rows, with arguments
// in the same order as Blend but no depth.
void BlendPlain16(TOp op, uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, uint16_t color)
{
    switch (op) {
    case opAdd:
        AddRow16Plain(dest, source, count, k);
        break;
    case opAlpha:
        AlphaRow16Plain(dest, source, count, k);
        break;
    case opColorMask:
        ColorMaskRow16Plain(dest, source, count, k, color);
        break;
    case opFill:
        FillBlendRow16Plain(dest, count, k, color);
        break;
    }
}

// Each case fills a whole row one byte off alignment, long enough at 16 bits for two groups of
// eight and a tail; every pixel must come out as expected, and the plain 16-bit rows must agree.
void CheckCases(const TPixelCase* cases, size_t n)
{
    const int32_t count = 19;
    for (size_t i = 0; i < n; i++) {
        const TPixelCase& c = cases[i];
        const uint32_t stride = StrideOf(c.Depth);
        // The extra leading byte is what shifts the row: pixel x starts at 1 + x * stride.
        std::vector<uint8_t> dest(1 + count * stride), source(1 + count * stride);
        for (int32_t x = 0; x < count; x++) {
            Put(&dest[1 + x * stride], stride, c.Dest);
            Put(&source[1 + x * stride], stride, c.Source);
        }
        // Copied before Blend runs, because the rows work in place and the plain pass needs the
        // untouched destination.
        std::vector<uint8_t> plain = dest;
        Blend(c.Op, c.Depth, &dest[1], &source[1], count, c.K, c.Color);
        for (int32_t x = 0; x < count; x++)
            ASSERT_EQ(Get(&dest[1 + x * stride], stride), c.Expected) << "case " << i << " pixel " << x;
        if (c.Depth == bd16) {
            BlendPlain16(c.Op, &plain[1], &source[1], count, c.K, c.Color);
            EXPECT_EQ(plain, dest) << "case " << i;
        }
    }
}

TEST(BlendRuleTest, GameFigures)
{
    // Channels are blended separately and rounded down. In the second case, weight 100 takes red
    // from 31 towards 1: (1 * 100 + 31 * 156) >> 8 = 19, and green gives 38, hence 0x9CD3. In the
    // colour mask case the source's blue, 16, is scaled to 128 and halved by K to 64, so red goes
    // from 31 towards 20 as (31 * 192 + 20 * 64) >> 8 = 28.
    const TPixelCase cases[] = {
        {opAlpha, bd16, 128, 0x001F, 0xF800, 0, 0x780F},
        {opAlpha, bd16, 100, 0xFFFF, 0x0821, 0, 0x9CD3},
        {opAdd, bd16, 64, 0x8410, 0xFFFF, 0, 0xBDF7},
        {opFill, bd16, 128, 0xFFFF, 0, 0x0000, 0x7BEF},
        {opFill, bd16, 180, 0x1234, 0, 0xFBEF, 0xB350},
        {opColorMask, bd16, 128, 0xFFFF, 0x0010, 0xA554, 0xE73C},
    };
    CheckCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// One or two worked pixels per rule and depth. At 15 bits results clear bit 15, pixels left alone
// keep it; at 32 bits the fourth byte (0xA5) is never touched.
TEST(BlendRuleTest, EachDepth)
{
    // The mask is read from blue alone: source 0x7FE0 has none, so its pixel stays 0x8123. At 24
    // bits the mask's low three bits are dropped: 0x87 counts as 128, halved to 64, and 0x30
    // becomes 48 * 192 / 256 = 0x24. Sums saturate per channel, as 0xF0 + 0x20 gives 0xFF. For
    // alpha at 32 bits, source 0x7F000000 still counts as zero, since the fourth byte is ignored.
    const TPixelCase cases[] = {
        {opAdd, bd8, 128, 0x6D, 0xFF, 0, 0xDA},
        {opAdd, bd8, 200, 0x24, 0x92, 0, 0x91},
        {opAlpha, bd8, 100, 0xE0, 0x03, 0, 0x81},
        {opColorMask, bd8, 200, 0xFF, 0xE0, 0x07E0, 0x5D},
        {opFill, bd8, 64, 0x1F, 0, 0xF800, 0x36},

        {opAdd, bd15, 128, 0x8C63, 0x7C1F, 0, 0x4872},
        {opAdd, bd15, 128, 0x8123, 0x0000, 0, 0x8123},
        {opAlpha, bd15, 128, 0x7C00, 0x001F, 0, 0x3C0F},
        {opAlpha, bd15, 128, 0x8123, 0x0000, 0, 0x8123},
        {opColorMask, bd15, 128, 0x7FFF, 0x0010, 0xA554, 0x739C},
        {opColorMask, bd15, 256, 0x8123, 0x7FE0, 0xFFFF, 0x8123},
        {opFill, bd15, 100, 0x8000, 0, 0xA554, 0x1D07},

        {opAdd, bd24, 128, 0xF08010, 0x40FF20, 0, 0xFFFF20},
        {opAlpha, bd24, 64, 0xFFFFFF, 0x800000, 0, 0xDFBFBF},
        {opColorMask, bd24, 128, 0x302010, 0x000087, 0x0000, 0x24180C},
        {opFill, bd24, 180, 0x001234, 0, 0xFBEF, 0xAE5C63},

        {opAdd, bd32, 128, 0xA5F08010, 0x3C40FF20, 0, 0xA5FFFF20},
        {opAlpha, bd32, 64, 0xA5FFFFFF, 0x00800000, 0, 0xA5DFBFBF},
        {opAlpha, bd32, 256, 0xA5123456, 0x7F000000, 0, 0xA5123456},
        {opColorMask, bd32, 256, 0xA5000000, 0x000000FF, 0xFFFF, 0xA5F0F4F0},
        {opFill, bd32, 180, 0xA5001234, 0, 0xFBEF, 0xA5AE5C63},
    };
    CheckCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(BlendRuleTest, FullAndZeroWeights)
{
    // A full mask at full weight does not reach the colour: 31 scales to 248, not 256, so white
    // over black gives 31 * 248 >> 8 = 30 and 0xF7BE. Alpha and fill do reach theirs at 256. A
    // zero source pixel is left out by alpha even then, which is why 0xABCD survives.
    const TPixelCase cases[] = {
        {opColorMask, bd16, 256, 0x0000, 0xFFFF, 0xFFFF, 0xF7BE},
        {opColorMask, bd15, 256, 0x0000, 0x7FFF, 0xFFFF, 0x7BDE},
        {opColorMask, bd8, 256, 0x00, 0xFF, 0xFFFF, 0xDA},
        {opColorMask, bd24, 256, 0x000000, 0xFFFFFF, 0xFFFF, 0xF0F4F0},

        {opAdd, bd16, 256, 0x1234, 0xFFFF, 0, 0xFFFF},
        {opAdd, bd15, 256, 0x0421, 0x7FFF, 0, 0x7FFF},
        {opAdd, bd8, 256, 0x24, 0xFF, 0, 0xFF},
        {opAdd, bd32, 256, 0xA5123456, 0xFFFFFF, 0, 0xA5FFFFFF},

        {opAdd, bd16, 0, 0x1234, 0xFFFF, 0, 0x1234},
        {opAdd, bd15, 0, 0x9234, 0x7FFF, 0, 0x9234},
        {opAlpha, bd16, 0, 0x1234, 0xFFFF, 0, 0x1234},
        {opAlpha, bd24, 0, 0x123456, 0xFFFFFF, 0, 0x123456},
        {opColorMask, bd32, 0, 0xA5123456, 0xFFFFFF, 0xFFFF, 0xA5123456},

        {opAlpha, bd16, 256, 0xFFFF, 0x1234, 0, 0x1234},
        {opAlpha, bd16, 256, 0xABCD, 0x0000, 0, 0xABCD},
        {opAlpha, bd15, 256, 0x7FFF, 0x1234, 0, 0x1234},
        {opAlpha, bd8, 256, 0x00, 0x5A, 0, 0x5A},
        {opAlpha, bd24, 256, 0xFFFFFF, 0x010203, 0, 0x010203},

        {opFill, bd16, 256, 0x1234, 0, 0xFBEF, 0xFBEF},
        {opFill, bd15, 256, 0x1234, 0, 0xFBEF, 0x7DEF},
        {opFill, bd8, 256, 0x12, 0, 0xFBEF, 0xED},
        {opFill, bd32, 256, 0xA5123456, 0, 0xFBEF, 0xA5F87C78},
    };
    CheckCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Every vector kernel the processor has against the plain rows, on rows starting at every
// alignment in a larger buffer; comparing the whole buffer also shows any write outside the row.
TEST(BlendRowTest, EveryKernelMatchesThePlainRows)
{
    // A fixed seed repeats the same rows on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::vector<int32_t> counts;
    // Up to two whole groups of the widest kernel (32 pixels) and every tail.
    for (int32_t n = 0; n <= 72; n++)
        counts.push_back(n);
    counts.push_back(263);
    counts.push_back(512);
    // The values outside 0 to 256 test clamping: Blend receives them raw, while the plain rows get
    // the clamped weight.
    const int32_t fixedWeights[] = {0, 1, 127, 128, 255, 256, -1, 257, INT32_MIN, INT32_MAX};
    // Room for 512 two-byte pixels plus 64 bytes on either side. With the largest offset, 63, the
    // longest row ends at byte 1087 of 1152, leaving bytes behind it that must stay unchanged.
    const size_t bufferBytes = 64 + 512 * 2 + 64;

    for (const TBlendKernels16* kernels : BlendKernelsOfThisProcessor()) {
        const TBlendKernels16* saved = UseBlendKernels(kernels);
        for (int op = opAdd; op <= opFill; op++) {
            for (int32_t count : counts) {
                std::vector<int32_t> weights(std::begin(fixedWeights), std::end(fixedWeights));
                for (int i = 0; i < 6; i++)
                    weights.push_back(int32_t(random() % 257));
                for (int32_t k : weights) {
                    const size_t destOffset = random() % 64;
                    const size_t sourceOffset = random() % 64;
                    const uint16_t color = uint16_t(random());
                    std::vector<uint8_t> fast(bufferBytes), source(bufferBytes);
                    for (size_t i = 0; i < bufferBytes; i++)
                        fast[i] = uint8_t(random());
                    for (size_t i = 0; i + 1 < bufferBytes; i += 2) {
                        // About a third of the source pixels are zero, so groups mix pixels that
                        // alpha must skip with pixels it must blend.
                        const uint16_t pixel = random() % 3 == 0 ? 0 : uint16_t(random());
                        source[i] = uint8_t(pixel);
                        source[i + 1] = uint8_t(pixel >> 8);
                    }
                    std::vector<uint8_t> plain = fast;
                    Blend(TOp(op), bd16, &fast[destOffset], &source[sourceOffset], count, k, color);
                    BlendPlain16(
                        TOp(op), &plain[destOffset], &source[sourceOffset], count, std::clamp(k, 0, 256), color);
                    ASSERT_EQ(fast, plain) << BlendKernelName(kernels) << " " << OpNames[op] << " count " << count
                                           << " k " << k << " offsets " << destOffset << "/" << sourceOffset;
                }
            }
        }
        UseBlendKernels(saved);
    }
}

// Rows that end exactly where their buffers end, as a frame's last row does: a kernel that read
// or wrote a group past the row would leave the buffer (the sanitizer build sees it).
TEST(BlendRowTest, EveryKernelStopsAtTheEndOfTheRow)
{
    std::mt19937 random(7);
    for (const TBlendKernels16* kernels : BlendKernelsOfThisProcessor()) {
        const TBlendKernels16* saved = UseBlendKernels(kernels);
        // Lengths just below, at and just above multiples of 16 and 32 exercise the change from
        // whole groups to the tail.
        for (int32_t count : {1, 7, 15, 16, 17, 31, 33, 63, 65, 512}) {
            for (int op = opAdd; op <= opFill; op++) {
                // Sized to exactly count pixels, with no slack behind the row.
                std::unique_ptr<uint8_t[]> dest(new uint8_t[size_t(count) * 2]);
                std::unique_ptr<uint8_t[]> source(new uint8_t[size_t(count) * 2]);
                std::vector<uint8_t> plain(size_t(count) * 2);
                for (int32_t i = 0; i < count * 2; i++) {
                    dest[size_t(i)] = plain[size_t(i)] = uint8_t(random());
                    source[size_t(i)] = uint8_t(random());
                }
                Blend(TOp(op), bd16, dest.get(), source.get(), count, 200, 0x7BEF);
                BlendPlain16(TOp(op), plain.data(), source.get(), count, 200, 0x7BEF);
                EXPECT_TRUE(std::equal(plain.begin(), plain.end(), dest.get()))
                    << BlendKernelName(kernels) << " " << OpNames[op] << " count " << count;
            }
        }
        UseBlendKernels(saved);
    }
}

TEST(BlendRowTest, BadArgumentsChangeNothing)
{
    const TBlendDepth depths[] = {bd8, bd15, bd16, bd24, bd32};
    const int32_t counts[] = {0, -1, INT32_MIN};
    // White source at half weight would visibly change 0x5A, so a row that wrongly ran would show
    // up. At four bytes a pixel, the 8 pixels used below still fit in the 64 bytes.
    std::vector<uint8_t> dest(64, 0x5A), source(64, 0xFF);
    const std::vector<uint8_t> before = dest;
    for (TBlendDepth depth : depths) {
        for (int op = opAdd; op <= opFill; op++) {
            for (int32_t count : counts)
                Blend(TOp(op), depth, dest.data(), source.data(), count, 128, 0xFFFF);
            Blend(TOp(op), depth, nullptr, source.data(), 8, 128, 0xFFFF);
            // Fill has no source, so with a good destination it would rightly draw and spoil the
            // comparison.
            if (op != opFill)
                Blend(TOp(op), depth, dest.data(), nullptr, 8, 128, 0xFFFF);
        }
    }
    for (int op = opAdd; op <= opFill; op++) {
        BlendPlain16(TOp(op), dest.data(), source.data(), -1, 128, 0xFFFF);
        BlendPlain16(TOp(op), nullptr, source.data(), 8, 128, 0xFFFF);
    }
    EXPECT_EQ(dest, before);

    // Both buffers start equal and go through the same sequence of rules, one with a weight far
    // above the range and one with 256. The 32 pixels cover all 64 bytes.
    std::vector<uint8_t> clamped = dest;
    for (int op = opAdd; op <= opFill; op++) {
        BlendPlain16(TOp(op), dest.data(), source.data(), 32, INT32_MAX, 0x1234);
        BlendPlain16(TOp(op), clamped.data(), source.data(), 32, 256, 0x1234);
    }
    EXPECT_EQ(dest, clamped);
}

TEST(BlendRuleTest, DepthOfBits)
{
    // Paired by index with depths. Counts other than the five supported ones, including zero and
    // negatives, fall back to bd16.
    const int32_t bits[] = {8, 15, 16, 24, 32, 0, 4, 12, -16};
    const TBlendDepth depths[] = {bd8, bd15, bd16, bd24, bd32, bd16, bd16, bd16, bd16};
    for (size_t i = 0; i < sizeof(bits) / sizeof(bits[0]); i++)
        EXPECT_EQ(BlendDepthOf(bits[i]), depths[i]) << bits[i];
}

} // namespace
