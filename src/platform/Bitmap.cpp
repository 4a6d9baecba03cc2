/*
 * Loads BMP files into a plain block of pixels and converts or reads pictures held in that form. A
 * file's headers are checked against its real length before SDL decodes it, and the result is
 * turned into 24-bit rows stored top-down in blue, green, red order. Pictures made by SetSize may
 * instead hold 8-bit palette indexes, which ConvertTo24 and PixelColor look up in Palette. Pixels,
 * RowBytes and Format describe one picture together and must change together.
 */
#include "platform/Bitmap.h"

#include <SDL.h>

#include <cstring>
#include <utility>

namespace {

// Far beyond any picture of the game; a larger side is a damaged or foreign file.
const int32_t MaxBitmapSide = 16384;
// Sixteen screens: a picture's copies while it loads stay within tens of megabytes.
const int64_t MaxBitmapPixels = int64_t(2048) * 2048;

bool SensibleSize(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide;
}

// BMP fields are little-endian and may lie at odd addresses, so they are put together byte by
// byte: 36 04 gives 0x0436, or 1078.
uint32_t Word(const uint8_t* bytes) { return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8; }

uint32_t Long(const uint8_t* bytes) { return Word(bytes) | Word(bytes + 2) << 16; }

const uint32_t BiRgb = 0;
const uint32_t BiRle8 = 1;
const uint32_t BiRle4 = 2;
const uint32_t BiBitfields = 3;

// What a BMP file's headers claim, against what the file holds: SDL_LoadBMP allocates the whole
// claimed picture before it reads a row, so a few hundred bytes could ask for gigabytes.
bool HeaderFits(const uint8_t* head, size_t headBytes, int64_t fileBytes)
{
    // 18 bytes cover the file header of 14 and the info header's own size field, which decides how
    // the rest is read.
    if (headBytes < 18 || head[0] != 'B' || head[1] != 'M')
        return false;
    // Held in 64 bits, so that sums and products of 32-bit fields from the file cannot wrap around
    // and pass the checks below.
    const int64_t dataOffset = Long(head + 10);
    const int64_t infoBytes = Long(head + 14);
    const uint8_t* info = head + 14;
    int64_t width, height;
    uint32_t bits, compression = BiRgb, colors = 0;
    int64_t paletteEntry = 4;
    // The old 12-byte header has 16-bit sides, three-byte palette entries and no compression or
    // colour count.
    if (infoBytes == 12) {
        if (headBytes < 14 + 12)
            return false;
        width = Word(info + 4);
        height = Word(info + 6);
        bits = Word(info + 10);
        paletteEntry = 3;
    } else if (infoBytes >= 40) {
        if (headBytes < 14 + 40)
            return false;
        width = int32_t(Long(info + 4));
        // The cast to signed comes before widening, so a top-down height of -480 arrives as such
        // and not as a huge positive number.
        height = int32_t(Long(info + 8));
        bits = Word(info + 14);
        compression = Long(info + 16);
        colors = Long(info + 32);
        // Rows stored from the top.
        if (height < 0)
            height = -height;
    } else {
        return false;
    }
    if (14 + infoBytes > fileBytes)
        return false;
    // Both bounds are needed: 16384 by 256 is just within the pixel limit, while 16384 by 16384
    // keeps to the side limit but has 64 times too many pixels.
    if (width <= 0 || height <= 0 || width > MaxBitmapSide || height > MaxBitmapSide || width * height > MaxBitmapPixels)
        return false;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if ((compression == BiRle8 && bits != 8) || (compression == BiRle4 && bits != 4) ||
        (compression == BiBitfields && bits != 16 && bits != 32) || compression > BiBitfields)
        return false;
    if (bits <= 8) {
        // A count of zero means a full palette: at 8 bits 256 entries of 4 bytes, so with a
        // 40-byte header the file must hold at least 14 + 40 + 1024 = 1078 bytes.
        if (colors == 0)
            colors = 1u << bits;
        if (colors > 1u << bits || 14 + infoBytes + int64_t(colors) * paletteEntry > fileBytes)
            return false;
    }
    if (dataOffset >= fileBytes)
        return false;
    // Run-length data may be shorter than the picture; the pixel bound above holds it.
    if (compression == BiRle8 || compression == BiRle4)
        return true;
    // Each stored row is padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits,
    // which round up to 12 bytes.
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    return dataOffset + rowBytes * height <= fileBytes;
}

// Rows copied top-down, three bytes a pixel; false leaves pixels as they were.
bool ReadPixels(SDL_Surface* picture, std::vector<uint8_t>& pixels)
{
    if (SDL_LockSurface(picture) != 0)
        return false;
    const size_t rowBytes = size_t(picture->w) * 3;
    std::vector<uint8_t> read(rowBytes * size_t(picture->h));
    const uint8_t* bits = static_cast<const uint8_t*>(picture->pixels);
    // The surface's pitch may include padding after each row, so the rows are copied one at a time
    // into a tightly packed block.
    for (int32_t y = 0; y < picture->h; y++)
        std::memcpy(read.data() + size_t(y) * rowBytes, bits + size_t(y) * size_t(picture->pitch), rowBytes);
    SDL_UnlockSurface(picture);
    pixels.swap(read);
    return true;
}

}  // namespace

// The members change only after every step has succeeded, so a failed load leaves the previous
// picture whole.
bool TBitmap::LoadFromFile(const std::string& path)
{
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file)
        return false;
    // The file header and the largest info header.
    uint8_t head[14 + 124];
    const int64_t fileBytes = SDL_RWsize(file);
    const size_t headBytes = SDL_RWread(file, head, 1, sizeof head);
    // The header check has moved the read position, and SDL must start again from the file's first
    // byte.
    if (fileBytes < 0 || !HeaderFits(head, headBytes, fileBytes) || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(file);
        return false;
    }
    // The 1 hands the file over: SDL closes it even when loading fails.
    SDL_Surface* loaded = SDL_LoadBMP_RW(file, 1);
    if (!loaded)
        return false;
    if (!SensibleSize(loaded->w, loaded->h)) {
        SDL_FreeSurface(loaded);
        return false;
    }
    // Whatever depth the file had, this gives three bytes a pixel with blue first, the order
    // PixelColor reads.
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
        // The starting palette is a grey ramp with equal red, green and blue: index 128 becomes
        // 0x808080.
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
        // ScanLine still reads the indexed picture, so Pixels, RowBytes and Format are replaced
        // only after the last row.
        const uint8_t* source = ScanLine(y);
        uint8_t* dest = converted.data() + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < BitmapWidth; x++) {
            const uint32_t color = Palette[source[x]];
            // Blue is the palette entry's low byte: 0x112233 is stored as 33 22 11.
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
    // A point outside the picture reads as black, which also covers an empty picture.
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
