// Statuses and warnings of the driver, the set-up and the iteration: the
// work-array size, the Wachspress table, the pass limit, bad coordinate
// systems, and the layouts refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid.h"
#include "idl_recorder.h"
#include "lib/p2d/solver.h"
#include "platform/fio/format.h"
#include "problems.h"

namespace {

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::uniform;
using p2dtest::UnitCapture;

using Lines = std::vector<std::string>;

const std::string kStars71 = " " + std::string(71, '*');

// Two blocks side by side, 9 x 7 lines, quadratic potential.
Domain two_blocks() {
  Domain dom;
  dom.X = uniform(0.0, 1.0, 9);
  dom.Y = uniform(0.0, 0.75, 7);
  dom.isplit = {0, 4, 8};
  dom.jsplit = {0, 6};
  dom.exact = [](double x, double y) { return x * x - y * y; };
  return dom;
}

TEST(WorkArray, ExactSizeIsAcceptedAndOneWordLessIsRefused) {
  Solve sv = two_blocks().build();
  const int32_t needed = sv.needed();
  // M = 2 x 6 x 8 = 96 points, S = 2, mwachs = 40.
  EXPECT_EQ(needed, 24 * 96 + 2 * 41 + 5 * 2);
  sv.size_work(needed);
  sv.run();
  EXPECT_EQ(sv.status, 0);

  UnitCapture out(71);
  Solve short_one = two_blocks().build();
  const std::vector<float> source = short_one.source;
  short_one.unit = 71;
  short_one.size_work(needed - 1);
  std::vector<float> words(short_one.work(), short_one.work() + needed - 1);
  for (auto& w : words) w = 7.0f;
  std::copy(words.begin(), words.end(), short_one.work());
  short_one.run();
  EXPECT_EQ(short_one.status, -99);
  EXPECT_EQ(short_one.pass, -7);
  EXPECT_EQ(short_one.phi[0], -12345.0f);
  EXPECT_EQ(short_one.source, source);
  EXPECT_TRUE(std::equal(words.begin(), words.end(), short_one.work()));
  const Lines expected = {
      " " + std::string(21, '*') + " WARNING from subroutine P2D " + std::string(21, '*'),
      "",
      "          Insufficient working space provided by calling routine",
      "          Needed:          2396",
      "          Provided:        2395",
      kStars71,
      "",
      ""};
  EXPECT_EQ(out.lines(), expected);
}

TEST(WorkArray, AlignmentAndPermittivityModeChangeTheSize) {
  Solve aligned = two_blocks().build();
  Solve odd = two_blocks().build();
  odd.shift = 1;  // 4 modulo 8
  EXPECT_EQ(odd.needed(), aligned.needed() + 1);
  odd.size_work(aligned.needed());
  odd.run();
  EXPECT_EQ(odd.status, -99);
  odd.status = 0;
  odd.size_work(aligned.needed() + 1);
  odd.reset_outputs();
  odd.run();
  EXPECT_EQ(odd.status, 0);

  Solve per_cell = two_blocks().build();
  per_cell.eps.assign(static_cast<size_t>(per_cell.n) + 1, 1.0f);
  per_cell.eps_mode = -1;
  const int32_t m = per_cell.n + 1;
  EXPECT_EQ(per_cell.needed(), aligned.needed() + 2 * m);
  per_cell.size_work(aligned.needed() + 2 * m - 1);
  per_cell.run();
  EXPECT_EQ(per_cell.status, -99);
  per_cell.size_work(aligned.needed() + 2 * m);
  per_cell.reset_outputs();
  per_cell.run();
  EXPECT_EQ(per_cell.status, 0);
  // Per-cell permittivity of 1 everywhere solves the same problem.
  aligned.run();
  for (size_t k = 0; k < aligned.phi.size(); ++k)
    EXPECT_NEAR(per_cell.phi[k], aligned.phi[k], 1e-6);
}

TEST(Wachspress, TableOneShortIsRefusedWithTheNeededCount) {
  Solve probe = two_blocks().build();
  probe.run();
  ASSERT_EQ(probe.status, 0);
  const int32_t j = p2d::solver_state().driver.nwachs;
  ASSERT_GE(j, 2);

  UnitCapture out(72);
  Solve sv = two_blocks().build();
  sv.mwachs = j - 1;
  sv.unit = 72;
  sv.run();
  EXPECT_EQ(sv.status, -98);
  EXPECT_EQ(sv.phi[0], -12345.0f);
  const Lines expected = {
      " " + std::string(20, '*') + " WARNING from subroutine P2DINI " + std::string(19, '*'),
      "",
      "          Wachspress iteration parameter dimensioning is inadequate",
      "",
      "          Parameter  mwachs needs to be at least " + ftn::I(j, 8),
      "          Its current value is " + ftn::I(j - 1, 8),
      "",
      kStars71,
      "",
      ""};
  EXPECT_EQ(out.lines(), expected);

  Solve exact = two_blocks().build();
  exact.mwachs = j;
  exact.run();
  EXPECT_EQ(exact.status, 0);
}

TEST(Wachspress, ThreeByThreeGridGivesOnePairOfHalves) {
  Domain dom;
  dom.X = uniform(0.0, 2.0, 3);
  dom.Y = uniform(0.0, 2.0, 3);
  dom.isplit = {0, 2};
  dom.jsplit = {0, 2};
  Solve sv = dom.build();
  sv.run();
  ASSERT_EQ(sv.status, 0);
  const auto& st = p2d::solver_state();
  EXPECT_EQ(st.driver.nwachs, 1);
  EXPECT_DOUBLE_EQ(st.setup.ratio, 2.0);
  double p[2];
  std::memcpy(p, sv.work() + st.driver.qwachs, sizeof p);
  EXPECT_NEAR(p[0], 0.5, 1e-15);
  EXPECT_NEAR(p[1], 0.5, 1e-15);
}

TEST(Wachspress, GridBelowTwoSpacingsClampsTheCount) {
  // Two by two free points, ghost potential 0 all round: R = 1 would give a
  // count of -40; one pair of parameters is used instead.
  Domain dom;
  dom.X = uniform(1.0, 2.0, 2);
  dom.Y = uniform(1.0, 2.0, 2);
  dom.isplit = {0, 1};
  dom.jsplit = {0, 1};
  dom.electrode = [](int, int) { return false; };
  dom.lap = [](double, double) { return -2.0; };
  Solve sv = dom.build();
  sv.mwachs = 0;
  sv.run();
  EXPECT_EQ(sv.status, -98);
  EXPECT_EQ(p2d::solver_state().driver.nwachs, 1);
  EXPECT_DOUBLE_EQ(p2d::solver_state().setup.ratio, 1.0);
  Solve ok = dom.build();
  ok.mwachs = 1;
  ok.maxit = 400;
  ok.run();
  ASSERT_EQ(ok.status, 0);
  // -2 phi(i) + phi(i+1) per direction with zero beyond: phi = 1 everywhere.
  // Both shifts are half the scale, so no pass stands still.
  double p[2];
  std::memcpy(p, ok.work() + p2d::solver_state().driver.qwachs, sizeof p);
  EXPECT_NEAR(p[0], 0.5, 1e-15);
  EXPECT_NEAR(p[1], 0.5, 1e-15);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 2; ++i) EXPECT_NEAR(ok.phi[ok.point(1, i, j)], 1.0, 1e-6);
}

