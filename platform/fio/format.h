// Fortran-style edit descriptors for message lines.
//
// Every message line of the system is built from these pieces, so a field
// that is too narrow for its value prints as w asterisks, exactly as the
// Fortran run time does.  Pieces are plain strings and are joined with +.
//
//   ftn::I(42, 5)        "   42"        Iw
//   ftn::I(2, 3, 3)      "002"          Iw.m
//   ftn::F(3.14159, 7, 3) "  3.142"     Fw.d
//   ftn::E(1234.5, 12, 4) "  0.1235E+04" Ew.d
//   ftn::A("abc", 5)     "  abc"        Aw (leftmost w characters when longer)
//   ftn::X(3)            "   "          nX
//
// ListLine reproduces gfortran's list-directed output (WRITE(u,*)): a leading
// blank, character items without separators between them, and each number
// after a separating blank in gfortran's default widths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ftn {

std::string I(long long value, int w, int m = 1);
std::string F(double value, int w, int d);
std::string E(double value, int w, int d, int e = 2);
std::string A(std::string_view text, int w);
std::string A(std::string_view text);  // plain A: the whole text
std::string X(int n);

// Trailing blanks removed (Fortran's TRIM).
std::string_view trim_right(std::string_view text);

class ListLine {
 public:
  ListLine& str(std::string_view text);
  ListLine& i(long long value);  // default INTEGER (4 bytes)
  ListLine& r(float value);      // default REAL (4 bytes)
  ListLine& d(double value);     // DOUBLE PRECISION
  ListLine& l(bool value);       // LOGICAL
  const std::string& text() const { return line_; }

 private:
  void separate();
  std::string line_ = " ";
  bool last_was_char_ = true;
  bool first_ = true;
};

}  // namespace ftn
