// The solver's own steps called one by one: coefficients, Neumann
// modification, line copies, field, chain order, the IDL entry point and
// the constants routine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "grid.h"
#include "idl_recorder.h"
#include "lib/p2d/p2dinf.h"
#include "lib/p2d/solver.h"
#include "platform/fio/format.h"

namespace {

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::uniform;
using p2dtest::UnitCapture;

// One block's arrays for the coefficient routines: (mx+1) x (my+1) points.
struct Block {
  int32_t mx, my;
  std::vector<int32_t> map;
  // The electrode numbered n in map takes potentials[n-1]: map 2 puts -3 in the source below, and
  // map 1 puts 5.
  std::vector<float> dx, dy, x, y, eps, source, potentials{5.0f, -3.0f};
  std::vector<double> qa1, qa2, qb1, qb2, qc1, qc2, eff;
  // Status starts at -7 so a routine that never writes it stays visible. Unit -1 is the default,
  // and the tests that check warnings set a captured unit instead.
  int32_t unit = -1, status = -7, system = 1, unused = 0, nsys = 6;

  Block(int32_t nx, int32_t ny, float h, float x0 = 0.0f, float y0 = 0.0f) : mx(nx), my(ny) {
    const size_t m = static_cast<size_t>((nx + 1) * (ny + 1));
    map.assign(m, 0);
    source.assign(m, 0.0f);
    eps.assign(m, 1.0f);
    // The -9.0 fill marks points a routine leaves alone, such as the ghost lines checked in the
    // first test.
    for (auto* v : {&qa1, &qa2, &qb1, &qb2, &qc1, &qc2, &eff}) v->assign(m, -9.0);
    for (int i = 0; i <= nx; ++i) {
      dx.push_back(h);
      // x(i) = x0 + h(i - 1), so point 1 sits at x0 and index 0 is a ghost one step below. For h =
      // 0.5 and x0 = 0 the values are -0.5, 0, 0.5, 1, 1.5.
      x.push_back(x0 + h * static_cast<float>(i - 1));
    }
    for (int j = 0; j <= ny; ++j) {
      dy.push_back(h);
      y.push_back(y0 + h * static_cast<float>(j - 1));
    }
  }
  // Row-major with rows of mx + 1 points, the ghost included. For mx = 4, at(2, 2) = 2 * 5 + 2 =
  // 12.
  size_t at(int i, int j) const { return static_cast<size_t>(j * (mx + 1) + i); }
  // Every argument goes by address in the fixed order the routine takes. unused, unit and nsys
  // pass through unchanged.
  void dif() {
    p2ddif_(map.data(), dx.data(), dy.data(), eps.data(), &mx, &my, &unit, &unused,
            potentials.data(), &system, x.data(), y.data(), source.data(), qa1.data(), qa2.data(),
            qb1.data(), qb2.data(), qc1.data(), qc2.data(), &nsys, &status);
  }
  // The same call as dif with eff added before nsys. The equal-cells test shows eff ending up
  // equal to a uniform eps.
  void di1() {
    p2ddi1_(map.data(), dx.data(), dy.data(), eps.data(), &mx, &my, &unit, &unused,
            potentials.data(), &system, x.data(), y.data(), source.data(), qa1.data(), qa2.data(),
            qb1.data(), qb2.data(), qc1.data(), qc2.data(), eff.data(), &nsys, &status);
  }
};

// With h = 0.5 and eps 1, each off-diagonal is 1/h^2 = 4. Each direction's diagonal is -(4 + 4) =
// -8, kept apart in qb1 and qb2.
TEST(Coefficients, UniformCartesianGridIsTheFivePointLaplacian) {
  Block b(4, 3, 0.5f);
  b.eps[0] = 1.0f;
  b.map[b.at(2, 2)] = 2;
  b.dif();
  ASSERT_EQ(b.status, 0);
  for (int j = 1; j <= 3; ++j) {
    for (int i = 1; i <= 4; ++i) {
      const size_t p = b.at(i, j);
      if (i == 2 && j == 2) {
        // Electrode 2: no neighbours, diagonal 1, its potential in the source.
        EXPECT_EQ(b.qa1[p], 0.0);
        EXPECT_EQ(b.qc2[p], 0.0);
        EXPECT_EQ(b.qb1[p], 1.0);
        EXPECT_EQ(b.qb2[p], 1.0);
        EXPECT_EQ(b.source[p], -3.0f);
        continue;
      }
      for (double v : {b.qa1[p], b.qc1[p], b.qa2[p], b.qc2[p]}) EXPECT_DOUBLE_EQ(v, 4.0);
      EXPECT_DOUBLE_EQ(b.qb1[p], -8.0);
      EXPECT_DOUBLE_EQ(b.qb2[p], -8.0);
    }
  }
  // Ghost lines are not computed.
  EXPECT_EQ(b.qa1[b.at(0, 1)], -9.0);
  EXPECT_EQ(b.qa1[b.at(1, 0)], -9.0);
}

// Only eps[0] is raised to 2, and the expected axis coefficient scales with it.
TEST(Coefficients, AxisPointOfTheCylindricalSystem) {
  Block b(3, 3, 0.25f, 0.0f, 0.0f);  // y(1) = 0: row 1 is the axis
  b.system = 2;
  b.eps[0] = 2.0f;
  b.dif();
  ASSERT_EQ(b.status, 0);
  const size_t p = b.at(2, 1);
  EXPECT_EQ(b.qc2[p], 0.0);
  // On the axis there is no point below, so qc2 is 0 and the upper coefficient is 4 * eps / h^2 =
  // 4 * 2 / 0.0625 = 128, with the diagonal balancing it.
  EXPECT_DOUBLE_EQ(b.qa2[p], 4.0 * 2.0 / (0.25 * 0.25));
  EXPECT_DOUBLE_EQ(b.qb2[p], -b.qa2[p]);
}

// In system 4 the column coordinate is theta, and column 1 sits at x0. 3.1415927f is the float
// nearest pi and is refused with -4. 3.1415925f, one float step below it, passes, so the test is
// on the exact values and not a tolerance.
TEST(Coefficients, SphereSurfacePolesAreRefusedExactly) {
  struct Case {
    float theta;
    int32_t status;
  } cases[] = {{0.0f, -4}, {3.1415927f, -4}, {3.1415925f, 0}};
  for (const auto& c : cases) {
    for (bool per_cell : {false, true}) {
      Block b(2, 2, 0.1f, c.theta, 0.0f);
      b.system = 4;
      b.map[b.at(2, 1)] = b.map[b.at(2, 2)] = 1;  // only column 1 is free
      // The capture takes what the routine writes to unit 81, so b.unit must name the same unit.
      // Both routines print the same two lines apart from their own name.
      UnitCapture out(81);
      b.unit = 81;
      per_cell ? b.di1() : b.dif();
      EXPECT_EQ(b.status, c.status) << c.theta;
      const std::vector<std::string> lines = out.lines();
      if (c.status == 0) {
        EXPECT_TRUE(lines.empty());
      } else {
        const std::string name = per_cell ? "p2ddi1" : "p2ddif";
        EXPECT_EQ(lines,
                  (std::vector<std::string>{
                      " " + name + ": Warning -- sin(theta) = 0 singularity is not implemented",
                      ftn::ListLine().str("        system = ").i(4).text()}));
      }
    }
  }
}

// Equal permittivity in every cell should make the per-cell routine agree with dif to a relative
// 1e-6 in all six systems. x0 = 0.7 and y0 = 0.3 keep every point away from an axis or pole.
TEST(Coefficients, EqualCellsGiveTheUniformCoefficients) {
  for (int32_t system : {1, 2, 3, 4, 5, 6}) {
    Block u(4, 4, 0.2f, 0.7f, 0.3f);
    Block c(4, 4, 0.2f, 0.7f, 0.3f);
    u.system = c.system = system;
    u.eps.assign(u.eps.size(), 2.5f);
    c.eps.assign(c.eps.size(), 2.5f);
    u.dif();
    c.di1();
    ASSERT_EQ(u.status, 0);
    ASSERT_EQ(c.status, 0);
    for (int j = 1; j <= 4; ++j) {
      for (int i = 1; i <= 4; ++i) {
        const size_t p = u.at(i, j);
        EXPECT_NEAR(c.qa1[p], u.qa1[p], 1e-6 * std::fabs(u.qa1[p])) << system;
        EXPECT_NEAR(c.qc1[p], u.qc1[p], 1e-6 * std::fabs(u.qc1[p])) << system;
        EXPECT_NEAR(c.qa2[p], u.qa2[p], 1e-6 * std::fabs(u.qa2[p])) << system;
        EXPECT_NEAR(c.qc2[p], u.qc2[p], 1e-6 * std::fabs(u.qc2[p])) << system;
        EXPECT_NEAR(c.eff[p], 2.5, 1e-6) << system;
      }
    }
  }
}

// System 9 is no valid system, yet status is 0. With no free point the system is never looked at,
// and each electrode just gets potentials[0] = 5 in its source, while the ghost point keeps 0.
TEST(Coefficients, AllElectrodeBlockNeverChecksTheSystem) {
  Block b(2, 2, 1.0f);
  b.system = 9;
  b.map.assign(b.map.size(), 1);
  b.dif();
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.source[b.at(2, 2)], 5.0f);
  EXPECT_EQ(b.source[b.at(0, 0)], 0.0f);
}

