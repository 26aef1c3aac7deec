// Layer 0, beside the base headers; calls nothing but the four IEEE double
// operations.
//
// Elementary functions whose bits do not depend on the processor.  The C
// library picks among variants of log, exp, pow and the trigonometric
// functions at load time (with and without fused multiply-add), and its
// variants differ in the last bit of some results, so a value the file
// library encodes or a Wachspress parameter the solver derives would differ
// from one machine to the next.  These evaluate in double-double arithmetic
// (about 100 bits) with plain additions, subtractions, multiplications and
// divisions of doubles, compiled without contraction, and round once, so
// their bits are the same on every processor and platform that does IEEE
// double arithmetic (SSE2, not x87's extended registers).
//
// "Correctly rounded" below means: the double nearest the exact value,
// except where the exact value lies within 2^-100 of itself (relative) of
// the midpoint between two doubles, where either neighbour may come.  The
// tests hold each function to the correctly rounded result against
// quadruple precision over the whole domain stated.
#pragma once

namespace pmath {

// Natural logarithm: correctly rounded for every finite x > 0, subnormal x
// included.  log(0) = -inf, log(x < 0) = NaN, log(inf) = inf, NaN for NaN.
double log(double x);

// e^x: correctly rounded for every x whose result is finite and non-zero,
// subnormal results included (the scaling rounds the double-double once).
// Above 709.79 inf, below -745.2 (results under half the least subnormal)
// 0; NaN for NaN.
double exp(double x);

// x^y: for finite x > 0 and finite y, correctly rounded where the bound
// scales with |y log x| too (the exponent y log x is formed to 2^-104 of
// itself): the double nearest x^y unless x^y lies within
// 2^-100 max(1, |y log x|) of itself of a midpoint; overflow gives inf,
// underflow 0, subnormal results rounded once.  Elsewhere as the C
// library's pow: 1 for y = 0 or x = 1 (NaN too); else NaN for a NaN;
// for x < 0 and an integral y, (-1)^y |x|^y, NaN for a non-integral y;
// x = +-0 gives 0 for y > 0 and inf for y < 0 (negative for -0 and an odd
// y); x = inf gives inf for y > 0 and 0 for y < 0 (x = -inf as x < 0); for
// |y| >= 2^900 and infinite y: 1 for |x| = 1, else inf where |x| > 1 and
// y > 0 or |x| < 1 and y < 0, 0 otherwise.
double pow(double x, double y);

// Sine, cosine and tangent: correctly rounded for every |x| < 2^30,
// multiples of pi/2 included: x is reduced by a two-double pi/2, and where
// that leaves the remainder less exact than 2^-101 of itself (x near a
// multiple of pi/2), by a four-double one.  sin(+-0) and tan(+-0) keep
// the sign of zero.  NaN for |x| >= 2^30, for infinities and for NaN.
double sin(double x);
double cos(double x);
double tan(double x);

// Fast forms for the float encoder, which takes log and exp of every value
// it writes.
//
// ln x for a positive finite float x = 2^e m, m in [1, 2): e ln 2 + log m
// with log m = k ln 2 + a + b + c to within 2^-74 (k 0 or 1, a below 0.36
// and a multiple of 2^-34, |b| < 2^-16, |c| < 2^-24), in parts.  A
// table-driven evaluation: exact steps and a six-term polynomial in double
// arithmetic.  Where a rounding test on the parts' error bound (2^-65 of
// the result) decides, in all but about one float in 3000, true and
// result = log(x), bit for bit; false otherwise (result untouched).
// log_mantissa_gap gives y - log m to within kLogGapError for
// |y - log m| < 2^-24: for a caller that compares log m with another value
// (the float encoder).
struct FloatLogParts {
  int e = 0, k = 0;
  double m = 1.0, a = 0.0, b = 0.0, c = 0.0;
};
bool log_of_float(float x, FloatLogParts& parts, double& result);
double log_mantissa_gap(const FloatLogParts& parts, double y);
inline constexpr double kLogGapError = 0x1p-72;

// The float's mantissa scaled by a power of ten, for the float encoder at a
// decimal exponent d, |d| <= kDecimalScales, which writes |v| 10^d as
// 2^(n + r), r in [0, 1), and needs e^y for y = r ln 2 (rounded): g = m P 2^s
// with P a double in [1, 2) close to 10^d 2^-p (p = floor(log2 10^d)) and
// s = e + p - n, so that e^y = g e^gap, gap = y - log g, with no
// exponential formed.  g = hi + lo exactly: hi a multiple of 2^-50 and lo
// one of 2^-77 with |lo| < 2^-25 hi.  gap within kLogGapError, and below
// 2^-36.  False (out untouched) where d is beyond the table, s is outside
// -2..1, y < 2^-14, or the gap is not below 2^-36.
struct ScaledMantissa {
  double hi, lo, gap;
};
inline constexpr int kDecimalScales = 64;
bool scaled_mantissa(const FloatLogParts& parts, int d, int n, double y, ScaledMantissa& out);

// e^y for 0 <= y <= ln 2 as hi + lo, within kExpCloseError of the exact
// value (|lo| < 2^-16, hi + lo not rounded): for a caller that needs only
// some leading bits of e^y and checks that the bound cannot change them,
// calling exp where it can.
struct ExpEstimate {
  double hi, lo;
};
ExpEstimate exp_close(double y);
inline constexpr double kExpCloseError = 0x1p-65;

}  // namespace pmath
