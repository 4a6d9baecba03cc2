/*
 * Blends one row of pixels into another by adding, by opacity, through a coverage mask, or with a
 * flat colour. The row functions clamp the weight and return early when there is nothing to do,
 * then go two ways: 8, 15, 24 and 32 bits run a plain loop compiled for that layout, while 16 bits
 * goes to the vector kernels, with the plain loop finishing the pixels they leave. The kernels are
 * reached through one file-wide pointer, set during static initialisation and changeable later,
 * which all 16-bit rows share.
 */
#include "shell/Blend.h"

#include <cstddef>
#include <iterator>

#include "platform/Vectorunit.h"
#include "shell/Blendkernels.h"

namespace {

const int32_t FullWeight = 256;

// Where a depth keeps its channels (red, green, blue) and what the colour mask reads its
// coverage from. The plain rows take it as a template argument so that each depth gets its own
// loop with the shifts known.
struct TLayout {
    // Stride is the step from pixel to pixel, ValueBytes how much of it is read and written.
    uint32_t Stride;
    uint32_t ValueBytes;
    uint32_t Shift[3];
    // Also the mask of the shifted channel, so each must be a power of two less one.
    int32_t Max[3];
    // The coverage is the source shifted by CoverShift and masked with CoverMax; its product with
    // a colour difference is divided by 2^CoverBits.
    uint32_t CoverShift;
    uint32_t CoverMax;
    uint32_t CoverBits;
};

// Coverage comes from the three red bits here, as blue has two; the other layouts take it from
// blue.
constexpr TLayout Layout8 = {1, 1, {5, 2, 0}, {7, 7, 3}, 5, 7, 3};
constexpr TLayout Layout15 = {2, 2, {10, 5, 0}, {31, 31, 31}, 0, 31, 5};
constexpr TLayout Layout16 = {2, 2, {11, 5, 0}, {31, 63, 31}, 0, 31, 5};
// The fourth byte at 32 bits is never read nor written.
constexpr TLayout Layout24 = {3, 3, {16, 8, 0}, {255, 255, 255}, 3, 31, 5};
constexpr TLayout Layout32 = {4, 3, {16, 8, 0}, {255, 255, 255}, 3, 31, 5};

// The loops rely on this range: a weight above 256 would carry an alpha blend past its source and
// out of the channel's field.
int32_t ClampWeight(int32_t k) { return k < 0 ? 0 : k > FullWeight ? FullWeight
                                                                   : k; }

// floor(x / 2^bits) without shifting a negative value; |x| stays far below the bias here.
int32_t FloorShift(int32_t x, uint32_t bits)
{
    // The bias is a multiple of 2^bits, so it comes off exactly after the shift. For x = -1 and 8
    // bits: 16777215 >> 8 is 65535, less 65536 gives -1, where a division would give 0.
    const int32_t bias = int32_t(1) << 24;
    return ((x + bias) >> bits) - (bias >> bits);
}

// Going byte by byte, lowest first, allows unaligned rows and three-byte pixels without touching
// the byte after them.
uint32_t LoadPixel(const uint8_t* p, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; i++)
        value |= uint32_t(p[i]) << (8 * i);
    return value;
}

void StorePixel(uint8_t* p, uint32_t bytes, uint32_t value)
{
    for (uint32_t i = 0; i < bytes; i++)
        p[i] = uint8_t(value >> (8 * i));
}

template <const TLayout& L> int32_t Channel(uint32_t pixel, int c)
{
    return int32_t((pixel >> L.Shift[c]) & uint32_t(L.Max[c]));
}

// Turns the 5-6-5 colour into channels of the depth's own width, so that the loops can mix them
// with the dest's without converting again.
void ColorChannels(TBlendDepth depth, uint16_t color, int32_t channels[3])
{
    const int32_t red = color >> 11;
    const int32_t green = (color >> 5) & 63;
    const int32_t blue = color & 31;
    switch (depth) {
    // Narrower channels keep the top bits: three of red, three of green, two of blue.
    case bd8:
        channels[0] = color >> 13;
        channels[1] = (color >> 8) & 7;
        channels[2] = (color >> 3) & 3;
        break;
    case bd15:
        channels[0] = red;
        channels[1] = (color >> 6) & 31;
        channels[2] = blue;
        break;
    // Widening shifts zeros in, so white becomes 248, 252, 248 and not 255.
    case bd24:
    case bd32:
        channels[0] = red << 3;
        channels[1] = green << 2;
        channels[2] = blue << 3;
        break;
    default:
        channels[0] = red;
        channels[1] = green;
        channels[2] = blue;
        break;
    }
}

// The rules one pixel at a time; k is already 0..256.

