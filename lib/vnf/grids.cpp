// Layer 5, dataset types: calls the framing (dataset_io), the arrays and the
// encodings; nothing of the directory.
//
// Uniform and non-uniform 3-D datasets: UF3, UF1, NF3, NV3, NG3 and NI3.
//
// Body: IPNBLK as one word, then each block: the grid sizes as longs, the
// spare values (five plain words, or an integer array for NG3 and NI3), the
// grid (six or two encoded floats for the uniform types, one float array per
// axis otherwise), the labels, and the data (none for NG3, one float array,
// three for NV3, one integer array for NI3).  One writer and one reader do
// the work; each exported routine only describes its layout.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "lib/vnf/dataset_io.h"
#include "lib/vnf/state.h"
#include "tivlo_export.h"
#include "vnf_grids.h"
#include "vnf_record.h"

namespace vnf {
namespace {

// The layouts come from the table of dataset types (vnf_layer.h); this file
// reads and writes the types whose grid is not None.
using Layout = DatasetLayout;
using Grid = DatasetLayout::Grid;
using Data = DatasetLayout::Data;

// ---- Writing -----------------------------------------------------------

struct WriteArgs {
  int32_t fid;
  int32_t iatype;
  Text tlabel, comment;
  int32_t nblk;
  // Spares: five per block, or `spare_ld` per block of which `spare_count`.
  const int32_t* spares;
  int32_t spare_ld = 5, spare_count = 5;
  // Uniform grids: origin and spacing per axis and block.
  const float* origin[3]{};
  const float* spacing[3]{};
  // Non-uniform grids: coordinate arrays with per-block offsets.
  const float* coords[3]{};
  const int32_t* coord_off[3]{};
  // Labels: x, y, z, block (UF1: x, block).
  const char* labels[4]{};
  size_t label_len[4]{};
  const int32_t* data_off;
  int32_t lo;
  const int32_t* hi[3]{};
  const int32_t* dolist[3]{};
  const float* fdata[3]{};
  const int32_t* idata = nullptr;
  int32_t nbits = 0, shift = 0;
};

// Writes one dataset of the grid types by framing it with begin_dataset and finish_dataset around
// the body: the block count, then for each block its sizes, spares, grid, labels and data. Each
// step passes the same flag, and the block loop stops at the first nonzero value.
void write_grid(Call& call, const Layout& L, const WriteArgs& a) {
  int32_t* ier = call.flag();
  const int32_t fid = a.fid;
  const int n_axes = L.axes();
  if (L.integer_spares && (a.spare_count > a.spare_ld || a.spare_count < 0)) {
    // The count selects values of each spare column; more than a column
    // holds would read past the caller's array.
    call.fail(1, fid, "Spare count exceeds the spare array dimension");
    return;
  }
  // The address returned here is handed back to finish_dataset, so the body words must all be
  // written between these two calls; -3 is the value format_words.h names kUnsetWord.
  const int32_t address = begin_dataset(fid, L.type, a.iatype, -3, a.tlabel, a.comment, ier);
  // The count is written even when it is zero; the loop then runs no block and the dataset is
  // finished with an empty body.
  put_word(fid, a.nblk, ier);
  // On a framing failure this returns without calling finish_dataset.
  if (*ier != 0) return;
  // One block label serves every block when the first block's label starts with '&'. For example,
  // blab "&Wing" with three blocks writes "Wing" for each block. The length test keeps an empty
  // label from being read.
  const bool shared = a.nblk > 0 && a.label_len[n_axes] > 0 && a.labels[n_axes][0] == '&';
  // Used below as min(b, label_count), so a shared label always takes label 1 and otherwise block
  // b takes label b.
  const int32_t label_count = shared ? 1 : a.nblk;
  // Stands in for axes the layout lacks and for the minor dimensions of a 1-D coordinate write:
  // start lo, increment 1. Together with hi = lo, the array writers then see a one-point extent
  // there.
  const int32_t one_list[3] = {a.lo, a.lo, 1};
  for (int32_t b = 1; b <= a.nblk && *ier == 0; ++b) {
    const size_t bi = static_cast<size_t>(b - 1);
    int32_t hi[3] = {a.lo, a.lo, a.lo};
    const int32_t* lists[3] = {one_list, one_list, one_list};
    for (int d = 0; d < n_axes; ++d) {
      hi[d] = a.hi[d][bi];
      // Each block has three do-list words per axis, so block bi's list starts at 3*bi.
      lists[d] = a.dolist[d] + 3 * bi;
    }
    int64_t n[3] = {1, 1, 1};
    for (int d = 0; d < n_axes; ++d) {
      // A count that does not fit an int32 is rejected here, before it is narrowed to 32 bits.
      if (!dolist_legal(lists[d], a.lo, hi[d]) ||
          dolist_count(lists[d]) > std::numeric_limits<int32_t>::max()) {
        call.fail(1, fid, "Illegal DO-List");
        return;
      }
      n[d] = dolist_count(lists[d]);
    }
    // The product is formed in int64 so it cannot overflow first. For example, counts of 2000 per
    // axis give 8,000,000,000, above 2,147,483,647, and fail.
    if (n[0] * n[1] * n[2] > std::numeric_limits<int32_t>::max()) {
      call.fail(1, fid, "Illegal DO-List");
      return;
    }
    // Each axis size is stored as a long of three words, converted by vnul2i_. Only the first
    // 3*n_axes words are written: nine for 3-D, three for UF1.
    std::array<int32_t, 9> sizes{};
    for (int d = 0; d < n_axes; ++d) {
      const int32_t v = static_cast<int32_t>(n[d]);
      vnul2i_(&v, sizes.data() + 3 * d, ier);
    }
    put_words(fid, {sizes.data(), static_cast<size_t>(3 * n_axes)}, ier);
    // Integer spares go out as an integer array of spare_count values taken from the block's
    // column, which starts at bi*spare_ld. For example, with spare_ld 8 and spare_count 3, block 2
    // writes elements 8 to 10.
    if (L.integer_spares) {
      if (*ier == 0)
        vnwia_(&fid, &a.spare_count, a.spares + bi * static_cast<size_t>(a.spare_ld), ier);
    } else {
      // Five plain spare words per block, taken from offset 5*bi.
      put_words(fid, {a.spares + 5 * bi, 5}, ier);
    }
    if (L.grid == Grid::Arrays) {
      const int32_t zero = 0;
      for (int d = 0; d < 3; ++d) {
        if (*ier != 0) break;
        // coord_off holds 1-based offsets per block into the axis's coordinate array, hence the
        // -1.
        const float* base = a.coords[d] + (a.coord_off[d][bi] - 1);
        vnwfa3_(&fid, &a.lo, &hi[d], &a.lo, &a.lo, lists[d], one_list, one_list, base, &zero, ier);
      }
    } else {
      // The stored grid follows the selection: origin' = origin + (start -
      // lo) x spacing and spacing' = increment x spacing, in single precision.
      std::array<int32_t, 18> words{};
      for (int d = 0; d < n_axes; ++d) {
        const float spacing = a.spacing[d][bi];
        // Worked example: origin 10, spacing 0.5, lo 1 and a list starting at 3 with increment 2
        // give a stored origin of 10 + 2*0.5 = 11 and a spacing of 2*0.5 = 1.
        const float origin = a.origin[d][bi] + static_cast<float>(lists[d][0] - a.lo) * spacing;
        const float step = static_cast<float>(lists[d][2]) * spacing;
        // Each encoded float fills three words, so axis d takes six words: the origin at 6d and
        // the step at 6d+3.
        encode_float(origin, words.data() + 6 * d, ier);
        encode_float(step, words.data() + 6 * d + 3, ier);
      }
      // Six words per axis: eighteen for the 3-D uniform type, six for UF1.
      put_words(fid, {words.data(), static_cast<size_t>(6 * n_axes)}, ier);
    }
    const int32_t l = std::min(b, label_count);
    // Writes n_axes axis labels and then the block label, which sits at index n_axes (3 for the
    // 3-D types, 1 for UF1).
    for (int k = 0; k <= n_axes; ++k) {
      Text t = text_at(a.labels[k], a.label_len[k], l);
      // The leading '&' only marks the label as shared and is not stored.
      if (k == n_axes && shared && t.len > 0) t = Text{t.p + 1, t.len - 1};
      put_string(fid, t, ier);
    }
    // Any failure up to this point leaves the block without data and skips finish_dataset.
    if (*ier != 0) return;
    const int32_t zero = 0;
    // data_off holds 1-based per-block offsets into the data arrays. Without it (NG3) the offset
    // is 0, and no data is written then.
    const size_t off = static_cast<size_t>(a.data_off ? a.data_off[bi] - 1 : 0);
    switch (L.data) {
      case Data::None:
        break;
      case Data::Float:
        // Writes the block's selection from a 3-D array bounded by lo..hi on each axis, following
        // the three do-lists.
        vnwfa3_(&fid, &a.lo, &hi[0], &hi[1], &hi[2], lists[0], lists[1], lists[2], a.fdata[0] + off,
                &zero, ier);
        break;
      case Data::Vector:
        // The three vector components share the block offset and the do-lists, and writing stops
        // at the first component that fails.
        for (int c = 0; c < 3 && *ier == 0; ++c)
          vnwfa3_(&fid, &a.lo, &hi[0], &hi[1], &hi[2], lists[0], lists[1], lists[2],
                  a.fdata[c] + off, &zero, ier);
        break;
      case Data::Integer:
        // Integer data is written with the caller's nbits and shift.
        vnwia3_(&fid, &a.lo, &hi[0], &hi[1], &hi[2], lists[0], lists[1], lists[2], &a.nbits,
                &a.shift, a.idata + off, ier);
        break;
    }
  }
  // Also reached when a block's data write sets the flag, because the loop condition ends the loop
  // instead of returning.
  finish_dataset(fid, address, L.type, a.iatype, a.tlabel, a.comment, ier);
}

// ---- Reading -----------------------------------------------------------

struct ReadArgs {
  int32_t fid;
  // Zero reads the data into the caller's arrays; any other value skips the data and records where
  // it lies.
  int32_t mode = 0;
  // Passed on to vnrfa_ as 0 or 1 for every float array read.
  bool small = false;
  // The largest block count the caller's per-block arrays can hold.
  int32_t block_cap;
  // Capacity of each axis's coordinate array, shared by all blocks, which are packed one after
  // another.
  int32_t coord_cap[3]{};
  // For integer spares, this is both the column length of the spare array and the most values read
  // per block.
  int32_t spare_cap = 5;
  int32_t data_cap = 0;
  int32_t* iatype;
  char* tlabel;
  size_t tlabel_len;
  char* comment;
  size_t comment_len;
  int32_t* nblk;
  // Per-axis arrays that receive each block's grid size.
  int32_t* n[3]{};
  int32_t* spare_count = nullptr;
  int32_t* spares;
  float* origin[3]{};
  float* spacing[3]{};
  float* coords[3]{};
  // Receives one exponent per block. All of that block's grid values are rescaled to it.
  int32_t* gexp;
  char* labels[4]{};
  size_t label_len[4]{};
  // Receives, per block and axis, the 1-based start of the block's coordinates in the packed
  // coordinate array.
  int32_t* coord_loc[3]{};
  // With mode 0 this receives the 1-based start of each block's data. Otherwise it receives the
  // address reported by the skip.
  int32_t* loc = nullptr;
  // Optional; receives the element count of each block's data.
  int32_t* cnt = nullptr;
  float* fdata[3]{};
  int32_t* idata = nullptr;
  // Optional; receives the common exponent of each block's float data.
  int32_t* dexp = nullptr;
};

// Reads one dataset of the grid types after read_head, block by block, mirroring write_grid's
// order. Coordinates and data of all blocks are packed end to end in the caller's arrays. Two
// 1-based cursors, next_coord per axis and next_data, track where the next block goes, and values
// beyond a capacity are not stored.
void read_grid(Call& call, const Layout& L, const ReadArgs& a) {
  int32_t* ier = call.flag();
  const int32_t fid = a.fid;
  const int n_axes = L.axes();
  read_head(call, fid, L.type, a.iatype, a.tlabel, a.tlabel_len, a.comment, a.comment_len);
  if (*ier != 0) return;
  const int32_t nblk = get_word(fid, ier);
  if (*ier != 0) return;
  *a.nblk = nblk;
  if (nblk > a.block_cap || nblk < 0) {
    call.fail(2, fid, "Insufficient array dimensions");
    return;
  }
  // Differs from the writer's test: the caller asks for a shared label by passing a block-label
  // buffer that is '&' followed only by blanks. For example, "&   " is shared and "&abc" is not.
  // Shared blocks all read into label 1.
  const bool shared =
      a.label_len[n_axes] > 0 &&
      std::string_view(a.labels[n_axes], a.label_len[n_axes]).find_first_not_of(' ', 1) ==
          std::string_view::npos &&
      a.labels[n_axes][0] == '&';
  const int32_t label_count = shared ? 1 : nblk;
  // Cursors are 1-based and kept in int64 so summed counts cannot overflow before they are
  // clamped.
  int64_t next_coord[3] = {1, 1, 1};
  int64_t next_data = 1;
  for (int32_t b = 1; b <= nblk; ++b) {
    const size_t bi = static_cast<size_t>(b - 1);
    std::array<int32_t, 9> sizes{};
    get_words(fid, {sizes.data(), static_cast<size_t>(3 * n_axes)}, ier);
    int32_t nsz[3] = {1, 1, 1};
    // Converts each three-word long size back to an int32, stopping at the first error.
    for (int d = 0; d < n_axes && *ier == 0; ++d) vnui2l_(sizes.data() + 3 * d, &nsz[d], ier);
    if (*ier != 0) return;
    for (int d = 0; d < n_axes; ++d) {
      // A negative size is reported as insufficient dimensions and ends the read.
      if (nsz[d] < 0) {
        call.fail(2, fid, "Insufficient array dimensions");
        return;
      }
      a.n[d][bi] = nsz[d];
    }
    if (L.integer_spares) {
      int32_t count = 0;
      // Block bi's spares go into the column starting at bi*spare_cap, with at most spare_cap
      // values. spare_count is a single value and is set again for every block.
      vnria_(&fid, &a.spare_cap, &count, a.spares + bi * static_cast<size_t>(a.spare_cap), ier);
      *a.spare_count = count;
    } else {
      // Five plain spare words per block, at offset 5*bi.
      get_words(fid, {a.spares + 5 * bi, 5}, ier);
    }
    if (*ier != 0) return;
    int32_t gexp = 0;
    if (L.grid == Grid::Arrays) {
      int32_t exps[3] = {0, 0, 0};
      int32_t counts[3] = {0, 0, 0};
      for (int d = 0; d < 3; ++d) {
        const int32_t cap = room(a.coord_cap[d], next_coord[d]);
        // The start offset is clamped to the capacity, so once the cursor has passed the end the
        // pointer stays at the array's end rather than beyond it.
        float* at = a.coords[d] + std::min<int64_t>(next_coord[d] - 1, a.coord_cap[d]);
        const int32_t smallf = a.small ? 1 : 0;
        // The same storage is passed both as floats and as int32 words; each axis reports its own
        // count and exponent.
        vnrfa_(&fid, &cap, &smallf, &counts[d], at, &exps[d], reinterpret_cast<int32_t*>(at), ier);
        if (*ier != 0) return;
      }
      // Worked example: axis exponents 2, 0 and 1 give a block exponent of 2, and the y and z
      // coordinates are rescaled from exponents 0 and 1 to 2.
      gexp = std::max({exps[0], exps[1], exps[2]});
      for (int d = 0; d < 3; ++d) {
        // Only the values actually stored are rescaled: the smaller of the count read and the room
        // left for the axis.
        const int32_t delivered = std::min(counts[d], room(a.coord_cap[d], next_coord[d]));
        rescale(a.coords[d] + (next_coord[d] - 1), delivered, exps[d], gexp);
      }
    } else {
      std::array<int32_t, 18> words{};
      // Six words per axis hold the encoded origin and spacing, three words each, as the writer
      // laid them out.
      get_words(fid, {words.data(), static_cast<size_t>(6 * n_axes)}, ier);
      float v[6] = {};
      int32_t e[6] = {};
      for (int i = 0; i < 2 * n_axes; ++i)
        decode_float(false, words.data() + 3 * i, v[i], e[i], ier);
      if (*ier != 0) return;
      // Origins and spacings are brought to the largest of their exponents, so one gexp per block
      // describes them all.
      gexp = *std::max_element(e, e + 2 * n_axes);
      for (int d = 0; d < n_axes; ++d) {
        rescale(&v[2 * d], 1, e[2 * d], gexp);
        rescale(&v[2 * d + 1], 1, e[2 * d + 1], gexp);
        a.origin[d][bi] = v[2 * d];
        a.spacing[d][bi] = v[2 * d + 1];
      }
    }
    a.gexp[bi] = gexp;
    const int32_t l = std::min(b, label_count);
    // Labels are read in the writer's order: axis labels, then the block label at index n_axes.
    for (int k = 0; k <= n_axes; ++k)
      get_string(fid, text_at(a.labels[k], a.label_len[k], l), a.label_len[k], ier);
    if (*ier != 0) return;

    if (L.data != Data::None) {
      int32_t count = 0;
      // A nonzero mode skips the data instead of reading it. The address and count come from the
      // first component, and for vectors the other two components are skipped past too.
      if (a.mode != 0) {
        int32_t address = 0;
        if (L.data == Data::Integer) {
          skip_int_array(call, fid, address, count);
        } else {
          int32_t first_count = 0, ignored = 0;
          const int components = L.data == Data::Vector ? 3 : 1;
          for (int c = 0; c < components && *ier == 0; ++c) {
            // Only the first component's address and count are kept; later components write their
            // address into ignored.
            skip_float_array(call, fid, c == 0 ? address : ignored, c == 0 ? first_count : count);
          }
          count = first_count;
        }
        if (*ier != 0) return;
        // loc is written without a null test here, so a nonzero mode needs a loc array.
        a.loc[bi] = address;
      } else {
        // With mode 0 the data goes to the shared cursor. Every component of a vector lands at the
        // same offset in its own array.
        const int32_t cap = room(a.data_cap, next_data);
        const int64_t at = std::min<int64_t>(next_data - 1, a.data_cap);
        if (L.data == Data::Integer) {
          vnria_(&fid, &cap, &count, a.idata + at, ier);
        } else {
          const int components = L.data == Data::Vector ? 3 : 1;
          int32_t exps[3] = {0, 0, 0};
          const int32_t smallf = a.small ? 1 : 0;
          for (int c = 0; c < components; ++c) {
            vnrfa_(&fid, &cap, &smallf, &count, a.fdata[c] + at, &exps[c],
                   reinterpret_cast<int32_t*>(a.fdata[c] + at), ier);
            if (*ier != 0) break;
          }
          // All components are rescaled to the largest component exponent, and only the stored
          // elements are touched: the smaller of count and cap.
          const int32_t dexp = *std::max_element(exps, exps + components);
          for (int c = 0; c < components; ++c)
            rescale(a.fdata[c] + at, std::min(count, cap), exps[c], dexp);
          if (a.dexp) a.dexp[bi] = dexp;
        }
        // The cursor advances by the full count read, even past the capacity, so later blocks find
        // less room or none.
        if (a.loc) a.loc[bi] = static_cast<int32_t>(next_data);
        next_data += count;
      }
      // The count is recorded before the error test, so it is set even for a block whose data read
      // failed.
      if (a.cnt) a.cnt[bi] = count;
      if (*ier != 0) return;
    }
    // Coordinate starts are recorded after the data and clamped to the int32 range. The cursor
    // advances by the block's stored size, not by the count vnrfa_ reported.
    if (L.grid == Grid::Arrays) {
      for (int d = 0; d < 3; ++d) {
        a.coord_loc[d][bi] = static_cast<int32_t>(
            std::min<int64_t>(next_coord[d], std::numeric_limits<int32_t>::max()));
        next_coord[d] += nsz[d];
      }
    }
  }
}

}  // namespace
}  // namespace vnf