// One block of m x m own points, own spacing `own` and ghost spacings
// `ghost` (elements i = 0 and i = m) in both directions; column i = 1 held
// at electrode 1 = 1 V, zero normal derivative on the other three sides.
// Every potential of the solution is 1.
Solve held_column(int m, float own, float ghost) {
  Solve sv;
  sv.s = sv.nb = 1;
  sv.mx = {m};
  sv.my = {m};
  sv.off = {0};
  sv.xoff = {1};
  sv.yoff = {1};
  sv.n = (m + 1) * (m + 1) - 1;
  float at = -ghost;
  for (int i = 0; i <= m; ++i) {
    const float h = i == 0 || i == m ? ghost : own;
    sv.dx.push_back(h);
    sv.x.push_back(at);
    at += h;
  }
  sv.dy = sv.dx;
  sv.y = sv.x;
  sv.map.assign(static_cast<size_t>(sv.n) + 1, 0);
  for (int j = 1; j <= m; ++j) sv.map[sv.point(1, 1, j)] = 1;
  sv.source.assign(static_cast<size_t>(sv.n) + 1, 0.0f);
  sv.eps = {1.0f};
  sv.potentials = {1.0f};
  sv.conn = {0};
  sv.seam_start = {0, 0};
  sv.seam_end = {0, 0};
  sv.add_neumann(1, m, m, -1, 1);
  sv.add_neumann(1, m, 1, 2, 1);
  sv.add_neumann(1, m, m, -2, 1);
  sv.tolerance = 1e-8f;
  sv.maxit = 2000;
  sv.mwachs = 1;
  sv.reset_outputs();
  return sv;
}

