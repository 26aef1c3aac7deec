// Edit descriptors and list-directed lines against what gfortran writes.
#include <gtest/gtest.h>

#include "platform/fio/format.h"

namespace {

// Pairs a result with the text gfortran writes for the same descriptor; got is computed when the
// array is built, so every call runs before any comparison.
struct Case {
  std::string got;
  const char* want;
};

TEST(Format, EditDescriptorsMatchGfortran) {
  const Case cases[] = {
      {ftn::I(42, 5), "   42"},
      {ftn::I(2, 3, 3), "002"},
      {ftn::I(1000, 3), "***"},
      {ftn::I(-2, 4, 3), "-002"},
      {ftn::I(-2, 3, 3), "***"},
      {ftn::F(3.14159, 7, 3), "  3.142"},
      {ftn::F(0.5, 4, 2), "0.50"},
      {ftn::F(0.5, 3, 2), ".50"},
      {ftn::F(-0.5, 4, 2), "-.50"},
      {ftn::F(12345.0, 5, 1), "*****"},
      {ftn::F(-0.001, 8, 2), "   -0.00"},
      {ftn::E(1234.5, 12, 4), "  0.1234E+04"},
      {ftn::E(1234.5, 10, 4), "0.1234E+04"},
      {ftn::E(-1234.5, 11, 4), "-0.1234E+04"},
      {ftn::E(0.0, 12, 4), "  0.0000E+00"},
      {ftn::E(1.0e-120, 12, 4), "  0.1000-119"},
      {ftn::E(6.02e23, 16, 8), "  0.60200000E+24"},
      {ftn::E(9.9996, 12, 3), "   0.100E+02"},
      {ftn::A("abc", 5), "  abc"},
      {ftn::A("abc", 2), "ab"},
      {ftn::X(3), "   "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Integers fill 12 columns right-justified, adjacent strings join with no blank between them, and
// a real is followed by blanks.
TEST(Format, ListDirectedLinesMatchGfortran) {
  EXPECT_EQ(ftn::ListLine().str("abc").i(5).text(), " abc           5");
  EXPECT_EQ(ftn::ListLine().i(5).text(), "           5");
  EXPECT_EQ(ftn::ListLine().str("x").str("y").i(-5).text(), " xy          -5");
  EXPECT_EQ(ftn::ListLine().r(1.0f).str("z").text(), "   1.00000000     z");
  EXPECT_EQ(ftn::ListLine().str("a").r(1.5e-10f).i(3).text(), " a   1.49999999E-10           3");
  EXPECT_EQ(ftn::ListLine().r(123456789.0f).r(-0.5f).text(), "   123456792.     -0.500000000    ");
  EXPECT_EQ(ftn::ListLine().d(1.0).str("q").text(), "   1.0000000000000000      q");
  EXPECT_EQ(ftn::ListLine().i(2).i(3).text(), "           2           3");
  EXPECT_EQ(ftn::ListLine().str("E").r(1.0e20f).r(0.0f).text(),
            " E   1.00000002E+20   0.00000000    ");
}

}  // namespace
