// Dataset writers for IDL: each worker appends one dataset at the end of
// data of a file of the user file table with the file library's writer of
// its type and flushes the file.  vnf_write and vnf_wf1 choose the type
// themselves.  The entry points are rows of one slot-map table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fio/format.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_grids.h"
#include "vnf_idl_datasets.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

// How a writer worker names itself and the few places where they differ.
struct WriterTexts {
  // Put after "VNF_" to form the prefix of the lines and the name handed to resolve_file, e.g.
  // "VNF_WNF3".
  std::string_view name;               // short name in the lines, e.g. "WNF3"
  // When set, it replaces the built no-file line word for word. Of the writers here, only vnf_wf1
  // sets it.
  std::string_view no_file_line = {};  // empty: the common "Write is not possible" line
  int32_t bad_ufid_status = kBadUfid;  // vnf_wngd, vnf_wuf3 and vnf_wvtx use 1
  // When true, the texts ask resolve_file for ResolveTexts::Current::Report. Only vnf_write and
  // vnf_wf1 set it.
  bool check_current = false;          // vnf_write, vnf_wf1: test the current-file query
};

// The steps every writer shares: find the file, position it at its end of
// data, call `write` (which calls the file library's writer on the FID with
// the caller's status as error flag and returns the failure line for the
// writer it used), then flush.
template <typename Write>
void write_typed(const WriterTexts& t, const int32_t* ufid, int32_t* ier, Write&& write) noexcept {
  *ier = 0;
  // Only the message lines and vnf_wf1's block tables allocate; when
  // nothing was written yet the status says the call failed.
  no_throw(ier, [&] {
    // The names are built inside no_throw because building a string may allocate.
    const std::string who = "VNF_" + std::string(t.name);
    const std::string no_file = t.no_file_line.empty()
                                    ? who + ": Write is not possible.  No VNF files are open!"
                                    : std::string(t.no_file_line);
    ResolveTexts texts{who, no_file};
    texts.bad_ufid_status = t.bad_ufid_status;
    // The remaining fields of ResolveTexts keep the defaults that ResolveTexts gives them.
    if (t.check_current) texts.current = ResolveTexts::Current::Report;
    ResolvedFile file;
    *ier = resolve_file(texts, *ufid, nullptr, Position::EndOfData, file);
    if (*ier != 0) return;
    const int32_t fid = file.fid;
    // The lambda gets the caller's ier as its error flag, so the library writer's own code is what
    // the caller sees.
    const std::string_view failure = write(fid, ier);
    if (*ier != 0) {
      // A failed write is not flushed. The line is the writer's failure text with the code
      // appended in a field of width 4.
      idl_write(std::string(failure) + ftn::I(*ier, 4), 1);
      return;
    }
    // The flush runs only after a successful write, and its status becomes the call's status.
    vnuflu_(&fid, ier);
  });
}

// ---- vnf_write's choice of dataset type -------------------------------------

struct Axis {
  // The first grid value, kept even when the axis is not uniform.
  float origin = 0;
  // A nonzero step is what makes vnf_write pick a uniform writer for this axis.
  float step = 0;  // 0: not uniform
};

// Uniform spacing of the n > 1 points of g, in single precision: the
// spacings may differ by 2^-22 of the larger of max(n, 128) steps and the
// larger end value.  A descending or a stuttering axis is never uniform.
Axis test_uniform(const float* g, int32_t n) {
  // Callers pass n > 1 only, because g[1] is read without a check.
  float dmin = g[1] - g[0];
  float dmax = dmin;
  // Tracks the smallest and largest spacing between neighbouring points.
  for (int32_t i = 1; i < n; ++i) {
    const float d = g[i] - g[i - 1];
    dmin = std::min(dmin, d);
    dmax = std::max(dmax, d);
  }
  // The mean step from the two end points: for 0, 1, ..., 9 it is 9 / 9 = 1.
  const float step = (g[n - 1] - g[0]) / static_cast<float>(n - 1);
  // For 0 .. 9 with step 1 the span is max(128 x 1, 9) = 128, so the spacings may differ by up to
  // 128 x 2^-22, about 3.05e-5.
  const float span = std::max(static_cast<float>(std::max(n, 128)) * step,
                              std::max(std::fabs(g[0]), std::fabs(g[n - 1])));
  constexpr float kTolerance = 2.384185791015625e-07f;  // 2^-22
  // A descending axis gives a negative step, and a repeated point gives dmin 0. Either one fails
  // here and falls through to step 0.
  if (step > 0 && dmin > 0 && dmax - dmin < span * kTolerance) return {g[0], step};
  return {g[0], 0};
}

}  // namespace
}  // namespace tivlo

