#include "shell/Blend.h"

#include <emmintrin.h>

#include <cstddef>

namespace {

const int32_t FullWeight = 256;

// Where a depth keeps its channels (red, green, blue) and what the colour mask reads its
// coverage from. The plain rows take it as a template argument so that each depth gets its own
// loop with the shifts known.
struct TLayout {
    uint32_t Stride;
    uint32_t ValueBytes;
    uint32_t Shift[3];
    int32_t Max[3];
    uint32_t CoverShift;
    uint32_t CoverMax;
    uint32_t CoverBits;
};

constexpr TLayout Layout8 = {1, 1, {5, 2, 0}, {7, 7, 3}, 5, 7, 3};
constexpr TLayout Layout15 = {2, 2, {10, 5, 0}, {31, 31, 31}, 0, 31, 5};
constexpr TLayout Layout16 = {2, 2, {11, 5, 0}, {31, 63, 31}, 0, 31, 5};
// The fourth byte at 32 bits is never read nor written.
constexpr TLayout Layout24 = {3, 3, {16, 8, 0}, {255, 255, 255}, 3, 31, 5};
constexpr TLayout Layout32 = {4, 3, {16, 8, 0}, {255, 255, 255}, 3, 31, 5};

int32_t ClampWeight(int32_t k) { return k < 0 ? 0 : k > FullWeight ? FullWeight : k; }

// floor(x / 2^bits) without shifting a negative value; |x| stays far below the bias here.
int32_t FloorShift(int32_t x, uint32_t bits)
{
    const int32_t bias = int32_t(1) << 24;
    return ((x + bias) >> bits) - (bias >> bits);
}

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

void ColorChannels(TBlendDepth depth, uint16_t color, int32_t channels[3])
{
    const int32_t red = color >> 11;
    const int32_t green = (color >> 5) & 63;
    const int32_t blue = color & 31;
    switch (depth) {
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
        if (s == 0)
            continue;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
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
        if (s == 0)
            continue;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
            const int32_t dc = Channel<L>(d, c);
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
        const int32_t cover = int32_t((s >> L.CoverShift) & L.CoverMax) * k / FullWeight;
        // Also keeps bit 15 at 15 bits where nothing is drawn.
        if (cover == 0)
            continue;
        const uint32_t d = LoadPixel(dest + at, L.ValueBytes);
        uint32_t result = 0;
        for (int c = 0; c < 3; c++) {
            const int32_t dc = Channel<L>(d, c);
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
            const int32_t value = (Channel<L>(d, c) * (FullWeight - m) + color[c] * m) / FullWeight;
            result |= uint32_t(value) << L.Shift[c];
        }
        StorePixel(dest + at, L.ValueBytes, result);
    }
}

// At 16 bits, eight pixels at a time. Each channel's change is worked out in its own field and
// the three are added to the dest word: a field's result stays inside its range, so nothing
// carries or borrows into its neighbour. Red's field is the top one, so its change may be
// taken modulo 32 (the low bits of a wrapping product).

const uint16_t RedField = 0xF800;
const uint16_t GreenField = 0x07E0;
const uint16_t BlueField = 0x001F;

__m128i Splat(uint16_t value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }

__m128i Load8(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void Store8(uint8_t* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }

// mulhi by k << 8 scales by k / 256, which k = 256 cannot use: then the source is added whole.
// Red's product keeps its fraction below the field, which can neither carry into it nor stop the
// saturation; the last mask drops it.
template <bool Whole> void AddRow16Fast(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    const __m128i scale = Splat(uint16_t(Whole ? 0 : k << 8));
    const __m128i red = Splat(RedField);
    const __m128i green = Splat(GreenField);
    const __m128i blue = Splat(BlueField);
    int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        uint8_t* const at = dest + size_t(i) * 2;
        const __m128i s = Load8(source + size_t(i) * 2);
        const __m128i d = Load8(at);
        __m128i r = _mm_and_si128(s, red);
        __m128i g = _mm_and_si128(s, green);
        __m128i b = _mm_and_si128(s, blue);
        if (!Whole) {
            r = _mm_mulhi_epu16(r, scale);
            g = _mm_and_si128(_mm_mulhi_epu16(g, scale), green);
            b = _mm_mulhi_epu16(b, scale);
        }
        r = _mm_and_si128(_mm_adds_epu16(_mm_and_si128(d, red), r), red);
        g = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(d, green), g), green);
        b = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(d, blue), b), blue);
        Store8(at, _mm_or_si128(_mm_or_si128(r, g), b));
    }
    AddPlain<Layout16>(dest + size_t(i) * 2, source + size_t(i) * 2, count - i, k);
}

// Where the source is 0 the dest is taken as 0 too, so the step there is 0.
void AlphaRow16Fast(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    const __m128i weight = Splat(uint16_t(k));
    const __m128i weight8 = Splat(uint16_t(k << 3));
    const __m128i red = Splat(RedField);
    const __m128i green = Splat(GreenField);
    const __m128i blue = Splat(BlueField);
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        uint8_t* const at = dest + size_t(i) * 2;
        const __m128i s = Load8(source + size_t(i) * 2);
        const __m128i d = Load8(at);
        const __m128i under = _mm_andnot_si128(_mm_cmpeq_epi16(s, zero), d);
        const __m128i dr = _mm_sub_epi16(_mm_srli_epi16(s, 11), _mm_srli_epi16(under, 11));
        const __m128i dg = _mm_sub_epi16(_mm_and_si128(s, green), _mm_and_si128(under, green));
        const __m128i db = _mm_sub_epi16(_mm_and_si128(s, blue), _mm_and_si128(under, blue));
        const __m128i r = _mm_and_si128(_mm_mullo_epi16(dr, weight8), red);
        const __m128i g = _mm_slli_epi16(_mm_mulhi_epi16(dg, weight8), 5);
        const __m128i b = _mm_srai_epi16(_mm_mullo_epi16(db, weight), 8);
        Store8(at, _mm_add_epi16(d, _mm_add_epi16(_mm_add_epi16(r, g), b)));
    }
    AlphaPlain<Layout16>(dest + size_t(i) * 2, source + size_t(i) * 2, count - i, k);
}

