// Layer 3, number encodings, beside arrays; calls nothing below (memory only).
//
// Number encodings: long integers and encoded floats in three words of
// 15 bits (so that none of them is ever taken for a negative marker word),
// and 32-bit values as two plain 16-bit words, one at a time or in bulk
// between memory and their disk form.  Memory only: nothing here touches a
// file.
//
// Long integer:  w0 = 16384 (negative) + magnitude bits 30.., w1 = bits
// 15..29, w2 = bits 0..14.  Encoded float v = (-1)^s (1 + f) 2^e:
// w0, w1 = the top 30 bits of f, w2 = 2 (e + 8193) + s.  The float
// conversions carry a decimal exponent beside the value, so a file can hold
// values beyond the single-float range.  The constants are the ones the
// files were always written and read with; decoding must reproduce them.
// The logarithm, exponential and power are the portable ones, correctly
// rounded: the C library's differ in the last bit from one processor to
// another, and with them the words a value encodes to.
#include "lib/vnf/encode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wider units are chosen at run time, with the compiler's per-function
// targets, so that one build runs on every x86 processor.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && \
    (defined(__GNUC__) || defined(__clang__))
#define VNF_RUNTIME_AVX2 1
#include <immintrin.h>
#else
#define VNF_RUNTIME_AVX2 0
#endif

#include "lib/math/portable_math.h"
#include "lib/vnf/state.h"
#include "vnf_record.h"

namespace vnf {
namespace {

// Divisors of the long integer's words, first word first (IMSK).
constexpr int64_t kLongDivisor[3] = {16384, 32768, 32768};

bool words_are_15_bit(const int32_t* w) {
  return std::all_of(w, w + 3, [](int32_t v) { return v >= 0 && v <= 32767; });
}

constexpr double kLog2Of10 = 3.321928094887362;
constexpr double kLog2OfE = 1.4426950408889634;
constexpr double kLnOf2 = 0.6931471805599453;
// log10 2 rounded to single precision, and the double reciprocal of that.
constexpr double kLog10Of2Single = 0.3010300099849701;
constexpr double kLog2Of10FromSingle = 3.3219279368523034;

// ---- Byte order of 32-bit values in bulk ------------------------------------
// Each form does the values it can in whole vectors and returns how many;
// the scalar form finishes the rest.

void swap_scalar(const unsigned char* src, unsigned char* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    std::memcpy(&v, src + 4 * i, 4);
    v = __builtin_bswap32(v);
    std::memcpy(dst + 4 * i, &v, 4);
  }
}

#if defined(__SSE2__)
// SSE2 has no byte shuffle: the halves of each value trade places, then the
// bytes of each half.
inline __m128i reverse_each32(__m128i x) {
  x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xB1), 0xB1);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// Ordinary stores, or streaming ones that pass the cache by (the output
// then aligned to the vector).  Four vectors, a cache line or two, at a
// time; the ordinary form then goes on one vector at a time.
template <bool Stream>
size_t swap_sse2(const unsigned char* src, unsigned char* dst, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(src + 4 * i);
    auto* out = reinterpret_cast<__m128i*>(dst + 4 * i);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m128i v = reverse_each32(_mm_loadu_si128(in + k));
      if constexpr (Stream) {
        _mm_stream_si128(out + k, v);
      } else {
        _mm_storeu_si128(out + k, v);
      }
    }
  }
  if constexpr (!Stream) {
    for (; i + 4 <= n; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), reverse_each32(v));
    }
  }
  return i;
}
#endif

#if VNF_RUNTIME_AVX2
// The same with AVX2's byte shuffle.  Lambdas would not inherit the target,
// hence the plain loops.
template <bool Stream>
__attribute__((target("avx2"))) size_t swap_avx2(const unsigned char* src, unsigned char* dst,
                                                 size_t n) {
  const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                           3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const auto* in = reinterpret_cast<const __m256i*>(src + 4 * i);
    auto* out = reinterpret_cast<__m256i*>(dst + 4 * i);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(in + k), reverse);
      if constexpr (Stream) {
        _mm256_stream_si256(out + k, v);
      } else {
        _mm256_storeu_si256(out + k, v);
      }
    }
  }
  if constexpr (!Stream) {
    for (; i + 8 <= n; i += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_shuffle_epi8(v, reverse));
    }
  }
  return i;
}
#endif

