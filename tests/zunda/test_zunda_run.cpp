// Whole runs of zunda_: messages, the load laws at every time level, the
// line's travel time, erosion, the run's stops, the refused counts and
// repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "zunda_fixture.h"

namespace {

constexpr int kContinue = 0x40000;

class Zunda : public ::testing::Test {
 protected:
  void SetUp() override { idl_recorder::clear(); }
};

std::vector<std::string> progress_lines(int32_t nsamp) {
  std::vector<std::string> out;
  const int blocks = nsamp <= 10 ? nsamp - 1 : 10;
  for (int c = 1; c <= blocks; ++c) {
    out.push_back(c < 10 ? " ZUNDA Simulation is " + std::to_string(10 * c) + "% Complete"
                         : " ZUNDA Simulation is completed");
  }
  return out;
}

TEST_F(Zunda, FirstLineAndProgressLines) {
  struct Case {
    int32_t nsamp;
    float dt;
    int32_t iemit;
    const char* first;
  };
  const Case cases[] = {
      {1, 0.5f, 1000, "Qemit ration is  0.950000 0.500000 1000"},
      {5, 0.1f, 1000, "Qemit ration is  0.986233 0.100000 1000"},
      {11, 0.37f, 20, "Qemit ration is  0.950000 0.370000   20"},
      {15, 0.5f, 1000, "Qemit ration is  0.950000 0.500000 1000"},
      {19, 0.5f, -2, "Qemit ration is  0.950000 0.500000    3"},  // erosion at node 3
      {23, 0.5f, 1000, "Qemit ration is  0.950000 0.500000 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nsamp);
    idl_recorder::clear();
    ZundaLine line;
    line.nsamp = c.nsamp;
    line.dt = c.dt;
    line.nsub = 2;
    line.iemit = c.iemit;
    line.zf0 = 0.8f;
    line.prepare();
    line.pv.assign(line.pv.size(), 9.0f);  // sentinel: samples not written stay 9
    line.run();

    std::vector<std::string> want{c.first};
    for (const auto& p : progress_lines(c.nsamp)) want.push_back(p);
    EXPECT_EQ(idl_recorder::texts(), want);
    for (const auto& l : idl_recorder::lines()) EXPECT_EQ(l.action, kContinue);
    // Every sample was taken, the last one included.
    EXPECT_NE(line.snap(line.pv, c.nsamp, line.n - 1), 9.0f);
  }
}

TEST_F(Zunda, NegativeArgumentsAreReplacedInTheCallersVariables) {
  ZundaLine line;
  line.iemit = -2;
  line.ltype = -1;  // type 0
  line.run();
  EXPECT_EQ(line.iemit, 3);
  EXPECT_EQ(line.ltype, 0);

  ZundaLine wide;
  wide.ltype = -6;  // type 5
  wide.pload = {0.5f};
  wide.run();
  EXPECT_EQ(wide.ltype, 5);
}

// Resistive loads: V = R x I at every level, R fixed or from the table at
// the level's time.
TEST_F(Zunda, ResistiveLoadsObeyOhmsLawAtEveryLevel) {
  struct Case {
    int32_t ltype;
    std::vector<float> pload, tload;
  };
  const Case cases[] = {
      {0, {3.0f}, {}},
      {0, {0.25f}, {}},  // below the line impedance: the load's 8 x 8 path
      {1, {2.0f, 2.0f}, {0.0f, 1000.0f}},
      {2, {1.0f, 5.0f}, {0.0f, 40.0f}},
      {3, {0.5f, 0.5f, 4.0f}, {0.0f, 10.0f, 30.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ltype);
    ZundaLine line;
    line.nsamp = 11;
    line.nsub = 10;
    line.ltype = c.ltype;
    line.pload = c.pload;
    line.tload = c.tload;
    line.nload = static_cast<int32_t>(c.tload.size());
    line.run();
    int32_t k = 2;
    for (int64_t s = 1; s <= line.levels(); ++s) {
      const float t = static_cast<float>(s - 1) * line.dt;
      const float r = c.ltype == 0
                          ? c.pload[0]
                          : finterpol_(&t, &k, c.pload.data(), c.tload.data(), &line.nload);
      const float volts = line.h(0, s);
      const float amps = line.h(1, s);
      EXPECT_NEAR(volts, r * amps, 2e-6f * std::fabs(volts)) << "level " << s;
    }
    EXPECT_GT(line.h(0, line.levels()), 0.1f);  // the wave did arrive
  }
}

TEST_F(Zunda, ConstantResistanceTableEqualsFixedResistanceBitForBit) {
  ZundaLine fixed;
  fixed.nsamp = 11;
  fixed.nsub = 10;
  fixed.iemit = 3;
  fixed.zf0 = 0.8f;
  fixed.qem0 = 0.01f;
  fixed.pload = {1.5f};
  fixed.run();
  for (int32_t type : {1, 2, 3}) {
    ZundaLine table = ZundaLine();
    table.nsamp = 11;
    table.nsub = 10;
    table.iemit = 3;
    table.zf0 = 0.8f;
    table.qem0 = 0.01f;
    table.ltype = type;
    table.nload = 3;
    table.pload = {1.5f, 1.5f, 1.5f};
    table.tload = {0.0f, 10.0f, 20.0f};  // the run outlasts the table
    table.run();
    table.pload = fixed.pload;
    EXPECT_EQ(table.all_bits(), fixed.all_bits()) << "type " << type;
  }
}

// Space-charge-limited diode: W = P |V|^0.5 V with P = perveance x z(n), up
// to the iteration's tolerance of 0.0009 in W.
TEST_F(Zunda, DiodeLoadFollowsThreeHalvesLaw) {
  ZundaLine line;
  line.nsamp = 11;
  line.nsub = 10;
  line.ltype = 5;
  line.z0 = 2.0f;
  line.pload = {0.25f};
  line.run();
  const float p = 0.25f * 2.0f;
  int checked = 0;
  for (int64_t s = 1; s <= line.levels(); ++s) {
    const float volts = line.h(0, s);
    const float w = line.h(1, s) * 2.0f;
    if (std::fabs(volts + w) < 0.0009f) continue;  // closed form below the threshold
    EXPECT_NEAR(w, p * std::sqrt(std::fabs(volts)) * volts, 0.0009f) << "level " << s;
    ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_GT(line.h(0, line.levels()), 0.1f);
}

TEST_F(Zunda, DiodeIterationFailureEndsTheRun) {
  // A negative perveance makes the fixed-point iteration oscillate.
  ZundaLine line;
  line.nsamp = 11;
  line.nsub = 10;
  line.ltype = 5;
  line.pload = {-0.75f};
  line.prepare();
  line.hist.assign(line.hist.size(), 7.0f);
  line.run();
  const std::vector<std::string> texts = idl_recorder::texts();
  const std::string prefix = " Iteration does not converge at time step";
  ASSERT_EQ(texts.back().rfind(prefix, 0), 0u) << texts.back();
  // " Iteration does not converge at time step" I5 " and time" ES12.5
  const std::string tail = texts.back().substr(prefix.size());
  ASSERT_EQ(tail.size(), 5u + 9u + 12u);
  const int64_t level = std::stoll(tail.substr(0, 5));
  EXPECT_EQ(tail.substr(5, 9), " and time");
  char time[32];
  std::snprintf(time, sizeof time, "%12.5E", static_cast<double>((level - 1) * 0.5f));
  EXPECT_EQ(tail.substr(14), time);
  EXPECT_NE(line.h(0, level - 1), 7.0f);
  EXPECT_EQ(line.h(0, level), 7.0f);  // the failing level is not recorded
  EXPECT_EQ(line.h(0, line.levels()), 7.0f);
}

TEST_F(Zunda, SingularFeedSystemEndsTheRun) {
  ZundaLine line;
  line.gsrc = 0.0f;
  line.prepare();
  line.z[0] = 0.0f;  // with gsrc = 0 two rows of the feed system vanish
  line.hist.assign(line.hist.size(), 7.0f);
  line.pzi.assign(line.pzi.size(), 7.0f);
  line.run();
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{
                "Qemit ration is  0.950000 0.500000 1000",
                " Zero determinant, source boundary at time step    2 and time 5.00000E-01"}));
  EXPECT_EQ(line.h(0, 1), 0.0f);
  EXPECT_EQ(line.h(0, 2), 7.0f);
  EXPECT_EQ(line.snap(line.pzi, 2, 3), 7.0f);
}

// With no node emitting, the load sees nothing until the wave has crossed
// the line: n - 2 cells of tcell each from node 1 to node n-1.
TEST_F(Zunda, WithoutEmissionNothingReachesTheLoadBeforeTheTravelTime) {
  ZundaLine line;
  line.n = 22;
  line.nsamp = 21;
  line.nsub = 10;
  line.run();
  const float travel = static_cast<float>(line.n - 2) * line.tcell;
  const float final_volts = line.h(0, line.levels());
  ASSERT_GT(final_volts, 0.5f);
  for (int64_t s = 1; s <= line.levels(); ++s) {
    const float t = static_cast<float>(s - 1) * line.dt;
    if (t < 0.6f * travel) {
      EXPECT_LT(std::fabs(line.h(0, s)), 1e-3f * final_volts) << s;
    }
    if (t > 1.5f * travel) {
      EXPECT_GT(line.h(0, s), 0.5f * final_volts) << s;
    }
  }
  // No emitted current anywhere, and the emission state was never touched.
  for (float x : line.pem) EXPECT_EQ(x, 0.0f);
  for (float x : line.pgl) EXPECT_EQ(x, 0.0f);
}

TEST_F(Zunda, ErosionCutsTheLineAndHoldsNodeOne) {
  ZundaLine line;
  line.nsamp = 21;
  line.nsub = 10;
  line.iemit = -4;
  line.zf0 = 0.8f;
  line.qem0 = 0.01f;
  line.tdrive = {0.0f, 5.0f, 8.0f, 1000.0f};
  line.vdrive = {2.0f, 2.0f, -2.0f, -2.0f};
  line.prepare();
  line.pzi.assign(line.pzi.size(), 9.0f);
  line.run();
  EXPECT_EQ(line.iemit, 4);
  // v(1) freezes once the feed point has moved to node 3.
  const int64_t last = line.levels();
  int64_t frozen = last;
  while (frozen > 1 && line.h(2, frozen - 1) == line.h(2, last)) --frozen;
  EXPECT_LT(frozen, last / 2);
  EXPECT_LT(line.h(2, last), -0.5f);
  // Cut-off nodes 1 and 2 are no longer written into the snapshots.
  EXPECT_EQ(line.snap(line.pzi, line.nsamp, 1), 9.0f);
  EXPECT_EQ(line.snap(line.pzi, line.nsamp, 2), 9.0f);
  EXPECT_NE(line.snap(line.pzi, line.nsamp, 3), 9.0f);
  EXPECT_NE(line.snap(line.pzi, 2, 1), 9.0f);
}

TEST_F(Zunda, PlasmaLoadReportsAndGrowsItsInductance) {
  ZundaLine line;
  line.nsamp = 11;
  line.nsub = 10;
  line.ltype = 4;
  line.pload = {1.0f, 0.01f, 0.1f, 99.0f, 0.1f};  // p5 = p3: L starts at 0
  line.run();
  const std::vector<std::string> texts = idl_recorder::texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], " Plasma load parameters:        1.000000E+00        1.000000E-02");
  EXPECT_EQ(texts[2], "        1.000000E-01        9.900000E+01        1.000000E-01");

