// Material table, hydrogen coefficients, coefficient sets and stopping power.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace {

namespace st = tivlo::stopping;

// Splits each line on commas into cells, skipping empty lines, lines starting with '#' and the
// header line. A file that cannot be opened yields no rows, so the caller's row-count assertion is
// what catches it. A trailing comma produces no extra empty cell.
std::vector<std::vector<std::string>> read_csv(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 is a prefix test: only a line that begins with "z," counts as the
    // header.
    if (line.empty() || line[0] == '#' || line.rfind("z,", 0) == 0) continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// The comparison is exact float equality, so every parsed cell must round to the same float the
// table holds.
TEST(HydrogenCoefficients, EveryValueMatchesThePublishedTable) {
  const auto rows =
      read_csv(std::string(TEST_DATA_DIR) + "/hydrogen-stopping-coefficients-1977.csv");
  // A count of 92 data rows is expected, one per z from 1 to 92.
  ASSERT_EQ(rows.size(), 92u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 13u);
    const int z = std::stoi(row[0]);
    const auto& a = st::hydrogen_coefficients(z);
    // Cell i+1 holds coefficient a[i], and the failure message numbers the coefficients from a1.
    for (size_t i = 0; i < 12; ++i)
      EXPECT_EQ(a[i], std::stof(row[i + 1])) << "z " << z << " a" << i + 1;
  }
}

// Besides three rows checked whole, a4 and a5 must be positive for every z. The element formula
// takes log(1 + a4/e + a5 e), whose argument then stays above 1 for positive e.
TEST(HydrogenCoefficients, GivenRowsAndPositiveA4A5) {
  const std::array<float, 12> h = {1.262f, 1.44f,   242.6f, 12000,    0.1159f,  0.0005099f,
                                   54360,  -5.052f, 2.049f, -0.3044f, 0.01966f, -0.0004659f};
  const std::array<float, 12> al = {4.154f, 4.739f,  2766,  164.5f,   0.02023f, 0.006628f,
                                    6309,   -6.061f, 2.46f, -0.3535f, 0.02173f, -0.0004871f};
  const std::array<float, 12> au = {4.856f, 5.46f,   18320,  438.5f,   0.002542f, 0.04028f,
                                    1354,   -17.02f, 5.846f, -0.7149f, 0.0374f,   -0.0007114f};
  EXPECT_EQ(st::hydrogen_coefficients(1), h);
  EXPECT_EQ(st::hydrogen_coefficients(13), al);
  EXPECT_EQ(st::hydrogen_coefficients(79), au);
  for (int z = 1; z <= 92; ++z) {
    EXPECT_GT(st::hydrogen_coefficients(z)[3], 0.0f) << z;
    EXPECT_GT(st::hydrogen_coefficients(z)[4], 0.0f) << z;
  }
}

TEST(Materials, GivenMassesAndDensities) {
  const struct {
    int z;
    float mass;
  } masses[] = {{1, 1.0079f},  {2, 4.0026f},  {6, 12.011f}, {13, 26.9815f},
                {29, 63.546f}, {79, 196.97f}, {92, 238.03f}};
  for (const auto& m : masses) EXPECT_EQ(st::element(m.z).mass, m.mass) << m.z;
  const struct {
    int z;
    float rho;
  } densities[] = {{1, 0.071f}, {2, 0.126f}, {6, 2.26f},  {7, 0.81f},  {8, 1.14f},
                   {13, 2.7f},  {14, 2.33f}, {18, 1.4f},  {26, 7.86f}, {29, 8.96f},
                   {47, 10.5f}, {74, 19.3f}, {79, 19.3f}, {82, 11.4f}, {92, 19.7f}};
  for (const auto& d : densities) EXPECT_EQ(st::element(d.z).density, d.rho) << d.z;
  // The 12-character limit matches the fixed name field that input_data_ fills.
  for (int z = 1; z <= 92; ++z) {
    const std::string name = st::element(z).name;
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 12u) << name;
    EXPECT_GT(st::element(z).mass, 0.0f);
    EXPECT_GT(st::element(z).density, 0.0f);
  }
}

