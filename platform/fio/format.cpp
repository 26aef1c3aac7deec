// Fortran-style edit descriptors.  See format.h.
#include "platform/fio/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ftn {
namespace {

// Gives w asterisks, the overflow mark of every descriptor here; a zero or negative w gives an
// empty string.
std::string stars(int w) {
  return std::string(w > 0 ? static_cast<size_t>(w) : 0, '*');
}

std::string right_justify(const std::string& body, int w) {
  if (w <= 0) return {};
  // A body wider than the field is never cut. The whole field becomes asterisks instead.
  if (static_cast<int>(body.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - body.size(), ' ') + body;
}

// NaN and infinities as gfortran writes them, right-justified in w.
bool special_value(double v, int w, std::string& out) {
  if (std::isnan(v)) {
    out = right_justify("NaN", w);
    return true;
  }
  if (std::isinf(v)) {
    std::string body = (v < 0 ? "-" : "");
    // "Infinity" is written only when at least 8 columns remain after the sign. For -inf, w = 9
    // gives "-Infinity" and w = 8 gives "    -Inf".
    body += (w - static_cast<int>(body.size()) >= 8) ? "Infinity" : "Inf";
    out = right_justify(body, w);
    return true;
  }
  return false;
}

// Fixed form with d decimals; drops the optional leading zero when that is
// the only way to fit, as the Fortran run time does.
std::string fixed_body(double v, int d) {
  char buf[400];
  // The '#' flag keeps the decimal point even when d is 0, so 3.0 with d = 0 gives "3.".
  std::snprintf(buf, sizeof buf, "%#.*f", d, v);
  return buf;
}

std::string fit_fixed(std::string body, int w) {
  if (static_cast<int>(body.size()) > w) {
    // Only the optional zero is dropped. "0.50" in w = 3 becomes ".50" and "-0.5" in w = 3 becomes
    // "-.5". Anything still too wide turns into stars in right_justify.
    if (body.rfind("0.", 0) == 0) {
      body.erase(0, 1);
    } else if (body.rfind("-0.", 0) == 0) {
      body.erase(1, 1);
    }
  }
  return right_justify(body, w);
}

// Decimal exponent of v after rounding to `digits` significant digits:
// v = m x 10^exp with 1 <= |m| < 10.
int rounded_exponent(double v, int digits, std::string* mantissa = nullptr) {
  char buf[64];
  // %e with digits-1 decimals rounds to `digits` significant digits before the exponent is read.
  // So 9.99 with digits = 2 prints "1.0e+01" and yields 1, not 0.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  const char* epos = std::strchr(buf, 'e');
  if (mantissa != nullptr) mantissa->assign(buf, static_cast<size_t>(epos - buf));
  return std::atoi(epos + 1);
}

std::string exponent_field(int exp, int e) {
  // Ew.d with e = 2 writes E+dd, and +ddd without the E when |exp| > 99.
  const int mag = std::abs(exp);
  const char sign = exp < 0 ? '-' : '+';
  std::string digits = std::to_string(mag);
  if (static_cast<int>(digits.size()) > e) {
    // Only e = 2 has the three-digit escape: exp = 100 gives "+100". Any other overflow returns
    // empty, which E turns into stars.
    if (e == 2 && digits.size() == 3) return std::string(1, sign) + digits;
    return {};
  }
  return std::string("E") + sign + std::string(static_cast<size_t>(e) - digits.size(), '0') +
         digits;
}

// List-directed real: gfortran's 1PG(w).(d)E(e) with blanks for the
// exponent in F form.
std::string list_real(double v, int digits, int w, int e) {
  std::string out;
  if (special_value(v, w, out)) return out;
  // The exponent part "E+dd" takes e + 2 columns, and F form leaves that many trailing blanks in
  // its place.
  const int exp_width = e + 2;
  if (v == 0.0) {
    // Zero has no exponent to take, so it goes straight to F form with digits-1 decimals. With
    // digits = 9 that is "0.00000000" followed by 4 blanks.
    return right_justify(fixed_body(v, digits - 1), w - exp_width) + std::string(exp_width, ' ');
  }
  std::string mantissa;
  const int x = rounded_exponent(v, digits, &mantissa);
  const int k = x + 1;  // digits before the decimal point
  // F form is used while the rounded value has 0..digits integer digits. With digits = 9, 123.0
  // gives x = 2, k = 3 and "123.000000". 0.05 gives x = -2 and k = -1, so it takes E form with
  // exponent -02.
  if (k >= 0 && k <= digits) {
    return right_justify(fixed_body(v, digits - k), w - exp_width) + std::string(exp_width, ' ');
  }
  const char sign = x < 0 ? '-' : '+';
  std::string ex = std::to_string(std::abs(x));
  // The exponent is zero-padded to e digits, e.g. 5 with e = 3 becomes "005".
  if (static_cast<int>(ex.size()) < e) ex.insert(0, static_cast<size_t>(e) - ex.size(), '0');
  return right_justify(mantissa + "E" + sign + ex, w);
}

}  // namespace

std::string I(long long value, int w, int m) {
  if (w <= 0) return {};
  // Negating through unsigned gives the exact magnitude even for the most negative long long.
  std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value));
  // Iw.0 with a zero value prints a blank field.
  if (m == 0 && value == 0) return std::string(static_cast<size_t>(w), ' ');
  if (static_cast<int>(digits.size()) < m)
    digits.insert(0, static_cast<size_t>(m) - digits.size(), '0');
  // The sign goes on after zero-padding, so m counts digits only: I(-2, 5, 3) gives " -002".
  if (value < 0) digits.insert(0, 1, '-');
  return right_justify(digits, w);
}

