// A bitmap font whose glyphs spell their own codes, so a test can read back the text a screen
// drew: in each 12 x 16 cell, pixel (1, 1) marks a glyph and pixels (2 + b, 3) are bit b of the
// code.
#pragma once
#include "support/Bmpfile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline std::string CodeFontBmp()
{
    std::vector<std::vector<TPixel>> rows(256, std::vector<TPixel>(192, TPixel{0, 0, 0}));
    const TPixel white = {255, 255, 255};
    for (int32_t code = 1; code < 256; code++) {
        const int32_t left = (code % 16) * 12, top = (code / 16) * 16;
        rows[size_t(top + 1)][size_t(left + 1)] = white;
        for (int32_t bit = 0; bit < 8; bit++)
            if (code & (1 << bit))
                rows[size_t(top + 3)][size_t(left + 2 + bit)] = white;
    }
    return BmpFile(rows);
}

// The codes of the glyphs drawn from (x, y) to the right, up to the first cell without one;
// pixel answers whether a frame pixel is lit.
inline std::string ReadCodeText(const std::function<bool(int32_t, int32_t)>& pixel, int32_t x, int32_t y,
    int32_t maxCells = 40)
{
    std::string text;
    for (int32_t cell = 0; cell < maxCells && x + 12 * cell + 11 < 512; cell++) {
        const int32_t left = x + 12 * cell;
        if (!pixel(left + 1, y + 1))
            break;
        int32_t code = 0;
        for (int32_t bit = 0; bit < 8; bit++)
            if (pixel(left + 2 + bit, y + 3))
                code |= 1 << bit;
        text += static_cast<char>(code);
    }
    return text;
}
