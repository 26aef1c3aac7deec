// The portable elementary functions: exact special values, and correct
// rounding against quadruple precision (libquadmath, 113 bits), which is
// computed apart from the double-double code under test.  The test runs
// natively and under qemu as other processors; the results must be the same
// correctly rounded doubles everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lib/math/portable_math.h"

#if TIVLO_TEST_QUADMATH
#include <quadmath.h>
#endif

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

uint64_t bits(double v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

TEST(PortableMath, SpecialValuesAreExact) {
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"log 1", pmath::log(1.0), 0.0},
      {"log 0", pmath::log(0.0), -kInf},
      {"log inf", pmath::log(kInf), kInf},
      {"log 2^-1074", pmath::log(0x1p-1074), -744.44007192138126},
      {"log 2^k", pmath::log(0x1p100), 69.314718055994530942},
      {"exp 0", pmath::exp(0.0), 1.0},
      {"exp -inf", pmath::exp(-kInf), 0.0},
      {"exp inf", pmath::exp(kInf), kInf},
      {"exp 710", pmath::exp(710.0), kInf},
      {"exp -746", pmath::exp(-746.0), 0.0},
      {"pow 2^10", pmath::pow(2.0, 10.0), 1024.0},
      {"pow 2^-3", pmath::pow(2.0, -3.0), 0.125},
      {"pow 4^0.5", pmath::pow(4.0, 0.5), 2.0},
      {"pow x^0", pmath::pow(-3.5, 0.0), 1.0},
      {"pow 1^y", pmath::pow(1.0, 1e300), 1.0},
      {"pow (-2)^3", pmath::pow(-2.0, 3.0), -8.0},
      {"pow (-2)^2", pmath::pow(-2.0, 2.0), 4.0},
      {"pow 0^-1", pmath::pow(0.0, -1.0), kInf},
      {"pow 0^2", pmath::pow(0.0, 2.0), 0.0},
      {"pow 0.5^inf", pmath::pow(0.5, kInf), 0.0},
      {"pow 2^inf", pmath::pow(2.0, kInf), kInf},
      {"sin 0", pmath::sin(0.0), 0.0},
      {"cos 0", pmath::cos(0.0), 1.0},
      {"tan 0", pmath::tan(0.0), 0.0},
      {"sin pi/2", pmath::sin(0x1.921fb54442d18p0), 1.0},
      {"cos pi", pmath::cos(0x1.921fb54442d18p1), -1.0},
      // Beyond the split of y, and infinite y, for every sign of x.
      {"pow 2^1e308", pmath::pow(2.0, 1e308), kInf},
      {"pow 0.5^-1e308", pmath::pow(0.5, -1e308), kInf},
      {"pow 2^-1e308", pmath::pow(2.0, -1e308), 0.0},
      {"pow (-2)^1e308", pmath::pow(-2.0, 1e308), kInf},
      {"pow (-2)^inf", pmath::pow(-2.0, kInf), kInf},
      {"pow (-0.5)^inf", pmath::pow(-0.5, kInf), 0.0},
      {"pow (-0.5)^-inf", pmath::pow(-0.5, -kInf), kInf},
      {"pow (-1)^inf", pmath::pow(-1.0, kInf), 1.0},
      {"pow 0^inf", pmath::pow(0.0, kInf), 0.0},
      {"pow inf^-1e300", pmath::pow(kInf, -1e300), 0.0},
      // A subnormal result rounded once (twice it was an ulp below).
      {"exp subnormal", pmath::exp(-0x1.6285afd252076p+9), 0x0.85e8f4d8b883dp-1022},
      // Next to a multiple of pi/2, where a two-double pi/2 left 88,403 ulps.
      {"sin near 2^30", pmath::sin(0x1.ffd7e06323906p+29), -0x1.aea58e23ea6adp-44},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(c.got), bits(c.want)) << c.what;
  for (double nan : {pmath::log(-1.0), pmath::log(NAN), pmath::exp(NAN), pmath::pow(-2.0, 0.5),
                     pmath::pow(NAN, 2.0), pmath::sin(kInf), pmath::cos(NAN), pmath::tan(-kInf),
                     pmath::sin(0x1p30), pmath::cos(-1e300)})
    EXPECT_TRUE(std::isnan(nan));
}

#if TIVLO_TEST_QUADMATH

