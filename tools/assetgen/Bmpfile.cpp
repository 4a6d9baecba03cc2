/*
 * Converts between TRgbImage and the bytes of BMP and JPEG files. The encoders and decoders work
 * on byte strings in memory, and WriteBmp and ReadBmp join the BMP pair to the file helpers. BMP
 * is put together and taken apart by hand through little-endian helpers, while JPEG goes through
 * libjpeg, whose errors come back by longjmp and are turned into text. Pixels are R, G, B from the
 * top row down in memory, so the BMP code swaps channels and may reverse rows.
 */
#include "Bmpfile.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <jpeglib.h>

// The cast comes before the multiplication so that the byte count is worked out in size_t rather
// than int. Earlier pixels do not survive, even at an unchanged size.
void TRgbImage::Resize(int width, int height)
{
    Width = width;
    Height = height;
    Pixels.assign(static_cast<size_t>(width) * height * 3, 0);
}

std::string ReadFileBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return path + " cannot be read";
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return std::string();
}

std::string WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test below also catches a write that fails
    // only at the end, as on a full disk.
    out.close();
    if (!out)
        return path + " cannot be written";
    return std::string();
}

namespace {

// Low byte first, as BMP requires on any host: 0x1234 is stored as 34 12.
void Put16(std::string& bytes, uint32_t value)
{
    bytes += static_cast<char>(value & 255);
    bytes += static_cast<char>((value >> 8) & 255);
}

void Put32(std::string& bytes, uint32_t value)
{
    Put16(bytes, value & 0xffff);
    Put16(bytes, value >> 16);
}

// The caller must make sure that at + 1 lies inside the string. The casts stop bytes from 0x80 up
// from sign-extending into the other half.
uint32_t Get16(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

uint32_t Get32(const std::string& bytes, size_t at)
{
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

// Rounds three bytes per pixel up to a multiple of 4: width 5 gives 15, plus 3 is 18, masked to
// 16; width 4 stays at 12.
size_t RowBytes(int width)
{
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

} // namespace

std::string EncodeBmp(const TRgbImage& image, std::string& bytes)
{
    if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() != size_t(image.Width) * image.Height * 3)
        return "the picture has no size";
    // A 5 x 2 picture has rows of 16 bytes, so 32 bytes of pixels and a file of 86.
    const size_t row = RowBytes(image.Width);
    const uint32_t dataSize = static_cast<uint32_t>(row * image.Height);
    bytes.clear();
    bytes.reserve(54 + dataSize);
    // BITMAPFILEHEADER
    bytes += "BM";
    Put32(bytes, 54 + dataSize);
    Put32(bytes, 0);
    // Pixels start right after the 14-byte file header and the 40-byte info header.
    Put32(bytes, 54);
    // BITMAPINFOHEADER; a positive height means bottom-up rows
    Put32(bytes, 40);
    Put32(bytes, static_cast<uint32_t>(image.Width));
    Put32(bytes, static_cast<uint32_t>(image.Height));
    // One plane, 24 bits per pixel and compression 0; DecodeBmp insists on the same three values.
    Put16(bytes, 1);
    Put16(bytes, 24);
    Put32(bytes, 0);
    Put32(bytes, dataSize);
    Put32(bytes, 2835); // 72 dpi
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (int y = image.Height - 1; y >= 0; y--) {
        const size_t start = bytes.size();
        for (int x = 0; x < image.Width; x++) {
            const uint8_t* p = image.At(x, y);
            // BMP stores blue first, so the channels are written in reverse.
            bytes += static_cast<char>(p[2]);
            bytes += static_cast<char>(p[1]);
            bytes += static_cast<char>(p[0]);
        }
        // start + row is where this row has to end, so the append adds 0 to 3 zero bytes.
        bytes.append(start + row - bytes.size(), '\0');
    }
    return std::string();
}

std::string WriteBmp(const std::string& path, const TRgbImage& image)
{
    std::string bytes;
    std::string error = EncodeBmp(image, bytes);
    return error.empty() ? WriteFileBytes(path, bytes) : error;
}

// The image is resized only after every check has passed, so a rejected file leaves it unchanged.
// The first check guarantees 54 bytes, which covers all the header reads below.
std::string DecodeBmp(const std::string& bytes, TRgbImage& image)
{
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return "not a BMP file";
    const uint32_t offset = Get32(bytes, 10);
    const uint32_t headerSize = Get32(bytes, 14);
    const int32_t width = static_cast<int32_t>(Get32(bytes, 18));
    const int32_t height = static_cast<int32_t>(Get32(bytes, 22));
    // Longer info headers are accepted because they begin with the same 40 bytes; the pixels are
    // then found through offset, not at a fixed 54.
    if (headerSize < 40 || Get16(bytes, 26) != 1 || Get16(bytes, 28) != 24 || Get32(bytes, 30) != 0)
        return "not an uncompressed 24-bit BMP file";
    const int rows = height < 0 ? -height : height;
    if (width <= 0 || rows == 0 || width > 65536 || rows > 65536)
        return "the BMP file has no size";
    const size_t row = RowBytes(width);
    // The padding of the last row must be present too. This check is what lets the loops below
    // index bytes without testing bounds.
    if (offset < 54 || bytes.size() < offset + row * rows)
        return "the BMP file is cut short";
    image.Resize(width, rows);
    for (int r = 0; r < rows; r++) {
        // With 3 rows, the first one stored is y = 2 in a bottom-up file and y = 0 in a top-down
        // one, which a negative height marks.
        const int y = height < 0 ? r : rows - 1 - r;
        const size_t at = offset + row * r;
        for (int x = 0; x < width; x++) {
            uint8_t* p = image.At(x, y);
            p[0] = static_cast<uint8_t>(bytes[at + x * 3 + 2]);
            p[1] = static_cast<uint8_t>(bytes[at + x * 3 + 1]);
            p[2] = static_cast<uint8_t>(bytes[at + x * 3]);
        }
    }
    return std::string();
}

std::string ReadBmp(const std::string& path, TRgbImage& image)
{
    std::string bytes;
    std::string error = ReadFileBytes(path, bytes);
    if (error.empty())
        error = DecodeBmp(bytes, image);
    return error.empty() ? error : path + ": " + error;
}

namespace {

// libjpeg reports errors by calling error_exit, which must not return.
struct TJpegError {
    // Must stay the first member: libjpeg knows only the address of Manager, and JpegErrorExit
    // casts it back to the whole struct.
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, while the libjpeg object that holds its parameters is
// still alive.
void JpegErrorExit(j_common_ptr info)
{
    TJpegError* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// No object with a destructor lives in these frames, so a jump out of libjpeg skips none.
bool CompressJpeg(const TRgbImage& image, int quality, unsigned char** buffer, unsigned long* size, char* message)
{
    jpeg_compress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    // setjmp answers 0 when first called and 1 when JpegErrorExit jumps back here. It stands
    // before jpeg_create_compress so that the jump target is set before any call that could use
    // it.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        // The text is copied out because error ends with this frame.
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.Message);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(image.Width);
    info.image_height = static_cast<JDIMENSION>(image.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and overwrites quality and sampling, so those are
    // set after it.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to 8-bit values, which baseline JPEG needs at low
    // qualities.
    jpeg_set_quality(&info, quality, TRUE);
    // Small sprites lose their colour edges when chroma is halved.
    for (int c = 0; c < info.num_components; c++) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though compression only reads the row. next_scanline is
        // advanced by jpeg_write_scanlines, which is what ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(image.At(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool DecompressJpeg(const std::string& bytes, TRgbImage& image, char* message)
{
    jpeg_decompress_struct info;
    TJpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.Message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks default output settings, so overrides belong between it and
    // jpeg_start_decompress.
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress. The image belongs to the caller, so
    // after a later error it keeps its new size and the rows decoded so far.
    image.Resize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.At(0, static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::string EncodeJpeg(const TRgbImage& image, int quality, std::string& bytes)
{
    if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() != size_t(image.Width) * image.Height * 3)
        return "the picture has no size";
    if (quality < 1 || quality > 100)
        return "JPEG quality must be 1..100";
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = "";
    const bool done = CompressJpeg(image, quality, &buffer, &size, message);
    if (done)
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    // libjpeg allocates the buffer with malloc because it was handed a null pointer, so it is
    // released with free, after its bytes have been copied.
    std::free(buffer);
    return done ? std::string() : std::string("JPEG: ") + message;
}

std::string DecodeJpeg(const std::string& bytes, TRgbImage& image)
{
    char message[JMSG_LENGTH_MAX] = "";
    if (!DecompressJpeg(bytes, image, message))
        return std::string("JPEG: ") + message;
    return std::string();
}