// ---- Encoded floats -------------------------------------------------------
// The words are fixed by the double steps below around two transcendental
// values: L = log |v| and E = e^y, y = r ln 2.  w0 and w1 are the top 30
// bits of E's fraction, floor((E - 1) 2^30), 2^30 - 1 for E = 2 as for
// every E in [2 - 2^-30, 2], and 0 for E below 1 + 2^-30: the steps that
// change them are the 2^30 - 1 multiples c of 2^-30 strictly between 1 and
// 2.  The portable path takes log and exp.  The fast one takes L from
// log_of_float, the same double, and settles the 30 bits without E:
// E lies within an ulp of e^y, and as c is a double, E >= c exactly when
// e^y lies above the midpoint c - 2^-53 of c and the double below it.
//
// With decimal exponent 0, e^y lies within a few ulps of the value's own
// mantissa m, a step (unless m = 1): E >= m exactly when
// m (y - log m) + 2^-53 > 0, and log m is at hand from the logarithm's
// parts.  Otherwise exp_close estimates e^y: an estimate farther from every
// step than its own error plus an ulp settles the bits, and one nearer a
// step c settles them when it lies farther than its error from c's
// midpoint.  At the decimal exponents of the scales' table
// (scaled_mantissa), e^y = g e^gap with g = m P 2^s close to the value's
// mantissa times 10^d: the step c nearest g lies within 2^-30 of e^y, and
// E >= c exactly when g e^gap lies above c - 2^-53, decided from the gap
// without an exponential.

// The estimate's distance from a step, in units of 2^-30, above which it
// settles the bits: its error and an ulp of E come to less than 2^-21.
constexpr double kFractionMargin = 0x1p-20;
constexpr double kLastStep = 0x1p30 - 1.0;

// The fraction's 30 bits of e^y, false where the estimate cannot settle
// them.
bool settled_fraction(double y, int32_t& bits30) {
  const auto [hi, lo] = pmath::exp_close(y);
  const double s = ((hi - 1.0) + lo) * 0x1p30;  // within 2^-53 of e^y - 1
  // The nearest step: adding 1.5 2^52 rounds s (|s| < 2^31) to an integer.
  const double n = (s + 0x1.8p52) - 0x1.8p52;
  if (std::fabs(s - n) < kFractionMargin && n >= 1.0 && n <= kLastStep) {
    // e^y within 2^-49 of c: hi - c is exact, and the sums round values
    // below 2^-48, within 2^-100.
    const double c = 1.0 + n * 0x1p-30;
    const double above = ((hi - c) + lo) + 0x1p-53;
    if (std::fabs(above) <= pmath::kExpCloseError) return false;
    bits30 = static_cast<int32_t>(n) - static_cast<int32_t>(above < 0.0);
    return true;
  }
  // floor(s) by rounding s - 1/2 (exact), which may give s - 1 only for an
  // integral s, here 0 or 2^30, where the clamp makes up for it; no branch
  // on which side of n s lies.
  const double below = ((s - 0.5) + 0x1.8p52) - 0x1.8p52;
  bits30 = static_cast<int32_t>(std::clamp(below, 0.0, kLastStep));
  return true;
}

// The same when e^y = m e^delta, delta = y - log m and m the mantissa of
// the value encoded with decimal exponent 0 and binary exponent e.
bool settled_fraction_at_mantissa(const pmath::FloatLogParts& parts, double y, int32_t& bits30) {
  const double delta = pmath::log_mantissa_gap(parts, y);
  if (!(std::fabs(delta) < 0x1p-32)) return false;  // not near m: not taken
  if (parts.m == 1.0) {                             // E within 2^-31 of 1
    bits30 = 0;
    return true;
  }
  // m (e^delta - 1) + 2^-53 to within 2 kLogGapError and 2^-80.
  const double above = parts.m * delta + 0x1p-53;
  if (std::fabs(above) <= 2.0 * pmath::kLogGapError + 0x1p-80) return false;
  bits30 = static_cast<int32_t>((parts.m - 1.0) * 0x1p30) - static_cast<int32_t>(above < 0.0);
  return true;
}