TEST(Wachspress, GridsOneIntervalAcrossConvergeInAFewPasses) {
  struct Case {
    const char* what;
    float own, ghost;
    int32_t eps_mode;
    double ratio, scale;
  } cases[] = {
      // The own interval, not the shorter ghost spacing, sets the scale.
      {"own 0.75, ghosts 0.5", 0.75f, 0.5f, 0, 1.5, (2.0 / 0.75) * (2.0 / 0.75)},
      {"per cell", 0.75f, 0.5f, 1, 1.5, (2.0 / 0.75) * (2.0 / 0.75)},
      {"R = 1", 1.0f, 1.0f, 0, 1.0, 4.0},
      {"ghosts wider", 0.3f, 1.0f, 0, 1.0, (2.0 / 0.3f) * (2.0 / 0.3f)},
  };
  for (const auto& c : cases) {
    Solve sv = held_column(2, c.own, c.ghost);
    if (c.eps_mode != 0) {
      sv.eps_mode = c.eps_mode;
      sv.eps.assign(static_cast<size_t>(sv.n) + 1, 1.0f);
    }
    sv.run();
    EXPECT_EQ(sv.status, 0) << c.what;
    EXPECT_LE(sv.pass, 5) << c.what;
    const auto& st = p2d::solver_state();
    EXPECT_EQ(st.driver.nwachs, 1) << c.what;
    EXPECT_NEAR(st.setup.ratio, c.ratio, 1e-6) << c.what;
    EXPECT_NEAR(st.driver.shift_scale, c.scale, 1e-5 * c.scale) << c.what;
    // One shift, exactly half the scale, for every pass.
    double p[2];
    std::memcpy(p, sv.work() + st.driver.qwachs, sizeof p);
    EXPECT_EQ(p[0], 0.5) << c.what;
    EXPECT_EQ(p[1], 0.5) << c.what;
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 2; ++i) EXPECT_NEAR(sv.phi[sv.point(1, i, j)], 1.0, 1e-6) << c.what;
  }
}

TEST(Wachspress, GridsTwoIntervalsAcrossKeepTheirParameters) {
  // R = 2: theta = pi/4, J = 1, p(0) = cos^2 and p(1) = sin^2 as computed.
  Solve sv = held_column(3, 1.0f, 1.0f);
  sv.run();
  EXPECT_EQ(sv.status, 0);
  EXPECT_EQ(sv.pass, 63);
  const auto& st = p2d::solver_state();
  EXPECT_EQ(st.driver.nwachs, 1);
  EXPECT_EQ(st.setup.ratio, 2.0);
  EXPECT_EQ(st.driver.shift_scale, 4.0);
  const double theta = 1.570796326794897 / 2.0;
  double p[2];
  std::memcpy(p, sv.work() + st.driver.qwachs, sizeof p);
  EXPECT_EQ(p[0], std::cos(theta) * std::cos(theta));
  EXPECT_EQ(p[1], std::sin(theta) * std::sin(theta));
  EXPECT_NE(p[0], p[1]);
}

TEST(PassLimit, StatusOneStillFillsEveryOutput) {
  UnitCapture out(73);
  Solve sv = two_blocks().build();
  sv.maxit = 4;
  sv.unit = 73;
  sv.run();
  EXPECT_EQ(sv.status, 1);
  EXPECT_EQ(sv.pass, 4);
  const auto& it = p2d::solver_state().slv;
  for (size_t k = 0; k < sv.phi.size(); ++k) {
    EXPECT_NE(sv.phi[k], -12345.0f);
  }
  EXPECT_NE(sv.field1[sv.point(1, 2, 2)], -12345.0f);
  EXPECT_NE(sv.field2[sv.point(2, 2, 2)], -12345.0f);
  const Lines lines = out.lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0],
            " " + std::string(20, '*') + " WARNING from subroutine P2DSLV " + std::string(19, '*'));
  EXPECT_EQ(lines[2], "       POISSON solve did not converge after          4 iterations");
  EXPECT_EQ(lines[4], "       The ratio of the error (" + p2d::scaled_e(it.errmax, 10, 3) +
                          ") to the range (" + p2d::scaled_e(it.phimax - it.phimin, 10, 3) + ")");
  EXPECT_GT(it.errmax, 0.0);
  EXPECT_EQ(lines[5], "       is greater than the specified convergence criterion");
  EXPECT_EQ(lines[6], "       ( 1.000E-09)");
  EXPECT_EQ(lines[8], kStars71);
}

