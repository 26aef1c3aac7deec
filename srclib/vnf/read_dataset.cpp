// Reading datasets for IDL in two calls: vnf_read finds a dataset (by
// number or by a comment search), reads all of it into the layer's fixed
// buffers and returns its header, sizes and labels; read_arrays then copies
// one block's data and grid out.  The buffers hold the last dataset read
// until the next vnf_read.  get_dset is the comment search for IDL.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_grids.h"
#include "vnf_layer.h"
#include "vnf_list.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

constexpr int kBlocks = 20;
constexpr int kAxis = 3000;
constexpr int kData = 120000;
constexpr int kPart = 40000;
constexpr int kLabel = 96;
constexpr int kOutLabel = 240;
constexpr int kScratchUnit = 4;

struct BlockInfo {
  int32_t n[3];
  int32_t spare[5];
  int32_t gexp, dexp;
  int32_t loc[3];  // x, y, z grid positions (1-based)
  int32_t data_loc, count;
  float origin[3], spacing[3];
};

// The read buffers, process-wide and static: a read allocates nothing.
struct ReadBuffers {
  std::array<float, kData> data;
  std::array<float, kAxis> x, y, z;
  std::array<float, 12000> ngd_grid;
  std::array<BlockInfo, kBlocks> blocks;
  char labels[kBlocks][4][kLabel];  // x, y, z, block
  char dim_labels[4][kLabel];
  char att_labels[6][kLabel];
  char tlabel[kLabel], comment[kLabel];
  int32_t type = 0;  // 0: nothing readable in the buffers
  int32_t iatype = 0, nblk = 0, block = 1;
  int32_t ndim = 0, natt = 0, nvert = 0, total = 0;
  int32_t ngd_dims[4];
  int32_t ifl_counts[3];
  int32_t ifl_float_exp[3000];
};
ReadBuffers g_read;

// The four-character type names used in the exponent warnings.
const char* short_name(int32_t type) {
  constexpr const char* kShortNames[] = {
#define DATASET_TYPE(code, id, short_name, long_name, grid, data, int_spares, reader) short_name,
#include "vnf_dataset_types.def"
#undef DATASET_TYPE
  };
  if (type < 0 || type >= static_cast<int32_t>(std::size(kShortNames))) return "    ";
  return kShortNames[type];
}

// The body layout of each type, from the table of dataset types.
using Layout = vnf::DatasetLayout;
using Grid = vnf::DatasetLayout::Grid;
using Data = vnf::DatasetLayout::Data;

// The layout of a type this layer reads (a valid type code).
const Layout& layout(int32_t type) {
  return vnf::dataset_layout(type);
}

void reset_tables() {
  for (auto& b : g_read.blocks) {
    b = BlockInfo{};
    b.n[0] = b.n[1] = b.n[2] = 1;
  }
  std::memset(g_read.labels, ' ', sizeof g_read.labels);
  std::memset(g_read.dim_labels, ' ', sizeof g_read.dim_labels);
  std::memset(g_read.att_labels, ' ', sizeof g_read.att_labels);
  g_read.nblk = 1;
  g_read.ndim = g_read.natt = g_read.nvert = g_read.total = 0;
}

void store_out(char* dst, size_t len, const char* src) {
  fstr::store(dst, len, std::string_view(src, kLabel));
}

}  // namespace
}  // namespace tivlo

using tivlo::g_read;
using tivlo::idl_write;

TIVLO_API void print_offset_(const char* type_name, const int32_t* block, const int32_t* exponent,
                             size_t type_len) {
  tivlo::no_throw(nullptr, [&] {
    idl_write("VNF_READ: WARNING-Non zero grid offset value", 1);
    idl_write(std::string(10, ' ') + fstr::padded(fstr::view(type_name, type_len), 4) +
                  "data at block" + ftn::I(*block, 3) + " has a power of 10 offset of" +
                  ftn::I(*exponent, 5),
              0);
  });
}

