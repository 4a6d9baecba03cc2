#include "harness/Contrast.h"

#include "platform/Display.h"
#include "shell/Ddrawobj.h"
#include "world/Gameobj.h"
#include "world/Playerbase.h"
#include "world/Spritegroup.h"

#include <algorithm>
#include <cmath>

namespace {

// Enemy bullets lie in the bullet group and the stage's top group, and the bosses of stages 3 and 6
// also shoot into group 4; beside them lie what is no bullet (sparks where bullets were cleared,
// debris, the bosses' own parts), told apart by the kind bits of their type.
const int32_t BossShotGroup = 4;
const int32_t EnemyShotTypes = 0x4 | 0x8 | 0x10;  // enemy bullets and harmful beams

double Linear(uint32_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint32_t FromRgb565(uint16_t v)
{
    const uint32_t r = ((v >> 11) & 31) * 255 / 31, g = ((v >> 5) & 63) * 255 / 63, b = (v & 31) * 255 / 31;
    return r << 16 | g << 8 | b;
}

// The pixels of p that a dilation by reach reaches but p itself does not cover, in frame
// coordinates, kept only where they lie in the frame and no picture covers them.
std::vector<double> Surroundings(const TShownPicture& frame, const std::vector<uint8_t>& covered,
    const TPlacedPicture& p)
{
    const int32_t r = BackgroundReach;
    const int32_t w = p.Width + 2 * r, h = p.Height + 2 * r;
    std::vector<uint8_t> across(size_t(w) * size_t(h), 0), grown(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < p.Height; y++)
        for (int32_t x = 0; x < p.Width; x++)
            if (p.At(x, y))
                for (int32_t d = 0; d <= 2 * r; d++)
                    across[size_t(y + r) * size_t(w) + size_t(x + d)] = 1;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            if (across[size_t(y) * size_t(w) + size_t(x)])
                for (int32_t d = -r; d <= r; d++)
                    if (y + d >= 0 && y + d < h)
                        grown[size_t(y + d) * size_t(w) + size_t(x)] = 1;

    std::vector<double> around;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            const int32_t fx = p.Left - r + x, fy = p.Top - r + y;
            if (!grown[size_t(y) * size_t(w) + size_t(x)] || p.At(x - r, y - r))
                continue;
            if (fx < 0 || fy < 0 || fx >= frame.Width || fy >= frame.Height)
                continue;
            if (covered[size_t(fy) * size_t(frame.Width) + size_t(fx)])
                continue;
            around.push_back(RelativeLuminance(frame.At(fx, fy)));
        }
    }
    return around;
}

double MeanLuminance(const TShownPicture& frame, const TPlacedPicture& p, const std::vector<int32_t>& pixels)
{
    double sum = 0;
    for (int32_t i : pixels)
        sum += RelativeLuminance(frame.At(p.Left + i % p.Width, p.Top + i / p.Width));
    return sum / double(pixels.size());
}

// Of each picture's pixels, the rim (covered, with an uncovered side) and the core (the brighter
// half of the rest, or of all when there is no rest), as indices into the picture.
void RimAndCore(const TPlacedPicture& p, std::vector<int32_t>& rim, std::vector<int32_t>& core)
{
    std::vector<int32_t> inside;
    for (int32_t y = 0; y < p.Height; y++) {
        for (int32_t x = 0; x < p.Width; x++) {
            if (!p.At(x, y))
                continue;
            const bool edge = !p.At(x - 1, y) || !p.At(x + 1, y) || !p.At(x, y - 1) || !p.At(x, y + 1);
            (edge ? rim : inside).push_back(y * p.Width + x);
        }
    }
    core = inside.empty() ? rim : inside;
    std::stable_sort(core.begin(), core.end(),
        [&p](int32_t a, int32_t b) { return p.Brightness[size_t(a)] > p.Brightness[size_t(b)]; });
    core.resize((core.size() + 1) / 2);
}

