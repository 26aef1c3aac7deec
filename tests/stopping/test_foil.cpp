// foil_stopping and its IDL entry point: modes, round trips, gases,
// compounds, refusals and their messages, per-point statuses.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace {

namespace st = tivlo::stopping;

struct Call {
  std::vector<float> e1, e2, thick, edelta;
  std::vector<int32_t> ier;
  float press = 0;
  int32_t foil_z = 13;
  int32_t ion_z = 1;
  float ion_mass = 0;
  std::string ion_name, foil_name;

  explicit Call(size_t n) : e1(n, 0), e2(n, 0), thick(n, 0), edelta(n, 0), ier(n, 12345) {}

  void run() {
    char ion[12], foil[12];
    std::fill(std::begin(ion), std::end(ion), '?');
    std::fill(std::begin(foil), std::end(foil), '?');
    const int32_t n = static_cast<int32_t>(ier.size());
    foil_stopping_(e1.data(), e2.data(), thick.data(), edelta.data(), &n, &press, &foil_z, &ion_z,
                   &ion_mass, ion, foil, ier.data(), sizeof ion, sizeof foil);
    ion_name.assign(ion, 12);
    foil_name.assign(foil, 12);
  }
};

// One point in thickness mode.
float thickness(int32_t ion_z, int32_t foil_z, float e1, float e2, float press = 0,
                int32_t* status = nullptr) {
  Call c(1);
  c.ion_z = ion_z;
  c.foil_z = foil_z;
  c.press = press;
  c.e1[0] = e1;
  c.e2[0] = e2;
  c.run();
  if (status != nullptr) *status = c.ier[0];
  return c.thick[0];
}

// Range of a proton in aluminium evaluated independently from the formulas
// in double precision: closed form below 10 keV/amu, Simpson's rule above.
double proton_range_in_aluminium(double e_mev) {
  const double mass = 1.0079;
  const double n = 2.7 * 60.23 / 26.9815;
  const auto& a = st::hydrogen_coefficients(13);
  auto s = [&](double e) {
    if (e < 1000) {
      const double slow = n * a[1] * std::pow(e, 0.45);
      const double shigh = std::log(1 + a[3] / e + a[4] * e) * n * a[2] / e;
      return slow * shigh / (slow + shigh);
    }
    const double g = 1 + e / 938200.0;
    const double b2 = 1 - 1 / (g * g);
    const double l = std::log(e);
    const double shell = a[7] + l * (a[8] + l * (a[9] + l * (a[10] + l * a[11])));
    return (std::log(a[6] * b2 / (1 - b2)) - b2 - shell) * n * a[5] / b2;
  };
  const double top = e_mev / (0.001 * mass);
  // Substitute e = exp(u) for an even grid in log energy.
  const int steps = 20000;
  const double u0 = std::log(10.0), u1 = std::log(top), du = (u1 - u0) / steps;
  double sum = 0;
  for (int i = 0; i <= steps; ++i) {
    const double e = std::exp(u0 + i * du);
    const double w = (i == 0 || i == steps) ? 1 : (i % 2 == 1 ? 4 : 2);
    sum += w * e / s(e);
  }
  const double above = sum * du / 3;
  const double below = 2 * std::sqrt(10.0) / (n * a[0]);
  return mass * (above + below);
}

TEST(FoilStopping, ProtonRangeInAluminium) {
  for (float e : {0.5f, 1.0f, 3.0f}) {
    int32_t status = 0;
    const float t = thickness(1, 13, e, 0, 0, &status);
    EXPECT_GT(status, 0);
    EXPECT_LT(status, 500);
    const double want = proton_range_in_aluminium(e);
    EXPECT_NEAR(t, want, 1e-3 * want) << e;
  }
  // Within a few per cent of the tabulated range of 1 MeV protons (about
  // 14.7 micrometres).
  EXPECT_NEAR(thickness(1, 13, 1.0f, 0), 14.7, 0.7);
}