// Numbers above 100 select compounds, whose zmean need not be a whole number. Names come back
// blank-padded to 12 characters with no terminator, hence std::string(name, 12).
TEST(InputData, LooksUpElementsAndCompounds) {
  const struct {
    int32_t z;
    const char* name;
    float mass, zmean;
  } cases[] = {
      {13, "Aluminum    ", 26.9815f, 13.0f}, {1, "Hydrogen    ", 1.0079f, 1.0f},
      {59, "Praseodymium", 140.91f, 59.0f},  {101, "Poly        ", 8.667f, 4.667f},
      {107, "Parylene-N  ", 6.5f, 3.5f},     {115, "LB5         ", 66.0f, 32.0f},
  };
  for (const auto& c : cases) {
    char name[12];
    float mass = 0, zmean = 0;
    int32_t ierr = 5;
    // The last argument passes the buffer length separately, because the name is written as a
    // fixed-width field and not a terminated string.
    input_data_(&c.z, name, &mass, &zmean, &ierr, sizeof name);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(std::string(name, 12), c.name);
    EXPECT_EQ(mass, c.mass);
    EXPECT_EQ(zmean, c.zmean);
  }
}

// Each refused number gives ierr 1. The sentinel values 'x', 7 and 8 prove that no output is
// written. Both 93 and 100 sit between the element and compound ranges, and 116 lies just past the
// last compound accepted above.
TEST(InputData, RefusesOtherNumbersAndChangesNothing) {
  for (int32_t z : {0, -1, 93, 100, 116, 1000}) {
    char name[12];
    std::fill(std::begin(name), std::end(name), 'x');
    float mass = 7, zmean = 8;
    int32_t ierr = 0;
    input_data_(&z, name, &mass, &zmean, &ierr, sizeof name);
    EXPECT_EQ(ierr, 1) << z;
    EXPECT_EQ(std::string(name, 12), "xxxxxxxxxxxx");
    EXPECT_EQ(mass, 7.0f);
    EXPECT_EQ(zmean, 8.0f);
  }
}

// The array is pre-filled with 99 so the entries expected to be zero are shown to be written, not
// merely left alone.
TEST(CoefficientSet, ElementFoil) {
  std::array<float, 20> c;
  c.fill(99);
  const int32_t z = 13;
  const float mass = 26.9815f;
  float press = 0;
  coef_az_(&z, &mass, &press, c.data());
  // For aluminum, n = 2.7 * 60.23 / 26.9815, about 6.027. Only entries 0, 1, 2 and 5 are scaled by
  // it.
  const float n = 2.7f * 60.23f / 26.9815f;
  const auto& a = st::hydrogen_coefficients(13);
  EXPECT_EQ(c[0], n * a[0]);
  EXPECT_EQ(c[1], n * a[1]);
  EXPECT_EQ(c[2], n * a[2]);
  EXPECT_EQ(c[3], a[3]);
  EXPECT_EQ(c[4], a[4]);
  EXPECT_EQ(c[5], n * a[5]);
  for (int i = 6; i < 12; ++i) EXPECT_EQ(c[i], a[i]);
  for (int i : {12, 13, 14, 17, 18, 19}) EXPECT_EQ(c[i], 0.0f);
  EXPECT_EQ(c[15], c[0]);
  EXPECT_EQ(c[16], 2.7f);
  EXPECT_EQ(press, 0.0f);  // solids leave the pressure alone
}

// The same mass of 14.007 is passed for every gas, so the check asserts that the gas density
// depends only on the molecule count and the pressure. With press 0, coef_az_ substitutes 760 and
// writes it back.
TEST(CoefficientSet, GasTakesItsDensityFromThePressure) {
  std::array<float, 20> c;
  const float mass = 14.007f;
  const struct {
    int32_t z;
    float molecules;
  } gases[] = {{7, 2.0f}, {1, 2.0f}, {2, 1.0f}, {18, 1.0f}, {17, 2.0f}, {86, 1.0f}};
  for (const auto& g : gases) {
    float press = 0;
    coef_az_(&g.z, &mass, &press, c.data());
    EXPECT_EQ(press, 760.0f);
    const float n = g.molecules * 0.0026868f * (1.0f / 760.0f) * 760.0f;
    EXPECT_EQ(c[0], n * st::hydrogen_coefficients(g.z)[0]) << g.z;
  }
  // A pressure already given is kept, and 380 halves n compared with 760.
  float press = 380;
  const int32_t nitrogen = 7;
  coef_az_(&nitrogen, &mass, &press, c.data());
  EXPECT_EQ(press, 380.0f);
  EXPECT_EQ(c[0], 2.0f * 0.0026868f * (1.0f / 760.0f) * 380.0f * st::hydrogen_coefficients(7)[0]);
}

