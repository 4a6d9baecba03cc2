// The 5-6-5 row conversion on AVX2, sixteen pixels at a time, through the channel lookups the
// converter took from SDL's tables; taken only where the processor has it.
#include "platform/Frameconvert.h"

#include <immintrin.h>

namespace {

__m256i BothLanes(const uint8_t* sixteen)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
}

// The entries of a 32-entry table for five-bit indices held in each pixel's low byte with the
// high byte's top bit set (which looks up 0), where upper marks the indices of 16 and more.
__m256i LookUp32(__m256i low, __m256i high, __m256i index, __m256i upper)
{
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(low, index), _mm256_shuffle_epi8(high, index), upper);
}

}  // namespace

int ConvertRow565Avx2(const uint8_t* in, uint32_t* out, int count, const TFrameChannels& channels)
{
    const __m256i blueLow = BothLanes(channels.Blue), blueHigh = BothLanes(channels.Blue + 16);
    const __m256i redLow = BothLanes(channels.Red), redHigh = BothLanes(channels.Red + 16);
    const __m256i greenLow = BothLanes(channels.GreenLow), greenHigh = BothLanes(channels.GreenHigh);
    const __m256i order = BothLanes(channels.Order);
    const __m256i none = _mm256_set1_epi16(int16_t(0x8000));
    const __m256i five = _mm256_set1_epi16(0x1f), three = _mm256_set1_epi16(0x07);
    const __m256i unused = _mm256_set1_epi16(int16_t(0xff00));
    int i = 0;
    for (; count - i >= 16; i += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * i));
        const __m256i blueIndex = _mm256_or_si256(_mm256_and_si256(p, five), none);
        const __m256i blueUpper = _mm256_srai_epi16(_mm256_slli_epi16(p, 11), 15);
        const __m256i blue = LookUp32(blueLow, blueHigh, blueIndex, blueUpper);
        const __m256i red = LookUp32(redLow, redHigh, _mm256_or_si256(_mm256_srli_epi16(p, 11), none),
            _mm256_srai_epi16(p, 15));
        const __m256i greenBelow = _mm256_shuffle_epi8(
            greenLow, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 5), three), none));
        const __m256i greenAbove = _mm256_shuffle_epi8(
            greenHigh, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 8), three), none));
        const __m256i green = _mm256_or_si256(greenBelow, greenAbove);
        // R, G, B, X bytes in each pixel, then in the texture's order.
        const __m256i redGreen = _mm256_or_si256(red, _mm256_slli_epi16(green, 8));
        const __m256i blueRest = _mm256_or_si256(blue, unused);
        // Each lane's first four pixels, then its last four.
        const __m256i first = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(redGreen, blueRest), order);
        const __m256i last = _mm256_shuffle_epi8(_mm256_unpackhi_epi16(redGreen, blueRest), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute2x128_si256(first, last, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_permute2x128_si256(first, last, 0x31));
    }
    return i;
}
