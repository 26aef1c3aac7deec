// Reduced precision: a float array held as one 16-bit word per value, over
// an offset and a step chosen from the array's minimum and maximum.  Memory
// only: the array routines (arrays.cpp) frame the words and move them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/vnf/recio.h"

namespace vnf {

// The offset and step of a reduced-precision array, in single precision as
// the files have always been written: min maps to -32768, max to 32767.
struct Reduced {
  float offset = 0.0f, step = 0.0f, scale = 0.0f;
  bool flat = true;  // step not above the smallest normal float: all words 0
};

Reduced reduced_for(float min, float max);

// nint((v - offset) * scale), half away from zero, clamped to a word; the
// clamp is done before any conversion so none ever leaves the int range.  A
// NaN value maps to 0, the offset.
inline int32_t quantize(float v, float offset, float scale) {
  float p = (v - offset) * scale;
  p = p < -32768.0f ? -32768.0f : p;
  p = p > 32767.0f ? 32767.0f : p;
  p = p == p ? p : 0.0f;
  // Half away from zero, exactly: p - trunc(p) is exact in single.
  auto t = static_cast<int32_t>(p);
  const float fraction = p - static_cast<float>(t);
  return t + (fraction >= 0.5f ? 1 : 0) - (fraction <= -0.5f ? 1 : 0);
}

// The value a stored word stands for.
inline float dequantize(int32_t word, float step, float offset) {
  return static_cast<float>(word) * step + offset;
}

// Widens [min, max] to cover v[0..n); NaNs take no part.
void min_max(const float* v, int64_t n, float& min, float& max);

// quantize() of v[0..n) into disk words.
void quantize_to_disk(const float* v, size_t n, float offset, float scale, DiskWord* out);

}  // namespace vnf
