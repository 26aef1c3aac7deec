// Path integration: the Fehlberg 4(5) step, rkfde, rkfdx and calcstop on
// media whose stopping power has a known integral.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "srclib/vnf/stopping/fehlberg.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace {

namespace st = tivlo::stopping;

// For de/dt = e the fifth-order solution of one step is the polynomial
// 1 + h + h^2/2 + h^3/6 + h^4/24 + h^5/120 + h^6/2080 and the fourth-order
// companion's differs by h^5/780 - h^6/2080: both fix every coefficient of
// the tableau.
TEST(Fehlberg, StepOnExponentialGrowth) {
  for (double h : {0.1, 0.3, -0.2}) {
    const auto step = st::fehlberg_step([](double e) { return e; }, 1.0, h, 1.0);
    const double h2 = h * h, h3 = h2 * h, h4 = h3 * h, h5 = h4 * h, h6 = h5 * h;
    EXPECT_NEAR(step.increment, h + h2 / 2 + h3 / 6 + h4 / 24 + h5 / 120 + h6 / 2080, 1e-15);
    EXPECT_NEAR(std::fabs(step.error_sum) * std::fabs(h) / 752400, std::fabs(h5 / 780 - h6 / 2080),
                1e-15);
  }
}

// A constant slope: the increment is h times it and the error vanishes.
TEST(Fehlberg, ConstantSlope) {
  const auto step = st::fehlberg_step([](double) { return 3.0; }, 0.0, 0.5, 3.0);
  EXPECT_NEAR(step.increment, 1.5, 1e-15);
  EXPECT_NEAR(step.error_sum, 0.0, 1e-12);
}

// A compound coefficient set with S(e) = e from 10 keV/amu up and
// S = sqrt(10) sqrt(e) below, continuous at the boundary.
std::array<float, 20> linear_medium_coef() {
  std::array<float, 20> c{};
  c[0] = 1;  // T0
  c[1] = 1;  // (T1)^T3
  c[2] = 1;  // exponent of e
  c[4] = 0;
  c[5] = 1;
  c[6] = 1;
  c[7] = std::sqrt(10.0f);
  return c;
}

struct LinearMedium {
  std::array<float, 20> coef = linear_medium_coef();
  st::Medium medium() const { return st::Medium{coef.data(), 1.0f, 1.0f, 101}; }
};

// Accuracy follows the tolerances: rtol 2e-5 of the path plus atol 0.005
// micrometres per amu per step.  A weakly stopping medium (S = e / 100) has
// long paths where the relative tolerance governs.
TEST(Rkfde, IntegratesTheInverseStoppingPower) {
  const struct {
    float scale, e1, e2;
    double x, tolerance;
  } cases[] = {
      {0.01f, 200, 20, 100 * std::log(10.0), 1e-4 * 100 * std::log(10.0)},
      {0.01f, 1.0e4f, 10, 100 * std::log(1000.0), 1e-4 * 100 * std::log(1000.0)},
      {1, 200, 20, std::log(10.0), 0.005},
      {1, 1.0e4f, 10, std::log(1000.0), 0.005},
      // Across the boundary: closed form 2 (sqrt(10) - sqrt(2.5)) / sqrt(10) below.
      {1, 50, 2.5f, std::log(5.0) + 2 * (std::sqrt(10.0) - std::sqrt(2.5)) / std::sqrt(10.0),
       0.005},
  };
  for (const auto& c : cases) {
    LinearMedium lm;
    lm.coef[0] = c.scale;
    lm.coef[7] = c.scale * std::sqrt(10.0f);
    const auto m = lm.medium();
    float x = -7, de = -7, h = 0;
    int32_t ier = -5;
    st::integrate_over_energy(c.e1, c.e2, x, de, h, m, ier);
    EXPECT_GT(ier, 0);
    EXPECT_LT(ier, 500);
    EXPECT_NEAR(x, c.x, c.tolerance) << c.scale << " " << c.e1;
    EXPECT_EQ(de, c.e1 - c.e2);
  }
}