using vnf::Call;
using vnf::Text;

// ---- Writers -----------------------------------------------------------

TIVLO_API void vnwuf3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* nblk, const int32_t* ispare,
                       const float* x0, const float* dx, const float* y0, const float* dy,
                       const float* z0, const float* dz, const char* xlab, const char* ylab,
                       const char* zlab, const char* blab, const int32_t* ioff, const int32_t* lo,
                       const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                       const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                       const float* data, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  // The Call carries the routine's name and the error flag. When call.blocked() is true the
  // routine returns before reading any argument.
  Call call("VNWUF3", ier);
  if (call.blocked()) return;
  // Value-initialised, so unused pointers are null and the spare fields keep their default of
  // five.
  vnf::WriteArgs a{};
  a.fid = *fid;
  a.iatype = *iatype;
  a.tlabel = {tlabel, tlabel_len};
  a.comment = {comment, comment_len};
  a.nblk = *nblk;
  // With the five-word spare layout, ispare holds five values per block.
  a.spares = ispare;
  a.origin[0] = x0, a.origin[1] = y0, a.origin[2] = z0;
  a.spacing[0] = dx, a.spacing[1] = dy, a.spacing[2] = dz;
  a.labels[0] = xlab, a.labels[1] = ylab, a.labels[2] = zlab, a.labels[3] = blab;
  a.label_len[0] = xlab_len, a.label_len[1] = ylab_len, a.label_len[2] = zlab_len,
  a.label_len[3] = blab_len;
  // ioff holds 1-based per-block offsets into data.
  a.data_off = ioff;
  a.lo = *lo;
  a.hi[0] = hi1, a.hi[1] = hi2, a.hi[2] = hi3;
  a.dolist[0] = idlist, a.dolist[1] = jdlist, a.dolist[2] = kdlist;
  a.fdata[0] = data;
  // The layout for the type comes from the dataset type table and decides the axes, spares, grid
  // and data kinds that write_grid follows.
  vnf::write_grid(call, vnf::dataset_layout(vnf::kUF3), a);
}