std::string F(double value, int w, int d) {
  std::string out;
  if (special_value(value, w, out)) return out;
  return fit_fixed(fixed_body(value, d), w);
}

std::string E(double value, int w, int d, int e) {
  std::string out;
  if (special_value(value, w, out)) return out;
  int exp = 0;
  // A zero value, or d = 0, keeps this all-zero fraction of d digits.
  std::string frac(static_cast<size_t>(d), '0');
  if (value != 0.0 && d > 0) {
    std::string mantissa;
    // 0.ddd x 10^(x+1) from the d-digit rounding d.ddd x 10^x.
    const int x = rounded_exponent(value, d, &mantissa);
    exp = x + 1;
    frac.clear();
    for (char c : mantissa)
      if (c >= '0' && c <= '9') frac += c;
  } else if (value != 0.0) {
    // With d = 0 there are no fraction digits; the exponent still follows a one-digit rounding.
    exp = rounded_exponent(value, 1) + 1;
  }
  const std::string ex = exponent_field(exp, e);
  if (ex.empty()) return stars(w);
  // Negative zero fails value != 0.0, so it prints without a sign.
  std::string body = (std::signbit(value) && value != 0.0) ? "-" : "";
  std::string tail = "." + frac + ex;
  // The leading zero is optional and is written only if the field has room for it.
  if (static_cast<int>(body.size() + 1 + tail.size()) <= w) body += "0";
  body += tail;
  return right_justify(body, w);
}

std::string A(std::string_view text, int w) {
  if (w <= 0) return {};
  // A text as long as or longer than w is cut to its leftmost w characters, never to stars.
  if (static_cast<int>(text.size()) >= w)
    return std::string(text.substr(0, static_cast<size_t>(w)));
  return std::string(static_cast<size_t>(w) - text.size(), ' ') + std::string(text);
}

std::string A(std::string_view text) {
  return std::string(text);
}

std::string X(int n) {
  return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' ');
}

std::string_view trim_right(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

void ListLine::separate() {
  // The line already starts with one blank. Each numeric item after the first gets one more blank
  // before it.
  if (!first_) line_ += ' ';
  first_ = false;
}

ListLine& ListLine::str(std::string_view text) {
  // Two character items in a row join with no blank. A character item after a number gets one
  // blank.
  if (!last_was_char_ && !first_) line_ += ' ';
  first_ = false;
  line_ += text;
  last_was_char_ = true;
  return *this;
}

ListLine& ListLine::i(long long value) {
  separate();
  line_ += I(value, 11);
  last_was_char_ = false;
  return *this;
}

ListLine& ListLine::r(float value) {
  separate();
  // REAL uses 9 significant digits in 16 columns with a 2-digit exponent. DOUBLE PRECISION below
  // uses 17, 25 and 3.
  line_ += list_real(value, 9, 16, 2);
  last_was_char_ = false;
  return *this;
}

ListLine& ListLine::d(double value) {
  separate();
  line_ += list_real(value, 17, 25, 3);
  last_was_char_ = false;
  return *this;
}

ListLine& ListLine::l(bool value) {
  separate();
  line_ += value ? "T" : "F";
  last_was_char_ = false;
  return *this;
}

}  // namespace ftn
