#include "platform/Bitmap.h"

#include <SDL.h>

#include <cstring>
#include <utility>

namespace {

// Far beyond any picture of the game; a larger side is a damaged or foreign file.
const int32_t MaxBitmapSide = 16384;

bool SensibleSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide;
}

// Rows copied top-down, three bytes a pixel; false leaves pixels as they were.
bool ReadPixels(SDL_Surface* picture, std::vector<uint8_t>& pixels)
{
    if (SDL_LockSurface(picture) != 0)
        return false;
    const size_t rowBytes = size_t(picture->w) * 3;
    std::vector<uint8_t> read(rowBytes * size_t(picture->h));
    const uint8_t* bits = static_cast<const uint8_t*>(picture->pixels);
    for (int32_t y = 0; y < picture->h; y++)
        std::memcpy(read.data() + size_t(y) * rowBytes, bits + size_t(y) * size_t(picture->pitch), rowBytes);
    SDL_UnlockSurface(picture);
    pixels.swap(read);
    return true;
}

} // namespace

bool TBitmap::LoadFromFile(const std::string& path)
{
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded)
        return false;
    if (!SensibleSize(loaded->w, loaded->h)) {
        SDL_FreeSurface(loaded);
        return false;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(loaded);
    if (!converted)
        return false;
    std::vector<uint8_t> pixels;
    const int32_t width = converted->w;
    const int32_t height = converted->h;
    const bool ok = ReadPixels(converted, pixels);
    SDL_FreeSurface(converted);
    if (!ok)
        return false;
    Pixels.swap(pixels);
    BitmapWidth = width;
    BitmapHeight = height;
    RowBytes = width * 3;
    Format = pf24bit;
    return true;
}

void TBitmap::SetSize(int32_t width, int32_t height, TBitmapPixelFormat format)
{
    // Past the side LoadFromFile accepts is as wrong as a negative side.
    if (width < 0 || width > MaxBitmapSide)
        width = 0;
    if (height < 0 || height > MaxBitmapSide)
        height = 0;
    BitmapWidth = width;
    BitmapHeight = height;
    Format = format;
    RowBytes = format == pf8bit ? width : width * 3;
    Pixels.assign(size_t(RowBytes) * size_t(height), 0);
    if (format == pf8bit) {
        for (uint32_t i = 0; i < 256; i++)
            Palette[i] = i * 0x010101u;
    }
}

void TBitmap::ConvertTo24()
{
    if (Format != pf8bit)
        return;
    const int32_t rowBytes = BitmapWidth * 3;
    std::vector<uint8_t> converted(size_t(rowBytes) * size_t(BitmapHeight));
    for (int32_t y = 0; y < BitmapHeight; y++) {
        const uint8_t* source = ScanLine(y);
        uint8_t* dest = converted.data() + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < BitmapWidth; x++) {
            const uint32_t color = Palette[source[x]];
            dest[x * 3] = uint8_t(color);
            dest[x * 3 + 1] = uint8_t(color >> 8);
            dest[x * 3 + 2] = uint8_t(color >> 16);
        }
    }
    Pixels.swap(converted);
    RowBytes = rowBytes;
    Format = pf24bit;
}

void TBitmap::PixelColor(int32_t x, int32_t y, uint8_t& blue, uint8_t& green, uint8_t& red) const
{
    if (x < 0 || y < 0 || x >= BitmapWidth || y >= BitmapHeight) {
        blue = green = red = 0;
        return;
    }
    const uint8_t* row = ScanLine(y);
    if (Format == pf8bit) {
        const uint32_t color = Palette[row[x]];
        blue = uint8_t(color);
        green = uint8_t(color >> 8);
        red = uint8_t(color >> 16);
        return;
    }
    blue = row[x * 3];
    green = row[x * 3 + 1];
    red = row[x * 3 + 2];
}