TIVLO_API void vnwuf1_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* nblk, const int32_t* ispare,
                       const float* x0, const float* dx, const char* xlab, const char* blab,
                       const int32_t* ioff, const int32_t* lo, const int32_t* hi1,
                       const int32_t* idlist, const float* data, int32_t* ier, size_t tlabel_len,
                       size_t comment_len, size_t xlab_len, size_t blab_len) {
  Call call("VNWUF1", ier);
  if (call.blocked()) return;
  vnf::WriteArgs a{};
  a.fid = *fid;
  a.iatype = *iatype;
  a.tlabel = {tlabel, tlabel_len};
  a.comment = {comment, comment_len};
  a.nblk = *nblk;
  a.spares = ispare;
  a.origin[0] = x0;
  a.spacing[0] = dx;
  // With one axis, index 1 is where write_grid looks for the block label.
  a.labels[0] = xlab, a.labels[1] = blab;
  a.label_len[0] = xlab_len, a.label_len[1] = blab_len;
  a.data_off = ioff;
  a.lo = *lo;
  a.hi[0] = hi1;
  a.dolist[0] = idlist;
  a.fdata[0] = data;
  vnf::write_grid(call, vnf::dataset_layout(vnf::kUF1), a);
}

namespace {

// The arguments the non-uniform writers share.
void fill_nonuniform(vnf::WriteArgs& a, const int32_t* fid, const int32_t* iatype,
                     const char* tlabel, const char* comment, const int32_t* nblk, const float* xc,
                     const float* yc, const float* zc, const char* xlab, const char* ylab,
                     const char* zlab, const char* blab, const int32_t* ioffx, const int32_t* ioffy,
                     const int32_t* ioffz, const int32_t* lo, const int32_t* hi1,
                     const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                     const int32_t* jdlist, const int32_t* kdlist, size_t tlabel_len,
                     size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                     size_t blab_len) {
  a.fid = *fid;
  a.iatype = *iatype;
  a.tlabel = {tlabel, tlabel_len};
  a.comment = {comment, comment_len};
  a.nblk = *nblk;
  a.coords[0] = xc, a.coords[1] = yc, a.coords[2] = zc;
  a.coord_off[0] = ioffx, a.coord_off[1] = ioffy, a.coord_off[2] = ioffz;
  a.labels[0] = xlab, a.labels[1] = ylab, a.labels[2] = zlab, a.labels[3] = blab;
  a.label_len[0] = xlab_len, a.label_len[1] = ylab_len, a.label_len[2] = zlab_len,
  a.label_len[3] = blab_len;
  a.lo = *lo;
  a.hi[0] = hi1, a.hi[1] = hi2, a.hi[2] = hi3;
  a.dolist[0] = idlist, a.dolist[1] = jdlist, a.dolist[2] = kdlist;
}

}  // namespace

