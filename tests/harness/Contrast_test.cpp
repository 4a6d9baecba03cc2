#include "harness/Contrast.h"

#include "platform/Display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Luminances worked out by hand from the guidelines' formula.
const double GreyLuminance = 0.215861;  // 0x808080
const double DarkLuminance = 0.014444;  // 0x202020

TShownPicture Frame(uint32_t colour)
{
    TShownPicture frame;
    frame.Width = 40;
    frame.Height = 30;
    frame.Pixels.assign(size_t(frame.Width) * size_t(frame.Height), colour);
    return frame;
}

// A square of side n at (left, top): a rim of colour rim around a core of colour core, drawn
// into the frame, with the same shape as a placed picture whose inside is the brighter.
TPlacedPicture Square(TShownPicture& frame, int32_t left, int32_t top, int32_t n, uint32_t rim, uint32_t core)
{
    TPlacedPicture p;
    p.Left = left;
    p.Top = top;
    p.Width = p.Height = n;
    p.Covers.assign(size_t(n) * size_t(n), 1);
    p.Brightness.assign(size_t(n) * size_t(n), 0.0);
    for (int32_t y = 0; y < n; y++) {
        for (int32_t x = 0; x < n; x++) {
            const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            p.Brightness[size_t(y) * size_t(n) + size_t(x)] = edge ? 0.0 : 1.0;
            const int32_t fx = left + x, fy = top + y;
            if (fx >= 0 && fy >= 0 && fx < frame.Width && fy < frame.Height)
                frame.Pixels[size_t(fy) * size_t(frame.Width) + size_t(fx)] = edge ? rim : core;
        }
    }
    return p;
}

TEST(ContrastTest, LuminanceAndRatioFollowTheGuidelines)
{
    EXPECT_DOUBLE_EQ(RelativeLuminance(0x000000), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(0xFFFFFF), 1.0);
    EXPECT_NEAR(RelativeLuminance(0x808080), GreyLuminance, 1e-5);
    EXPECT_NEAR(RelativeLuminance(0xFF0000), 0.2126, 1e-9);
    EXPECT_NEAR(RelativeLuminance(0x00FF00), 0.7152, 1e-9);
    EXPECT_NEAR(ContrastRatio(1.0, 0.0), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0.0, 1.0), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(0.3, 0.3), 1.0, 1e-9);
    // Grey 0x767676 on white is the guidelines' example of just 4.5:1.
    EXPECT_NEAR(ContrastRatio(RelativeLuminance(0x767676), 1.0), 4.54, 0.01);
    EXPECT_DOUBLE_EQ(Median({3.0, 1.0, 2.0}), 2.0);
    EXPECT_DOUBLE_EQ(Median({4.0, 1.0, 3.0, 2.0}), 2.5);
}

TEST(ContrastTest, TheBetterOfCoreAndRimAgainstTheSurroundingsCounts)
{
    struct TCase {
        uint32_t Sky, Rim, Core;
        double Expected;
    };
    const TCase cases[] = {
        // A dark rim on mid grey beats the white core: 0.2659 / 0.0644.
        {0x808080, 0x202020, 0xFFFFFF, (GreyLuminance + 0.05) / (DarkLuminance + 0.05)},
        // On black the core counts.
        {0x000000, 0x202020, 0xFFFFFF, 21.0},
        // A bullet in the sky's own colour does not read at all.
        {0x808080, 0x808080, 0x808080, 1.0},
    };
    for (const TCase& c : cases) {
        TShownPicture frame = Frame(c.Sky);
        const std::vector<TPictureContrast> ratios = MeasurePictures(frame, {Square(frame, 10, 10, 6, c.Rim, c.Core)});
        ASSERT_EQ(ratios.size(), 1u);
        EXPECT_NEAR(ratios[0].Ratio, c.Expected, 0.001) << std::hex << c.Sky << " " << c.Rim << " " << c.Core;
    }
}

TEST(ContrastTest, OtherPicturesAndTheFrameEdgeAreNoBackground)
{
    TShownPicture frame = Frame(0x808080);
    // Half outside the frame: not measured.
    std::vector<TPlacedPicture> pictures = {Square(frame, -3, 5, 6, 0x202020, 0xFFFFFF)};
    EXPECT_TRUE(MeasurePictures(frame, pictures).empty());

    // A white neighbour touching the bullet would pull its background up; it is left out, and the
    // median of what remains is the grey sky.
    frame = Frame(0x808080);
    pictures = {Square(frame, 10, 10, 6, 0x202020, 0xFFFFFF), Square(frame, 16, 10, 6, 0xFFFFFF, 0xFFFFFF)};
    const std::vector<TPictureContrast> ratios = MeasurePictures(frame, pictures);
    ASSERT_EQ(ratios.size(), 2u);
    EXPECT_NEAR(ratios[0].Ratio, (GreyLuminance + 0.05) / (DarkLuminance + 0.05), 0.001);

    // A bullet buried in a larger picture has no background of its own.
    frame = Frame(0x808080);
    pictures = {Square(frame, 5, 5, 20, 0xFFFFFF, 0xFFFFFF), Square(frame, 12, 12, 6, 0x202020, 0xFFFFFF)};
    const std::vector<TPictureContrast> buried = MeasurePictures(frame, pictures);
    ASSERT_EQ(buried.size(), 1u);
    EXPECT_EQ(buried[0].Picture, 0u);

    // A white part of the picture's own beside it (a heroine's broom) is not measured and is no
    // background either.
    frame = Frame(0x808080);
    pictures = {Square(frame, 16, 10, 6, 0xFFFFFF, 0xFFFFFF), Square(frame, 10, 10, 6, 0x202020, 0xFFFFFF)};
    pictures[0].Measured = false;
    const std::vector<TPictureContrast> own = MeasurePictures(frame, pictures);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].Picture, 1u);
    EXPECT_NEAR(own[0].Ratio, (GreyLuminance + 0.05) / (DarkLuminance + 0.05), 0.001);
}

} // namespace