// The segment covers rows 1 to 3 of column 1 on side 1, with an electrode at (1, 2).
TEST(Neumann, LowColumnEdgeBecomesAHalfCellAndElectrodesStay) {
  Block b(3, 3, 0.5f);
  b.map[b.at(1, 2)] = 1;
  b.dif();
  const std::vector<double> qa1 = b.qa1, qc1 = b.qc1;
  int32_t first = 1, last = 3, line = 1, side = 1;
  p2dneu_(b.map.data(), b.dx.data(), b.dy.data(), &b.mx, &b.my, &b.unit, &b.system, &b.nsys, &first,
          &last, &line, &side, b.x.data(), b.y.data(), b.qa1.data(), b.qa2.data(), b.qb1.data(),
          b.qb2.data(), b.qc1.data(), b.qc2.data(), &b.status);
  EXPECT_EQ(b.status, 0);
  for (int j : {1, 3}) {
    // With h = 0.5 the free points go from 4 to 8 = 2/h^2. The missing outer neighbour is folded
    // into the inner one, and the diagonal is set to balance it.
    EXPECT_DOUBLE_EQ(b.qa1[b.at(1, j)], 2.0 * qa1[b.at(1, j)]);  // 2/hp^2
    EXPECT_EQ(b.qc1[b.at(1, j)], 0.0);
    EXPECT_EQ(b.qb1[b.at(1, j)], -b.qa1[b.at(1, j)]);
  }
  EXPECT_EQ(b.qa1[b.at(1, 2)], qa1[b.at(1, 2)]);  // electrode point untouched
  EXPECT_EQ(b.qb1[b.at(1, 2)], 1.0);

  UnitCapture out(82);
  // An unknown system 8 is refused with -10 and a two-line warning on the captured unit.
  int32_t bad = 8, unit = 82;
  p2dneu_(b.map.data(), b.dx.data(), b.dy.data(), &b.mx, &b.my, &unit, &bad, &b.nsys, &first, &last,
          &line, &side, b.x.data(), b.y.data(), b.qa1.data(), b.qa2.data(), b.qb1.data(),
          b.qb2.data(), b.qc1.data(), b.qc2.data(), &b.status);
  EXPECT_EQ(b.status, -10);
  EXPECT_EQ(out.lines(),
            (std::vector<std::string>{
                " p2dneu: Neuman boundary condition not implemented for this coordinate system",
                ftn::ListLine().str("        system = ").i(8).text()}));
}

