// Non-finite grids and overflowing solutions: a coordinate, spacing or
// coefficient that is not finite is refused before anything is written; a
// solution beyond single precision does not report success.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "grid.h"
#include "lib/p2d/solver.h"
#include "platform/fio/format.h"

namespace {

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::uniform;
using p2dtest::UnitCapture;

using Lines = std::vector<std::string>;

// Two plates, the first column at 0 V and the last at 1 V, the top and
// bottom rows held at the linear potential between them; one block of 6 x 6
// lines away from every axis, so that each system can solve it.
Domain plates(int system) {
  Domain dom;
  dom.system = system;
  dom.X = uniform(1.0, 1.5, 6);
  dom.Y = uniform(0.5, 1.0, 6);
  dom.isplit = {0, 5};
  dom.jsplit = {0, 5};
  dom.exact = [](double x, double) { return 2.0 * (x - 1.0); };
  return dom;
}

// A refused problem leaves every output, the source, the permittivity and
// the work array as they were.
void expect_refused(Solve& sv, int32_t status, const std::string& what) {
  const std::vector<float> source = sv.source, eps = sv.eps;
  sv.size_work(sv.needed() + 100);
  std::fill(sv.buffer.begin(), sv.buffer.end(), 3.0);
  const std::vector<double> work = sv.buffer;
  sv.run();
  EXPECT_EQ(sv.status, status) << what;
  EXPECT_EQ(sv.pass, -7) << what;
  for (size_t k = 0; k < sv.phi.size(); ++k) {
    ASSERT_EQ(sv.phi[k], -12345.0f) << what << " point " << k;
    ASSERT_EQ(sv.field1[k], -12345.0f) << what << " point " << k;
    ASSERT_EQ(sv.field2[k], -12345.0f) << what << " point " << k;
  }
  EXPECT_EQ(std::memcmp(sv.source.data(), source.data(), source.size() * sizeof(float)), 0) << what;
  EXPECT_EQ(std::memcmp(sv.eps.data(), eps.data(), eps.size() * sizeof(float)), 0) << what;
  EXPECT_EQ(sv.buffer, work) << what;
}

TEST(Finite, NonFiniteGridValuesTheSolveReadsAreRefused) {
  const float nan = NAN, inf = INFINITY;
  struct Case {
    int system;
    const char* what;
    std::function<void(Solve&)> spoil;
  } cases[] = {
      // Each system that takes the first coordinate in its formulas, and
      // each that takes the second.
      {3, "x[3] NaN", [&](Solve& s) { s.x[3] = nan; }},
      {3, "x[3] +inf", [&](Solve& s) { s.x[3] = inf; }},
      {6, "x[3] NaN", [&](Solve& s) { s.x[3] = nan; }},
      {6, "x[3] +inf", [&](Solve& s) { s.x[3] = inf; }},
      {4, "x[3] -inf", [&](Solve& s) { s.x[3] = -inf; }},
      {5, "x[2] NaN", [&](Solve& s) { s.x[2] = nan; }},
      {2, "y[3] NaN", [&](Solve& s) { s.y[3] = nan; }},
      {2, "y[3] +inf", [&](Solve& s) { s.y[3] = inf; }},
      {5, "y[3] NaN", [&](Solve& s) { s.y[3] = nan; }},
      {5, "y[4] -inf", [&](Solve& s) { s.y[4] = -inf; }},
      // The grid's extent, read in every system.
      {1, "x[1] NaN", [&](Solve& s) { s.x[1] = nan; }},
      {1, "x[mx] +inf", [&](Solve& s) { s.x[6] = inf; }},
      {1, "y[1] -inf", [&](Solve& s) { s.y[1] = -inf; }},
      {1, "y[my] NaN", [&](Solve& s) { s.y[6] = nan; }},
      // Spacings, ghost entries included; +inf used to give -98 and NaN -15.
      {1, "dx[2] +inf", [&](Solve& s) { s.dx[2] = inf; }},
      {1, "dx[2] NaN", [&](Solve& s) { s.dx[2] = nan; }},
      {1, "dx[0] +inf", [&](Solve& s) { s.dx[0] = inf; }},
      {3, "dy[4] +inf", [&](Solve& s) { s.dy[4] = inf; }},
      {1, "dy[0] NaN", [&](Solve& s) { s.dy[0] = nan; }},
  };
  for (const auto& c : cases) {
    Solve sv = plates(c.system).build();
    c.spoil(sv);
    expect_refused(sv, -20, "system " + std::to_string(c.system) + ", " + c.what);
  }
  // -inf is a spacing of 0 or less and keeps that status.
  Solve negative = plates(1).build();
  negative.dx[2] = -inf;
  expect_refused(negative, -15, "dx[2] -inf");
}

// A value the solve never reads stays unchecked: the result is the one
// without it, bit for bit.
TEST(Finite, CoordinatesTheSolveDoesNotReadAreNotChecked) {
  struct Case {
    int system;
    const char* what;
    std::function<void(Solve&)> spoil;
  } cases[] = {
      {1, "x[3] NaN", [](Solve& s) { s.x[3] = NAN; }},
      {1, "y[3] NaN", [](Solve& s) { s.y[3] = NAN; }},
      {3, "y[3] NaN", [](Solve& s) { s.y[3] = NAN; }},
      {6, "x[0] NaN", [](Solve& s) { s.x[0] = NAN; }},
      {5, "y[0] +inf", [](Solve& s) { s.y[0] = INFINITY; }},
  };
  for (const auto& c : cases) {
    Solve clean = plates(c.system).build();
    clean.run();
    ASSERT_EQ(clean.status, 0) << c.what;
    Solve sv = plates(c.system).build();
    c.spoil(sv);
    sv.run();
    EXPECT_EQ(sv.status, 0) << c.system << " " << c.what;
    EXPECT_EQ(std::memcmp(sv.phi.data(), clean.phi.data(), sv.phi.size() * sizeof(float)), 0)
        << c.system << " " << c.what;
  }
}

// A half cell narrower than the coordinate's rounding step: at r = 1.75 a
// spacing of 1e-8 leaves r + dr/2 == r in single precision, and the shell
// volume the coefficients divide by is 0.
Domain thin_shell(int system) {
  Domain dom = plates(system);
  dom.X = uniform(1.75, 1.75 + 5e-8, 6);
  return dom;
}

// The first column free and closed by a Neumann segment, its interval to
// the next column 1e-8 wide: the points' coefficients are finite (their
// other half cell is not empty), but the segment's factor divides by
// (r + dr/2)^3 - r^3 = 0.
Domain neumann_on_empty_half_cell() {
  Domain dom = plates(6);
  dom.X = {1.75, 1.75 + 1e-8, 2.0, 2.25, 2.5, 2.75};
  dom.electrode = [](int gi, int gj) { return gi == 5 || gj == 0 || gj == 5; };
  return dom;
}

TEST(Finite, CoefficientsThatAreNotFiniteAreRefused) {
  auto per_cell = [](Domain dom) {
    dom.cell_eps = [](double, double) { return 2.0f; };
    return dom;
  };
  auto neumann = [](Solve& s) {
    s.dx[0] = 0.25f;  // the ghost interval wide, so line 1 has a half cell
    s.add_neumann(2, 5, 1, 1, 1);
  };
  struct Case {
    const char* what;
    Domain dom;
    std::function<void(Solve&)> spoil;
  } cases[] = {
      {"thin shell, system 5", thin_shell(5), [](Solve&) {}},
      {"thin shell, system 6", thin_shell(6), [](Solve&) {}},
      {"thin shell per cell, system 5", per_cell(thin_shell(5)), [](Solve&) {}},
      {"thin shell per cell, system 6", per_cell(thin_shell(6)), [](Solve&) {}},
      {"Neumann factor", neumann_on_empty_half_cell(), neumann},
  };
  for (const auto& c : cases) {
    Solve sv = c.dom.build();
    c.spoil(sv);
    ASSERT_EQ(sv.x[1], sv.x[2]) << c.what;  // the coordinates do round together
    expect_refused(sv, -20, c.what);
  }
  // The same spacings in x-y have finite coefficients and solve (slowly).
  Solve flat = thin_shell(1).build();
  flat.maxit = 20;
  flat.run();
  EXPECT_GE(flat.status, 0);
  for (float v : flat.phi) EXPECT_TRUE(std::isfinite(v));
  // Without the segment the problem with the empty half cell solves.
  Solve open = neumann_on_empty_half_cell().build();
  open.dx[0] = 0.25f;
  open.maxit = 20;
  open.run();
  EXPECT_GE(open.status, 0);
}

// The warning names the point, and the array and the (i, j) of block 1.
Lines overflow_warning(int64_t point, const std::string& array, int i, int j) {
  return {" " + std::string(21, '*') + " WARNING from subroutine P2D " + std::string(21, '*'),
          "",
          "          Potential or field beyond single precision",
          "          First point: " + ftn::I(point, 10),
          "          In " + array + " of block" + ftn::I(1, 10) + " at i =" + ftn::I(i, 10) +
              ", j =" + ftn::I(j, 10),
          " " + std::string(71, '*'),
          "",
          ""};
}

// The plates 2 apart line from line.
Domain wide_plates() {
  Domain dom = plates(1);
  dom.X = uniform(0.0, 10.0, 6);
  dom.Y = uniform(0.0, 10.0, 6);
  return dom;
}

// Finite problems whose potential overflows single precision.
TEST(Finite, SolutionsBeyondSinglePrecisionDoNotReportSuccess) {
  struct Case {
    const char* what;
    int32_t maxit;
    std::function<Domain()> domain;
    std::function<void(Solve&)> load;
    bool potential_in_range = false;
  } cases[] = {
      {"source 1e28 at one point", 200, wide_plates,
       [](Solve& s) { s.source[s.point(1, 3, 3)] = 1e28f; }},
      {"source 1e28, pass limit", 1, wide_plates,
       [](Solve& s) { s.source[s.point(1, 3, 3)] = 1e28f; }},
      {"every spacing 1e20, source 1e-3", 200,
       [] {
         Domain dom = plates(1);
         dom.X = uniform(0.0, 5e20, 6);
         dom.Y = uniform(0.0, 5e20, 6);
         dom.exact = [](double, double) { return 0.0; };
         return dom;
       },
       [](Solve& s) {
         for (size_t k = 0; k < s.map.size(); ++k)
           if (s.map[k] == 0) s.source[k] = 1e-3f;
       }},
      // Potentials up to 3e38 between plates 0.5 apart: the potential is
      // in range, its gradient 6e38 is not.
      {"field beyond single precision", 200,
       [] {
         Domain dom = plates(1);
         dom.exact = [](double x, double) { return 6e38 * (x - 1.0); };
         return dom;
       },
       [](Solve&) {}, true},
      // The same across the rows, in the second component.
      {"second field component beyond single precision", 200,
       [] {
         Domain dom = plates(1);
         dom.exact = [](double, double y) { return 6e38 * (y - 0.5); };
         return dom;
       },
       [](Solve&) {}, true},
  };
  const char* const arrays[] = {"potential", "potential", "potential", "field1", "field2"};
  static_assert(std::size(arrays) == std::size(cases));
  for (const auto& c : cases) {
    UnitCapture out(77);
    Solve sv = c.domain().build();
    sv.maxit = c.maxit;
    sv.unit = 77;
    c.load(sv);
    sv.run();
    EXPECT_EQ(sv.status, -21) << c.what;
    // Every output is written, as for status 0.
    EXPECT_GE(sv.pass, 0) << c.what;
    int64_t first = -1;
    std::string array;
    for (size_t k = 0; k < sv.phi.size(); ++k) {
      EXPECT_NE(sv.phi[k], -12345.0f) << c.what;
      const char* bad = !std::isfinite(sv.phi[k])      ? "potential"
                        : !std::isfinite(sv.field1[k]) ? "field1"
                        : !std::isfinite(sv.field2[k]) ? "field2"
                                                       : nullptr;
      if (bad != nullptr && first < 0) {
        first = static_cast<int64_t>(k);
        array = bad;
      }
    }
    ASSERT_GE(first, 0) << c.what;
    EXPECT_EQ(array, arrays[&c - cases]) << c.what;
    const int row = sv.mx[0] + 1;
    if (c.potential_in_range) {
      for (float v : sv.phi) EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
    Lines want = overflow_warning(first, array, static_cast<int>(first % row),
                                  static_cast<int>(first / row));
    Lines got = out.lines();
    if (c.maxit == 1) {
      // The pass limit's warning comes first.
      ASSERT_GT(got.size(), want.size()) << c.what;
      got.erase(got.begin(), got.end() - static_cast<std::ptrdiff_t>(want.size()));
    }
    EXPECT_EQ(got, want) << c.what;
  }
  // A large source whose potential stays in range still converges.
  Solve fine = wide_plates().build();
  fine.source[fine.point(1, 3, 3)] = 1e24f;
  fine.run();
  EXPECT_EQ(fine.status, 0);
}

}  // namespace

namespace {

// The check settles the coefficients of a block whose values are tame line
// by line.  On grids at the edges of single precision (spacings, coordinates
// and permittivities from 1e-45 to 3e38, coordinates that do not follow their
// spacings, cells across a pole) it must give the status that forming every
// free point's coefficients gives.  P2D_CHECK_CASES sets the number of random
// grids (a sweep by hand); the suite takes a sample.
TEST(Finite, CoefficientCheckByLinesAgreesWithEveryPoint) {
  const char* env = std::getenv("P2D_CHECK_CASES");
  const int cases = env != nullptr ? std::atoi(env) : 3000;
  std::mt19937 rng(20261216);
  auto pick = [&](std::initializer_list<float> v) {
    return *(v.begin() + std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng));
  };
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  // Values out of the tame range, and tame ones whose differences cancel:
  // half cells that round to nothing at r = 2^19, centroids and half-cell
  // radii at 0, cells across the poles.
  const std::initializer_list<float> wild_spacings = {
      1e-7f, 1e-8f, 1e-20f, 1e-30f, 1e-38f, 1e-40f, 1e-45f, 0x1p21f, 1e10f, 1e20f, 1e30f, 3e38f};
  const std::initializer_list<float> tame_spacings = {1.0f,     0.5f,  0.1f,    2.0f,    0x1p-20f,
                                                      0x1p-19f, 1e-6f, 0x1p19f, 0x1p20f, 3.0f};
  const std::initializer_list<float> wild_starts = {1e-8f, 1e20f, 0x1p21f, -0x1p21f, 1e-30f};
  const std::initializer_list<float> tame_starts = {
      0.0f,     1.0f,    1.75f,    -1.0f,      3.1415925f, 3.1415927f, 1.5707964f,
      0x1p-20f, 0x1p19f, -0x1p19f, 0x1p20f,    -0.5f,      0.25f,      -0.25f,
      -0.05f,   0.05f,   1e5f,     3.0415926f, 6.2831855f};
  const std::initializer_list<float> wild_eps = {1e-30f, 1e30f, 3e38f, 1e-40f, 0x1p21f, 0x1p-21f};
  const std::initializer_list<float> tame_eps = {1.0f, 2.0f, 7.5f, 0x1p-20f, 0x1p20f};
  int refused = 0, by_lines = 0, solvable = 0, refused_by_lines = 0;
  for (int c = 0; c < cases; ++c) {
    Domain dom = plates(1 + static_cast<int>(rng() % 6));
    const int nx = 3 + static_cast<int>(rng() % 6), ny = 3 + static_cast<int>(rng() % 6);
    dom.X = uniform(0.0, 1.0, nx);
    dom.Y = uniform(0.0, 1.0, ny);
    dom.isplit = {0, nx - 1};
    dom.jsplit = {0, ny - 1};
    if (chance(0.5)) dom.cell_eps = [](double, double) { return 1.0f; };
    Solve sv = dom.build();
    const double wild = chance(0.3) ? 0.1 : 0.0;
    auto spacing = [&] { return chance(wild) ? pick(wild_spacings) : pick(tame_spacings); };
    auto start = [&] { return chance(wild) ? pick(wild_starts) : pick(tame_starts); };
    const float h = spacing(), k = spacing();
    for (float& v : sv.dx) v = chance(0.85) ? h : spacing();
    for (float& v : sv.dy) v = chance(0.85) ? k : spacing();
    const float x0 = start(), y0 = start();
    for (size_t i = 0; i < sv.x.size(); ++i)
      sv.x[i] = chance(0.9) ? x0 + static_cast<float>(i) * h : start();
    for (size_t j = 0; j < sv.y.size(); ++j)
      sv.y[j] = chance(0.9) ? y0 + static_cast<float>(j) * k : start();
    for (float& e : sv.eps) e = chance(wild) ? pick(wild_eps) : pick(tame_eps);
    // Some electrodes inside, some boundary points free.
    for (int j = 1; j <= sv.my[0]; ++j)
      for (int i = 1; i <= sv.mx[0]; ++i)
        if (chance(0.1)) sv.map[sv.point(1, i, j)] = sv.map[sv.point(1, i, j)] != 0 ? 0 : 1;
    const p2d::Problem problem{sv.conn.data(),
                               sv.seam_start.data(),
                               sv.seam_end.data(),
                               sv.n,
                               sv.s,
                               sv.nb,
                               sv.map.data(),
                               sv.dx.data(),
                               sv.dy.data(),
                               sv.mx.data(),
                               sv.my.data(),
                               sv.off.data(),
                               sv.xoff.data(),
                               sv.yoff.data(),
                               nullptr,
                               0,
                               nullptr,
                               0,
                               sv.system,
                               sv.x.data(),
                               sv.y.data(),
                               sv.eps_mode,
                               sv.eps.data(),
                               sv.source.data(),
                               sv.potentials.data()};
    p2d::CheckBlock& st = p2d::solver_state().check;
    const int32_t lines = p2d::check_problem(problem);
    const bool by_lines_here = st.blocks_by_lines > 0;
    by_lines += st.blocks_by_lines;
    st.by_lines = false;
    const int32_t points = p2d::check_problem(problem);
    st.by_lines = true;
    ASSERT_EQ(lines, points) << "case " << c << ", system " << sv.system << ", eps_mode "
                             << sv.eps_mode;
    refused += lines == -20;
    refused_by_lines += lines == -20 && by_lines_here;
    solvable += lines == 0;
  }
  // Both outcomes are met, most grids are settled line by line.
  EXPECT_GT(refused, cases / 50);
  EXPECT_GT(solvable, cases / 10);
  EXPECT_GT(by_lines, cases / 5);
  EXPECT_GT(refused_by_lines, cases / 100);
  std::printf(
      "%d grids: %d refused with -20 (%d of them settled line by line), %d solvable, %d "
      "settled line by line\n",
      cases, refused, refused_by_lines, solvable, by_lines);
}

}  // namespace
