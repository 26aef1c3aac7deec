// Exact potentials of nontrivial solves, bit for bit: the double potential
// of the work array and the single-precision output, as 64-bit FNV-1a
// digests of their bytes.  The line sweeps may be reorganised for speed
// (several lines at once, in vector registers) only if every line still
// sees the same operations in the same order; these digests catch any
// change of a single rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "grid.h"
#include "lib/p2d/solver.h"

namespace {

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::stretched;
using p2dtest::uniform;

uint64_t digest(const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;
  return h;
}

struct Digests {
  int32_t status, pass;
  uint64_t qphi, phi;
};

Digests digests_of(Solve& sv) {
  sv.run();
  const double* qphi = reinterpret_cast<const double*>(sv.work() + p2d::solver_state().driver.qphi);
  return {sv.status, sv.pass, digest(qphi, sizeof(double) * (static_cast<size_t>(sv.n) + 1)),
          digest(sv.phi.data(), sizeof(float) * sv.phi.size())};
}

// A stretched square in 3 x 2 blocks of unequal sizes with a quadratic
// potential on its boundary and a source inside.
Domain blocks() {
  Domain dom;
  dom.X = stretched(0.0, 1.0, 41, 1.04);
  dom.Y = stretched(0.0, 0.8, 31, 0.97);
  dom.isplit = {0, 13, 29, 40};
  dom.jsplit = {0, 17, 30};
  dom.exact = [](double x, double y) { return std::sin(3.0 * x) * std::cosh(2.0 * y) + x * y; };
  dom.lap = [](double x, double y) { return -5.0 * std::sin(3.0 * x) * std::cosh(2.0 * y); };
  return dom;
}

// One block with per-cell permittivity, Neumann edges on its left column
// and top row, 23 x 30 lines.
Solve neumann_edges() {
  Domain dom;
  dom.X = uniform(0.0, 1.1, 23);
  dom.Y = stretched(0.0, 1.0, 30, 1.02);
  dom.isplit = {0, 22};
  dom.jsplit = {0, 29};
  dom.exact = [](double x, double y) { return x * x - y * y + 0.5 * x * y; };
  dom.cell_eps = [](double x, double y) { return x > 0.4 && y < 0.6 ? 3.0f : 1.0f; };
  dom.electrode = [](int gi, int gj) { return gi == 22 || gj == 0; };
  Solve sv = dom.build();
  sv.add_neumann(2, sv.my[0] - 1, 1, 1, 1);
  sv.add_neumann(2, sv.mx[0] - 1, sv.my[0], -2, 1);
  return sv;
}

// A uniform square in one block, 70 x 67 lines, a source inside.
Solve source_inside() {
  Domain dom;
  dom.X = uniform(0.0, 1.0, 70);
  dom.Y = uniform(0.0, 0.95, 67);
  dom.isplit = {0, 69};
  dom.jsplit = {0, 66};
  dom.exact = [](double x, double y) { return std::exp(x) * std::sin(y); };
  return dom.build();
}

struct Case {
  const char* what;
  std::function<Solve()> make;
  Digests want;
};

TEST(Bitwise, PotentialsOfMultiBlockSolvesAreExact) {
  const Case cases[] = {
      {"uniform permittivity, six blocks",
       [] {
         Solve sv = blocks().build();
         sv.maxit = 60;
         return sv;
       },
       {0, 24, 0xcde41d9c8b7d5d95ull, 0xf4ed2a350fd4b1d2ull}},
      {"per-cell permittivity, six blocks, Neumann top row",
       [] {
         Domain dom = blocks();
         dom.cell_eps = [](double x, double y) { return x + y < 0.9 ? 1.0f : 4.0f; };
         dom.electrode = [](int gi, int gj) { return gi == 0 || gi == 40 || gj == 0; };
         Solve sv = dom.build();
         // The top row of the upper blocks carries a zero normal derivative.
         for (int b = 4; b <= 6; ++b)
           sv.add_neumann(1, sv.mx[static_cast<size_t>(b - 1)], sv.my[static_cast<size_t>(b - 1)],
                          -2, b);
         sv.maxit = 60;
         return sv;
       },
       {0, 54, 0x0b4b280049209ac0ull, 0x0ada185ab1c19af1ull}},
      {"polar annulus in three blocks closed by a patch",
       [] {
         Domain dom;
         dom.system = 3;
         dom.X = uniform(1.0, 2.0, 13);
         dom.Y = uniform(0.0, 2.0 * M_PI, 49);
         dom.isplit = {0, 12};
         dom.jsplit = {0, 15, 33, 48};
         dom.exact = [](double r, double t) { return (r + 1.0 / r) * std::cos(t); };
         dom.electrode = [](int gi, int) { return gi == 0 || gi == 12; };
         Solve sv = dom.build();
         sv.patches = {1, sv.mx[0], 1, 2, 1, 1, sv.mx[0], sv.my[2], 2, 3};
         sv.npatch = 1;
         sv.maxit = 60;
         return sv;
       },
       {0, 30, 0x9abf762206b52441ull, 0x3e8dff2a0415b6a2ull}},
      {"Cartesian strip in two blocks, periodic in x through a patch",
       [] {
         Domain dom;
         dom.X = uniform(0.0, 1.0, 33);
         dom.Y = stretched(0.0, 0.5, 21, 1.05);
         dom.isplit = {0, 10, 32};
         dom.jsplit = {0, 20};
         dom.exact = [](double x, double y) {
           return std::cos(2.0 * M_PI * x) * std::cosh(2.0 * M_PI * y);
         };
         dom.electrode = [](int, int gj) { return gj == 0 || gj == 20; };
         Solve sv = dom.build();
         sv.patches = {1, sv.my[0], 1, 1, 1, 1, sv.my[1], sv.mx[1], 1, 2};
         sv.npatch = 1;
         sv.maxit = 60;
         return sv;
       },
       {0, 10, 0x34169cfc248b7e21ull, 0x61c9917ecc8204f0ull}},
      {"two blocks that no seam joins, each standing alone",
       [] {
         Domain dom;
         dom.X = stretched(0.0, 1.0, 46, 1.02);
         dom.Y = uniform(0.0, 0.6, 31);
         dom.isplit = {0, 21, 45};
         dom.jsplit = {0, 30};
         dom.exact = [](double x, double y) { return x * x + 2.0 * y - x * y; };
         dom.lap = [](double, double) { return 2.0; };
         Solve sv = dom.build();
         std::fill(sv.conn.begin(), sv.conn.end(), 0);
         std::fill(sv.seam_start.begin(), sv.seam_start.end(), 0);
         std::fill(sv.seam_end.begin(), sv.seam_end.end(), 0);
         sv.tolerance = 1e-6f;
         sv.maxit = 80;
         return sv;
       },
       {0, 18, 0x552e902759da69e2ull, 0xf36c20e51e4d31dull}},
  };
  for (const auto& c : cases) {
    Solve sv = c.make();
    const Digests got = digests_of(sv);
    EXPECT_EQ(got.status, c.want.status) << c.what;
    EXPECT_EQ(got.pass, c.want.pass) << c.what;
    EXPECT_EQ(got.qphi, c.want.qphi) << c.what;
    EXPECT_EQ(got.phi, c.want.phi) << c.what;
  }
}

// Blocks that stand alone, on grids whose line counts are not multiples of
// four, so that every sweep has lines and positions left over beside its
// full vectors.
TEST(Bitwise, PotentialsOfSingleBlockSolvesAreExact) {
  const Case cases[] = {
      {"Dirichlet square, stretched, 37 x 27 lines",
       [] {
         Domain dom;
         dom.X = stretched(0.0, 1.0, 37, 1.03);
         dom.Y = stretched(0.0, 0.7, 27, 0.98);
         dom.isplit = {0, 36};
         dom.jsplit = {0, 26};
         dom.exact = [](double x, double y) { return std::sin(2.0 * x) * std::cosh(y) + x; };
         dom.lap = [](double x, double y) { return -3.0 * std::sin(2.0 * x) * std::cosh(y); };
         Solve sv = dom.build();
         sv.maxit = 40;
         return sv;
       },
       {0, 24, 0x5ab2393652f0b80bull, 0xa2be4c3d1f6bdb54ull}},
      {"per-cell permittivity, Neumann left column and top row, 23 x 30 lines",
       [] {
         Solve sv = neumann_edges();
         sv.maxit = 60;
         return sv;
       },
       {0, 53, 0x9ce43e92bdb65949ull, 0x692e29f3d92566f9ull}},
      {"z-r half plane with the axis free, 26 x 19 lines",
       [] {
         Domain dom;
         dom.system = 2;
         dom.X = uniform(0.0, 2.0, 26);
         dom.Y = stretched(0.0, 1.0, 19, 1.04);
         dom.isplit = {0, 25};
         dom.jsplit = {0, 18};
         dom.exact = [](double z, double r) { return z * z - 0.5 * r * r + 1.0; };
         dom.electrode = [](int gi, int gj) { return gi == 0 || gi == 25 || gj == 18; };
         Solve sv = dom.build();
         sv.maxit = 50;
         return sv;
       },
       {0, 35, 0x2a2b08d4247e2c9aull, 0x7f907f1ca4d07177ull}},
      {"polar annulus in one block closed on itself by a patch",
       [] {
         Domain dom;
         dom.system = 3;
         dom.X = uniform(1.0, 2.0, 15);
         dom.Y = uniform(0.0, 2.0 * M_PI, 42);
         dom.isplit = {0, 14};
         dom.jsplit = {0, 41};
         dom.exact = [](double r, double t) { return (r + 1.0 / r) * std::cos(t); };
         dom.electrode = [](int gi, int) { return gi == 0 || gi == 14; };
         Solve sv = dom.build();
         sv.patches = {1, sv.mx[0], 1, 2, 1, 1, sv.mx[0], sv.my[0], 2, 1};
         sv.npatch = 1;
         sv.maxit = 60;
         return sv;
       },
       {0, 34, 0xee7529db24b67653ull, 0x17efc752f794fc2dull}},
      {"uniform square, 70 x 67 lines, a source inside",
       [] {
         Solve sv = source_inside();
         sv.maxit = 30;
         return sv;
       },
       {0, 23, 0xec73b29364269febull, 0xd5fca79dd38c78f7ull}},
      {"per-cell permittivity and an electrode inside, 75 x 53 lines",
       [] {
         Domain dom;
         dom.X = stretched(0.0, 1.0, 75, 1.01);
         dom.Y = uniform(0.0, 0.9, 53);
         dom.isplit = {0, 74};
         dom.jsplit = {0, 52};
         dom.exact = [](double x, double y) { return x * y + 0.3 * x; };
         dom.cell_eps = [](double x, double y) { return x < 0.45 && y > 0.3 ? 2.5f : 1.0f; };
         dom.electrode = [](int gi, int gj) {
           return gi == 0 || gi == 74 || gj == 0 || gj == 52 || (gi >= 40 && gi <= 43 && gj == 20);
         };
         Solve sv = dom.build();
         sv.tolerance = 1e-6f;
         sv.maxit = 100;
         return sv;
       },
       {0, 71, 0x2b5a52ae7fb8ad84ull, 0x7af68ecd591bcf80ull}},
  };
  for (const auto& c : cases) {
    Solve sv = c.make();
    const Digests got = digests_of(sv);
    EXPECT_EQ(got.status, c.want.status) << c.what;
    EXPECT_EQ(got.pass, c.want.pass) << c.what;
    EXPECT_EQ(got.qphi, c.want.qphi) << c.what;
    EXPECT_EQ(got.phi, c.want.phi) << c.what;
  }
}

}  // namespace