TEST(CoefficientSet, CompoundAndItsRefusal) {
  std::array<float, 20> c;
  const int32_t poly = 101;
  coef_ch_(&poly, c.data());
  EXPECT_EQ(c[0], 3.958f);
  EXPECT_EQ(c[1], std::pow(5.155f, -1.2713f));
  EXPECT_EQ(c[2], -1.2713f * 0.5f);
  EXPECT_EQ(c[3], -1.2713f);
  EXPECT_EQ(c[4], std::pow(1424.1f, -1.2713f));
  EXPECT_EQ(c[5], -1.2713f * -0.7728f);
  EXPECT_EQ(c[6], -0.7866f);
  EXPECT_EQ(c[7], 3.958f * 5.155f);
  EXPECT_EQ(c[15], c[7]);
  EXPECT_EQ(c[16], 0.92f);

  // The array is pre-filled with 5 so the all-zero check proves that a refused number clears every
  // entry.
  c.fill(5);
  const int32_t bad = 99;
  testing::internal::CaptureStdout();
  coef_ch_(&bad, c.data());
  // The expected text includes the padding the number is printed with, so it must match character
  // for character.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Bad parameter in call to coef_ch =          99\n");
  for (float v : c) EXPECT_EQ(v, 0.0f);
}

// The three energy ranges of the element formula, against the formulas
// evaluated here in double precision.
TEST(StoppingPower, ElementRanges) {
  std::array<float, 20> c;
  const int32_t z = 13;
  const float mass = 26.9815f;
  float press = 0;
  coef_az_(&z, &mass, &press, c.data());
  // The reference is computed in double, so the 2e-4 relative tolerance only has to absorb float
  // rounding. The energies straddle both boundaries: 9.99/10 and 999/1000.
  const double n = 2.7 * 60.23 / 26.9815;
  const auto& a = st::hydrogen_coefficients(13);
  auto reference = [&](double e) {
    if (e < 10) return n * a[0] * std::sqrt(e);
    if (e < 1000) {
      const double slow = n * a[1] * std::pow(e, 0.45);
      const double shigh = std::log(1 + a[3] / e + a[4] * e) * n * a[2] / e;
      // slow*shigh/(slow+shigh) equals 1/(1/slow + 1/shigh), so the smaller term dominates. For
      // example, slow 2 and shigh 2 give 1.
      return slow * shigh / (slow + shigh);
    }
    // For e = 1e5, g is about 1.1066 and b2 = 1 - 1/g² is about 0.1834.
    const double g = 1 + e / 938200.0;
    const double b2 = 1 - 1 / (g * g);
    const double l = std::log(e);
    const double shell = a[7] + l * (a[8] + l * (a[9] + l * (a[10] + l * a[11])));
    return (std::log(a[6] * b2 / (1 - b2)) - b2 - shell) * n * a[5] / b2;
  };
  for (float e : {0.5f, 5.0f, 9.99f, 10.0f, 100.0f, 999.0f, 1000.0f, 5000.0f, 1.0e5f}) {
    float s = 0;
    const float log_e = std::log(e);
    // dedx_az_ takes ln e from the caller rather than computing it.
    dedx_az_(&e, &log_e, &s, c.data());
    EXPECT_NEAR(s, reference(e), 2e-4 * reference(e)) << e;
  }
  // A non-finite energy has no stopping power.
  for (float e : {INFINITY, NAN}) {
    // s starts at 1 so that a zero result shows dedx_az_ wrote it. log_e is a dummy value here.
    float s = 1;
    const float log_e = 0;
    dedx_az_(&e, &log_e, &s, c.data());
    EXPECT_EQ(s, 0.0f);
  }
}