TIVLO_API void vnwnf3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* nblk, const int32_t* ispare,
                       const float* xc, const float* yc, const float* zc, const char* xlab,
                       const char* ylab, const char* zlab, const char* blab, const int32_t* ioffx,
                       const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                       const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                       const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                       const int32_t* kdlist, const float* data, int32_t* ier, size_t tlabel_len,
                       size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                       size_t blab_len) {
  Call call("VNWNF3", ier);
  if (call.blocked()) return;
  vnf::WriteArgs a{};
  // Per-axis offsets ioffx, ioffy and ioffz locate each block's coordinates, and ioff locates its
  // data.
  fill_nonuniform(a, fid, iatype, tlabel, comment, nblk, xc, yc, zc, xlab, ylab, zlab, blab, ioffx,
                  ioffy, ioffz, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, tlabel_len, comment_len,
                  xlab_len, ylab_len, zlab_len, blab_len);
  a.spares = ispare;
  a.data_off = ioff;
  a.fdata[0] = data;
  vnf::write_grid(call, vnf::dataset_layout(vnf::kNF3), a);
}

TIVLO_API void vnwnv3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* nblk, const int32_t* ispare,
                       const float* xc, const float* yc, const float* zc, const char* xlab,
                       const char* ylab, const char* zlab, const char* blab, const int32_t* ioffx,
                       const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                       const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                       const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                       const int32_t* kdlist, const float* v1, const float* v2, const float* v3,
                       int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                       size_t ylab_len, size_t zlab_len, size_t blab_len) {
  Call call("VNWNV3", ier);
  if (call.blocked()) return;
  vnf::WriteArgs a{};
  fill_nonuniform(a, fid, iatype, tlabel, comment, nblk, xc, yc, zc, xlab, ylab, zlab, blab, ioffx,
                  ioffy, ioffz, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, tlabel_len, comment_len,
                  xlab_len, ylab_len, zlab_len, blab_len);
  a.spares = ispare;
  a.data_off = ioff;
  // The three vector components share one offset array.
  a.fdata[0] = v1, a.fdata[1] = v2, a.fdata[2] = v3;
  vnf::write_grid(call, vnf::dataset_layout(vnf::kNV3), a);
}

