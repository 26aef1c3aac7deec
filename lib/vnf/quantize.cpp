// Layer 3, reduced precision, beside arrays (which calls it); calls the encodings.
//
// Reduced precision: the offset and step of an array, and the two loops that
// carry a reduced-precision write of a plain array, in SSE2 where the host
// has it (the compiler keeps float compares scalar under trapping math).
// The vector forms give exactly what the scalar forms give.
#include "lib/vnf/quantize.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/vnf/encode.h"

namespace vnf {

Reduced reduced_for(float min, float max) {
  Reduced r;
  r.offset = min * 0.49999237060546875f + max * 0.5000076293945312f;
  r.step = (max - min) * 1.5259021893143654e-05f;
  r.flat = !(r.step > kSmallestNormal);
  if (!r.flat) r.scale = 1.0f / r.step;
  return r;
}

void min_max(const float* v, int64_t n, float& min, float& max) {
  int64_t i = 0;
#if defined(__SSE2__)
  __m128 lo = _mm_set1_ps(min), hi = _mm_set1_ps(max);
  for (; i + 4 <= n; i += 4) {
    const __m128 x = _mm_loadu_ps(v + i);
    lo = _mm_min_ps(x, lo);  // x < lo ? x : lo, so a NaN x leaves lo
    hi = _mm_max_ps(x, hi);
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  for (int k = 0; k < 4; ++k) {
    min = l[k] < min ? l[k] : min;
    max = h[k] > max ? h[k] : max;
  }
#endif
  for (; i < n; ++i) {
    min = v[i] < min ? v[i] : min;
    max = v[i] > max ? v[i] : max;
  }
}

void quantize_to_disk(const float* v, size_t n, float offset, float scale, DiskWord* out) {
  size_t i = 0;
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    const __m128 o = _mm_set1_ps(offset), s = _mm_set1_ps(scale);
    const __m128 lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    const __m128 half = _mm_set1_ps(0.5f), minus_half = _mm_set1_ps(-0.5f);
    auto words = [&](const float* at) {
      __m128 p = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(at), o), s);
      p = _mm_and_ps(p, _mm_cmpord_ps(p, p));  // NaN to 0
      p = _mm_min_ps(_mm_max_ps(p, lo), hi);
      __m128i t = _mm_cvttps_epi32(p);
      const __m128 fraction = _mm_sub_ps(p, _mm_cvtepi32_ps(t));
      t = _mm_sub_epi32(t, _mm_castps_si128(_mm_cmpge_ps(fraction, half)));
      return _mm_add_epi32(t, _mm_castps_si128(_mm_cmple_ps(fraction, minus_half)));
    };
    for (; i + 8 <= n; i += 8) {
      __m128i w = _mm_packs_epi32(words(v + i), words(v + i + 4));
      w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
    }
  }
#endif
  for (; i < n; ++i) out[i] = to_disk(quantize(v[i], offset, scale));
}

}  // namespace vnf