// The same when e^y = g e^gap (scaled_mantissa).
bool settled_fraction_scaled(const pmath::ScaledMantissa& g, int32_t& bits30) {
  // g - 1 is exact, adding lo rounds by 2^-53: n is within 1/2 + 2^-22 of
  // (g - 1) 2^30, and c within 2^-30.9 of e^y, so E lies in [c - 2^-30,
  // c + 2^-30): the bits are n or n - 1.  n is at least 2^16 (y >= 2^-14)
  // and at most 2^30, where E = 2 takes the clamp.
  const double n = (((g.hi - 1.0) + g.lo) * 0x1p30 + 0x1.8p52) - 0x1.8p52;
  const double c = 1.0 + n * 0x1p-30;
  // e^y - c + 2^-53 = (g - c) + g (e^gap - 1) + 2^-53.  g.hi - c is exact
  // (Sterbenz); the sums with lo and 2^-53 round values below 2^-30 by
  // 2^-82 each; g's rounding and the product 2^-88 each; the gap's error
  // times g below 2^-71, and e^gap - 1 - gap below 2^-72 times g: 2^-70 in
  // all.
  const double above = (((g.hi - c) + g.lo) + 0x1p-53) + (g.hi + g.lo) * g.gap;
  if (std::fabs(above) <= 0x1p-70) return false;
  bits30 = std::min(static_cast<int32_t>(n) - static_cast<int32_t>(above < 0.0),
                    static_cast<int32_t>(kLastStep));
  return true;
}

}  // namespace

bool encode_float(float value, int32_t dexp, int32_t* words, FloatPath path,
                  FloatFallbacks* fallbacks) {
  const bool fast = path != FloatPath::kPortable;
  const double v = value;
  if (v == 0.0 || std::isnan(v)) {
    words[0] = words[1] = words[2] = 0;
    return true;
  }
  const int32_t s = v > 0.0 ? 0 : 1;
  const bool finite = std::isfinite(v);
  pmath::FloatLogParts parts;
  double log_v = 0.0;
  if (!fast || !finite || !pmath::log_of_float(std::fabs(value), parts, log_v)) {
    log_v = pmath::log(std::fabs(v));
    if (fast && fallbacks) ++fallbacks->log;
  }
  // x = log2(|v| 10^d), kept in double until it is known to be in range.
  const double x = dexp * kLog2Of10 + log_v * kLog2OfE;
  const double t = std::trunc(x);
  if (t <= -8192.0) {  // underflow: stored as zero, not an error
    words[0] = words[1] = words[2] = 0;
    return true;
  }
  if (x >= 8191.0) return false;
  double r = 0.0;
  int32_t e = 0;
  if (x - t >= 0.0) {
    r = x - t;
    e = static_cast<int32_t>(t);
  } else {
    r = x - t + 1.0;
    e = static_cast<int32_t>(t) - 1;
  }
  if (r >= 1.0) {  // x a hair below an integer: the fraction rounded up to 1
    r -= 1.0;
    ++e;
  }
  const double y = r * kLnOf2;
  int32_t bits30 = 0;
  bool settled = false;
  if (fast && dexp == 0) {
    settled = e == parts.e && settled_fraction_at_mantissa(parts, y, bits30);
  } else if (path == FloatPath::kFast) {
    pmath::ScaledMantissa g{};
    settled = pmath::scaled_mantissa(parts, dexp, e, y, g) && settled_fraction_scaled(g, bits30);
  }
  if (fast && !settled && fallbacks) ++fallbacks->estimate;
  if (fast && (settled || settled_fraction(y, bits30))) {
    words[0] = bits30 >> 15;
    words[1] = bits30 & 32767;
  } else {
    if (fast && fallbacks) ++fallbacks->exp;
    const double m = std::max(pmath::exp(y) - 1.0, 0.0) * 32768.0;
    auto w0 = static_cast<int32_t>(m);
    auto w1 = static_cast<int32_t>((m - w0) * 32768.0);
    if (w0 > 32767) w0 = w1 = 32767;
    words[0] = w0;
    words[1] = std::min(w1, 32767);
  }
  words[2] = 2 * (e + 8193) + s;
  return true;
}