TIVLO_API void vnwng3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* nblk, const int32_t* spare_ld,
                       const int32_t* spare_count, const int32_t* ispare, const float* xc,
                       const float* yc, const float* zc, const char* xlab, const char* ylab,
                       const char* zlab, const char* blab, const int32_t* ioffx,
                       const int32_t* ioffy, const int32_t* ioffz, const int32_t* lo,
                       const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                       const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                       int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                       size_t ylab_len, size_t zlab_len, size_t blab_len) {
  Call call("VNWNG3", ier);
  if (call.blocked()) return;
  vnf::WriteArgs a{};
  fill_nonuniform(a, fid, iatype, tlabel, comment, nblk, xc, yc, zc, xlab, ylab, zlab, blab, ioffx,
                  ioffy, ioffz, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, tlabel_len, comment_len,
                  xlab_len, ylab_len, zlab_len, blab_len);
  a.spares = ispare;
  // NG3 uses integer spares: spare_ld is the column length per block and spare_count is how many
  // values of each column are written.
  a.spare_ld = *spare_ld;
  a.spare_count = *spare_count;
  // NG3 writes no data, so no data offsets are needed.
  a.data_off = nullptr;
  vnf::write_grid(call, vnf::dataset_layout(vnf::kNG3), a);
}

TIVLO_API void vnwni3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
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
  Call call("VNWNI3", ier);
  if (call.blocked()) return;
  vnf::WriteArgs a{};
  fill_nonuniform(a, fid, iatype, tlabel, comment, nblk, xc, yc, zc, xlab, ylab, zlab, blab, ioffx,
                  ioffy, ioffz, lo, hi1, hi2, hi3, idlist, jdlist, kdlist, tlabel_len, comment_len,
                  xlab_len, ylab_len, zlab_len, blab_len);
  a.spares = ispare;
  a.spare_ld = *spare_ld;
  a.spare_count = *spare_count;
  a.data_off = ioff;
  a.idata = idata;
  // nbits and shift are passed unchanged to the integer array writer for every block.
  a.nbits = *nbits;
  a.shift = *shift;
  vnf::write_grid(call, vnf::dataset_layout(vnf::kNI3), a);
}