namespace tivlo {
namespace {

void warn_exponent(int32_t type, int32_t block, int32_t exponent) {
  if (exponent == 0) return;
  print_offset_(short_name(type), &block, &exponent, 4);
}

// ---- What a grid dataset really holds -------------------------------------
//
// The readers take the stored grid sizes as they stand, while read_arrays
// copies that many values out of the buffers.  A damaged size (or a file
// written by some other program) must therefore be caught here, against the
// counts of the arrays that are really stored.  The walk below steps over
// the body of a UF3, UF1, NF3, NV3 or NG3 dataset with the word layout the
// writers use: IPNBLK, then per block the sizes (three words each), the
// spares (five words, or an integer array for NG3), the grid (two encoded
// floats per axis, or one float array per axis), the labels and the data
// arrays (one, three for NV3, none for NG3).

struct StoredCounts {
  int64_t coords[kBlocks][3];
  int64_t data[kBlocks][3];
};

bool skip_words(int32_t fid, int64_t n, int32_t* ier) {
  if (n <= 0) return *ier == 0;
  const int64_t to = static_cast<int64_t>(vnutel_(&fid, ier)) + n;
  if (*ier != 0 || to > std::numeric_limits<int32_t>::max()) return false;
  const int32_t address = static_cast<int32_t>(to);
  vnusek_(&fid, &address, ier);
  return *ier == 0;
}

bool read_words(int32_t fid, int32_t n, int32_t* words, int32_t* ier) {
  const int32_t op = 0;
  vnusio_(&fid, &op, &n, words, ier);
  return *ier == 0;
}

// Steps over one stored array and returns its count, -1 when it cannot be
// read.  Float arrays: a negative word (-6 as written), exponent, count
// (full precision, two words per value) or offset, step, count (one word
// per value); any negative first word is taken for the marker, as the
// array reader takes it, so that the walk sees the counts the reader
// delivered.  Integer arrays: a
// negative first word, then the count (two words per value), or the count
// alone (one word per value).
int64_t skip_stored_array(int32_t fid, bool is_float, int32_t* ier) {
  int32_t head[9] = {};
  if (!read_words(fid, 1, head, ier)) return -1;
  int32_t count = 0;
  int64_t per_value = 1;
  if (is_float && head[0] < 0) {
    if (!read_words(fid, 4, head + 1, ier)) return -1;
    vnui2l_(head + 2, &count, ier);
    per_value = 2;
  } else if (is_float) {
    if (!read_words(fid, 8, head + 1, ier)) return -1;
    vnui2l_(head + 6, &count, ier);
  } else if (head[0] < 0) {
    if (!read_words(fid, 3, head + 1, ier)) return -1;
    vnui2l_(head + 1, &count, ier);
    per_value = 2;
  } else {
    if (!read_words(fid, 2, head + 1, ier)) return -1;
    vnui2l_(head, &count, ier);
  }
  if (*ier != 0 || count < 0) return -1;
  if (!skip_words(fid, per_value * count, ier)) return -1;
  return count;
}

// Walks the body of dataset `den` (type `type`, `nblk` blocks) and fills in
// the stored counts.  False when the walk fails.
bool walk_grid_dataset(int32_t fid, int32_t den, int32_t type, int32_t nblk, StoredCounts& out) {
  int32_t ier = 0;
  vnsdsp_(&fid, &den, &ier);
  int32_t address = 0, dtype = 0, ia = 0, version = 0, length = 0, rfu = 0, tc, tl, cc, cl;
  char htl[16], hcm[64];
  vnrhed_(&fid, &address, &dtype, &ia, &version, &length, &rfu, htl, &tc, &tl, hcm, &cc, &cl, &ier,
          sizeof htl, sizeof hcm);
  int32_t stored_nblk = 0;
  if (ier != 0 || dtype != type || !read_words(fid, 1, &stored_nblk, &ier) || stored_nblk != nblk ||
      nblk < 0 || nblk > kBlocks)
    return false;
  const Layout& L = layout(type);
  const int n_axes = L.axes();
  const bool arrays = L.grid == Grid::Arrays;
  for (int b = 0; b < nblk; ++b) {
    if (!skip_words(fid, 3 * n_axes, &ier)) return false;
    if (L.integer_spares) {
      if (skip_stored_array(fid, false, &ier) < 0) return false;
    } else if (!skip_words(fid, 5, &ier)) {
      return false;
    }
    for (int d = 0; d < 3; ++d) out.coords[b][d] = 0;
    if (arrays) {
      for (int d = 0; d < 3; ++d)
        if ((out.coords[b][d] = skip_stored_array(fid, true, &ier)) < 0) return false;
    } else if (!skip_words(fid, 6 * n_axes, &ier)) {
      return false;
    }
    for (int k = 0; k <= n_axes; ++k) {
      char text[kLabel];
      int32_t delivered = 0, stored = 0;
      vnrchr_(&fid, text, &delivered, &stored, &ier, sizeof text);
      if (ier != 0) return false;
    }
    for (int c = 0; c < 3; ++c) out.data[b][c] = 0;
    for (int c = 0; c < L.components(); ++c)
      if ((out.data[b][c] = skip_stored_array(fid, true, &ier)) < 0) return false;
  }
  return true;
}

// n[0] x .. x n[axes-1] == want, without overflow.
bool product_is(const int32_t* n, int axes, int64_t want) {
  int64_t p = 1;
  for (int d = 0; d < axes; ++d) {
    if (n[d] < 0 || (n[d] != 0 && p > want / n[d])) return false;
    p *= n[d];
  }
  return p == want;
}

// Checks every size that vnf_read hands out for a grid dataset against the
// arrays stored and the buffers they were read into: per block the data
// count is the product of the sizes and the count the reader delivered,
// each coordinate array holds its axis size, and every span read_arrays
// copies lies inside its buffer.
bool block_sizes_hold(int32_t fid, int32_t den, int32_t type) {
  const ReadBuffers& R = g_read;
  StoredCounts stored{};
  if (!walk_grid_dataset(fid, den, type, R.nblk, stored)) return false;
  const Layout& L = layout(type);
  const int n_axes = L.axes();
  const bool arrays = L.grid == Grid::Arrays;
  // A grid without data (NG3) is read into the part buffer, and so are the
  // three components of vector data (NV3).
  const int64_t axis_room = L.data == Data::None ? kPart : kAxis;
  const int64_t data_room = L.data == Data::Vector ? kPart : kData;
  for (int b = 0; b < R.nblk; ++b) {
    const BlockInfo& B = R.blocks[static_cast<size_t>(b)];
    if (L.data != Data::None) {
      for (int c = 0; c < L.components(); ++c)
        if (stored.data[b][c] != stored.data[b][0]) return false;
      const int64_t count = stored.data[b][0];
      if (!product_is(B.n, n_axes, count) || B.count != count || B.data_loc < 1 ||
          B.data_loc - 1 + count > data_room)
        return false;
    }
    if (arrays) {
      for (int d = 0; d < 3; ++d)
        if (stored.coords[b][d] != B.n[d] || B.loc[d] < 1 || B.loc[d] - 1 + B.n[d] > axis_room)
          return false;
    } else {
      // A uniform grid's coordinates are made from its origin and spacing,
      // so only its data holds its sizes: no axis of an empty block may be
      // longer than the longest data array one can hold.
      for (int d = 0; d < n_axes; ++d)
        if (B.n[d] > data_room) return false;
    }
  }
  return true;
}

// ---- Reading the body, one function per dataset type ---------------------

// What a body reader is given and what it hands back besides the buffers.
struct BodyArgs {
  int32_t fid, den, type;
  const int32_t* dims;  // NGD: the sizes read ahead of the body
  int32_t* ndim;
  int32_t* natt;
  int32_t iatype = 0;
};

constexpr int32_t kMode = 0, kSmall = 0, kNblocks = kBlocks;
constexpr int32_t kAxisCap = kAxis, kDataCap = kData, kPartCap = kPart;
constexpr size_t kLabelLen = kLabel;

// The per-block outputs of the grid readers, before they go into the
// buffers' block table.
struct GridScratch {
  int32_t nx[kBlocks]{}, ny[kBlocks]{}, nz[kBlocks]{}, sp[5 * kBlocks]{}, gexp[kBlocks]{},
      dexp[kBlocks]{};
  int32_t xl[kBlocks]{}, yl[kBlocks]{}, zl[kBlocks]{}, loc[kBlocks]{}, cnt[kBlocks]{};
  float x0[kBlocks]{}, dx[kBlocks]{}, y0[kBlocks]{}, dy[kBlocks]{}, z0[kBlocks]{}, dz[kBlocks]{};
  char lab[4][kBlocks * kLabel];
  GridScratch() { std::memset(lab, ' ', sizeof lab); }
};

void save_blocks(const GridScratch& g, int32_t type, bool uniform, bool grids) {
  ReadBuffers& R = g_read;
  char* L = &R.labels[0][0][0];
  const Layout& T = layout(type);
  const bool one_axis = T.grid == Grid::Uniform1;
  const bool has_data = T.data != Data::None;
  for (int b = 0; b < std::min(R.nblk, kBlocks); ++b) {
    BlockInfo& B = R.blocks[static_cast<size_t>(b)];
    B.n[0] = g.nx[b];
    B.n[1] = uniform && one_axis ? 1 : g.ny[b];
    B.n[2] = uniform && one_axis ? 1 : g.nz[b];
    std::copy(g.sp + 5 * b, g.sp + 5 * b + 5, B.spare);
    B.gexp = g.gexp[b];
    B.dexp = has_data ? g.dexp[b] : 0;
    if (grids) {
      B.loc[0] = g.xl[b], B.loc[1] = g.yl[b], B.loc[2] = g.zl[b];
    }
    if (has_data) {
      B.data_loc = g.loc[b];
      B.count = one_axis ? g.nx[b] : g.cnt[b];
    }
    if (uniform) {
      B.origin[0] = g.x0[b], B.spacing[0] = g.dx[b];
      if (T.grid == Grid::Uniform3)
        B.origin[1] = g.y0[b], B.spacing[1] = g.dy[b], B.origin[2] = g.z0[b],
        B.spacing[2] = g.dz[b];
    }
    for (int k = 0; k < 4; ++k)
      std::memcpy(L + (b * 4 + k) * kLabel, g.lab[k] + b * kLabel, kLabel);
  }
}

// Grid types: the reader, then the block table, then the checks of every
// size against the arrays stored.
int32_t finish_grid(BodyArgs& a, const GridScratch& g, int32_t ier, bool uniform, bool grids) {
  if (ier != 0) return ier;
  save_blocks(g, a.type, uniform, grids);
  return block_sizes_hold(a.fid, a.den, a.type) ? 0 : -6;
}

int32_t read_uf3(BodyArgs& a) {
  ReadBuffers& R = g_read;
  GridScratch g;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  vnruf3_(&a.fid, &kMode, &kSmall, &kNblocks, &kDataCap, &a.iatype, R.tlabel, R.comment, &R.nblk,
          g.nx, g.ny, g.nz, g.sp, g.x0, g.dx, g.y0, g.dy, g.z0, g.dz, g.gexp, g.lab[0], g.lab[1],
          g.lab[2], g.lab[3], g.loc, g.cnt, R.data.data(), g.dexp, &ier, n, n, n, n, n, n);
  *a.ndim = 3;
  return finish_grid(a, g, ier, true, false);
}

int32_t read_uf1(BodyArgs& a) {
  ReadBuffers& R = g_read;
  GridScratch g;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  vnruf1_(&a.fid, &kMode, &kSmall, &kNblocks, &kDataCap, &a.iatype, R.tlabel, R.comment, &R.nblk,
          g.nx, g.sp, g.x0, g.dx, g.gexp, g.lab[0], g.lab[3], g.loc, R.data.data(), g.dexp, &ier, n,
          n, n, n);
  *a.ndim = 1;
  return finish_grid(a, g, ier, true, false);
}

int32_t read_nf3(BodyArgs& a) {
  ReadBuffers& R = g_read;
  GridScratch g;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  vnrnf3_(&a.fid, &kMode, &kSmall, &kNblocks, &kAxisCap, &kAxisCap, &kAxisCap, &kDataCap, &a.iatype,
          R.tlabel, R.comment, &R.nblk, g.nx, g.ny, g.nz, g.sp, R.x.data(), R.y.data(), R.z.data(),
          g.gexp, g.lab[0], g.lab[1], g.lab[2], g.lab[3], g.xl, g.yl, g.zl, g.loc, g.cnt,
          R.data.data(), g.dexp, &ier, n, n, n, n, n, n);
  *a.ndim = 3;
  return finish_grid(a, g, ier, false, true);
}

int32_t read_nv3(BodyArgs& a) {
  ReadBuffers& R = g_read;
  GridScratch g;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  vnrnv3_(&a.fid, &kMode, &kSmall, &kNblocks, &kAxisCap, &kAxisCap, &kAxisCap, &kPartCap, &a.iatype,
          R.tlabel, R.comment, &R.nblk, g.nx, g.ny, g.nz, g.sp, R.x.data(), R.y.data(), R.z.data(),
          g.gexp, g.lab[0], g.lab[1], g.lab[2], g.lab[3], g.xl, g.yl, g.zl, g.loc, g.cnt,
          R.data.data(), R.data.data() + kPart, R.data.data() + 2 * kPart, g.dexp, &ier, n, n, n, n,
          n, n);
  *a.ndim = 3;
  return finish_grid(a, g, ier, false, true);
}

int32_t read_ng3(BodyArgs& a) {
  ReadBuffers& R = g_read;
  GridScratch g;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  const int32_t spare_cap = 5;
  int32_t spare_count = 0;
  vnrng3_(&a.fid, &kSmall, &kNblocks, &kPartCap, &kPartCap, &kPartCap, &spare_cap, &a.iatype,
          R.tlabel, R.comment, &R.nblk, g.nx, g.ny, g.nz, &spare_count, g.sp, R.data.data(),
          R.data.data() + kPart, R.data.data() + 2 * kPart, g.gexp, g.lab[0], g.lab[1], g.lab[2],
          g.lab[3], g.xl, g.yl, g.zl, &ier, n, n, n, n, n, n);
  return finish_grid(a, g, ier, false, true);
}

int32_t read_vtx(BodyArgs& a) {
  ReadBuffers& R = g_read;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  // First pass: the counts, without reading values.
  int32_t addr_mode = 2, dcap = 4, acap = 6, cap = kData, nv = 0, caddr = 0, aaddr[6], aexp[6],
          cexp = 0;
  int32_t rsp[5];
  float dummy[1];
  vnrvtx_(&a.fid, &addr_mode, &kSmall, &dcap, &acap, &cap, &cap, &R.ndim, &R.natt, &R.nvert, &nv,
          &a.iatype, R.tlabel, R.comment, rsp, &R.dim_labels[0][0], &R.att_labels[0][0], dummy,
          &cexp, dummy, aexp, &caddr, aaddr, &ier, n, n, n, n);
  if (ier != 0) return ier;
  // Second pass in mode 1, so that the attributes follow one another right
  // after the coordinates.
  vnsdsp_(&a.fid, &a.den, &ier);
  if (ier != 0) return ier;
  const int64_t coords = static_cast<int64_t>(R.ndim) * R.nvert;
  const int32_t ccap = static_cast<int32_t>(std::min<int64_t>(coords, kData));
  const int32_t rest = kData - ccap;
  const int32_t read_mode = 1;
  vnrvtx_(&a.fid, &read_mode, &kSmall, &dcap, &acap, &ccap, &rest, &R.ndim, &R.natt, &R.nvert, &nv,
          &a.iatype, R.tlabel, R.comment, rsp, &R.dim_labels[0][0], &R.att_labels[0][0],
          R.data.data(), &cexp, R.data.data() + ccap, aexp, &caddr, aaddr, &ier, n, n, n, n);
  if (ier != 0) return ier;
  std::copy(rsp, rsp + 5, R.blocks[0].spare);
  if (nv != R.nvert) idl_write(" Not all the vertex data was returned", 1);
  R.nvert = nv;
  warn_exponent(a.type, 1, cexp);
  for (int k = 0; k < R.natt; ++k) warn_exponent(a.type, 1, aexp[k]);
  R.blocks[0].data_loc = ccap + 1;
  *a.ndim = R.ndim;
  *a.natt = R.natt;
  return 0;
}

int32_t read_ifl(BodyArgs& a) {
  ReadBuffers& R = g_read;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  int32_t icap = kPart, fcap = kAxis, acap = kData - kPart - kAxis, ecap = kAxis, aexp = 0;
  vnrifl_(&a.fid, &kSmall, &icap, &fcap, &acap, &ecap, &R.ifl_counts[0], &R.ifl_counts[1],
          &R.ifl_counts[2], &a.iatype, R.tlabel, R.comment,
          reinterpret_cast<int32_t*>(R.data.data()), R.data.data() + kPart, R.ifl_float_exp,
          R.data.data() + kPart + kAxis, &aexp, &ier, n, n);
  if (ier != 0) return ier;
  // The stored counts go to IDL as array sizes: a negative one (the reader
  // takes it as an empty list) must not.
  if (R.ifl_counts[0] < 0 || R.ifl_counts[1] < 0 || R.ifl_counts[2] < 0) return -6;
  int32_t fexp = 0;
  for (int i = 0; i < std::min(R.ifl_counts[1], kAxis); ++i)
    fexp = std::max(fexp, R.ifl_float_exp[i]);
  warn_exponent(a.type, 1, fexp);
  warn_exponent(a.type, 1, aexp);
  return 0;
}

int32_t read_ngd(BodyArgs& a) {
  ReadBuffers& R = g_read;
  int32_t ier = 0;
  const size_t n = kLabelLen;
  int32_t dcap = 4, acap = 6, gcap = 12000, spcap = 100, spn = 0, prod = 0, gexp7 = 0, dexp7 = 0;
  int32_t spares[100], exps[6], dims[4] = {0, 0, 0, 0};
  int64_t product = 1;
  for (int k = 0; k < *a.ndim; ++k) product *= std::max(a.dims[k], 0);
  if (product * std::max(*a.natt, 1) > kData) return -6;
  int32_t ld = static_cast<int32_t>(product);
  vnrngd_(&a.fid, &kSmall, &dcap, &acap, &gcap, &ld, &spcap, &a.iatype, R.tlabel, R.comment,
          &R.ndim, &R.natt, dims, &prod, &spn, spares, &R.dim_labels[0][0], &R.att_labels[0][0],
          R.ngd_grid.data(), &gexp7, R.data.data(), &dexp7, exps, &ier, n, n, n, n);
  if (ier != 0) return ier;
  std::copy(dims, dims + 4, R.ngd_dims);
  for (int k = R.ndim; k < 4; ++k) R.ngd_dims[k] = 0;
  R.total = R.natt * prod;
  warn_exponent(a.type, 1, gexp7);
  warn_exponent(a.type, 1, dexp7);
  *a.ndim = R.ndim;
  *a.natt = R.natt;
  return 0;
}

// The body reader of each dataset type, by type code, from the table of
// dataset types; none for a type this layer does not read.
using BodyReader = int32_t (*)(BodyArgs&);
constexpr BodyReader read_none = nullptr;
constexpr BodyReader kBodyReaders[] = {
#define DATASET_TYPE(code, id, short_name, long_name, grid, data, int_spares, reader) read_##reader,
#include "vnf_dataset_types.def"
#undef DATASET_TYPE
};

// Reads the dataset at the file's current position into the buffers with
// the reader of its type.  Returns the reader's flag, or -11 for a type this
// layer does not read, or -6 for counts it cannot hold.
int32_t read_body(int32_t fid, int32_t den, int32_t type, const int32_t* dims, int32_t* ndim,
                  int32_t* natt) {
  if (type < 0 || type >= static_cast<int32_t>(std::size(kBodyReaders)) ||
      kBodyReaders[type] == nullptr)
    return -11;
  BodyArgs a{fid, den, type, dims, ndim, natt};
  const int32_t ier = kBodyReaders[type](a);
  // The grid types carry power-of-10 offsets.
  if (ier == 0 && layout(type).grid != Grid::None) {
    for (int b = 0; b < g_read.nblk; ++b) {
      warn_exponent(type, b + 1, g_read.blocks[static_cast<size_t>(b)].gexp);
      warn_exponent(type, b + 1, g_read.blocks[static_cast<size_t>(b)].dexp);
    }
  }
  g_read.iatype = a.iatype;
  return ier;
}

// ---- vnf_read's steps -----------------------------------------------------

const ResolveTexts& read_texts() {
  static const ResolveTexts t = [] {
    ResolveTexts r{"VNF_READ", "VNF_READ: Read is not possible.  No VNF files are open."};
    r.current = ResolveTexts::Current::Carry;
    return r;
  }();
  return t;
}

// A blank search string with dataset -1, or the single letter R, asks to
// read the last dataset again; any other search string is a COMMENT
// pattern (left-justified and upper-cased in the caller's string).
struct Request {
  bool reread = false;
  std::string pattern;
};

Request classify(char* search, size_t search_len, int32_t dataset) {
  Request r;
  const bool blank = fstr::trim_right(fstr::view(search, search_len)).empty();
  r.reread = blank && dataset == -1;
  if (!blank) {
    strtrim(search, search_len);
    upcase(search, search_len);
    const std::string_view s = fstr::trim_right(fstr::view(search, search_len));
    if (s == "R")
      r.reread = true;
    else
      r.pattern = std::string(s.substr(0, 60));
  }
  return r;
}

// The comment search.  True when it chose one dataset (into *dataset);
// false after the lines that say it found none or several.
bool search_comments(int32_t fid, const std::string& pattern, int32_t* dataset) {
  int32_t ier = 0, zero = 0, plen = static_cast<int32_t>(pattern.size()), maxhits = 250, keep = 1,
          exact = 0, nhits = 0;
  static int32_t hits[250];
  vnuscn_(&fid, &zero, &zero, &zero, &zero, &zero, pattern.data(), &plen, &maxhits, &keep, &exact,
          hits, &nhits, &ier, pattern.size());
  // A full hit list is "as many hits as the list holds", not a failure.
  if (ier < 0) ier = 0;
  if (nhits == 0) {
    idl_write("VNF_READ: No dataset comments contained the string- " + pattern, 1);
    return false;
  }
  if (nhits > 1) {
    idl_write("VNF_READ:" + ftn::I(nhits, 3) + " dataset comments contained the string- " + pattern,
              1);
    if (fio::open_text(kScratchUnit, "", fio::OpenStatus::Scratch) == fio::kOpenOk) {
      int32_t unit = kScratchUnit, width = 80, first = -nhits, marks = 0, none = 0;
      vndprt_(&unit, &fid, &width, &first, hits, &marks, &none, " ", &ier, 1);
      fio::rewind(unit);
      std::string line;
      while (fio::read_line(unit, line) == fio::IoStatus::Ok) idl_write(line.substr(0, 80), 0);
      fio::close(unit);
    }
    idl_write("      Please enter the correct dataset number", 0);
    return false;
  }
  *dataset = hits[0];
  return true;
}

struct Header {
  int32_t type = 0, version = 0, length = 0;
};

// The header of the dataset the file stands at; the file library's code
// after the line that names the file and dataset.
int32_t read_header(int32_t fid, int32_t ufid, int32_t dataset, Header& h) {
  int32_t ier = 0, address = 0, ia = 0, rfu = 0, tc, tl, cc, cl;
  char htl[16], hcm[64];
  vnrhed_(&fid, &address, &h.type, &ia, &h.version, &h.length, &rfu, htl, &tc, &tl, hcm, &cc, &cl,
          &ier, 16, 64);
  if (ier != 0)
    idl_write("VNF_READ: Error reading data from file id" + ftn::I(ufid, 5) + " and dataset" +
                  ftn::I(dataset, 4),
              1);
  return ier;
}

// NGD's dimension and attribute counts and grid sizes, read ahead of the
// body to size the data buffer: long integers in version 1 datasets, single
// words in the older version -3.  False when they cannot be read or do not
// fit the buffers' label tables.
bool read_ngd_sizes(int32_t fid, int32_t version, int32_t& nd, int32_t& na, int32_t* dims) {
  int32_t ier = 0;
  int32_t head[2] = {0, 0};
  const int32_t op = 0, two = 2;
  vnusio_(&fid, &op, &two, head, &ier);
  if (ier != 0 || head[0] < 0 || head[0] > 4 || head[1] < 0 || head[1] > 6) return false;
  nd = head[0];
  na = head[1];
  for (int k = 0; k < nd && ier == 0; ++k) {
    if (version == -3) {
      const int32_t one = 1;
      vnusio_(&fid, &op, &one, &dims[k], &ier);
    } else {
      int32_t w[3];
      const int32_t three = 3;
      vnusio_(&fid, &op, &three, w, &ier);
      if (ier == 0) vnui2l_(w, &dims[k], &ier);
    }
  }
  return ier == 0;
}

// Where vnf_read's outputs go.
struct ReadOutputs {
  int32_t* block;
  char* tlabel;
  size_t tlabel_len;
  char* comment;
  size_t comment_len;
  char* labels[11];
  size_t label_lens[11];
  int32_t *iatype, *type, *spare, *nblk, *sizes, *ndim, *natt, *nvert;
};

// Hands out the header, sizes and labels of block `blk` of the dataset
// just read (type `dtype`), as IDL sizes its arrays from them.
void fill_outputs(const ReadOutputs& o, int32_t dtype, int32_t blk) {
  ReadBuffers& R = g_read;
  *o.block = blk;
  R.type = dtype;
  R.block = blk;
  const BlockInfo& B = R.blocks[static_cast<size_t>(blk - 1)];
  *o.iatype = R.iatype;
  *o.type = dtype;
  std::copy(B.spare, B.spare + 5, o.spare);
  const Layout& L = layout(dtype);
  // The lists (no grid) are one block.
  *o.nblk = L.grid == Grid::None ? 1 : R.nblk;
  fstr::store(o.tlabel, o.tlabel_len, std::string_view(R.tlabel, kLabel));
  fstr::store(o.comment, o.comment_len, std::string_view(R.comment, kLabel));
  *o.natt = 0;
  *o.nvert = 0;
  int32_t* sizes = o.sizes;
  sizes[3] = 0;
  auto label = [&](int k, const char* src) { store_out(o.labels[k], o.label_lens[k], src); };
  if (L.grid != Grid::None) {
    // The block's sizes (1 beyond its axes), its label and one per axis.  A
    // grid without data (NG3) leaves the dimension count as it was.
    const int n_axes = L.axes();
    for (int d = 0; d < 3; ++d) sizes[d] = d < n_axes ? B.n[d] : 1;
    if (L.data != Data::None) *o.ndim = n_axes;
    label(0, R.labels[blk - 1][3]);
    for (int k = 0; k < n_axes; ++k) label(k + 1, R.labels[blk - 1][k]);
    return;
  }
  switch (dtype) {
    case vnf::kIFL:
      sizes[0] = R.ifl_counts[0], sizes[1] = R.ifl_counts[1], sizes[2] = R.ifl_counts[2];
      *o.block = 1;
      break;
    case vnf::kVTX:
    case vnf::kNGD: {
      const bool vertices = dtype == vnf::kVTX;
      for (int k = 0; k < 4; ++k) sizes[k] = k < R.ndim ? (vertices ? R.nvert : R.ngd_dims[k]) : 0;
      *o.ndim = R.ndim;
      *o.natt = R.natt;
      *o.nvert = vertices ? R.nvert : R.ndim;
      for (int k = 0; k < std::min(R.ndim, 4); ++k) label(1 + k, R.dim_labels[k]);
      for (int k = 0; k < std::min(R.natt, 6); ++k) label(5 + k, R.att_labels[k]);
      *o.block = 1;
      R.block = 1;
      break;
    }
    default:
      break;
  }
}

}  // namespace
}  // namespace tivlo