  const float l0 = 0.02f;
  EXPECT_EQ(line.pload[0], l0);
  EXPECT_EQ(line.pload[1], 0.0f);
  EXPECT_EQ(line.pload[2], std::sqrt(100000.0f) * 0.1f * 1.0f / l0);
  EXPECT_EQ(line.h(4, 1), 0.0f);
  EXPECT_EQ(line.h(5, 1), 0.0f);

  // L grows until it reaches Lmax; from then on its rate is held at 0.
  const float lmax = l0 * std::log(100.0f / 99.0f);
  int64_t reached = 0;
  for (int64_t s = 2; s <= line.levels(); ++s) {
    EXPECT_GE(line.h(5, s), line.h(5, s - 1));
    if (reached == 0 && line.h(5, s) >= lmax) reached = s;
  }
  ASSERT_GT(reached, 0);
  for (int64_t s = reached + 1; s <= line.levels(); ++s) {
    EXPECT_EQ(line.h(4, s), 0.0f);
    EXPECT_EQ(line.h(5, s), line.h(5, reached));
  }
}

TEST_F(Zunda, EmissionRatesAddToWhatTheCallerPassed) {
  ZundaLine line;
  line.nsamp = 1;
  line.zf0 = 0.5f;
  line.prepare();
  line.qem.assign(line.qem.size(), 0.02f);
  line.qem[0] = -0.02f;
  line.cp.assign(line.cp.size(), 5.0f);
  line.cn.assign(line.cn.size(), 5.0f);
  line.run();
  const float rate = 0.02f / (0.5f * 0.5f * 0.5f * 1.0f);
  EXPECT_EQ(line.cp[1], 5.0f + rate);
  EXPECT_EQ(line.cn[1], 5.0f);
  EXPECT_EQ(line.cn[0], 5.0f + rate);
  EXPECT_EQ(line.cp[0], 5.0f);
  EXPECT_EQ(line.cph[1], rate);
  EXPECT_EQ(line.cnh[0], 0.0f);  // the half node 1 mean of -0.02 and 0.02 is 0
}

