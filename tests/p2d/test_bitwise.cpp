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
#include <string>
#include <vector>

#include "grid.h"
#include "lib/p2d/solver.h"
#include "problems.h"

namespace {

using namespace p2dtest;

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

struct Case {
  const char* what;
  std::function<Solve()> make;
  Digests want;
};

TEST(Bitwise, PotentialsOfMultiBlockSolvesAreExact) {
  const Case cases[] = {
      {"uniform permittivity, six blocks",
       six_blocks_uniform,
       {0, 24, 0xcde41d9c8b7d5d95ull, 0xf4ed2a350fd4b1d2ull}},
      {"per-cell permittivity, six blocks, Neumann top row",
       six_blocks_cells_neumann_top,
       {0, 54, 0x0b4b280049209ac0ull, 0x0ada185ab1c19af1ull}},
      {"polar annulus in three blocks closed by a patch",
       annulus_three_blocks,
       {0, 30, 0x9abf762206b52441ull, 0x3e8dff2a0415b6a2ull}},
      {"Cartesian strip in two blocks, periodic in x through a patch",
       strip_periodic_in_x,
       {0, 10, 0x34169cfc248b7e21ull, 0x61c9917ecc8204f0ull}},
      {"two blocks that no seam joins, each standing alone",
       two_unjoined_blocks,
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
       dirichlet_square,
       {0, 24, 0x5ab2393652f0b80bull, 0xa2be4c3d1f6bdb54ull}},
      {"per-cell permittivity, Neumann left column and top row, 23 x 30 lines",
       neumann_edges_60,
       {0, 53, 0x9ce43e92bdb65949ull, 0x692e29f3d92566f9ull}},
      {"z-r half plane with the axis free, 26 x 19 lines",
       half_plane_zr,
       {0, 35, 0x2a2b08d4247e2c9aull, 0x7f907f1ca4d07177ull}},
      {"polar annulus in one block closed on itself by a patch",
       annulus_one_block,
       {0, 34, 0xee7529db24b67653ull, 0x17efc752f794fc2dull}},
      {"uniform square, 70 x 67 lines, a source inside",
       source_inside_30,
       {0, 23, 0xec73b29364269febull, 0xd5fca79dd38c78f7ull}},
      {"per-cell permittivity and an electrode inside, 75 x 53 lines",
       cells_and_inner_electrode,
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

// The systems whose coefficients, Neumann factors and fields take the C
// library's single-precision sine and cosine.
TEST(Bitwise, PotentialsOfCurvedSolvesAreExact) {
  const Case cases[] = {
      {"sphere surface, per-cell permittivity, Neumann low column",
       sphere_surface_cells,
       {0, 38, 0x09eb5961e4198bccull, 0x8faba2b9cfc985f6ull}},
      {"axisymmetric sphere, per-cell permittivity, Neumann low row",
       sphere_cells,
       {0, 30, 0x1ac90c97b7d5d28dull, 0x143b07a7e11fa285ull}},
  };
  for (const auto& c : cases) {
    Solve sv = c.make();
    const Digests got = digests_of(sv);
    EXPECT_EQ(got.status, c.want.status) << c.what;
    EXPECT_EQ(got.pass, c.want.pass) << c.what;
    EXPECT_EQ(got.qphi, c.want.qphi) << c.what << std::hex << " 0x" << got.qphi;
    EXPECT_EQ(got.phi, c.want.phi) << c.what << std::hex << " 0x" << got.phi;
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
      {"3 x 2 blocks", [] { return six_blocks().build(); }},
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

namespace {

// Every path a block's passes can take gives the same bits.  Each problem
// is solved with every block sent down the general half steps, then with
// the blocks that stand alone allowed the fused pass, then its coupling
// lines too; potentials, old potentials, couplings, diagonals, fields, pass
// count and status must agree byte for byte with the general solve.
using p2d::Path;

struct Outcome {
  int32_t status = 0, pass = 0;
  std::string paths;  // one letter per block: G general, F fused, L fused with lines
  std::vector<std::vector<unsigned char>> parts;
};
constexpr const char* kParts[] = {"qphi", "qphiold", "qa1", "qa2",    "qb1",   "qb2",
                                  "qc1",  "qc2",     "phi", "field1", "field2"};

// Solves with no block taking a path beyond `most`.
Outcome solve_with(const std::function<Solve()>& make, Path most) {
  struct Limit {
    explicit Limit(Path p) { p2d::solver_state().paths.most = p; }
    ~Limit() { p2d::solver_state().paths.most = Path::FusedLines; }
  } limit(most);
  Solve sv = make();
  sv.run();
  const p2d::SolverState& st = p2d::solver_state();
  Outcome out{sv.status, sv.pass, {}, {}};
  for (int32_t b = 1; b <= std::min(sv.nb, p2d::kPathBlocks); ++b)
    out.paths += "GFL"[static_cast<int>(st.paths.first[b - 1])];
  auto keep = [&](const void* p, size_t bytes) {
    const auto* c = static_cast<const unsigned char*>(p);
    out.parts.emplace_back(c, c + bytes);
  };
  const size_t points = static_cast<size_t>(sv.n) + 1;
  for (const int64_t words : {st.driver.qphi, st.driver.qphiold, st.driver.qa1, st.driver.qa2,
                              st.driver.qb1, st.driver.qb2, st.driver.qc1, st.driver.qc2})
    keep(sv.work() + words, sizeof(double) * points);
  for (const auto* v : {&sv.phi, &sv.field1, &sv.field2})
    keep(v->data(), sizeof(float) * v->size());
  return out;
}

TEST(Bitwise, EveryPathABlockCanTakeGivesTheSameBits) {
  struct PathCase {
    const char* what;
    std::function<Solve()> make;
    const char* paths;  // the paths the first blocks take by themselves
  };
  const auto no_tolerance = [](std::function<Solve()> make, int32_t maxit) {
    return [make, maxit] {
      Solve sv = make();
      sv.tolerance = 0.0f;
      sv.maxit = maxit;
      return sv;
    };
  };
  const auto converged = [](std::function<Solve()> make) {
    return [make] {
      Solve sv = make();
      sv.tolerance = 1e-6f;
      sv.maxit = 100;
      return sv;
    };
  };
  const PathCase cases[] = {
      {"six blocks", six_blocks_uniform, "GGGGGG"},
      {"six blocks, per-cell permittivity, Neumann top row", six_blocks_cells_neumann_top,
       "GGGGGG"},
      {"annulus in three blocks", annulus_three_blocks, "GGG"},
      {"strip periodic in x", strip_periodic_in_x, "GG"},
      {"two blocks no seam joins", two_unjoined_blocks, "LL"},
      {"Dirichlet square, 37 x 27", dirichlet_square, "L"},
      {"per-cell permittivity, Neumann edges", neumann_edges_60, "F"},
      {"z-r half plane", half_plane_zr, "F"},
      {"annulus closed on itself", annulus_one_block, "G"},
      {"uniform square, 70 x 67", source_inside_30, "L"},
      {"per-cell permittivity, electrode inside", cells_and_inner_electrode, "F"},
      {"uniform square, 6 passes short of the tolerance", no_tolerance(source_inside, 5), "L"},
      {"uniform square, 2 passes", no_tolerance(source_inside, 1), "L"},
      {"six blocks, 5 passes short of the tolerance",
       no_tolerance([] { return six_blocks().build(); }, 4), "GGGGGG"},
      {"uniform square, converged", converged(source_inside), "L"},
      {"stretched square, converged", converged(stretched_square), "L"},
      {"a lone block beside a seamed pair", [] { return lone_beside_seamed_pair(false); }, "GGL"},
      {"a lone block beside a seamed pair, 5 passes",
       no_tolerance([] { return lone_beside_seamed_pair(false); }, 4), "GGL"},
      {"a lone block beside a seamed pair, per-cell permittivity",
       [] { return lone_beside_seamed_pair(true); }, "GGF"},
      {"a periodic block beside a lone one", periodic_beside_lone, "GF"},
      {"twenty blocks standing alone", twenty_lone_blocks, "LLLLLFFFFFFFFFFL"},
  };
  for (const auto& c : cases) {
    const Outcome general = solve_with(c.make, Path::General);
    ASSERT_EQ(general.paths.find_first_not_of('G'), std::string::npos) << c.what;
    std::string before = general.paths;
    for (const Path most : {Path::Fused, Path::FusedLines}) {
      const Outcome o = solve_with(c.make, most);
      if (most == Path::FusedLines) {
        EXPECT_EQ(o.paths, c.paths) << c.what;
      }
      if (o.paths == before) continue;  // no block took the newly allowed path
      before = o.paths;
      SCOPED_TRACE(std::string(c.what) + ", paths " + o.paths);
      EXPECT_EQ(o.status, general.status);
      EXPECT_EQ(o.pass, general.pass);
      for (size_t k = 0; k < o.parts.size(); ++k)
        EXPECT_TRUE(o.parts[k] == general.parts[k]) << kParts[k] << " differs";
    }
  }
}

}  // namespace