TEST(FoilStopping, ClosedFormBelowTenKeVPerAmu) {
  for (int32_t ion_z : {1, 2}) {
    Call c(1);
    c.ion_z = ion_z;
    const float mass = st::element(ion_z).mass;
    const float m = 0.001f * mass;
    c.e1[0] = 8.0f * m;  // 8 and 2 keV/amu
    c.e2[0] = 2.0f * m;
    c.run();
    EXPECT_EQ(c.ier[0], 0);
    // The thickness of the low-energy law, with S(vmean) from stopping.
    std::array<float, 20> coef;
    const int32_t al = 13;
    float press = 0;
    const float almass = 26.9815f;
    coef_az_(&al, &almass, &press, coef.data());
    const float vmean = std::sqrt(10.0f), zion = static_cast<float>(ion_z), zmean = ion_z;
    float sv = 0;
    stopping_(&vmean, &sv, coef.data(), &zion, &zmean, &al);
    const double want =
        mass * 2 * std::sqrt(std::sqrt(10.0)) / sv * (std::sqrt(8.0) - std::sqrt(2.0));
    EXPECT_NEAR(c.thick[0], want, 2e-5 * want);
    EXPECT_NEAR(c.edelta[0], 6.0f * m, 1e-7);
  }
}

// Thickness from the energies, then each energy back from the other and
// that thickness: elements, compounds, a gas and heavier ions.
TEST(FoilStopping, RoundTripsThroughTheThreeModes) {
  const struct {
    int32_t ion_z, foil_z;
    float e1, e2;
  } cases[] = {
      {1, 13, 2.0f, 0.5f},    {2, 102, 5.0f, 1.0f}, {6, 79, 30.0f, 10.0f}, {1, 7, 3.0f, 1.0f},
      {8, 115, 40.0f, 20.0f}, {3, 106, 6.0f, 0.2f}, {1, 110, 1.0f, 0.01f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.ion_z) + " in " + std::to_string(k.foil_z));
    int32_t status = 0;
    const float t = thickness(k.ion_z, k.foil_z, k.e1, k.e2, 0, &status);
    ASSERT_GT(status, 0);
    ASSERT_GT(t, 0.0f);

    Call exit(1);
    exit.ion_z = k.ion_z;
    exit.foil_z = k.foil_z;
    exit.e1[0] = k.e1;
    exit.e2[0] = -1;
    exit.thick[0] = t;
    exit.run();
    EXPECT_GT(exit.ier[0], 0);
    EXPECT_NEAR(exit.e2[0], k.e2, 2e-3 * k.e1);
    EXPECT_NEAR(exit.edelta[0], k.e1 - exit.e2[0], 1e-5 * k.e1);

    Call entrance(1);
    entrance.ion_z = k.ion_z;
    entrance.foil_z = k.foil_z;
    entrance.e1[0] = -1;
    entrance.e2[0] = k.e2;
    entrance.thick[0] = t;
    entrance.run();
    EXPECT_GT(entrance.ier[0], 0);
    EXPECT_NEAR(entrance.e1[0], k.e1, 2e-3 * k.e1);
    EXPECT_NEAR(entrance.edelta[0], entrance.e1[0] - k.e2, 1e-5 * k.e1);
  }
}

TEST(FoilStopping, GasLayersScaleWithPressure) {
  for (int32_t gas : {7, 2, 18}) {
    Call c(1);
    c.foil_z = gas;
    c.e1[0] = 2;
    c.e2[0] = 1;
    c.press = 0;
    c.run();
    EXPECT_EQ(c.press, 760.0f);
    EXPECT_EQ(c.thick[0], thickness(1, gas, 2, 1, 760));
    const float half = thickness(1, gas, 2, 1, 380);
    EXPECT_NEAR(half, 2 * c.thick[0], 1e-3 * half) << gas;
  }
  // Solids ignore the pressure and leave it as it was.
  Call c(1);
  c.e1[0] = 2;
  c.e2[0] = 1;
  c.run();
  EXPECT_EQ(c.press, 0.0f);
}

