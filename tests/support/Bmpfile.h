// 24-bit BMP files made by tests, for pictures the tests draw themselves.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Builds an uncompressed 24-bit BMP in memory as a string. BmpFile writes the headers through the
// little-endian helpers and then the pixel rows; SolidBmp hands it a grid of one color. Channels
// are held, printed and stored as blue, green, red, the order the format uses.
struct TPixel {
    uint8_t B, G, R;
    bool operator==(const TPixel& o) const { return B == o.B && G == o.G && R == o.R; }
};

inline std::ostream& operator<<(std::ostream& out, const TPixel& p)
{
    return out << "(" << int(p.B) << "," << int(p.G) << "," << int(p.R) << ")";
}

inline void PutLittle16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

inline void PutLittle32(std::string& out, uint32_t v)
{
    PutLittle16(out, v & 0xFFFF);
    PutLittle16(out, v >> 16);
}

// A 24-bit BMP file of rows given top row first.
inline std::string BmpFile(const std::vector<std::vector<TPixel>>& rows)
{
    // The first row sets the width for the whole file, so rows must not be empty and its rows must
    // be equally long.
    const uint32_t width = uint32_t(rows[0].size());
    // Rows are padded to a multiple of four bytes: width 5 has 15 pixel bytes, and (15 + 3) & ~3
    // gives 16.
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(rows.size());
    std::string out = "BM";
    PutLittle32(out, 54 + imageBytes);
    PutLittle32(out, 0);
    PutLittle32(out, 54);
    PutLittle32(out, 40);
    PutLittle32(out, width);
    PutLittle32(out, uint32_t(rows.size()));
    PutLittle16(out, 1);
    PutLittle16(out, 24);
    PutLittle32(out, 0);
    PutLittle32(out, imageBytes);
    PutLittle32(out, 2835);
    PutLittle32(out, 2835);
    PutLittle32(out, 0);
    PutLittle32(out, 0);
    // The positive height in the header means bottom row first, hence the backward walk.
    for (size_t r = rows.size(); r-- > 0;) {
        std::string row;
        for (const TPixel& p : rows[r]) {
            row += char(p.B);
            row += char(p.G);
            row += char(p.R);
        }
        row.resize(rowBytes, char(0));
        out += row;
    }
    return out;
}

inline std::string SolidBmp(int32_t width, int32_t height, TPixel color)
{
    return BmpFile(std::vector<std::vector<TPixel>>(size_t(height), std::vector<TPixel>(size_t(width), color)));
}
