// BMP pictures as anyone may have replaced them, through the loader every picture of the game takes.
#include "Scratch.h"
#include "platform/Bitmap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = ScratchFolder() + "/x.bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TBitmap bitmap;
    if (!bitmap.LoadFromFile(path)) {
        if (bitmap.Width() != 0 || bitmap.Height() != 0)
            std::abort();
        return 0;
    }
    // What loads is small enough to keep, at 24 bits, and every pixel can be read.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || int64_t(bitmap.Width()) * bitmap.Height() > 2048 * 2048 ||
        bitmap.PixelFormat() != pf24bit || bitmap.Pitch() != bitmap.Width() * 3)
        std::abort();
    uint8_t blue, green, red;
    bitmap.PixelColor(bitmap.Width() - 1, bitmap.Height() - 1, blue, green, red);
    volatile uint8_t last = bitmap.ScanLine(bitmap.Height() - 1)[bitmap.Pitch() - 1];
    (void)last;
    return 0;
}