static void vnf_read_body(const int32_t* ufid, int32_t* dataset, int32_t* block, char* search,
                          char* tlabel, char* comment, char* l7, char* l8, char* l9, char* l10,
                          char* l11, char* l12, char* l13, char* l14, char* l15, char* l16,
                          char* l17, char* fname, int32_t* iatype, int32_t* type, int32_t* spare,
                          int32_t* nblk, int32_t* sizes, int32_t* ndim, int32_t* natt,
                          int32_t* nvert, int32_t* status, size_t search_len, size_t tlabel_len,
                          size_t comment_len, size_t l7_len, size_t l8_len, size_t l9_len,
                          size_t l10_len, size_t l11_len, size_t l12_len, size_t l13_len,
                          size_t l14_len, size_t l15_len, size_t l16_len, size_t l17_len,
                          size_t fname_len) {
  auto& R = g_read;
  *status = 0;
  // Whatever happens now, the buffers no longer describe a dataset that a
  // following read_arrays could hand out as this one.
  R.type = 0;
  const int32_t blk = *block == 0 ? 1 : *block;
  const tivlo::Request request = tivlo::classify(search, search_len, *dataset);
  if (request.reread) {
    idl_write("VNF_READ: No valid data for REREAD", 1);
    *status = 1;
    return;
  }
  if (blk < 1 || blk > tivlo::kBlocks) {
    idl_write("VNF_READ: Cannot read block" + ftn::I(blk, 2) + ", only" +
                  ftn::I(tivlo::kBlocks, 2) + " blocks",
              1);
    *status = -6;
    return;
  }

  // Resolve: the file and its dataset count.
  tivlo::ResolvedFile file;
  const tivlo::ResolveTexts& texts = tivlo::read_texts();
  if (int32_t s = tivlo::resolve_file(texts, *ufid, dataset, tivlo::Position::None, file); s != 0) {
    *status = s;
    return;
  }
  const int32_t fid = file.fid, count = file.dataset_count;
  fstr::store(fname, fname_len, std::string_view(file.name, sizeof file.name));
  const std::string shown_name(fstr::trim_right(std::string_view(file.name, sizeof file.name)));

  // Search, then check the number.
  if (!request.pattern.empty() && !tivlo::search_comments(fid, request.pattern, dataset)) return;
  if (*dataset < 1 || *dataset > count) {
    idl_write("VNF_READ: This file does not have" + ftn::I(*dataset, 5) +
                  " datasets -- Maximum is" + ftn::I(count, 5),
              1);
    *status = -8;
    return;
  }
  if (int32_t s = tivlo::position_file(texts, *ufid, fid, dataset); s != 0) {
    *status = s;
    return;
  }

  // Read: the header, then the whole body into the buffers.
  tivlo::Header header;
  if (int32_t s = tivlo::read_header(fid, *ufid, *dataset, header); s != 0) {
    *status = s;
    return;
  }
  if (header.length > tivlo::kData) {
    idl_write("VNF_READ: Array too large- Data buffer is" + ftn::I(tivlo::kData, 7) +
                  ", and the array is" + ftn::I(header.length, 9) + " words long",
              1);
    *status = -7;
    return;
  }
  auto read_failed = [&](bool block_too_high) {
    idl_write("VNF_READ: Error reading dataset" + ftn::I(*dataset, 4) + " of file " + shown_name,
              1);
    if (block_too_high)
      idl_write(
          "VNF_READ: Cannot read block" + ftn::I(blk, 2) + ", only" + ftn::I(R.nblk, 2) + " blocks",
          1);
    *status = -6;
  };
  int32_t nd = *ndim, na = 0;
  int32_t dims[4] = {0, 0, 0, 0};
  if (header.type == vnf::kNGD && !tivlo::read_ngd_sizes(fid, header.version, nd, na, dims)) {
    read_failed(false);
    return;
  }
  // Every reader starts by reading the header itself.
  int32_t ier = 0;
  vnsdsp_(&fid, dataset, &ier);
  if (ier != 0) {
    idl_write("VNF_READ: Error in VNSDSP" + ftn::I(ier, 3), 1);
    *status = tivlo::kPositionFailed;
    return;
  }
  tivlo::reset_tables();
  const int32_t reader = tivlo::read_body(fid, *dataset, header.type, dims, &nd, &na);
  if (reader == -11) {
    idl_write("VNF_READ: This data type is not supported in this version of the IDL-VNF software.",
              1);
    *status = -11;
    return;
  }
  const bool block_too_high = reader == 0 && blk > R.nblk;
  if (reader != 0 || block_too_high) {
    read_failed(block_too_high);
    return;
  }

  // The dataset after this one becomes current, unless this was the last.
  int32_t next = *dataset < count ? *dataset + 1 : *dataset;
  vnsdsp_(&fid, &next, &ier);
  const tivlo::ReadOutputs outputs{block,
                                   tlabel,
                                   tlabel_len,
                                   comment,
                                   comment_len,
                                   {l7, l8, l9, l10, l11, l12, l13, l14, l15, l16, l17},
                                   {l7_len, l8_len, l9_len, l10_len, l11_len, l12_len, l13_len,
                                    l14_len, l15_len, l16_len, l17_len},
                                   iatype,
                                   type,
                                   spare,
                                   nblk,
                                   sizes,
                                   ndim,
                                   natt,
                                   nvert};
  tivlo::fill_outputs(outputs, header.type, blk);
}

