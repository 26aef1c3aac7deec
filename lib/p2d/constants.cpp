// Solver constants routine (see p2dinf.h).  Not exported: the build hides
// every name without TIVLO_API.
#include "lib/p2d/p2dinf.h"

extern "C" void p2dinf_(float* a1, int32_t* a2, int32_t* a3, int32_t* a4, int32_t* a5, int32_t* a6,
                        int32_t* a7) {
  *a1 = 2.0f;
  *a2 = 110497;
  *a3 = 4;
  *a4 = 26;
  *a5 = 5;
  *a6 = 2;
  *a7 = 3;
}
