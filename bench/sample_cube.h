// The values the array benchmarks write: a 256 x 256 x 256 cube of floats
// between 0.2 and 6.5, a slow sine with noise on top, the same in every
// program that times arrays so that their numbers compare.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

constexpr int kSide = 256;
constexpr int32_t kCount = kSide * kSide * kSide;
constexpr int64_t kBytes = int64_t{kCount} * 4;

// Built on first use; call it before any timing.
inline const std::vector<float>& cube() {
  static const std::vector<float> d = [] {
    std::vector<float> v(static_cast<size_t>(kCount));
    uint32_t seed = 1;
    for (int32_t i = 0; i < kCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float smooth = 3.2f + 3.0f * std::sin(0.001f * static_cast<float>(i));
      v[static_cast<size_t>(i)] = smooth + 0.3f * static_cast<float>(seed >> 8) / 16777216.0f;
    }
    return v;
  }();
  return d;
}

}  // namespace bench
