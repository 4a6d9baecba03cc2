// The keyed 16-bit row copy on AVX-512 (F and BW), thirty-two pixels at a time; taken only where
// the processor has it and the system saves its registers. A masked store writes the pixels that
// are not the key and nothing else, so the dest is never read; a masked load finishes the row.
#include "platform/Surface.h"

#include <immintrin.h>

int32_t CopyRowKeyed16Avx512(uint16_t* dest, const uint16_t* source, int32_t count)
{
    int32_t i = 0;
    for (; count - i >= 32; i += 32) {
        const __m512i from = _mm512_loadu_si512(source + i);
        _mm512_mask_storeu_epi16(dest + i, _mm512_test_epi16_mask(from, from), from);
    }
    if (i < count) {
        // The lanes past the row load as 0, the key: they are not stored.
        const __m512i from = _mm512_maskz_loadu_epi16(__mmask32((uint32_t(1) << (count - i)) - 1), source + i);
        _mm512_mask_storeu_epi16(dest + i, _mm512_test_epi16_mask(from, from), from);
        i = count;
    }
    return i;
}
