// Plane slicing: a cube's square, a cylinder's sampled circle, misses,
// unknown parts and a zero normal, and the curve sampling rule.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/builders.h"
#include "lib/acis/reader.h"
#include "lib/acis/slice.h"
#include "lib/acis/tevpart.h"

using acis_test::ScratchDir;

namespace {

// slice hands back arrays from malloc; the fixture frees them with std::free before each cut and
// at teardown, then clears the registry.
class Slicing : public ScratchDir {
 protected:
  void TearDown() override {
    release();
    f_acis_clear_();
    ScratchDir::TearDown();
  }
  // Releases the last cut's arrays first, so each call starts from null output pointers.
  int32_t cut(int32_t part, double px, double py, double pz, double nx, double ny, double nz) {
    release();
    return slice(part, px, py, pz, nx, ny, nz, &ends, &x, &y, &z);
  }
  void release() {
    std::free(ends), std::free(x), std::free(y), std::free(z);
    // Nulled so that a cut which allocates nothing can be checked with ends == nullptr.
    ends = nullptr, x = y = z = nullptr;
  }
  int32_t* ends = nullptr;
  double *x = nullptr, *y = nullptr, *z = nullptr;
};

}  // namespace

TEST(AngleIncr, FourDegrees) {
  // Exact equality with 4π/180, so any change in how the constant is written or rounded fails
  // here.
  EXPECT_EQ(angle_incr, 0.06981317007977318);
}

TEST_F(Slicing, CubeGivesOneClosedSquare) {
  // The cube is part 1; the normal (0,0,2) has length 2 and is accepted at that length.
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  ASSERT_EQ(cut(1, 0.5, 0.5, 0.5, 0, 0, 2), 1);
  // ends holds line boundaries: one line runs from index 0 to 5, a square of four corners with the
  // first point repeated to close it.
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
  // The plane z = 0.25 meets the cylinder in a circle of radius 0.75 about (1, 2).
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
      // Wraps the angle step so that it crosses ±π the short way: 179° to -179° counts as 2°, not
      // 358°.
      if (d > std::numbers::pi) d = 2 * std::numbers::pi - d;
      max_turn = std::fmax(max_turn, d);
    }
  }
  EXPECT_LE(max_turn, 5.625 * std::numbers::pi / 180 + 1e-9);
}

TEST_F(Slicing, MissesUnknownPartsAndZeroNormal) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  // A plane at z = 5 misses the cube, so the cut returns 0 and allocates nothing.
  EXPECT_EQ(cut(1, 0, 0, 5, 0, 0, 1), 0);
  EXPECT_EQ(ends, nullptr);
  idl_recorder::clear();
  // Part numbers 2 and 0 are both refused with -4 and one message each.
  EXPECT_EQ(cut(2, 0, 0, 0.5, 0, 0, 1), -4);
  EXPECT_EQ(cut(0, 0, 0, 0.5, 0, 0, 1), -4);
  ASSERT_EQ(idl_recorder::lines().size(), 2u);
  EXPECT_EQ(idl_recorder::lines()[0].text,
            "Error in Slice- part number 2 too big\n  max part number = 1");
  // A zero normal is refused with -1 and nothing allocated.
  EXPECT_EQ(cut(1, 0, 0, 0.5, 0, 0, 0), -1);
  EXPECT_EQ(ends, nullptr);
}

TEST_F(Slicing, PlacedBodyIsCutWhereItLies) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  acis::BODY* body = tevpart::reset()->get_body();
  // The body is moved after registration, and the cut follows the moved body, so every point has x
  // of at least 10.
  ASSERT_TRUE(acis::api_apply_transf(body, acis::translate_transf(acis::SPAvector(10, 0, 0))).ok());
  ASSERT_EQ(cut(1, 0, 0, 0.5, 0, 0, 1), 1);
  for (int i = 0; i < ends[1]; ++i) EXPECT_GE(x[i], 10 - 1e-9);
}

// A normal is taken at any finite non-zero length: its squares may
// overflow (1e200) or underflow (1e-300) without changing its direction.
TEST_F(Slicing, NormalOfAnyFiniteLengthIsTaken) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  constexpr double inf = INFINITY, nan = NAN;
  const struct {
    double nx, ny, nz;
    int32_t lines;  // -1: refused as zero
  } cases[] = {
      {0, 0, 2, 1},      {0, 0, 1e200, 1},   {0, 0, -1e200, 1}, {0, 0, 1e-300, 1},
      {0, 0, 5e-324, 1}, {0, 0, 1.7e308, 1}, {1e-300, 0, 0, 1}, {1e200, 0, 0, 1},
      {0, 0, 0, -1},     {0, 0, -0.0, -1},   {inf, 0, 0, -1},   {0, -inf, 1, -1},
      {nan, 0, 1, -1},   {0, 0, nan, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " " << c.ny << " " << c.nz);
    idl_recorder::clear();
    ASSERT_EQ(cut(1, 0.5, 0.5, 0.5, c.nx, c.ny, c.nz), c.lines);
    if (c.lines < 0) {
      EXPECT_EQ(ends, nullptr);
      EXPECT_EQ(idl_recorder::texts(),
                std::vector<std::string>{"Error in Slice- the plane's normal has zero length"});
      continue;
    }
    EXPECT_TRUE(idl_recorder::texts().empty());
    ASSERT_EQ(ends[1], 5);
    // The cut lies in the plane x = 0.5 or z = 0.5.
    const double* across = c.nx != 0 ? x : z;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(across[i], 0.5, 1e-9);
  }
}

// Through the worker: a number below 1 is "too small", one above the
// registry's count "too big"; either way nothing is cut.
TEST_F(Slicing, UnknownPartNumberSaysWhichWay) {
  conformal(0, 0, 0, 1, 1, 1, "cube", "m");
  conformal(2, 0, 0, 3, 1, 1, "cube", "m");
  const struct {
    int32_t part;
    const char* text;
  } cases[] = {
      {0, "Error in Slice- part number 0 too small\n  max part number = 2"},
      {-1, "Error in Slice- part number -1 too small\n  max part number = 2"},
      {INT32_MIN, "Error in Slice- part number -2147483648 too small\n  max part number = 2"},
      {3, "Error in Slice- part number 3 too big\n  max part number = 2"},
      {INT32_MAX, "Error in Slice- part number 2147483647 too big\n  max part number = 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    idl_recorder::clear();
    const double px = 0.5, py = 0.5, pz = 0.5, nx = 0, ny = 0, nz = 1;
    // The -7 sentinels show the arrays are left untouched; only nlines, set to -4, and npoints,
    // set to 0, are written.
    int32_t ends_out[2] = {-7, -7}, nlines = -7, npoints = -7;
    float xs[8] = {-7}, ys[8] = {-7}, zs[8] = {-7};
    // Capacities of the ends and point arrays passed to the worker.
    const int32_t max_ends = 2, max_points = 8;
    EXPECT_EQ(f_acis_slice_(&c.part, &px, &py, &pz, &nx, &ny, &nz, ends_out, xs, ys, zs, &max_ends,
                            &max_points, &nlines, &npoints),
              1);
    EXPECT_EQ(nlines, -4);
    EXPECT_EQ(npoints, 0);
    EXPECT_EQ(ends_out[0], -7);
    EXPECT_EQ(xs[0], -7);
    // INT32_MIN and INT32_MAX are printed in full, and each message reports the current maximum of
    // 2.
    EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{c.text});
  }
}
