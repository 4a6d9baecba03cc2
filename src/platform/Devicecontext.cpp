/*
 * Draws pictures, rectangles, lines and text straight into the pixels of the surface Target. The
 * public drawing calls refuse a missing or locked target, cut the shape to the surface, turn
 * colours into the target's pixel format and store them byte by byte. The text settings are kept
 * between calls and read by TextOut, which lays the text out, fills the background, draws the
 * glyphs and then the lines under or through them. PenLine and FillBaselineBox do not check the
 * target or its lock, so their callers must.
 */
#include "platform/Devicecontext.h"

#include "platform/Bitmap.h"
#include "platform/Display.h"
#include "platform/Font.h"
#include "platform/Intmath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Drops the low bits a format has no room for, without rounding. Red 255, green 128 and blue 64
// make 0xE0 | 0x10 | 0x01 = 0xF1 at 8 bits. An unknown depth gives 0.
uint32_t ValueOf(const TPixelFormat& format, uint32_t red, uint32_t green, uint32_t blue)
{
    switch (format.BitCount) {
    case 8:
        // The 3-3-2 cube of the 8-bit palette.
        return (red & 0xE0) | ((green >> 3) & 0x1C) | (blue >> 6);
    case 16:
        // A green mask of 0x7E0 means six bits of green; any other 16-bit format is taken as
        // 5-5-5. Red 255 with green 128 is 0xFC00 in the first and 0x7E00 in the second.
        if (format.GreenMask == 0x7E0)
            return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
        return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    case 24:
    case 32:
        return (red << 16) | (green << 8) | blue;
    }
    return 0;
}

// Lowest byte first, so that a 24-bit value lands in memory as blue, green, red.
void StoreValue(uint8_t* p, uint32_t bytes, uint32_t value)
{
    for (uint32_t i = 0; i < bytes; i++)
        p[i] = uint8_t(value >> (8 * i));
}

uint32_t LoadValue(const uint8_t* p, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; i++)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

// One channel of the colour laid over the pixel by coverage out of 255.
uint32_t BlendChannel(uint32_t under, uint32_t over, uint32_t mask, uint32_t coverage)
{
    // __builtin_ctz has no defined result for 0.
    if (mask == 0)
        return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t a = (under & mask) >> shift, b = (over & mask) >> shift;
    // Adding 127 rounds to the nearest: 31 over 0 at coverage 128 is (3968 + 127) / 255 = 16.
    // Coverage 255 gives the new colour itself and 0 the old one.
    return (((b * coverage + a * (255 - coverage) + 127) / 255) << shift) & mask;
}

// A coverage of at least this sets a pixel where text is drawn without blending.
const uint8_t MonoThreshold = 128;

}  // namespace