VectorUnit widest_vector_unit() {
  static const VectorUnit widest = [] {
#if VNF_RUNTIME_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return VectorUnit::kAvx2;
#endif
#if defined(__SSE2__)
    return VectorUnit::kSse2;
#else
    return VectorUnit::kScalar;
#endif
  }();
  return widest;
}

void swap_bytes32(const void* in, void* out, size_t n, VectorUnit unit) {
  (void)unit;  // a build without vector units has one form only
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  if constexpr (std::endian::native == std::endian::big) {
    if (src != dst) std::memmove(dst, src, 4 * n);
    return;
  }
  size_t done = 0;
#if VNF_RUNTIME_AVX2
  if (unit == VectorUnit::kAvx2) done = swap_avx2<false>(src, dst, n);
#endif
#if defined(__SSE2__)
  if (unit != VectorUnit::kScalar)
    done += swap_sse2<false>(src + 4 * done, dst + 4 * done, n - done);
#endif
  swap_scalar(src + 4 * done, dst + 4 * done, n - done);
}

void swap_bytes32(const void* in, void* out, size_t n) {
  swap_bytes32(in, out, n, widest_vector_unit());
}

void swap_bytes32_streaming(const void* in, void* out, size_t n, VectorUnit unit) {
  const auto* src = static_cast<const unsigned char*>(in);
  auto* dst = static_cast<unsigned char*>(out);
  const size_t align = unit == VectorUnit::kAvx2 ? 32 : 16;
  // Values up to the first aligned one go the ordinary way; an output that
  // no whole number of values brings to alignment goes that way whole.
  const size_t misalign = reinterpret_cast<uintptr_t>(dst) % align;
  const size_t head = misalign == 0 ? 0 : (align - misalign) / 4;
  if (unit == VectorUnit::kScalar || misalign % 4 != 0 || head >= n ||
      std::endian::native == std::endian::big)
    return swap_bytes32(in, out, n, unit);
  swap_bytes32(src, dst, head, unit);
  size_t done = head;
#if VNF_RUNTIME_AVX2
  if (unit == VectorUnit::kAvx2) done += swap_avx2<true>(src + 4 * done, dst + 4 * done, n - done);
#endif
#if defined(__SSE2__)
  if (unit == VectorUnit::kSse2) done += swap_sse2<true>(src + 4 * done, dst + 4 * done, n - done);
#endif
  swap_bytes32(src + 4 * done, dst + 4 * done, n - done, unit);
}

void swap_bytes32_streaming(const void* in, void* out, size_t n) {
  swap_bytes32_streaming(in, out, n, widest_vector_unit());
}

void streaming_fence() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace vnf

using vnf::Call;

TIVLO_API void vnul2i_(const int32_t* value, int32_t* words, int32_t* ier) {
  Call call("VNUL2I", ier);
  if (call.blocked()) return;
  // -2147483648 has no 32-bit magnitude.
  if (*value == std::numeric_limits<int32_t>::min())
    return void(call.fail(1, 0, "Long Integer Out of Range"));
  int64_t b = *value < 0 ? -int64_t{*value} : *value;
  for (int i = 2; i >= 0; --i) {
    const int64_t divisor = vnf::kLongDivisor[i];
    if (b < divisor) {
      words[i] = static_cast<int32_t>(b);
      b = 0;
    } else {
      words[i] = static_cast<int32_t>(b % divisor);
      b /= divisor;
    }
  }
  if (b != 0) return void(call.fail(1, 0, "Long Integer Out of Range"));
  if (*value < 0) words[0] += 16384;
}

