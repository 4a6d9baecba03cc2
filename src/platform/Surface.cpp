/*
 * Keeps surfaces in plain memory and performs blits, fills and flips on the processor. Blt and
 * BltFast check their arguments and describe the copy in a TBltJob; DrawPart then picks a routine
 * by pixel size and by whether the sizes differ. Blt and ColorFill go through ForEachVisible,
 * which cuts the destination, while BltFast draws its whole rectangle. A lock or a device context
 * handed out makes the surface busy, and drawing fails until it is given back. 16-bit rows keyed
 * on 0 take a vector kernel chosen at start-up.
 */
#include "platform/Surface.h"

#include "platform/Devicecontext.h"
#include "platform/Display.h"
#include "platform/Vectorunit.h"

#include <emmintrin.h>

#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

const TPixelFormat PixelFormat8 = {8, 0, 0, 0};
const TPixelFormat PixelFormat555 = {16, 0x7C00, 0x3E0, 0x1F};
const TPixelFormat PixelFormat565 = {16, 0xF800, 0x7E0, 0x1F};
const TPixelFormat PixelFormat888 = {24, 0xFF0000, 0xFF00, 0xFF};
const TPixelFormat PixelFormatX888 = {32, 0xFF0000, 0xFF00, 0xFF};

// The masks count as well as the depth: 555 and 565 are both 16 bits but differ, so a blit between
// them is refused.
bool operator==(const TPixelFormat& a, const TPixelFormat& b)
{
    return a.BitCount == b.BitCount && a.RedMask == b.RedMask && a.GreenMask == b.GreenMask &&
           a.BlueMask == b.BlueMask;
}