TIVLO_API void vnf_read_(const int32_t* ufid, int32_t* dataset, int32_t* block, char* search,
                         char* tlabel, char* comment, char* l7, char* l8, char* l9, char* l10,
                         char* l11, char* l12, char* l13, char* l14, char* l15, char* l16,
                         char* l17, char* fname, int32_t* iatype, int32_t* type, int32_t* spare,
                         int32_t* nblk, int32_t* sizes, int32_t* ndim, int32_t* natt,
                         int32_t* nvert, int32_t* status, size_t search_len, size_t tlabel_len,
                         size_t comment_len, size_t l7_len, size_t l8_len, size_t l9_len,
                         size_t l10_len, size_t l11_len, size_t l12_len, size_t l13_len,
                         size_t l14_len, size_t l15_len, size_t l16_len, size_t l17_len,
                         size_t fname_len) {
  tivlo::no_throw(status, [&] {
    vnf_read_body(ufid, dataset, block, search, tlabel, comment, l7, l8, l9, l10, l11, l12, l13,
                  l14, l15, l16, l17, fname, iatype, type, spare, nblk, sizes, ndim, natt, nvert,
                  status, search_len, tlabel_len, comment_len, l7_len, l8_len, l9_len, l10_len,
                  l11_len, l12_len, l13_len, l14_len, l15_len, l16_len, l17_len, fname_len);
  });
}

