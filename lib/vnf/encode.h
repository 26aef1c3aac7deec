// Number encodings, the C++ side: the two-word form of 32-bit values, used
// in bulk by the array routines.  The three-word long integer and encoded
// float go through the exported routines (vnul2i_, vnui2l_, vnuf2i_,
// vnui2f_) so that their traces and reports stay theirs.
#pragma once

#include <bit>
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

// The host float limits (vn_flt_limits_).
inline constexpr int32_t kFloatMaxExponent = 127;
inline constexpr int32_t kFloatMinExponent = -125;
inline constexpr float kSmallestNormal = 0x1p-126f;

}  // namespace vnf