// The double nearest q, or NaN when q lies so near the midpoint of two
// doubles that its own error (a few units of 2^-112) could decide.
double nearest_double(__float128 q) {
  const double d = static_cast<double>(q);
  if (!std::isfinite(d) || d == 0.0) return d;
  const double up = std::nextafter(d, kInf), down = std::nextafter(d, -kInf);
  const __float128 ulp = static_cast<__float128>(up) - static_cast<__float128>(d);
  const __float128 to_up = fabsq(q - (static_cast<__float128>(d) + up) / 2);
  const __float128 to_down = fabsq(q - (static_cast<__float128>(d) + down) / 2);
  if ((to_up < to_down ? to_up : to_down) < ulp * 1e-12Q) return NAN;
  return d;
}

struct Function {
  const char* name;
  std::function<double(double, double)> portable;
  std::function<__float128(__float128, __float128)> reference;
  std::function<std::pair<double, double>(std::mt19937_64&)> argument;
};

// n pi/2 for n up to 2^30 / (pi/2), to the double, then up to 3 ulps away.
std::function<std::pair<double, double>(std::mt19937_64&)> near_half_pi_multiples() {
  return [](std::mt19937_64& g) {
    const auto n = std::uniform_int_distribution<int64_t>(1, 683565275)(g);
    double x = static_cast<double>(n * (M_PIq / 2));
    for (int k = std::uniform_int_distribution<int>(-3, 3)(g); k != 0; k += k > 0 ? -1 : 1)
      x = std::nextafter(x, k > 0 ? kInf : -kInf);
    return std::pair{std::uniform_int_distribution<int>(0, 1)(g) ? x : -x, 0.0};
  };
}

// x uniform in the exponent over the whole double range, y so that
// y log x is uniform in [lo, hi].
std::function<std::pair<double, double>(std::mt19937_64&)> pow_arguments(double lo, double hi) {
  return [lo, hi](std::mt19937_64& g) {
    double x = 1.0;
    while (x == 1.0) x = std::exp2(std::uniform_real_distribution<double>(-1022, 1023)(g));
    const double z = std::uniform_real_distribution<double>(lo, hi)(g);
    return std::pair{x, z / std::log(x)};
  };
}

std::vector<Function> functions() {
  auto in = [](double lo, double hi) {
    return [lo, hi](std::mt19937_64& g) {
      return std::pair{std::uniform_real_distribution<double>(lo, hi)(g), 0.0};
    };
  };
  // Uniform in the exponent: every binade alike.
  auto binades = [](double lo, double hi) {
    return [lo, hi](std::mt19937_64& g) {
      return std::pair{std::exp2(std::uniform_real_distribution<double>(lo, hi)(g)), 0.0};
    };
  };
  return {
      {"log", [](double x, double) { return pmath::log(x); },
       [](__float128 x, __float128) { return logq(x); }, binades(-1074, 1024)},
      {"log near 1", [](double x, double) { return pmath::log(x); },
       [](__float128 x, __float128) { return logq(x); }, in(0.9, 1.1)},
      {"exp", [](double x, double) { return pmath::exp(x); },
       [](__float128 x, __float128) { return expq(x); }, in(-708, 709)},
      // The encoder's exponentials: r ln 2 for r in [0, 1).
      {"exp encoder", [](double x, double) { return pmath::exp(x); },
       [](__float128 x, __float128) { return expq(x); }, in(0.0, 0.6931471805599453)},
      {"exp small", [](double x, double) { return pmath::exp(x); },
       [](__float128 x, __float128) { return expq(x); }, binades(-60, -1)},
      // The Wachspress parameters' powers: tan(theta) in (0, 1) to (0, 2).
      {"pow shifts", [](double x, double y) { return pmath::pow(x, y); },
       [](__float128 x, __float128 y) { return powq(x, y); },
       [](std::mt19937_64& g) {
         return std::pair{std::exp2(std::uniform_real_distribution<double>(-30, 0)(g)),
                          std::uniform_real_distribution<double>(0, 2)(g)};
       }},
      // The decoder's powers of two beyond the single range.
      {"pow 2^p", [](double, double y) { return pmath::pow(2.0, y); },
       [](__float128, __float128 y) { return powq(2, y); }, in(-3.33, 3.33)},
      {"sin", [](double x, double) { return pmath::sin(x); },
       [](__float128 x, __float128) { return sinq(x); }, in(-1e5, 1e5)},
      {"cos", [](double x, double) { return pmath::cos(x); },
       [](__float128 x, __float128) { return cosq(x); }, in(-1e5, 1e5)},
      {"tan", [](double x, double) { return pmath::tan(x); },
       [](__float128 x, __float128) { return tanq(x); }, in(-1e5, 1e5)},
      {"sin far", [](double x, double) { return pmath::sin(x); },
       [](__float128 x, __float128) { return sinq(x); }, in(0x1p29, 0x1p30)},
      // The doubles next to multiples of pi/2, where the remainder cancels.
      {"sin near n pi/2", [](double x, double) { return pmath::sin(x); },
       [](__float128 x, __float128) { return sinq(x); }, near_half_pi_multiples()},
      {"cos near n pi/2", [](double x, double) { return pmath::cos(x); },
       [](__float128 x, __float128) { return cosq(x); }, near_half_pi_multiples()},
      {"tan near n pi/2", [](double x, double) { return pmath::tan(x); },
       [](__float128 x, __float128) { return tanq(x); }, near_half_pi_multiples()},
      // Subnormal results, and pow beyond its callers' ranges.
      {"exp subnormal", [](double x, double) { return pmath::exp(x); },
       [](__float128 x, __float128) { return expq(x); }, in(-745.1, -708.4)},
      {"pow", [](double x, double y) { return pmath::pow(x, y); },
       [](__float128 x, __float128 y) { return powq(x, y); }, pow_arguments(-700, 700)},
      {"pow subnormal", [](double x, double y) { return pmath::pow(x, y); },
       [](__float128 x, __float128 y) { return powq(x, y); }, pow_arguments(-745, -708.4)},
      // The shift parameters' angle pi / (2R), R >= 2.
      {"sin shifts", [](double x, double) { return pmath::sin(x); },
       [](__float128 x, __float128) { return sinq(x); }, binades(-25, -0.35)},
      {"cos shifts", [](double x, double) { return pmath::cos(x); },
       [](__float128 x, __float128) { return cosq(x); }, binades(-25, -0.35)},
      {"tan shifts", [](double x, double) { return pmath::tan(x); },
       [](__float128 x, __float128) { return tanq(x); }, binades(-25, -0.35)},
  };
}

