// The 256-bit lane operations of the blend kernels, shared by the AVX2 unit and the AVX-512 unit's
// step for short rows; each unit adds how it finishes a row. Included only by those units, each
// built for its own: the anonymous namespace keeps every copy inside the unit that made it.
#pragma once
#include <cstdint>
#include <immintrin.h>

namespace {

struct TYmmLanes {
    using V = __m256i;
    static constexpr int32_t Lanes = 16;
    static V Splat(uint16_t value) { return _mm256_set1_epi16(static_cast<int16_t>(value)); }
    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, V value) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), value); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V AddsU(V a, V b) { return _mm256_adds_epu16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int N> static V Srl(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm256_slli_epi16(a, N); }
    template <int N> static V Sra(V a) { return _mm256_srai_epi16(a, N); }
};

}  // namespace
