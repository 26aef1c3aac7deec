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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// log(m 2^k) for m in [sqrt(1/2), sqrt(2)): log m = 2 atanh((m - 1) / (m + 1)).
constexpr DD log_reduced(double m, int k) {
  const DD s = div(DD{m - 1.0, 0.0}, two_sum(m, 1.0));  // m - 1 exact (Sterbenz)
  const DD s2 = mul(s, s);
  DD p = kInvOdd[kOddTerms - 1];
  for (int n = kOddTerms - 2; n >= 0; --n) p = add(mul(p, s2), kInvOdd[n]);
  const DD atanh2 = mul(mul(s, p), 2.0);
  return add(mul(kLn2, static_cast<double>(k)), atanh2);
}

// log x for a finite x > 0: x = m 2^k, m in [sqrt(1/2), sqrt(2)).
DD log_dd(double x) {
  int k = 0;
  double m = std::frexp(x, &k);  // exact: m in [1/2, 1)
  if (m < 0x1.6a09e667f3bcdp-1) {
    m *= 2.0;
    --k;
  }
  return log_reduced(m, k);
}

// e^r for |r| <= ln2 / 2 (plus rounding).
constexpr DD exp_series(DD r) {
  DD p = kInvFactorial[kExpTerms - 1];
  for (int n = kExpTerms - 2; n >= 0; --n) p = add(mul(p, r), kInvFactorial[n]);
  return p;
}

// (p.hi + p.lo) 2^k rounded once, for a result below 2^-1022: its units
// are 2^-1074, so it is the integer nearest u + v (ties to even), u and v
// the parts scaled to those units (exactly).  u rounds to N, ties to even;
// as |v| is at most half an ulp of u, u + v lies beyond N's half-way mark
// only where u - N is exactly 1/2 and v takes it on.
double subnormal(DD p, int k) {
  const double u = std::ldexp(p.hi, k + 1074), v = std::ldexp(p.lo, k + 1074);
  double n = (u + 0x1p52) - 0x1p52;  // u < 2^52
  const double d = u - n;
  if (d == 0.5 && v > 0.0) n += 1.0;
  if (d == -0.5 && v < 0.0) n -= 1.0;
  return std::ldexp(n, -1074);
}

