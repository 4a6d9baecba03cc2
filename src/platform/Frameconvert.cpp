/*
 * Chooses a 32-bit texture format and converts rows of 5-6-5 pixels to it. Prepare must succeed
 * before Row565 or Colour is used: it has SDL convert each possible low and high byte into two
 * tables, and a pixel is then the OR of two entries. Where AVX2 is available, PrepareChannels
 * derives small tables per channel from these for the faster row conversion.
 */
#include "platform/Frameconvert.h"

#include "platform/Vectorunit.h"

#include <SDL.h>

namespace {

// Four bytes a pixel, whether or not the fourth is alpha.
bool ThirtyTwoBits(uint32_t format) { return !SDL_ISPIXELFORMAT_FOURCC(format) && SDL_BYTESPERPIXEL(format) == 4; }

// Counts the zero bits below the mask: 0x00ff0000 gives 16. An empty mask gives 0 instead of
// looping forever.
uint32_t ShiftOf(uint32_t mask)
{
    uint32_t shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

// Whether the channel of mask sits whole in one byte of the pixel.
bool OneByte(uint32_t mask, uint32_t shift) { return shift % 8 == 0 && mask == 0xffu << shift; }

}  // namespace

// Takes the wanted format if it is offered, else the first one with four bytes a pixel, else
// XRGB8888.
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

// Returns at once when the format is unchanged. On failure the earlier tables and format stay as
// they were, since nothing is stored before SDL's conversion succeeds.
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
    ByChannel = WidestVectorUnit() >= vuAvx2 && OneByte(red, RedShift) && OneByte(green, GreenShift) &&
                OneByte(blue, BlueShift) && PrepareChannels();
    return true;
}

bool TFrameConverter::PrepareChannels()
{
    TFrameChannels& c = Channels;
    c = TFrameChannels();
    for (uint32_t v = 0; v < 32; v++) {
        // Blue is the low five bits of the low byte and red the top five of the high byte; green
        // has three bits in each.
        c.Blue[v] = uint8_t(Low[v] >> BlueShift);
        c.Red[v] = uint8_t(High[v << 3] >> RedShift);
    }
    for (uint32_t v = 0; v < 8; v++) {
        c.GreenLow[v] = uint8_t(Low[v << 5] >> GreenShift);
        c.GreenHigh[v] = uint8_t(High[v] >> GreenShift);
    }
    for (uint32_t pixel = 0; pixel < 4; pixel++)
        for (uint32_t b = 0; b < 4; b++) {
            const uint32_t shift = 8 * b;
            const uint32_t from = shift == RedShift ? 0 : shift == GreenShift ? 1
                                                      : shift == BlueShift    ? 2
                                                                              : 3;
            // Index 0 is red, 1 green, 2 blue and 3 the unused byte: with blue at shift 0, green
            // at 8 and red at 16, the first pixel gets 2, 1, 0, 3.
            c.Order[4 * pixel + b] = uint8_t(4 * pixel + from);
        }
    // Only where the lookups give every pixel the colour SDL's two tables give it.
    for (uint32_t p = 0; p < 65536; p++) {
        const uint32_t low = p & 0xff, high = p >> 8;
        const uint32_t green = uint32_t(c.GreenLow[low >> 5] | c.GreenHigh[high & 7]);
        const uint32_t byChannel = Opaque | uint32_t(c.Red[high >> 3]) << RedShift | green << GreenShift |
                                   uint32_t(c.Blue[low & 31]) << BlueShift;
        // One differing pixel among the 65536 turns the channel path off, and Row565 then uses the
        // two tables alone.
        if (byChannel != (Low[low] | High[high]))
            return false;
    }
    return true;
}

void TFrameConverter::Row565(const uint8_t* in, uint32_t* out, int count) const
{
    // The loop below carries on from the returned count, or from 0 without the vector path.
    int x = ByChannel ? ConvertRow565Avx2(in, out, count, Channels) : 0;
    for (; x < count; x++)
        out[x] = Low[in[2 * x]] | High[in[2 * x + 1]];
}

uint32_t TFrameConverter::Colour(uint8_t red, uint8_t green, uint8_t blue) const
{
    return Opaque | uint32_t(red) << RedShift | uint32_t(green) << GreenShift | uint32_t(blue) << BlueShift;
}