TEST(PassLimit, FewPassesShowZeroMeasuresAndANegativeLimitMakesNone) {
  struct Case {
    int32_t maxit, pass;
  } cases[] = {{0, 0}, {2, 2}, {-1, -1}, {-5, -1}};
  for (const auto& c : cases) {
    // A pass limit reached before the first test must not show the
    // measures of an earlier solve.
    Solve earlier = two_blocks().build();
    earlier.maxit = 5;
    earlier.run();
    UnitCapture out(74);
    Solve sv = two_blocks().build();
    sv.maxit = c.maxit;
    sv.unit = 74;
    sv.run();
    EXPECT_EQ(sv.status, 1);
    EXPECT_EQ(sv.pass, c.pass);
    EXPECT_NE(sv.field1[sv.point(1, 2, 2)], -12345.0f);
    EXPECT_NE(sv.phi[sv.point(1, 2, 2)], -12345.0f);
    const Lines lines = out.lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[2],
              "       POISSON solve did not converge after " + ftn::I(c.maxit, 10) + " iterations");
    EXPECT_EQ(lines[4], "       The ratio of the error ( 0.000E+00) to the range ( 0.000E+00)");
  }
}

TEST(PassLimit, ZeroPotentialConvergesAtPassThree) {
  Domain dom = two_blocks();
  dom.exact = [](double, double) { return 0.0; };
  Solve sv = dom.build();
  sv.run();
  EXPECT_EQ(sv.status, 0);
  EXPECT_EQ(sv.pass, 3);
}

TEST(PassLimit, NegativeUnitSuppressesEveryWarning) {
  // Unit 6 would print; -1 prints nothing but gives the same statuses.
  testing::internal::CaptureStdout();
  Solve quiet = two_blocks().build();
  quiet.maxit = 1;
  quiet.unit = -1;
  quiet.run();
  Solve short_one = two_blocks().build();
  short_one.size_work(10);
  short_one.run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(short_one.status, -99);

  testing::internal::CaptureStdout();
  Solve loud = two_blocks().build();
  loud.maxit = 1;
  loud.unit = 6;
  loud.run();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("POISSON solve did not converge"),
            std::string::npos);
  EXPECT_EQ(loud.status, 1);
}

TEST(CoordinateSystem, InvalidSystemFromTheSetUpAndFromTheFieldStep) {
  UnitCapture out(75);
  Solve sv = two_blocks().build();
  sv.system = 7;
  sv.unit = 75;
  sv.run();
  EXPECT_EQ(sv.status, -1);
  EXPECT_EQ(sv.phi[0], -12345.0f);
  const Lines expected = {" " + std::string(27, '*') + " p2ddif: WARNING " + std::string(27, '*'),
                          "",
                          "          Requested coordinate system #  7 is not valid",
                          "          Systems 1 through  6 are valid ",
                          "",
                          kStars71,
                          "",
                          ""};
  EXPECT_EQ(out.lines(), expected);

  // An all-electrode grid passes the set-up; the field step refuses it.
  Domain dom = two_blocks();
  dom.electrode = [](int, int) { return true; };
  Solve all = dom.build();
  all.system = 0;
  all.unit = 75;
  all.run();
  EXPECT_EQ(all.status, -1);
  EXPECT_EQ(all.phi[all.point(1, 1, 1)], -12345.0f);
  EXPECT_EQ(out.lines(),
            Lines{ftn::ListLine().str("p2dfld: Invalid coordinate system: ").i(0).text()});
}

// A refused problem leaves every output, the source and the work array as
// they were.
void expect_refused(Solve& sv, int32_t status, const char* what) {
  const std::vector<float> source = sv.source;
  const std::vector<float> eps = sv.eps;
  sv.size_work(sv.needed() + 100);
  std::fill(sv.buffer.begin(), sv.buffer.end(), 3.0);
  const std::vector<double> work = sv.buffer;
  sv.run();
  EXPECT_EQ(sv.status, status) << what;
  EXPECT_EQ(sv.pass, -7) << what;
  EXPECT_EQ(sv.phi[0], -12345.0f) << what;
  EXPECT_EQ(sv.field1[0], -12345.0f) << what;
  EXPECT_EQ(std::memcmp(sv.source.data(), source.data(), source.size() * sizeof(float)), 0) << what;
  EXPECT_EQ(std::memcmp(sv.eps.data(), eps.data(), eps.size() * sizeof(float)), 0) << what;
  EXPECT_EQ(sv.buffer, work) << what;
}

