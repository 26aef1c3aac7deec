// Known solutions: the five-point scheme reproduces linear and quadratic
// potentials exactly and the capacitor potentials to second order, and a
// problem split into blocks gives the single block's answer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grid.h"

namespace {

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::stretched;
using p2dtest::uniform;

// Converged to the solver's tolerance and within `bound` of the exact
// potential everywhere.
void expect_solution(const Domain& dom, Solve& sv, double bound) {
  sv.run();
  ASSERT_EQ(sv.status, 0) << "pass " << sv.pass;
  EXPECT_GE(sv.pass, 3);
  EXPECT_LT(dom.max_error(sv), bound);
}

TEST(Physics, LinearPotentialBetweenPlatesOnAStretchedGrid) {
  // Plates at x = 0 (0 V) and x = 1 (100 V); top and bottom rows free with a
  // zero normal derivative.
  Domain dom;
  dom.X = stretched(0.0, 1.0, 21, 1.15);
  dom.Y = stretched(0.0, 0.5, 11, 0.9);
  dom.isplit = {0, 20};
  dom.jsplit = {0, 10};
  dom.exact = [](double x, double) { return 100.0 * x; };
  dom.electrode = [&](int gi, int) { return gi == 0 || gi == 20; };
  Solve sv = dom.build();
  sv.add_neumann(1, 21, 1, 2, 1);    // bottom row, low edge
  sv.add_neumann(1, 21, 11, -2, 1);  // top row, high edge
  expect_solution(dom, sv, 3e-5);
  // E1 = -100 between the plates, on every row.
  for (int j = 1; j <= 11; ++j)
    for (int i = 1; i <= 20; ++i) EXPECT_NEAR(sv.field1[sv.point(1, i, j)], -100.0, 2e-3);
  // No field across the rows; the Neumann rows mirror it onto the ghost row.
  for (int i = 1; i <= 21; ++i) EXPECT_NEAR(sv.field2[sv.point(1, i, 5)], 0.0, 1e-3);
}

TEST(Physics, SpacingAndCoordinateElementsCountFromOne) {
  // Two blocks whose spacing and coordinate entries follow one another from
  // element 1.  Moving every block one element on, behind a spacing and a
  // coordinate no line may use, changes nothing.
  Domain dom;
  dom.X = stretched(0.0, 1.0, 9, 1.2);
  dom.Y = uniform(0.0, 0.75, 7);
  dom.isplit = {0, 4, 8};
  dom.jsplit = {0, 6};
  dom.exact = [](double x, double y) { return x * x - y * y; };
  Solve plain = dom.build();
  ASSERT_EQ(plain.xoff, (std::vector<int32_t>{1, 7}));
  ASSERT_EQ(plain.yoff, (std::vector<int32_t>{1, 9}));
  expect_solution(dom, plain, 1e-5);

  Solve moved = dom.build();
  for (auto* v : {&moved.dx, &moved.dy}) v->insert(v->begin(), -1.0f);
  for (auto* v : {&moved.x, &moved.y}) v->insert(v->begin(), NAN);
  for (auto& o : moved.xoff) ++o;
  for (auto& o : moved.yoff) ++o;
  moved.run();
  ASSERT_EQ(moved.status, 0);
  EXPECT_EQ(moved.pass, plain.pass);
  EXPECT_EQ(moved.phi, plain.phi);
  EXPECT_EQ(moved.field1, plain.field1);
  EXPECT_EQ(moved.field2, plain.field2);
}

TEST(Physics, CartesianPoissonWithQuadraticSolution) {
  Domain dom;
  dom.X = stretched(-1.0, 1.0, 25, 1.05);
  dom.Y = uniform(0.0, 1.5, 19);
  dom.isplit = {0, 24};
  dom.jsplit = {0, 18};
  dom.exact = [](double x, double y) { return x * x + 2.0 * y * y + x * y; };
  dom.lap = [](double, double) { return 6.0; };
  Solve sv = dom.build();
  expect_solution(dom, sv, 1e-5);
}

TEST(Physics, CylindricalWithAxisQuadraticInR) {
  // z-r: phi = r^2 + z solves (1/r)(r phi_r)_r + phi_zz = 4; the axis row
  // r = 0 is free.
  Domain dom;
  dom.system = 2;
  dom.X = uniform(0.0, 2.0, 17);
  dom.Y = stretched(0.0, 1.0, 17, 1.08);
  dom.isplit = {0, 16};
  dom.jsplit = {0, 16};
  dom.exact = [](double z, double r) { return r * r + z; };
  dom.lap = [](double, double) { return 4.0; };
  dom.electrode = [](int gi, int gj) { return gi == 0 || gi == 16 || gj == 16; };
  Solve sv = dom.build();
  expect_solution(dom, sv, 1e-5);
}

// Largest error of a capacitor problem with n radial lines.
double capacitor_error(int system, int n, double (*exact)(double)) {
  Domain dom;
  dom.system = system;
  dom.X = uniform(1.0, 2.0, n);
  const bool polar_angle = system == 5;
  dom.Y = polar_angle ? uniform(0.4, 2.6, 9) : uniform(0.0, 1.0, 9);
  dom.isplit = {0, n - 1};
  dom.jsplit = {0, 8};
  dom.exact = [exact](double r, double) { return exact(r); };
  dom.electrode = [n](int gi, int) { return gi == 0 || gi == n - 1; };
  Solve sv = dom.build();
  sv.add_neumann(1, n, 1, 2, 1);
  sv.add_neumann(1, n, 9, -2, 1);
  sv.run();
  EXPECT_EQ(sv.status, 0);
  return dom.max_error(sv);
}

TEST(Physics, CoaxialCapacitorPolar) {
  // 0 V at r = 1, 1 V at r = 2: phi = ln r / ln 2, second-order accurate.
  auto exact = [](double r) { return std::log(r) / std::log(2.0); };
  const double coarse = capacitor_error(3, 17, exact);
  const double fine = capacitor_error(3, 33, exact);
  EXPECT_LT(fine, 2e-4);
  EXPECT_GT(coarse / fine, 3.2);
  EXPECT_LT(coarse / fine, 4.8);
}

TEST(Physics, ConcentricSpheresAxisymmetricAndEquatorial) {
  // 1 V at r = 1, 0 V at r = 2: phi = 2/r - 1.
  auto exact = [](double r) { return 2.0 / r - 1.0; };
  for (int system : {5, 6}) {
    const double coarse = capacitor_error(system, 17, exact);
    const double fine = capacitor_error(system, 33, exact);
    EXPECT_LT(fine, 5e-4) << "system " << system;
    EXPECT_GT(coarse / fine, 3.2) << "system " << system;
    EXPECT_LT(coarse / fine, 4.8) << "system " << system;
  }
}

TEST(Physics, SphereSurfaceLatitudePotential) {
  // On the unit sphere phi = ln tan(theta/2) is harmonic in theta alone.
  auto exact = [](double t, double) { return std::log(std::tan(0.5 * t)); };
  double err[2];
  for (int k = 0; k < 2; ++k) {
    const int n = k == 0 ? 17 : 33;
    Domain dom;
    dom.system = 4;
    dom.X = uniform(0.5, 2.5, n);
    dom.Y = uniform(0.0, 1.0, 9);
    dom.isplit = {0, n - 1};
    dom.jsplit = {0, 8};
    dom.exact = exact;
    dom.electrode = [n](int gi, int) { return gi == 0 || gi == n - 1; };
    Solve sv = dom.build();
    sv.add_neumann(1, n, 1, 2, 1);
    sv.add_neumann(1, n, 9, -2, 1);
    sv.run();
    ASSERT_EQ(sv.status, 0);
    err[k] = dom.max_error(sv);
  }
  EXPECT_LT(err[1], 1e-3);
  EXPECT_GT(err[0] / err[1], 3.2);
}

TEST(Physics, TwoLayerDielectricKeepsNormalDContinuous) {
  // eps 1 for x < 0.4, 4 beyond; plates at 0 V and 1 V; Neumann rows in the
  // mode that mirrors the cell permittivity onto them.
  const double e1 = 1.0, e2 = 4.0, xi = 0.4;
  const double vi = (xi / e1) / (xi / e1 + (1.0 - xi) / e2);  // potential on the interface
  Domain dom;
  dom.X = uniform(0.0, 1.0, 21);  // the interface is line 8
  dom.Y = uniform(0.0, 0.5, 9);
  dom.isplit = {0, 20};
  dom.jsplit = {0, 8};
  dom.exact = [=](double x, double) {
    return x <= xi ? vi * x / xi : vi + (1.0 - vi) * (x - xi) / (1.0 - xi);
  };
  dom.electrode = [](int gi, int) { return gi == 0 || gi == 20; };
  dom.cell_eps = [=](double xc, double) { return static_cast<float>(xc < xi ? e1 : e2); };
  Solve sv = dom.build();
  sv.add_neumann(1, 21, 1, 2, 1);
  sv.add_neumann(1, 21, 9, -2, 1);
  expect_solution(dom, sv, 1e-5);
  for (int j = 1; j <= 9; ++j) {
    const float left = sv.field1[sv.point(1, 5, j)];    // between x = 0.20 and 0.25
    const float right = sv.field1[sv.point(1, 15, j)];  // between x = 0.70 and 0.75
    EXPECT_NEAR(e1 * left, e2 * right, 1e-4 * std::fabs(left));
    EXPECT_NEAR(left, -vi / xi, 1e-4);
  }
}

TEST(Physics, BlockSplitsAgreeWithOneBlock) {
  Domain base;
  base.X = stretched(0.0, 1.0, 25, 1.04);
  base.Y = uniform(0.0, 1.0, 21);
  base.exact = [](double x, double y) { return std::sin(3.0 * x) * std::cosh(2.0 * y); };
  base.lap = [](double x, double y) { return -5.0 * std::sin(3.0 * x) * std::cosh(2.0 * y); };
  base.isplit = {0, 24};
  base.jsplit = {0, 20};
  Solve one = base.build();
  one.run();
  ASSERT_EQ(one.status, 0);

  struct Split {
    std::vector<int> i, j;
  } splits[] = {{{0, 10, 24}, {0, 20}},
                {{0, 24}, {0, 7, 20}},
                {{0, 12, 24}, {0, 9, 20}},
                {{0, 5, 16, 24}, {0, 20}}};
  for (const auto& sp : splits) {
    Domain dom = base;
    dom.isplit = sp.i;
    dom.jsplit = sp.j;
    Solve sv = dom.build();
    sv.run();
    ASSERT_EQ(sv.status, 0);
    EXPECT_EQ(sv.pass, one.pass);
    double worst = 0.0;
    for (int gj = 0; gj < 21; ++gj)
      for (int gi = 0; gi < 25; ++gi)
        worst = std::fmax(worst, std::fabs(dom.phi_at(sv, gi, gj) - base.phi_at(one, gi, gj)));
    EXPECT_LT(worst, 1e-6) << sp.i.size() - 1 << "x" << sp.j.size() - 1;
    EXPECT_LT(dom.max_error(sv), 5e-3);
  }
}

}  // namespace