// The arguments come in a/b pairs: mx, my, line and first, then last, the direction and the two
// arrays. first 2 > last 1 is an empty range, and direction 3 copies nothing, so b must stay all
// zero.
TEST(LineCopy, EmptyRangesAndOtherDirectionsCopyNothing) {
  const std::vector<double> a(20, 1.0);
  std::vector<double> b(20, 0.0);
  int32_t mx = 4, my = 3, line = 1, first = 2, last = 1, dir = 1;
  p2dpat_(&mx, &mx, &my, &my, &line, &line, &first, &first, &last, &dir, a.data(), b.data());
  last = 3;
  dir = 3;
  p2dpat_(&mx, &mx, &my, &my, &line, &line, &first, &first, &last, &dir, a.data(), b.data());
  EXPECT_EQ(b, std::vector<double>(20, 0.0));
  // dir 1: a line of constant j, shifted by first_b - first_a.
  int32_t first_b = 1;
  dir = 1;
  // Line j = 1 copies a(2..3) to b(1..2), two points as last - first_a + 1 = 2. With rows of 5
  // these land at b indices 6 and 7.
  p2dpat_(&mx, &mx, &my, &my, &line, &line, &first, &first_b, &last, &dir, a.data(), b.data());
  for (int k = 0; k < 20; ++k) EXPECT_EQ(b[static_cast<size_t>(k)], (k == 6 || k == 7) ? 1.0 : 0.0);
}

