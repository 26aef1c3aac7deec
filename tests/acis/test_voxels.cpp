// The voxelizer against shapes whose cells are known: grid checks, part
// selection, overlapping parts, the thin-object vote, cylindrical grids,
// and the ray helpers nearest and set_start.
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <vector>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/builders.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"
#include "lib/acis/voxels.h"

using acis_test::ScratchDir;

namespace {

// A uniform axis of n cells from lo to hi, centres midway.
struct UAxis {
  std::vector<double> h, f;
  UAxis(int n, double lo, double hi) {
    const double d = (hi - lo) / n;
    for (int i = 0; i <= n; ++i) f.push_back(lo + d * i);
    for (int i = 0; i < n; ++i) h.push_back(lo + d * (i + 0.5));
  }
};

struct GridMap {
  UAxis x, y, z;
  std::vector<int32_t> map;
  GridMap(int nx, double x0, double x1, int ny, double y0, double y1, int nz, double z0, double z1,
          int32_t fill = 0)
      : x(nx, x0, x1), y(ny, y0, y1), z(nz, z0, z1), map(std::size_t(nx) * ny * nz, fill) {}
  int nx() const { return int(x.h.size()); }
  int ny() const { return int(y.h.size()); }
  int nz() const { return int(z.h.size()); }
  int32_t run(int cs, std::vector<int32_t> parts = {}, std::vector<int32_t> mats = {}) {
    return voxels(cs, nx(), ny(), nz(), x.h.data(), y.h.data(), z.h.data(), x.f.data(), y.f.data(),
                  z.f.data(), int32_t(parts.size()), parts.data(), int32_t(mats.size()),
                  mats.data(), map.data());
  }
  int32_t at(int i, int j, int k) const { return map[i + nx() * (j + ny() * std::size_t(k))]; }
  int count(int32_t v) const { return int(std::count(map.begin(), map.end(), v)); }
};

class Voxels : public ScratchDir {
 protected:
  void TearDown() override {
    f_acis_clear_();
    ThinObject::Reset();
    ScratchDir::TearDown();
  }
  static std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& l : idl_recorder::lines()) out.push_back(l.text);
    return out;
  }
};

}  // namespace

TEST(Nearest, IntervalSearch) {
  const double a[] = {0, 1, 2, 3};
  const struct {
    double x;
    int32_t want;
  } cases[] = {{-0.5, -1}, {3.5, -2}, {0, 0}, {1.5, 1}, {2, 2}, {3, 2}, {0.5, 0}, {2.5, 2}};
  for (const auto& c : cases) EXPECT_EQ(nearest(a, 4, c.x), c.want) << c.x;
}

TEST(SetStart, NearerCrossingWins) {
  using acis::SPAposition;
  // Radial segment at theta with direction (0.6, 0.8) from radius 0 to 10
  // against the box [2, 5] x [1, 5]: the x plane 2 lies 3.33 along the
  // line, the y plane 1 only 1.25: the y crossing (0.75, 1) wins.
  const double theta = std::atan2(0.8, 0.6);
  const double ends[2] = {0.0, 10.0};
  acis::SPAbox box(SPAposition(2, 1, 0), SPAposition(5, 5, 1));
  SPAposition start;
  acis::SPAunit_vector dir;
  double length = 0;
  double s = set_start(CYLINDRICAL, DIRX, ends, theta, nullptr, 0.0, box, start, dir, length, 0);
  EXPECT_NEAR(length, 10.0, 1e-12);
  EXPECT_NEAR(dir.x(), 0.6, 1e-12);
  EXPECT_NEAR(start.x(), 0.75, 1e-12);
  EXPECT_NEAR(start.y(), 1.0, 1e-12);
  EXPECT_NEAR(s, 1.25, 1e-12);
  // The margin pushes the planes out; keep starts at the first end.
  s = set_start(CYLINDRICAL, DIRX, ends, theta, nullptr, 0.5, box, start, dir, length, 0);
  EXPECT_NEAR(start.y(), 0.5, 1e-12);
  s = set_start(CYLINDRICAL, DIRX, ends, theta, nullptr, 0.0, box, start, dir, length, 1);
  EXPECT_EQ(s, 0.0);
  EXPECT_NEAR(start.x(), 0.0, 1e-12);
  // A segment missing the box, and one of no length, are skipped.
  const double away[2] = {0.0, 1.0};
  set_start(CYLINDRICAL, DIRX, away, theta, nullptr, 0.0, box, start, dir, length, 0);
  EXPECT_EQ(length, -1.0);
  const double chord[2] = {0.0, 0.5};
  set_start(CYLINDRICAL, DIRY, chord, 0.0, nullptr, 0.0, box, start, dir, length, 0);
  EXPECT_EQ(length, -1.0);
  // Another coordinate system changes nothing.
  length = 7;
  EXPECT_EQ(set_start(CARTESIAN, DIRX, ends, theta, nullptr, 0.0, box, start, dir, length, 0), 0);
  EXPECT_EQ(length, 7);
}

