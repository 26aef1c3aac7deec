// The Wachspress parameters of the set-up against a reference computed
// apart from the library: the parameters are defined by the set-up's
// double-precision steps around cos, sin, tan, log and pow of the grid's
// angle; here those come from quadruple precision (libquadmath), each
// rounded once to double.  The C library's functions misround a few of
// them, on one processor and not on another (the ratios below are such
// cases natively or under qemu -cpu Nehalem), so the parameters, and every
// potential after them, would differ between machines.  Named Bitwise so
// that the qemu runs take them too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "grid.h"
#include "lib/p2d/solver.h"

#if TIVLO_TEST_QUADMATH
#include <quadmath.h>
#endif

namespace {

#if TIVLO_TEST_QUADMATH

using p2dtest::Domain;
using p2dtest::Solve;
using p2dtest::uniform;

double nearest(__float128 q) {
  return static_cast<double>(q);
}

// The set-up's steps with correctly rounded functions.
std::vector<double> reference_parameters(double ratio) {
  const double theta = 1.570796326794897 / ratio;
  const double t = nearest(tanq(theta));
  const double count = nearest(logq(t)) * -1.134592657106511 + 1.0;
  const int32_t j = count >= 2.0 ? static_cast<int32_t>(count) : 1;
  std::vector<double> q(static_cast<size_t>(j) + 1);
  const double e = static_cast<double>(2.0f / static_cast<float>(j));
  const double c = nearest(cosq(theta)), s = nearest(sinq(theta));
  q[0] = c * c;
  q[static_cast<size_t>(j)] = s * s;
  for (int32_t k = 1; k <= j - 1; ++k) q[static_cast<size_t>(k)] = q[0] * nearest(powq(t, k * e));
  return q;
}

TEST(Bitwise, ShiftParametersAreThoseOfCorrectlyRoundedFunctions) {
  for (int n : {84, 113, 148, 328, 400, 633, 1022, 1823}) {
    // n unit intervals across, 2 down: R = n.
    Domain dom;
    dom.X = uniform(0.0, n, n + 1);
    dom.Y = uniform(0.0, 2.0, 3);
    dom.isplit = {0, n};
    dom.jsplit = {0, 2};
    Solve sv = dom.build();
    sv.maxit = 0;
    sv.mwachs = 60;
    sv.run();
    ASSERT_EQ(sv.status, 1) << n;
    ASSERT_EQ(p2d::solver_state().setup.ratio, n);
    const std::vector<double> want = reference_parameters(n);
    ASSERT_EQ(p2d::solver_state().driver.nwachs + 1, static_cast<int32_t>(want.size())) << n;
    const auto* got =
        reinterpret_cast<const double*>(sv.work() + p2d::solver_state().driver.qwachs);
    EXPECT_EQ(std::memcmp(got, want.data(), want.size() * sizeof(double)), 0) << "R = " << n;
  }
}

#endif

}  // namespace
