// The keyed 16-bit row copy on AVX2, sixteen pixels at a time; taken only where the processor has it.
#include "platform/Surface.h"

#include <immintrin.h>

int32_t CopyRowKeyed16Avx2(uint16_t* dest, const uint16_t* source, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; count - i >= 16; i += 16) {
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
        const __m256i transparent = _mm256_cmpeq_epi16(from, zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), _mm256_blendv_epi8(from, under, transparent));
    }
    return i;
}
