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

#else

TEST(PortableMath, ResultsAreCorrectlyRounded) {
  GTEST_SKIP() << "no quadruple-precision reference in this build";
}

#endif

}  // namespace
