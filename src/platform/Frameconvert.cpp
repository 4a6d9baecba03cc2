#include "platform/Frameconvert.h"

#include <SDL.h>

namespace {

// Four bytes a pixel, whether or not the fourth is alpha.
bool ThirtyTwoBits(uint32_t format) { return !SDL_ISPIXELFORMAT_FOURCC(format) && SDL_BYTESPERPIXEL(format) == 4; }

uint32_t ShiftOf(uint32_t mask)
{
    uint32_t shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

}  // namespace

uint32_t FrameTextureFormat(bool softwareRenderer, const uint32_t* formats, int count, uint32_t windowFormat)
{
    const uint32_t wanted = softwareRenderer ? windowFormat : uint32_t(SDL_PIXELFORMAT_XBGR8888);
    uint32_t first = 0;
    for (int i = 0; i < count; i++) {
        if (!ThirtyTwoBits(formats[i]))
            continue;
        if (formats[i] == wanted)
            return wanted;
        if (first == 0)
            first = formats[i];
    }
    return first != 0 ? first : uint32_t(SDL_PIXELFORMAT_XRGB8888);
}

bool TFrameConverter::Prepare(uint32_t textureFormat)
{
    if (TextureFormat != 0 && textureFormat == TextureFormat)
        return true;
    int bits = 0;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    if (!ThirtyTwoBits(textureFormat) || !SDL_PixelFormatEnumToMasks(textureFormat, &bits, &red, &green, &blue, &alpha))
        return false;

    // Each byte of a 5-6-5 pixel on its own, the other byte 0, as SDL converts them.
    uint16_t bytes[2][256];
    uint32_t converted[2][256];
    for (int i = 0; i < 256; i++) {
        bytes[0][i] = uint16_t(i);
        bytes[1][i] = uint16_t(i << 8);
    }
    if (SDL_ConvertPixels(256, 2, SDL_PIXELFORMAT_RGB565, bytes, 256 * 2, textureFormat, converted, 256 * 4) != 0)
        return false;
    for (int i = 0; i < 256; i++) {
        Low[i] = converted[0][i];
        High[i] = converted[1][i];
    }
    RedShift = ShiftOf(red);
    GreenShift = ShiftOf(green);
    BlueShift = ShiftOf(blue);
    // Formats without alpha get the unused byte set, as SDL's conversion sets it.
    Opaque = ~(red | green | blue);
    TextureFormat = textureFormat;
    return true;
}

uint32_t TFrameConverter::Colour(uint8_t red, uint8_t green, uint8_t blue) const
{
    return Opaque | uint32_t(red) << RedShift | uint32_t(green) << GreenShift | uint32_t(blue) << BlueShift;
}