// Each layout the solver refuses before writing anything.
TEST(Refusals, BadLayoutsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    int32_t status;
    std::function<void(Solve&)> spoil;
  } cases[] = {
      {"no block", -11, [](Solve& s) { s.nb = 0; }},
      {"more blocks than S", -12, [](Solve& s) { s.s = 1; }},
      {"one point across", -13, [](Solve& s) { s.my[1] = 1; }},
      {"block beyond N", -14, [](Solve& s) { s.off[1] += 1; }},
      {"negative offset", -14, [](Solve& s) { s.off[0] = -1; }},
      {"first spacing element 0", -14, [](Solve& s) { s.xoff[0] = 0; }},
      {"negative spacing element", -14, [](Solve& s) { s.xoff[1] = -1; }},
      {"first second-direction element 0", -14, [](Solve& s) { s.yoff[1] = 0; }},
      {"zero spacing", -15, [](Solve& s) { s.dx[3] = 0.0f; }},
      {"negative ghost spacing", -15, [](Solve& s) { s.dy[s.yoff[1] - 1] = -0.1f; }},
      {"block joined to itself", -16, [](Solve& s) { s.c(2, 2) = 1; }},
      {"cycle", -16, [](Solve& s) { s.c(1, 2) = -1; }},
      {"Neumann side 3", -17, [](Solve& s) { s.add_neumann(1, 3, 1, 3, 1); }},
      {"connectivity code 3", -18, [](Solve& s) { s.c(1, 2) = 3; }},
      {"seam line beyond the block", -18, [](Solve& s) { s.ss(1, 1, 2) = 6; }},
      {"seam line 0", -18, [](Solve& s) { s.ss(1, 2, 1) = 0; }},
      {"seam range beyond", -18, [](Solve& s) { s.se(2, 1, 2) = 8; }},
      {"Neumann block 3", -18, [](Solve& s) { s.add_neumann(1, 3, 1, 2, 3); }},
      {"Neumann range beyond", -18, [](Solve& s) { s.add_neumann(1, 6, 1, 2, 1); }},
      {"Neumann line 0", -18, [](Solve& s) { s.add_neumann(1, 3, 0, 1, 1); }},
      {"patch direction 0", -18,
       [](Solve& s) {
         s.patches = {1, 5, 1, 2, 1, 1, 5, 7, 0, 1};
         s.npatch = 1;
       }},
      {"patch beyond", -18,
       [](Solve& s) {
         s.patches = {1, 5, 1, 2, 1, 1, 6, 7, 2, 1};
         s.npatch = 1;
       }},
      {"negative electrode", -18, [](Solve& s) { s.map[s.point(1, 1, 1)] = -1; }},
  };
  for (const auto& c : cases) {
    Solve sv = two_blocks().build();
    c.spoil(sv);
    expect_refused(sv, c.status, c.what);
  }
}

// Values that would give NaN potentials reported as converged, or a change
// test no pass can meet.
TEST(Refusals, ValuesThatCannotGiveAFiniteSolutionAreRefused) {
  const float nan = NAN, inf = INFINITY;
  // Per-cell permittivity of 1 everywhere, one value spoilt.
  auto per_cell = [](Solve& s, int32_t mode, size_t point, float value) {
    s.eps_mode = mode;
    s.eps.assign(static_cast<size_t>(s.n) + 1, 1.0f);
    s.eps[point] = value;
  };
  struct Case {
    const char* what;
    std::function<void(Solve&)> spoil;
  } cases[] = {
      {"uniform permittivity 0", [](Solve& s) { s.eps[0] = 0.0f; }},
      {"uniform permittivity -0", [](Solve& s) { s.eps[0] = -0.0f; }},
      {"uniform permittivity negative", [](Solve& s) { s.eps[0] = -2.0f; }},
      {"uniform permittivity NaN", [&](Solve& s) { s.eps[0] = nan; }},
      {"uniform permittivity infinite", [&](Solve& s) { s.eps[0] = inf; }},
      {"cell permittivity NaN", [&](Solve& s) { per_cell(s, 1, s.point(1, 2, 3), nan); }},
      {"cell permittivity 0 on a ghost line",
       [&](Solve& s) { per_cell(s, -1, s.point(2, 0, 4), 0.0f); }},
      {"cell permittivity infinite on the last line",
       [&](Solve& s) { per_cell(s, 1, s.point(2, 5, 7), inf); }},
      {"source NaN", [&](Solve& s) { s.source[s.point(1, 3, 3)] = nan; }},
      {"source infinite", [&](Solve& s) { s.source[s.point(2, 2, 5)] = -inf; }},
      {"electrode potential infinite", [&](Solve& s) { s.potentials[0] = inf; }},
      {"electrode potential NaN", [&](Solve& s) { s.potentials.back() = nan; }},
      {"tolerance NaN", [&](Solve& s) { s.tolerance = nan; }},
      {"tolerance infinite", [&](Solve& s) { s.tolerance = inf; }},
      {"tolerance negative", [](Solve& s) { s.tolerance = -1e-6f; }},
  };
  for (const auto& c : cases) {
    Solve sv = two_blocks().build();
    c.spoil(sv);
    expect_refused(sv, -20, c.what);
  }

  // Values the solve never reads are not checked: the source at an
  // electrode point (overwritten by its potential) and a potential no
  // point uses.  A tolerance of 0 is a demand, not an error.
  Solve unread = two_blocks().build();
  unread.source[unread.point(1, 1, 1)] = nan;
  unread.potentials.push_back(nan);
  unread.run();
  EXPECT_EQ(unread.status, 0);
  Solve zero = two_blocks().build();
  zero.tolerance = 0.0f;
  zero.maxit = 5;
  zero.run();
  EXPECT_EQ(zero.status, 1);
}