namespace {

// Far beyond any picture the game makes; a size past it is a bad argument, not a surface.
const int64_t MaxSurfaceBytes = int64_t(1) << 30;

bool Empty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool Inside(const TRect& r, int32_t width, int32_t height)
{
    return r.Left >= 0 && r.Top >= 0 && r.Right <= width && r.Bottom <= height;
}

// Rectangles that do not meet give an inverted result, which callers must test with Empty: columns
// 0..10 and 20..30 give Left 20, Right 10.
TRect Intersect(const TRect& a, const TRect& b)
{
    TRect r;
    r.Left = a.Left > b.Left ? a.Left : b.Left;
    r.Top = a.Top > b.Top ? a.Top : b.Top;
    r.Right = a.Right < b.Right ? a.Right : b.Right;
    r.Bottom = a.Bottom < b.Bottom ? a.Bottom : b.Bottom;
    return r;
}

// Pixels are little-endian whatever the host: assembled byte by byte, which the compiler turns
// into plain loads.
template <uint32_t N> uint32_t LoadPixel(const uint8_t* p)
{
    // The first byte is the lowest: with N = 3 the bytes 0x10, 0x20, 0x30 load as 0x302010. No
    // alignment is needed.
    uint32_t value = 0;
    for (uint32_t i = 0; i < N; i++)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

template <uint32_t N> void StorePixel(uint8_t* p, uint32_t value)
{
    for (uint32_t i = 0; i < N; i++)
        p[i] = uint8_t(value >> (8 * i));
}

// One blit: both rectangles as given, before any cut, so that a cut pixel still takes the source
// pixel the whole rectangle maps onto it.
struct TBltJob {
    uint8_t* DestBits;
    size_t DestPitch;
    const uint8_t* SourceBits;
    size_t SourcePitch;
    TRect Dest;
    TRect Source;
    // 64 bits, because a clipped destination may lie anywhere: from -2,000,000,000 to
    // 2,000,000,000 is wider than an int32_t holds.
    int64_t DestWidth;
    int64_t DestHeight;
    int64_t SourceWidth;
    int64_t SourceHeight;
    bool Keyed;
    // Both ends of the key range are transparent; they matter only when Keyed is set.
    uint32_t KeyLow;
    uint32_t KeyHigh;
    bool SameSurface;
};

template <uint32_t N>
void CopyRowKeyed(uint8_t* dest, const uint8_t* source, int32_t count, uint32_t low, uint32_t high, bool backwards)
{
    // Right to left when the destination lies to the right in the same surface, so that each
    // source pixel is read before it is overwritten.
    if (backwards) {
        for (int32_t i = count - 1; i >= 0; i--) {
            uint32_t value = LoadPixel<N>(source + size_t(i) * N);
            if (value < low || value > high)
                StorePixel<N>(dest + size_t(i) * N, value);
        }
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        uint32_t value = LoadPixel<N>(source + size_t(i) * N);
        if (value < low || value > high)
            StorePixel<N>(dest + size_t(i) * N, value);
    }
}

template <uint32_t N> void CopyPart(const TBltJob& job, const TRect& visible)
{
    const int32_t width = visible.Right - visible.Left;
    const int32_t rows = visible.Bottom - visible.Top;
    // What the clipper cut off the destination is skipped in the source too: with Dest.Left -5,
    // Source.Left 0 and visible.Left 0, reading starts at source column 5.
    const int64_t sourceLeft = int64_t(job.Source.Left) + (int64_t(visible.Left) - job.Dest.Left);
    const int64_t sourceTop = int64_t(job.Source.Top) + (int64_t(visible.Top) - job.Dest.Top);
    // Within one surface, copy away from the overlap.
    const bool upward = job.SameSurface && job.Dest.Top > job.Source.Top;
    // Matters only to keyed rows, since memmove copes with overlap by itself.
    const bool backwards = job.SameSurface && job.Dest.Left > job.Source.Left;
    // CopyRowKeyed16 runs left to right, so a backwards copy cannot use it.
    const bool zeroKey16 = N == 2 && job.KeyLow == 0 && job.KeyHigh == 0 && !backwards;
    const size_t rowBytes = size_t(width) * N;
    for (int32_t i = 0; i < rows; i++) {
        // Copying downwards within a surface starts at the last row; otherwise the upper rows
        // would overwrite source rows still to be read.
        const int32_t row = upward ? rows - 1 - i : i;
        uint8_t* dest = job.DestBits + size_t(visible.Top + row) * job.DestPitch + size_t(visible.Left) * N;
        const uint8_t* source =
            job.SourceBits + size_t(sourceTop + row) * job.SourcePitch + size_t(sourceLeft) * N;
        if (!job.Keyed) {
            if (job.SameSurface)
                std::memmove(dest, source, rowBytes);
            else
                std::memcpy(dest, source, rowBytes);
        } else if (zeroKey16 && (reinterpret_cast<uintptr_t>(dest) & 1) == 0 &&
                   (reinterpret_cast<uintptr_t>(source) & 1) == 0) {
            // Reached only when both addresses are even, as uint16_t access requires; an odd pitch
            // or address takes the bytewise path below.
            CopyRowKeyed16(reinterpret_cast<uint16_t*>(dest), reinterpret_cast<const uint16_t*>(source), width);
        } else {
            CopyRowKeyed<N>(dest, source, width, job.KeyLow, job.KeyHigh, backwards);
        }
    }
}

// The source pixels at the given byte offsets, side by side: whole pixels of the depth moved at a
// time, through locals the stores cannot alias.
template <uint32_t N> void GatherRow(uint8_t* out, const uint8_t* source, const size_t* offsets, int32_t width)
{
    for (int32_t x = 0; x < width; x++) {
        std::memcpy(out, source + offsets[x], N);
        out += N;
    }
}

// Scales with nearest pixels: the source column of each visible pixel is tabulated once, then each
// row is gathered through that table and copied, keyed or not, to the destination.
template <uint32_t N> void StretchPart(const TBltJob& job, const TRect& visible)
{
    const int32_t width = visible.Right - visible.Left;
    // The source column steps by SourceWidth / DestWidth per pixel, carried exactly as a remainder;
    // the columns are the same on every row, so they are worked out once. The tables only grow.
    static std::vector<size_t> offsets;
    // Grows together with offsets, so checking the size of one is enough. Each pixel size N has
    // its own pair, kept between calls.
    static std::vector<uint8_t> stretched;
    if (offsets.size() < size_t(width)) {
        offsets.resize(size_t(width));
        stretched.resize(size_t(width) * 4);
    }
    // Positions count from the whole destination's left edge, not the visible one, so a cut does
    // not shift the picture.
    const int64_t start = (int64_t(visible.Left) - job.Dest.Left) * job.SourceWidth;
    const int64_t step = job.SourceWidth / job.DestWidth;
    const int64_t stepRemainder = job.SourceWidth % job.DestWidth;
    int64_t column = start / job.DestWidth;
    int64_t remainder = start % job.DestWidth;
    // Gives floor(x * SourceWidth / DestWidth) without dividing per pixel. For 3 source columns on
    // 5, step is 0 and stepRemainder 3, and the columns come out as 0, 0, 1, 1, 2.
    for (int32_t x = 0; x < width; x++) {
        offsets[size_t(x)] = size_t(column) * N;
        column += step;
        remainder += stepRemainder;
        // One subtraction is enough: both terms are below DestWidth, so their sum is below twice
        // that.
        if (remainder >= job.DestWidth) {
            column++;
            remainder -= job.DestWidth;
        }
    }

    const bool zeroKey16 = N == 2 && job.KeyLow == 0 && job.KeyHigh == 0;
    // No source row is negative, so the first row is always gathered.
    int64_t lastSourceY = -1;
    for (int32_t y = visible.Top; y < visible.Bottom; y++) {
        // Multiplied before dividing, to keep the fraction: 2 source rows on 6 give 0, 0, 0, 1, 1,
        // 1.
        const int64_t sourceY =
            job.Source.Top + (int64_t(y) - job.Dest.Top) * job.SourceHeight / job.DestHeight;
        // The offsets are relative to the source rectangle, so its left edge is added here.
        const uint8_t* source = job.SourceBits + size_t(sourceY) * job.SourcePitch + size_t(job.Source.Left) * N;
        uint8_t* dest = job.DestBits + size_t(y) * job.DestPitch + size_t(visible.Left) * N;
        // Within one surface a row read may be one written: each pixel is read just before its own
        // write, as it always was.
        if (job.SameSurface) {
            for (int32_t x = 0; x < width; x++) {
                uint32_t value = LoadPixel<N>(source + offsets[size_t(x)]);
                if (!job.Keyed || value < job.KeyLow || value > job.KeyHigh)
                    StorePixel<N>(dest + size_t(x) * N, value);
            }
            continue;
        }
        // An enlarged picture repeats its rows: one stretched row serves them all.
        if (sourceY != lastSourceY) {
            GatherRow<N>(stretched.data(), source, offsets.data(), width);
            lastSourceY = sourceY;
        }
        // The gathered row is separate from the destination, so it can be copied forwards whatever
        // the key.
        if (!job.Keyed)
            std::memcpy(dest, stretched.data(), size_t(width) * N);
        else if (zeroKey16 && (reinterpret_cast<uintptr_t>(dest) & 1) == 0)
            CopyRowKeyed16(reinterpret_cast<uint16_t*>(dest), reinterpret_cast<const uint16_t*>(stretched.data()), width);
        else
            CopyRowKeyed<N>(dest, stretched.data(), width, job.KeyLow, job.KeyHigh, false);
    }
}

// Compares the full rectangles, not the visible part: clipping alone never turns a plain copy into
// a stretch.
template <uint32_t N> void DrawPart(const TBltJob& job, const TRect& visible)
{
    if (job.SourceWidth == job.DestWidth && job.SourceHeight == job.DestHeight)
        CopyPart<N>(job, visible);
    else
        StretchPart<N>(job, visible);
}

// Turns the run-time pixel size into a template argument, so the inner loops have a fixed one. Blt
// and BltFast have already refused sizes outside 1 to 4.
void DrawPart(uint32_t bytes, const TBltJob& job, const TRect& visible)
{
    switch (bytes) {
    case 1:
        DrawPart<1>(job, visible);
        break;
    case 2:
        DrawPart<2>(job, visible);
        break;
    case 3:
        DrawPart<3>(job, visible);
        break;
    case 4:
        DrawPart<4>(job, visible);
        break;
    }
}

// visible must not be empty, because the first pixel is written before any size is tested;
// ForEachVisible and its callers see to that.
void FillPart(uint8_t* bits, size_t pitch, uint32_t bytes, const TRect& visible, uint32_t value)
{
    const size_t rowBytes = size_t(visible.Right - visible.Left) * bytes;
    uint8_t* first = bits + size_t(visible.Top) * pitch + size_t(visible.Left) * bytes;
    if (bytes == 1) {
        for (int32_t y = visible.Top; y < visible.Bottom; y++)
            std::memset(bits + size_t(y) * pitch + size_t(visible.Left), int(value & 0xFF), rowBytes);
        return;
    }
    // One row by doubling what is already written, then copies of it.
    for (uint32_t i = 0; i < bytes; i++)
        first[i] = uint8_t(value >> (8 * i));
    // Each copy takes at most what is already filled, so the ranges never overlap. For 3-byte
    // pixels in a 30-byte row the chunks are 3, 6, 12 and 6.
    for (size_t done = bytes; done < rowBytes;) {
        size_t chunk = done < rowBytes - done ? done : rowBytes - done;
        std::memcpy(first + done, first, chunk);
        done += chunk;
    }
    for (int32_t y = visible.Top + 1; y < visible.Bottom; y++)
        std::memcpy(bits + size_t(y) * pitch + size_t(visible.Left) * bytes, first, rowBytes);
}

// Calls draw with each part of rect the surface's clipper lets through; without a clipper rect
// is already inside the surface.
template <class F> void ForEachVisible(const TSurface& surface, const TRect& rect, F draw)
{
    const TRect bounds = {0, 0, surface.Width(), surface.Height()};
    const TClipper* clipper = surface.Clipper();
    // A bound window takes precedence over the rectangle list, which is then ignored.
    if (!clipper || clipper->Window) {
        TRect visible = Intersect(rect, bounds);
        if (!Empty(visible))
            draw(visible);
        return;
    }
    // Each rectangle is drawn separately, so pixels in two of them are drawn twice, and an empty
    // list draws nothing.
    for (const TRect& clip : clipper->Rects) {
        TRect visible = Intersect(Intersect(rect, clip), bounds);
        if (!Empty(visible))
            draw(visible);
    }
}

}  // namespace

namespace {

// Handles whole groups of eight and returns how many pixels that was; the caller finishes the
// rest. A count of 21 returns 16 and leaves 5.
int32_t CopyRowKeyed16Sse2(uint16_t* dest, const uint16_t* source, int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        // Lanes holding 0 become all ones and the others 0. The mask then keeps the destination
        // there and takes the source elsewhere, without a branch.
        const __m128i transparent = _mm_cmpeq_epi16(from, zero);
        const __m128i blended = _mm_or_si128(_mm_and_si128(transparent, under), _mm_andnot_si128(transparent, from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), blended);
    }
    return i;
}

// Each vector unit's kernel, narrowest first, in the order of TVectorUnit.
const TKeyedRowKernel UnitKeyedKernels[] = {
    {"sse2", CopyRowKeyed16Sse2}, {"avx2", CopyRowKeyed16Avx2}, {"avx512", CopyRowKeyed16Avx512}};

// SSE2, which every x86-64 processor has, until the choice at start-up, made once.
int32_t (*KeyedKernel)(uint16_t*, const uint16_t*, int32_t) = CopyRowKeyed16Sse2;
// The bool exists only to run the assignment during start-up. The pointer's own initial value is a
// constant set before that, so a copy made by an earlier initializer still finds a kernel.
// WidestVectorUnit indexes the table, so the two orders must agree.
[[maybe_unused]] const bool KeyedKernelChosen = (KeyedKernel = UnitKeyedKernels[WidestVectorUnit()].Copy, true);

}  // namespace

