// The blend kernels on AVX-512 (F, BW and VL), thirty-two pixels at a time; taken only where the
// processor has it and the system saves its registers. Masked loads and stores finish the row:
// the pixels past it are neither read nor written.
//
// A row's weight and colour are fixed, so what a channel becomes, or the change it gets, is a
// function of a five- or six-bit value: a table of 32 or 64 words, made once a row, looked up by
// a lane permute in one step where the multiplying kernels take two or three. Short rows keep
// the multiplying kernels, as the tables would cost them more than they save.
#include "shell/Blendkernels.h"

#include <immintrin.h>

#include "shell/Blendvector.h"
#include "shell/Blendymm.h"

namespace {

struct TAvx512 {
    using V = __m512i;
    static constexpr int32_t Lanes = 32;
    static constexpr bool Parts = true;
    // n is 1..31: the first n lanes.
    static __mmask32 PartOf(int32_t n) { return __mmask32((uint32_t(1) << n) - 1); }
    static V Splat(uint16_t value) { return _mm512_set1_epi16(static_cast<int16_t>(value)); }
    // The empty asm keeps the group in a register: GCC would fold the load into each of its uses,
    // reading the same line three times a step.
    static V Load(const uint8_t* p)
    {
        V value = _mm512_loadu_si512(p);
        asm(""
            : "+v"(value));
        return value;
    }
    static void Store(uint8_t* p, V value) { _mm512_storeu_si512(p, value); }
    static V LoadPart(const uint8_t* p, __mmask32 part) { return _mm512_maskz_loadu_epi16(part, p); }
    static void StorePart(uint8_t* p, __mmask32 part, V value) { _mm512_mask_storeu_epi16(p, part, value); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    // (a & mask) | b and a | b | c in one step: 0xEA and 0xFE are their truth tables.
    static V AndOr(V a, V mask, V b) { return _mm512_ternarylogic_epi32(a, mask, b, 0xEA); }
    static V Or3(V a, V b, V c) { return _mm512_ternarylogic_epi32(a, b, c, 0xFE); }
    static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V AddsU(V a, V b) { return _mm512_adds_epu16(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Min(V a, V b) { return _mm512_min_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm512_mulhi_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V AddWhereNonZero(V s, V d, V delta) { return _mm512_mask_add_epi16(d, _mm512_test_epi16_mask(s, s), d, delta); }
    // Each lane's entry of a 32-word table by the low five bits of its index, or of a 64-word
    // table (two halves) by the low six: the bits above do not matter, so no index needs a mask.
    static V Lookup32(V index, V table) { return _mm512_permutexvar_epi16(index, table); }
    static V Lookup64(V index, V low, V high) { return _mm512_permutex2var_epi16(low, index, high); }
    template <int N> static V Srl(V a) { return _mm512_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm512_slli_epi16(a, N); }
    template <int N> static V Sra(V a) { return _mm512_srai_epi16(a, N); }
};

// The same sixteen pixels at a time, for rows of sixteen or fewer: a masked step over the whole
// register costs such a row more than the narrower unit's step does.
struct TAvx512Half : TYmmLanes {
    static constexpr bool Parts = true;
    // n is 1..15: the first n lanes.
    static __mmask16 PartOf(int32_t n) { return __mmask16((uint32_t(1) << n) - 1); }
    static V LoadPart(const uint8_t* p, __mmask16 part) { return _mm256_maskz_loadu_epi16(part, p); }
    static void StorePart(uint8_t* p, __mmask16 part, V value) { _mm256_mask_storeu_epi16(p, part, value); }
    static V AndOr(V a, V mask, V b) { return _mm256_ternarylogic_epi32(a, mask, b, 0xEA); }
    static V AddWhereNonZero(V s, V d, V delta) { return _mm256_mask_add_epi16(d, _mm256_test_epi16_mask(s, s), d, delta); }
};

using O = TAvx512;
using V = TAvx512::V;
using H = TAvx512Half;

constexpr int32_t HalfRow = TAvx512Half::Lanes;

constexpr int32_t TableRow = 64;

// 0..31 in the lanes: the indexes of a table's first half.
V Indexes()
{
    return _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
        8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Each channel of the source scaled by k / 256, in its field. Red's table values are whole, so
// the dest's lower fields cannot carry into red's saturating sum; the last mask drops them.
int32_t AddByTable(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    if (count <= HalfRow)
        return AddKernel<H>(dest, source, count, k);
    if (count < TableRow)
        return AddKernel<O>(dest, source, count, k);
    const V weight = O::Splat(uint16_t(k));
    const V low = O::Srl<8>(O::MulLo(Indexes(), weight));
    const V high = O::Srl<8>(O::MulLo(O::Add(Indexes(), O::Splat(32)), weight));
    const V redScaled = O::Sll<11>(low);
    const V greenScaledLow = O::Sll<5>(low);
    const V greenScaledHigh = O::Sll<5>(high);
    const V blueScaled = low;
    const V red = O::Splat(RedField);
    const V green = O::Splat(GreenField);
    const V blue = O::Splat(BlueField);
    return EachGroup<O, true>(dest, source, count, [&](V s, V d) {
        const V r = O::AddsU(d, O::Lookup32(O::Srl<11>(s), redScaled));
        const V g = O::Min(O::Add(O::And(d, green), O::Lookup64(O::Srl<5>(s), greenScaledLow, greenScaledHigh)), green);
        const V b = O::Min(O::Add(O::And(d, blue), O::Lookup32(s, blueScaled)), blue);
        return O::AndOr(r, red, O::Or(g, b));
    });
}

// Red's and blue's changes by table, indexed by the difference of source and dest (-31..31 in
// six bits); green's difference takes seven bits, so green keeps its multiply.
int32_t AlphaByTable(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k)
{
    if (count <= HalfRow)
        return AlphaKernel<H>(dest, source, count, k);
    if (count < TableRow)
        return AlphaKernel<O>(dest, source, count, k);
    const V weight = O::Splat(uint16_t(k));
    const V weight8 = O::Splat(uint16_t(k << 3));
    // The changes for differences of 0..31, then of -32..-1.
    const V up = O::Sra<8>(O::MulLo(Indexes(), weight));
    const V down = O::Sra<8>(O::MulLo(O::Sub(Indexes(), O::Splat(32)), weight));
    const V redUp = O::Sll<11>(up);
    const V redDown = O::Sll<11>(down);
    const V green = O::Splat(GreenField);
    const V blue = O::Splat(BlueField);
    return EachGroup<O, true>(dest, source, count, [&](V s, V d) {
        const V r = O::Lookup64(O::Sub(O::Srl<11>(s), O::Srl<11>(d)), redUp, redDown);
        const V dg = O::Sub(O::And(s, green), O::And(d, green));
        const V g = O::Sll<5>(O::MulHi(dg, weight8));
        const V b = O::Lookup64(O::Sub(O::And(s, blue), O::And(d, blue)), up, down);
        return O::AddWhereNonZero(s, d, O::Add(O::Add(r, g), b));
    });
}

// The coverage, times 64, by table from the source's blue; blue's change is taken from it as
// the others' are, with the dest's blue moved up five bits for the multiply.
int32_t ColorMaskByTable(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, const int32_t color[3])
{
    if (count <= HalfRow)
        return ColorMaskKernel<H>(dest, source, count, k, color);
    if (count < TableRow)
        return ColorMaskKernel<O>(dest, source, count, k, color);
    const V coverTimes64 = O::Sll<6>(O::Srl<8>(O::MulLo(Indexes(), O::Splat(uint16_t(k)))));
    const V colorRed = O::Splat(uint16_t(color[0]));
    const V colorGreen = O::Splat(uint16_t(color[1] << 5));
    const V colorBlue32 = O::Splat(uint16_t(color[2] << 5));
    const V red = O::Splat(RedField);
    const V green = O::Splat(GreenField);
    const V blue32 = O::Splat(uint16_t(BlueField << 5));
    return EachGroup<O, true>(dest, source, count, [&](V s, V d) {
        const V cover64 = O::Lookup32(s, coverTimes64);
        const V dr = O::Sub(colorRed, O::Srl<11>(d));
        const V dg = O::Sub(colorGreen, O::And(d, green));
        const V db32 = O::Sub(colorBlue32, O::And(O::Sll<5>(d), blue32));
        const V r = O::And(O::MulLo(dr, cover64), red);
        const V g = O::Sll<5>(O::MulHi(dg, cover64));
        const V b = O::MulHi(db32, cover64);
        return O::Add(d, O::Add(O::Add(r, g), b));
    });
}

// Each channel's new value by table from its old one: d (256 - m) + C m over 256.
int32_t FillBlendByTable(uint8_t* dest, int32_t count, int32_t m, const int32_t color[3])
{
    if (count <= HalfRow)
        return FillBlendKernel<H>(dest, count, m, color);
    if (count < TableRow)
        return FillBlendKernel<O>(dest, count, m, color);
    const V keptLow = O::MulLo(Indexes(), O::Splat(uint16_t(256 - m)));
    const V keptHigh = O::Add(keptLow, O::Splat(uint16_t(32 * (256 - m))));
    const auto mixed = [m](V kept, int32_t c) { return O::Srl<8>(O::Add(kept, O::Splat(uint16_t(c * m)))); };
    const V redTable = O::Sll<11>(mixed(keptLow, color[0]));
    const V greenLow = O::Sll<5>(mixed(keptLow, color[1]));
    const V greenHigh = O::Sll<5>(mixed(keptHigh, color[1]));
    const V blueTable = mixed(keptLow, color[2]);
    return EachGroup<O, false>(dest, nullptr, count, [&](V, V d) {
        const V r = O::Lookup32(O::Srl<11>(d), redTable);
        const V g = O::Lookup64(O::Srl<5>(d), greenLow, greenHigh);
        return O::Or3(r, g, O::Lookup32(d, blueTable));
    });
}

}  // namespace

const TBlendKernels16 Avx512BlendKernels = {"avx512", AddByTable, AlphaByTable, ColorMaskByTable, FillBlendByTable};