TEST_F(Zunda, RepeatedRunsAreBitwiseEqual) {
  auto make = [](int32_t type) {
    ZundaLine line;
    line.nsamp = 21;
    line.nsub = 10;
    line.iemit = -4;
    line.zf0 = 0.8f;
    line.qem0 = 0.01f;
    line.tdrive = {0.0f, 5.0f, 8.0f, 1000.0f};
    line.vdrive = {2.0f, 2.0f, -2.0f, -2.0f};
    line.ltype = type;
    if (type == 4) line.pload = {1.0f, 0.01f, 0.1f, 1.0f, 0.2f};
    if (type == 5) line.pload = {0.5f};
    line.run();
    return line;
  };
  for (int32_t type : {0, 4, 5}) {
    const ZundaLine first = make(type);
    const ZundaLine second = make(type);
    EXPECT_EQ(first.all_bits(), second.all_bits()) << "type " << type;
  }
}

// Counts that the caller's arrays cannot hold are refused before anything
// is read or written; the arrays are sized exactly by the counts, so a
// stray access shows under AddressSanitizer.
TEST_F(Zunda, UnsoundCountsAreRefusedBeforeTheRun) {
  struct Case {
    const char* why;
    void (*change)(ZundaLine&);
    const char* line;
  };
  const Case cases[] = {
      {"two nodes", [](ZundaLine& l) { l.n = 2; },
       " ZUNDA: the line needs at least 3 nodes, nnode =    2"},
      {"no samples", [](ZundaLine& l) { l.nsamp = 0; },
       " ZUNDA: no time levels to compute, nsamp =    0, nsub =    4"},
      {"no sub-steps", [](ZundaLine& l) { l.nsub = 0; },
       " ZUNDA: no time levels to compute, nsamp =    5, nsub =    0"},
      {"negative sub-steps", [](ZundaLine& l) { l.nsub = -3; },
       " ZUNDA: no time levels to compute, nsamp =    5, nsub =   -3"},
      {"one drive point",
       [](ZundaLine& l) {
         l.vdrive = {1.0f};
         l.tdrive = {0.0f};
       },
       " ZUNDA: the drive table needs at least 2 points, ndrive =    1"},
      {"one load point",
       [](ZundaLine& l) {
         l.ltype = 1;
         l.nload = 1;
         l.pload = {1.0f};
         l.tload = {0.0f};
       },
       " ZUNDA: the load table needs at least 2 points, nload =    1"},
      {"one load point, negative type",
       [](ZundaLine& l) {
         l.ltype = -4;  // type 3
         l.nload = 1;
         l.pload = {1.0f};
         l.tload = {0.0f};
       },
       " ZUNDA: the load table needs at least 2 points, nload =    1"},
      {"erosion at the load node", [](ZundaLine& l) { l.iemit = -12; },
       " ZUNDA: erosion node   12 is not inside the line of   12 nodes"},
      {"erosion past the line", [](ZundaLine& l) { l.iemit = -40; },
       " ZUNDA: erosion node   40 is not inside the line of   12 nodes"},
      {"erosion at the most negative integer", [](ZundaLine& l) { l.iemit = INT32_MIN; },
       " ZUNDA: erosion node***** is not inside the line of   12 nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    idl_recorder::clear();
    ZundaLine line;
    c.change(line);
    line.prepare();
    line.hist.assign(line.hist.size(), 7.0f);
    const int32_t ltype = line.ltype;
    const int32_t iemit = line.iemit;
    const std::vector<uint32_t> before = line.all_bits();
    line.run();
    EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{c.line});
    EXPECT_EQ(line.ltype, ltype);
    EXPECT_EQ(line.iemit, iemit);
    EXPECT_EQ(line.all_bits(), before);
  }
}