TEST(Field, LinearPotentialAndNeumannMirrors) {
  // phi = 3x + 2y with y = 0.25 j, so the field away from the edges is -grad phi = (-3, -2). The
  // column spacing 0.5 matches the step in x.
  const int32_t mx = 4, my = 3, row = mx + 1;
  std::vector<double> phi(static_cast<size_t>(row * (my + 1)));
  std::vector<float> dx(5, 0.5f), dy(4, 0.25f), x{-0.5f, 0.0f, 0.5f, 1.0f, 1.5f}, y(4, 0.0f);
  for (int j = 0; j <= my; ++j)
    for (int i = 0; i <= mx; ++i)
      phi[static_cast<size_t>(j * row + i)] = 3.0 * x[static_cast<size_t>(i)] + 2.0 * j * 0.25;
  std::vector<int32_t> map(phi.size(), 0);
  // Side -2 and side 5 both mirror the top row; side 1 the ghost column.
  std::vector<int32_t> neu{1, 2, 3, -2, 1, 3, 4, 3, 5, 1, 1, 3, 1, 1, 1, 2, 2, 1, 2, 1};
  int32_t nneu = 4, block = 1, system = 1, unit = -1, status = -7, mx_ = mx, my_ = my;
  std::vector<float> e1(phi.size(), 99.0f), e2(phi.size(), 99.0f);
  p2dfld_(&block, map.data(), dx.data(), dy.data(), &mx_, &my_, &nneu, neu.data(), phi.data(),
          &system, x.data(), y.data(), e1.data(), e2.data(), &unit, &status);
  ASSERT_EQ(status, 0);
  auto E1 = [&](int i, int j) { return e1[static_cast<size_t>(j * row + i)]; };
  auto E2 = [&](int i, int j) { return e2[static_cast<size_t>(j * row + i)]; };
  for (int j = 1; j <= my; ++j) {
    for (int i = 1; i < mx; ++i) EXPECT_FLOAT_EQ(E1(i, j), -3.0f);
    // Column mx has no right neighbour, so field1 there is 0. Each mirror copies the inner value
    // with its sign flipped, giving +3 and +2.
    EXPECT_EQ(E1(mx, j), 0.0f);
    EXPECT_FLOAT_EQ(E1(0, j), 3.0f);  // mirrored by the side-1 segment
  }
  for (int i = 1; i <= mx; ++i) {
    EXPECT_FLOAT_EQ(E2(i, 1), -2.0f);
    EXPECT_FLOAT_EQ(E2(i, my), 2.0f);  // mirrored by side -2 (i 1..2) and side 5 (i 3..4)
  }
  EXPECT_FLOAT_EQ(E2(2, 0), 2.0f);  // the side-2 segment covers i = 2 only
  EXPECT_EQ(E2(1, 0), 0.0f);
  EXPECT_EQ(E1(0, 0), 99.0f);  // ghost row of field1 is not written
}

