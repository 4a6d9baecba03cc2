// How well enemy bullets and the heroines read against what is around them in a finished frame:
// the luminance contrast ratio of the accessibility guidelines (1:1 for equal colours up to 21:1
// for white on black), taken for a picture's bright core and for its rim, each against the frame
// around it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TShownPicture;
class TDDrawObj;
class TGameObj;
class TPlayerBase;

// Of a 0xRRGGBB colour, 0 (black) .. 1 (white).
double RelativeLuminance(uint32_t rgb);
// (lighter + 0.05) / (darker + 0.05), in either order.
double ContrastRatio(double luminanceA, double luminanceB);
// Of a list that is not empty; the mean of the middle two for an even count.
double Median(std::vector<double> values);

// A picture as it lies in the frame: which of its pixels it covers and how bright each is in the
// picture itself (which ranks its core), Width x Height from its left-top corner. One that is not
// measured only covers the frame: it is no background to the others.
struct TPlacedPicture {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Covers;
    std::vector<double> Brightness;
    bool Measured = true;
    bool At(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && x < Width && y < Height && Covers[size_t(y) * size_t(Width) + size_t(x)];
    }
};

// Pixels of the frame this far around a picture make its background.
const int32_t BackgroundReach = 3;
// A picture with fewer background pixels than this in the frame is not measured.
const int32_t FewestBackgroundPixels = 8;

struct TPictureContrast {
    size_t Picture;  // index into the pictures measured
    double Ratio;
};

// For each measured picture lying wholly in the frame, the better of two ratios: the mean luminance of its
// core (the brighter half of the pixels inside its rim) and that of its rim (its edge pixels),
// each against the median luminance of the frame's pixels around it that no picture covers.
// Pictures that cannot be measured are left out.
std::vector<TPictureContrast> MeasurePictures(const TShownPicture& frame, const std::vector<TPlacedPicture>& pictures);

// The enemy bullets (the records of the bullet kinds in groups 25 and 26 and, for the bosses'
// shots, in group 4) as the last drawing pass put them into the frame: each live record drawn from
// a picture, at the place it was drawn, scaled as it was drawn.
std::vector<TPlacedPicture> EnemyBulletPictures(TGameObj& world, TDDrawObj& display);
// The heroines' bodies as the last drawing pass put them into the frame, measured, and what is
// theirs around them (broom, broom glow, eye picture, fairy), which only covers the frame. Null
// heroines are left out.
std::vector<TPlacedPicture> HeroinePictures(TGameObj& world, TDDrawObj& display,
    const std::vector<const TPlayerBase*>& heroines);