void CopyRowKeyed16(uint16_t* dest, const uint16_t* source, int32_t count)
{
    // A count of zero or less never reaches the kernel, and the loop below does nothing either.
    int32_t i = count > 0 ? KeyedKernel(dest, source, count) : 0;
    for (; i < count; i++) {
        if (source[i] != 0)
            dest[i] = source[i];
    }
}

std::vector<TKeyedRowKernel> KeyedRowKernelsOfThisProcessor()
{
    // The widest unit's index plus one is the end of the range: index 1 gives sse2 and avx2.
    return std::vector<TKeyedRowKernel>(std::begin(UnitKeyedKernels), std::begin(UnitKeyedKernels) + WidestVectorUnit() + 1);
}

// Pixel by pixel, with no kernel: the result that the fast path must match.
void CopyRowKeyed16Plain(uint16_t* dest, const uint16_t* source, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        if (source[i] != 0)
            dest[i] = source[i];
    }
}

// An object with a device is destroyed through it; one without deletes itself, so it must have
// been created with new.
void TDisplayObject::Release()
{
    if (Device)
        Device->Destroy(this);
    else
        delete this;
}

bool TClipper::SetHWnd(TPlatformWindow* window)
{
    Window = window;
    return true;
}

// Has no effect on drawing while a window is set; SetHWnd with null brings the list into use.
bool TClipper::SetClipList(const std::vector<TRect>& rects)
{
    Rects = rects;
    return true;
}

