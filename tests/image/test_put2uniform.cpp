// Curve resampling: the interpolated and extrapolated points, repeated
// abscissae, the refusals, and the IDL entry point's count check.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "idl_recorder.h"
#include "vnf_image.h"

namespace {

constexpr float kUntouched = -999.0f;

// put2uniform on heap arrays of exactly the table's size (so AddressSanitizer
// sees any read past the table), with one sentinel before the output.
std::vector<float> resample(std::vector<float> xtab, std::vector<float> ytab, float x0, float dx,
                            int32_t nout) {
  const auto ntab = static_cast<int32_t>(xtab.size());
  std::vector<float> yout(static_cast<size_t>(std::max(nout, 0)) + 1, kUntouched);
  const int32_t ioff = 2;
  put2uniform_(xtab.data(), ytab.data(), &ntab, &x0, &dx, &nout, yout.data(), &ioff);
  EXPECT_EQ(yout[0], kUntouched) << "nothing before ioff";
  return {yout.begin() + 1, yout.end()};
}

TEST(Put2Uniform, TwoPointsGiveTheStraightLineOnBothSides) {
  // y = 3 + 2 (x - 1), sampled from x = -1 to 4.
  const std::vector<float> y = resample({1, 2}, {3, 5}, -1.0f, 1.0f, 6);
  EXPECT_EQ(y, (std::vector<float>{-1, 1, 3, 5, 7, 9}));
}

TEST(Put2Uniform, TabulatedLineInterpolatedPiecewise) {
  // A tent: up with slope 2 to (1, 2), flat to (3, 2), down with slope -2.
  const std::vector<float> y = resample({0, 1, 3, 4}, {0, 2, 2, 0}, -0.5f, 0.5f, 12);
  EXPECT_EQ(y, (std::vector<float>{-1, 0, 1, 2, 2, 2, 2, 2, 1, 0, -1, -2}));
}

TEST(Put2Uniform, RepeatedAbscissaTakesTheSlopeOfTheNextInterval) {
  // (1, 1) and (1, 5) share an abscissa: beyond x = 1 the line runs through
  // (1, 5) and (2, 7).
  const std::vector<float> y = resample({0, 1, 1, 2}, {0, 1, 5, 7}, 0.5f, 0.5f, 4);
  EXPECT_EQ(y, (std::vector<float>{0.5f, 1, 6, 7}));
}

TEST(Put2Uniform, ZeroWidthIntervalsNeverDivideByZero) {
  struct Case {
    std::vector<float> x, y;
    std::vector<float> want;  // at x = 0, 1.5, 3
  };
  const Case cases[] = {
      // Repeated abscissa at the end: the last slope (2) goes on from (2, 9).
      {{0, 1, 2, 2}, {0, 1, 3, 9}, {0, 2, 11}},
      // Repeated abscissa at the start: the slope of (1, 4)..(2, 6).
      {{1, 1, 2}, {0, 4, 6}, {2, 5, 8}},
      // Every abscissa the same: slope 0, level with the point reached.
      {{1, 1, 1}, {0, 4, 6}, {4, 6, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(resample(c.x, c.y, 0.0f, 1.5f, 3), c.want);
}

TEST(Put2Uniform, RefusedCallsWriteNothing) {
  std::vector<float> x{0, 1}, y{0, 1};
  struct Case {
    int32_t ntab;
    float dx;
    int32_t ioff;
  };
  const Case cases[] = {{2, -0.5f, 1}, {1, 1.0f, 1}, {0, 1.0f, 1}, {2, 1.0f, 0}};
  for (const Case& c : cases) {
    std::vector<float> yout(4, kUntouched);
    const float x0 = 0;
    const int32_t nout = 3;
    put2uniform_(x.data(), y.data(), &c.ntab, &x0, &c.dx, &nout, yout.data(), &c.ioff);
    EXPECT_EQ(yout, std::vector<float>(4, kUntouched)) << c.ntab << " " << c.dx << " " << c.ioff;
  }
}

TEST(Put2Uniform, EntryPointPassesItsEightArgumentsOrSaysTheCount) {
  float xtab[2] = {0, 1}, ytab[2] = {1, 3}, x0 = 0.5f, dx = 1, yout[2] = {kUntouched, kUntouched};
  int32_t ntab = 2, nout = 2, ioff = 1;
  void* argv[8] = {xtab, ytab, &ntab, &x0, &dx, &nout, yout, &ioff};
  idl_recorder::clear();
  sl_put2uniform_(7, argv);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"Put2Uniform: Number of parameters =   7"});
  EXPECT_EQ(yout[0], kUntouched);
  sl_put2uniform_(8, argv);
  EXPECT_EQ(yout[0], 2.0f);
  EXPECT_EQ(yout[1], 4.0f);
}

}  // namespace
