#include "platform/Vectorunit.h"

TVectorUnit WidestVectorUnit()
{
    // May run before the other constructors: the feature bits must be read first. The AVX tests
    // also ask the system (xgetbv) whether it saves the unit's registers on a switch.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2"))
        return vuSse2;
    // The AVX-512 unit is built with AVX2 as well.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return vuAvx512;
    return vuAvx2;
}