TIVLO_API void vnui2l_(const int32_t* words, int32_t* value, int32_t* ier) {
  Call call("VNUI2L", ier);
  if (call.blocked()) return;
  if (!vnf::words_are_15_bit(words))
    return void(call.fail(1, 0, "Encoded Integers Signed or Larger Than 15-bits"));
  int64_t w0 = words[0];
  const bool negative = w0 >= 16384;
  if (negative) w0 -= 16384;
  const int64_t magnitude = (w0 * 32768 + words[1]) * 32768 + words[2];
  const int64_t v = negative ? -magnitude : magnitude;
  // Three words hold up to 44 bits; a value that does not fit the 32-bit
  // result is refused rather than cut.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return void(call.fail(1, 0, "Long Integer Out of Range"));
  *value = static_cast<int32_t>(v);
}

TIVLO_API void vnuf2i_(const float* value, const int32_t* dexp, int32_t* words, int32_t* ier) {
  Call call("VNUF2I", ier);
  if (call.blocked()) return;
  if (!vnf::encode_float(*value, *dexp, words)) return void(call.fail(1, 0, "Float Out of Range"));
}

TIVLO_API void vnui2f_(const int32_t* small, const int32_t* words, float* value, int32_t* dexp,
                       int32_t* ier) {
  Call call("VNUI2F", ier);
  if (call.blocked()) return;
  if (!vnf::words_are_15_bit(words))
    return void(call.fail(1, 0, "Encoded Integers Signed or Larger Than 15-bits"));
  int32_t max_exponent = 0, min_exponent = 0;
  float tiny = 0.0f;
  vn_flt_limits_(&max_exponent, &min_exponent, &tiny);

  const int32_t h = words[2] / 2;
  const int32_t stored_exponent = h - 8192;  // e + 1
  const int32_t e = stored_exponent - 1;
  const double sign = words[2] % 2 == 0 ? 1.0 : -1.0;
  const double mantissa = 1.0 + (words[0] + words[1] / 32768.0) / 32768.0;
  if (h == 0) {
    *value = 0.0f;
    *dexp = 0;
  } else if (stored_exponent > max_exponent) {
    const auto d = static_cast<int32_t>(std::trunc(e * vnf::kLog10Of2Single));
    const auto power = static_cast<float>(e - d * vnf::kLog2Of10FromSingle);
    *value = static_cast<float>(pmath::pow(2.0, double{power}) * mantissa * sign);
    *dexp = d;
  } else if (stored_exponent < min_exponent) {
    if (!vnf::flag(*small)) {
      *value = 0.0f;
      *dexp = 0;
    } else {
      const auto k = static_cast<int32_t>(std::trunc(-e * vnf::kLog10Of2Single));
      const auto power = static_cast<float>(e + k * vnf::kLog2Of10FromSingle);
      *value = static_cast<float>(pmath::pow(2.0, double{power}) * mantissa * sign);
      *dexp = -k;
    }
  } else {
    // Exact power-of-two scaling in double; one rounding to single.
    *value = static_cast<float>(std::ldexp(mantissa, e) * sign);
    *dexp = 0;
  }
}

TIVLO_API void vnmi4_(const int32_t* op, const int32_t* n, int32_t* words, int32_t* values,
                      int32_t* ier) {
  Call call("VNMI4 ", ier);
  if (call.blocked()) return;
  if (*op != 0 && *op != 1) return void(call.fail(1, 0, "Invalid OPcode"));
  for (int32_t i = 0; i < *n; ++i) {
    if (*op == 0)
      values[i] = static_cast<int32_t>(vnf::join_word_pair(words + 2 * i));
    else
      vnf::split_word_pair(static_cast<uint32_t>(values[i]), words + 2 * i);
  }
}

TIVLO_API void vnmf4_(const int32_t* op, const int32_t* n, int32_t* words, float* values,
                      int32_t* ier) {
  Call call("VNMF4 ", ier);
  if (call.blocked()) return;
  if (*op != 0 && *op != 1) return void(call.fail(1, 0, "Invalid OPcode"));
  for (int32_t i = 0; i < *n; ++i) {
    if (*op == 0)
      values[i] = vnf::join_float(words + 2 * i);
    else
      vnf::split_float(values[i], words + 2 * i);
  }
}

TIVLO_API void vn_flt_limits_(int32_t* maxexp, int32_t* minexp, float* tiny) {
  *maxexp = vnf::kFloatMaxExponent;
  *minexp = vnf::kFloatMinExponent;
  *tiny = vnf::kSmallestNormal;
}
