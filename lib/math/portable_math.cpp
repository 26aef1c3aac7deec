// Double-double evaluation of the elementary functions (portable_math.h).
//
// A double-double value is the unevaluated sum hi + lo with |lo| at most
// half an ulp of hi.  Every step below is one of the error-free
// transformations (Knuth's two-sum, Dekker's split product) or a
// double-double operation built from them, so no step depends on a fused
// multiply-add or on wider registers; the build compiles this file without
// contraction, and the tables are folded by the compiler with the same IEEE
// double operations.  The final hi of a normalised pair is the double
// nearest hi + lo.
#include "lib/math/portable_math.h"

#include <array>
#include <cmath>
#include <limits>

#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0 && __FLT_EVAL_METHOD__ != 1
#error "double arithmetic must not be evaluated in wider registers (use SSE2, not x87)"
#endif

namespace pmath {
namespace {

struct DD {
  double hi, lo;
};

constexpr DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// |a| >= |b| (or a = 0).
constexpr DD fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a = hi + lo with hi holding the upper 26 bits (Dekker).  Exact for
// |a| < 2^996, far beyond every operand here.
constexpr void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

constexpr DD two_prod(double a, double b) {
  const double p = a * b;
  double ah = 0, al = 0, bh = 0, bl = 0;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = fast_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return fast_two_sum(s.hi, s.lo);
}

constexpr DD add(DD a, double b) {
  DD s = two_sum(a.hi, b);
  s.lo += a.lo;
  return fast_two_sum(s.hi, s.lo);
}

constexpr DD neg(DD a) {
  return {-a.hi, -a.lo};
}

constexpr DD sub(DD a, DD b) {
  return add(a, neg(b));
}

constexpr DD mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fast_two_sum(p.hi, p.lo);
}

constexpr DD mul(DD a, double b) {
  DD p = two_prod(a.hi, b);
  p.lo += a.lo * b;
  return fast_two_sum(p.hi, p.lo);
}

constexpr DD div(DD a, DD b) {
  const double q1 = a.hi / b.hi;
  DD r = sub(a, mul(b, q1));
  const double q2 = r.hi / b.hi;
  r = sub(r, mul(b, q2));
  const double q3 = r.hi / b.hi;
  return add(fast_two_sum(q1, q2), q3);
}

// ln 2 and pi/2 to 106 bits.
constexpr DD kLn2{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
constexpr DD kHalfPi{0x1.921fb54442d18p0, 0x1.1a62633145c07p-54};
constexpr double kInvLn2 = 0x1.71547652b82fep0;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// 1 / (2n + 1): atanh(s) / s = sum s^(2n) / (2n + 1).  With the mantissa in
// [sqrt(1/2), sqrt(2)), |s| <= 0.1716 and s^2 <= 0.0295, so 22 terms reach
// 2^-106.
constexpr int kOddTerms = 22;
constexpr std::array<DD, kOddTerms> kInvOdd = [] {
  std::array<DD, kOddTerms> t{};
  for (int n = 0; n < kOddTerms; ++n) t[n] = div(DD{1.0, 0.0}, DD{2.0 * n + 1.0, 0.0});
  return t;
}();

// 1 / n!.  e^r for |r| <= ln2 / 2 needs 25 terms; sine and cosine of
// |r| <= pi/4 need terms to 1/29!.
constexpr int kFactorials = 31;
constexpr std::array<DD, kFactorials> kInvFactorial = [] {
  std::array<DD, kFactorials> t{};
  t[0] = DD{1.0, 0.0};
  for (int n = 1; n < kFactorials; ++n) t[n] = div(t[n - 1], DD{static_cast<double>(n), 0.0});
  return t;
}();
constexpr int kExpTerms = 25;

// Round to the nearest integer, halves away from zero; |v| well below 2^52.
double nearest(double v) {
  return v >= 0.0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
}

// log x for a finite x > 0: x = m 2^k, m in [sqrt(1/2), sqrt(2)), and
// log m = 2 atanh((m - 1) / (m + 1)).
DD log_dd(double x) {
  int k = 0;
  double m = std::frexp(x, &k);  // exact: m in [1/2, 1)
  if (m < 0x1.6a09e667f3bcdp-1) {
    m *= 2.0;
    --k;
  }
  const DD s = div(DD{m - 1.0, 0.0}, two_sum(m, 1.0));  // m - 1 exact (Sterbenz)
  const DD s2 = mul(s, s);
  DD p = kInvOdd[kOddTerms - 1];
  for (int n = kOddTerms - 2; n >= 0; --n) p = add(mul(p, s2), kInvOdd[n]);
  const DD atanh2 = mul(mul(s, p), 2.0);
  return add(mul(kLn2, static_cast<double>(k)), atanh2);
}

// e^z: z = k ln2 + r, |r| <= ln2 / 2 (plus rounding), e^r by its series.
double exp_dd(DD z) {
  if (std::isnan(z.hi)) return z.hi;
  if (z.hi > 709.79) return std::numeric_limits<double>::infinity();
  if (z.hi < -745.2) return 0.0;
  const double k = nearest(z.hi * kInvLn2);
  const DD r = sub(z, mul(kLn2, k));
  DD p = kInvFactorial[kExpTerms - 1];
  for (int n = kExpTerms - 2; n >= 0; --n) p = add(mul(p, r), kInvFactorial[n]);
  // p.hi is p rounded to double; the scaling is exact unless the result is
  // subnormal.
  return std::ldexp(p.hi, static_cast<int>(k));
}

// sin r and cos r for |r| <= pi/4 (plus rounding), by their series in r^2.
void sincos_dd(DD r, DD& s, DD& c) {
  const DD r2 = mul(r, r);
  // sin r / r = sum (-1)^k r^2k / (2k+1)!, cos r = sum (-1)^k r^2k / (2k)!.
  constexpr int kTerms = 15;
  DD ps = kInvFactorial[2 * kTerms - 1], pc = kInvFactorial[2 * kTerms - 2];
  if ((kTerms - 1) % 2 != 0) {
    ps = neg(ps);
    pc = neg(pc);
  }
  for (int k = kTerms - 2; k >= 0; --k) {
    const DD fs = k % 2 == 0 ? kInvFactorial[2 * k + 1] : neg(kInvFactorial[2 * k + 1]);
    const DD fc = k % 2 == 0 ? kInvFactorial[2 * k] : neg(kInvFactorial[2 * k]);
    ps = add(mul(ps, r2), fs);
    pc = add(mul(pc, r2), fc);
  }
  s = mul(r, ps);
  c = pc;
}

// Within the range where the two-double pi/2 still leaves r to about 2^-75
// of itself (n below 2^30; beyond, r would be noise, and sin could exceed 1).
bool reducible(double x) {
  return std::fabs(x) < 0x1p30;
}

// x = n pi/2 + r; the quadrant n mod 4 in 0..3.
DD reduce(double x, int& quadrant) {
  const double n = nearest(x * kTwoOverPi);
  const double q = n - 4.0 * std::floor(n / 4.0);
  quadrant = static_cast<int>(q);
  return sub(DD{x, 0.0}, mul(kHalfPi, n));
}

}  // namespace

double log(double x) {
  if (std::isnan(x)) return x;
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  return log_dd(x).hi;
}

double exp(double x) {
  return exp_dd(DD{x, 0.0});
}

double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  const bool integral = std::isfinite(y) && std::floor(y) == y;
  const bool odd = integral && std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0.0;
  if (x < 0.0) {
    if (!integral) return std::numeric_limits<double>::quiet_NaN();
    const double v = pow(-x, y);
    return odd ? -v : v;
  }
  if (x == 0.0) {
    const double v = y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    return std::signbit(x) && odd ? -v : v;
  }
  if (std::isinf(x) || std::isinf(y)) {
    const bool grows = (x > 1.0) == (y > 0.0);
    return grows ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return exp_dd(mul(log_dd(x), y));
}

double sin(double x) {
  if (!reducible(x)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return x;
  int q = 0;
  DD s{}, c{};
  sincos_dd(reduce(x, q), s, c);
  switch (q) {
    case 0:
      return s.hi;
    case 1:
      return c.hi;
    case 2:
      return -s.hi;
    default:
      return -c.hi;
  }
}

double cos(double x) {
  if (!reducible(x)) return std::numeric_limits<double>::quiet_NaN();
  int q = 0;
  DD s{}, c{};
  sincos_dd(reduce(x, q), s, c);
  switch (q) {
    case 0:
      return c.hi;
    case 1:
      return -s.hi;
    case 2:
      return -c.hi;
    default:
      return s.hi;
  }
}

double tan(double x) {
  if (!reducible(x)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return x;
  int q = 0;
  DD s{}, c{};
  sincos_dd(reduce(x, q), s, c);
  return q % 2 == 0 ? div(s, c).hi : -div(c, s).hi;
}

}  // namespace pmath
