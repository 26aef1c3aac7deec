// Voxelizing twenty parts (spheres, oblique cylinders and frusta, boxes,
// extruded polygons, a holed box read from a save file and a plate thinner
// than a cell) through f_acis_2_qem_, beside the plain alternative: asking
// the containment test about every cell centre inside each part's box.
//
// Grids (the benchmark's argument): 0, 160 x 160 x 160 Cartesian cells over
// [-8, 8] x [-8, 8] x [0, 16]; 1, 64 x 128 x 64 cylindrical cells (r to
// 11.4, theta round the circle, z over [0, 16]); 2 and 3, 256^3 and 512^3
// Cartesian cells over the same space as grid 0.  The classification runs
// first on grids 0 and 1 and keeps its map and time; each voxelizer run
// then reports
//   equal_pct   the share of cells on which both maps agree (grids 0, 1),
//   speedup     classification time / voxelizer time (grids 0, 1),
//   vs_256      this run's time / the 256^3 run's time (grid 3),
//   map_hash    six digits of a hash of the map, to compare builds with,
//   extra_MB    the peak memory the run needs besides the caller's map,
//   extra_B_per_cell  the same per cell.
// Each benchmark runs once (the classification takes a while).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "drusk.h"
#include "lib/acis/builders.h"
#include "lib/acis/tevpart.h"
#include "platform/acis/acis.h"

namespace {

using acis::SPAposition;

struct Axis {
  std::vector<float> centre, face;
  Axis(int n, double lo, double hi) {
    const double d = (hi - lo) / n;
    for (int i = 0; i <= n; ++i) face.push_back(static_cast<float>(lo + d * i));
    for (int i = 0; i < n; ++i) centre.push_back(static_cast<float>(lo + d * (i + 0.5)));
  }
  int n() const { return static_cast<int>(centre.size()); }
};

struct Grid {
  int32_t cs;
  Axis x, y, z;
  std::size_t cells() const { return std::size_t(x.n()) * y.n() * z.n(); }
};

Grid cartesian(int n) {
  return {0, Axis(n, -8, 8), Axis(n, -8, 8), Axis(n, 0, 16)};
}
Grid cylindrical() {
  return {1, Axis(64, 0, 11.4), Axis(128, -std::numbers::pi, std::numbers::pi), Axis(64, 0, 16)};
}
Grid grid(int64_t which) {
  switch (which) {
    case 0:
      return cartesian(160);
    case 1:
      return cylindrical();
    case 2:
      return cartesian(256);
    default:
      return cartesian(512);
  }
}

// The process's resident memory now and at its peak since the last reset
// (Linux: VmRSS and VmHWM; the peak is reset through clear_refs).
double status_kb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size());
  return 0.0;
}
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

uint32_t hash(const std::vector<int32_t>& map) {
  uint32_t h = 2166136261u;
  for (int32_t v : map)
    for (int b = 0; b < 4; ++b)
      h = (h ^ ((static_cast<uint32_t>(v) >> (8 * b)) & 0xffu)) * 16777619u;
  return h;
}

// A box with a round hole along z, saved and read back as a part.
void holed_box_from_save_file() {
  acis::BODY* blank = nullptr;
  acis::BODY* tool = nullptr;
  acis::api_make_cuboid(3.0, 3.0, 2.0, blank);
  acis::api_apply_transf(blank, acis::translate_transf(acis::SPAvector(-4.5, 4.5, 12.0)));
  acis::api_make_frustum(4.0, 0.8, 0.8, 0.8, tool);
  acis::api_apply_transf(tool, acis::translate_transf(acis::SPAvector(-4.5, 4.5, 12.0)));
  acis::api_subtract(tool, blank);
  acis::ENTITY_LIST list;
  list.add(blank);
  if (FILE* fp = std::fopen("bench_holed_box.sat", "w")) {
    acis::api_save_entity_list(fp, true, list);
    std::fclose(fp);
  }
  acis::delete_body(blank);
  int32_t count = 0;
  f_acis_read_("bench_holed_box.sat", &count, nullptr, nullptr);
  std::remove("bench_holed_box.sat");
}