namespace {

// Annulus 1 <= r <= 2 with theta periodic: the last theta line of the last
// block is the first line of block 1, closed by a patch.  phi = (r + 1/r)
// cos(theta) is harmonic.
double annulus_error(const std::vector<int>& jsplit, int nr, int nt) {
  Domain dom;
  dom.system = 3;
  dom.X = uniform(1.0, 2.0, nr);
  dom.Y = uniform(0.0, 2.0 * p2dtest::kPi, nt);
  dom.isplit = {0, nr - 1};
  dom.jsplit = jsplit;
  dom.exact = [](double r, double t) { return (r + 1.0 / r) * std::cos(t); };
  dom.electrode = [nr](int gi, int) { return gi == 0 || gi == nr - 1; };
  Solve sv = dom.build();
  const int last = sv.nb;
  const int mx = sv.mx[0], my_last = sv.my[static_cast<size_t>(last - 1)];
  sv.patches = {1, mx, 1, 2, 1, 1, mx, my_last, 2, last};
  sv.npatch = 1;
  sv.run();
  EXPECT_EQ(sv.status, 0);
  // Both copies of the closing line agree.
  for (int i = 1; i <= mx; ++i)
    EXPECT_EQ(sv.phi[sv.point(1, i, 1)], sv.phi[sv.point(last, i, my_last)]);
  return dom.max_error(sv);
}

TEST(Physics, PeriodicAnnulusClosedByAPatch) {
  const double one_coarse = annulus_error({0, 32}, 9, 33);
  const double one_fine = annulus_error({0, 64}, 17, 65);
  EXPECT_LT(one_fine, 2e-3);
  EXPECT_GT(one_coarse / one_fine, 3.2);
  EXPECT_LT(one_coarse / one_fine, 4.8);
  // Split into two and three blocks along theta: the wrap value travels
  // along the chain through the ghost map.
  EXPECT_NEAR(annulus_error({0, 20, 64}, 17, 65), one_fine, 1e-5);
  EXPECT_NEAR(annulus_error({0, 10, 40, 64}, 17, 65), one_fine, 1e-5);
}

}  // namespace