TEST_F(Voxels, GridChecksRefuseAndLeaveTheMap) {
  struct Case {
    int axis, index;
    double value;
    bool centre;
    const char* text;
  } cases[] = {
      {0, 1, -1.0, false, "Error- fx grid is bad"},  // zero first step
      {0, 3, -0.2, false, " Error- fx grid is bad"},
      {0, 2, -0.5, true, " Error- hx grid is bad"},
      {1, 1, -1.0, false, " Error- fy grid is bad"},
      {1, 3, 0.0, true, " Error- hy grid is bad"},
      {2, 4, 0.0, false, " Error- fz grid is bad"},
      {2, 1, 9.0, true, " Error- hz grid is bad"},
      // Values that are not finite (rays would start at infinity).
      {0, 0, -INFINITY, false, "Error- fx grid is bad"},
      {0, 4, INFINITY, false, " Error- fx grid is bad"},
      {1, 3, NAN, true, " Error- hy grid is bad"},  // the last centre too
  };
  for (const auto& c : cases) {
    idl_recorder::clear();
    GridMap g(4, -1, 1, 4, -1, 1, 4, -1, 1, 5);
    UAxis& a = c.axis == 0 ? g.x : c.axis == 1 ? g.y : g.z;
    (c.centre ? a.h : a.f)[c.index] = c.value;
    EXPECT_EQ(g.run(CARTESIAN), 3) << c.text;
    EXPECT_EQ(errors(), std::vector<std::string>{c.text});
    EXPECT_EQ(g.count(5), 64);
  }
  // A decreasing axis is accepted by the check; its last centre is the
  // last one read.
  GridMap down(2, 1, -1, 1, 0, 1, 1, 0, 1);
  EXPECT_EQ(down.run(CARTESIAN), 0);
  // Counts below 1.
  GridMap g(1, 0, 1, 1, 0, 1, 1, 0, 1, 5);
  idl_recorder::clear();
  EXPECT_EQ(voxels(0, 0, 1, 1, g.x.h.data(), g.y.h.data(), g.z.h.data(), g.x.f.data(), g.y.f.data(),
                   g.z.f.data(), 0, nullptr, 0, nullptr, g.map.data()),
            3);
  EXPECT_EQ(voxels(0, 1, 1, -2, g.x.h.data(), g.y.h.data(), g.z.h.data(), g.x.f.data(),
                   g.y.f.data(), g.z.f.data(), 0, nullptr, 0, nullptr, g.map.data()),
            3);
  EXPECT_EQ(errors(),
            (std::vector<std::string>{"Error- fx grid is bad", " Error- fz grid is bad"}));
  EXPECT_EQ(g.map[0], 5);
}

TEST_F(Voxels, CoordinateSystemsRefused) {
  conformal(-1, -1, -1, 1, 1, 1, "b", "m");
  for (int cs : {2, -1, 3}) {
    idl_recorder::clear();
    GridMap g(4, -2, 2, 4, -2, 2, 4, -2, 2, -3);
    EXPECT_EQ(g.run(cs), 1);
    EXPECT_EQ(errors(), std::vector<std::string>{cs == 2 ? "Spherical coordinates not yet supported"
                                                         : "Error in coordinate system value"});
    EXPECT_EQ(g.count(-3), 64);
  }
}

