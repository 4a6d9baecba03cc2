// The blend kernels on AVX-512 (F and BW), thirty-two pixels at a time; taken only where the
// processor has it and the system saves its registers. Masked loads and stores finish the row:
// the pixels past it are neither read nor written.
#include "shell/Blendkernels.h"

#include <immintrin.h>

#include "shell/Blendvector.h"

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
    // (a & mask) | b in one step: 0xEA is that function's truth table.
    static V AndOr(V a, V mask, V b) { return _mm512_ternarylogic_epi32(a, mask, b, 0xEA); }
    static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V AddsU(V a, V b) { return _mm512_adds_epu16(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Min(V a, V b) { return _mm512_min_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm512_mulhi_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V AddWhereNonZero(V s, V d, V delta) { return _mm512_mask_add_epi16(d, _mm512_test_epi16_mask(s, s), d, delta); }
    template <int N> static V Srl(V a) { return _mm512_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm512_slli_epi16(a, N); }
    template <int N> static V Sra(V a) { return _mm512_srai_epi16(a, N); }
};

}  // namespace

const TBlendKernels16 Avx512BlendKernels = {"avx512", AddKernel<TAvx512>, AlphaKernel<TAvx512>,
    ColorMaskKernel<TAvx512>, FillBlendKernel<TAvx512>};
