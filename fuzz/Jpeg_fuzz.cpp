// JPEG pictures as anyone may have replaced them, through the loader of the game's pictures.
#include "Scratch.h"
#include "platform/Bitmap.h"
#include "platform/Jpeg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = ScratchFolder() + "/x.jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TBitmap bitmap;
    bitmap.SetSize(1, 1, pf8bit);
    if (!LoadJpegFile(path, bitmap)) {
        // A failed load leaves the picture as it was.
        if (bitmap.Width() != 1 || bitmap.Height() != 1 || bitmap.PixelFormat() != pf8bit)
            std::abort();
        return 0;
    }
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || int64_t(bitmap.Width()) * bitmap.Height() > 2048 * 2048 ||
        bitmap.PixelFormat() != pf24bit || bitmap.Pitch() != bitmap.Width() * 3)
        std::abort();
    volatile uint8_t last = bitmap.ScanLine(bitmap.Height() - 1)[bitmap.Pitch() - 1];
    (void)last;
    return 0;
}
