// Number encodings, the C++ side: the two-word form of 32-bit values, used
// in bulk by the array routines, and the encoded float's words beneath
// vnuf2i_.  The library's callers take the three-word long integer and
// encoded float through the exported routines (vnul2i_, vnui2l_, vnuf2i_,
// vnui2f_) so that their traces and reports stay theirs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vnf {

// High 16 bits first, each half as a signed 16-bit word.
inline void split_word_pair(uint32_t bits, int32_t* words) {
  words[0] = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
  words[1] = static_cast<int16_t>(static_cast<uint16_t>(bits));
}

// The second word's sign does not spill into the high half.
inline uint32_t join_word_pair(const int32_t* words) {
  return (static_cast<uint32_t>(words[0]) << 16) | (static_cast<uint32_t>(words[1]) & 0xFFFFu);
}

inline void split_float(float value, int32_t* words) {
  split_word_pair(std::bit_cast<uint32_t>(value), words);
}
inline float join_float(const int32_t* words) {
  return std::bit_cast<float>(join_word_pair(words));
}

// The vector units the bulk conversion can use: SSE2 where the compiler
// targets it, AVX2 where the processor has it as well (found at run time).
enum class VectorUnit { kScalar, kSse2, kAvx2 };
VectorUnit widest_vector_unit();

// The disk form of n 32-bit values: each value's four bytes reversed on a
// little-endian host (its two disk words, high word first), copied as they
// are on a big-endian one.  Both ways, as the reversal is its own inverse;
// in and out may be the same memory but must not overlap otherwise.  The
// widest unit does the work; the form with a unit (not wider than the
// widest) is for comparing the forms.
void swap_bytes32(const void* in, void* out, size_t n);
void swap_bytes32(const void* in, void* out, size_t n, VectorUnit unit);

// The same result, the output written with non-temporal stores that go to
// memory past the caches without first fetching the lines they overwrite:
// for outputs far larger than the caches, which the caches could not keep
// anyway.  in and out must not overlap.  An output whose address is not a
// multiple of 4 is written the ordinary way.  The stores are weakly ordered
// and drain while the caller goes on (the next system call's copy, say):
// streaming_fence() after the last of them orders them before every later
// store, as must come before another thread is told the output is there.
void swap_bytes32_streaming(const void* in, void* out, size_t n);
void swap_bytes32_streaming(const void* in, void* out, size_t n, VectorUnit unit);
void streaming_fence();

// The encoded float's words of value 10^dexp, as vnuf2i_ gives them: false
// for a value out of range (the words then untouched).  The fast path
// settles log |v| and the 30 bits of the fraction by fast evaluations and
// rounding tests, and takes the portable path's log or exp where a test
// cannot decide; the portable path takes log and exp throughout.  Both give
// the same words.  kEstimated is the fast path with e^y estimated at every
// non-zero decimal exponent, as the fast one does beyond its table of
// decimal scales, for comparing the forms.  fallbacks, when given, counts
// the fast paths' uses of log and exp, and of the estimate of e^y.
enum class FloatPath { kFast, kEstimated, kPortable };
struct FloatFallbacks {
  int64_t log = 0, exp = 0, estimate = 0;
};
bool encode_float(float value, int32_t dexp, int32_t* words, FloatPath path = FloatPath::kFast,
                  FloatFallbacks* fallbacks = nullptr);

// The host float limits (vn_flt_limits_).
inline constexpr int32_t kFloatMaxExponent = 127;
inline constexpr int32_t kFloatMinExponent = -125;
inline constexpr float kSmallestNormal = 0x1p-126f;

}  // namespace vnf