// ---- Readers -----------------------------------------------------------

TIVLO_API void vnruf3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                       const int32_t* block_cap, const int32_t* data_cap, int32_t* iatype,
                       char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ny,
                       int32_t* nz, int32_t* ispare, float* x0, float* dx, float* y0, float* dy,
                       float* z0, float* dz, int32_t* gexp, char* xlab, char* ylab, char* zlab,
                       char* blab, int32_t* loc, int32_t* cnt, float* data, int32_t* dexp,
                       int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                       size_t ylab_len, size_t zlab_len, size_t blab_len) {
  Call call("VNRUF3", ier);
  if (call.blocked()) return;
  vnf::ReadArgs a{};
  a.fid = *fid;
  a.mode = *mode;
  // flag turns the caller's integer into the bool that read_grid later passes as 0 or 1.
  a.small = vnf::flag(*small);
  a.block_cap = *block_cap;
  a.data_cap = *data_cap;
  a.iatype = iatype, a.tlabel = tlabel, a.tlabel_len = tlabel_len, a.comment = comment,
  a.comment_len = comment_len;
  a.nblk = nblk;
  a.n[0] = nx, a.n[1] = ny, a.n[2] = nz;
  a.spares = ispare;
  a.origin[0] = x0, a.origin[1] = y0, a.origin[2] = z0;
  a.spacing[0] = dx, a.spacing[1] = dy, a.spacing[2] = dz;
  a.gexp = gexp;
  a.labels[0] = xlab, a.labels[1] = ylab, a.labels[2] = zlab, a.labels[3] = blab;
  a.label_len[0] = xlab_len, a.label_len[1] = ylab_len, a.label_len[2] = zlab_len,
  a.label_len[3] = blab_len;
  // Every block's data is packed into data, and loc, cnt and dexp receive one entry per block.
  a.loc = loc, a.cnt = cnt, a.fdata[0] = data, a.dexp = dexp;
  vnf::read_grid(call, vnf::dataset_layout(vnf::kUF3), a);
}

