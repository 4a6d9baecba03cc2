#include "platform/Jpeg.h"

#include "platform/Bitmap.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace {

// As for BMP files: a larger side or picture is a damaged or foreign file. The header alone is
// read before these are checked; the decoder allocates for the picture only after.
const JDIMENSION MaxJpegSide = 16384;
const uint64_t MaxJpegPixels = uint64_t(2048) * 2048;

struct TJpegError {
    jpeg_error_mgr Manager;
    jmp_buf Exit;
};

// The library's default ends the process; a bad picture only fails its load.
void ErrorExit(j_common_ptr info)
{
    TJpegError* error = reinterpret_cast<TJpegError*>(info->err);
    longjmp(error->Exit, 1);
}

void SilentMessage(j_common_ptr) {}

// Nothing of this frame changes after setjmp, so every value is defined after a jump back.
bool Decode(jpeg_decompress_struct& info, TJpegError& error, FILE* file, TBitmap& decoded)
{
    if (setjmp(error.Exit))
        return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.do_block_smoothing = TRUE;
    info.two_pass_quantize = FALSE;
    info.quantize_colors = FALSE;
    info.scale_num = 1;
    info.scale_denom = 1;
    jpeg_calc_output_dimensions(&info);
    if (info.output_width == 0 || info.output_height == 0 || info.output_width > MaxJpegSide || info.output_height > MaxJpegSide || uint64_t(info.output_width) * info.output_height > MaxJpegPixels || info.output_components != 3)
        return false;
    jpeg_start_decompress(&info);
    decoded.SetSize(int32_t(info.output_width), int32_t(info.output_height), pf24bit);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoded.ScanLine(int32_t(info.output_scanline));
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool LoadJpegFile(const std::string& path, TBitmap& bitmap)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    jpeg_decompress_struct info = {};
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = ErrorExit;
    error.Manager.output_message = SilentMessage;
    TBitmap decoded;
    const bool ok = Decode(info, error, file, decoded);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!ok)
        return false;
    bitmap = decoded;
    return true;
}