// Registers the twenty parts once.
void build_parts() {
  static bool built = false;
  if (built) return;
  built = true;
  f_acis_init_("");
  const int32_t mode = 3, quiet = 1;
  f_acis_set_logging_(&mode, &quiet);  // no informational messages

  sphere(-4.0, -4.0, 4.0, 2.5, "s1", "m");
  sphere(3.5, -3.0, 10.0, 1.7, "s2", "m");
  sphere(0.3, 0.2, 8.1, 3.1, "s3", "m");
  sphere(5.0, 5.5, 3.0, 1.2, "s4", "m");
  make_cylinder(-6.0, 1.0, 1.0, -2.0, 5.0, 6.0, 1.1, 1.1, "c1", "m");
  make_cylinder(2.0, -6.5, 12.0, 6.5, -2.0, 15.0, 0.9, 0.9, "c2", "m");
  make_cylinder(-1.0, -6.0, 0.5, 1.5, -3.0, 3.5, 1.4, 1.4, "c3", "m");
  make_cylinder(4.0, 1.0, 6.0, 7.0, 3.0, 9.0, 0.7, 0.7, "c4", "m");
  make_cylinder(-7.0, -7.0, 9.0, -3.0, -5.0, 14.5, 1.8, 0.6, "f1", "m");
  make_cylinder(1.0, 4.0, 1.0, 3.0, 6.5, 5.0, 0.5, 1.6, "f2", "m");
  make_cylinder(-2.0, 2.0, 11.0, 2.5, 6.0, 14.0, 1.5, 0.4, "f3", "m");
  conformal(-7.5, -1.5, 12.5, -5.0, 2.5, 15.5, "b1", "m");
  conformal(2.2, -1.3, 2.1, 6.8, 0.7, 4.9, "b2", "m");
  const double corners[12] = {4.0, 3.0, 11.0, 6.5, 4.0, 11.5, 3.2, 5.4, 11.2, 4.3, 3.6, 13.9};
  box(corners, "b3", "m");
  const double hex_u[6] = {-2.0, -1.0, 1.0, 2.0, 1.0, -1.0};
  const double hex_v[6] = {6.0, 7.7, 7.7, 6.0, 4.3, 4.3};
  poly(3, 6, hex_u, hex_v, 6.0, 9.5, "p1", "m");
  const double tri_u[3] = {-6.0, -3.0, -4.0};  // y, z of a prism along x
  const double tri_v[3] = {1.0, 1.5, 4.5};
  poly(1, 3, tri_u, tri_v, 3.0, 7.5, "p2", "m");
  const double ell_u[6] = {6.0, 9.0, 9.0, 7.0, 7.0, 6.0};  // z, x of a prism along y
  const double ell_v[6] = {-7.0, -7.0, -5.5, -5.5, -3.0, -3.0};
  poly(2, 6, ell_u, ell_v, -7.5, -4.0, "p3", "m");
  holed_box_from_save_file();
  conformal(-1.5, -7.0, 5.0, 1.5, -4.0, 7.0, "b4", "m");
  // 0.03 thick across x, between two x centres of the Cartesian grid.
  conformal(6.01, -2.0, 11.0, 6.04, 2.0, 15.0, "plate", "m");
}

// Material i + 1 for the i-th registered part; a later part wins.
std::vector<int32_t> classify(const Grid& g) {
  std::vector<int32_t> map(g.cells(), 0);
  int32_t material = 0;
  for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet()) {
    ++material;
    const acis::SPAbox& b = t->element_box();
    acis::BODY* body = t->get_body();
    for (int k = 0; k < g.z.n(); ++k)
      for (int j = 0; j < g.y.n(); ++j)
        for (int i = 0; i < g.x.n(); ++i) {
          double px = g.x.centre[i], py = g.y.centre[j];
          const double pz = g.z.centre[k];
          if (g.cs == 1) {
            const double r = px, th = py;
            px = r * std::cos(th), py = r * std::sin(th);
          }
          if (px < b.low().x() || px > b.high().x() || py < b.low().y() || py > b.high().y() ||
              pz < b.low().z() || pz > b.high().z())
            continue;
          acis::point_containment c = acis::point_unknown;
          acis::api_point_in_body(SPAposition(px, py, pz), body, c, true);
          if (c == acis::point_inside)
            map[i + std::size_t(g.x.n()) * (j + std::size_t(g.y.n()) * k)] = material;
        }
  }
  return map;
}

void voxelize(const Grid& g, std::vector<int32_t>& map) {
  const int32_t nx = g.x.n(), ny = g.y.n(), nz = g.z.n(), none = 0;
  f_acis_2_qem_(&g.cs, &nx, &ny, &nz, g.x.centre.data(), g.y.centre.data(), g.z.centre.data(),
                g.x.face.data(), g.y.face.data(), g.z.face.data(), &none, nullptr, &none, nullptr,
                map.data());
}

struct Reference {
  std::vector<int32_t> map;
  double seconds = 0.0;
};
Reference reference[2];
double voxelize_seconds[4];

void BM_Classify(benchmark::State& state) {
  build_parts();
  const Grid g = grid(state.range(0));
  Reference& ref = reference[state.range(0)];
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ref.map = classify(g);
    ref.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["parts"] = tevpart::count();
}

void BM_Voxelize(benchmark::State& state) {
  build_parts();
  const int64_t which = state.range(0);
  const Grid g = grid(which);
  std::vector<int32_t> map;
  double seconds = 0.0, extra_kb = 0.0;
  for (auto _ : state) {
    map.assign(g.cells(), 0);  // its pages are in memory before the run
    const double before = status_kb("VmRSS:");
    reset_peak();
    const auto t0 = std::chrono::steady_clock::now();
    voxelize(g, map);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    extra_kb = status_kb("VmHWM:") - before;
  }
  voxelize_seconds[which] = seconds;
  if (which < 2) {
    const Reference& ref = reference[which];
    if (ref.map.size() == map.size() && seconds > 0.0) {
      std::size_t equal = 0;
      for (std::size_t c = 0; c < map.size(); ++c) equal += map[c] == ref.map[c];
      state.counters["equal_pct"] = 100.0 * double(equal) / double(map.size());
      state.counters["speedup"] = ref.seconds / seconds;
    }
  }
  if (which == 3 && voxelize_seconds[2] > 0.0)
    state.counters["vs_256"] = seconds / voxelize_seconds[2];
  state.counters["map_hash"] = hash(map) % 1000000;  // six digits show exactly
  state.counters["extra_MB"] = extra_kb / 1024.0;
  state.counters["extra_B_per_cell"] = extra_kb * 1024.0 / double(g.cells());
  state.counters["parts"] = tevpart::count();
}

// The argument names the grid (see the top of the file).
BENCHMARK(BM_Classify)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Voxelize)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Classify)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Voxelize)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Voxelize)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Voxelize)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
