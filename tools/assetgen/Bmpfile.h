// The picture files of the game data: 24-bit BMP and baseline JPEG, written and read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 24-bit picture, rows from the top, three bytes R, G, B per pixel.
struct TRgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;

    void Resize(int width, int height); // all black
    uint8_t* At(int x, int y) { return &Pixels[(static_cast<size_t>(y) * Width + x) * 3]; }
    const uint8_t* At(int x, int y) const { return &Pixels[(static_cast<size_t>(y) * Width + x) * 3]; }
};

// Each answers an empty text, or what went wrong.
std::string ReadFileBytes(const std::string& path, std::string& bytes);
std::string WriteFileBytes(const std::string& path, const std::string& bytes);

// Bottom-up, uncompressed, rows padded to 4 bytes.
std::string EncodeBmp(const TRgbImage& image, std::string& bytes);
std::string WriteBmp(const std::string& path, const TRgbImage& image);
// Reads uncompressed 24-bit files only, bottom-up or top-down.
std::string DecodeBmp(const std::string& bytes, TRgbImage& image);
std::string ReadBmp(const std::string& path, TRgbImage& image);

// Baseline, full-resolution colour (4:4:4), quality 1..100.
std::string EncodeJpeg(const TRgbImage& image, int quality, std::string& bytes);
std::string DecodeJpeg(const std::string& bytes, TRgbImage& image);