TEST(PortableMath, ResultsAreCorrectlyRounded) {
  constexpr int kSamples = 20000;
  for (const Function& f : functions()) {
    std::mt19937_64 g(12345);
    int wrong = 0, undecided = 0;
    for (int k = 0; k < kSamples; ++k) {
      const auto [x, y] = f.argument(g);
      const double want = nearest_double(f.reference(x, y));
      if (std::isnan(want)) {
        ++undecided;
        continue;
      }
      const double got = f.portable(x, y);
      if (bits(got) != bits(want) && ++wrong <= 5)
        ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ", " << y << ") = " << got
                      << ", correctly rounded " << want;
    }
    EXPECT_EQ(wrong, 0) << f.name;
    EXPECT_LT(undecided, 3) << f.name;
  }
}

// Every float of the encoder's most sensitive stretch, where the C
// library's logarithm misrounds one value in 700.
TEST(PortableMath, LogarithmOfEveryFloatNearOneIsCorrectlyRounded) {
  const float lo = 0.97f, hi = 0.973f;
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &lo, 4);
  std::memcpy(&b, &hi, 4);
  int wrong = 0;
  for (uint32_t u = a; u < b; ++u) {
    float v = 0;
    std::memcpy(&v, &u, 4);
    const double want = nearest_double(logq(v));
    if (!std::isnan(want) && bits(pmath::log(v)) != bits(want)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// The float logarithm's parts are within 2^-74 of log m, and where its
// rounding test decides it gives log's double; y - log m within its bound.
TEST(PortableMath, FloatLogarithmPartsHoldTheirBounds) {
  std::mt19937_64 g(77);
  std::uniform_int_distribution<uint32_t> positive(1, 0x7F7FFFFF);
  const __float128 ln2 = M_LN2q;
  int gap_checks = 0;
  for (int i = 0; i < 50000; ++i) {
    float v = 0;
    const uint32_t u = i < 4 ? uint32_t{0x3F800000} + i - 2 : positive(g);  // around 1 first
    std::memcpy(&v, &u, 4);
    pmath::FloatLogParts p;
    double unused = 0.0;
    pmath::log_of_float(v, p, unused);
    const __float128 log_m = logq(p.m);
    ASSERT_EQ(static_cast<__float128>(v), ldexpq(p.m, p.e));
    const __float128 got = p.k * ln2 + (static_cast<__float128>(p.a) + p.b + p.c);
    ASSERT_LE(fabsq(got - log_m), 0x1p-74Q) << std::hexfloat << v;
    const double y0 = static_cast<double>(log_m);
    double y = y0;
    for (int k = 0; k < 3; ++k, y = std::nextafter(y, kInf)) {
      if (fabsq(y - log_m) >= 0x1p-24Q) continue;
      const __float128 gap = pmath::log_mantissa_gap(p, y);
      ASSERT_LE(fabsq(gap - (y - log_m)), pmath::kLogGapError) << std::hexfloat << v;
      ++gap_checks;
    }
  }
  EXPECT_GT(gap_checks, 100000);
}

// The scaled mantissa g = hi + lo on its grids and within 2^-50 of
// 2^(x - n), x = log2 |v| 10^d; the gap within its bound of y - log g, at y
// = (x - n) ln 2 rounded and the doubles above.
TEST(PortableMath, ScaledMantissaHoldsItsBounds) {
  std::mt19937_64 g(79);
  std::uniform_int_distribution<uint32_t> positive(1, 0x7F7FFFFF);
  std::uniform_int_distribution<int> decimal(-pmath::kDecimalScales, pmath::kDecimalScales);
  auto on_grid = [](double v, int k) { return std::ldexp(v, k) == std::floor(std::ldexp(v, k)); };
  int checks = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = 0;
    const uint32_t u = positive(g);
    std::memcpy(&v, &u, 4);
    const int d = decimal(g);
    pmath::FloatLogParts p;
    double unused = 0.0;
    pmath::log_of_float(v, p, unused);
    const __float128 x = log2q(v) + d * log2q(10);
    const __float128 n = floorq(x);
    double y = static_cast<double>((x - n) * M_LN2q);
    for (int k = 0; k < 3; ++k, y = std::nextafter(y, kInf)) {
      pmath::ScaledMantissa s{};
      if (!pmath::scaled_mantissa(p, d, static_cast<int>(n), y, s)) continue;
      ASSERT_TRUE(on_grid(s.hi, 50) && on_grid(s.lo, 77)) << std::hexfloat << v << " " << d;
      ASSERT_LT(std::fabs(s.lo), 0x1p-25 * s.hi);
      const __float128 gq = static_cast<__float128>(s.hi) + s.lo;
      ASSERT_LE(fabsq(gq / exp2q(x - n) - 1), 0x1p-50Q) << std::hexfloat << v << " " << d;
      ASSERT_LT(std::fabs(s.gap), 0x1p-36);
      ASSERT_LE(fabsq(s.gap - (y - logq(gq))), pmath::kLogGapError) << std::hexfloat << v;
      ++checks;
    }
  }
  EXPECT_GT(checks, 50000);
}

TEST(PortableMath, ExpEstimateHoldsItsBound) {
  std::mt19937_64 g(78);
  std::uniform_real_distribution<double> y_in(0.0, 0.6931471805599453);
  for (int i = 0; i < 50000; ++i) {
    const double y = i == 0 ? 0.0 : i == 1 ? 0.6931471805599453 : y_in(g);
    const auto [hi, lo] = pmath::exp_close(y);
    ASSERT_LE(fabsq(static_cast<__float128>(hi) + lo - expq(y)), pmath::kExpCloseError)
        << std::hexfloat << y;
  }
}

#else

TEST(PortableMath, ResultsAreCorrectlyRounded) {
  GTEST_SKIP() << "no quadruple-precision reference in this build";
}

#endif

// Where the float logarithm's rounding test decides, the double is log's:
// every 8209th positive float, every float near 1, where the result is
// smallest against its error, and the floats around powers of two.
TEST(PortableMath, FloatLogarithmRoundsToLogsDouble) {
  int64_t compared = 0, undecided = 0, wrong = 0;
  auto check = [&](uint32_t u) {
    float v = 0;
    std::memcpy(&v, &u, 4);
    double got = 0.0;
    pmath::FloatLogParts parts;
    if (!pmath::log_of_float(v, parts, got)) {
      ++undecided;
      return;
    }
    ++compared;
    if (bits(got) != bits(pmath::log(v)) && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << v << ": " << got << ", log " << pmath::log(v);
  };
  for (uint32_t u = 1; u < 0x7F800000; u += 8209) check(u);
  for (uint32_t u = 0x3F7FC000; u < 0x3F804000; ++u) check(u);
  for (uint32_t e = 1; e < 255; ++e)
    for (uint32_t d = 0; d < 8; ++d) check((e << 23) + d), check((e << 23) - 1 - d);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(undecided, 0);
  EXPECT_LT(undecided * 1000, compared);
}

}  // namespace