TEST_F(Zunda, ErosionNodeJustShortOfTheLoadIsAccepted) {
  ZundaLine line;
  line.iemit = -11;  // n = 12
  line.zf0 = 0.8f;
  line.qem0 = 0.01f;
  line.tdrive = {0.0f, 2.0f, 3.0f, 1000.0f};
  line.vdrive = {2.0f, 2.0f, -2.0f, -2.0f};
  line.nsamp = 11;
  line.nsub = 10;
  line.run();
  EXPECT_EQ(line.iemit, 11);
  EXPECT_EQ(idl_recorder::texts().back(), " ZUNDA Simulation is completed");
}

TEST_F(Zunda, SingleSampleRunsOnlyTheSetup) {
  ZundaLine line;
  line.nsamp = 1;
  line.nsub = 0;  // no steps are taken, so none are needed
  line.prepare();
  line.gl.assign(line.gl.size(), 0.25f);
  line.hist.assign(line.hist.size(), 7.0f);
  line.run();
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"Qemit ration is  0.950000 0.500000 1000"});
  for (int b = 0; b < 4; ++b) EXPECT_EQ(line.h(b, 1), 0.0f);
  for (int i = 1; i <= line.n; ++i) EXPECT_EQ(line.snap(line.pgl, 1, i), 0.25f);
}

}  // namespace

namespace {

TEST_F(Zunda, UnknownLoadTypeTakesNothing) {
  ZundaLine line;
  line.nsamp = 11;
  line.nsub = 10;
  line.ltype = 7;
  line.run();
  EXPECT_EQ(idl_recorder::texts().back(), " ZUNDA Simulation is completed");
  for (int64_t s = 1; s <= line.levels(); ++s) {
    EXPECT_EQ(line.h(0, s), 0.0f);
    EXPECT_EQ(line.h(1, s), 0.0f);
  }
  EXPECT_GT(line.h(2, line.levels()), 0.1f);  // the line itself was driven
}

}  // namespace
