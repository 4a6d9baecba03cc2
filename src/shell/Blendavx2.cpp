// The blend kernels on AVX2, sixteen pixels at a time; taken only where the processor has it.
#include "shell/Blendkernels.h"

#include <immintrin.h>

#include "shell/Blendvector.h"
#include "shell/Blendymm.h"

namespace {

struct TAvx2 : TYmmLanes {
    static constexpr bool Parts = false;
    static V AndOr(V a, V mask, V b) { return Or(And(a, mask), b); }
    static V AddWhereNonZero(V s, V d, V delta)
    {
        return Add(d, _mm256_andnot_si256(_mm256_cmpeq_epi16(s, _mm256_setzero_si256()), delta));
    }
};

}  // namespace

const TBlendKernels16 Avx2BlendKernels = {"avx2", AddKernel<TAvx2>, AlphaKernel<TAvx2>, ColorMaskKernel<TAvx2>,
    FillBlendKernel<TAvx2>};