template <const TLayout& L> void AddPlain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    for (int32_t i = 0; i < count; i++) {
        const size_t at = size_t(i) * L.Stride;
        const uint32_t s = LoadPixel(source + at, L.ValueBytes);
        // A zero source pixel is skipped whole, which also keeps the dest's bit 15 at 15 bits; a
        // pixel that is written loses it, as the result holds the three channels alone.
        if (s == 0)
            continue;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
            // The scaled source is rounded down before the sum. With d = 20, s = 31 and k = 128,
            // 31 * 128 / 256 is 15, and the sum of 35 is held to 31 so that it cannot spill into
            // the next channel.
            int32_t value = Channel<L>(d, c) + Channel<L>(s, c) * k / FullWeight;
            if (value > L.Max[c])
                value = L.Max[c];
            result |= uint32_t(value) << L.Shift[c];
        }
        StorePixel(dest + at, L.ValueBytes, result);
    }
}

template <const TLayout& L> void AlphaPlain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    for (int32_t i = 0; i < count; i++) {
        const size_t at = size_t(i) * L.Stride;
        const uint32_t s = LoadPixel(source + at, L.ValueBytes);
        // Zero means transparent here, not black: without the skip, empty source pixels would
        // darken the dest.
        if (s == 0)
            continue;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
            const int32_t dc = Channel<L>(d, c);
            // The floor matters when the source is darker: d = 10, s = 5, k = 128 gives -640 / 256
            // = -2.5, taken to -3, so 7. The result stays between d and s, which is why no clamp
            // follows, and at k = 256 it is s exactly.
            const int32_t value = dc + FloorShift((Channel<L>(s, c) - dc) * k, 8);
            result |= uint32_t(value) << L.Shift[c];
        }
        StorePixel(dest + at, L.ValueBytes, result);
    }
}

template <const TLayout& L>
void ColorMaskPlain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, const int32_t color[3])
{
    for (int32_t i = 0; i < count; i++) {
        const size_t at = size_t(i) * L.Stride;
        const uint32_t s = LoadPixel(source + at, L.ValueBytes);
        // The source gives coverage, not colour. A full 31 at strength 128 becomes 15, while 7 at
        // strength 32 rounds to 0 and draws nothing.
        const int32_t cover = int32_t((s >> L.CoverShift) & L.CoverMax) * k / FullWeight;
        // Also keeps bit 15 at 15 bits where nothing is drawn.
        if (cover == 0)
            continue;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
            const int32_t dc = Channel<L>(d, c);
            // Full coverage is 31 parts of 32, so a dest of 0 under a colour of 31 reaches 30 (961
            // >> 5), while 31 under a colour of 0 does reach 0, because the floor takes -30.03 to
            // -31.
            const int32_t value = dc + FloorShift((color[c] - dc) * cover, L.CoverBits);
            result |= uint32_t(value) << L.Shift[c];
        }
        StorePixel(dest + at, L.ValueBytes, result);
    }
}

template <const TLayout& L> void FillBlendPlain(uint8_t* dest, int32_t count, int32_t m, const int32_t color[3])
{
    for (int32_t i = 0; i < count; i++) {
        const size_t at = size_t(i) * L.Stride;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
            // Both terms are non-negative, so plain division already rounds down. With d = 10,
            // colour 20 and m = 64: (1920 + 1280) / 256 = 12. There is no source to skip by, so
            // each pixel of the row is rewritten.
            const int32_t value = (Channel<L>(d, c) * (FullWeight - m) + color[c] * m) / FullWeight;
            result |= uint32_t(value) << L.Shift[c];
        }
        StorePixel(dest + at, L.ValueBytes, result);
    }
}

// Each vector unit's kernels, narrowest first, in the order of TVectorUnit.
const TBlendKernels16* const UnitKernels[] = {&Sse2BlendKernels, &Avx2BlendKernels, &Avx512BlendKernels};

// The widest kernels the processor runs: SSE2, which every x86-64 processor has, until the choice
// at start-up, made once.
const TBlendKernels16* ChosenKernels()
{
    // The enum value is the index, so the table and TVectorUnit must change together. Being local,
    // the choice is made at the first call, even one from another file's static initialiser.
    static const TBlendKernels16* const chosen = UnitKernels[WidestVectorUnit()];
    return chosen;
}

// Set by a constant, so it is valid before dynamic initialisers run: a blend called from one of
// them finds SSE2 rather than null.
const TBlendKernels16* Kernels = &Sse2BlendKernels;
// The flag exists to run the assignment at start-up; its own value is not used.
[[maybe_unused]] const bool KernelsChosen = (Kernels = ChosenKernels(), true);

}  // namespace

TBlendDepth BlendDepthOf(int32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return bd8;
    case 15:
        return bd15;
    case 24:
        return bd24;
    case 32:
        return bd32;
    default:
        return bd16;
    }
}

// Runs run with the layout of a depth that has no fast path as a template argument; false for 16
// bits (and anything unknown), which the caller takes to its fast path.
template <const TLayout& L> struct TLayoutOf {
    // Carries the layout in a type, since a lambda's argument cannot itself be a template
    // argument; the callers get it back with decltype(layout)::Layout.
    static constexpr const TLayout& Layout = L;
};

