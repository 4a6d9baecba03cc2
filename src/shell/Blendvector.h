// The 16-bit blend kernels written once over a vector unit's operations (O: the lane type V, the
// number of 16-bit Lanes, and the lane-wise integer operations). Only the kernel units include it,
// each built for its own unit; the anonymous namespace keeps every copy inside the unit that made
// it, so no kernel built for a wider unit can stand in for another at link time.
//
// Each channel's change is worked out in its own field and the three are added to the dest word:
// a field's result stays inside its range, so nothing carries or borrows into its neighbour. Red's
// field is the top one, so its change may be taken modulo 32 (the low bits of a wrapping product).
#pragma once
#include <cstddef>
#include <cstdint>

namespace {

constexpr uint16_t RedField = 0xF800;
constexpr uint16_t GreenField = 0x07E0;
constexpr uint16_t BlueField = 0x001F;

// Runs step (source group, dest group) -> new dest group over the row's whole groups, and over
// the rest of the row too where the unit can load and store part of a group without touching the
// pixels past it (O::Parts); answers how many pixels it did. Without a source, step gets the dest
// group twice.
template <class O, bool HasSource, class Step>
int32_t EachGroup(uint8_t* dest, const uint8_t* source, int32_t count, Step step)
{
    int32_t i = 0;
    for (; count - i >= O::Lanes; i += O::Lanes) {
        uint8_t* const at = dest + size_t(i) * 2;
        const typename O::V d = O::Load(at);
        O::Store(at, step(HasSource ? O::Load(source + size_t(i) * 2) : d, d));
    }
    if constexpr (O::Parts) {
        if (i < count) {
            uint8_t* const at = dest + size_t(i) * 2;
            const auto part = O::PartOf(count - i);
            const typename O::V d = O::LoadPart(at, part);
            O::StorePart(at, part, step(HasSource ? O::LoadPart(source + size_t(i) * 2, part) : d, d));
            i = count;
        }
    }
    return i;
}

// mulhi by k << 8 scales by k / 256, which k = 256 cannot use: then the source is added whole.
// Red's product keeps its fraction below the field, which can neither carry into it nor stop the
// saturation; the last mask drops it.
template <class O, bool Whole> int32_t AddGroups(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    using V = typename O::V;
    const V scale = O::Splat(uint16_t(Whole ? 0 : k << 8));
    const V red = O::Splat(RedField);
    const V green = O::Splat(GreenField);
    const V blue = O::Splat(BlueField);
    return EachGroup<O, true>(dest, source, count, [&](V s, V d) {
        V r = O::And(s, red);
        V g = O::And(s, green);
        V b = O::And(s, blue);
        if (!Whole) {
            r = O::MulHiU(r, scale);
            g = O::And(O::MulHiU(g, scale), green);
            b = O::MulHiU(b, scale);
        }
        r = O::AddsU(O::And(d, red), r);
        g = O::Min(O::Add(O::And(d, green), g), green);
        b = O::Min(O::Add(O::And(d, blue), b), blue);
        return O::AndOr(r, red, O::Or(g, b));
    });
}

template <class O> int32_t AddKernel(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    return k == 256 ? AddGroups<O, true>(dest, source, count, k) : AddGroups<O, false>(dest, source, count, k);
}

// Where the source is 0 the dest stays as it is.
template <class O> int32_t AlphaKernel(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    using V = typename O::V;
    const V weight = O::Splat(uint16_t(k));
    const V weight8 = O::Splat(uint16_t(k << 3));
    const V red = O::Splat(RedField);
    const V green = O::Splat(GreenField);
    const V blue = O::Splat(BlueField);
    return EachGroup<O, true>(dest, source, count, [&](V s, V d) {
        const V dr = O::Sub(O::template Srl<11>(s), O::template Srl<11>(d));
        const V dg = O::Sub(O::And(s, green), O::And(d, green));
        const V db = O::Sub(O::And(s, blue), O::And(d, blue));
        const V r = O::And(O::MulLo(dr, weight8), red);
        const V g = O::template Sll<5>(O::MulHi(dg, weight8));
        const V b = O::template Sra<8>(O::MulLo(db, weight));
        return O::AddWhereNonZero(s, d, O::Add(O::Add(r, g), b));
    });
}

template <class O>
int32_t ColorMaskKernel(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, const int32_t color[3])
{
    using V = typename O::V;
    const V weight = O::Splat(uint16_t(k));
    const V colorRed = O::Splat(uint16_t(color[0]));
    const V colorGreen = O::Splat(uint16_t(color[1] << 5));
    const V colorBlue = O::Splat(uint16_t(color[2]));
    const V red = O::Splat(RedField);
    const V green = O::Splat(GreenField);
    const V blue = O::Splat(BlueField);
    return EachGroup<O, true>(dest, source, count, [&](V s, V d) {
        const V cover = O::template Srl<8>(O::MulLo(O::And(s, blue), weight));
        const V cover64 = O::template Sll<6>(cover);
        const V dr = O::Sub(colorRed, O::template Srl<11>(d));
        const V dg = O::Sub(colorGreen, O::And(d, green));
        const V db = O::Sub(colorBlue, O::And(d, blue));
        const V r = O::And(O::MulLo(dr, cover64), red);
        const V g = O::template Sll<5>(O::MulHi(dg, cover64));
        const V b = O::template Sra<5>(O::MulLo(db, cover));
        return O::Add(d, O::Add(O::Add(r, g), b));
    });
}

// d (256 - m) + C m over 256 is d plus (C - d) m over 256: the alpha rule with a constant source.
// (d - C) times -m is the same product without copying the colour each time.
template <class O> int32_t FillBlendKernel(uint8_t* dest, int32_t count, int32_t m, const int32_t color[3])
{
    using V = typename O::V;
    const V weight = O::Splat(uint16_t(-m));
    const V weight8 = O::Splat(uint16_t(-(m << 3)));
    const V colorRed = O::Splat(uint16_t(color[0]));
    const V colorGreen = O::Splat(uint16_t(color[1] << 5));
    const V colorBlue = O::Splat(uint16_t(color[2]));
    const V red = O::Splat(RedField);
    const V green = O::Splat(GreenField);
    const V blue = O::Splat(BlueField);
    return EachGroup<O, false>(dest, nullptr, count, [&](V, V d) {
        const V dr = O::Sub(O::template Srl<11>(d), colorRed);
        const V dg = O::Sub(O::And(d, green), colorGreen);
        const V db = O::Sub(O::And(d, blue), colorBlue);
        const V r = O::And(O::MulLo(dr, weight8), red);
        const V g = O::template Sll<5>(O::MulHi(dg, weight8));
        const V b = O::template Sra<8>(O::MulLo(db, weight));
        return O::Add(d, O::Add(O::Add(r, g), b));
    });
}

}  // namespace
