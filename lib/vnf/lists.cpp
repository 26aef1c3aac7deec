// Layer 5, dataset types: calls the framing (dataset_io), the arrays and the
// encodings; nothing of the directory.
//
// List, MxN grid and vertex datasets: IFL (type 6), NGD (type 7) and VTX
// (type 5).  NGD and VTX are written with dataset version 1; their readers
// also take the older version -3 layouts (NGD sizes as single words, VTX
// coordinates as one array vertex by vertex).
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "lib/vnf/arrays.h"
#include "lib/vnf/dataset_io.h"
#include "lib/vnf/state.h"
#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "tivlo_export.h"
#include "vnf_lists.h"
#include "vnf_record.h"

using vnf::Call;
using vnf::Text;

namespace {

// The ceiling for element counts: the NGD writer stops multiplying sizes once past it, and the
// reader saturates at one above it, so a product never overflows and any product too big for
// int32_t fails the size checks.
constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

}  // namespace

// ---- Int/Float list ------------------------------------------------------

TIVLO_API void vnwifl_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* nint, const int32_t* nflt,
                       const int32_t* narr, const int32_t* ints, const float* flts,
                       const float* arr, int32_t* ier, size_t tlabel_len, size_t comment_len) {
  Call call("VNWIFL", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  const Text tl{tlabel, tlabel_len}, cm{comment, comment_len};
  // Type 6 is written with version -3. The body is a flag word, the float count as a long integer,
  // the integer array, three words per float, and then the float array when narr is nonzero.
  const int32_t address = vnf::begin_dataset(f, 6, *iatype, -3, tl, cm, ier);
  // Only zero versus nonzero matters in this word: the reader tests it to decide whether a float
  // array follows.
  vnf::put_word(f, *narr != 0 ? -3 : 0, ier);
  if (*ier == 0) vnf::write_long(f, *nflt, ier);
  if (*ier == 0) vnwia_(&f, nint, ints, ier);
  for (int32_t i = 0; i < *nflt && *ier == 0; ++i) {
    std::array<int32_t, 3> w{};
    // Each float becomes three words and is written on its own, and the loop stops at the first
    // error.
    vnf::encode_float(flts[i], w.data(), ier);
    vnf::put_words(f, w, ier);
  }
  if (*narr != 0 && *ier == 0) {
    const int32_t zero = 0;
    vnwfa_(&f, narr, arr, &zero, ier);
  }
  // The address begin_dataset returned tells finish_dataset where this dataset starts.
  vnf::finish_dataset(f, address, 6, *iatype, tl, cm, ier);
}

TIVLO_API void vnrifl_(const int32_t* fid, const int32_t* small, const int32_t* int_cap,
                       const int32_t* flt_cap, const int32_t* arr_cap, const int32_t* exp_cap,
                       int32_t* nint, int32_t* nflt, int32_t* narr, int32_t* iatype, char* tlabel,
                       char* comment, int32_t* ints, float* flts, int32_t* fexp, float* arr,
                       int32_t* arr_exp, int32_t* ier, size_t tlabel_len, size_t comment_len) {
  Call call("VNRIFL", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  vnf::read_head(call, f, 6, iatype, tlabel, tlabel_len, comment, comment_len);
  *narr = vnf::get_word(f, ier);
  int32_t count = 0;
  if (*ier == 0) vnf::read_long(f, count, ier);
  if (*ier != 0) return;
  // A negative float count cannot size a read and is reported as error 2.
  if (count < 0) {
    call.fail(2, f, "Insufficient array dimensions -- array truncated");
    return;
  }
  *nflt = count;
  bool truncated = false;
  vnria_(&f, int_cap, nint, ints, ier);
  // ier 1 from vnria_ is kept as truncation and cleared, so that the rest of the dataset is still
  // read and the position ends after it.
  if (*ier == 1) {
    truncated = true;
    *ier = 0;
  }
  if (*ier != 0) return;
  // Floats beyond flt_cap are stepped over, three words each; e.g. count 10 with flt_cap 4 reads 4
  // floats and skips 18 words.
  const int32_t take = std::clamp(*flt_cap, 0, count);
  for (int32_t i = 0; i < take && *ier == 0; ++i) {
    std::array<int32_t, 3> w{};
    vnf::get_words(f, w, ier);
    int32_t e = 0;
    vnf::decode_float(vnf::flag(*small), w.data(), flts[i], e, ier);
    // fexp has exp_cap slots, and only the first exp_cap floats get their own exponent.
    if (i < *exp_cap) {
      fexp[i] = e;
    } else if (e != 0 && *exp_cap > 0) {
      // No room for this exponent: the last element says one was lost.
      fexp[*exp_cap - 1] = 1;
    }
  }
  if (*ier != 0) return;
  if (count > take) {
    vnf::skip_words(f, 3 * static_cast<int64_t>(count - take), ier);
    truncated = true;
  }
  if (*narr != 0 && *ier == 0) {
    int32_t stored = 0;
    vnrfa_(&f, arr_cap, small, &stored, arr, arr_exp, reinterpret_cast<int32_t*>(arr), ier);
    *narr = stored;
    if (*ier == 1) {
      truncated = true;
      *ier = 0;
    }
  }
  // Truncation is reported only after the whole dataset has been consumed, and only when no other
  // error occurred.
  if (*ier == 0 && truncated) call.fail(2, f, "Insufficient array dimensions -- array truncated");
}

// ---- NonUn. MxN Float ----------------------------------------------------

TIVLO_API void vnwngd_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* m, const int32_t* n, const int32_t* dims,
                       const int32_t* data_ld, const int32_t* spare_count, const int32_t* ispare,
                       const char* axis_labels, const char* att_labels, const float* grids,
                       const float* data, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t axis_len, size_t att_len) {
  Call call("VNWNGD", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  int64_t product = 1;
  // Negative sizes count as 0; e.g. dims {3, 4} give 12, and with data_ld 10 the call fails with
  // error 1 before any word is written.
  for (int32_t k = 0; k < *m; ++k) {
    product *= std::max<int32_t>(dims[k], 0);
    if (product > kMaxCount) break;
  }
  if (product > *data_ld) {
    call.fail(1, f, "Vector dimension too small");
    return;
  }
  const Text tl{tlabel, tlabel_len}, cm{comment, comment_len};
  // Type 7, version 1. The body is m and n as single words, each size as a long integer, the spare
  // integer array, m axis labels, n attribute labels, m grid arrays and n data columns.
  const int32_t address = vnf::begin_dataset(f, 7, *iatype, 1, tl, cm, ier);
  vnf::put_word(f, *m, ier);
  vnf::put_word(f, *n, ier);
  for (int32_t k = 0; k < *m && *ier == 0; ++k) vnf::write_long(f, dims[k], ier);
  if (*ier == 0) vnwia_(&f, spare_count, ispare, ier);
  for (int32_t k = 1; k <= *m; ++k) vnf::put_string(f, vnf::text_at(axis_labels, axis_len, k), ier);
  for (int32_t k = 1; k <= *n; ++k) vnf::put_string(f, vnf::text_at(att_labels, att_len, k), ier);
  const int32_t zero = 0;
  int64_t at = 0;
  // The grids lie back to back in grids: with dims {3, 4}, grid 0 starts at 0 and grid 1 at 3.
  for (int32_t k = 0; k < *m && *ier == 0; ++k) {
    vnwfa_(&f, &dims[k], grids + at, &zero, ier);
    at += std::max<int32_t>(dims[k], 0);
  }
  // product is at most data_ld here, so it fits int32_t; column k starts at k * data_ld.
  const int32_t np = static_cast<int32_t>(product);
  for (int32_t k = 0; k < *n && *ier == 0; ++k)
    vnwfa_(&f, &np, data + static_cast<int64_t>(k) * *data_ld, &zero, ier);
  vnf::finish_dataset(f, address, 7, *iatype, tl, cm, ier);
}

TIVLO_API void vnrngd_(const int32_t* fid, const int32_t* small, const int32_t* dim_cap,
                       const int32_t* att_cap, const int32_t* grid_cap, const int32_t* data_ld,
                       const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                       int32_t* m, int32_t* n, int32_t* dims, int32_t* product,
                       int32_t* spare_count, int32_t* ispare, char* axis_labels, char* att_labels,
                       float* grids, int32_t* grid_exp, float* data, int32_t* data_exp,
                       int32_t* exps, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t axis_len, size_t att_len) {
  Call call("VNRNGD", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  // The version decides below whether each size is a single word (-3) or a long integer.
  const int32_t version =
      vnf::read_head(call, f, 7, iatype, tlabel, tlabel_len, comment, comment_len);
  const int32_t mm = vnf::get_word(f, ier);
  const int32_t nn = vnf::get_word(f, ier);
  if (*ier != 0) return;
  *m = mm;
  *n = nn;
  // m and n are checked against dim_cap and att_cap before the loops that depend on them.
  if (mm < 0 || nn < 0 || mm > *dim_cap || nn > *att_cap) {
    call.fail(2, f, "Insufficient array dimensions");
    return;
  }
  // The sizes are checked before any of them reaches the caller's arrays.
  std::vector<int32_t> d(static_cast<size_t>(mm));
  for (int32_t k = 0; k < mm && *ier == 0; ++k) {
    if (version == -3)
      d[static_cast<size_t>(k)] = vnf::get_word(f, ier);
    else
      vnf::read_long(f, d[static_cast<size_t>(k)], ier);
  }
  if (*ier != 0) return;
  // sum is checked against grid_cap, which must hold every grid back to back, and prod against
  // data_ld, which must hold one data column.
  int64_t prod = 1, sum = 0;
  bool bad = false;
  for (int32_t v : d) {
    if (v < 0) bad = true;
    prod = std::min<int64_t>(prod * std::max(v, 0), kMaxCount + 1);
    sum += v;
  }
  if (bad || sum > *grid_cap || prod > *data_ld) {
    call.fail(2, f, "Insufficient array dimensions");
    return;
  }
  std::copy(d.begin(), d.end(), dims);
  *product = static_cast<int32_t>(prod);
  vnria_(&f, spare_cap, spare_count, ispare, ier);
  // Any error from the spare array, truncation included, is cleared and reported as error 3.
  if (*ier != 0) {
    *ier = 0;
    call.fail(3, f, "Error reading spare word array");
    return;
  }
  for (int32_t k = 1; k <= mm; ++k)
    vnf::get_string(f, vnf::text_at(axis_labels, axis_len, k), axis_len, ier);
  for (int32_t k = 1; k <= nn; ++k)
    vnf::get_string(f, vnf::text_at(att_labels, att_len, k), att_len, ier);
  if (*ier != 0) return;
  *grid_exp = 0;
  int64_t at = 0;
  for (int32_t k = 0; k < mm; ++k) {
    // Each grid is read into the room left in grids after the earlier ones, and it must hold
    // exactly d[k] values, or error 4 names it, e.g. "for i= 2".
    const int32_t cap = vnf::room(*grid_cap, at + 1);
    int32_t stored = 0;
    vnrfa_(&f, &cap, small, &stored, grids + at, &exps[k], reinterpret_cast<int32_t*>(grids + at),
           ier);
    if (*ier != 0) return;
    if (stored != d[static_cast<size_t>(k)]) {
      call.fail(
          4, f,
          fstr::padded("# grid points in float array .NE. nx(i) for i=" + ftn::I(k + 1, 2), 64));
      return;
    }
    *grid_exp = std::max(*grid_exp, exps[k]);
    at += stored;
  }
  at = 0;
  // Every grid is rescaled from its own exponent to the shared grid_exp, so that all grids use one
  // exponent.
  for (int32_t k = 0; k < mm; ++k) {
    vnf::rescale(grids + at, d[static_cast<size_t>(k)], exps[k], *grid_exp);
    at += d[static_cast<size_t>(k)];
  }
  *data_exp = 0;
  for (int32_t k = 0; k < nn; ++k) {
    int32_t stored = 0;
    float* col = data + static_cast<int64_t>(k) * *data_ld;
    // Each data column is read with data_ld as its cap and must hold exactly prod values, or error
    // 5 is reported.
    vnrfa_(&f, data_ld, small, &stored, col, &exps[k], reinterpret_cast<int32_t*>(col), ier);
    if (*ier != 0) return;
    if (stored != prod) {
      call.fail(
          5, f,
          fstr::padded("# vector points in float array .NE. nvp for j=" + ftn::I(k + 1, 2), 64));
      return;
    }
    *data_exp = std::max(*data_exp, exps[k]);
  }
  // The data columns get the same treatment as the grids: all are rescaled to the largest column
  // exponent, data_exp.
  for (int32_t k = 0; k < nn; ++k)
    vnf::rescale(data + static_cast<int64_t>(k) * *data_ld, prod, exps[k], *data_exp);
}

// ---- Vertex list -----------------------------------------------------------

TIVLO_API void vnwvtx_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                       const char* comment, const int32_t* ndim, const int32_t* natt,
                       const int32_t* nvert, const int32_t* ispare, const char* coord_labels,
                       const char* att_labels, const int32_t* att_ld, const float* coords,
                       const float* atts, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t coord_len, size_t att_len) {
  Call call("VNWVTX", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  const Text tl{tlabel, tlabel_len}, cm{comment, comment_len};
  // Type 5, version 1. The head words are ndim, natt and nvert as a long integer, followed by five
  // spare words and the labels.
  const int32_t address = vnf::begin_dataset(f, 5, *iatype, 1, tl, cm, ier);
  std::array<int32_t, 5> head{*ndim, *natt, 0, 0, 0};
  if (*ier == 0) vnul2i_(nvert, head.data() + 2, ier);
  vnf::put_words(f, head, ier);
  vnf::put_words(f, {ispare, 5}, ier);
  for (int32_t k = 1; k <= *ndim; ++k)
    vnf::put_string(f, vnf::text_at(coord_labels, coord_len, k), ier);
  for (int32_t k = 1; k <= *natt; ++k)
    vnf::put_string(f, vnf::text_at(att_labels, att_len, k), ier);
  const int32_t one = 1, zero = 0;
  const int32_t ilist[3] = {1, 1, 1}, jlist[3] = {1, *nvert, 1};
  // coords is an (ndim, nvert) array in column order, so coordinate dd of vertex v sits at
  // coords[v * ndim + dd]; each dimension is written as its own array.
  for (int32_t dd = 0; dd < *ndim && *ier == 0; ++dd) {
    // Row d of the (ndim, nvert) array: coordinate d of every vertex.
    vnwfa3_(&f, &one, ndim, nvert, &one, ilist, jlist, ilist, coords + dd, &zero, ier);
  }
  // Attribute k starts at atts + k * att_ld and has nvert values.
  for (int32_t k = 0; k < *natt && *ier == 0; ++k)
    vnwfa_(&f, nvert, atts + static_cast<int64_t>(k) * *att_ld, &zero, ier);
  vnf::finish_dataset(f, address, 5, *iatype, tl, cm, ier);
}

TIVLO_API void vnrvtx_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                       const int32_t* dim_cap, const int32_t* att_cap, const int32_t* coord_cap,
                       const int32_t* att_value_cap, int32_t* ndim, int32_t* natt, int32_t* nvert,
                       int32_t* nv_out, int32_t* iatype, char* tlabel, char* comment,
                       int32_t* ispare, char* coord_labels, char* att_labels, float* coords,
                       int32_t* coord_exp, float* atts, int32_t* att_exps, int32_t* coord_addr,
                       int32_t* att_addrs, int32_t* ier, size_t tlabel_len, size_t comment_len,
                       size_t coord_len, size_t att_len) {
  Call call("VNRVTX", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  const int32_t version =
      vnf::read_head(call, f, 5, iatype, tlabel, tlabel_len, comment, comment_len);
  std::array<int32_t, 5> head{};
  vnf::get_words(f, head, ier);
  int32_t nvt = 0;
  if (*ier == 0) vnui2l_(head.data() + 2, &nvt, ier);
  if (*ier != 0) return;
  *ndim = head[0];
  *natt = head[1];
  *nvert = nvt;
  // The counts are checked before any label or value is stored.
  if (*natt > *att_cap || *ndim > *dim_cap || *ndim < 0 || *natt < 0 || nvt < 0) {
    call.fail(2, f, "Insufficient array dimensions");
    return;
  }
  int32_t nv = nvt;
  // nv is the number of whole vertices that fit; e.g. nvert 100, ndim 3 and coord_cap 150 give 50,
  // and natt 2 with mode 1 and att_value_cap 60 then gives 30.
  if (*ndim >= 1) nv = std::min(nv, std::max(*coord_cap, 0) / *ndim);
  if (*natt > 0)
    nv = std::min(nv,
                  *mode == 0 ? std::max(*att_value_cap, 0) : std::max(*att_value_cap, 0) / *natt);
  *nv_out = nv;
  vnf::get_words(f, {ispare, 5}, ier);
  for (int32_t k = 1; k <= *ndim; ++k)
    vnf::get_string(f, vnf::text_at(coord_labels, coord_len, k), coord_len, ier);
  for (int32_t k = 1; k <= *natt; ++k)
    vnf::get_string(f, vnf::text_at(att_labels, att_len, k), att_len, ier);
  if (*ier != 0) return;

  // Modes other than 0 and 1 read no values: the arrays are stepped over, and coord_addr keeps the
  // address of the last skipped coordinate array while att_addrs[k] keeps each attribute's
  // address.
  const bool read_values = *mode == 0 || *mode == 1;
  // Version -3 stores all coordinates in one array, version 1 one array per dimension.
  const int32_t arrays = version == -3 ? (*ndim > 0 ? 1 : 0) : *ndim;
  *coord_exp = 0;
  std::vector<int32_t> row_exp(static_cast<size_t>(std::max(arrays, 0)), 0);
  for (int32_t dd = 0; dd < arrays && *ier == 0; ++dd) {
    if (!read_values || (version != -3 && nv == 0)) {
      // Stepped over: no values are wanted, or no whole vertex fits, and
      // the arrays are consumed so that nothing is read out of place.
      int32_t count = 0, address = 0;
      vnf::skip_float_array(call, f, address, count);
      if (!read_values) *coord_addr = address;
      continue;
    }
    if (version == -3) {
      int32_t stored = 0;
      vnrfa_(&f, coord_cap, small, &stored, coords, coord_exp, reinterpret_cast<int32_t*>(coords),
             ier);
      // A truncated old-layout read is not an error by itself; only a stored count other than ndim
      // * nvert is.
      if (*ier == 1) *ier = 0;
      // The count the array holds must be the one the head gives: where it
      // is not, the dataset is not a vertex list (a damaged type word) and
      // the coordinates past the stored ones would be the buffer's old words.
      if (*ier == 0 && stored != int64_t{*ndim} * nvt)
        call.fail(3, f, fstr::padded("# coordinates in float array .NE. ndim*nvert", 64));
    } else {
      const int32_t one = 1, rows = *ndim, cols = nvt;
      const int32_t ilist[3] = {1, 1, 1}, jlist[3] = {1, nv, 1};
      vnrfa3_(&f, small, &one, &rows, &cols, &one, ilist, jlist, ilist, coords + dd,
              &row_exp[static_cast<size_t>(dd)], ier);
      if (*ier == 2) *ier = 0;
      *coord_exp = std::max(*coord_exp, row_exp[static_cast<size_t>(dd)]);
    }
  }
  if (*ier != 0) return;
  // Only version-1 rows whose exponent is below the largest are rescaled, element by element with
  // stride ndim.
  if (read_values && version != -3) {
    for (int32_t dd = 0; dd < *ndim; ++dd) {
      if (row_exp[static_cast<size_t>(dd)] == *coord_exp) continue;
      for (int32_t v = 0; v < nv; ++v)
        vnf::rescale(coords + static_cast<int64_t>(v) * *ndim + dd, 1,
                     row_exp[static_cast<size_t>(dd)], *coord_exp);
    }
  }
  // In mode 0 the attribute columns lie att_value_cap apart, in mode 1 they are packed nv apart.
  const int32_t stride = *mode == 0 ? *att_value_cap : nv;
  for (int32_t k = 0; k < *natt && *ier == 0; ++k) {
    if (!read_values) {
      int32_t count = 0;
      vnf::skip_float_array(call, f, att_addrs[k], count);
      continue;
    }
    int32_t stored = 0;
    float* at = atts + static_cast<int64_t>(k) * stride;
    vnrfa_(&f, &nv, small, &stored, at, &att_exps[k], reinterpret_cast<int32_t*>(at), ier);
    if (*ier == 1) *ier = 0;
    // Each attribute read is capped at nv, and a stored count other than the head's nvert is
    // reported as error 4.
    if (*ier == 0 && stored != nvt)
      call.fail(4, f,
                fstr::padded(
                    "# attribute values in float array .NE. nvert for k=" + ftn::I(k + 1, 2), 64));
  }
}
