// Fortran formatted input editing for REAL values.  See fortran_input.h.
#include "srclib/vnf/signal/fortran_input.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace signal_input {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// "Inf", "Infinity" and "NaN" (with an optional sign; "NaN(...)" as well),
// as the run time accepts them.
bool read_special(std::string_view s, float& value) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (equals_nocase(s, "inf") || equals_nocase(s, "infinity")) {
    value = negative ? -INFINITY : INFINITY;
    return true;
  }
  if (s.size() >= 3 && equals_nocase(s.substr(0, 3), "nan") &&
      (s.size() == 3 || (s[3] == '(' && s.back() == ')'))) {
    value = NAN;
    return true;
  }
  return false;
}

// A number without blanks: [sign] digits [. digits] [exponent], at least one
// digit in the mantissa.  Without a decimal point the last `implied` digits
// are the fraction.
Field read_number(std::string_view s, int implied, float& value) {
  if (read_special(s, value)) return Field::Value;
  size_t i = 0;
  std::string text;  // normalised as [-]digits e exponent for strtof
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') text += '-';
    ++i;
  }
  int mantissa_digits = 0;
  long fraction_digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (digit(s[i])) {
      text += s[i];
      ++mantissa_digits;
      if (point) ++fraction_digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return Field::Bad;
  long exponent = 0;
  if (i < s.size()) {
    const char c = lower(s[i]);
    if (c == 'e' || c == 'd' || c == 'q')
      ++i;
    else if (c != '+' && c != '-')
      return Field::Bad;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return Field::Bad;
    for (; i < s.size(); ++i) {
      if (!digit(s[i])) return Field::Bad;
      // Beyond this every REAL has over- or underflowed anyway.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (!point) fraction_digits = implied;
  text += 'e';
  text += std::to_string(exponent - fraction_digits);
  errno = 0;
  const float v = std::strtof(text.c_str(), nullptr);
  // Overflow would give an infinity the file never held.
  if (errno == ERANGE && std::isinf(v)) return Field::Bad;
  value = v;
  return Field::Value;
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

Field read_e(std::string_view field, int d, float& value) {
  std::string packed;  // blanks in the field are ignored
  for (char c : field)
    if (!blank(c)) packed += c;
  if (packed.empty()) {
    value = 0.0f;
    return Field::Value;
  }
  return read_number(packed, d, value);
}

Field read_list_real(std::string_view line, float& value) {
  size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  if (i == line.size()) return Field::Empty;
  if (line[i] == ',' || line[i] == '/') return Field::Null;
  size_t end = i;
  while (end < line.size() && !blank(line[end]) && line[end] != ',' && line[end] != '/') ++end;
  std::string_view item = line.substr(i, end - i);
  // A repeat count r* before the value; "r*" alone is r null values.
  if (const size_t star = item.find('*'); star != std::string_view::npos) {
    if (star == 0) return Field::Bad;
    bool nonzero = false;
    for (size_t k = 0; k < star; ++k) {
      if (!digit(item[k])) return Field::Bad;
      nonzero = nonzero || item[k] != '0';
    }
    if (!nonzero) return Field::Bad;  // a repeat count of zero
    item.remove_prefix(star + 1);
    if (item.empty()) return Field::Null;
  }
  return read_number(item, 0, value);
}

}  // namespace signal_input