TIVLO_API void read_arrays_(float* data, float* grid) {
  const auto& R = g_read;
  const tivlo::BlockInfo& B =
      R.blocks[static_cast<size_t>(std::clamp(R.block, 1, tivlo::kBlocks) - 1)];
  // Copies n values from 1-based position `loc` of a buffer area of `room`
  // values; vnf_read has checked the spans, and the copy still never leaves
  // the area.
  auto copy = [](const float* area, int64_t room, int64_t loc, int64_t n, float*& to) {
    if (loc < 1 || n <= 0 || loc > room) return;
    n = std::min(n, room - loc + 1);
    std::memcpy(to, area + loc - 1, static_cast<size_t>(n) * sizeof(float));
    to += n;
  };
  const float* buf = R.data.data();
  float* d = data;
  float* g = grid;
  const vnf::DatasetLayout& L = vnf::dataset_layout(R.type);
  switch (R.type) {
    case vnf::kUF3:
    case vnf::kUF1: {
      copy(buf, tivlo::kData, B.data_loc, B.count, d);
      for (int a = 0; a < L.axes(); ++a)
        for (int32_t i = 0; i < B.n[a]; ++i)
          *g++ = B.origin[a] + static_cast<float>(i) * B.spacing[a];
      break;
    }
    case vnf::kNF3:
    case vnf::kNV3: {
      // Vector components were read into the three parts of the buffer.
      const int64_t room = L.components() > 1 ? tivlo::kPart : tivlo::kData;
      for (int c = 0; c < L.components(); ++c)
        copy(buf + c * tivlo::kPart, room, B.data_loc, B.count, d);
      copy(R.x.data(), tivlo::kAxis, B.loc[0], B.n[0], g);
      copy(R.y.data(), tivlo::kAxis, B.loc[1], B.n[1], g);
      copy(R.z.data(), tivlo::kAxis, B.loc[2], B.n[2], g);
      break;
    }
    case vnf::kNG3: {
      std::memcpy(data, B.n, 3 * sizeof(int32_t));
      for (int a = 0; a < 3; ++a) copy(buf + a * tivlo::kPart, tivlo::kPart, B.loc[a], B.n[a], g);
      break;
    }
    case vnf::kVTX:
      if (R.natt >= 1)
        copy(buf, tivlo::kData, B.data_loc, static_cast<int64_t>(R.natt) * R.nvert, d);
      copy(buf, tivlo::kData, 1, static_cast<int64_t>(R.ndim) * R.nvert, g);
      break;
    case vnf::kIFL:
      if (const int32_t n = std::clamp(R.ifl_counts[0], 0, tivlo::kPart); n > 0)
        std::memcpy(data, buf, static_cast<size_t>(n) * 4);
      copy(buf + tivlo::kPart, tivlo::kAxis, 1, R.ifl_counts[1], g);
      copy(buf + tivlo::kPart + tivlo::kAxis, tivlo::kData - tivlo::kPart - tivlo::kAxis, 1,
           R.ifl_counts[2], g);
      break;
    case vnf::kNGD: {
      copy(buf, tivlo::kData, 1, R.total, d);
      int64_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += std::max(R.ngd_dims[k], 0);
      copy(R.ngd_grid.data(), static_cast<int64_t>(R.ngd_grid.size()), 1, sum, g);
      break;
    }
    default:
      break;  // nothing was read: nothing to hand out
  }
}