// x(1) = 0 puts column 1 on r = 0 in the polar system 3. This fails even though every point is an
// electrode, unlike the coefficient routine.
TEST(Field, PolarColumnOnTheAxisFailsEvenWhenAllElectrodes) {
  const int32_t mx = 2, my = 2;
  std::vector<double> phi(9, 1.0);
  std::vector<float> dx(3, 0.5f), dy(3, 0.5f), x{-0.5f, 0.0f, 0.5f}, y(3, 0.0f);
  std::vector<int32_t> map(9, 1);
  std::vector<float> e1(9, 99.0f), e2(9, 99.0f);
  int32_t nneu = 0, block = 1, system = 3, unit = -1, status = -7, mx_ = mx, my_ = my;
  p2dfld_(&block, map.data(), dx.data(), dy.data(), &mx_, &my_, &nneu, nullptr, phi.data(), &system,
          x.data(), y.data(), e1.data(), e2.data(), &unit, &status);
  EXPECT_EQ(status, -2);
  // Index 4 is point (1, 1) with rows of 3. Constant phi gives a zero field wherever it is
  // written.
  EXPECT_EQ(e1[4], 0.0f);   // field1 is complete
  EXPECT_EQ(e2[4], 99.0f);  // field2 stops at the failing column
}

// Every column the field step refuses, with its status and warning; the
// columns before it are complete.
TEST(Field, RefusedColumnsGiveTheirStatusAndWarning) {
  // With rows of 4, e2[5] is point (1, 1) and e2[6] is point (2, 1), the column whose coordinate
  // each case sets.
  const std::string r_zero = " p2dfld: Warning -- r = 0 singularity is not implemented";
  const std::string sin_zero = " p2dfld: Warning -- sin(theta) = 0 singularity is not implemented";
  struct Case {
    int32_t system;
    float x;  // the second column's coordinate
    int32_t status;
    std::vector<std::string> lines;
  } cases[] = {
      {3, 0.0f, P2D_R_ZERO_POLAR, {r_zero}},
      {5, 0.0f, P2D_R_ZERO_SPHERE, {r_zero}},
      {6, -0.0f, P2D_R_ZERO_SPHERE, {r_zero}},
      {4, 1e-30f, P2D_SIN_ZERO, {sin_zero}},
      {4, 0.0f, P2D_SIN_ZERO, {sin_zero}},
      {2, 0.0f, 0, {}},
      {4, 3.1415927f, 0, {}},
      {7,
       0.5f,
       P2D_BAD_SYSTEM,
       {ftn::ListLine().str("p2dfld: Invalid coordinate system: ").i(7).text()}},
  };
  // One capture serves all the cases, so each lines() call is expected to return only the current
  // case's output.
  UnitCapture out(78);
  for (const Case& c : cases) {
    const int32_t mx = 3, my = 2;
    std::vector<double> phi(12, 1.0);
    std::vector<float> dx(4, 0.5f), dy(3, 0.5f), x{-0.5f, 0.5f, c.x, 1.0f}, y(3, 1.0f);
    std::vector<int32_t> map(12, 0);
    std::vector<float> e1(12, 99.0f), e2(12, 99.0f);
    int32_t nneu = 0, block = 1, system = c.system, unit = 78, status = -7, mx_ = mx, my_ = my;
    p2dfld_(&block, map.data(), dx.data(), dy.data(), &mx_, &my_, &nneu, nullptr, phi.data(),
            &system, x.data(), y.data(), e1.data(), e2.data(), &unit, &status);
    EXPECT_EQ(status, c.status) << c.system << " " << c.x;
    std::vector<std::string> want = c.lines;
    // Only the singularity warnings add the list-directed "system =" line. The invalid-system
    // message stands alone.
    if (!want.empty() && c.system != 7)
      want.push_back(ftn::ListLine().str("        system = ").i(c.system).text());
    EXPECT_EQ(out.lines(), want) << c.system << " " << c.x;
    // Column 1 is complete unless the system is refused there already.
    EXPECT_EQ(e2[5], c.system == 7 ? 99.0f : 0.0f) << c.system;
    EXPECT_EQ(e2[6], c.status == 0 ? 0.0f : 99.0f) << c.system;
  }
}

