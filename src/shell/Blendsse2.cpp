// The blend kernels on SSE2, eight pixels at a time: the unit every x86-64 processor has.
#include "shell/Blendkernels.h"

#include <emmintrin.h>

#include "shell/Blendvector.h"

namespace {

struct TSse2 {
    using V = __m128i;
    // EachGroup steps by this many pixels, so a row of 21 gets two groups and the kernel answers
    // 16.
    static constexpr int32_t Lanes = 8;
    // SSE2 has no masked 16-bit load or store, so the tail branch of EachGroup is left out and the
    // last 0 to 7 pixels fall to the caller.
    static constexpr bool Parts = false;
    static V Splat(uint16_t value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }
    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, V value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V AndOr(V a, V mask, V b) { return Or(And(a, mask), b); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V AddsU(V a, V b) { return _mm_adds_epu16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    // The minimum is signed, which serves because the green and blue sums stay below 0x8000: green
    // reaches at most 0x7E0 + 0x7E0 = 0xFC0.
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V AddWhereNonZero(V s, V d, V delta)
    {
        // The compare gives all ones where s is 0, and andnot clears delta in those lanes, so d
        // passes through unchanged.
        return Add(d, _mm_andnot_si128(_mm_cmpeq_epi16(s, _mm_setzero_si128()), delta));
    }
    template <int N> static V Srl(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm_slli_epi16(a, N); }
    template <int N> static V Sra(V a) { return _mm_srai_epi16(a, N); }
};

}  // namespace

const TBlendKernels16 Sse2BlendKernels = {"sse2", AddKernel<TSse2>, AlphaKernel<TSse2>, ColorMaskKernel<TSse2>,
    FillBlendKernel<TSse2>};