TEST(FoilStopping, TableMassAndNames) {
  Call c(1);
  c.ion_z = 2;
  c.foil_z = 113;
  c.e1[0] = 3;
  c.e2[0] = 1;
  c.run();
  EXPECT_EQ(c.ion_mass, 4.0026f);
  EXPECT_EQ(c.ion_name, "Helium      ");
  EXPECT_EQ(c.foil_name, "Inconel     ");
  Call d(1);
  d.ion_mass = 4.0f;  // a given mass stays
  d.ion_z = 2;
  d.e1[0] = 3;
  d.run();
  EXPECT_EQ(d.ion_mass, 4.0f);
  EXPECT_EQ(d.foil_name, "Aluminum    ");
}

TEST(FoilStopping, PointsThatNeedNoIntegration) {
  Call t(3);  // thickness mode: equal energies, and an exit above the entrance
  t.e1 = {1, 2, 1};
  t.e2 = {0.5f, 2, 3};
  t.thick = {0, 7, 7};
  t.edelta = {9, 9, 9};
  t.run();
  EXPECT_GT(t.ier[0], 0);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(t.thick[i], 0.0f);
    EXPECT_EQ(t.edelta[i], 0.0f);
    EXPECT_EQ(t.ier[i], 0);
  }
  Call x(2);  // exit-energy mode with thickness 0 and -3
  x.e1 = {4, 5};
  x.e2 = {-1, -1};
  x.thick = {0, -3};
  x.edelta = {9, 9};
  x.run();
  EXPECT_EQ(x.e2, (std::vector<float>{4, 5}));
  EXPECT_EQ(x.edelta, (std::vector<float>{0, 0}));
  EXPECT_EQ(x.ier, (std::vector<int32_t>{0, 0}));
}

TEST(FoilStopping, FoilThickerThanTheRangeStopsTheIon) {
  for (int32_t ion_z : {1, 2, 6}) {
    Call c(1);
    c.ion_z = ion_z;
    c.e1[0] = 1.5f;
    c.e2[0] = -1;
    c.thick[0] = 500;
    c.run();
    EXPECT_GE(c.ier[0], 0);
    EXPECT_LT(c.ier[0], 500);
    EXPECT_EQ(c.e2[0], 0.0f);
    EXPECT_NEAR(c.edelta[0], 1.5f, 1e-6);
  }
}

// The mode is that of the first point; a later point that does not fit it is
// integrated in that mode, and a point that fails holds the documented
// result, not a value left from an earlier point.
TEST(FoilStopping, ModeFromTheFirstPointAndFailedPoints) {
  Call t(2);
  t.e1 = {2, 2};
  t.e2 = {1, -1};  // exit energy missing on point 2: refused by the integrator
  t.thick = {0, 30};
  t.run();
  EXPECT_GT(t.ier[0], 0);
  EXPECT_EQ(t.ier[1], -1);
  EXPECT_EQ(t.thick[1], -1.0f);
  EXPECT_EQ(t.edelta[1], 0.0f);

  Call x(3);
  x.e1 = {2, -5, NAN};  // exit-energy mode; point 2 has no entrance energy
  x.e2 = {-1, -1, -1};
  x.thick = {10, 10, 10};
  x.edelta = {9, 9, 9};
  x.run();
  EXPECT_GT(x.ier[0], 0);
  EXPECT_GT(x.e2[0], 0.0f);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(x.ier[i], -1);
    EXPECT_EQ(x.e2[i], -1.0f);
    EXPECT_EQ(x.edelta[i], 0.0f);
  }

  Call n(2);  // a thickness that is not a number
  n.e1 = {-1, -1};
  n.e2 = {1, 1};
  n.thick = {5, NAN};
  n.run();
  EXPECT_GT(n.ier[0], 0);
  EXPECT_EQ(n.ier[1], -1);
  EXPECT_EQ(n.e1[1], -1.0f);
}