// The potential's copy to single precision rounds each value as a cast
// does, at every count (the values many at a time and the rest one by one).
TEST(Field, PotentialCopyRoundsEachValueAsACast) {
  // The values cover a tie at 1 + 2^-24, which rounds to even, and a value just above a tie, which
  // rounds up. They also cover overflow past the float maximum, underflow to zero or a subnormal,
  // both zeros, NaN and an infinity.
  const double values[] = {
      1.0 / 3.0, -0x1.000001p0, 0x1.0000010000001p0, 3.5e38,    -3.4028235e38, 1e-46, -1e-40,
      0.0,       -0.0,          std::nan(""),        -HUGE_VAL, 2.0e-38};
  const int32_t n = static_cast<int32_t>(std::size(values));
  for (int32_t count = 0; count <= n; ++count) {
    // One extra slot filled with 7.0 shows that nothing past count is written. memcmp compares
    // bits, so the sign of zero and the NaN pattern must match the cast too.
    std::vector<float> out(static_cast<size_t>(n) + 1, 7.0f), want = out;
    for (int32_t k = 0; k < count; ++k)
      want[static_cast<size_t>(k)] = static_cast<float>(values[k]);
    p2dphi_(out.data(), values, &count);
    EXPECT_EQ(std::memcmp(out.data(), want.data(), out.size() * sizeof(float)), 0) << count;
  }
}

TEST(Chains, BlocksFollowTheirLowSideNeighbours) {
  // Block 1 on the high side of block 2 in direction 1.
  Domain dom;
  dom.X = uniform(0.0, 1.0, 9);
  dom.Y = uniform(0.0, 1.0, 5);
  // Two blocks of 4 x 4 cells side by side in direction 1. The exact solution x + y is linear.
  dom.isplit = {0, 4, 8};
  dom.jsplit = {0, 4};
  dom.exact = [](double x, double y) { return x + y; };
  Solve sv = dom.build();
  sv.run();
  ASSERT_EQ(sv.status, 0);
  const auto& st = p2d::solver_state().driver;
  EXPECT_EQ(p2d::load_i32(sv.work(), st.qiord), 1);
  EXPECT_EQ(p2d::load_i32(sv.work(), st.qiord + 1), 2);
  // Both order lists read 1, 2 after the first run.
  EXPECT_EQ(p2d::load_i32(sv.work(), st.qjord), 1);  // no -2 entries: 1 to NB
  EXPECT_EQ(p2d::load_i32(sv.work(), st.qjord + 1), 2);
  // Renumbered: the high block first.
  std::swap(sv.c(1, 2), sv.c(2, 1));
  std::swap(sv.ss(1, 1, 2), sv.ss(1, 2, 1));
  sv.reset_outputs();
  sv.run();
  // After the swap, qiord must list block 2 before block 1.
  EXPECT_EQ(p2d::load_i32(sv.work(), st.qiord), 2);
  EXPECT_EQ(p2d::load_i32(sv.work(), st.qiord + 1), 1);
}