TEST_F(Voxels, SphereFillsTheCellsWhoseCentreLiesInside) {
  sphere(0.1, -0.2, 0.05, 0.83, "ball", "m");
  GridMap g(12, -1, 1, 12, -1, 1, 12, -1, 1, -3);
  EXPECT_EQ(g.run(CARTESIAN), 0);
  int wrong = 0, inside = 0;
  for (int k = 0; k < 12; ++k)
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 12; ++i) {
        const double dx = g.x.h[i] - 0.1, dy = g.y.h[j] + 0.2, dz = g.z.h[k] - 0.05;
        const bool in = dx * dx + dy * dy + dz * dz < 0.83 * 0.83;
        inside += in;
        wrong += g.at(i, j, k) != (in ? 1 : -3);
      }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(wrong, 0);
}

TEST_F(Voxels, BoxAndPrismByCellCount) {
  // Box covering x cells 2..5, y 1..2, z 0..3 of a unit grid.
  conformal(1.7, 0.6, -0.4, 5.8, 2.9, 3.3, "b", "m");
  // Prism: triangle (0.1, 0.1), (4.3, 0.1), (0.1, 4.3) along z from 0.3 to
  // 2.2 (centres 0.5 and 1.5): centres with x + y < 4.4, ten per layer.
  const double u[] = {0.1, 4.3, 0.1}, v[] = {0.1, 0.1, 4.3};
  poly(3, 3, u, v, 2.2, 0.3, "p", "m");
  GridMap g(8, 0, 8, 8, 0, 8, 4, 0, 4);
  EXPECT_EQ(g.run(CARTESIAN, {1}, {7}), 0);
  EXPECT_EQ(g.count(7), 4 * 2 * 3);  // z centres 0.5 to 2.5
  for (int k = 0; k < 3; ++k)
    for (int j = 1; j <= 2; ++j)
      for (int i = 2; i <= 5; ++i) EXPECT_EQ(g.at(i, j, k), 7);
  GridMap p(8, 0, 8, 8, 0, 8, 4, 0, 4);
  EXPECT_EQ(p.run(CARTESIAN, {2}, {4}), 0);
  EXPECT_EQ(p.count(4), 10 * 2);
  EXPECT_EQ(p.at(0, 0, 0), 4);
  EXPECT_EQ(p.at(0, 0, 2), 0);
}

