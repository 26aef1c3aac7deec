// The local routines through their by-reference forms: invers, finterpol
// and ie.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "zunda.h"

namespace {

int32_t solve(std::vector<float> a, int32_t lda, int32_t m, std::vector<float> b,
              std::vector<float>& x) {
  const int32_t mrow = lda;
  return invers_(a.data(), &lda, &mrow, &m, b.data(), x.data());
}

TEST(Invers, SolvesWithRowPivoting) {
  // By columns, leading dimension 4 (one unused row): a zero first
  // diagonal needs a row swap.
  const std::vector<float> a = {0, 2, 1, 0, 1, 1, 0, 0, 2, 0, 3, 0};
  // Rows: (0 1 2), (2 1 0), (1 0 3); x = (1, 2, 3).
  const std::vector<float> b = {8, 4, 10};
  std::vector<float> x(3, 0.0f);
  ASSERT_EQ(solve(a, 4, 3, b, x), 0);
  EXPECT_FLOAT_EQ(x[0], 1.0f);
  EXPECT_FLOAT_EQ(x[1], 2.0f);
  EXPECT_FLOAT_EQ(x[2], 3.0f);
}

TEST(Invers, RefusesSingularSystemsWithoutTouchingX) {
  const float nan = std::nanf("");
  struct Case {
    const char* why;
    std::vector<float> a;  // 3 x 3 by columns
  };
  const Case cases[] = {
      {"zero first column", {0, 0, 0, 1, 2, 3, 4, 5, 7}},
      // Rows (1 1 1), (1 1 2), (1 1 3): after the first column the second
      // pivot column is all zero.  Dividing by it gave NaNs that passed
      // the determinant test.
      {"zero pivot after elimination", {1, 1, 1, 1, 1, 1, 1, 2, 3}},
      {"tiny determinant", {1e-9f, 0, 0, 0, 1e-9f, 0, 0, 0, 1e-9f}},
      {"not a number", {1, 0, 0, 0, nan, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> x(3, 42.0f);
    EXPECT_EQ(solve(c.a, 3, 3, {1, 2, 3}, x), -1);
    EXPECT_EQ(x, std::vector<float>(3, 42.0f));
  }
}

TEST(Invers, RefusesSystemLargerThanItsStorage) {
  std::vector<float> a(9, 1.0f), b(3, 1.0f), x(3, 42.0f);
  const int32_t lda = 3, small = 2, m = 3;
  EXPECT_EQ(invers_(a.data(), &lda, &small, &m, b.data(), x.data()), 1);
  EXPECT_EQ(invers_(a.data(), &small, &lda, &m, b.data(), x.data()), 1);
  EXPECT_EQ(a, std::vector<float>(9, 1.0f));
  EXPECT_EQ(x, std::vector<float>(3, 42.0f));
}

TEST(Finterpol, FollowsTheBracketBothWays) {
  const std::array<float, 4> x = {0, 1, 2, 3};
  const std::array<float, 4> y = {10, 20, 40, 80};
  const int32_t m = 4;
  struct Step {
    float t;
    float value;
    int32_t bracket_after;
  };
  // One bracket carried from call to call, as the run does.
  const Step steps[] = {
      {-1.0f, 10.0f, 2},                     // before the table
      {0.5f, 15.0f, 2},  {2.5f, 60.0f, 4},   // up two
      {1.5f, 30.0f, 3},                      // down one
      {5.0f, 80.0f, 4},                      // after the table
      {3.0f, 80.0f, 4},  {-2.0f, 10.0f, 2},  // back before it
  };
  int32_t k = 2;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    EXPECT_EQ(finterpol_(&s.t, &k, y.data(), x.data(), &m), s.value);
    EXPECT_EQ(k, s.bracket_after);
  }
}

TEST(Finterpol, ToleratesBadBracketsAndShortTables) {
  const std::array<float, 3> x = {0, 1, 2};
  const std::array<float, 3> y = {1, 3, 5};
  const float t = 0.5f;
  const int32_t m = 3;
  for (int32_t start : {-7, 0, 1, 99}) {
    int32_t k = start;
    EXPECT_EQ(finterpol_(&t, &k, y.data(), x.data(), &m), 2.0f) << start;
    EXPECT_EQ(k, 2);
  }
  int32_t k = 2;
  const int32_t one = 1, none = 0;
  EXPECT_EQ(finterpol_(&t, &k, y.data(), x.data(), &one), 1.0f);
  EXPECT_EQ(finterpol_(&t, &k, y.data(), x.data(), &none), 0.0f);
}

TEST(Ie, EmittedCurrentCases) {
  struct Case {
    float w, v, f, zs, want;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 0.1f, 1.0f, 0.1f},       // 0.19 / (1 + 0.9)
      {-1.0f, 1.0f, 0.1f, 1.0f, -0.1f},     // negative W: the other root
      {0.0f, 1.0f, 0.001f, 1.0f, 0.0f},     // above |f|: f w / v
      {0.0f, 0.0005f, 0.01f, 1.0f, 0.01f},  // and with V tiny: f
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ie_(&c.w, &c.v, &c.f, &c.zs), c.want) << c.w << " " << c.v;
  }
}

}  // namespace
