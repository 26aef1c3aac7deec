// Primitive builders against their exact solids, rotate_transf, and the
// part boxes (get_part_box, acis_bounding_box).
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/builders.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

using acis_test::ScratchDir;
using acis_test::volume;

namespace {

class Builders : public ScratchDir {
 protected:
  // Clearing the registered parts before the scratch directory goes lets each test number its
  // parts from 1 again.
  void TearDown() override {
    f_acis_clear_();
    ScratchDir::TearDown();
  }
  // part walks from the first registered part, 1-based. For n = 3, --n gives 2 and 1 (two steps)
  // and then 0 stops, landing on the third part. It returns null if fewer than n parts exist.
  static tevpart* part(int n) {
    tevpart* t = tevpart::reset();
    while (t != nullptr && --n > 0) t = t->stepAndGet();
    return t;
  }
  static void expect_box(int n, double x0, double y0, double z0, double x1, double y1, double z1) {
    const acis::SPAbox b = acis_test_box(n);
    EXPECT_NEAR(b.low().x(), x0, 1e-6);
    EXPECT_NEAR(b.low().y(), y0, 1e-6);
    EXPECT_NEAR(b.low().z(), z0, 1e-6);
    EXPECT_NEAR(b.high().x(), x1, 1e-6);
    EXPECT_NEAR(b.high().y(), y1, 1e-6);
    EXPECT_NEAR(b.high().z(), z1, 1e-6);
  }
  // The box is computed anew from the n-th part's body.
  static acis::SPAbox acis_test_box(int n) { return get_box(part(n)->get_body()); }
  // where asks the modeller whether a point lies in the n-th part's body. The call itself must
  // succeed, and the containment starts as unknown so that a missing answer shows.
  static acis::point_containment where(int n, double x, double y, double z) {
    acis::point_containment c = acis::point_unknown;
    EXPECT_TRUE(
        acis::api_point_in_body(acis::SPAposition(x, y, z), part(n)->get_body(), c, false).ok());
    return c;
  }
};

constexpr double kPi = std::numbers::pi;

}  // namespace