namespace {

// After a solve the qphiold section holds the potential at the start of the
// last pass, over the whole section: a solve that stops one pass earlier
// leaves exactly that in qphi.  Solves that do not converge (tolerance 0)
// end after pass maxit; pass 2 is the last without the change test.
TEST(Bitwise, OldPotentialIsTheStartOfTheLastPass) {
  const std::pair<const char*, std::function<Solve()>> cases[] = {
      {"one block, a source inside", source_inside},
      {"one block, per-cell permittivity and Neumann edges", neumann_edges},
      {"3 x 2 blocks", [] { return blocks().build(); }},
  };
  auto section = [](Solve& sv, int64_t words) {
    const auto* p = reinterpret_cast<const double*>(sv.work() + words);
    return std::vector<double>(p, p + sv.n + 1);
  };
  for (const auto& [what, make] : cases) {
    for (const int32_t last : {2, 5}) {
      Solve before = make();
      before.tolerance = 0.0f;
      before.maxit = last - 1;
      before.run();
      ASSERT_EQ(before.status, 1) << what;
      const std::vector<double> start = section(before, p2d::solver_state().driver.qphi);
      Solve sv = make();
      sv.tolerance = 0.0f;
      sv.maxit = last;
      sv.run();
      ASSERT_EQ(sv.status, 1) << what;
      ASSERT_EQ(sv.pass, last) << what;
      const std::vector<double> old = section(sv, p2d::solver_state().driver.qphiold);
      EXPECT_EQ(std::memcmp(old.data(), start.data(), sizeof(double) * old.size()), 0)
          << what << ", " << last + 1 << " passes";
    }
  }
}

}  // namespace