// Record i as the last drawing pass put it into the frame: drawn from a picture, at the place it
// was drawn, scaled as it was drawn. False for a record drawn otherwise or not at all.
bool PlaceRecord(TGameObj& world, TDDrawObj& display, int32_t i, TPlacedPicture& p)
{
    if (display.BitsPerPixel != 16)
        return false;
    const TSpriteData& s = world.Sprites[i];
    // Hidden records, lines, texts and boxes have no picture; shaken rows have no one place.
    const uint8_t mode = s.DrawMode;
    if (mode == 0 || mode == 1 || mode == 6 || mode == 11 || mode == 12 || mode == 13)
        return false;
    const int32_t slot = s.Image + s.Frame;
    const int32_t w = display.SlotWidth(slot), h = display.SlotHeight(slot);
    if (w <= 0 || h <= 0)
        return false;
    int64_t dw = w, dh = h;
    if (mode == 4) {
        dw = (int64_t(w) * s.Param) >> 7;
        dh = (int64_t(h) * s.Param) >> 7;
    } else if (mode == 5) {
        dw = (int64_t(w) * s.Work3) >> 7;
        dh = (int64_t(h) * s.Work4) >> 7;
    }
    if (dw <= 0 || dh <= 0 || dw > 512 || dh > 512)
        return false;

    int32_t pitch = 0;
    const uint8_t* bits = display.LockSurface(pitch, slot);
    if (!bits)
        return false;
    // The pass moves a record after drawing it: it was drawn one step back.
    const int32_t x = int32_t((int64_t(s.X) - s.VX) >> 7), y = int32_t((int64_t(s.Y) - s.VY) >> 7);
    p.Width = int32_t(dw);
    p.Height = int32_t(dh);
    p.Left = x - (p.Width >> 1);
    p.Top = y - (p.Height >> 1);
    p.Covers.assign(size_t(dw) * size_t(dh), 0);
    p.Brightness.assign(size_t(dw) * size_t(dh), 0);
    for (int32_t dy = 0; dy < p.Height; dy++) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(bits + size_t(dy * h / p.Height) * size_t(pitch));
        for (int32_t dx = 0; dx < p.Width; dx++) {
            const uint16_t v = row[dx * w / p.Width];
            p.Covers[size_t(dy) * size_t(dw) + size_t(dx)] = v != 0;
            p.Brightness[size_t(dy) * size_t(dw) + size_t(dx)] = RelativeLuminance(FromRgb565(v));
        }
    }
    display.UnlockSurface(slot);
    return true;
}

} // namespace

double RelativeLuminance(uint32_t rgb)
{
    return 0.2126 * Linear((rgb >> 16) & 255) + 0.7152 * Linear((rgb >> 8) & 255) + 0.0722 * Linear(rgb & 255);
}

double ContrastRatio(double luminanceA, double luminanceB)
{
    const double light = std::max(luminanceA, luminanceB), dark = std::min(luminanceA, luminanceB);
    return (light + 0.05) / (dark + 0.05);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<TPictureContrast> MeasurePictures(const TShownPicture& frame, const std::vector<TPlacedPicture>& pictures)
{
    std::vector<uint8_t> covered(size_t(frame.Width) * size_t(frame.Height), 0);
    for (const TPlacedPicture& p : pictures)
        for (int32_t y = 0; y < p.Height; y++)
            for (int32_t x = 0; x < p.Width; x++) {
                const int32_t fx = p.Left + x, fy = p.Top + y;
                if (p.At(x, y) && fx >= 0 && fy >= 0 && fx < frame.Width && fy < frame.Height)
                    covered[size_t(fy) * size_t(frame.Width) + size_t(fx)] = 1;
            }

    std::vector<TPictureContrast> ratios;
    for (size_t i = 0; i < pictures.size(); i++) {
        const TPlacedPicture& p = pictures[i];
        if (!p.Measured)
            continue;
        if (p.Left < 0 || p.Top < 0 || p.Left + p.Width > frame.Width || p.Top + p.Height > frame.Height)
            continue;
        std::vector<int32_t> rim, core;
        RimAndCore(p, rim, core);
        if (rim.empty())
            continue;
        const std::vector<double> around = Surroundings(frame, covered, p);
        if (around.size() < size_t(FewestBackgroundPixels))
            continue;
        const double background = Median(around);
        ratios.push_back({i, std::max(ContrastRatio(MeanLuminance(frame, p, core), background),
                                 ContrastRatio(MeanLuminance(frame, p, rim), background))});
    }
    return ratios;
}

std::vector<TPlacedPicture> EnemyBulletPictures(TGameObj& world, TDDrawObj& display)
{
    std::vector<TPlacedPicture> pictures;
    for (int32_t i = 1; i < SentinelIndex; i++) {
        const int32_t group = world.SlotGroup[i];
        const bool shot = (group == BulletGroup || group == StageTopGroup || group == BossShotGroup) &&
                          (world.Sprites[i].Type & EnemyShotTypes);
        TPlacedPicture p;
        if (world.SlotUsed[i] && shot && PlaceRecord(world, display, i, p))
            pictures.push_back(std::move(p));
    }
    return pictures;
}

std::vector<TPlacedPicture> HeroinePictures(TGameObj& world, TDDrawObj& display,
    const std::vector<const TPlayerBase*>& heroines)
{
    std::vector<TPlacedPicture> pictures;
    for (const TPlayerBase* heroine : heroines) {
        if (!heroine)
            continue;
        const int32_t records[] = {heroine->MainSprite, heroine->EyesSprite, heroine->BroomSprite,
            heroine->BroomGlowSprite, heroine->FairySprite, heroine->FairyEyeSprite, heroine->WhiskerLSprite,
            heroine->WhiskerRSprite};
        for (int32_t i : records) {
            TPlacedPicture p;
            if (i <= 0 || !PlaceRecord(world, display, i, p))
                continue;
            p.Measured = i == heroine->MainSprite;
            pictures.push_back(std::move(p));
        }
    }
    return pictures;
}