TEST(EntryPoint, WrongCountsTouchNothingAndThirtyNinePassThrough) {
  Solve sv;
  Domain dom;
  dom.X = uniform(0.0, 1.0, 5);
  dom.Y = uniform(0.0, 1.0, 5);
  dom.isplit = {0, 4};
  dom.jsplit = {0, 4};
  dom.exact = [](double x, double) { return 2.0 * x; };
  sv = dom.build();
  // The work array is sized to what the solver reports it needs, before the entry point gets the
  // raw argument vector.
  sv.size_work(sv.needed());
  // Both Neumann array slots point at a single integer.
  const int32_t* neu = &sv.unused;
  void* argv[40] = {sv.conn.data(),
                    sv.seam_start.data(),
                    sv.seam_end.data(),
                    &sv.n,
                    &sv.eps_mode,
                    &sv.unused,
                    &sv.unused,
                    &sv.s,
                    sv.map.data(),
                    &sv.tolerance,
                    sv.dx.data(),
                    sv.dy.data(),
                    sv.eps.data(),
                    sv.source.data(),
                    sv.mx.data(),
                    &sv.maxit,
                    sv.my.data(),
                    sv.off.data(),
                    sv.xoff.data(),
                    sv.yoff.data(),
                    &sv.unit,
                    &sv.lwork,
                    &sv.mwachs,
                    &sv.nb,
                    &sv.unused,
                    const_cast<int32_t*>(neu),
                    &sv.nneumann,
                    &sv.npatch,
                    const_cast<int32_t*>(neu),
                    sv.potentials.data(),
                    &sv.system,
                    sv.x.data(),
                    sv.y.data(),
                    sv.work(),
                    sv.field1.data(),
                    sv.field2.data(),
                    sv.phi.data(),
                    &sv.pass,
                    &sv.status,
                    nullptr};
  // 38 and 40 are both refused with a message carrying the count in width 5. Nothing is written:
  // status keeps -7 and phi[0] keeps its starting fill.
  for (int argc : {38, 40}) {
    idl_recorder::clear();
    p2d_sl_(argc, argv);
    EXPECT_EQ(idl_recorder::texts(),
              std::vector<std::string>{"P2D_SL: Error ARGC =" + ftn::I(argc, 5)});
    EXPECT_EQ(sv.status, -7);
    EXPECT_EQ(sv.phi[0], -12345.0f);
  }
  idl_recorder::clear();
  // With exactly 39 arguments the solve runs, makes no message and reproduces 2x to 1e-6.
  p2d_sl_(39, argv);
  EXPECT_TRUE(idl_recorder::texts().empty());
  EXPECT_EQ(sv.status, 0);
  EXPECT_NEAR(dom.max_error(sv), 0.0, 1e-6);
}

TEST(Constants, SevenValuesWhateverTheyHeld) {
  float a1 = -1.0f;
  int32_t a[6] = {-1, -1, -1, -1, -1, -1};
  // Every output starts at -1, so each must be overwritten with its fixed value.
  p2dinf_(&a1, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
  EXPECT_EQ(a1, 2.0f);
  EXPECT_EQ(std::vector<int32_t>(a, a + 6), (std::vector<int32_t>{110497, 4, 26, 5, 2, 3}));
  // The coefficients bound the work array of p2d.
  Solve sv;
  Domain dom;
  dom.X = uniform(0.0, 1.0, 6);
  dom.Y = uniform(0.0, 1.0, 4);
  dom.isplit = {0, 5};
  dom.jsplit = {0, 3};
  sv = dom.build();
  sv.eps_mode = 1;
  sv.shift = 1;
  // The last four integers are the work-size coefficients in n + 1, s, mwachs and a constant. With
  // eps_mode and shift both 1, the solver's needed size must equal that sum.
  EXPECT_EQ(sv.needed(), a[2] * (sv.n + 1) + a[3] * sv.s + a[4] * sv.mwachs + a[5]);
}

}  // namespace