// e^z: z = k ln2 + r, |r| <= ln2 / 2 (plus rounding), e^r by its series.
double exp_dd(DD z) {
  if (std::isnan(z.hi)) return z.hi;
  if (z.hi > 709.79) return std::numeric_limits<double>::infinity();
  if (z.hi < -745.2) return 0.0;
  const double k = nearest(z.hi * kInvLn2);
  const DD r = sub(z, mul(kLn2, k));
  const DD p = exp_series(r);
  // p.hi is p rounded to double; the scaling is exact unless the result is
  // subnormal.
  const double scaled = std::ldexp(p.hi, static_cast<int>(k));
  if (scaled >= 0x1p-1022) return scaled;
  return subnormal(p, static_cast<int>(k));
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

// pi/2 beyond kHalfPi: the next two doubles, to 2^-217.
constexpr double kHalfPi3 = -0x1.f1976b7ed8fbcp-110;
constexpr double kHalfPi4 = 0x1.4cf98e804177dp-164;

// x = n pi/2 + r; the quadrant n mod 4 in 0..3.  The two-double pi/2
// leaves r within |n| 2^-106; where that is more than 2^-101 of |r| (x near
// a multiple of pi/2) r is formed again from four doubles of pi/2, each
// product split exactly: within 2^-103 of |r| and |n| 2^-217, far below
// 2^-100 of |r| as no double below 2^30 lies within 2^-60.5 of a non-zero
// multiple of pi/2 (by the continued fraction of 2/pi).
DD reduce(double x, int& quadrant) {
  const double n = nearest(x * kTwoOverPi);
  const double q = n - 4.0 * std::floor(n / 4.0);
  quadrant = static_cast<int>(q);
  const DD r = sub(DD{x, 0.0}, mul(kHalfPi, n));
  if (std::fabs(r.hi) >= std::fabs(n) * 0x1p-5) return r;
  const DD p1 = two_prod(n, kHalfPi.hi);
  DD t = two_sum(x - p1.hi, -p1.lo);  // x - p1.hi exact (Sterbenz)
  t = sub(t, two_prod(n, kHalfPi.lo));
  t = sub(t, two_prod(n, kHalfPi3));
  return add(t, -(n * kHalfPi4));
}

// ---- Fast evaluations with a proven error bound -----------------------------
// Plain double arithmetic around exact steps; each bound below covers every
// rounding of the evaluation, so a caller's rounding test on the estimate
// is sound whatever the arguments.

// v = hi + lo, hi a multiple of 2^-34 (the low bits cut, not rounded).
constexpr DD split34(DD v) {
  const double hi = static_cast<double>(static_cast<int64_t>(v.hi * 0x1p34)) * 0x1p-34;
  return {hi, (v.hi - hi) + v.lo};
}

// ln 2 = kLn2By34.hi + kLn2By34.lo to 2^-88: k hi is exact for |k| < 2^19.
constexpr DD kLn2By34 = split34(kLn2);

// The logarithm of a float: x = 2^e m, m in [1, 2) with 23 fraction bits.
// The top 8 of them pick r close to 1/m, a multiple of 2^-11, so that
// z = m r - 1 is exact (m r has at most 35 bits), |z| < 2^-8, and z, a
// multiple of 2^-34, has at most 26 bits: z^2 is exact too.  Then
//   log x = (e + k) ln 2 - log(2^k r) + log(1 + z),
// k = 1 from m near sqrt(2) on, so that a float just below 1 takes k = 1,
// r = 1/2 and a float just above takes r = 1: on both sides of 1 the
// table's logarithm is 0 and nothing cancels.  The table's logarithms come
// from the double-double evaluation above, to about 2^-100, split as ln 2
// is: (e + k) ln2.hi + minus_log.hi + z is a multiple of 2^-34 below 2^8,
// exact.
struct LogEntry {
  double r;
  DD minus_log;  // -log(2^k r), hi a multiple of 2^-34
  int k;
};
constexpr int kLogTableBits = 8;
constexpr int kLogEntries = 1 << kLogTableBits;
constexpr std::array<LogEntry, kLogEntries> kLogTable = [] {
  std::array<LogEntry, kLogEntries> t{};
  for (int i = 0; i < kLogEntries; ++i) {
    double r = 0.0;
    if (i == 0) {
      r = 1.0;
    } else if (i == kLogEntries - 1) {
      r = 0.5;
    } else {
      const double centre = 1.0 + (i + 0.5) / kLogEntries;
      r = static_cast<int>(2048.0 / centre + 0.5) / 2048.0;
    }
    const int k = i >= 106 ? 1 : 0;  // 1 + 106/256 is just below sqrt(2)
    t[i] = {r, split34(neg(log_reduced(k == 1 ? 2.0 * r : r, 0))), k};
  }
  return t;
}();
// |z| < 2^-8 over each entry's stretch of m, checked at its first and last
// float.
static_assert([] {
  for (int i = 0; i < kLogEntries; ++i)
    for (double m :
         {1.0 + static_cast<double>(i) / kLogEntries, 1.0 + (i + 1.0) / kLogEntries - 0x1p-23}) {
      const double z = m * kLogTable[i].r - 1.0;
      if (z >= 0x1p-8 || z <= -0x1p-8) return false;
    }
  return true;
}());

// log(1 + z) = z - z^2/2 + z^3 P(z), P the series' next six terms: the
// first term left out, |z|^9/9, is below 2^-67 of |log(1 + z)|.
constexpr double kLog1pTail[6] = {1.0 / 3, -1.0 / 4, 1.0 / 5, -1.0 / 6, 1.0 / 7, -1.0 / 8};

// Relative error bound of the float logarithm's hi + lo.  Near 1 (the
// worst case, log x about z): the series' truncation 2^-67.2, the roundings
// of z^3 P(z) 2^-69, those of the low sum 2^-70 of |log x|; elsewhere
// |log x| > 2^-8.2 and the terms are below 2^-70.
constexpr double kLogOfFloatError = 0x1p-65;

// The decimal scales: for each d, P = 10^d 2^-p in [1, 2) to about 2^-53
// (10^d formed in double-double, step by step, and halved or doubled back
// into [1, 2), both exact), split by Dekker into p_hi (26 bits, a multiple
// of 2^-25) and p_lo (a multiple of 2^-52 below 2^-26), so that a float
// mantissa's products with both are exact; and log P, of that very double,
// from the double-double evaluation, split as ln 2 is (hi a multiple of
// 2^-34, the rest within 2^-86).  P need not be 10^d exactly: e^y is
// compared with m P, whatever P is, and the gap y - log(m P) stays small.
struct DecimalScale {
  double p_hi, p_lo;
  DD log;
  int p;
};
constexpr DecimalScale decimal_scale(DD v, int p) {
  const double scale = v.hi;
  double hi = 0.0, lo = 0.0;
  split(scale, hi, lo);
  const bool high = scale >= 0x1.6a09e667f3bcdp0;  // sqrt 2
  return {hi, lo, split34(log_reduced(high ? 0.5 * scale : scale, high ? 1 : 0)), p};
}
constexpr std::array<DecimalScale, 2 * kDecimalScales + 1> kDecimalTable = [] {
  std::array<DecimalScale, 2 * kDecimalScales + 1> t{};
  t[kDecimalScales] = decimal_scale(DD{1.0, 0.0}, 0);
  DD up{1.0, 0.0}, down{1.0, 0.0};
  int p_up = 0, p_down = 0;
  for (int d = 1; d <= kDecimalScales; ++d) {
    up = mul(up, 10.0);
    for (; up.hi >= 2.0; ++p_up) up = DD{0.5 * up.hi, 0.5 * up.lo};
    down = div(down, DD{10.0, 0.0});
    for (; down.hi < 1.0; --p_down) down = DD{2.0 * down.hi, 2.0 * down.lo};
    t[kDecimalScales + d] = decimal_scale(up, p_up);
    t[kDecimalScales - d] = decimal_scale(down, p_down);
  }
  return t;
}();
// 2^s for the scale's s in -2..1.
constexpr double kBinaryScale[4] = {0.25, 0.5, 1.0, 2.0};

// 2^(j/128) for j = 0..128 as hi + lo to 2^-71: hi a multiple of 2^-19,
// so that its products with parts of w of 25 and 27 bits are exact.
constexpr std::array<DD, 129> kExp2Table = [] {
  std::array<DD, 129> t{};
  for (int j = 0; j <= 128; ++j) {
    // |r| <= ln2 / 2: 2^(j/128) directly up to j = 64, 2 * 2^((j - 128)/128)
    // on.
    const int i = j <= 64 ? j : j - 128;
    const DD r = mul(kLn2, static_cast<double>(i));
    DD p = exp_series(DD{r.hi / 128.0, r.lo / 128.0});
    if (j > 64) p = DD{2.0 * p.hi, 2.0 * p.lo};
    const double hi = static_cast<double>(static_cast<int64_t>(p.hi * 0x1p19)) * 0x1p-19;
    t[j] = {hi, (p.hi - hi) + p.lo};
  }
  return t;
}();
// ln2 / 128 = kExpStep1 + kExpStep2 + kExpStep3: the first a multiple of
// 2^-41 (34 bits), the second of 2^-61 (20 bits), so that j times each is
// exact for j <= 128, and the third within 2^-114.
constexpr double kExpStep1 =
    static_cast<double>(static_cast<int64_t>(kLn2.hi / 128.0 * 0x1p41)) * 0x1p-41;
constexpr DD kExpStepRest = add(DD{kLn2.hi / 128.0, kLn2.lo / 128.0}, -kExpStep1);
constexpr double kExpStep2 =
    static_cast<double>(static_cast<int64_t>(kExpStepRest.hi * 0x1p61)) * 0x1p-61;
constexpr double kExpStep3 = (kExpStepRest.hi - kExpStep2) + kExpStepRest.lo;
constexpr double k128OverLn2 = 128.0 / 0x1.62e42fefa39efp-1;
// Adding it rounds a value below 2^51 to an integer in the low bits.
constexpr double kRoundToInteger = 0x1.8p52;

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
  // |y| >= 2^900 (every such y an even integer): |y log|x|| is beyond 2^840
  // for every |x| other than 1, so the result is 0 or inf, or 1 for x = -1.
  if (std::fabs(y) >= 0x1p900) {
    const double a = std::fabs(x);
    if (a == 1.0) return 1.0;
    const bool grows = (a > 1.0) == (y > 0.0);
    return grows ? std::numeric_limits<double>::infinity() : 0.0;
  }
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
  if (std::isinf(x)) {
    const bool grows = y > 0.0;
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

bool log_of_float(float value, FloatLogParts& parts, double& result) {
  const double x = value;  // normal as a double, subnormal floats too
  uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  const LogEntry& t = kLogTable[(b >> (52 - kLogTableBits)) & (kLogEntries - 1)];
  const uint64_t mantissa_bits = (b & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u;
  double m = 0.0;
  std::memcpy(&m, &mantissa_bits, sizeof m);
  const int e = static_cast<int>(b >> 52) - 1023;
  const double z = m * t.r - 1.0;  // exact
  const double z2 = z * z;         // exact
  const double z4 = z2 * z2;
  const double p = ((kLog1pTail[0] + kLog1pTail[1] * z) + z2 * (kLog1pTail[2] + kLog1pTail[3] * z) +
                    z4 * (kLog1pTail[4] + kLog1pTail[5] * z)) *
                   (z2 * z);
  const double pa = t.minus_log.hi + z;  // exact
  const double pb = -0.5 * z2;
  const double pc = t.minus_log.lo + p;
  parts = {e, t.k, m, pa, pb, pc};
  // (e + k) ln2.hi + a is exact, then split exactly with b.
  const double k = e + t.k;
  const DD h = fast_two_sum(k * kLn2By34.hi + pa, pb);
  const DD r = fast_two_sum(h.hi, h.lo + (k * kLn2By34.lo + pc));
  // The double nearest the true value is r.hi, the nearest to r.hi + r.lo,
  // when both ends of the error interval round alike.
  const double err = std::fabs(r.hi) * kLogOfFloatError;
  if (r.hi + (r.lo + err) != r.hi + (r.lo - err)) return false;
  result = r.hi;
  return true;
}

double log_mantissa_gap(const FloatLogParts& parts, double y) {
  // y - (k ln2.hi + a) is exact where |y - log m| < 2^-24: it is below
  // 2^-16, y a multiple of 2^-60 from 2^-8 on, and below that k = 0, a = z,
  // y - z about -z^2/2 on y's own grid.  The remaining sums round values
  // below 2^-23, within 2^-76 in all.
  const double d = y - (parts.k * kLn2By34.hi + parts.a);
  return (d - parts.b) - (parts.k * kLn2By34.lo + parts.c);
}

bool scaled_mantissa(const FloatLogParts& parts, int d, int n, double y, ScaledMantissa& out) {
  if (d < -kDecimalScales || d > kDecimalScales || !(y >= 0x1p-14)) return false;
  const DecimalScale& t = kDecimalTable[d + kDecimalScales];
  const int s = parts.e + t.p - n;
  if (s < -2 || s > 1) return false;
  // log g = (k + s) ln 2 + a + b + c + log P.  The multiples of 2^-34 (a,
  // log P's hi, j ln2.hi, all below 4) add exactly to h; where the gap is
  // below 2^-36, |y - h| < 2^-15 and y >= 2^-14, so y - h is exact
  // (Sterbenz).  The remaining sums round values below 2^-23: 3 2^-77, and
  // with the parts' 2^-74 and the split constants' error the gap is within
  // 2^-73.4 of y - log g.
  const int j = parts.k + s;
  const double h = (parts.a + t.log.hi) + j * kLn2By34.hi;
  const double l = (parts.c + t.log.lo) + j * kLn2By34.lo;
  const double gap = ((y - h) - parts.b) - l;
  if (!(std::fabs(gap) < 0x1p-36)) return false;
  // m (24 bits) times 26 or 27 bits, and a power of two: exact.
  const double scale = kBinaryScale[s + 2];
  out = {parts.m * t.p_hi * scale, parts.m * t.p_lo * scale, gap};
  return true;
}

ExpEstimate exp_close(double y) {
  const double rounded = y * k128OverLn2 + kRoundToInteger;
  uint64_t rounded_bits = 0;
  std::memcpy(&rounded_bits, &rounded, sizeof rounded_bits);
  const auto j = std::min<uint64_t>(rounded_bits & 0xFFFu, 128);
  const double jd = std::min(rounded - kRoundToInteger, 128.0);  // j, exactly
  // w = y - j ln2/128 = wh + wl: with |wh| <= ln2/256 (plus rounding) and,
  // for j >= 1, y a multiple of 2^-61, wh is a multiple of 2^-61 below 2^-8,
  // exact (y - j kExpStep1 by Sterbenz); wl within 2^-107.
  const double wh = (y - jd * kExpStep1) - jd * kExpStep2;
  const double wl = -(jd * kExpStep3);
  // e^w - 1 = wh + q, q = wl (1 + wh) + wh^2 R(wh), R to w^4/6!: the next
  // term is below 2^-72, q's roundings below 2^-69.4 (2^-68.4 once
  // multiplied by T < 2).
  const double w2 = wh * wh;
  const double q = wl * (1.0 + wh) + w2 * ((0.5 + wh * (1.0 / 6)) +
                                           w2 * ((1.0 / 24 + wh * (1.0 / 120)) + w2 * (1.0 / 720)));
  // T (1 + wh + q) with T = 2^(j/128): wh in a multiple of 2^-33 (25 bits)
  // and the rest (27 bits), so that T.hi (1 + wh_hi), a multiple of 2^-52
  // in [1, 2], and T.hi wh_lo are exact.  The roundings of the low sum, of
  // values below 2^-17, add 2^-68.4, T's own error 2^-70: 2^-67.2 in all,
  // below kExpCloseError.
  const double wh_hi = (wh + 0x1.8p19) - 0x1.8p19;
  const double wh_lo = wh - wh_hi;
  const DD& t = kExp2Table[j];
  return {t.hi + t.hi * wh_hi, t.hi * wh_lo + (t.hi * q + t.lo * (1.0 + (wh + q)))};
}

}  // namespace pmath
