// PNG files of frames, for people to look at what a checksum stands for.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

// Pixels are 0x00RRGGBB, rows from the top.
inline bool WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Without handlers of its own, libpng reports an error by jumping to the setjmp point below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // Allocated before setjmp, so that an error jump does not skip its destructor.
    std::vector<uint8_t> row(size_t(width) * 3);
    // The first pass gets 0 and writes the picture; a libpng error comes back here with a nonzero
    // value and takes the else branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < height; y++) {
            for (int32_t x = 0; x < width; x++) {
                const uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
                row[size_t(x) * 3] = uint8_t(c >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(c);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Runs after success and failure alike, passing null for whichever struct was not created.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose comes first so that the file is closed even when ok is false; a failed final flush
    // also makes the result false.
    return std::fclose(file) == 0 && ok;
}