// Polar annulus 0 <= r <= 1 whose inner column sits on the axis.
Domain polar_from_axis() {
  Domain dom;
  dom.system = 3;
  dom.X = uniform(0.0, 1.0, 9);
  dom.Y = uniform(0.0, 1.0, 9);
  dom.isplit = {0, 8};
  dom.jsplit = {0, 8};
  return dom;
}

TEST(Refusals, ColumnTheFieldStepWouldRejectAfterTheIteration) {
  // The column r = 0 made of electrodes passes the coefficient step.
  Solve sv = polar_from_axis().build();
  sv.run();
  EXPECT_EQ(sv.status, -19);
  EXPECT_EQ(sv.phi[0], -12345.0f);

  // With a free point at r = 0 the set-up refuses it with its own status.
  Domain dom = polar_from_axis();
  dom.electrode = [](int gi, int gj) { return gi == 8 || gj == 0 || gj == 8; };
  UnitCapture out(76);
  Solve free_axis = dom.build();
  free_axis.unit = 76;
  free_axis.run();
  EXPECT_EQ(free_axis.status, -2);
  EXPECT_EQ(out.lines(), (Lines{" p2ddif: Warning -- r = 0 singularity is not implemented",
                                ftn::ListLine().str("        system = ").i(3).text()}));

  // System 4: a polar angle too small for the field step but not 0.
  Domain sphere;
  sphere.system = 4;
  sphere.X = {1e-30, 0.5, 1.0, 1.5};
  sphere.Y = uniform(0.0, 1.0, 4);
  sphere.isplit = {0, 3};
  sphere.jsplit = {0, 3};
  sphere.electrode = [](int gi, int) { return gi == 3; };
  Solve tiny = sphere.build();
  tiny.run();
  EXPECT_EQ(tiny.status, -19);
}

}  // namespace