static void get_dset_body(const int32_t* ufid, const int32_t* pattern_length, const char* pattern,
                          int32_t* hit_count, int32_t* hits, const int32_t* max_hits,
                          size_t pattern_len) {
  *hit_count = 0;
  // The file is only found: the search takes its FID.
  static const tivlo::ResolveTexts texts = [] {
    tivlo::ResolveTexts t{"GET_DSET",
                          "GET_DSET: No VNF files are opened; cannot do a dataset search"};
    t.bad_ufid_head = ": ";
    t.bad_ufid_tail = "  Please enter the desired file id.";
    t.bad_ufid_next = " Enter SHOWVNF to see available files";
    t.current = tivlo::ResolveTexts::Current::Silent;
    t.describe = false;
    return t;
  }();
  tivlo::ResolvedFile file;
  if (tivlo::resolve_file(texts, *ufid, nullptr, tivlo::Position::None, file) != 0) return;
  int32_t zero = 0, keep = 1, exact = 0, ier = 0;
  vnuscn_(&file.fid, &zero, &zero, &zero, &zero, &zero, pattern, pattern_length, max_hits, &keep,
          &exact, hits, hit_count, &ier, pattern_len);
}

TIVLO_API void get_dset_(const int32_t* ufid, const int32_t* pattern_length, const char* pattern,
                         int32_t* hit_count, int32_t* hits, const int32_t* max_hits,
                         size_t pattern_len) {
  tivlo::no_throw(nullptr, [&] {
    get_dset_body(ufid, pattern_length, pattern, hit_count, hits, max_hits, pattern_len);
  });
}

