// Plane slicing: a cube's square, a cylinder's sampled circle, misses,
// unknown parts and a zero normal, and the curve sampling rule.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/builders.h"
#include "lib/acis/reader.h"
#include "lib/acis/slice.h"
#include "lib/acis/tevpart.h"

using acis_test::ScratchDir;

namespace {

class Slicing : public ScratchDir {
 protected:
  void TearDown() override {
    release();
    f_acis_clear_();
    ScratchDir::TearDown();
  }
  int32_t cut(int32_t part, double px, double py, double pz, double nx, double ny, double nz) {
    release();
    return slice(part, px, py, pz, nx, ny, nz, &ends, &x, &y, &z);
  }
  void release() {
    std::free(ends), std::free(x), std::free(y), std::free(z);
    ends = nullptr, x = y = z = nullptr;
  }
  int32_t* ends = nullptr;
  double *x = nullptr, *y = nullptr, *z = nullptr;
};

}  // namespace

TEST(AngleIncr, FourDegrees) {
  EXPECT_EQ(angle_incr, 0.06981317007977318);
}

TEST_F(Slicing, CubeGivesOneClosedSquare) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  ASSERT_EQ(cut(1, 0.5, 0.5, 0.5, 0, 0, 2), 1);
  EXPECT_EQ(ends[0], 0);
  ASSERT_EQ(ends[1], 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(z[i], 0.5, 1e-9);
    EXPECT_TRUE(std::fabs(x[i]) < 1e-9 || std::fabs(x[i] - 1) < 1e-9);
    EXPECT_TRUE(std::fabs(y[i]) < 1e-9 || std::fabs(y[i] - 1) < 1e-9);
  }
  EXPECT_EQ(x[0], x[4]);
  EXPECT_EQ(y[0], y[4]);
}

TEST_F(Slicing, CylinderGivesASampledCircle) {
  make_cylinder(1, 2, -1, 1, 2, 1, 0.75, 0.75, "can", "m");
  const int32_t n = cut(1, 0, 0, 0.25, 0, 0, 1);
  ASSERT_EQ(n, 1);
  const int32_t total = ends[1];
  EXPECT_GE(total, 65);  // at least 64 chords of at most 5.625 degrees
  EXPECT_EQ(x[0], x[total - 1]);
  double max_turn = 0;
  for (int i = 0; i < total; ++i) {
    EXPECT_NEAR(std::hypot(x[i] - 1, y[i] - 2), 0.75, 1e-7);
    EXPECT_NEAR(z[i], 0.25, 1e-9);
    if (i > 0) {
      const double a0 = std::atan2(y[i - 1] - 2, x[i - 1] - 1), a1 = std::atan2(y[i] - 2, x[i] - 1);
      double d = std::fabs(a1 - a0);
      if (d > std::numbers::pi) d = 2 * std::numbers::pi - d;
      max_turn = std::fmax(max_turn, d);
    }
  }
  EXPECT_LE(max_turn, 5.625 * std::numbers::pi / 180 + 1e-9);
}

TEST_F(Slicing, MissesUnknownPartsAndZeroNormal) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  EXPECT_EQ(cut(1, 0, 0, 5, 0, 0, 1), 0);
  EXPECT_EQ(ends, nullptr);
  idl_recorder::clear();
  EXPECT_EQ(cut(2, 0, 0, 0.5, 0, 0, 1), -4);
  EXPECT_EQ(cut(0, 0, 0, 0.5, 0, 0, 1), -4);
  ASSERT_EQ(idl_recorder::lines().size(), 2u);
  EXPECT_EQ(idl_recorder::lines()[0].text,
            "Error in Slice- part number 2 too big\n  max part number = 1");
  EXPECT_EQ(cut(1, 0, 0, 0.5, 0, 0, 0), -1);
  EXPECT_EQ(ends, nullptr);
}

TEST_F(Slicing, PlacedBodyIsCutWhereItLies) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  acis::BODY* body = tevpart::reset()->get_body();
  ASSERT_TRUE(acis::api_apply_transf(body, acis::translate_transf(acis::SPAvector(10, 0, 0))).ok());
  ASSERT_EQ(cut(1, 0, 0, 0.5, 0, 0, 1), 1);
  for (int i = 0; i < ends[1]; ++i) EXPECT_GE(x[i], 10 - 1e-9);
}
