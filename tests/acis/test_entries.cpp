// The IDL entry points of voxelizing, primitives and slicing, through IDL's
// argument vectors: statuses, count slots, capacities, wrong counts, and a
// save-clear-read round trip that gives the same map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

using acis_test::ScratchDir;

namespace {

class Entries : public ScratchDir {
 protected:
  void TearDown() override {
    f_acis_clear_();
    ScratchDir::TearDown();
  }
  // Returns the recorded message texts in the order they were reported.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& l : idl_recorder::lines()) out.push_back(l.text);
    return out;
  }
};

// acis_2_qem's fifteen slots over a uniform float grid.
struct Qem {
  int32_t cs = 0, nx, ny, nz;
  std::vector<float> xc, yc, zc, xb, yb, zb;
  int32_t nparts = 0, nmats = 0;
  std::vector<int32_t> parts{0}, mats{0}, map;
  // Each axis has n cells over [lo, hi], with n + 1 boundaries and n centres. For n = 4 over 0..4
  // the boundaries are 0..4 in steps of 1 and the centres are 0.5..3.5. map starts as n³ zeros.
  Qem(int n, float lo, float hi) : nx(n), ny(n), nz(n), map(std::size_t(n) * n * n, 0) {
    for (auto* a : {&xb, &yb, &zb})
      for (int i = 0; i <= n; ++i) a->push_back(lo + (hi - lo) * i / n);
    for (auto* a : {&xc, &yc, &zc})
      for (int i = 0; i < n; ++i) a->push_back(lo + (hi - lo) * (i + 0.5f) / n);
  }
  // argv is always filled in slot order. A smaller argc tests the entry's count check without
  // changing the array.
  int call(int argc = 15) {
    void* argv[] = {&cs,       &nx,          &ny,       &nz,         xc.data(),
                    yc.data(), zc.data(),    xb.data(), yb.data(),   zb.data(),
                    &nparts,   parts.data(), &nmats,    mats.data(), map.data()};
    return acis_2_qem(argc, argv);
  }
};

// The six or twelve doubles are two corners or an origin with three edges. The last slot receives
// the new part's number, as the 3 and 4 below show.
int call_box(std::vector<double> v, int32_t& mode, const char* name = "b") {
  void* argv[] = {v.data(), const_cast<char*>(name), const_cast<char*>("m"), &mode};
  return acis_box(4, argv);
}

}  // namespace

TEST_F(Entries, PrimitivesFillTheirCountSlots) {
  // The count is preset to −7 so that writing it is visible.
  int32_t count = -7;
  double s[4] = {0, 0, 0, 1};
  void* sv[] = {s, const_cast<char*>("ball"), const_cast<char*>("lead"), &count};
  EXPECT_EQ(acis_sphere(4, sv), 0);
  EXPECT_EQ(count, 1);
  double c[8] = {0, 0, 0, 0, 0, 1, 0.5, 0.5};
  void* cv[] = {c, const_cast<char*>("can"), const_cast<char*>("m"), &count};
  EXPECT_EQ(acis_cylinder(4, cv), 0);
  EXPECT_EQ(count, 2);
  int32_t mode = 0;
  EXPECT_EQ(call_box({0, 0, 0, 1, 2, 3}, mode), 0);
  EXPECT_EQ(mode, 3);
  mode = -1;
  EXPECT_EQ(call_box({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, mode), 0);
  EXPECT_EQ(mode, 4);
  int32_t axis = 3, nv = 3;
  double u[] = {0, 1, 0}, v[] = {0, 0, 1}, range[] = {0, 1};
  void* pv[] = {&axis, &nv, u, v, range, const_cast<char*>("p"), const_cast<char*>("m"), &count};
  EXPECT_EQ(acis_poly(8, pv), 0);
  EXPECT_EQ(count, 5);
  axis = 4;
  EXPECT_EQ(acis_poly(8, pv), 0);  // refused flag: reported, nothing built
  // A refused flag sets the count slot to 0 yet returns status 0. A modeller refusal below returns
  // 1.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tevpart::count(), 5);
  // A primitive the modeller refuses: status 1, count 0, nothing registered.
  testing::internal::CaptureStdout();
  s[3] = 0;
  count = -7;
  EXPECT_EQ(acis_sphere(4, sv), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tevpart::count(), 5);
}

TEST_F(Entries, WrongCountsAndTheirStatuses) {
  int32_t x = 0;
  void* argv[15] = {&x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x, &x};
  // Every wrong count is recorded. Only acis_2_qem answers with status 1, and no part is built.
  EXPECT_EQ(acis_sphere(5, argv), 0);
  EXPECT_EQ(acis_cylinder(3, argv), 0);
  EXPECT_EQ(acis_box(1, argv), 0);
  EXPECT_EQ(acis_poly(7, argv), 0);
  EXPECT_EQ(acis_slice(14, argv), 0);
  EXPECT_EQ(acis_2_qem(14, argv), 1);
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "ACIS_SPHERE: Expected 4 arguments; 5 passed",
                         "ACIS_CYLINDER: Expected 4 arguments; 3 passed",
                         "ACIS_BOX: Expected 4 arguments; 1 passed",
                         "ACIS_POLY: Expected 8 arguments; 7 passed",
                         "ACIS_SLICE: Expected 15 arguments; 14 passed",
                         "ACIS_2_QEM: Expected 15 arguments; 14 passed",
                     }));
  EXPECT_EQ(tevpart::count(), 0);
}