// Reports failure by its size: if the pixels are too large or cannot be allocated, the surface
// ends up 0 by 0 with pitch 0, and callers can check Width and Height.
TSurface::TSurface(int32_t width, int32_t height, const TPixelFormat& format, int32_t pitch)
    : SurfaceWidth(width > 0 ? width : 0), SurfaceHeight(height > 0 ? height : 0), SurfacePitch(0),
      PixelFormat(format)
{
    const int64_t rowBytes = int64_t(SurfaceWidth) * BytesPerPixel();
    const int64_t rounded = DefaultPitch(SurfaceWidth, format);
    // Departs: A pitch too short for the row would let rows overlap: take the default instead.
    int64_t chosen = pitch > 0 && pitch >= rowBytes ? pitch : rounded;
    // The separate pitch test matters at height 0, where the product is 0 however long the row is.
    if (chosen * SurfaceHeight > MaxSurfaceBytes || chosen > INT32_MAX) {
        SurfaceWidth = 0;
        SurfaceHeight = 0;
        chosen = 0;
    }
    // The trailing parentheses clear the pixels to 0. An array of length 0 still yields a non-null
    // pointer, so null here means that memory ran out.
    Storage.reset(new (std::nothrow) uint8_t[size_t(chosen * SurfaceHeight)]());
    if (!Storage) {
        SurfaceWidth = 0;
        SurfaceHeight = 0;
        chosen = 0;
    }
    // Fits, since anything above INT32_MAX was reset to 0 above.
    SurfacePitch = int32_t(chosen);
    Pixels = Storage.get();
}