// ---- IDL entry points ----------------------------------------------------

IDL_ENTRY(vnf_slread) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slread, argc)) return;
  static char search[60];
  static char strings[14][240];
  auto* search_len = tivlo::arg<int32_t>(argv, 27);
  auto* string_len = tivlo::arg<int32_t>(argv, 28);
  tivlo::byt2char(argv[3], search_len, search, sizeof search);
  for (int i = 0; i < 14; ++i)
    tivlo::byt2char(argv[4 + i], string_len, strings[i], sizeof strings[i]);
  auto I = [&](int k) { return tivlo::arg<int32_t>(argv, k); };
  vnf_read_(I(0), I(1), I(2), search, strings[0], strings[1], strings[2], strings[3], strings[4],
            strings[5], strings[6], strings[7], strings[8], strings[9], strings[10], strings[11],
            strings[12], strings[13], I(18), I(19), I(20), I(21), I(22), I(23), I(24), I(25), I(26),
            sizeof search, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240);
  for (int i = 0; i < 14; ++i) {
    int32_t len = *string_len;
    tivlo::char2byt(argv[4 + i], &len, strings[i], sizeof strings[i]);
  }
}

// The data and grid arrays go to read_arrays unchanged.
constexpr tivlo::typed::SlotMap kArrays[] = {{tivlo::Entry::read_slarrays, 2,
                                              tivlo::typed::worker<&read_arrays_>(),
                                              tivlo::typed::Flow::In}};
static_assert(tivlo::typed::well_formed(kArrays));

IDL_ENTRY(read_slarrays) {
  tivlo::typed::run_entry(kArrays, tivlo::Entry::read_slarrays, argc, argv);
}

IDL_ENTRY(slgetdset) {
  if (!tivlo::check_argc(tivlo::Entry::slgetdset, argc)) return;
  static char pattern[128];
  tivlo::byt2char(argv[2], tivlo::arg<int32_t>(argv, 6), pattern, sizeof pattern);
  get_dset_(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1), pattern,
            tivlo::arg<int32_t>(argv, 3), tivlo::arg<int32_t>(argv, 4),
            tivlo::arg<int32_t>(argv, 5), sizeof pattern);
}
