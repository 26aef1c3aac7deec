// Warning output of the solver: one line at a time to the caller's unit,
// framed as the solver's banners are.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/p2d/solver.h"
#include "platform/fio/format.h"
#include "platform/fio/units.h"

namespace p2d {

void put_line(int32_t unit, std::string_view text) {
  if (unit < 0) return;
  fio::write_line(unit, text);
}

void put_banner_top(int32_t unit, int left, std::string_view title, int right) {
  if (unit < 0) return;
  put_line(unit, ftn::X(1) + std::string(static_cast<size_t>(left), '*') + ftn::A(title) +
                     std::string(static_cast<size_t>(right), '*'));
  put_line(unit, "");
}

void put_banner_bottom(int32_t unit) {
  if (unit < 0) return;
  put_line(unit, ftn::X(1) + std::string(71, '*'));
  put_line(unit, "");
  put_line(unit, "");
}

std::string scaled_e(double value, int w, int d) {
  if (w <= 0) return {};
  std::string body;
  if (std::isnan(value)) {
    body = "NaN";
  } else if (std::isinf(value)) {
    body = value < 0 ? "-" : "";
    body += (w - static_cast<int>(body.size()) >= 8) ? "Infinity" : "Inf";
  } else {
    // d.ddd from the C library's correctly rounded conversion, then the
    // exponent field as the run time writes it: E+dd, or +ddd without the E
    // when the exponent needs three digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d < 0 ? 0 : d, value);
    const char* epos = std::strchr(buf, 'e');
    const int exp = value == 0.0 ? 0 : std::atoi(epos + 1);
    body.assign(buf, static_cast<size_t>(epos - buf));
    if (std::signbit(value) && value == 0.0) body.erase(0, 1);
    const int mag = std::abs(exp);
    const char sign = exp < 0 ? '-' : '+';
    if (mag <= 99) {
      body += std::string("E") + sign + ftn::I(mag, 2, 2);
    } else if (mag <= 999) {
      body += std::string(1, sign) + ftn::I(mag, 3, 3);
    } else {
      return std::string(static_cast<size_t>(w), '*');
    }
  }
  if (static_cast<int>(body.size()) > w) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - body.size(), ' ') + body;
}

}  // namespace p2d