namespace {

// The diagonal sections after a solve hold every shift of every pass, bit
// for bit, at every point, and so do the potentials: after a few passes
// that stop short of the tolerance and after a solve that converges.
TEST(Bitwise, DiagonalsAfterASolveAreExact) {
  struct DiagonalCase {
    const char* what;
    std::function<Solve()> make;
    float tolerance;
    int32_t maxit;
    uint64_t qb1, qb2, qphi;
  };
  const auto stretched_square = [] {
    Domain dom;
    dom.X = stretched(0.0, 1.0, 45, 1.03);
    dom.Y = stretched(0.0, 0.8, 41, 0.97);
    dom.isplit = {0, 44};
    dom.jsplit = {0, 40};
    dom.exact = [](double x, double y) { return x * x - y * y + x; };
    return dom.build();
  };
  const DiagonalCase cases[] = {
      {"uniform square, 3 passes", source_inside, 0.0f, 2, 0x77129c18bdce2c63ull,
       0x237d5130fe88a46bull, 0xf5b541886ca7e5efull},
      {"uniform square, 6 passes", source_inside, 0.0f, 5, 0x4883a5ec87863fabull,
       0x21038950fd8f595bull, 0x12452d6ddb97b7daull},
      {"uniform square, converged", source_inside, 1e-6f, 100, 0x6f6e59e0450f58dbull,
       0x38e44471453ce343ull, 0x417a073e5ca86e5aull},
      {"stretched square, converged", stretched_square, 1e-6f, 100, 0xc72b30c48732f381ull,
       0xd5b33afb950033a3ull, 0x9ca2dff11e397759ull},
  };
  auto section = [](Solve& sv, int64_t words) {
    return digest(sv.work() + words, sizeof(double) * (static_cast<size_t>(sv.n) + 1));
  };
  for (const auto& c : cases) {
    Solve sv = c.make();
    sv.tolerance = c.tolerance;
    sv.maxit = c.maxit;
    sv.run();
    const uint64_t qb1 = section(sv, p2d::solver_state().driver.qb1);
    const uint64_t qb2 = section(sv, p2d::solver_state().driver.qb2);
    EXPECT_EQ(qb1, c.qb1) << c.what << std::hex << " 0x" << qb1;
    EXPECT_EQ(qb2, c.qb2) << c.what << std::hex << " 0x" << qb2;
    const uint64_t qphi = section(sv, p2d::solver_state().driver.qphi);
    EXPECT_EQ(qphi, c.qphi) << c.what << std::hex << " 0x" << qphi;
  }
}

}  // namespace
