// Three-point smoothing of a REAL array in place: vnf_smo3.
#include <cstdint>

#include "vnf_signal.h"

TIVLO_API void vnf_smo3_(float* values, const int32_t* k, const int32_t* n) {
  const int32_t first = *k, last = *n;
  if (last < 3 || first < 1 || first > last - 2) return;
  // Callers count from 1: element i is values[i - 1].
  auto at = [values](int32_t i) -> float& { return values[i - 1]; };
  // Each point becomes the (1, 2, 1) / 4 average of the values as they were
  // before the call; values(k) stands in for its own left neighbour and the
  // last point is (3, 1) / 4 of itself and its old left neighbour.  prev
  // carries the old value of the point just overwritten.
  float prev = at(first);
  for (int32_t i = first; i <= last - 1; ++i) {
    const float cur = at(i);
    at(i) = (2.0f * cur + prev + at(i + 1)) * 0.25f;
    prev = cur;
  }
  at(last) = (3.0f * at(last) + prev) * 0.25f;
}