// A known energy that is not finite gives -1 and leaves the unknown energy
// as the caller set it, with or without a thickness to integrate over.
TEST(FoilStopping, KnownEnergyThatIsNotFiniteLeavesTheUnknownAlone) {
  const float bad[] = {NAN, INFINITY, -INFINITY};
  for (bool entrance_unknown : {false, true}) {
    for (float thick : {0.0f, 10.0f}) {
      for (float e : bad) {
        SCOPED_TRACE(std::to_string(e) + (entrance_unknown ? " e2" : " e1") + " thick " +
                     std::to_string(thick));
        Call c(2);  // point 1 sets the mode and stays good
        c.thick = {10, thick};
        c.edelta = {9, 9};
        float& unknown = entrance_unknown ? c.e1[1] : c.e2[1];
        if (entrance_unknown) {
          c.e1 = {-1, 1.0f};
          c.e2 = {1, e};
        } else {
          c.e1 = {2, e};
          c.e2 = {-1, 1.0f};
        }
        c.run();
        EXPECT_GT(c.ier[0], 0);
        EXPECT_EQ(c.ier[1], -1);
        EXPECT_EQ(unknown, 1.0f);
        EXPECT_EQ(c.edelta[1], 0.0f);
      }
    }
  }
  Call first(1);  // the reported case: e1 NaN, e2 1, thickness 0
  first.e1 = {NAN};
  first.e2 = {1};
  first.run();
  EXPECT_EQ(first.ier[0], -1);
  EXPECT_EQ(first.e2[0], 1.0f);
}

// A stopping power that is negative at vmean (here a gas at a negative
// pressure) has nothing to integrate: every point that needs it gets -1.
TEST(FoilStopping, NonIntegrableStoppingGivesMinusOne) {
  Call c(2);
  c.foil_z = 7;
  c.press = -760;
  c.e1 = {2, 1};
  c.e2 = {1, 1};
  c.run();
  EXPECT_EQ(c.ier[0], -1);
  EXPECT_EQ(c.thick[0], -1.0f);
  EXPECT_EQ(c.ier[1], 0);  // equal energies need no integration
}

// Gold ions: the effective charge is negative at vmean, so a point whose
// path reaches low energies gets -1 while thin-foil points still integrate.
TEST(FoilStopping, HeavyIonBelowItsFloorGetsMinusOne) {
  Call t(2);
  t.ion_z = 79;
  t.foil_z = 6;
  t.e1 = {100, 100};
  t.e2 = {0, 50};
  t.run();
  EXPECT_EQ(t.ier[0], -1);
  EXPECT_EQ(t.thick[0], -1.0f);
  EXPECT_EQ(t.edelta[0], 0.0f);
  EXPECT_GT(t.ier[1], 0);
  EXPECT_GT(t.thick[1], 0.0f);

  Call x(2);
  x.ion_z = 79;
  x.foil_z = 6;
  x.e1 = {100, 100};
  x.e2 = {-1, -1};
  x.thick = {1, 1000};  // a thin foil, then one the ion cannot leave
  x.run();
  EXPECT_GT(x.ier[0], 0);
  EXPECT_GT(x.e2[0], 50.0f);
  EXPECT_LT(x.e2[0], 100.0f);
  EXPECT_EQ(x.ier[1], -1);
  EXPECT_EQ(x.e2[1], -1.0f);
}

struct Refusal {
  int32_t foil_z, ion_z;
  float e1, e2, thick;
  std::vector<std::string> lines;
};

