// The field solver's seam and patch exchange of the field, for the value of
// TIVLO_SEAM_EXCHANGE this build has: with it, each block's interval beyond
// a seam or patch line holds its neighbour's value for the same interval;
// without it, the field is exactly what p2dfld computes block by block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "../p2d/grid.h"
#include "lib/p2d/solver.h"
#include "p2d.h"
#include "tivlo_traits.h"

namespace {

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::uniform;

struct Fields {
  std::vector<float> e1, e2;
};

// The field p2dfld alone gives from the solve's own double potential, on
// outputs that start as the solve's did.
Fields field_of_blocks(Solve& sv) {
  Fields f{std::vector<float>(sv.phi.size(), -12345.0f),
           std::vector<float>(sv.phi.size(), -12345.0f)};
  const double* qphi = reinterpret_cast<const double*>(sv.work() + p2d::solver_state().driver.qphi);
  const int32_t* neu = sv.neumann.empty() ? &sv.unused : sv.neumann.data();
  for (int32_t b = 1; b <= sv.nb; ++b) {
    const size_t k = static_cast<size_t>(b - 1);
    const int32_t o = sv.off[k];
    int32_t status = -7;
    p2dfld_(&b, sv.map.data() + o, sv.dx.data() + sv.xoff[k] - 1, sv.dy.data() + sv.yoff[k] - 1,
            &sv.mx[k], &sv.my[k], &sv.nneumann, neu, qphi + o, &sv.system,
            sv.x.data() + sv.xoff[k] - 1, sv.y.data() + sv.yoff[k] - 1, f.e1.data() + o,
            f.e2.data() + o, &sv.unit, &status);
    EXPECT_EQ(status, 0);
  }
  return f;
}

TEST(SeamExchange, TwoBlocksAcrossAFirstDirectionSeam) {
  // Block 2 lies on the high side of block 1: block 1's line 9 is block 2's
  // line 1, block 1's interval 8..9 is block 2's 1..2 and block 2's ghost
  // interval 0..1 is block 1's 7..8.
  Domain dom;
  dom.X = uniform(0.0, 1.0, 17);
  dom.Y = uniform(0.0, 1.0, 9);
  dom.exact = [](double x, double y) { return x * x - y * y + 3.0 * x; };
  dom.isplit = {0, 8, 16};
  dom.jsplit = {0, 8};
  Solve sv = dom.build();
  sv.run();
  ASSERT_EQ(sv.status, 0);
  Fields want = field_of_blocks(sv);
  if constexpr (TIVLO_SEAM_EXCHANGE != 0) {
    const Fields alone = want;
    for (int j = 1; j <= 9; ++j) {
      want.e1[sv.point(1, 9, j)] = alone.e1[sv.point(2, 1, j)];
      want.e1[sv.point(2, 0, j)] = alone.e1[sv.point(1, 8, j)];
    }
  } else {
    for (int j = 1; j <= 9; ++j) {
      EXPECT_EQ(sv.field1[sv.point(1, 9, j)], 0.0f);
      EXPECT_EQ(sv.field1[sv.point(2, 0, j)], 0.0f);
    }
  }
  EXPECT_EQ(sv.field1, want.e1);
  EXPECT_EQ(sv.field2, want.e2);
}

TEST(SeamExchange, BothDirectionsOfFourBlocks) {
  Domain dom;
  dom.X = uniform(0.0, 1.0, 17);
  dom.Y = uniform(0.0, 1.0, 13);
  dom.exact = [](double x, double y) { return x * x - y * y + 3.0 * x; };
  dom.isplit = {0, 8, 16};
  dom.jsplit = {0, 6, 12};
  Solve sv = dom.build();
  sv.run();
  ASSERT_EQ(sv.status, 0);
  for (int j = 1; j <= 7; ++j) {
    if constexpr (TIVLO_SEAM_EXCHANGE != 0) {
      EXPECT_EQ(sv.field1[sv.point(1, 9, j)], sv.field1[sv.point(2, 1, j)]);
      EXPECT_EQ(sv.field1[sv.point(2, 0, j)], sv.field1[sv.point(1, 8, j)]);
    } else {
      EXPECT_EQ(sv.field1[sv.point(1, 9, j)], 0.0f);
      EXPECT_EQ(sv.field1[sv.point(2, 0, j)], 0.0f);
    }
    // Exact for a quadratic: -(phi(x+h) - phi(x))/h at x = 8/16.
    EXPECT_NEAR(sv.field1[sv.point(2, 1, j)], -(2.0 * 0.5 + 1.0 / 16 + 3.0), 1e-4);
  }
  // Block 1 and block 3 (high y) across the horizontal seam.
  for (int i = 1; i <= 9; ++i) {
    if constexpr (TIVLO_SEAM_EXCHANGE != 0) {
      EXPECT_EQ(sv.field2[sv.point(1, i, 7)], sv.field2[sv.point(3, i, 1)]);
      EXPECT_EQ(sv.field2[sv.point(3, i, 0)], sv.field2[sv.point(1, i, 6)]);
    } else {
      EXPECT_EQ(sv.field2[sv.point(1, i, 7)], 0.0f);
      EXPECT_EQ(sv.field2[sv.point(3, i, 0)], 0.0f);
    }
  }
  const Fields alone = field_of_blocks(sv);
  if constexpr (TIVLO_SEAM_EXCHANGE == 0) {
    EXPECT_EQ(sv.field1, alone.e1);
    EXPECT_EQ(sv.field2, alone.e2);
  }
}

TEST(SeamExchange, PatchClosingAnAnnulus) {
  // Polar annulus, theta split into two blocks joined by a seam; the last
  // theta line of block 2 is block 1's first, closed by a patch in the
  // second direction (half A block 1 line 1, half B block 2 line my).
  const int nr = 9, nt = 33;
  Domain dom;
  dom.system = 3;
  dom.X = uniform(1.0, 2.0, nr);
  dom.Y = uniform(0.0, 2.0 * std::numbers::pi, nt);
  dom.isplit = {0, nr - 1};
  dom.jsplit = {0, 16, nt - 1};
  dom.exact = [](double r, double t) { return (r + 1.0 / r) * std::cos(t); };
  dom.electrode = [](int gi, int) { return gi == 0 || gi == nr - 1; };
  Solve sv = dom.build();
  const int mx = sv.mx[0], my2 = sv.my[1];
  sv.patches = {1, mx, 1, 2, 1, 1, mx, my2, 2, 2};
  sv.npatch = 1;
  sv.run();
  ASSERT_EQ(sv.status, 0);
  Fields want = field_of_blocks(sv);
  if constexpr (TIVLO_SEAM_EXCHANGE != 0) {
    const Fields alone = want;
    const int my1 = sv.my[0];
    for (int i = 1; i <= mx; ++i) {
      // The seam: block 1's line my1 is block 2's line 1.
      want.e2[sv.point(1, i, my1)] = alone.e2[sv.point(2, i, 1)];
      want.e2[sv.point(2, i, 0)] = alone.e2[sv.point(1, i, my1 - 1)];
      // The patch: block 1's line 1 is block 2's line my2.
      want.e2[sv.point(1, i, 0)] = alone.e2[sv.point(2, i, my2 - 1)];
      want.e2[sv.point(2, i, my2)] = alone.e2[sv.point(1, i, 1)];
    }
  }
  EXPECT_EQ(sv.field1, want.e1);
  EXPECT_EQ(sv.field2, want.e2);
}

}  // namespace
