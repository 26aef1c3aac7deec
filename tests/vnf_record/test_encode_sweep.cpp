// Encoded floats against a reference computed apart from the library: the
// words are defined by the encoder's double-precision steps around two
// transcendental values, log |v| and 2^r - 1 (as exp(r ln 2)); here those
// two come from quadruple precision (libquadmath), rounded once to double,
// so a logarithm or exponential that misrounds, as the C library's do on
// some processors and not on others, shows as a wrong word.  The tests run
// natively and under qemu as processors without FMA and AVX-512.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "vnf_record.h"

#if TIVLO_TEST_QUADMATH
#include <quadmath.h>
#endif

namespace {

using Words = std::array<int32_t, 3>;

Words encode(float v, int32_t dexp) {
  Words w{-9, -9, -9};
  int32_t ier = 0;
  vnuf2i_(&v, &dexp, w.data(), &ier);
  EXPECT_EQ(ier, 0) << std::hexfloat << v;
  return w;
}

// Values whose words the C library's logarithm or exponential got wrong on
// one processor or another (the first under qemu -cpu Nehalem, the others
// natively or there): the words of the correctly rounded functions.
TEST(Encode, ValuesTheCLibraryMisroundsEncodeToTheCorrectlyRoundedWords) {
  const struct {
    float v;
    Words w;
  } cases[] = {
      {0x1.f0a8dep-1f, {30804, 14207, 16384}}, {0x1.f0ae7cp-1f, {30807, 7935, 16384}},
      {0x1.f0b4acp-1f, {30810, 11008, 16384}}, {0x1.f0b9a6p-1f, {30812, 27007, 16384}},
      {0x1.f0d7p-1f, {30827, 16384, 16384}},   {-0x1.f0d7p-1f, {30827, 16384, 16385}},
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.v, 0), c.w) << std::hexfloat << c.v;
}

#if TIVLO_TEST_QUADMATH

constexpr double kLog2Of10 = 3.321928094887362;
constexpr double kLog2OfE = 1.4426950408889634;
constexpr double kLnOf2 = 0.6931471805599453;
constexpr double kLog10Of2Single = 0.3010300099849701;
constexpr double kLog2Of10FromSingle = 3.3219279368523034;

// The double nearest q; false when q lies so near a midpoint of two doubles
// that its own error could decide (such a value is left out).
bool nearest_double(__float128 q, double& d) {
  d = static_cast<double>(q);
  if (!std::isfinite(d) || d == 0.0) return true;
  const double up = std::nextafter(d, INFINITY), down = std::nextafter(d, -INFINITY);
  const __float128 ulp = static_cast<__float128>(up) - static_cast<__float128>(d);
  const __float128 to_up = fabsq(q - (static_cast<__float128>(d) + up) / 2);
  const __float128 to_down = fabsq(q - (static_cast<__float128>(d) + down) / 2);
  return (to_up < to_down ? to_up : to_down) >= ulp * 1e-12Q;
}

// The words of v 10^dexp by the encoder's steps, with correctly rounded
// logarithm and exponential; false when either is undecided.
bool reference_words(float value, int32_t dexp, Words& w) {
  const double v = value;
  double log_v = 0.0;
  if (!nearest_double(logq(std::fabs(v)), log_v)) return false;
  const double x = dexp * kLog2Of10 + log_v * kLog2OfE;
  const double t = std::trunc(x);
  double r = x - t >= 0.0 ? x - t : x - t + 1.0;
  int32_t e = static_cast<int32_t>(t) - (x - t >= 0.0 ? 0 : 1);
  if (r >= 1.0) {
    r -= 1.0;
    ++e;
  }
  double power = 0.0;
  if (!nearest_double(expq(r * kLnOf2), power)) return false;
  const double m = std::max(power - 1.0, 0.0) * 32768.0;
  int32_t w0 = static_cast<int32_t>(m), w1 = static_cast<int32_t>((m - w0) * 32768.0);
  if (w0 > 32767) w0 = w1 = 32767;
  w = {w0, std::min(w1, 32767), 2 * (e + 8193) + (v > 0.0 ? 0 : 1)};
  return true;
}

float from_bits(uint32_t u) {
  float v = 0;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

uint32_t to_bits(float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// Every float of [0.97, 0.973), where one value in 700 misrounds in the C
// library, then every 61st float of [1/8, 8) in both signs, then a sample
// with decimal exponents beside the value.
TEST(Encode, DenseSweepMatchesTheCorrectlyRoundedReference) {
  int64_t compared = 0, undecided = 0, wrong = 0;
  auto check = [&](float v, int32_t dexp) {
    Words want{};
    if (!reference_words(v, dexp, want)) {
      ++undecided;
      return;
    }
    ++compared;
    const Words got = encode(v, dexp);
    if (got != want && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << v << " dexp " << std::dec << dexp << ": " << got[0] << " "
                    << got[1] << " " << got[2] << ", want " << want[0] << " " << want[1] << " "
                    << want[2];
  };
  for (uint32_t u = to_bits(0.97f); u < to_bits(0.973f); ++u) check(from_bits(u), 0);
  for (uint32_t u = to_bits(0.125f); u < to_bits(8.0f); u += 61) {
    check(from_bits(u), 0);
    check(-from_bits(u), 0);
  }
  std::mt19937 g(29);
  std::uniform_int_distribution<uint32_t> any_positive(to_bits(0x1p-149f),
                                                       to_bits(0x1.fffffep127f));
  std::uniform_int_distribution<int32_t> dexp(-300, 300);
  for (int k = 0; k < 50000; ++k) check(from_bits(any_positive(g)), dexp(g));
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(compared, 950000);
  EXPECT_LT(undecided, 3);
}

// Decoding beyond the single range scales by 2^p with p a float: the power
// must be the correctly rounded one too.
TEST(Encode, DecodingBeyondTheSingleRangeMatchesTheCorrectlyRoundedReference) {
  std::mt19937 g(31);
  std::uniform_int_distribution<int32_t> word(0, 32767), big(128, 8190), small(-8190, -127);
  int wrong = 0;
  for (int k = 0; k < 20000; ++k) {
    const int32_t e = k % 2 == 0 ? big(g) : small(g);
    const Words w{word(g), word(g), 2 * (e + 8193) + k % 4 / 2};
    const double mantissa = 1.0 + (w[0] + w[1] / 32768.0) / 32768.0;
    const double sign = w[2] % 2 == 0 ? 1.0 : -1.0;
    int32_t d = 0;
    float power = 0.0f;
    if (e > 0) {
      d = static_cast<int32_t>(std::trunc(e * kLog10Of2Single));
      power = static_cast<float>(e - d * kLog2Of10FromSingle);
    } else {
      d = -static_cast<int32_t>(std::trunc(-e * kLog10Of2Single));
      power = static_cast<float>(e - d * kLog2Of10FromSingle);
    }
    double scale = 0.0;
    if (!nearest_double(powq(2, power), scale)) continue;
    const float want = static_cast<float>(scale * mantissa * sign);
    float got = 0.0f;
    int32_t got_d = 0, ier = 0;
    const int32_t small_flag = -1;
    vnui2f_(&small_flag, w.data(), &got, &got_d, &ier);
    ASSERT_EQ(ier, 0);
    if ((to_bits(got) != to_bits(want) || got_d != d) && ++wrong <= 5)
      ADD_FAILURE() << "exponent " << e << ": " << std::hexfloat << got << " e" << std::dec << got_d
                    << ", want " << std::hexfloat << want << " e" << std::dec << d;
  }
  EXPECT_EQ(wrong, 0);
}

#endif

}  // namespace