TIVLO_API void vnruf1_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                       const int32_t* block_cap, const int32_t* data_cap, int32_t* iatype,
                       char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ispare,
                       float* x0, float* dx, int32_t* gexp, char* xlab, char* blab, int32_t* loc,
                       float* data, int32_t* dexp, int32_t* ier, size_t tlabel_len,
                       size_t comment_len, size_t xlab_len, size_t blab_len) {
  Call call("VNRUF1", ier);
  if (call.blocked()) return;
  vnf::ReadArgs a{};
  a.fid = *fid;
  a.mode = *mode;
  a.small = vnf::flag(*small);
  a.block_cap = *block_cap;
  a.data_cap = *data_cap;
  a.iatype = iatype, a.tlabel = tlabel, a.tlabel_len = tlabel_len, a.comment = comment,
  a.comment_len = comment_len;
  a.nblk = nblk;
  a.n[0] = nx;
  a.spares = ispare;
  a.origin[0] = x0;
  a.spacing[0] = dx;
  a.gexp = gexp;
  a.labels[0] = xlab, a.labels[1] = blab;
  a.label_len[0] = xlab_len, a.label_len[1] = blab_len;
  // No cnt array is set, so read_grid skips recording counts for UF1.
  a.loc = loc, a.fdata[0] = data, a.dexp = dexp;
  vnf::read_grid(call, vnf::dataset_layout(vnf::kUF1), a);
}

namespace {

// Fills every field the non-uniform readers have in common. mode, the data capacity and the data
// arrays are left for each caller.
void fill_reader(vnf::ReadArgs& a, const int32_t* fid, const int32_t* small,
                 const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                 const int32_t* zcap, int32_t* iatype, char* tlabel, char* comment, int32_t* nblk,
                 int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare, float* xc, float* yc,
                 float* zc, int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                 int32_t* xloc, int32_t* yloc, int32_t* zloc, size_t tlabel_len, size_t comment_len,
                 size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  a.fid = *fid;
  a.small = vnf::flag(*small);
  a.block_cap = *block_cap;
  // Each axis's capacity bounds that axis's packed coordinate array across all blocks.
  a.coord_cap[0] = *xcap, a.coord_cap[1] = *ycap, a.coord_cap[2] = *zcap;
  a.iatype = iatype, a.tlabel = tlabel, a.tlabel_len = tlabel_len, a.comment = comment,
  a.comment_len = comment_len;
  a.nblk = nblk;
  a.n[0] = nx, a.n[1] = ny, a.n[2] = nz;
  a.spares = ispare;
  a.coords[0] = xc, a.coords[1] = yc, a.coords[2] = zc;
  a.gexp = gexp;
  a.labels[0] = xlab, a.labels[1] = ylab, a.labels[2] = zlab, a.labels[3] = blab;
  a.label_len[0] = xlab_len, a.label_len[1] = ylab_len, a.label_len[2] = zlab_len,
  a.label_len[3] = blab_len;
  // These receive each block's 1-based start in the coordinate arrays.
  a.coord_loc[0] = xloc, a.coord_loc[1] = yloc, a.coord_loc[2] = zloc;
}

}  // namespace