namespace {

TEST(Permittivity, MirroredOntoNeumannSegmentsAtFreePointsOnly) {
  // 3 x 3 own points; eps(i, j) = 10 j + i.
  const int32_t mx = 3, my = 3, row = mx + 1;
  // Own points are 1..3 in each direction, and index 0 is the ghost line.
  std::vector<float> eps(16);
  for (int j = 0; j <= my; ++j)
    for (int i = 0; i <= mx; ++i) eps[static_cast<size_t>(j * row + i)] = 10.0f * j + i;
  std::vector<int32_t> map(16, 0);
  map[2 * row + 1] = 1;  // (1, 2) is an electrode
  auto apply = [&](int32_t first, int32_t last, int32_t line, int32_t side) {
    p2derm_(map.data(), &mx, &my, &first, &last, &line, &side, eps.data());
  };
  auto e = [&](int i, int j) { return eps[static_cast<size_t>(j * row + i)]; };
  apply(1, 3, 1, 1);  // low column edge: eps(0, k) = eps(1, k) where (1, k) is free
  EXPECT_EQ(e(0, 1), 11.0f);
  EXPECT_EQ(e(0, 2), 20.0f);  // electrode at (1, 2): unchanged
  EXPECT_EQ(e(0, 3), 31.0f);
  // The segment covers rows 1..2 only, so (3, 3) keeps 33.
  apply(1, 2, 3, -1);  // high column edge: eps(mx, k) = eps(mx-1, k)
  EXPECT_EQ(e(3, 1), 12.0f);
  EXPECT_EQ(e(3, 2), 22.0f);
  EXPECT_EQ(e(3, 3), 33.0f);
  // Row 0 takes row 1 over columns 2..3. (3, 1) already holds the mirrored 12, which shows the
  // order of the calls matters, and column 1 keeps 1.
  apply(2, 3, 1, 2);  // low row edge
  EXPECT_EQ(e(2, 0), 12.0f);
  EXPECT_EQ(e(3, 0), 12.0f);  // eps(3, 1) was mirrored to 12 above
  EXPECT_EQ(e(1, 0), 1.0f);
  // The map is checked at the line's own point. (1, 3) is free, so it takes 21 from the electrode
  // at (1, 2).
  apply(1, 3, 3, 0);  // high row edge
  EXPECT_EQ(e(1, 3), 21.0f);
}

TEST(Permittivity, OnlyAPositiveModeChangesTheCallersArray) {
  Domain dom;
  dom.X = uniform(0.0, 1.0, 5);
  dom.Y = uniform(0.0, 1.0, 5);
  dom.isplit = {0, 4};
  dom.jsplit = {0, 4};
  dom.exact = [](double x, double) { return x; };
  // Columns 0 and 4 are electrodes holding the exact potential x.
  dom.electrode = [](int gi, int) { return gi == 0 || gi == 4; };
  dom.cell_eps = [](double xc, double yc) { return static_cast<float>(1.0 + xc + 3.0 * yc); };
  // Both signs must solve with status 0. Only mode 1 may leave the mirrored ghost value in the
  // caller's eps, and mode -1 must leave the array bit for bit as it was.
  for (int32_t mode : {1, -1}) {
    Solve sv = dom.build();
    sv.eps_mode = mode;
    sv.add_neumann(1, 5, 1, 2, 1);
    const std::vector<float> before = sv.eps;
    sv.run();
    EXPECT_EQ(sv.status, 0) << mode;
    const size_t ghost = sv.point(1, 2, 0), first = sv.point(1, 2, 1);
    if (mode > 0) {
      EXPECT_EQ(sv.eps[ghost], before[first]);
    } else {
      EXPECT_EQ(sv.eps, before);
    }
  }
}

}  // namespace