using tivlo::write_typed;
using tivlo::WriterTexts;

TIVLO_API void vnf_wr_ifl_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                           const char* comment, const int32_t* nint, const int32_t* nflt,
                           const int32_t* narr, const int32_t* ints, const float* flts,
                           const float* arr, int32_t* ier, size_t tlabel_len, size_t comment_len) {
  // Default texts: the built no-file line, kBadUfid, and no current-file report.
  write_typed({"WR_IFL"}, ufid, ier, [&](int32_t fid, int32_t* e) {
    vnwifl_(&fid, iatype, tlabel, comment, nint, nflt, narr, ints, flts, arr, e, tlabel_len,
            comment_len);
    // This line is shown only when vnwifl_ leaves a nonzero error, with the code appended.
    return "VNF_WR_IFL: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wnf3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* ispare,
                         const float* xc, const float* yc, const float* zc, const char* xlab,
                         const char* ylab, const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                         const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                         const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                         const int32_t* kdlist, const float* data, int32_t* ier, size_t tlabel_len,
                         size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                         size_t blab_len) {
  // Every argument reaches vnwnf3_ unchanged; only the FID comes from the resolved file.
  write_typed({"WNF3"}, ufid, ier, [&](int32_t fid, int32_t* e) {
    vnwnf3_(&fid, iatype, tlabel, comment, nblk, ispare, xc, yc, zc, xlab, ylab, zlab, blab, ioffx,
            ioffy, ioffz, ioff, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, data, e, tlabel_len,
            comment_len, xlab_len, ylab_len, zlab_len, blab_len);
    return "VNF_WNF3: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wnv3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* ispare,
                         const float* xc, const float* yc, const float* zc, const char* xlab,
                         const char* ylab, const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                         const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                         const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                         const int32_t* kdlist, const float* v1, const float* v2, const float* v3,
                         int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                         size_t ylab_len, size_t zlab_len, size_t blab_len) {
  // The same steps as vnf_wnf3, with three data arrays v1, v2 and v3 passed to vnwnv3_.
  write_typed({"WNV3"}, ufid, ier, [&](int32_t fid, int32_t* e) {
    vnwnv3_(&fid, iatype, tlabel, comment, nblk, ispare, xc, yc, zc, xlab, ylab, zlab, blab, ioffx,
            ioffy, ioffz, ioff, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, v1, v2, v3, e,
            tlabel_len, comment_len, xlab_len, ylab_len, zlab_len, blab_len);
    return "VNF_WNV3: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wng3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* spare_ld,
                         const int32_t* spare_count, const int32_t* ispare, const float* xc,
                         const float* yc, const float* zc, const char* xlab, const char* ylab,
                         const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* lo,
                         const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                         const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                         int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                         size_t ylab_len, size_t zlab_len, size_t blab_len) {
  write_typed({"WNG3"}, ufid, ier, [&](int32_t fid, int32_t* e) {
    // vnwng3_ gets no data array, only grids, labels, offsets and the bounds.
    vnwng3_(&fid, iatype, tlabel, comment, nblk, spare_ld, spare_count, ispare, xc, yc, zc, xlab,
            ylab, zlab, blab, ioffx, ioffy, ioffz, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, e,
            tlabel_len, comment_len, xlab_len, ylab_len, zlab_len, blab_len);
    return "VNF_WNG3: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wni3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* spare_ld,
                         const int32_t* spare_count, const int32_t* ispare, const float* xc,
                         const float* yc, const float* zc, const char* xlab, const char* ylab,
                         const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                         const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                         const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                         const int32_t* kdlist, const int32_t* nbits, const int32_t* shift,
                         const int32_t* idata, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  // The integer data and its nbits and shift words are passed to vnwni3_ unchanged.
  write_typed({"WNI3"}, ufid, ier, [&](int32_t fid, int32_t* e) {
    vnwni3_(&fid, iatype, tlabel, comment, nblk, spare_ld, spare_count, ispare, xc, yc, zc, xlab,
            ylab, zlab, blab, ioffx, ioffy, ioffz, ioff, lo, hi1, hi2, hi3, idlist, jdlist, kdlist,
            nbits, shift, idata, e, tlabel_len, comment_len, xlab_len, ylab_len, zlab_len,
            blab_len);
    return "VNF_WNI3: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wngd_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* m, const int32_t* n,
                         const int32_t* dims, const int32_t* data_ld, const int32_t* spare_count,
                         const int32_t* ispare, const char* axis_labels, const char* att_labels,
                         const float* grids, const float* data, int32_t* ier, size_t tlabel_len,
                         size_t comment_len, size_t axis_len, size_t att_len) {
  // Designated initializers keep the default no-file line and change only the bad-UFID status.
  write_typed({.name = "WNGD", .bad_ufid_status = 1}, ufid, ier, [&](int32_t fid, int32_t* e) {
    vnwngd_(&fid, iatype, tlabel, comment, m, n, dims, data_ld, spare_count, ispare, axis_labels,
            att_labels, grids, data, e, tlabel_len, comment_len, axis_len, att_len);
    return "VNF_WNGD: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wuf3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* ispare,
                         const float* x0, const float* dx, const float* y0, const float* dy,
                         const float* z0, const float* dz, const char* xlab, const char* ylab,
                         const char* zlab, const char* blab, const int32_t* ioff, const int32_t* lo,
                         const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                         const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                         const float* data, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  // Like vnf_wngd, this one overrides only the bad-UFID status.
  write_typed({.name = "WUF3", .bad_ufid_status = 1}, ufid, ier, [&](int32_t fid, int32_t* e) {
    vnwuf3_(&fid, iatype, tlabel, comment, nblk, ispare, x0, dx, y0, dy, z0, dz, xlab, ylab, zlab,
            blab, ioff, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, data, e, tlabel_len, comment_len,
            xlab_len, ylab_len, zlab_len, blab_len);
    return "VNF_WUF3: Uniform array not writen, error = ";
  });
}

TIVLO_API void vnf_wvtx_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* ndim, const int32_t* natt,
                         const int32_t* nvert, const int32_t* ispare, const char* coord_labels,
                         const char* att_labels, const int32_t* att_ld, const float* coords,
                         const float* atts, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t coord_len, size_t att_len) {
  write_typed({.name = "WVTX", .bad_ufid_status = 1}, ufid, ier, [&](int32_t fid, int32_t* e) {
    // The failure line here names VNWVTX, unlike the other plain writers.
    vnwvtx_(&fid, iatype, tlabel, comment, ndim, natt, nvert, ispare, coord_labels, att_labels,
            att_ld, coords, atts, e, tlabel_len, comment_len, coord_len, att_len);
    return "VNF_WVTX: VNWVTX array not writen, error = ";
  });
}

TIVLO_API void vnf_wf1_(const int32_t* ufid, const float* f, const int32_t* lengths,
                        const int32_t* nblk, const char* tlabel, const char* comment,
                        const char* xlabs, const char* blabs, const int32_t* uniform,
                        const int32_t* ispare, const int32_t* iatype, int32_t* ier,
                        size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t blab_len) {
  // WF1 has its own no-file line and asks for the current-file report.
  const WriterTexts texts{
      .name = "WF1",
      .no_file_line = "VNF_WF1: ** Write is not possible.  No VNF files are open! **",
      .check_current = true};
  write_typed(texts, ufid, ier, [&](int32_t fid, int32_t* e) -> std::string_view {
    // Per block: where its values start (1-based, within the x grids and
    // within the data part alike), its upper bound and its DO-list.
    const int32_t blocks = std::max(*nblk, 0);
    // At least one slot, so each vector is non-empty and data() is usable even for zero blocks.
    const auto nb = static_cast<size_t>(std::max(blocks, 1));
    // ioff holds each block's start. ilist holds triples of 1, length, 1. ones stands in for every
    // offset and list that is all 1.
    std::vector<int32_t> ioff(nb, 1), ilist(3 * nb, 1), ones(3 * nb, 1);
    int64_t total = 0;
    for (int32_t k = 0; k < blocks; ++k) {
      // For lengths {3, 5}: ioff becomes {1, 4}, ilist becomes {1, 3, 1, 1, 5, 1}, and total
      // becomes 8.
      ioff[static_cast<size_t>(k)] = static_cast<int32_t>(1 + total);
      ilist[3 * static_cast<size_t>(k) + 1] = lengths[k];
      total += lengths[k];
    }
    const int32_t lo = 1;
    if (*uniform != 0) {
      // In uniform form, f holds the nblk origins, then the nblk steps, then the data.
      const float* data = f + 2 * static_cast<int64_t>(blocks);
      // f + blocks is the step array that follows the origins.
      vnwuf1_(&fid, iatype, tlabel, comment, nblk, ispare, f, f + blocks, xlabs, blabs, ioff.data(),
              &lo, lengths, ilist.data(), data, e, tlabel_len, comment_len, xlab_len, blab_len);
      return "VNF_WF1: Uniform array not writen, error = ";
    }
    // One-point zero y and z grids and blank y and z labels for every block.
    const float zero = 0;
    // Four blanks per block, matching the label length 4 passed for the y and z labels below.
    const std::string blank(4 * nb, ' ');
    // In non-uniform form, f holds the total x grid values and then the data at f + total. ioff
    // serves as both the grid offsets and the data offsets, since both start at the same places.
    vnwnf3_(&fid, iatype, tlabel, comment, nblk, ispare, f, &zero, &zero, xlabs, blank.data(),
            blank.data(), blabs, ioff.data(), ones.data(), ones.data(), ioff.data(), &lo, lengths,
            ones.data(), ones.data(), ilist.data(), ones.data(), ones.data(), f + total, e,
            tlabel_len, comment_len, xlab_len, 4, 4, blab_len);
    // This text lacks the trailing blank of the other failure lines, so the code follows "="
    // directly.
    return "VNF_WF1: Nonuniform array not writen, error =";
  });
}

TIVLO_API void vnf_write_(const int32_t* mode, const int32_t* ufid, const float* data,
                          const int32_t* nx, int32_t* ny, int32_t* nz, const float* g,
                          const int32_t* iatype, const int32_t* ispare, const char* tlabel,
                          const char* comment, const char* blab, const char* xlab, const char* ylab,
                          const char* zlab, const int32_t* one_d, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t blab_len, size_t xlab_len, size_t ylab_len,
                          size_t zlab_len) {
  // Only the name and the current-file report differ from the defaults.
  const WriterTexts texts{.name = "WRITE", .check_current = true};
  write_typed(texts, ufid, ier, [&](int32_t fid, int32_t* e) -> std::string_view {
    using tivlo::Axis;
    const int32_t m = *mode;
    // Modes above 2 test the grids for uniform spacing; modes 2 and below never do.
    const bool tested = m > 2;
    const int32_t one = 1, lo = 1;
    const int32_t nblk = 1, ioff = 1;
    Axis x;
    // A single tested point is not tested; it takes the else branch with step 1.
    if (tested && *nx > 1) {
      x = tivlo::test_uniform(g, *nx);
      // A non-uniform x keeps origin 0. The non-uniform writer is given g itself instead of this
      // origin.
      if (x.step == 0) x.origin = 0;
    } else {
      // Untested: origin 0 and step 1. A tested single point: origin g[0] and step 1. For example,
      // mode 3 with nx 1 gives {g[0], 1}.
      x = {tested ? g[0] : 0.0f, 1.0f};
    }
    const int32_t ilist[3] = {1, *nx, 1};
    // Only a one-dimensional dataset on a uniform x goes to the one-block uniform writer.
    if (*one_d == 1 && x.step != 0) {
      vnwuf1_(&fid, iatype, tlabel, comment, &nblk, ispare, &x.origin, &x.step, xlab, blab, &ioff,
              &lo, nx, ilist, data, e, tlabel_len, comment_len, xlab_len, blab_len);
      return "VNF_WRITE: VNWUF1 array not writen, error = ";
    }
    // The y and z grids: in the caller's array after the x grid, or, for a
    // one-dimensional dataset on a non-uniform x, one zero point each of our
    // own (the caller's array holds only the nx x values then).
    static constexpr float kZeroGrids[2] = {0, 0};
    // The caller's grid array is read as x, then y, then z, one after the other.
    const float* yg = g + *nx;
    const float* zg = g + *nx + *ny;
    // ny and nz are written back through the caller's pointers, so the caller sees 1 in both after
    // a one-dimensional write.
    if (*one_d == 1) {
      *ny = 1;
      *nz = 1;
      yg = &kZeroGrids[0];
      zg = &kZeroGrids[1];
    }
    Axis y;
    // y is tested only when x is uniform, grids are tested, and y has more than one point.
    if (x.step != 0 && tested && *ny > 1) {
      y = tivlo::test_uniform(yg, *ny);
    } else {
      if (tested) y.origin = yg[0];
      // An untested y with several points counts as uniform only in mode 2. In mode 1 with ny 4,
      // y.step stays 0 and the non-uniform writer is used.
      if (m == 2 || *ny == 1) y.step = 1;
    }
    // Unlike y, an untested z defaults to step 1 whatever the mode.
    Axis z{0, 1};
    // z is tested only when x and y are both uniform, grids are tested, and z has more than one
    // point.
    if (x.step != 0 && y.step != 0 && tested && *nz > 1) {
      z = tivlo::test_uniform(zg, *nz);
    } else if (tested) {
      z.origin = zg[0];
    }
    const int32_t jlist[3] = {1, *ny, 1}, klist[3] = {1, *nz, 1};
    // All three axes uniform: vnwuf3_ gets origins and steps. Otherwise vnwnf3_ gets the grid
    // arrays themselves.
    if (x.step != 0 && y.step != 0 && z.step != 0) {
      vnwuf3_(&fid, iatype, tlabel, comment, &nblk, ispare, &x.origin, &x.step, &y.origin, &y.step,
              &z.origin, &z.step, xlab, ylab, zlab, blab, &ioff, &lo, nx, ny, nz, ilist, jlist,
              klist, data, e, tlabel_len, comment_len, xlab_len, ylab_len, zlab_len, blab_len);
    } else {
      // Each grid starts at offset 1 of its own array, so all three offsets are one.
      vnwnf3_(&fid, iatype, tlabel, comment, &nblk, ispare, g, yg, zg, xlab, ylab, zlab, blab, &one,
              &one, &one, &ioff, &lo, nx, ny, nz, ilist, jlist, klist, data, e, tlabel_len,
              comment_len, xlab_len, ylab_len, zlab_len, blab_len);
    }
    // Both three-dimensional branches return this same non-uniform failure line.
    return "VNF_WRITE: Non-Uniform array not writen, error = ";
  });
}

// ---- IDL entry points ----------------------------------------------------
//
// The texts are converted into the scratch before the worker runs; label
// arrays take their string count from the block, dimension or attribute
// count slot, which the conversion lowers to 512 in place.

namespace {

using tivlo::Entry;
using tivlo::typed::Flow;
using tivlo::typed::SlotMap;
using tivlo::typed::Text;
using tivlo::typed::TextSlot;
using tivlo::typed::worker;

// One text argument: its slot, its kind and the slot that carries its width.
constexpr TextSlot text(int8_t slot, Text t, int8_t width) {
  return {slot, t, width};
}
// A label array whose string count is taken from slot count.
constexpr TextSlot labels(int8_t slot, Text t, int8_t width, int8_t count) {
  return {slot, t, width, count};
}
// TLABEL in slot 2 and COMMENT in slot 3, then four label arrays of IPNBLK
// (slot 4) strings from `first`, all of `width` bytes.
constexpr std::array<TextSlot, 6> block_texts(int8_t first, int8_t width, int8_t comment_width) {
  // All four label arrays take their count from slot 4 and share the one width slot.
  return {text(2, Text::Tlabel, width),
          text(3, Text::Comment, comment_width),
          labels(first, Text::Label0, width, 4),
          labels(static_cast<int8_t>(first + 1), Text::Label1, width, 4),
          labels(static_cast<int8_t>(first + 2), Text::Label2, width, 4),
          labels(static_cast<int8_t>(first + 3), Text::Label3, width, 4)};
}
// Vertex list: dimension labels (count slot 4) and attribute labels (5).
constexpr std::array<TextSlot, 6> vertex_texts(int8_t tl_width, int8_t dim_width, int8_t att_width,
                                               int8_t comment_width) {
  // Only four entries are given; the last two keep TextSlot's default value.
  return {text(2, Text::Tlabel, tl_width), text(3, Text::Comment, comment_width),
          labels(8, Text::Label0, dim_width, 4), labels(9, Text::Label1, att_width, 5)};
}

// Several rows share one entry (vnf_slwnf3, and vnf_slwstr six times) and differ only in argument
// count. The two vnf_slwvtx-style rows for 16 and 18 arguments move TLABEL's width slot from 14 to
// 16.
constexpr SlotMap kWriters[] = {
    {Entry::vnf_slwifl,
     12,
     worker<&vnf_wr_ifl_>(),
     Flow::In,
     {text(2, Text::Tlabel, 11), text(3, Text::Comment, 11)}},
    {Entry::vnf_slwnf3, 28, worker<&vnf_wnf3_>(), Flow::In, block_texts(9, 26, 27)},
    {Entry::vnf_slwnf3, 30, worker<&vnf_wnv3_>(), Flow::In, block_texts(9, 28, 29)},
    {Entry::vnf_slwng3, 28, worker<&vnf_wng3_>(), Flow::In, block_texts(11, 26, 27)},
    {Entry::vnf_slwni3, 32, worker<&vnf_wni3_>(), Flow::In, block_texts(11, 30, 31)},
    {Entry::vnf_slwvtx, 17, worker<&vnf_wvtx_>(), Flow::In, vertex_texts(14, 14, 15, 16)},
    {Entry::vnf_slwf1,
     16,
     worker<&vnf_wf1_>(),
     Flow::In,
     {text(4, Text::Tlabel, 12), text(5, Text::Comment, 13), labels(6, Text::Label0, 14, 3),
      labels(7, Text::Label1, 15, 3)}},
    {Entry::vnf_slwrite,
     18,
     worker<&vnf_write_>(),
     Flow::In,
     {text(9, Text::Own0, 17), text(10, Text::Own1, 17), text(11, Text::Own2, 17),
      text(12, Text::Own3, 17), text(13, Text::Own4, 17), text(14, Text::Own5, 17)}},
    // The dispatcher: TLABEL's length in slot argc-2, COMMENT's in argc-1.
    {Entry::vnf_slwstr, 28, worker<&vnf_wnf3_>(), Flow::In, block_texts(9, 26, 27)},
    {Entry::vnf_slwstr, 30, worker<&vnf_wnv3_>(), Flow::In, block_texts(9, 28, 29)},
    {Entry::vnf_slwstr, 29, worker<&vnf_wuf3_>(), Flow::In, block_texts(12, 27, 28)},
    {Entry::vnf_slwstr,
     17,
     worker<&vnf_wngd_>(),
     Flow::In,
     {text(2, Text::Tlabel, 15), text(3, Text::Comment, 16), labels(10, Text::Label0, 15, 4),
      labels(11, Text::Label1, 15, 5)}},
    {Entry::vnf_slwstr, 16, worker<&vnf_wvtx_>(), Flow::In, vertex_texts(14, 14, 14, 15)},
    {Entry::vnf_slwstr, 18, worker<&vnf_wvtx_>(), Flow::In, vertex_texts(16, 14, 14, 17)},
};
// The table's form is checked when compiling, so a malformed row stops the build.
static_assert(tivlo::typed::well_formed(kWriters));

// Every entry below uses this one table and passes its own Entry value.
void run(Entry entry, int argc, void** argv) {
  tivlo::typed::run_entry(kWriters, entry, argc, argv);
}

}  // namespace

// Mode-driven writer; the grids and mode choose the dataset type.
IDL_ENTRY(vnf_slwrite) {
  run(Entry::vnf_slwrite, argc, argv);
}
IDL_ENTRY(vnf_slwf1) {
  run(Entry::vnf_slwf1, argc, argv);
}
IDL_ENTRY(vnf_slwifl) {
  run(Entry::vnf_slwifl, argc, argv);
}
IDL_ENTRY(vnf_slwnf3) {
  run(Entry::vnf_slwnf3, argc, argv);
}
IDL_ENTRY(vnf_slwng3) {
  run(Entry::vnf_slwng3, argc, argv);
}
IDL_ENTRY(vnf_slwni3) {
  run(Entry::vnf_slwni3, argc, argv);
}
IDL_ENTRY(vnf_slwvtx) {
  run(Entry::vnf_slwvtx, argc, argv);
}
// The dispatcher entry, with six rows chosen among by argument count.
IDL_ENTRY(vnf_slwstr) {
  run(Entry::vnf_slwstr, argc, argv);
}
