// Curve resampling: linear interpolation of a tabulated curve at equally
// spaced points, walking the table once from left to right, and its IDL
// entry point.  Works only in the caller's arrays; no state.
#include <cstdint>

#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "vnf_image.h"

namespace {

// Intervals no wider than this are repeated abscissae and give no slope.
constexpr float kZeroWidth = 1.0e-18f;

}  // namespace

TIVLO_API void put2uniform_(const float* xtab, const float* ytab, const int32_t* ntab,
                            const float* x0, const float* dx, const int32_t* nout, float* yout,
                            const int32_t* ioff) {
  const int32_t n = *ntab;
  // The walk only moves right, so a falling step would interpolate in the
  // wrong interval; such a call, and one without two points, writes nothing.
  if (n < 2 || *ioff < 1 || !(*dx >= 0.0f)) return;
  // 1-based views of the table, as the algorithm counts.
  const auto X = [xtab](int32_t i) { return xtab[i - 1]; };
  const auto Y = [ytab](int32_t i) { return ytab[i - 1]; };
  const auto slope = [&](int32_t i) { return (Y(i) - Y(i - 1)) / (X(i) - X(i - 1)); };

  int32_t i = 2;
  float f = 0.0f;
  if (X(2) > X(1)) {
    f = slope(2);
  } else {
    // No first interval: take the slope of the first one that has a width.
    for (int32_t j = 3; j <= n; ++j) {
      if (X(j) - X(j - 1) > kZeroWidth) {
        f = slope(j);
        break;
      }
    }
  }

  float* out = yout + (*ioff - 1);
  for (int32_t k = 0; k < *nout; ++k) {
    const float x = static_cast<float>(k) * *dx + *x0;
    while (x > X(i) && i < n) {
      ++i;
      while (X(i) - X(i - 1) <= kZeroWidth && i < n) ++i;
      // A repeated abscissa at the end of the table keeps the slope before.
      if (X(i) - X(i - 1) > kZeroWidth) f = slope(i);
    }
    out[k] = (x - X(i)) * f + Y(i);
  }
}

namespace {

constexpr tivlo::typed::SlotMap kPut2Uniform[] = {{tivlo::Entry::sl_put2uniform, 8,
                                                   tivlo::typed::worker<&put2uniform_>(),
                                                   tivlo::typed::Flow::In}};
static_assert(tivlo::typed::well_formed(kPut2Uniform));

}  // namespace

IDL_ENTRY(sl_put2uniform) {
  tivlo::typed::run_entry(kPut2Uniform, tivlo::Entry::sl_put2uniform, argc, argv);
}