TSurface::~TSurface() = default;

int64_t TSurface::DefaultPitch(int32_t width, const TPixelFormat& format)
{
    // Ten 24-bit pixels take 30 bytes; (30 + 15) / 16 * 16 gives 32. A negative width counts as 0.
    return (int64_t(width > 0 ? width : 0) * ((format.BitCount + 7) / 8) + 15) / 16 * 16;
}

// On failure desc is left as it was. Bits stays this surface's memory while the lock lasts,
// because Flip refuses a busy surface.
bool TSurface::Lock(TSurfaceDesc& desc)
{
    if (Busy())
        return false;
    desc.Width = SurfaceWidth;
    desc.Height = SurfaceHeight;
    desc.Pitch = SurfacePitch;
    desc.Format = PixelFormat;
    desc.Bits = Pixels;
    LockedFlag = true;
    return true;
}

// Ends only the lock; a device context still out keeps the surface busy.
void TSurface::Unlock() { LockedFlag = false; }

bool TSurface::GetPixelFormat(TPixelFormat& format) const
{
    // The device's tests make this step fail.
    if (Device && !Device->Permits("GetPixelFormat"))
        return false;
    format = PixelFormat;
    return true;
}

// Only stores the range: it takes effect in blits from this surface that pass BltKeySrc. With low
// above high no value is inside, and every pixel is copied.
bool TSurface::SetColorKey(uint32_t low, uint32_t high)
{
    HasColorKey = true;
    ColorKeyLow = low;
    ColorKeyHigh = high;
    return true;
}

// Null removes the clipper, after which Blt and ColorFill again refuse a destination reaching
// outside the surface.
bool TSurface::SetClipper(TClipper* clipper)
{
    AttachedClipper = clipper;
    return true;
}

bool TSurface::SetPalette(TPalette* palette)
{
    AttachedPalette = palette;
    return true;
}

bool TSurface::Blt(const TRect* dest, TSurface* source, const TRect* sourceRect, uint32_t flags)
{
    const uint32_t bytes = BytesPerPixel();
    if (!source || Busy() || source->Busy() || PixelFormat != source->PixelFormat || bytes < 1 || bytes > 4)
        return false;
    const TRect from = sourceRect ? *sourceRect : TRect{0, 0, source->SurfaceWidth, source->SurfaceHeight};
    const TRect to = dest ? *dest : TRect{0, 0, SurfaceWidth, SurfaceHeight};
    // The source must fit even with a clipper, which cuts only the destination.
    if (Empty(from) || !Inside(from, source->SurfaceWidth, source->SurfaceHeight) || Empty(to))
        return false;
    if (!AttachedClipper && !Inside(to, SurfaceWidth, SurfaceHeight))
        return false;
    TBltJob job;
    job.DestBits = Pixels;
    job.DestPitch = size_t(SurfacePitch);
    job.SourceBits = source->Pixels;
    job.SourcePitch = size_t(source->SurfacePitch);
    job.Dest = to;
    job.Source = from;
    job.DestWidth = int64_t(to.Right) - to.Left;
    job.DestHeight = int64_t(to.Bottom) - to.Top;
    job.SourceWidth = int64_t(from.Right) - from.Left;
    job.SourceHeight = int64_t(from.Bottom) - from.Top;
    // Asking for keying from a surface without a key gives a plain copy, not a failure.
    job.Keyed = (flags & BltKeySrc) != 0 && source->HasColorKey;
    job.KeyLow = source->ColorKeyLow;
    job.KeyHigh = source->ColorKeyHigh;
    job.SameSurface = source == this;
    // A destination clipped away entirely draws nothing and still counts as success.
    ForEachVisible(*this, to, [&](const TRect& visible) { DrawPart(bytes, job, visible); });
    return true;
}

