// Charge-state equilibrium: the tables, interpolation, the beyond-table
// rules, refusals and the IDL entry point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "srclib/vnf/chargeq/chargeq_tables.h"
#include "stopping.h"

namespace {

namespace cq = tivlo::chargeq;

// Holds one fraction per energy and the status from charg_eq_.
struct Result {
  std::vector<float> f;
  int32_t ier;
};

Result fractions(int32_t iz, int32_t iq, std::vector<float> e) {
  // Fractions are preset to 42 and the status to 12345, so outputs the call leaves untouched can
  // be seen.
  Result r{std::vector<float>(e.size(), 42.0f), 12345};
  const int32_t n = static_cast<int32_t>(e.size());
  charg_eq_(&iz, &iq, e.data(), r.f.data(), &n, &r.ier);
  return r;
}

float fraction(int32_t iz, int32_t iq, float e) {
  return fractions(iz, iq, {e}).f[0];
}

// These energies are table rows, so no interpolation is needed and the values must match exactly.
// Column 0 of a table is the energy, so charge q is read from column q + 1.
TEST(ChargeEq, GivenRowsComeBackExactly) {
  const struct {
    int32_t iz;
    float e;
    std::vector<float> f;  // q = 0 upward
  } rows[] = {
      {3, 0.0f, {1.0f, 0, 0, 0}},
      {3, 0.1f, {0.682f, 0.303f, 0.014f, 0.0f}},
      {3, 1.0f, {0.0f, 0.317f, 0.516f, 0.167f}},
      {6, 1.0f, {0.0f, 0.152f, 0.514f, 0.29f, 0.041f, 0.002f, 0.002f}},
      {6, 29.9f, {0, 0, 0, 0, 0.002f, 0.241f, 0.757f}},
      {9, 30.0f, {0, 0, 0, 0, 0, 0.001f, 0.062f, 0.411f, 0.434f, 0.092f}},
  };
  for (const auto& row : rows) {
    for (int32_t q = 0; q <= row.iz; ++q) {
      const Result r = fractions(row.iz, q, {row.e});
      EXPECT_EQ(r.ier, 0);
      EXPECT_EQ(r.f[0], row.f[static_cast<size_t>(q)]) << row.iz << " " << row.e << " q " << q;
    }
  }
  // Lithium at 9.9 MeV lies a hair below row 100 in 4-byte arithmetic.
  EXPECT_NEAR(fraction(3, 3, 9.9f), 1.0f, 1e-4);
  EXPECT_NEAR(fraction(3, 2, 9.9f), 0.0f, 1e-4);
  // Stored energies: the last rows of lithium and boron carry 30.
  EXPECT_EQ(cq::kLithium[100][0], 30.0f);
  // Lithium's last row stores 30 rather than 10.0, so the rows it covers end at 9.9.
  EXPECT_EQ(cq::kBoron[100][0], 30.0f);
  EXPECT_EQ(cq::kFluorine[299][0], 30.0f);
}

// At zero energy the q = 0 fraction is 1 and the fully stripped fraction is 0.
TEST(ChargeEq, EnergyZeroIsNeutralForEverySpecies) {
  for (int32_t iz : {3, 5, 6, 7, 8, 9}) {
    EXPECT_NEAR(fraction(iz, 0, 0.0f), 1.0f, 1e-6) << iz;
    EXPECT_EQ(fraction(iz, iz, 0.0f), 0.0f) << iz;
  }
}

TEST(ChargeEq, InterpolatesLinearlyBetweenRows) {
  // Carbon q = 3 between rows 11 (1.0 MeV) and 12 (1.1 MeV), 0-based 10, 11.
  const float a = cq::kCarbon[10][4], b = cq::kCarbon[11][4];
  for (float t : {0.25f, 0.5f, 0.75f}) {
    const float e = 1.0f + 0.1f * t;
    EXPECT_NEAR(fraction(6, 3, e), a + (b - a) * t, 2e-5) << t;
  }
  // Boron (0.2 MeV steps) q = 2 a third of the way from 2.0 to 2.2 MeV.
  const float c = cq::kBoron[10][3], d = cq::kBoron[11][3];
  EXPECT_NEAR(fraction(5, 2, 2.0f + 0.2f / 3), c + (d - c) / 3, 2e-5);
  // The sign of the energy is ignored.
  EXPECT_EQ(fraction(8, 5, -5.0f), fraction(8, 5, 5.0f));
  EXPECT_EQ(fraction(7, 4, -12.34f), fraction(7, 4, 12.34f));
}

TEST(ChargeEq, BeyondTheTable) {
  // Lithium and boron are taken as fully stripped.
  for (int32_t q = 0; q <= 3; ++q) {
    // 10.05 and 12 both lie past lithium's 9.9 row, so only q = 3 gets 1.
    const Result r = fractions(3, q, {12.0f, 10.05f});
    EXPECT_EQ(r.ier, 0);
    EXPECT_EQ(r.f[0], q == 3 ? 1.0f : 0.0f);
    EXPECT_EQ(r.f[1], q == 3 ? 1.0f : 0.0f);
  }
  EXPECT_EQ(fraction(5, 5, 25.0f), 1.0f);
  EXPECT_EQ(fraction(5, 4, 25.0f), 0.0f);
  // Carbon to fluorine give -1 and count the point.
  const Result c = fractions(6, 6, {31.0f, 10.0f, -40.0f, INFINITY});
  EXPECT_EQ(c.ier, 3);
  EXPECT_EQ(c.f[0], -1.0f);
  EXPECT_NE(c.f[1], -1.0f);
  EXPECT_EQ(c.f[2], -1.0f);
  EXPECT_EQ(c.f[3], -1.0f);
  EXPECT_EQ(fractions(8, 2, {29.95f}).ier, 1);
  // Fluorine at 30 MeV is its last row, not beyond it.
  const Result f = fractions(9, 7, {30.0f, 30.01f});
  EXPECT_EQ(f.f[0], 0.411f);
  EXPECT_EQ(f.f[1], -1.0f);
  EXPECT_EQ(f.ier, 1);
}

TEST(ChargeEq, NaNEnergyHasNoFraction) {
  for (int32_t iz : {3, 6}) {
    // NaN gives -1 and is counted in ier for both lithium and carbon.
    const Result r = fractions(iz, 1, {NAN, 1.0f});
    EXPECT_EQ(r.f[0], -1.0f);
    EXPECT_EQ(r.ier, 1);
  }
}

TEST(ChargeEq, RefusalsLeaveTheFractionsAlone) {
  const struct {
    int32_t iz, iq, ier;
  } cases[] = {{2, 0, -99},  {1, 1, -99}, {4, 2, -99}, {0, 0, -99}, {10, 3, -99},
               {-3, 0, -99}, {6, 7, -1},  {6, -1, -1}, {2, 3, -1},  {3, 4, -1}};
  for (const auto& c : cases) {
    const Result r = fractions(c.iz, c.iq, {1.0f, 2.0f});
    EXPECT_EQ(r.ier, c.ier) << c.iz << " " << c.iq;
    EXPECT_EQ(r.f, (std::vector<float>{42.0f, 42.0f}));
  }
}

// Columns 1 onward must each lie in [0, 1] and sum to within 0.002 of 1. Column 0 must equal r *
// step on every row except the last, which stores 30.
template <size_t Rows, size_t Width>
void check_table(const float (&table)[Rows][Width], float step, const char* name) {
  for (size_t r = 0; r < Rows; ++r) {
    double sum = 0;
    for (size_t q = 1; q < Width; ++q) {
      EXPECT_GE(table[r][q], 0.0f) << name << " row " << r + 1;
      EXPECT_LE(table[r][q], 1.0f) << name << " row " << r + 1;
      sum += table[r][q];
    }
    EXPECT_NEAR(sum, 1.0, 0.002) << name << " row " << r + 1;
    if (r + 1 < Rows) {
      EXPECT_NEAR(table[r][0], r * step, 1e-4) << name << " row " << r + 1;
    }
  }
}

TEST(ChargeEqTables, EveryRowSumsToOne) {
  check_table(cq::kLithium, 0.1f, "lithium");
  check_table(cq::kBoron, 0.2f, "boron");
  check_table(cq::kCarbon, 0.1f, "carbon");
  check_table(cq::kNitrogen, 0.1f, "nitrogen");
  check_table(cq::kOxygen, 0.1f, "oxygen");
  check_table(cq::kFluorine, 30.0f / 299.0f, "fluorine");
}

TEST(SlChargEq, EntryPoint) {
  int32_t iz = 6, iq = 3, n = 1, ier = 5;
  float e = 1.0f, f = 0;
  // The argv pointers follow the order of charg_eq_'s arguments. Carbon q = 3 at 1.0 MeV is the
  // table value 0.29.
  void* argv[6] = {&iz, &iq, &e, &f, &n, &ier};
  slcharg_eq_(6, argv);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(f, 0.29f);

  idl_recorder::clear();
  f = 7;
  // With five arguments, one message giving the count is sent and f is left at 7.
  slcharg_eq_(5, argv);
  ASSERT_EQ(idl_recorder::lines().size(), 1u);
  EXPECT_EQ(idl_recorder::lines()[0].text, "SLCHARG_EQ: Wrong number of parameters   5");
  EXPECT_EQ(f, 7.0f);
}

}  // namespace