void ColorMaskRow16Fast(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, const int32_t color[3])
{
    const __m128i weight = Splat(uint16_t(k));
    const __m128i colorRed = Splat(uint16_t(color[0]));
    const __m128i colorGreen = Splat(uint16_t(color[1] << 5));
    const __m128i colorBlue = Splat(uint16_t(color[2]));
    const __m128i red = Splat(RedField);
    const __m128i green = Splat(GreenField);
    const __m128i blue = Splat(BlueField);
    int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        uint8_t* const at = dest + size_t(i) * 2;
        const __m128i s = Load8(source + size_t(i) * 2);
        const __m128i d = Load8(at);
        const __m128i cover = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(s, blue), weight), 8);
        const __m128i cover64 = _mm_slli_epi16(cover, 6);
        const __m128i dr = _mm_sub_epi16(colorRed, _mm_srli_epi16(d, 11));
        const __m128i dg = _mm_sub_epi16(colorGreen, _mm_and_si128(d, green));
        const __m128i db = _mm_sub_epi16(colorBlue, _mm_and_si128(d, blue));
        const __m128i r = _mm_and_si128(_mm_mullo_epi16(dr, cover64), red);
        const __m128i g = _mm_slli_epi16(_mm_mulhi_epi16(dg, cover64), 5);
        const __m128i b = _mm_srai_epi16(_mm_mullo_epi16(db, cover), 5);
        Store8(at, _mm_add_epi16(d, _mm_add_epi16(_mm_add_epi16(r, g), b)));
    }
    ColorMaskPlain<Layout16>(dest + size_t(i) * 2, source + size_t(i) * 2, count - i, k, color);
}

// d (256 - m) + C m over 256 is d plus (C - d) m over 256: the alpha rule with a constant source.
// (d - C) times -m is the same product without copying the colour each time.
void FillBlendRow16Fast(uint8_t* dest, int32_t count, int32_t m, const int32_t color[3])
{
    const __m128i weight = Splat(uint16_t(-m));
    const __m128i weight8 = Splat(uint16_t(-(m << 3)));
    const __m128i colorRed = Splat(uint16_t(color[0]));
    const __m128i colorGreen = Splat(uint16_t(color[1] << 5));
    const __m128i colorBlue = Splat(uint16_t(color[2]));
    const __m128i red = Splat(RedField);
    const __m128i green = Splat(GreenField);
    const __m128i blue = Splat(BlueField);
    int32_t i = 0;
    for (; count - i >= 8; i += 8) {
        uint8_t* const at = dest + size_t(i) * 2;
        const __m128i d = Load8(at);
        const __m128i dr = _mm_sub_epi16(_mm_srli_epi16(d, 11), colorRed);
        const __m128i dg = _mm_sub_epi16(_mm_and_si128(d, green), colorGreen);
        const __m128i db = _mm_sub_epi16(_mm_and_si128(d, blue), colorBlue);
        const __m128i r = _mm_and_si128(_mm_mullo_epi16(dr, weight8), red);
        const __m128i g = _mm_slli_epi16(_mm_mulhi_epi16(dg, weight8), 5);
        const __m128i b = _mm_srai_epi16(_mm_mullo_epi16(db, weight), 8);
        Store8(at, _mm_add_epi16(d, _mm_add_epi16(_mm_add_epi16(r, g), b)));
    }
    FillBlendPlain<Layout16>(dest + size_t(i) * 2, count - i, m, color);
}

} // namespace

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
    static constexpr const TLayout& Layout = L;
};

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
    k = ClampWeight(k);
    if (!dest || !source || count <= 0 || k == 0)
        return;
    if (RunPlain(depth, [&](auto layout) { AddPlain<decltype(layout)::Layout>(dest, source, count, k); }))
        return;
    if (k == FullWeight)
        AddRow16Fast<true>(dest, source, count, k);
    else
        AddRow16Fast<false>(dest, source, count, k);
}

void AlphaRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t opacity)
{
    opacity = ClampWeight(opacity);
    if (!dest || !source || count <= 0 || opacity == 0)
        return;
    if (!RunPlain(depth, [&](auto layout) { AlphaPlain<decltype(layout)::Layout>(dest, source, count, opacity); }))
        AlphaRow16Fast(dest, source, count, opacity);
}

void ColorMaskRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t strength,
    uint16_t color)
{
    strength = ClampWeight(strength);
    if (!dest || !source || count <= 0 || strength == 0)
        return;
    int32_t channels[3];
    ColorChannels(depth, color, channels);
    if (!RunPlain(depth, [&](auto layout) {
            ColorMaskPlain<decltype(layout)::Layout>(dest, source, count, strength, channels);
        }))
        ColorMaskRow16Fast(dest, source, count, strength, channels);
}

void FillBlendRow(TBlendDepth depth, uint8_t* dest, int32_t count, int32_t opacity, uint16_t color)
{
    opacity = ClampWeight(opacity);
    if (!dest || count <= 0 || opacity == 0)
        return;
    int32_t channels[3];
    ColorChannels(depth, color, channels);
    if (!RunPlain(depth, [&](auto layout) { FillBlendPlain<decltype(layout)::Layout>(dest, count, opacity, channels); }))
        FillBlendRow16Fast(dest, count, opacity, channels);
}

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
