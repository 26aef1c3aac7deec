// Voxelizing, primitive parts, slicing and part boxes: the by-reference
// workers, and the IDL entry points that hand their slots unchanged to a
// worker (these, saving and clearing), one row each.  Each worker runs its
// modeller work in one error block; a block ended by a modeller error gives
// status 1.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drusk.h"
#include "lib/acis/builders.h"
#include "lib/acis/reader.h"
#include "lib/acis/slice.h"
#include "lib/acis/tevpart.h"
#include "lib/acis/voxels.h"

namespace {

// The grid widened from 32 to 64 bits: centres then boundaries per axis.
std::vector<double> widen(const float* values, int32_t count) {
  // A null array or a count below 1 gives an empty vector, so the pointer its data() hands on need
  // not point anywhere.
  if (values == nullptr || count < 1) return {};
  return std::vector<double>(values, values + count);
}

// A builder's call in an error block; the count slot receives its result
// unless a modeller error ended the block.
template <class Build>
int build_part(int32_t* count, Build&& build) {
  int32_t result = 0;
  // If a modeller error ends the block, the count slot is left as the caller had it; result is
  // written only when build itself returns.
  const acis::outcome block = acis::api_block([&] { result = build(); });
  if (!block.ok()) return 1;
  if (count != nullptr) *count = result;
  // The count is written even when it is not positive, but only a positive count gives status 0.
  // For example, a builder returning 3 leaves *count at 3 and returns 0, while one returning 0
  // stores 0 and returns 1.
  return result > 0 ? 0 : 1;
}

}  // namespace

DRUSK_WORKER int f_acis_2_qem_(const int32_t* csys, const int32_t* nx, const int32_t* ny,
                               const int32_t* nz, const float* xc, const float* yc, const float* zc,
                               const float* xb, const float* yb, const float* zb,
                               const int32_t* nparts, const int32_t* parts, const int32_t* nmats,
                               const int32_t* mats, int32_t* map) {
  int status = 0;
  const acis::outcome block = acis::api_block([&] {
    // Each axis has one more boundary than centres. For example, nx = 4 widens 4 centres from xc
    // and 5 boundaries from xb.
    const std::vector<double> hx = widen(xc, *nx), hy = widen(yc, *ny), hz = widen(zc, *nz);
    const std::vector<double> fx = widen(xb, *nx + 1), fy = widen(yb, *ny + 1),
                              fz = widen(zb, *nz + 1);
    // This trace is written only when f_acis_init_ opened a debug file.
    if (std::ostream* dout = ACIS_Reader::dout()) *dout << "Drusk calling voxels: \n";
    status = voxels(*csys, *nx, *ny, *nz, hx.data(), hy.data(), hz.data(), fx.data(), fy.data(),
                    fz.data(), *nparts, parts, *nmats, mats, map);
  });
  // When the block ends normally, the voxels status passes through unchanged.
  if (block.ok()) return status;
  // Only an out-of-memory error is reported, and the report itself may throw for lack of memory,
  // hence the empty catch. Every other modeller error just gives 1.
  if (block.error_number() == acis::kNoMemory) {
    try {
      ACIS_Reader::Message("Error in voxels - Out of memory", 0);
    } catch (...) {
    }
  }
  return 1;
}

DRUSK_WORKER int f_acis_cylinder_(const double* v, const char* name, const char* material,
                                  int32_t* count) {
  return build_part(count, [&] {
    return make_cylinder(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], name, material);
  });
}

DRUSK_WORKER int f_acis_sphere_(const double* v, const char* name, const char* material,
                                int32_t* count) {
  return build_part(count, [&] { return sphere(v[0], v[1], v[2], v[3], name, material); });
}

DRUSK_WORKER int f_acis_poly_(const int32_t* axis, const int32_t* nvert, const double* first,
                              const double* second, const double* range, const char* name,
                              const char* material, int32_t* count) {
  // Even for an axis outside 1..3, build_part still runs and still writes poly's result to the
  // count. Only the returned status is replaced afterwards.
  const int status = build_part(count, [&] {
    return poly(*axis, *nvert, first, second, range[0], range[1], name, material);
  });
  // A refused axis flag is reported by poly and is not a failure.
  return *axis < 1 || *axis > 3 ? 0 : status;
}

DRUSK_WORKER int f_acis_box_(const double* v, const char* name, const char* material,
                             int32_t* mode_count) {
  // mode_count is both selector and result. -1 chooses box from the corner array v, and any other
  // value chooses conformal from six numbers. It must be read before build_part overwrites it with
  // the part count.
  const bool corners = *mode_count == -1;
  return build_part(mode_count, [&] {
    return corners ? box(v, name, material)
                   : conformal(v[0], v[1], v[2], v[3], v[4], v[5], name, material);
  });
}