// The colour has red in its low byte: 0x0000FF is pure red.
uint32_t TDeviceContext::PixelValue(uint32_t color) const
{
    if (!Target)
        return 0;
    return ValueOf(Target->Format(), color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

bool TDeviceContext::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const TBitmap& source,
    int32_t sourceX, int32_t sourceY)
{
    if (!Target || Target->Locked())
        return false;
    const uint32_t bytes = Target->BytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return false;
    // Wide enough that no cut below can overflow.
    int64_t dx = x, dy = y, sx = sourceX, sy = sourceY, w = width, h = height;
    // A negative source start moves the destination along by the same amount: x 10, sourceX -3 and
    // width 8 become x 13, sourceX 0 and width 5.
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    if (w > source.Width() - sx)
        w = source.Width() - sx;
    if (w > Target->Width() - dx)
        w = Target->Width() - dx;
    if (h > source.Height() - sy)
        h = source.Height() - sy;
    if (h > Target->Height() - dy)
        h = Target->Height() - dy;
    // The cuts can leave a negative size. A picture wholly outside the surface counts as drawn.
    if (w <= 0 || h <= 0)
        return true;
    const TPixelFormat& format = Target->Format();
    for (int64_t row = 0; row < h; row++) {
        uint8_t* dest = Target->Bits() + size_t(dy + row) * size_t(Target->Pitch()) + size_t(dx) * bytes;
        for (int64_t column = 0; column < w; column++) {
            uint8_t blue, green, red;
            source.PixelColor(int32_t(sx + column), int32_t(sy + row), blue, green, red);
            StoreValue(dest + size_t(column) * bytes, bytes, ValueOf(format, red, green, blue));
        }
    }
    return true;
}

// Right and Bottom are exclusive. A rectangle that is empty or wholly outside draws nothing and
// still returns true.
bool TDeviceContext::FillRect(const TRect& rect, uint32_t color)
{
    if (!Target || Target->Locked())
        return false;
    const uint32_t bytes = Target->BytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return false;
    const int32_t left = rect.Left > 0 ? rect.Left : 0;
    const int32_t top = rect.Top > 0 ? rect.Top : 0;
    const int32_t right = rect.Right < Target->Width() ? rect.Right : Target->Width();
    const int32_t bottom = rect.Bottom < Target->Height() ? rect.Bottom : Target->Height();
    const uint32_t value = PixelValue(color);
    for (int32_t y = top; y < bottom; y++) {
        uint8_t* dest = Target->Bits() + size_t(y) * size_t(Target->Pitch());
        for (int32_t x = left; x < right; x++)
            StoreValue(dest + size_t(x) * bytes, bytes, value);
    }
    return true;
}

void TDeviceContext::PenLine(const TDcPoint& from, const TDcPoint& to, int32_t width, uint32_t value)
{
    const uint32_t bytes = Target->BytesPerPixel();
    auto plot = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < Target->Width() && y < Target->Height())
            StoreValue(Target->Bits() + size_t(y) * size_t(Target->Pitch()) + size_t(x) * bytes, bytes, value);
    };
    if (width <= 1) {
        // The end point is left out: (0,0) to (4,2) takes 4 steps and plots (0,0), (1,1), (2,1)
        // and (3,2). Two equal points plot nothing and never reach the division by 2 * steps.
        int64_t dx = int64_t(to.X) - from.X, dy = int64_t(to.Y) - from.Y;
        int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
        // One pixel per step of the longer axis, the other rounded to the nearest.
        for (int64_t i = 0; i < steps; i++)
            plot(from.X + FloorDiv(2 * dx * i + steps, 2 * steps), from.Y + FloorDiv(2 * dy * i + steps, 2 * steps));
        return;
    }
    // Every pixel whose centre lies within half the width of the segment.
    const double radius = width / 2.0;
    const double ax = from.X + 0.5, ay = from.Y + 0.5, bx = to.X + 0.5, by = to.Y + 0.5;
    const double lengthSquared = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    int64_t left = std::max<int64_t>(0, int64_t(std::floor(std::min(ax, bx) - radius)));
    int64_t top = std::max<int64_t>(0, int64_t(std::floor(std::min(ay, by) - radius)));
    int64_t right = std::min<int64_t>(Target->Width() - 1, int64_t(std::ceil(std::max(ax, bx) + radius)));
    int64_t bottom = std::min<int64_t>(Target->Height() - 1, int64_t(std::ceil(std::max(ay, by) + radius)));
    for (int64_t y = top; y <= bottom; y++) {
        for (int64_t x = left; x <= right; x++) {
            double px = x + 0.5, py = y + 0.5;
            // t is where the pixel's centre falls along the segment, 0 at from and 1 at to.
            // Clamping it rounds both ends; a segment of no length uses 0 and draws a dot, 3 by 3
            // pixels at width 3.
            double t = lengthSquared > 0 ? ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / lengthSquared : 0;
            t = std::min(1.0, std::max(0.0, t));
            double cx = ax + t * (bx - ax) - px, cy = ay + t * (by - ay) - py;
            if (cx * cx + cy * cy <= radius * radius)
                plot(x, y);
        }
    }
}

