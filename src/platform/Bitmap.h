// A picture in memory, as pictures are loaded and prepared before they become display surfaces:
// 24 bits per pixel (blue, green, red bytes) or 8 bits with a palette, rows from the top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum TBitmapPixelFormat { pf8bit,
    pf24bit };

class TBitmap {
public:
    // Reads a BMP file of any depth into 24 bits per pixel; false (and the bitmap unchanged)
    // when it cannot be read.
    bool LoadFromFile(const std::string& path);

    // A black picture of that size and format; at 8 bits the palette is the grey ramp.
    void SetSize(int32_t width, int32_t height, TBitmapPixelFormat format);
    // Turns an 8-bit picture into 24 bits through its palette.
    void ConvertTo24();

    int32_t Width() const { return BitmapWidth; }
    int32_t Height() const { return BitmapHeight; }
    TBitmapPixelFormat PixelFormat() const { return Format; }
    // Bytes from one row to the next.
    int32_t Pitch() const { return RowBytes; }
    uint8_t* ScanLine(int32_t row) { return Pixels.data() + size_t(row) * size_t(RowBytes); }
    const uint8_t* ScanLine(int32_t row) const { return Pixels.data() + size_t(row) * size_t(RowBytes); }
    // Blue, green and red of pixel (x, y), whatever the format.
    void PixelColor(int32_t x, int32_t y, uint8_t& blue, uint8_t& green, uint8_t& red) const;

    // The colours of an 8-bit picture's indices, 0x00RRGGBB.
    uint32_t Palette[256] = {};

private:
    int32_t BitmapWidth = 0;
    int32_t BitmapHeight = 0;
    TBitmapPixelFormat Format = pf24bit;
    int32_t RowBytes = 0;
    std::vector<uint8_t> Pixels;
};