TEST_F(Entries, VoxelizeStatusesAndRoundTrip) {
  int32_t mode = 0;
  // The counts match taking a cell when its centre lies inside. Box one covers x centres 0.5–2.5
  // (3), y 0.5 (1) and z 0.5–3.5 (4), which is 12 cells. Box two covers 3·3·1 = 9 cells. Their y
  // ranges do not meet, so the two never overlap.
  call_box({0.2, 0.2, 0.2, 2.6, 1.4, 3.9}, mode, "one");
  call_box({1.2, 1.2, 1.2, 3.8, 3.8, 2.1}, mode, "two");
  Qem q(4, 0, 4);
  q.nparts = 0;
  EXPECT_EQ(q.call(), 0);
  const std::vector<int32_t> first = q.map;
  EXPECT_EQ(std::count(first.begin(), first.end(), 1), 3 * 1 * 4);
  EXPECT_EQ(std::count(first.begin(), first.end(), 2), 3 * 3 * 1);

  // Saved, cleared and read back: the same map.
  EXPECT_EQ(f_acis_write_("pair"), 0);
  EXPECT_EQ(f_acis_clear_(), 0);
  int32_t count = 0;
  EXPECT_EQ(f_acis_read_("pair.sat", &count, nullptr, nullptr), 0);
  EXPECT_EQ(count, 2);
  std::fill(q.map.begin(), q.map.end(), 0);
  EXPECT_EQ(q.call(), 0);
  EXPECT_EQ(q.map, first);

  // A bad grid and a refused coordinate system leave the map.
  q.xb[2] = q.xb[1];
  EXPECT_EQ(q.call(), 3);
  // Restores the boundary's original value of 2.
  q.xb[2] = 2;
  q.cs = 2;
  EXPECT_EQ(q.call(), 1);
  q.cs = 0;
  q.nx = 0;
  EXPECT_EQ(q.call(), 3);
  EXPECT_EQ(q.map, first);
}

TEST_F(Entries, SliceCopiesAsFarAsTheCapacities) {
  int32_t mode = 0;
  // Three unit boxes sit at x 0, 3 and 6. Part 1 is cut by the plane z = 0.5.
  for (int i = 0; i < 3; ++i) call_box({3.0 * i, 0, 0, 3.0 * i + 1, 1, 1}, mode);
  int32_t part = 1;
  double p[3] = {0, 0, 0.5}, n[3] = {0, 0, 1};
  std::vector<int32_t> ends(4, -1);
  std::vector<float> x(20, -1), y(20, -1), z(20, -1);
  int32_t max_ends = 4, max_points = 20, nlines = -9, npoints = -9;
  auto call = [&] {
    void* argv[] = {&part,    &p[0],     &p[1],       &p[2],    &n[0],
                    &n[1],    &n[2],     ends.data(), x.data(), y.data(),
                    z.data(), &max_ends, &max_points, &nlines,  &npoints};
    return acis_slice(15, argv);
  };
  EXPECT_EQ(call(), 0);
  // The cut gives one polyline of five points; ends[0] holds 5, the point count after that
  // polyline. The unused end slot and the points past the fifth stay at −1.
  EXPECT_EQ(nlines, 1);
  EXPECT_EQ(npoints, 5);
  EXPECT_EQ(ends[0], 5);
  EXPECT_EQ(ends[1], -1);
  EXPECT_EQ(z[4], 0.5f);
  EXPECT_EQ(x[5], -1.0f);
  // Capacities cut the copies, never the counts.
  max_points = 3;
  std::fill(x.begin(), x.end(), -1.0f);
  EXPECT_EQ(call(), 0);
  EXPECT_EQ(npoints, 5);
  EXPECT_NE(x[2], -1.0f);
  EXPECT_EQ(x[3], -1.0f);
  max_ends = 0;
  std::fill(x.begin(), x.end(), -1.0f);
  EXPECT_EQ(call(), 0);
  EXPECT_EQ(x[0], -1.0f);  // no polyline copied, so no point either
  // Unknown part, zero normal, miss.
  part = 4;
  EXPECT_EQ(call(), 1);
  EXPECT_EQ(nlines, -4);
  EXPECT_EQ(npoints, 0);
  part = 1;
  n[2] = 0;
  EXPECT_EQ(call(), 1);
  EXPECT_EQ(nlines, 0);
  EXPECT_EQ(npoints, 0);
  n[2] = 1;
  // A point that is not finite is refused as a zero normal is.
  for (double bad : {NAN, INFINITY, -INFINITY})
    for (int axis = 0; axis < 3; ++axis) {
      p[axis] = bad;
      nlines = npoints = -9;
      std::fill(x.begin(), x.end(), -1.0f);
      EXPECT_EQ(call(), 1) << bad << ' ' << axis;
      EXPECT_EQ(nlines, 0);
      EXPECT_EQ(npoints, 0);
      EXPECT_EQ(x[0], -1.0f);
      // Puts the coordinate back to the plane's point (0, 0, 0.5) before the next case.
      p[axis] = axis == 2 ? 0.5 : 0.0;
    }
  EXPECT_EQ(idl_recorder::texts().back(),
            "Error in Slice- the plane's point is not a finite number");
  // The plane z = 9 misses the box: this is not an error, but it yields no lines and no points.
  p[2] = 9;
  EXPECT_EQ(call(), 0);
  EXPECT_EQ(nlines, 0);
  EXPECT_EQ(npoints, 0);
}
