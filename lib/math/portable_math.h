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
// divisions of doubles, compiled without contraction, and round once: the
// result is the correctly rounded double except where the exact value lies
// within about 2^-100 of the midpoint between two doubles, and in every case
// the same bits on every processor and platform that does IEEE double
// arithmetic (SSE2, not x87's extended registers).
#pragma once

namespace pmath {

// Natural logarithm.  log(0) = -inf, log(x < 0) = NaN, log(inf) = inf.
double log(double x);

// e^x.  Overflow gives inf, underflow 0 (a subnormal result is rounded
// twice: once to double-double, once by the scaling).
double exp(double x);

// x^y for x > 0 (and y = 0, x = 1, x = 0, x < 0 with an integral y as the
// C library's pow).  Correctly rounded to within the bound above, scaled by
// |y log x|: the exponent is formed to about 2^-100 of itself.
double pow(double x, double y);

// Sine, cosine and tangent of |x| < 2^30, reduced by a two-double pi/2:
// the remainder keeps about 2^-106 |x| of absolute error, so the results
// are correctly rounded as above except, for large |x|, very near a
// multiple of pi/2.  NaN for |x| >= 2^30, where that reduction would leave
// no accurate remainder, and for infinities and NaN.
double sin(double x);
double cos(double x);
double tan(double x);

// Fast forms for the float encoder, which takes log and exp of every value
// it writes.
//
// ln x for a positive finite float x = 2^e m, m in [1, 2): e ln 2 + log m
// with log m = k ln 2 + a + b + c to within 2^-74 (k 0 or 1, a below 0.36
// and a multiple of 2^-34, |b| < 2^-16, |c| < 2^-24).  A table-driven
// evaluation: exact steps and a six-term polynomial in double arithmetic.
// round_log_of_float gives from them log(x), bit for bit, where a rounding
// test on the parts' error bound (2^-65 of the result) decides, in all but
// about one float in 3000; false otherwise (result untouched).
// log_mantissa_gap gives y - log m to within kLogGapError for
// |y - log m| < 2^-24: for a caller that compares log m with another value
// (the float encoder).
struct FloatLogParts {
  int e = 0, k = 0;
  double m = 1.0, a = 0.0, b = 0.0, c = 0.0;
};
FloatLogParts log_parts_of_float(float x);
bool round_log_of_float(const FloatLogParts& parts, double& result);
double log_mantissa_gap(const FloatLogParts& parts, double y);
inline constexpr double kLogGapError = 0x1p-72;

// e^y for 0 <= y <= ln 2 as hi + lo, within kExpCloseError of the exact
// value (|lo| < 2^-16, hi + lo not rounded): for a caller that needs only
// some leading bits of e^y and checks that the bound cannot change them,
// calling exp where it can.
void exp_close(double y, double& hi, double& lo);
inline constexpr double kExpCloseError = 0x1p-65;

}  // namespace pmath