namespace {

// Plates at x = 0 (0 V) and at the last line (100 V), the top and bottom
// rows free with a zero normal derivative: the discrete solution is linear
// in x whatever the spacings.
Solve plates_between(std::vector<double> X, std::vector<double> Y) {
  Domain dom;
  dom.X = std::move(X);
  dom.Y = std::move(Y);
  const int last_i = dom.nx() - 1, last_j = dom.ny() - 1;
  dom.isplit = {0, last_i};
  dom.jsplit = {0, last_j};
  const double x0 = dom.X.front(), x1 = dom.X.back();
  dom.exact = [x0, x1](double x, double) { return 100.0 * (x - x0) / (x1 - x0); };
  dom.electrode = [last_i](int gi, int) { return gi == 0 || gi == last_i; };
  Solve sv = dom.build();
  sv.add_neumann(1, last_i + 1, 1, 2, 1);
  sv.add_neumann(1, last_i + 1, last_j + 1, -2, 1);
  return sv;
}

std::vector<double> lines_of(std::vector<double> spacings) {
  std::vector<double> v{0.0};
  for (double h : spacings) v.push_back(v.back() + h);
  return v;
}

// Random problems a user would solve: one system of six away from its
// axes, 1 to 3 blocks a direction, stretched lines, boundary electrodes at
// a smooth potential, a source, sometimes per-cell permittivity and
// Neumann rows, tolerances from 1e-3 to 1e-9.
Solve sound_problem(std::mt19937& rng) {
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto count = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  Domain dom;
  dom.system = count(1, 6);
  const int nx = count(6, 40), ny = count(6, 40);
  // Away from r = 0 and from the poles.
  const double x0 = dom.system == 4 ? uni(0.3, 1.0) : dom.system >= 3 ? uni(0.5, 2.0) : uni(-1, 1);
  const double wx = dom.system == 4 ? uni(0.3, 1.5) : uni(0.2, 5.0);
  const double y0 = dom.system == 5 ? uni(0.3, 1.0) : dom.system == 2 ? uni(0.1, 1.0) : uni(-1, 1);
  const double wy = dom.system == 5 ? uni(0.3, 1.5) : uni(0.2, 5.0);
  dom.X = p2dtest::stretched(x0, x0 + wx, nx, uni(0.9, 1.1));
  dom.Y = p2dtest::stretched(y0, y0 + wy, ny, uni(0.9, 1.1));
  dom.isplit = {0};
  for (int b = count(1, 3), k = 1; k < b; ++k) dom.isplit.push_back(k * (nx - 1) / b);
  dom.isplit.push_back(nx - 1);
  dom.jsplit = {0};
  for (int b = count(1, 3), k = 1; k < b; ++k) dom.jsplit.push_back(k * (ny - 1) / b);
  dom.jsplit.push_back(ny - 1);
  const double a = uni(-3, 3), c = uni(-3, 3), f = uni(0.5, 3), s = uni(-10, 10);
  dom.exact = [=](double x, double y) {
    return a * x + c * y + p2dtest::pfn::sin(f * x) * p2dtest::pfn::cos(y);
  };
  dom.lap = [=](double, double) { return s; };
  if (count(0, 2) == 0) {
    const double e0 = uni(1, 10), e1 = uni(1, 10), cut = x0 + uni(0.2, 0.8) * wx;
    dom.cell_eps = [=](double x, double) { return static_cast<float>(x < cut ? e0 : e1); };
  }
  const bool neumann = count(0, 2) == 0 && dom.jsplit.size() == 2;
  if (neumann) dom.electrode = [nx](int gi, int) { return gi == 0 || gi == nx - 1; };
  Solve sv = dom.build();
  if (neumann) {
    for (int b = 1; b <= sv.nb; ++b) {
      sv.add_neumann(1, sv.mx[static_cast<size_t>(b - 1)], 1, 2, b);
      sv.add_neumann(1, sv.mx[static_cast<size_t>(b - 1)], sv.my[static_cast<size_t>(b - 1)], -2,
                     b);
    }
  }
  const float tolerances[] = {1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-9f};
  sv.tolerance = tolerances[count(0, 5)];
  sv.maxit = 400;
  return sv;
}

const p2d::IterationBlock& measures_of(const Solve& sv) {
  return sv.eps_mode == 0 ? p2d::solver_state().slv : p2d::solver_state().sl1;
}

// The largest residual over the largest forcing of the last solve.
double residual_ratio(const Solve& sv) {
  const p2d::IterationBlock& it = measures_of(sv);
  return it.forcing > 0.0 ? it.residual / it.forcing : 0.0;
}

// The change of the last pass and the rounding of the potentials, as the
// warning shows it.
double last_change(const p2d::IterationBlock& it) {
  const double largest = std::max(std::fabs(it.phimax), std::fabs(it.phimin));
  return it.errmax + std::numeric_limits<double>::epsilon() * largest;
}

// Spacings so unequal that the shifts, made for the smallest, leave the
// potential where it started: three passes change it by less than the
// tolerance, and the equations are as unsolved as before the first.  At a
// tighter tolerance the passes go on, but each moves the potentials far
// less than the equations ask while they are still volts off.
TEST(Stall, ChangeTestMetFarFromTheSolutionIsNoConvergence) {
  std::vector<double> one_narrow(20, 1.0);
  one_narrow[7] = 1e-4;
  const auto rows_apart = [] {
    return plates_between(uniform(0, 20, 21), lines_of(std::vector<double>(10, 1e-3)));
  };
  const auto narrow = [&] { return plates_between(lines_of(one_narrow), uniform(0, 10, 11)); };
  // hardly_moved: the residual is still most of the forcing.  Otherwise
  // the passes barely move potentials that are still far off: the narrow
  // interval's large coefficients keep the residual below half the
  // forcing, but over its diagonal it is far beyond the last change.
  const struct {
    const char* what;
    std::function<Solve()> make;
    float tolerance;
    int32_t pass;
    bool hardly_moved;
  } cases[] = {
      {"rows 1e-3 apart, columns 1 apart", rows_apart, 1e-4f, 3, true},
      {"one interval of 1e-4 among intervals of 1", narrow, 1e-4f, 3, true},
      {"one interval of 1e-4 among intervals of 1, tolerance 1e-9", narrow, 1e-9f, 15, false},
  };
  for (const auto& c : cases) {
    const char* what = c.what;
    UnitCapture out(76);
    Solve sv = c.make();
    sv.tolerance = c.tolerance;
    sv.unit = 76;
    sv.run();
    EXPECT_EQ(sv.status, 1) << what;
    EXPECT_EQ(sv.pass, c.pass) << what;
    const p2d::IterationBlock it = p2d::solver_state().slv;
    EXPECT_LE(it.errmax, (it.phimax - it.phimin) * static_cast<double>(c.tolerance)) << what;
    EXPECT_EQ(it.residual > p2d::kStallRatio * it.forcing, c.hardly_moved) << what;
    if (!c.hardly_moved) {
      EXPECT_GT(it.correction, p2d::kStallCorrection * it.errmax) << what;
    }
    // Far from the discrete solution, linear from 0 to 100 V: more than
    // 1 V off somewhere.
    double off = 0.0;
    const int32_t mx = sv.mx[0];
    const double x0 = sv.x[1], x1 = sv.x[static_cast<size_t>(mx)];
    for (int32_t j = 1; j <= sv.my[0]; ++j)
      for (int32_t i = 1; i <= mx; ++i) {
        const double x = sv.x[static_cast<size_t>(i)];
        off = std::max(off, std::fabs(sv.phi[sv.point(1, i, j)] - 100.0 * (x - x0) / (x1 - x0)));
      }
    EXPECT_GT(off, 1.0) << what;
    // The potentials are those the passes left: the same problem stopped by
    // the pass limit after the same passes.
    Solve limited = c.make();
    limited.tolerance = 0.0f;
    limited.maxit = c.pass;
    limited.run();
    ASSERT_EQ(limited.status, 1) << what;
    EXPECT_EQ(sv.phi, limited.phi) << what;
    EXPECT_EQ(sv.field1, limited.field1) << what;
    EXPECT_EQ(sv.field2, limited.field2) << what;
    Lines want = {
        " " + std::string(20, '*') + " WARNING from subroutine P2DSLV " + std::string(19, '*'),
        "",
        "       POISSON solve stalled after " + ftn::I(c.pass, 10) + " iterations",
        "",
        "       The ratio of the error (" + p2d::scaled_e(it.errmax, 10, 3) + ") to the range (" +
            p2d::scaled_e(it.phimax - it.phimin, 10, 3) + ")",
        "       met the specified convergence criterion (" + p2d::scaled_e(c.tolerance, 10, 3) +
            ")"};
    if (c.hardly_moved) {
      want.push_back("       but the residual (" + p2d::scaled_e(it.residual, 10, 3) +
                     ") exceeds half the forcing (" + p2d::scaled_e(it.forcing, 10, 3) + ")");
    } else {
      want.push_back("       but the residual over the diagonal (" +
                     p2d::scaled_e(it.correction, 10, 3) + ")");
      want.push_back("       exceeds 2.000E+07 times the change (" +
                     p2d::scaled_e(last_change(it), 10, 3) + ")");
    }
    for (const std::string& line : {std::string(), kStars71, std::string(), std::string()})
      want.push_back(line);
    EXPECT_EQ(out.lines(), want) << what;
  }
  // Per cell the routine that stalled names itself, by either measure.
  for (const auto& c : cases) {
    UnitCapture out(76);
    Solve cells = c.make();
    cells.eps_mode = 1;
    cells.eps.assign(cells.map.size(), 2.0f);
    cells.tolerance = c.tolerance;
    cells.unit = 76;
    cells.run();
    EXPECT_EQ(cells.status, 1) << c.what;
    const Lines lines = out.lines();
    ASSERT_GT(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0], " " + std::string(20, '*') + " WARNING from subroutine P2DSL1 " +
                            std::string(19, '*'))
        << c.what;
    EXPECT_EQ(lines[2], "       POISSON solve stalled after " + ftn::I(c.pass, 10) + " iterations")
        << c.what;
  }
}