TIVLO_API void vnrnf3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                       const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                       const int32_t* zcap, const int32_t* data_cap, int32_t* iatype, char* tlabel,
                       char* comment, int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz,
                       int32_t* ispare, float* xc, float* yc, float* zc, int32_t* gexp, char* xlab,
                       char* ylab, char* zlab, char* blab, int32_t* xloc, int32_t* yloc,
                       int32_t* zloc, int32_t* loc, int32_t* cnt, float* data, int32_t* dexp,
                       int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                       size_t ylab_len, size_t zlab_len, size_t blab_len) {
  Call call("VNRNF3", ier);
  if (call.blocked()) return;
  vnf::ReadArgs a{};
  fill_reader(a, fid, small, block_cap, xcap, ycap, zcap, iatype, tlabel, comment, nblk, nx, ny, nz,
              ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab, xloc, yloc, zloc, tlabel_len,
              comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  a.mode = *mode;
  a.data_cap = *data_cap;
  a.loc = loc, a.cnt = cnt, a.fdata[0] = data, a.dexp = dexp;
  vnf::read_grid(call, vnf::dataset_layout(vnf::kNF3), a);
}

TIVLO_API void vnrnv3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                       const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                       const int32_t* zcap, const int32_t* data_cap, int32_t* iatype, char* tlabel,
                       char* comment, int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz,
                       int32_t* ispare, float* xc, float* yc, float* zc, int32_t* gexp, char* xlab,
                       char* ylab, char* zlab, char* blab, int32_t* xloc, int32_t* yloc,
                       int32_t* zloc, int32_t* loc, int32_t* cnt, float* v1, float* v2, float* v3,
                       int32_t* dexp, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  Call call("VNRNV3", ier);
  if (call.blocked()) return;
  vnf::ReadArgs a{};
  fill_reader(a, fid, small, block_cap, xcap, ycap, zcap, iatype, tlabel, comment, nblk, nx, ny, nz,
              ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab, xloc, yloc, zloc, tlabel_len,
              comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  a.mode = *mode;
  a.data_cap = *data_cap;
  a.loc = loc, a.cnt = cnt, a.dexp = dexp;
  a.fdata[0] = v1, a.fdata[1] = v2, a.fdata[2] = v3;
  vnf::read_grid(call, vnf::dataset_layout(vnf::kNV3), a);
}

TIVLO_API void vnrng3_(const int32_t* fid, const int32_t* small, const int32_t* block_cap,
                       const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                       const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                       int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* spare_count,
                       int32_t* ispare, float* xc, float* yc, float* zc, int32_t* gexp, char* xlab,
                       char* ylab, char* zlab, char* blab, int32_t* xloc, int32_t* yloc,
                       int32_t* zloc, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  Call call("VNRNG3", ier);
  if (call.blocked()) return;
  vnf::ReadArgs a{};
  fill_reader(a, fid, small, block_cap, xcap, ycap, zcap, iatype, tlabel, comment, nblk, nx, ny, nz,
              ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab, xloc, yloc, zloc, tlabel_len,
              comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  // NG3 reads integer spares with spare_cap as column length and limit. The mode stays 0, but NG3
  // has no data to read or skip.
  a.spare_cap = *spare_cap;
  a.spare_count = spare_count;
  vnf::read_grid(call, vnf::dataset_layout(vnf::kNG3), a);
}

TIVLO_API void vnrni3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                       const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                       const int32_t* zcap, const int32_t* spare_cap, const int32_t* data_cap,
                       int32_t* iatype, char* tlabel, char* comment, int32_t* nblk, int32_t* nx,
                       int32_t* ny, int32_t* nz, int32_t* spare_count, int32_t* ispare, float* xc,
                       float* yc, float* zc, int32_t* gexp, char* xlab, char* ylab, char* zlab,
                       char* blab, int32_t* xloc, int32_t* yloc, int32_t* zloc, int32_t* loc,
                       int32_t* cnt, int32_t* idata, int32_t* ier, size_t tlabel_len,
                       size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                       size_t blab_len) {
  Call call("VNRNI3", ier);
  if (call.blocked()) return;
  vnf::ReadArgs a{};
  fill_reader(a, fid, small, block_cap, xcap, ycap, zcap, iatype, tlabel, comment, nblk, nx, ny, nz,
              ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab, xloc, yloc, zloc, tlabel_len,
              comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  a.mode = *mode;
  a.spare_cap = *spare_cap;
  a.spare_count = spare_count;
  // The data capacity bounds the packed integer data of all blocks together.
  a.data_cap = *data_cap;
  a.loc = loc, a.cnt = cnt, a.idata = idata;
  vnf::read_grid(call, vnf::dataset_layout(vnf::kNI3), a);
}