bool TSurface::BltFast(int32_t x, int32_t y, TSurface* source, const TRect* sourceRect, uint32_t flags)
{
    const uint32_t bytes = BytesPerPixel();
    if (!source || Busy() || source->Busy() || PixelFormat != source->PixelFormat || bytes < 1 || bytes > 4)
        return false;
    const TRect from = sourceRect ? *sourceRect : TRect{0, 0, source->SurfaceWidth, source->SurfaceHeight};
    if (Empty(from) || !Inside(from, source->SurfaceWidth, source->SurfaceHeight))
        return false;
    // Added in 64 bits, so an x near the int32_t limit cannot wrap round and pass the bounds test.
    const int64_t right = int64_t(x) + (from.Right - from.Left);
    const int64_t bottom = int64_t(y) + (from.Bottom - from.Top);
    if (x < 0 || y < 0 || right > SurfaceWidth || bottom > SurfaceHeight)
        return false;
    TBltJob job;
    job.DestBits = Pixels;
    job.DestPitch = size_t(SurfacePitch);
    job.SourceBits = source->Pixels;
    job.SourcePitch = size_t(source->SurfacePitch);
    job.Dest = TRect{x, y, int32_t(right), int32_t(bottom)};
    job.Source = from;
    job.DestWidth = right - x;
    job.DestHeight = bottom - y;
    // Equal sizes make DrawPart choose the unstretched copy.
    job.SourceWidth = job.DestWidth;
    job.SourceHeight = job.DestHeight;
    job.Keyed = (flags & BltKeySrc) != 0 && source->HasColorKey;
    job.KeyLow = source->ColorKeyLow;
    job.KeyHigh = source->ColorKeyHigh;
    job.SameSurface = source == this;
    // The bounds were checked above, so the whole destination is the visible part.
    DrawPart(bytes, job, job.Dest);
    return true;
}

// Stores the low bytes of value, as many as a pixel has: an 8-bit surface uses only value & 0xFF.
bool TSurface::ColorFill(const TRect* dest, uint32_t value)
{
    const uint32_t bytes = BytesPerPixel();
    if (Busy() || bytes < 1 || bytes > 4)
        return false;
    const TRect to = dest ? *dest : TRect{0, 0, SurfaceWidth, SurfaceHeight};
    if (Empty(to) || (!AttachedClipper && !Inside(to, SurfaceWidth, SurfaceHeight)))
        return false;
    ForEachVisible(*this, to,
        [&](const TRect& visible) { FillPart(Pixels, size_t(SurfacePitch), bytes, visible, value); });
    return true;
}

// Exchanges memory without copying pixels. Size, pitch and format are not exchanged, which is why
// they must match; colour key, clipper and palette stay with their surfaces.
bool TSurface::Flip()
{
    TSurface* back = AttachedBack;
    if (!back || Busy() || back->Busy())
        return false;
    // Swapping storage only works between twins.
    if (back->SurfaceWidth != SurfaceWidth || back->SurfaceHeight != SurfaceHeight ||
        back->SurfacePitch != SurfacePitch || back->PixelFormat != PixelFormat)
        return false;
    // The owner and the raw pointer move together, so Pixels keeps pointing into this surface's
    // own Storage. A pointer taken earlier from Bits now belongs to the other surface.
    std::swap(Storage, back->Storage);
    std::swap(Pixels, back->Pixels);
    return true;
}

bool TSurface::GetDC(TDeviceContext*& dc)
{
    // Cleared first, so a failed call never leaves an old pointer in dc.
    dc = nullptr;
    if (Busy())
        return false;
    // The context is made on first use and kept; later calls reset it, so the drawing state of one
    // user is not passed to the next.
    if (!Context)
        Context = std::make_unique<TDeviceContext>(this);
    else
        Context->Reset();
    ContextOut = true;
    dc = Context.get();
    return true;
}

// Accepts only the context now handed out, so a second release fails. The object itself stays for
// the next GetDC.
bool TSurface::ReleaseDC(TDeviceContext* dc)
{
    if (!ContextOut || !dc || dc != Context.get())
        return false;
    ContextOut = false;
    return true;
}