// Problems a user solves keep status 0 when the change test is met: their
// residual stays far below the bound.  P2D_STALL_CASES sets the number of
// random problems (a sweep by hand); the suite takes a sample.
TEST(Stall, SoundProblemsThatMeetTheChangeTestConverge) {
  const char* env = std::getenv("P2D_STALL_CASES");
  const int cases = env != nullptr ? std::atoi(env) : 150;
  std::mt19937 rng(7);
  int met = 0;
  double worst = 0.0, worst_correction = 0.0;
  for (int c = 0; c < cases; ++c) {
    Solve sv = sound_problem(rng);
    sv.run();
    ASSERT_GE(sv.status, 0) << "case " << c;
    if (sv.pass == sv.maxit && sv.status == 1) continue;  // the pass limit
    EXPECT_EQ(sv.status, 0) << "case " << c << ", system " << sv.system << ", ratio "
                            << residual_ratio(sv);
    worst = std::max(worst, residual_ratio(sv));
    const p2d::IterationBlock& it = measures_of(sv);
    worst_correction = std::max(worst_correction, it.correction / last_change(it));
    ++met;
  }
  EXPECT_GT(met, cases * 9 / 10);
  std::printf(
      "%d of %d problems met the change test, the largest residual %g of the forcing, the largest "
      "residual over its diagonal %g times the change\n",
      met, cases, worst, worst_correction);
}

}  // namespace