TEST(Rkfde, ClosedFormBelowTenAndRefusals) {
  LinearMedium lm;
  const auto m = lm.medium();
  float x = 0, de = 0, h = 3;
  int32_t ier = 7;
  st::integrate_over_energy(9, 4, x, de, h, m, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(h, 0.0f);
  // (2 sqrt(vmean) / S(vmean)) (sqrt 9 - sqrt 4), S(vmean) = sqrt(10) sqrt(vmean).
  EXPECT_NEAR(x, 2.0 / std::sqrt(10.0), 1e-6);
  EXPECT_EQ(de, 5.0f);

  for (auto [e1, e2] : {std::pair{5.0f, 5.0f},
                        {5.0f, 6.0f},
                        {5.0f, -1.0f},
                        {INFINITY, 1.0f},
                        {NAN, 1.0f},
                        {5.0f, NAN}}) {
    x = 11, de = 12;
    st::integrate_over_energy(e1, e2, x, de, h, m, ier);
    EXPECT_EQ(ier, -1) << e1 << " " << e2;
    EXPECT_EQ(x, 11.0f);
    EXPECT_EQ(de, 12.0f);
  }
}

TEST(Rkfdx, BothModesOnAKnownSolution) {
  LinearMedium lm;
  const auto m = lm.medium();
  // Mode 1: going up from e2 = 20 over the path ln 10 reaches 200.
  float e1 = -1, e2 = 20, de = 0, h = 0;
  int32_t ier = -5;
  st::integrate_over_path(e1, e2, static_cast<float>(std::log(10.0)), de, h, 1, m, ier);
  EXPECT_GT(ier, 0);
  EXPECT_LT(ier, 500);
  EXPECT_NEAR(e1, 200.0, 200.0 * 2e-4);
  EXPECT_NEAR(de, e1 - 20.0f, 1e-3);
  EXPECT_EQ(e2, 20.0f);
  // Mode 2: slowing down from 200 over ln 4 leaves 50.
  e1 = 200, e2 = -1, de = 0, h = 0;
  st::integrate_over_path(e1, e2, static_cast<float>(std::log(4.0)), de, h, 2, m, ier);
  EXPECT_GT(ier, 0);
  EXPECT_NEAR(e2, 50.0, 50.0 * 2e-4);
  EXPECT_NEAR(de, 200.0f - e2, 1e-3);
  // Mode 2 through the boundary into the closed form: from 100 the energy
  // reaches 10 after ln 10 and then falls as (sqrt 10 - sqrt(10) t / 2)^2.
  e1 = 100, e2 = -1, h = 0;
  const double t = 0.5;
  st::integrate_over_path(e1, e2, static_cast<float>(std::log(10.0) + t), de, h, 2, m, ier);
  const double w = std::sqrt(10.0) - std::sqrt(10.0) * t / 2;
  EXPECT_NEAR(e2, w * w, 2e-3);
  EXPECT_GT(ier, 0);
}

TEST(Rkfdx, LongerThanTheRangeStopsTheIon) {
  LinearMedium lm;
  const auto m = lm.medium();
  // Range from 100: ln 10 above the boundary plus 2 below.
  float e1 = 100, e2 = -1, de = 0, h = 0;
  int32_t ier = -5;
  st::integrate_over_path(e1, e2, 10.0f, de, h, 2, m, ier);
  EXPECT_GE(ier, 0);
  EXPECT_EQ(e2, 0.0f);
  EXPECT_EQ(de, 100.0f);
  // Starting below the boundary, the closed form alone stops it.
  e1 = 4, e2 = -1, h = 0;
  st::integrate_over_path(e1, e2, 3.0f, de, h, 2, m, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(e2, 0.0f);
  EXPECT_EQ(de, 4.0f);
}

TEST(Rkfdx, ZeroPathAndRefusals) {
  LinearMedium lm;
  const auto m = lm.medium();
  float e1 = 55, e2 = -3, de = 9, h = 0;
  int32_t ier = 4;
  st::integrate_over_path(e1, e2, 0.0f, de, h, 2, m, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(e2, 55.0f);
  EXPECT_EQ(de, 0.0f);

  const struct {
    float e1, e2, x;
    int32_t mode;
  } refused[] = {{5, -1, 1, 3}, {5, -1, 1, 0},   {5, -1, -1, 2},  {-5, 1, 1, 2},
                 {1, -5, 1, 1}, {5, -1, NAN, 2}, {NAN, -1, 1, 2}, {5, -1, INFINITY, 2}};
  for (const auto& r : refused) {
    e1 = r.e1, e2 = r.e2, de = 9;
    st::integrate_over_path(e1, e2, r.x, de, h, r.mode, m, ier);
    EXPECT_EQ(ier, -1);
    EXPECT_TRUE(e1 == r.e1 || (std::isnan(e1) && std::isnan(r.e1)));
    EXPECT_EQ(e2, r.e2);
    EXPECT_EQ(de, 9.0f);
  }
}

// A success never reports 500 or 501: the attempt budget ends at 499, and a
// budget one short of what a point needs gives the step-limit status with
// the path integrated so far.
TEST(StepLimit, SuccessCountsStayBelowTheFailureStatuses) {
  EXPECT_LT(st::kMaxAttempts, st::kStepLimit);
  LinearMedium lm;
  const auto m = lm.medium();
  float x = 0, de = 0, h = 0;
  int32_t needed = 0;
  st::integrate_over_energy(1.0e6f, 10.0f, x, de, h, m, needed);
  ASSERT_GT(needed, 2);
  const float full = x;

  float x2 = 0, h2 = 0;
  int32_t ier = 0;
  st::integrate_over_energy(1.0e6f, 10.0f, x2, de, h2, m, ier, needed);
  EXPECT_EQ(ier, needed);
  EXPECT_EQ(x2, full);

  x2 = -3, h2 = 0;
  st::integrate_over_energy(1.0e6f, 10.0f, x2, de, h2, m, ier, needed - 1);
  EXPECT_EQ(ier, st::kStepLimit);
  EXPECT_GT(x2, 0.0f);
  EXPECT_LT(x2, full);

  float e1 = -1, e2 = 10, dde = 0, h3 = 0;
  st::integrate_over_path(e1, e2, 12.0f, dde, h3, 1, m, needed);
  ASSERT_GT(needed, 2);
  e1 = -7, h3 = 0;
  st::integrate_over_path(e1, e2, 12.0f, dde, h3, 1, m, ier, needed - 1);
  EXPECT_EQ(ier, st::kStepLimit);
  EXPECT_EQ(e1, -7.0f);  // not written
  EXPECT_GT(dde, 0.0f);  // the change reached so far
}

TEST(Calcstop, ClosedFormBelowTen) {
  LinearMedium lm;
  const auto& c = lm.coef;
  const float zion = 1, zmean = 1;
  const int32_t z = 101;
  // S(vmean) / (2 sqrt(vmean)) = sqrt(10) / 2: w = sqrt(10)/2 dt + sqrt(e).
  const struct {
    float e, e0, dt, de;
    float want_e, want_dt, want_de;
  } cases[] = {
      {4, 4, -0.2f, 0, std::pow(2.0f - std::sqrt(10.0f) / 10, 2.0f), 0,
       std::pow(2.0f - std::sqrt(10.0f) / 10, 2.0f) - 4},
      {4, 40, -5, -36, 0, -5, -40},  // stops
      {4, 4, 0.2f, 0, std::pow(2.0f + std::sqrt(10.0f) / 10, 2.0f), 0,
       std::pow(2.0f + std::sqrt(10.0f) / 10, 2.0f) - 4},
      {4, 4, 2, 0, 10, 2 - (std::sqrt(10.0f) - 2) * 2 / std::sqrt(10.0f), 6},  // reaches 10
  };
  for (const auto& k : cases) {
    float e = k.e, dt = k.dt, de = k.de;
    int32_t ier = 9;
    calcstop_(&e, &k.e0, &dt, &de, c.data(), &zion, &zmean, &z, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_NEAR(e, k.want_e, 1e-5);
    EXPECT_NEAR(dt, k.want_dt, 1e-5);
    EXPECT_NEAR(de, k.want_de, 1e-5);
  }
  for (float e0 : {10.5f, -1.0f}) {
    float e = e0, dt = -1, de = 0;
    int32_t ier = 9;
    calcstop_(&e, &e0, &dt, &de, c.data(), &zion, &zmean, &z, &ier);
    EXPECT_EQ(ier, -1);
    EXPECT_EQ(e, e0);
  }
}

// A medium with no stopping power at vmean (the closed form would divide by
// it) has an infinite floor and is refused by every integrator; even without
// the floor the closed-form paths refuse it.
TEST(NonIntegrable, ZeroOrNegativeStoppingAtVMean) {
  for (float k : {0.0f, -2.0f, NAN}) {
    auto c = linear_medium_coef();
    c[7] = k;
    st::Medium m{c.data(), 1.0f, 1.0f, 101};
    float x = 3, de = 3, h = 0;
    int32_t ier = 0;
    st::integrate_over_energy(50, 5, x, de, h, m, ier);
    EXPECT_EQ(ier, -1);
    m.floor = st::lowest_usable_energy(m);
    EXPECT_EQ(m.floor, INFINITY);
    st::integrate_over_energy(50, 20, x, de, h, m, ier);
    EXPECT_EQ(ier, -1);
    float e1 = 50, e2 = -1;
    st::integrate_over_path(e1, e2, 1.0f, de, h, 2, m, ier);
    EXPECT_EQ(ier, -1);
    EXPECT_EQ(e2, -1.0f);
  }
}

// The heavy-ion effective charge turns negative at vmean from about Z = 42
// up: the low-energy law is then meaningless and paths that reach below the
// floor are refused, while paths above it integrate as before.
TEST(NonIntegrable, HeavyIonChargeAtVMean) {
  std::array<float, 20> c;
  const int32_t gold = 79;
  const float mass = 196.97f;
  float press = 0;
  coef_az_(&gold, &mass, &press, c.data());
  for (float zion : {1.0f, 2.0f, 3.0f, 6.0f, 41.0f}) {
    const st::Medium m{c.data(), zion, 79.0f, 79};
    EXPECT_EQ(st::lowest_usable_energy(m), 0.0f) << zion;
  }
  for (float zion : {42.0f, 79.0f, 92.0f}) {
    st::Medium m{c.data(), zion, 79.0f, 79};
    EXPECT_LE(st::effective_charge(zion, 79.0f, st::kVMean, 0.0f), 0.0f);
    m.floor = st::lowest_usable_energy(m);
    EXPECT_GE(m.floor, 10.0f) << zion;
    EXPECT_LT(m.floor, 100.0f) << zion;
    EXPECT_NEAR(st::effective_charge(zion, 79.0f, m.floor, 0.0f), 1.0f, 1e-3) << zion;
    float x = 0, de = 0, h = 0;
    int32_t ier = 0;
    st::integrate_over_energy(500, 0, x, de, h, m, ier);
    EXPECT_EQ(ier, -1);
    st::integrate_over_energy(500, 250, x, de, h, m, ier);
    EXPECT_GT(ier, 0);
    EXPECT_GT(x, 0.0f);
    // A zero path needs no stopping power, even below the floor.
    float e1 = 5, e2 = -1;
    st::integrate_over_path(e1, e2, 0.0f, de, h, 2, m, ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(e2, 5.0f);
    st::integrate_over_path(e1, e2, 1.0f, de, h, 2, m, ier);
    EXPECT_EQ(ier, -1);
  }
}

// The exported wrappers pass through to the same integrators.
TEST(ExportedIntegrators, MatchTheInternalOnes) {
  LinearMedium lm;
  const float zion = 1, zmean = 1, e1 = 200, e2 = 20;
  const int32_t z = 101, mode = 2;
  float x = 0, de = 0, h = 0;
  int32_t ier = 0;
  rkfde_(&e1, &e2, &x, &de, &h, &z, lm.coef.data(), &zion, &zmean, &ier);
  EXPECT_GT(ier, 0);
  EXPECT_NEAR(x, std::log(10.0), 0.005);
  float a = 200, b = -1;
  h = 0;
  rkfdx_(&a, &b, &x, &de, &h, &z, &mode, lm.coef.data(), &zion, &zmean, &ier);
  EXPECT_GT(ier, 0);
  EXPECT_NEAR(b, 20.0, 0.02);
}

}  // namespace
