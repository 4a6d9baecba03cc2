#include "platform/Devicecontext.h"

#include "platform/Bitmap.h"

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