DRUSK_WORKER int f_acis_slice_(const int32_t* part, const double* px, const double* py,
                               const double* pz, const double* nx, const double* ny,
                               const double* nz, int32_t* ends, float* x, float* y, float* z,
                               const int32_t* max_ends, const int32_t* max_points, int32_t* nlines,
                               int32_t* npoints) {
  int32_t* e = nullptr;
  double *xs = nullptr, *ys = nullptr, *zs = nullptr;
  int32_t n = 0;
  const acis::outcome block =
      acis::api_block([&] { n = slice(*part, *px, *py, *pz, *nx, *ny, *nz, &e, &xs, &ys, &zs); });
  // Release is built after the block, and its members are references. Whatever slice stored in e,
  // xs, ys and zs is therefore freed on every return below; std::free ignores null.
  struct Release {
    int32_t*& e;
    double *&x, *&y, *&z;
    ~Release() { std::free(e), std::free(x), std::free(y), std::free(z); }
  } release{e, xs, ys, zs};
  if (!block.ok() || n == -1) {  // a modeller error, or no plane to cut with
    *nlines = 0;
    *npoints = 0;
    if (block.error_number() == acis::kNoMemory) {
      try {
        ACIS_Reader::Message(
            "Error in Slice- Not enough memory to cut part " + std::to_string(*part), 0);
      } catch (...) {
        // No room even for the report: the status says it.
      }
    }
    return 1;
  }
  *nlines = n;
  *npoints = 0;
  // Negative results other than -1 also fail, but they leave *nlines holding that value.
  if (n < 0) return 1;
  if (n == 0 || e == nullptr) return 0;
  *npoints = e[n];
  // Only as many ends as fit are copied, and a negative max_ends counts as 0. Points are copied up
  // to the last copied end, and no further than max_points. In the example, max_ends 1 copies end
  // 3 and at most 3 points, while npoints still says 7.
  const int32_t m = std::min(n, std::max(*max_ends, 0));
  for (int32_t i = 0; i < m; ++i) ends[i] = e[i + 1];
  const int32_t p = std::min(e[m], *max_points);
  for (int32_t i = 0; i < p; ++i) {
    // The slice coordinates are narrowed from double to float here.
    x[i] = static_cast<float>(xs[i]);
    y[i] = static_cast<float>(ys[i]);
    z[i] = static_cast<float>(zs[i]);
  }
  return 0;
}

// The first part whose name matches gives a malloc'd array: low x, y, z, then high x, y, z, which
// the caller frees. The result is null when there is no name or no match, when the allocation
// fails, or when anything throws inside no_throw_value.
DRUSK_WORKER double* get_part_box_(const char* name) {
  if (name == nullptr) return nullptr;
  return frame::no_throw_value<double*>(nullptr, [&]() -> double* {
    for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet()) {
      if (std::strcmp(t->get_name(), name) != 0) continue;
      const acis::SPAbox b = t->element_box();
      auto* out = static_cast<double*>(std::malloc(6 * sizeof(double)));
      if (out == nullptr) return nullptr;
      const acis::SPAposition lo = b.low(), hi = b.high();
      const double v[6] = {lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z()};
      std::memcpy(out, v, sizeof v);
      return out;
    }
    return nullptr;
  });
}

// A wrong argument count returns the status check_argc chose. Otherwise the first row for the
// entry runs its worker on argv, and an entry with no row gives 1.
int drusk::run_entry(std::span<const SlotMap> maps, Entry entry, int argc, void** argv) {
  int status = 0;
  if (!check_argc(entry, argc, status)) return status;
  for (const SlotMap& m : maps)
    if (m.entry == entry) return m.worker.call(argv, nullptr);
  return 1;
}

namespace {

using drusk::Entry;
using frame::worker;

constexpr drusk::SlotMap kPassThrough[] = {
    {Entry::acis_write, worker<&f_acis_write_>()},
    {Entry::acis_2_qem, worker<&f_acis_2_qem_>()},
    {Entry::acis_cylinder, worker<&f_acis_cylinder_>()},
    {Entry::acis_sphere, worker<&f_acis_sphere_>()},
    {Entry::acis_poly, worker<&f_acis_poly_>()},
    {Entry::acis_box, worker<&f_acis_box_>()},
    {Entry::acis_slice, worker<&f_acis_slice_>()},
    {Entry::acis_clear, worker<&f_acis_clear_>()},
};
// Checked at compile time, so a malformed table stops the build.
static_assert(well_formed(kPassThrough));

}  // namespace

DRUSK_IDL_ENTRY(acis_write) {
  return drusk::run_entry(kPassThrough, Entry::acis_write, argc, argv);
}

DRUSK_IDL_ENTRY(acis_2_qem) {
  return drusk::run_entry(kPassThrough, Entry::acis_2_qem, argc, argv);
}

DRUSK_IDL_ENTRY(acis_cylinder) {
  return drusk::run_entry(kPassThrough, Entry::acis_cylinder, argc, argv);
}

DRUSK_IDL_ENTRY(acis_sphere) {
  return drusk::run_entry(kPassThrough, Entry::acis_sphere, argc, argv);
}

DRUSK_IDL_ENTRY(acis_poly) {
  return drusk::run_entry(kPassThrough, Entry::acis_poly, argc, argv);
}

DRUSK_IDL_ENTRY(acis_box) {
  return drusk::run_entry(kPassThrough, Entry::acis_box, argc, argv);
}

DRUSK_IDL_ENTRY(acis_slice) {
  return drusk::run_entry(kPassThrough, Entry::acis_slice, argc, argv);
}

// Any count, and no count check: the slots are ignored.
DRUSK_CURRENT_IDL_ENTRY(acis_clear) {
  return drusk::run_entry(kPassThrough, Entry::acis_clear, argc, argv);
}