TEST_F(Voxels, LaterPartWinsAndSelectionOrder) {
  conformal(0, 0, 0, 3, 1, 1, "a", "m");  // cells x 0..2
  conformal(2, 0, 0, 5, 1, 1, "b", "m");  // cells x 2..4
  GridMap g(6, 0, 6, 1, 0, 1, 1, 0, 1);
  EXPECT_EQ(g.run(CARTESIAN, {2, 1}, {7, 9}), 0);
  EXPECT_EQ(g.map, (std::vector<int32_t>{9, 9, 7, 7, 7, 0}));
  // Every part, default materials i + 1.
  GridMap all(6, 0, 6, 1, 0, 1, 1, 0, 1);
  EXPECT_EQ(all.run(CARTESIAN), 0);
  EXPECT_EQ(all.map, (std::vector<int32_t>{1, 1, 2, 2, 2, 0}));
  // A number too big is reported; part 1 still done.
  idl_recorder::clear();
  GridMap big(6, 0, 6, 1, 0, 1, 1, 0, 1);
  EXPECT_EQ(big.run(CARTESIAN, {1, 5}), 0);
  EXPECT_EQ(big.map, (std::vector<int32_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(errors(), std::vector<std::string>{"Error in voxels - Part Number Too Big: 5"});
}

TEST_F(Voxels, BadPartNumbersAreReportedOnceAndTheGoodOnesCast) {
  conformal(0, 0, 0, 3, 1, 1, "a", "m");  // cells x 0..2
  conformal(2, 0, 0, 5, 1, 1, "b", "m");  // cells x 2..4
  struct Case {
    std::vector<int32_t> parts, mats, map;
    std::vector<std::string> errors;
  } cases[] = {
      {{0, 1}, {}, {2, 2, 2, 0, 0, 0}, {"Error in voxels - Part Number Too Small: 0"}},
      // The material of a part's first place; default materials by place.
      {{1, 1}, {3, 4}, {3, 3, 3, 0, 0, 0}, {}},
      {{1, 1, 2}, {}, {1, 1, 3, 3, 3, 0}, {}},
      {{5, -2, 2, 0, 5, 1, -2, 3, 1},
       {6, 7, 8, 9, 10, 11, 12, 13, 14},
       {11, 11, 8, 8, 8, 0},
       {"Error in voxels - Part Number Too Small: -2", "Error in voxels - Part Number Too Small: 0",
        "Error in voxels - Part Number Too Big: 3", "Error in voxels - Part Number Too Big: 5"}},
      {{INT32_MIN, INT32_MAX},
       {},
       {0, 0, 0, 0, 0, 0},
       {"Error in voxels - Part Number Too Small: -2147483648",
        "Error in voxels - Part Number Too Big: 2147483647"}},
  };
  for (const Case& c : cases) {
    idl_recorder::clear();
    GridMap g(6, 0, 6, 1, 0, 1, 1, 0, 1);
    EXPECT_EQ(g.run(CARTESIAN, c.parts, c.mats), 0);
    EXPECT_EQ(g.map, c.map) << ::testing::PrintToString(c.parts);
    EXPECT_EQ(errors(), c.errors);
  }
}

TEST_F(Voxels, MapValuesOutsideTheOldRangeSurvive) {
  conformal(0, 0, 0, 1, 1, 1, "a", "m");
  GridMap g(3, 0, 3, 1, 0, 1, 1, 0, 1);
  g.map = {INT32_MIN, 0, INT32_MAX};
  EXPECT_EQ(g.run(CARTESIAN, {1}, {INT32_MAX}), 0);
  EXPECT_EQ(g.map, (std::vector<int32_t>{INT32_MAX, 0, INT32_MAX}));
}

TEST_F(Voxels, EmptyRegistryLeavesTheMap) {
  GridMap g(2, 0, 2, 2, 0, 2, 2, 0, 2, -3);
  EXPECT_EQ(g.run(CARTESIAN), 0);
  EXPECT_EQ(g.count(-3), 8);
}

TEST_F(Voxels, ThinPlateTakesItsCellByTheThinObjectVote) {
  // Plate x in [2.2, 2.4]: between centres 1.5 and 2.5, its middle in cell 2.
  conformal(2.2, 0.0, 0.0, 2.4, 4.0, 4.0, "plate", "m");
  GridMap g(6, 0, 6, 4, 0, 4, 4, 0, 4);
  EXPECT_EQ(g.run(CARTESIAN, {1}, {5}), 0);
  EXPECT_EQ(g.count(5), 16);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(g.at(2, j, k), 5);
  EXPECT_TRUE(idl_recorder::lines().empty());  // no ambiguity messages
  int32_t dirs = -1;
  EXPECT_EQ(ThinObject::Match(2, 1, 1, &dirs), 1);
  EXPECT_EQ(dirs, 1);
  std::ostringstream listing;
  EXPECT_EQ(ThinObject::List(listing), 16);
  EXPECT_EQ(listing.str().rfind(
                "Listing of Thin Objects found:\n   dir     i1     i2     i3\n     0      2", 0),
            0u);
}

TEST(ThinObjects, RecordsMapTheirIndicesAndMatchCounts) {
  ThinObject::Reset();
  std::ostringstream none;
  EXPECT_EQ(ThinObject::List(none), 0);
  EXPECT_EQ(none.str(), "No Thin Objects have been found\n");
  ThinObject::Add(DIRX, 1, 2, 3);  // (1, 2, 3)
  ThinObject::Add(DIRY, 2, 1, 3);  // (1, 2, 3)
  ThinObject::Add(DIRZ, 3, 1, 2);  // (1, 2, 3)
  ThinObject::Add(DIRZ, 0, 0, 0);
  int32_t dirs = -1;
  EXPECT_EQ(ThinObject::Match(1, 2, 3, &dirs), 3);
  EXPECT_EQ(dirs, 7);
  EXPECT_EQ(ThinObject::Match(9, 9, 9, &dirs), 0);
  EXPECT_EQ(dirs, 0);
  EXPECT_EQ(ThinObject::top()->i, 1);
  EXPECT_EQ(ThinObject::current()->dir, DIRZ);
  std::ostringstream out;
  EXPECT_EQ(ThinObject::List(out), 4);
  EXPECT_NE(out.str().find("\n     1      1      2      3\n"), std::string::npos);
  ThinObject::Reset();
  EXPECT_EQ(ThinObject::top(), nullptr);
  EXPECT_EQ(ThinObject::current(), nullptr);
}

TEST_F(Voxels, CylinderOnACylindricalGrid) {
  // Cylinder about z of radius 1.3 from z = 0.2 to 2.6; an off-axis sphere.
  make_cylinder(0, 0, 0.2, 0, 0, 2.6, 1.3, 1.3, "can", "m");
  const double c = std::cos(1.0), s = std::sin(1.0);
  sphere(2.0 * c, 2.0 * s, 1.5, 0.45, "ball", "m");
  const int nr = 8, nt = 16, nz = 6;
  GridMap g(nr, 0, 2.8, nt, -std::numbers::pi, std::numbers::pi, nz, 0, 3);
  EXPECT_EQ(g.run(CYLINDRICAL, {1, 2}, {3, 4}), 0);
  int wrong = 0;
  for (int k = 0; k < nz; ++k)
    for (int t = 0; t < nt; ++t)
      for (int i = 0; i < nr; ++i) {
        const double r = g.x.h[i], th = g.y.h[t], z = g.z.h[k];
        const double px = r * std::cos(th), py = r * std::sin(th);
        const double dx = px - 2.0 * c, dy = py - 2.0 * s, dz = z - 1.5;
        int32_t want = 0;
        if (r < 1.3 && z > 0.2 && z < 2.6) want = 3;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < 0.45) want = 4;
        // Theta rays are chords, which run inside the arc between two theta
        // centres: cells whose centre lies just outside a curved surface
        // across the theta direction may be taken.
        if (std::fabs(d - 0.45) < 0.1) continue;
        if (g.at(i, t, k) != want)
          ADD_FAILURE() << i << ' ' << t << ' ' << k << " got " << g.at(i, t, k) << " want "
                        << want;
        wrong += g.at(i, t, k) != want;
      }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(g.count(3), 100);
  EXPECT_GT(g.count(4), 0);
}

TEST_F(Voxels, DebugTraceFollowsTheRays) {
  // A cylinder off the axis of a cylindrical grid: radial, theta and z rays,
  // set_start's crossings and the chord hits all leave their trace lines.
  make_cylinder(1.5, 0, 0.2, 1.5, 0, 0.8, 0.4, 0.4, "can", "m");
  GridMap g(6, 0, 2.4, 12, -std::numbers::pi, std::numbers::pi, 3, 0, 1);
  drusk_state().dout = std::make_unique<std::ofstream>("trace.txt");
  EXPECT_EQ(g.run(CYLINDRICAL), 0);
  drusk_state().dout.reset();
  std::ifstream in("trace.txt");
  const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* label :
       {"Entering Voxels: 1 6 12 3 0 1 ", "calculating material 1 along x axis", "UV[j]: ",
        "START[j]: ", "START[k]: ", "return nearest: ", "Found face: ", "inside: ", "RAY2C: 1 1",
        "hit specs: ", "set_start cyl: ", "r1,r0: ", "phi1,phi0: ", "dx,dy,length: ", "uv_x,uv_y: ",
        "xo,yo,x1,y1: ", "Final: ", "end ray2d ray 2"})
    EXPECT_NE(trace.find(label), std::string::npos) << label;
  EXPECT_GT(g.count(1), 0);
  // Without the trace the same cells are found (chords that miss the part's
  // box are then passed over before set_start is asked).
  const std::vector<int32_t> traced = g.map;
  std::fill(g.map.begin(), g.map.end(), 0);
  EXPECT_EQ(g.run(CYLINDRICAL), 0);
  EXPECT_EQ(g.map, traced);
}
