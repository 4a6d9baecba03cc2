// Integer arithmetic the drawing code shares.
#pragma once
#include <cstdint>

// a / b rounded down, for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
