// Solver constants routine of the older Windows build.  Part of the source
// and built everywhere, but never exported.
#pragma once

#include <cstdint>

// Stores 2.0, 110497, 4, 26, 5, 2 and 3 into its seven arguments.  Arguments
// 4 to 7 are the coefficients of the work-array bound of p2d:
// 26 (N+1) + 5 S + 2 mwachs + 3 words at most; argument 3 is their count.
extern "C" void p2dinf_(float* a1, int32_t* a2, int32_t* a3, int32_t* a4, int32_t* a5, int32_t* a6,
                        int32_t* a7);