// A thin segment omits its end, which the next one then plots as its start; the end of the last
// thin segment is not plotted. Fewer than two points draw nothing and return true.
bool TDeviceContext::Polyline(const TDcPoint* points, int32_t count, int32_t width, uint32_t color)
{
    if (!Target || Target->Locked() || !points)
        return false;
    const uint32_t value = PixelValue(color);
    for (int32_t i = 0; i + 1 < count; i++)
        PenLine(points[i], points[i + 1], width, value);
    return true;
}

// Restores the text settings only: black on opaque white, aligned left and top. Target stays, and
// the font is let go without being freed.
void TDeviceContext::Reset()
{
    Font = nullptr;
    BkMode = BkOpaque;
    TextAlign = TaLeft | TaTop;
    TextColor = 0;
    BkColor = 0xFFFFFF;
}

TFont* TDeviceContext::SelectFont(TFont* font)
{
    TFont* old = Font;
    Font = font;
    return old;
}

// An unknown mode changes nothing and returns 0.
int32_t TDeviceContext::SetBkMode(int32_t mode)
{
    if (mode != BkTransparent && mode != BkOpaque)
        return 0;
    int32_t old = BkMode;
    BkMode = mode;
    return old;
}

uint32_t TDeviceContext::SetTextAlign(uint32_t flags)
{
    uint32_t old = TextAlign;
    TextAlign = flags;
    return old;
}

uint32_t TDeviceContext::SetTextColor(uint32_t color)
{
    uint32_t old = TextColor;
    TextColor = color;
    return old;
}

uint32_t TDeviceContext::SetBkColor(uint32_t color)
{
    uint32_t old = BkColor;
    BkColor = color;
    return old;
}

// Fills a box given in baseline coordinates: u runs along the direction, v at right angles to it,
// downwards for level text. The direction must have length 1, or the way back from pixel to u and
// v would be scaled. Origin (10,20), direction (1,0), u 0 to 5 and v -3 to 1 fill columns 10 to 14
// and rows 17 to 20.
void TDeviceContext::FillBaselineBox(int64_t originX, int64_t originY, double directionX, double directionY,
    double u0, double u1, double v0, double v1, uint32_t value)
{
    const uint32_t bytes = Target->BytesPerPixel();
    const double width = Target->Width(), height = Target->Height();
    // The box's corners bound the pixels to look at; each is kept if its centre is inside.
    double left = width, right = 0, top = height, bottom = 0;
    for (double u : {u0, u1}) {
        for (double v : {v0, v1}) {
            const double cx = double(originX) + u * directionX - v * directionY;
            const double cy = double(originY) + u * directionY + v * directionX;
            left = std::min(left, cx);
            right = std::max(right, cx);
            top = std::min(top, cy);
            bottom = std::max(bottom, cy);
        }
    }
    const int64_t x0 = int64_t(std::max(0.0, std::floor(left)));
    const int64_t x1 = int64_t(std::min(width, std::ceil(right)));
    const int64_t y0 = int64_t(std::max(0.0, std::floor(top)));
    const int64_t y1 = int64_t(std::min(height, std::ceil(bottom)));
    for (int64_t py = y0; py < y1; py++) {
        uint8_t* row = Target->Bits() + size_t(py) * size_t(Target->Pitch());
        for (int64_t px = x0; px < x1; px++) {
            const double dx = double(px - originX) + 0.5, dy = double(py - originY) + 0.5;
            const double u = dx * directionX + dy * directionY;
            const double v = dy * directionX - dx * directionY;
            // The upper bounds are excluded, so boxes that share an edge do not share pixels.
            if (u >= u0 && u < u1 && v >= v0 && v < v1)
                StoreValue(row + size_t(px) * bytes, bytes, value);
        }
    }
}