TEST_F(Builders, SolidsWhereAndAsLargeAsAsked) {
  // The return value is the new part's number. A sphere of radius 0.5 has volume 4/3·π·0.5³ and a
  // box of ±0.5 about its centre.
  EXPECT_EQ(sphere(1, 2, 3, 0.5, "s", "steel"), 1);
  EXPECT_NEAR(volume(part(1)->get_body()), 4.0 / 3 * kPi * 0.125, 1e-6);
  expect_box(1, 0.5, 1.5, 2.5, 1.5, 2.5, 3.5);
  EXPECT_STREQ(part(1)->get_material(), "steel");
  EXPECT_STREQ(part(1)->get_part()->get_orig_name(), "s");

  // The arguments are the axis start, the axis end, then the base and top radii. An axis of length
  // 2 with radius 1 gives volume 2π.
  EXPECT_EQ(make_cylinder(0, 0, 0, 0, 0, 2, 1, 1, "c", "m"), 2);
  EXPECT_NEAR(volume(part(2)->get_body()), 2 * kPi, 1e-6);
  expect_box(2, -1, -1, 0, 1, 1, 2);
  EXPECT_EQ(make_cylinder(0, 0, 0, 2, 0, 0, 1, 1, "cx", "m"), 3);
  expect_box(3, 0, -1, -1, 2, 1, 1);
  // Reversed ends: the base radius sits at z = 2.
  EXPECT_EQ(make_cylinder(0, 0, 2, 0, 0, 0, 1, 0.5, "cone", "m"), 4);
  // Near z = 2 the radius is close to 1, so x = 0.9 is inside. Near z = 0 it is close to 0.5, so
  // the same x is outside.
  EXPECT_EQ(where(4, 0.9, 0, 1.95), acis::point_inside);
  EXPECT_EQ(where(4, 0.9, 0, 0.05), acis::point_outside);
  // Frustum volume is πh/3·(R² + Rr + r²). With h = 2, R = 1 and r = 0.5 that gives 2π/3·(1 + 0.5
  // + 0.25).
  EXPECT_NEAR(volume(part(4)->get_body()), kPi * 2 / 3 * (1 + 0.5 + 0.25), 1e-6);
  // Oblique frustum.
  EXPECT_EQ(make_cylinder(1, 1, 1, 2, 3, 3, 0.5, 0.25, "ob", "m"), 5);
  EXPECT_NEAR(volume(part(5)->get_body()), kPi * 3 / 3 * (0.25 + 0.125 + 0.0625), 1e-6);
  EXPECT_EQ(where(5, 1, 1, 1.001), acis::point_inside);
  EXPECT_EQ(where(5, 2, 3, 2.999), acis::point_inside);

  EXPECT_EQ(conformal(0, 0, 0, 1, 2, 3, "box", "m"), 6);
  expect_box(6, 0, 0, 0, 1, 2, 3);
  // box takes an origin followed by three edge vectors.
  const double cube[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(box(cube, "cube", "m"), 7);
  EXPECT_NEAR(volume(part(7)->get_body()), 1.0, 1e-9);
  expect_box(7, 0, 0, 0, 1, 1, 1);
  // The edges (2,0,0), (1,1,0) and (0,0,3) span a parallelepiped whose determinant 2·1·3 gives
  // volume 6.
  const double slant[12] = {0, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0, 3};
  EXPECT_EQ(box(slant, "slant", "m"), 8);
  EXPECT_NEAR(volume(part(8)->get_body()), 6.0, 1e-9);
}

TEST_F(Builders, PrismSpansItsRangeWhicheverWayTheFaceTurns) {
  // In (u, v) the three vertices are (0,0), (1,0) and (0,1), a triangle of area 0.5; ur and vr
  // give the same triangle wound the other way. Each prism therefore has volume 0.5·|hi − lo|, and
  // a range given high-to-low spans the same box.
  const double u[] = {0, 1, 0}, v[] = {0, 0, 1};
  const double ur[] = {0, 0, 1}, vr[] = {0, 1, 0};  // the other winding
  struct Case {
    int axis;
    const double *u, *v;
    double lo, hi;
    double box[6];
  } cases[] = {
      {3, u, v, 2, 5, {0, 0, 2, 1, 1, 5}},   {3, ur, vr, 2, 5, {0, 0, 2, 1, 1, 5}},
      {3, u, v, 5, 2, {0, 0, 2, 1, 1, 5}},   {1, u, v, -1, 1, {-1, 0, 0, 1, 1, 1}},
      {2, ur, vr, 0, 4, {0, 0, 0, 1, 4, 1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(poly(c.axis, 3, c.u, c.v, c.lo, c.hi, "p", "m"), ++n);
    expect_box(n, c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
    EXPECT_NEAR(volume(part(n)->get_body()), 0.5 * std::fabs(c.hi - c.lo), 1e-9);
  }
  idl_recorder::clear();
  // An axis flag of 0 is refused: it returns 0, records one message, and registers nothing, so the
  // count stays at the five built above.
  EXPECT_EQ(poly(0, 3, u, v, 0, 1, "p", "m"), 0);
  ASSERT_EQ(idl_recorder::lines().size(), 1u);
  EXPECT_EQ(idl_recorder::lines()[0].text, "% POLY: Z-Axis flag must be 1,2,or 3; 0 passed");
  EXPECT_EQ(tevpart::count(), n);
}

TEST_F(Builders, RefusedPrimitiveIsNotRegistered) {
  // Refusals print to stdout, which is captured so the dimension message can be checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(sphere(0, 0, 0, -1, "bad", "m"), 0);
  EXPECT_EQ(conformal(0, 0, 0, 0, 1, 1, "flat", "m"), 0);
  EXPECT_EQ(make_cylinder(1, 1, 1, 1, 1, 1, 1, 1, "none", "m"), 0);
  const double line[] = {0, 1, 2}, same[] = {0, 1, 2};
  EXPECT_EQ(poly(3, 0, line, same, 0, 1, "empty", "m"), 0);      // no vertices
  // Since u and v are equal, the points (0,0), (1,1) and (2,2) lie on one line.
  EXPECT_EQ(poly(3, 3, line, same, 0, 1, "collinear", "m"), 0);  // bounds no area
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: dimension must be positive\n"), std::string::npos);
  // Any part that did get registered turns into a failure naming it.
  for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet())
    ADD_FAILURE() << t->get_name();
  EXPECT_EQ(tevpart::count(), 0);
}

TEST_F(Builders, TorusAndItsSection) {
  EXPECT_EQ(torus(0, 0, 0, 0, 0, 1, 2, 0.5, 2 * kPi, "ring", "m"), 1);
  // Full torus volume is 2π²·R·r² with R = 2 and r = 0.5, which is π². A π/2 sweep gives a quarter
  // of that, checked with looser tolerances.
  const double full = 2 * kPi * kPi * 2 * 0.25;
  EXPECT_NEAR(volume(part(1)->get_body()), full, 1e-4);
  EXPECT_EQ(torus(1, 0, 0, 1, 0, 0, 2, 0.5, kPi / 2, "quarter", "m"), 2);
  EXPECT_NEAR(volume(part(2)->get_body()), full / 4, 1e-3);
}

TEST(RotateTransf, TakesAOntoB) {
  using acis::SPAunit_vector;
  const SPAunit_vector z(0, 0, 1), mz(0, 0, -1), x(1, 0, 0), mx(-1, 0, 0), d(1, 2, 2);
  const struct {
    SPAunit_vector a, b;
  } cases[] = {{z, z}, {z, mz}, {z, x}, {x, mx}, {d, d}, {d, mz}, {mx, d}};
  // Each case applies the transform to a and expects b, including opposite pairs and the non-axis
  // direction (1,2,2) normalised.
  for (const auto& c : cases) {
    const acis::SPAvector got = acis::SPAvector(c.a) * rotate_transf(c.a, c.b);
    EXPECT_NEAR(got.x(), c.b.x(), 1e-9);
    EXPECT_NEAR(got.y(), c.b.y(), 1e-9);
    EXPECT_NEAR(got.z(), c.b.z(), 1e-9);
  }
  EXPECT_TRUE(rotate_transf(z, z).identity());
  const acis::SPAvector y = acis::SPAvector(0, 1, 0) * rotate_transf(z, mz);
  EXPECT_NEAR(y.y(), -1, 1e-12);  // the half turn about x
}

TEST_F(Builders, PartBoxByNameAndBoundingBox) {
  // acis_bounding_box writes low x, y, z and then high x, y, z through six pointers. The 7s show
  // which slots are left untouched.
  double v[6] = {7, 7, 7, 7, 7, 7};
  void* argv[] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
  EXPECT_EQ(acis_bounding_box(6, argv), 1);  // no part: untouched
  EXPECT_EQ(v[0], 7);
  sphere(0, 0, 0, 1, "a", "m");
  sphere(5, 0, 0, 1, "b", "m");
  conformal(9, 9, 9, 10, 10, 10, "a", "m");
  // The union spans the two unit spheres at x 0 and 5 and the box up to 10, giving −1..10 on every
  // axis.
  EXPECT_EQ(acis_bounding_box(6, argv), 0);
  const double want[6] = {-1, -1, -1, 10, 10, 10};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], want[i], 1e-6) << i;
  idl_recorder::clear();
  v[0] = 7;
  // A wrong count is recorded but still returns 0, and the values stay untouched.
  EXPECT_EQ(acis_bounding_box(5, argv), 0);
  EXPECT_EQ(v[0], 7);
  ASSERT_EQ(idl_recorder::lines().size(), 1u);
  EXPECT_EQ(idl_recorder::lines()[0].text, "% ACIS_BOUNDING_BOX: Expected 6 arguments; 5 passed");

  double* b = get_part_box_("a");  // the first of two parts named "a"
  // The result is six malloc'd doubles, low corner first, released with free. Names are matched
  // case-sensitively, so "A" finds nothing.
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], -1, 1e-6);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(b[i], 1, 1e-6);
  std::free(b);
  EXPECT_EQ(get_part_box_("c"), nullptr);
  EXPECT_EQ(get_part_box_("A"), nullptr);
}
