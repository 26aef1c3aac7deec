// The number encodings one value at a time: vnuf2i_ encoding a float as
// three 15-bit words, and vnui2f_ decoding the words again.  Every dataset
// writer encodes its list floats, grid origins and steps and array offsets
// and steps this way, so the encoder's cost per value bounds the cost of
// files of many small datasets.
//
// Value sets (the first argument): 0, data-like values, both signs, from
// 1e-3 to 1e6 with a few decimals; 1, finite floats of every exponent
// (subnormals included) from random bit patterns.  The second argument is
// the decimal exponent the value is scaled by.  Each iteration encodes (or
// decodes) one value, so the time shown is the time per value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vnf_record.h"

namespace {

constexpr size_t kValues = 4096;  // a power of two, for the index mask

std::vector<float> values(int64_t set) {
  std::vector<float> v(kValues);
  uint32_t seed = 12345;
  for (size_t i = 0; i < kValues; ++i) {
    seed = seed * 1664525u + 1013904223u;
    if (set == 0) {
      const float mantissa = 1.0f + static_cast<float>(seed >> 18) / 1000.0f;  // 1.000 .. 17.383
      const float scale = std::pow(10.0f, static_cast<float>(static_cast<int>(i % 10) - 3));
      v[i] = (i % 3 == 0 ? -mantissa : mantissa) * scale;
    } else {
      uint32_t bits = seed;
      if ((bits & 0x7f800000u) == 0x7f800000u) bits &= 0xff7fffffu;  // no infinity or NaN
      std::memcpy(&v[i], &bits, sizeof bits);
    }
  }
  return v;
}

void BM_vnuf2i(benchmark::State& state) {
  const std::vector<float> v = values(state.range(0));
  const int32_t dexp = static_cast<int32_t>(state.range(1));
  int32_t words[3], ier = 0;
  size_t i = 0;
  for (auto _ : state) {
    vnuf2i_(&v[i], &dexp, words, &ier);
    benchmark::DoNotOptimize(words);
    i = (i + 1) & (kValues - 1);
  }
  if (ier != 0) state.SkipWithError("vnuf2i_ refused a value");
  state.SetItemsProcessed(state.iterations());
}

void BM_vnui2f(benchmark::State& state) {
  const std::vector<float> v = values(state.range(0));
  const int32_t dexp = static_cast<int32_t>(state.range(1));
  std::vector<int32_t> words(3 * kValues);
  int32_t ier = 0;
  for (size_t i = 0; i < kValues && ier == 0; ++i) vnuf2i_(&v[i], &dexp, &words[3 * i], &ier);
  if (ier != 0) {
    state.SkipWithError("vnuf2i_ refused a value");
    return;
  }
  const int32_t small = 1;
  float value = 0.0f;
  int32_t back = 0;
  size_t i = 0;
  for (auto _ : state) {
    vnui2f_(&small, &words[3 * i], &value, &back, &ier);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(back);
    i = (i + 1) & (kValues - 1);
  }
  if (ier != 0) state.SkipWithError("vnui2f_ refused its words");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_vnuf2i)
    ->ArgNames({"values", "dexp"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 3})
    ->Args({0, -3});
BENCHMARK(BM_vnui2f)->ArgNames({"values", "dexp"})->Args({0, 0})->Args({1, 0});

}  // namespace

BENCHMARK_MAIN();