bool TDeviceContext::TextOut(int32_t x, int32_t y, const char* text, int32_t length)
{
    if (!Target || Target->Locked() || length < 0 || (!text && length > 0))
        return false;
    const uint32_t bytes = Target->BytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return false;
    // Reported before any clipping, so text off the surface is recorded too.
    if (Target->Device)
        Target->Device->RecordText(x, y, TextColor, text, length);
    // Anti-aliased edges blended with black would turn into visible pixels of a keyed surface, and
    // an 8-bit palette has no shades to blend in.
    const TPixelFormat& format = Target->Format();
    const bool mono = format.BitCount == 8 || Target->ColorKeyed();
    const TTextLayout& layout = LayoutText(Font, text, length, mono);

    // The start of the baseline, moved from the reference point by the alignment.
    double along = 0, below = 0;
    // The whole mask is compared because TaCenter contains the bits of TaRight; testing those bits
    // alone would take centred text for right-aligned.
    if ((TextAlign & TaCenter) == TaCenter)
        along = -layout.Advance / 2;
    else if ((TextAlign & TaCenter) == TaRight)
        along = -layout.Advance;
    if ((TextAlign & TaBaseline) == TaBaseline)
        below = 0;
    else if ((TextAlign & TaBaseline) == TaBottom)
        below = -layout.Descent;
    else
        below = layout.Ascent;
    const double dx = layout.DirectionX, dy = layout.DirectionY;
    // Turns the two offsets by the text's direction. Level text at (100,50), centred and
    // top-aligned, with an advance of 40 and an ascent of 12, starts at (100 - 20, 50 + 12) =
    // (80,62).
    const int64_t originX = std::llround(double(x) + along * dx - below * dy);
    const int64_t originY = std::llround(double(y) + along * dy + below * dx);

    // Has to come before the glyphs, which it would otherwise cover.
    if (BkMode == BkOpaque) {
        FillBaselineBox(originX, originY, dx, dy, 0, layout.Advance, -layout.Ascent, layout.Descent,
            PixelValue(BkColor));
    }
    const uint32_t value = PixelValue(TextColor);
    const int64_t width = Target->Width(), height = Target->Height();
    for (int32_t i = 0; i < layout.Count; i++) {
        const TPlacedGlyph& glyph = layout.Glyphs[i];
        const TGlyphImage& image = *glyph.Image;
        const int64_t left = originX + glyph.X, top = originY + glyph.Y;
        // Only the loop bounds are cut to the surface; left and top stay as they are, so that px -
        // left and py - top still index the coverage.
        const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(width, left + image.Width);
        const int64_t y0 = std::max<int64_t>(0, top), y1 = std::min<int64_t>(height, top + image.Rows);
        for (int64_t py = y0; py < y1; py++) {
            const uint8_t* coverage = image.Coverage + size_t(py - top) * size_t(image.Width);
            uint8_t* row = Target->Bits() + size_t(py) * size_t(Target->Pitch());
            for (int64_t px = x0; px < x1; px++) {
                const uint32_t a = coverage[px - left];
                if (a == 0)
                    continue;
                uint8_t* p = row + size_t(px) * bytes;
                // Nothing is blended here: coverage 128 sets the pixel, 127 leaves it.
                if (layout.Mono || format.BitCount == 8) {
                    if (a >= MonoThreshold)
                        StoreValue(p, bytes, value);
                    continue;
                }
                // Each channel is blended within its own mask; bits outside the three masks become
                // 0.
                const uint32_t under = LoadValue(p, bytes);
                StoreValue(p, bytes,
                    BlendChannel(under, value, format.RedMask, a) | BlendChannel(under, value, format.GreenMask, a) |
                        BlendChannel(under, value, format.BlueMask, a));
            }
        }
    }
    // Drawn as a box in baseline coordinates, so the line follows slanted text; its edges are not
    // blended.
    if (layout.Underline) {
        FillBaselineBox(originX, originY, dx, dy, 0, layout.Advance, layout.UnderlineTop,
            layout.UnderlineTop + layout.LineThickness, value);
    }
    if (layout.StrikeOut) {
        FillBaselineBox(originX, originY, dx, dy, 0, layout.Advance, layout.StrikeOutTop,
            layout.StrikeOutTop + layout.LineThickness, value);
    }
    return true;
}
