#include "platform/Devicecontext.h"

#include "platform/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

uint32_t ValueOf(const TPixelFormat& format, uint32_t red, uint32_t green, uint32_t blue)
{
    switch (format.BitCount) {
    case 8:
        // The 3-3-2 cube of the 8-bit palette.
        return (red & 0xE0) | ((green >> 3) & 0x1C) | (blue >> 6);
    case 16:
        if (format.GreenMask == 0x7E0)
            return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
        return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    case 24:
    case 32:
        return (red << 16) | (green << 8) | blue;
    }
    return 0;
}

// a / b rounded down, for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void StoreValue(uint8_t* p, uint32_t bytes, uint32_t value)
{
    for (uint32_t i = 0; i < bytes; i++)
        p[i] = uint8_t(value >> (8 * i));
}

} // namespace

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
            double t = lengthSquared > 0 ? ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / lengthSquared : 0;
            t = std::min(1.0, std::max(0.0, t));
            double cx = ax + t * (bx - ax) - px, cy = ay + t * (by - ay) - py;
            if (cx * cx + cy * cy <= radius * radius)
                plot(x, y);
        }
    }
}

bool TDeviceContext::Polyline(const TDcPoint* points, int32_t count, int32_t width, uint32_t color)
{
    if (!Target || Target->Locked() || !points)
        return false;
    const uint32_t value = PixelValue(color);
    for (int32_t i = 0; i + 1 < count; i++)
        PenLine(points[i], points[i + 1], width, value);
    return true;
}
