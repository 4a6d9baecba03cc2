// The pixel rules of the display's blends, one frame row at a time, at every depth. At 16 bits
// the rows run on the widest vector unit the processor has (AVX-512, else AVX2, else SSE2), chosen
// once at start-up; the plain rules stay beside them as the reference they must equal.
#pragma once
#include <cstdint>
#include <vector>

struct TBlendKernels16;

// How the frame's pixels are laid out: 3-3-2 bytes, 5-5-5 or 5-6-5 words, or blue, green, red
// bytes (with a fourth byte left alone at 32 bits).
enum TBlendDepth { bd8,
    bd15,
    bd16,
    bd24,
    bd32 };

// BitsPerPixel 8, 15, 16, 24 or 32; anything else is bd16.
TBlendDepth BlendDepthOf(int32_t bitsPerPixel);

// k, opacity and strength are 0..256. Rows are count pixels from the given addresses, which need
// not be aligned. color is a 5-6-5 colour whatever the depth.
void AddRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t k);
void AlphaRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t opacity);
void ColorMaskRow(TBlendDepth depth, uint8_t* dest, const uint8_t* source, int32_t count, int32_t strength,
    uint16_t color);
void FillBlendRow(TBlendDepth depth, uint8_t* dest, int32_t count, int32_t opacity, uint16_t color);

// The plain 16-bit rules, for tests and benchmarks.
void AddRow16Plain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k);
void AlphaRow16Plain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t opacity);
void ColorMaskRow16Plain(uint8_t* dest, const uint8_t* source, int32_t count, int32_t strength, uint16_t color);
void FillBlendRow16Plain(uint8_t* dest, int32_t count, int32_t opacity, uint16_t color);

// The 16-bit kernels this processor can run, SSE2 first; for tests and benchmarks, which compare
// each with the plain rules. UseBlendKernels sets the blends' kernels (null: the start-up choice)
// and answers those it replaced.
std::vector<const TBlendKernels16*> BlendKernelsOfThisProcessor();
const char* BlendKernelName(const TBlendKernels16* kernels);
const TBlendKernels16* UseBlendKernels(const TBlendKernels16* kernels);