// True means the row is finished and the caller must return, or it would be blended a second time
// as 16-bit pixels.
template <class F> bool RunPlain(TBlendDepth depth, F run)
{
    switch (depth) {
    case bd8: run(TLayoutOf<Layout8>()); return true;
    case bd15: run(TLayoutOf<Layout15>()); return true;
    case bd24: run(TLayoutOf<Layout24>()); return true;
    case bd32: run(TLayoutOf<Layout32>()); return true;
    default: return false;
    }
}

// A weight of 0 leaves the row as it is, bit 15 at 15 bits included.

void AddRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    // Clamped before the test, so a negative weight also counts as 0 and returns.
    k = ClampWeight(k);
    if (!dest || !source || count <= 0 || k == 0)
        return;
    if (RunPlain(depth, [&](auto layout) { AddPlain<decltype(layout)::Layout>(dest, source, count, k); }))
        return;
    // The kernel answers how many pixels it did, and the plain loop takes the rest, two bytes a
    // pixel: after 16 of 21 it starts at byte 32 and does 5. With none left it does nothing.
    const int32_t done = Kernels->Add(dest, source, count, k);
    AddPlain<Layout16>(dest + size_t(done) * 2, source + size_t(done) * 2, count - done, k);
}

void AlphaRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t opacity)
{
    opacity = ClampWeight(opacity);
    if (!dest || !source || count <= 0 || opacity == 0)
        return;
    if (RunPlain(depth, [&](auto layout) { AlphaPlain<decltype(layout)::Layout>(dest, source, count, opacity); }))
        return;
    const int32_t done = Kernels->Alpha(dest, source, count, opacity);
    AlphaPlain<Layout16>(dest + size_t(done) * 2, source + size_t(done) * 2, count - done, opacity);
}

void ColorMaskRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t strength,
    uint16_t color)
{
    strength = ClampWeight(strength);
    if (!dest || !source || count <= 0 || strength == 0)
        return;
    int32_t channels[3];
    // Split for the depth once per row; at 16 bits the kernel and the plain tail get the same
    // channels, so the row shows no seam.
    ColorChannels(depth, color, channels);
    if (RunPlain(depth, [&](auto layout) {
            ColorMaskPlain<decltype(layout)::Layout>(dest, source, count, strength, channels);
        }))
        return;
    const int32_t done = Kernels->ColorMask(dest, source, count, strength, channels);
    ColorMaskPlain<Layout16>(dest + size_t(done) * 2, source + size_t(done) * 2, count - done, strength, channels);
}

void FillBlendRow(TBlendDepth depth, uint8_t* dest, int32_t count, int32_t opacity, uint16_t color)
{
    opacity = ClampWeight(opacity);
    if (!dest || count <= 0 || opacity == 0)
        return;
    int32_t channels[3];
    ColorChannels(depth, color, channels);
    if (RunPlain(depth, [&](auto layout) { FillBlendPlain<decltype(layout)::Layout>(dest, count, opacity, channels); }))
        return;
    const int32_t done = Kernels->FillBlend(dest, count, opacity, channels);
    FillBlendPlain<Layout16>(dest + size_t(done) * 2, count - done, opacity, channels);
}

// Needs no test for k = 0: the loop then writes back what it read, as the three fields fill all 16
// bits.
void AddRow16Plain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    k = ClampWeight(k);
    if (dest && source && count > 0)
        AddPlain<Layout16>(dest, source, count, k);
}

void AlphaRow16Plain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t opacity)
{
    opacity = ClampWeight(opacity);
    if (dest && source && count > 0)
        AlphaPlain<Layout16>(dest, source, count, opacity);
}

void ColorMaskRow16Plain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t strength, uint16_t color)
{
    strength = ClampWeight(strength);
    int32_t channels[3];
    ColorChannels(bd16, color, channels);
    if (dest && source && count > 0)
        ColorMaskPlain<Layout16>(dest, source, count, strength, channels);
}

void FillBlendRow16Plain(uint8_t* dest, int32_t count, int32_t opacity, uint16_t color)
{
    opacity = ClampWeight(opacity);
    int32_t channels[3];
    ColorChannels(bd16, color, channels);
    if (dest && count > 0)
        FillBlendPlain<Layout16>(dest, count, opacity, channels);
}

std::vector<const TBlendKernels16*> BlendKernelsOfThisProcessor()
{
    // The enum value plus one is the number of units that can run: vuAvx2 is 1, which gives the
    // first two tables.
    return std::vector<const TBlendKernels16*>(std::begin(UnitKernels), std::begin(UnitKernels) + WidestVectorUnit() + 1);
}

const char* BlendKernelName(const TBlendKernels16* kernels) { return kernels ? kernels->Name : ""; }

const TBlendKernels16* UseBlendKernels(const TBlendKernels16* kernels)
{
    const TBlendKernels16* before = Kernels;
    // Null goes back to the start-up choice, not to the kernels set before; to restore those, pass
    // in the pointer returned here. The table is not copied, so it must outlive its use.
    Kernels = kernels ? kernels : ChosenKernels();
    return before;
}
