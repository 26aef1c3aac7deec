// The exception boundary of the geometry module's entry points: every
// allocation of each call failed in turn.  A failure gives the entry's own
// failure (status 1) or the outcome of a call that nothing failed, never
// leaves the entry, leaks nothing, and the same call right after gives what
// it gives when nothing fails.  The cases come from entry_points.def: each
// entry with a count is called with a wrong one, and each entry that does
// work is called on a registry of one sphere.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boundary_sweep.h"
#include "drusk.h"
#include "lib/acis/reader.h"

namespace {

using boundary::Sweep;

struct EntryRow {
  const char* name;
  int count;
};
constexpr EntryRow kEntryRows[] = {
#define ENTRY(name, count, text, status) {#name, count},
#include "lib/acis/entry_points.def"
#undef ENTRY
};

// Each entry as IDL calls it.
const std::map<std::string, int (*)(int, void**)> kEntryPoints = {
    {"acis_init", acis_init},     {"acis_set_logging", acis_set_logging},
    {"acis_write", acis_write},   {"acis_read", acis_read},
    {"acis_2_qem", acis_2_qem},   {"acis_cylinder", acis_cylinder},
    {"acis_sphere", acis_sphere}, {"acis_poly", acis_poly},
    {"acis_box", acis_box},       {"acis_slice", acis_slice},
    {"acis_clear", acis_clear},   {"acis_bounding_box", acis_bounding_box},
};

long file_size(const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// The registry holds one sphere of radius 1 at the origin.
void one_sphere() {
  f_acis_clear_();
  double v[4] = {0, 0, 0, 1};
  int32_t count = 0;
  f_acis_sphere_(v, "ball", "lead", &count);
}

TEST(DruskBoundary, EveryEntryTableRowHasItsEntryPoint) {
  for (const EntryRow& e : kEntryRows) EXPECT_EQ(kEntryPoints.count(e.name), 1u) << e.name;
}

// A wrong count builds the wrong-count message; a failure there costs the
// message and gives the entries' failure status 1.
TEST(DruskBoundary, WrongCountsKeepAFailedAllocationInside) {
  std::vector<Sweep> sweeps;
  for (const EntryRow& e : kEntryRows) {
    if (e.count < 0) continue;
    int (*entry)(int, void**) = kEntryPoints.at(e.name);
    const int argc = e.count + 1;
    sweeps.push_back({e.name, [entry, argc] {
                        void* argv[32] = {};  // no slot is read
                        return entry(argc, argv);
                      }});
  }
  // A failure in the message gives the entries' failure status 1.
  for (Sweep& s : sweeps) s.failed = {1};
  boundary::sweep_all(sweeps);
}

TEST(DruskBoundary, WorkingEntriesGiveTheirFailureStatus) {
  int32_t count = 0, mode = 0, axis = 3, nvert = 3;
  double sphere[4] = {0.5, 0, 0, 0.25}, cylinder[8] = {0, 0, 0, 0, 0, 1, 0.5, 0.5};
  double box[6] = {-1, -1, -1, 0, 0, 0}, u[3] = {0, 1, 0}, w[3] = {0, 0, 1}, range[2] = {0, 1};
  char name[] = "part", material[] = "iron";
  const auto counted = [&] { return std::vector<double>{double(count)}; };

  // acis_2_qem over a 4 x 4 x 4 grid on [-1, 1].
  constexpr int kN = 4;
  int32_t cs = 0, nx = kN, ny = kN, nz = kN, nparts = 0, nmats = 0, parts[1] = {0}, mats[1] = {0};
  std::vector<float> centres, bounds;
  for (int i = 0; i < kN; ++i) centres.push_back(-1 + 2 * (i + 0.5f) / kN);
  for (int i = 0; i <= kN; ++i) bounds.push_back(-1 + 2.0f * i / kN);
  std::vector<int32_t> map(kN * kN * kN);

  // acis_read with no name lists the registry.
  char no_name[] = "";
  char names[64], materials[64];
  int32_t length = sizeof names, needed = 0;

  double corners[6] = {};
  char save_name[] = "boundary-save";
  const std::string save_file = std::string(save_name) + ".sat";
  int32_t quiet_mode = 3, quiet = 0;

  std::vector<Sweep> sweeps = {
      {"acis_sphere",
       [&] {
         void* argv[] = {sphere, name, material, &count};
         return acis_sphere(4, argv);
       },
       {1},
       one_sphere},
      {"acis_cylinder",
       [&] {
         void* argv[] = {cylinder, name, material, &count};
         return acis_cylinder(4, argv);
       },
       {1},
       one_sphere},
      {"acis_box",
       [&] {
         mode = 0;
         void* argv[] = {box, name, material, &mode};
         const int status = acis_box(4, argv);
         count = mode;
         return status;
       },
       {1},
       one_sphere},
      {"acis_poly",
       [&] {
         void* argv[] = {&axis, &nvert, u, w, range, name, material, &count};
         return acis_poly(8, argv);
       },
       {1},
       one_sphere},
      {"acis_2_qem",
       [&] {
         std::fill(map.begin(), map.end(), 0);
         void* argv[] = {&cs,
                         &nx,
                         &ny,
                         &nz,
                         centres.data(),
                         centres.data(),
                         centres.data(),
                         bounds.data(),
                         bounds.data(),
                         bounds.data(),
                         &nparts,
                         parts,
                         &nmats,
                         mats,
                         map.data()};
         return acis_2_qem(15, argv);
       },
       {1},
       one_sphere,
       true,
       [&] { return std::vector<double>(map.begin(), map.end()); }},
      {"acis_read",
       [&] {
         count = 0;
         needed = -1;
         std::memset(names, 0, sizeof names);
         void* argv[] = {no_name, &count, names, materials, &length, &needed};
         return acis_read(6, argv);
       },
       {1},
       one_sphere,
       false,
       [&] {
         return std::vector<double>{double(count), double(needed), double(names[0])};
       }},
      {"acis_bounding_box",
       [&] {
         void* argv[] = {&corners[0], &corners[1], &corners[2],
                         &corners[3], &corners[4], &corners[5]};
         return acis_bounding_box(6, argv);
       },
       {1},
       one_sphere,
       true,
       [&] { return std::vector<double>(corners, corners + 6); }},
      {"acis_write",
       [&] {
         void* argv[] = {save_name};
         return acis_write(1, argv);
       },
       {1},
       [&] {
         one_sphere();
         std::remove(save_file.c_str());
       },
       true,
       [&] { return std::vector<double>{double(file_size(save_file))}; }},
      // acis_init gives 0 whatever happened: a failure may only cost the
      // older module's progress lines.
      {"acis_init", [&] { return acis_init(0, nullptr); }, {0, 1}, [] { acis_end_(); }, false},
      {"acis_set_logging",
       [&] {
         void* argv[] = {&quiet_mode, &quiet};
         return acis_set_logging(2, argv);
       },
       {1},
       [] {},
       false},
      {"acis_clear",
       [&] { return acis_clear(0, nullptr); },
       {1},
       one_sphere,
       false,
       [] { return std::vector<double>{double(drusk_state().registry_count)}; }},
  };
  for (Sweep& s : sweeps)
    if (std::string(s.name).find("_sphere") != std::string::npos ||
        std::string(s.name).find("_cylinder") != std::string::npos ||
        std::string(s.name).find("_box") != std::string::npos ||
        std::string(s.name).find("_poly") != std::string::npos)
      s.outputs = counted;
  boundary::sweep_all(sweeps);
  f_acis_clear_();
  std::remove(save_file.c_str());
}

// acis_slice through the sphere's centre.  A failed allocation inside the
// section (in a modeller call or in the result arrays) is no miss: status 1
// with both counts 0.
TEST(DruskBoundary, SliceKeepsAFailedAllocationInside) {
  int32_t part = 1, ends[8] = {}, max_ends = 8, max_points = 256, nlines = 0, npoints = 0;
  double px = 0, py = 0, pz = 0, nnx = 0, nny = 0, nnz = 1;
  float xs[256], ys[256], zs[256];
  Sweep s = {"acis_slice",
             [&] {
               void* argv[] = {&part, &px, &py, &pz,       &nnx,        &nny,    &nnz,    ends,
                               xs,    ys,  zs,  &max_ends, &max_points, &nlines, &npoints};
               return acis_slice(15, argv);
             },
             {1},
             one_sphere,
             true,
             [&] {
               std::vector<double> out = {double(nlines), double(npoints)};
               for (int i = 0; i < npoints && i < max_points; ++i) out.push_back(xs[i]);
               return out;
             }};
  boundary::sweep(s);
  f_acis_clear_();
}

}  // namespace
