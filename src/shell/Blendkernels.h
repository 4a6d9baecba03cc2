// The 16-bit row kernels of one vector unit. Each blends the whole groups of its width at the
// start of a row (a unit that can load and store part of a group: the whole row) and answers how
// many pixels it did; the caller finishes the row by the plain rule. Weights arrive already
// clamped to 1..256.
#pragma once
#include <cstdint>

struct TBlendKernels16 {
    const char* Name;
    int32_t (*Add)(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k);
    int32_t (*Alpha)(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k);
    int32_t (*ColorMask)(uint8_t* dest, const uint8_t* source, int32_t count, int32_t k, const int32_t color[3]);
    int32_t (*FillBlend)(uint8_t* dest, int32_t count, int32_t m, const int32_t color[3]);
};

// Each is built with its own target flags: call one only where the processor has its unit.
extern const TBlendKernels16 Sse2BlendKernels;
extern const TBlendKernels16 Avx2BlendKernels;
extern const TBlendKernels16 Avx512BlendKernels;