TEST(StoppingPower, CompoundLaw) {
  std::array<float, 20> c;
  const int32_t mylar = 102;
  coef_ch_(&mylar, c.data());
  // Below 10, the reference is proportional to sqrt(e). Above, it combines two power laws through
  // exponents -1.2535 and -0.7978.
  auto reference = [](double e) {
    if (e < 10) return 0.4376 * 47.014 * std::sqrt(e);
    return 0.4376 * std::pow(std::pow(47.014 * std::pow(e, 0.5), -1.2535) +
                                 std::pow(14000.5 * std::pow(e, -0.7528), -1.2535),
                             -0.7978);
  };
  for (float e : {1.0f, 9.0f, 10.0f, 200.0f, 3000.0f}) {
    float s = 0;
    dedx_ch_(&e, &s, c.data());
    EXPECT_NEAR(s, reference(e), 2e-4 * reference(e)) << e;
  }
}

// Effective-charge factor: protons never scaled, helium by (2q)^2 with the
// helium q, and at 10 keV/amu and below the factor of vmean.
TEST(StoppingPower, EffectiveCharge) {
  std::array<float, 20> c;
  const int32_t z = 13;
  const float mass = 26.9815f;
  float press = 0;
  coef_az_(&z, &mass, &press, c.data());
  const float zmean = 13;
  // Wraps stopping_ for aluminum with zmean 13, varying only the ion charge and the energy.
  auto s_of = [&](float zion, float e) {
    float s = 0;
    stopping_(&e, &s, c.data(), &zion, &zmean, &z);
    return s;
  };
  auto helium_factor = [](double e) {
    const double l = std::log(e);
    const double g = 1 + (0.007 + 0.00005 * 13) * std::exp(-(7.6 - l) * (7.6 - l));
    const double a =
        0.7446 + 0.1429 * l + 0.01562 * l * l - 0.00267 * l * l * l + 1.325e-6 * std::pow(l, 8);
    const double q = (1 - std::exp(-a)) * g;
    return 4 * q * q;
  };
  for (float e : {0.5f, 5.0f, 50.0f, 500.0f, 2000.0f}) {
    // Charges 0.5 and 1 give identical results, and these equal dedx_az_ bit for bit, so neither
    // is scaled.
    EXPECT_EQ(s_of(1, e), s_of(0.5f, e));
    float h = 0;
    const float log_e = std::log(e);
    dedx_az_(&e, &log_e, &h, c.data());
    EXPECT_EQ(s_of(1, e), h);
    // At 10 or below, the helium reference is taken at e = sqrt(10), about 3.16, whatever the
    // energy.
    const double at = e > 10 ? e : std::sqrt(10.0);
    EXPECT_NEAR(s_of(2, e) / h, helium_factor(at), 1e-4 * helium_factor(at)) << e;
  }
  // A tiny positive energy and a negative one both give zero helium stopping.
  EXPECT_EQ(s_of(2, 0.0001f), 0.0f);
  EXPECT_EQ(s_of(2, -3.0f), 0.0f);

  const float zion = 2, e = 100, l = std::log(100.0f);
  float factor = 0;
  // ionstop_ returns the charge factor alone, without the stopping power.
  ionstop_(&factor, &zion, &zmean, &e, &l);
  EXPECT_NEAR(factor, helium_factor(100), 1e-4);
  const float one = 1;
  ionstop_(&factor, &one, &zmean, &e, &l);
  EXPECT_EQ(factor, 1.0f);
  // A heavy ion: 1 - (1.034 - 0.1777 exp(-0.08114 Z)) exp(-w).
  const float carbon = 6;
  // Traced for carbon: y ≈ 0.5367, w ≈ 0.5649, q ≈ 0.4743, so the factor is 36 q², about 8.10.
  ionstop_(&factor, &carbon, &zmean, &e, &l);
  const double y = 0.1772 * 10 / std::pow(6.0, 0.666666);
  const double w = y + 0.0378 * std::sin(1.570796 * y);
  const double q = 1 - (1.034 - 0.1777 * std::exp(-0.08114 * 6)) * std::exp(-w);
  EXPECT_NEAR(factor, 36 * q * q, 1e-4 * 36 * q * q);
}

}  // namespace