TEST(FoilStopping, RefusalsSendTwoLinesAndMarkEveryPoint) {
  const std::vector<std::string> foil = {" Foil atomic number of    93 is not allowed",
                                         "   Please try again"};
  const Refusal cases[] = {
      {93, 1, 1, 0, 0, foil},
      {100, 1, 1, 0, 0, {" Foil atomic number of   100 is not allowed", "   Please try again"}},
      {116, 1, 1, 0, 0, {" Foil atomic number of   116 is not allowed", "   Please try again"}},
      {0, 1, 1, 0, 0, {" Foil atomic number of     0 is not allowed", "   Please try again"}},
      {-7, 1, 1, 0, 0, {" Foil atomic number of    -7 is not allowed", "   Please try again"}},
      {13, 0, 1, 0, 0, {" Ion atomic number of     0 is not allowed", "   Please try again"}},
      {13, 93, 1, 0, 0, {" Ion atomic number of    93 is not allowed", "   Please try again"}},
      {13, 1, 1, 0, 5, {" Only 1 value (e1, e2, thick) may be negative", "  Please try again."}},
      {13, 1, -1, 0, -5, {" Only 1 value (e1, e2, thick) may be negative", "  Please try again."}},
      {13, 1, 1, -1, -5, {" Only 1 value (e1, e2, thick) may be negative", "  Please try again."}},
  };
  for (const auto& r : cases) {
    idl_recorder::clear();
    Call c(3);
    c.foil_z = r.foil_z;
    c.ion_z = r.ion_z;
    c.e1 = {r.e1, 2, 2};
    c.e2 = {r.e2, 1, 1};
    c.thick = {r.thick, 0, 0};
    c.edelta = {8, 8, 8};
    c.run();
    const auto& lines = idl_recorder::lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, r.lines[0]);
    EXPECT_EQ(lines[0].action, 0);
    EXPECT_EQ(lines[1].text, r.lines[1]);
    EXPECT_EQ(lines[1].action, 0x40000);
    EXPECT_EQ(c.ier, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(c.e1, (std::vector<float>{r.e1, 2, 2}));
    EXPECT_EQ(c.e2, (std::vector<float>{r.e2, 1, 1}));
    EXPECT_EQ(c.thick, (std::vector<float>{r.thick, 0, 0}));
    EXPECT_EQ(c.edelta, (std::vector<float>{8, 8, 8}));
  }
}

TEST(FoilStopping, NoPointsWritesNothing) {
  for (int32_t n : {0, -4}) {
    float e1 = 1, e2 = 0, thick = 0, edelta = 5, press = 0, mass = 0;
    int32_t ier = 77;
    const int32_t foil = 13, ion = 1;
    char a[12], b[12];
    foil_stopping_(&e1, &e2, &thick, &edelta, &n, &press, &foil, &ion, &mass, a, b, &ier, 12, 12);
    EXPECT_EQ(ier, 77);
    EXPECT_EQ(thick, 0.0f);
    EXPECT_EQ(edelta, 5.0f);
  }
}

TEST(SlFoilStopping, WrongCountGoesToStandardOutput) {
  idl_recorder::clear();
  float e = 1;
  std::vector<void*> argv(14, &e);
  testing::internal::CaptureStdout();
  sl_foil_stopping_(14, argv.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " %Error: SL_FOIL_STOPPING - # of parameters =          14\n");
  EXPECT_TRUE(idl_recorder::lines().empty());
  EXPECT_EQ(e, 1.0f);
}

TEST(SlFoilStopping, CallsTheWorkerAndReturnsTheNamesAsBytes) {
  std::array<float, 2> e1 = {2, 3}, e2 = {1, 1}, thick = {0, 0}, edelta = {0, 0};
  int32_t n = 2, foil_z = 104, ion_z = 2, length = 14;
  float press = 0, mass = 0;
  std::array<int32_t, 2> ier = {0, 0};
  std::array<unsigned char, 16> ion_bytes, foil_bytes;
  ion_bytes.fill('#');
  foil_bytes.fill('#');
  void* argv[13] = {
      e1.data(), e2.data(), thick.data(),     edelta.data(),     &n,         &press, &foil_z,
      &ion_z,    &mass,     ion_bytes.data(), foil_bytes.data(), ier.data(), &length};
  sl_foil_stopping_(13, argv);
  EXPECT_GT(ier[0], 0);
  EXPECT_GT(ier[1], 0);
  EXPECT_GT(thick[1], thick[0]);
  EXPECT_EQ(mass, 4.0026f);
  EXPECT_EQ(std::string(ion_bytes.begin(), ion_bytes.end()), "Helium        ##");
  EXPECT_EQ(std::string(foil_bytes.begin(), foil_bytes.end()), "Teflon        ##");

  // A refused material hands back blank names.
  foil_z = 200;
  idl_recorder::clear();
  sl_foil_stopping_(13, argv);
  EXPECT_EQ(std::string(foil_bytes.begin(), foil_bytes.end()), "              ##");
  EXPECT_EQ(ier[0], -1);
  EXPECT_EQ(ier[1], -1);
  EXPECT_EQ(idl_recorder::lines().size(), 2u);
}

}  // namespace
