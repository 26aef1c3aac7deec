// Typed dataset readers for IDL: one worker per dataset type reads the
// dataset at a DEN straight into the caller's arrays with the file
// library's reader of that type and leaves the file at the next dataset;
// their entry points are rows of one slot-map table.
#include <array>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_grids.h"
#include "vnf_idl_datasets.h"
#include "vnf_lists.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

// Both constants are handed to the by-reference readers by address, so they have to be objects
// with storage rather than literals; each reader that takes a mode gets 0, and the vertex reader
// uses a mode of its own.
constexpr int32_t kReadArrays = 0;   // reader mode: read the data arrays
constexpr int32_t kSmallAsZero = 0;  // values below the single range come back as 0

// The steps every typed reader shares: find the file, position it at DEN,
// call `read` (the file library's reader on the FID, with the caller's
// status as its error flag), then step DEN on.  `name` is the short name
// used in the lines, for example "RNF3".
template <typename Read>
void read_typed(std::string_view name, const int32_t* ufid, int32_t* den, int32_t* ier,
                Read&& read) noexcept {
  *ier = 0;
  // Only the message lines allocate.
  no_throw(ier, [&] {
    // For name "RNF3" this gives "VNF_RNF3", which heads every line the resolving step writes for
    // this reader.
    const std::string who = "VNF_" + std::string(name);
    // With name "RIFL" the line reads "VNF_RIFL: Read is not possible.  No VNF files are open."
    const std::string no_file = who + ": Read is not possible.  No VNF files are open.";
    ResolveTexts texts{who, no_file};
    // Only the RUF1 reader replaces the text written when positioning fails; the other eight keep
    // the default of ResolveTexts.
    if (name == "RUF1") texts.position_line = ": Error in VNF_SET_FIL or VNSDSP";
    ResolvedFile file;
    *ier = resolve_file(texts, *ufid, den, Position::Dataset, file);
    // A nonzero status from resolving is already in the caller's IER, and the reader is never
    // called, so DEN and the file position stay as they were.
    if (*ier != 0) return;
    // The dataset count is captured before the read because stepping DEN afterwards needs it.
    const int32_t fid = file.fid, count = file.dataset_count;
    // The reader writes its status straight into the caller's IER through the error flag it is
    // handed.
    read(fid, ier);
    // A failed read leaves DEN unchanged and skips the repositioning, so the same dataset is tried
    // again on the next call.
    if (*ier != 0) return;
    // The next call with DEN 0 reads the following dataset; after the last
    // one the file stays at it.
    if (*den < count) ++*den;
    // Example: with 5 datasets, DEN 3 becomes 4 and the file is moved to dataset 4; DEN 5 stays 5
    // and the file is moved back to dataset 5. The repositioning status replaces the read's 0 in
    // IER.
    vnsdsp_(&fid, den, ier);
  });
}

}  // namespace
}  // namespace tivlo

using tivlo::kReadArrays;
using tivlo::kSmallAsZero;
using tivlo::read_typed;

// Worker of vnf_slrifl. Slots 10 and 11 are TLABEL and COMMENT, which the row keeps in the
// scratch. This is the only reader here called without the mode argument; it gets only the
// small-values flag.
TIVLO_API void vnf_rifl_(const int32_t* ufid, int32_t* den, const int32_t* int_cap,
                         const int32_t* flt_cap, const int32_t* arr_cap, const int32_t* exp_cap,
                         int32_t* nint, int32_t* nflt, int32_t* narr, int32_t* iatype, char* tlabel,
                         char* comment, int32_t* ints, float* flts, int32_t* fexp, float* arr,
                         int32_t* arr_exp, int32_t* ier, size_t tlabel_len, size_t comment_len) {
  // The lambda is called only after the file is resolved and positioned, with its FID and the
  // caller's IER.
  read_typed("RIFL", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnrifl_(&fid, &kSmallAsZero, int_cap, flt_cap, arr_cap, exp_cap, nint, nflt, narr, iatype,
            tlabel, comment, ints, flts, fexp, arr, arr_exp, e, tlabel_len, comment_len);
  });
}

// Worker of vnf_slrnf3: TLABEL and COMMENT are slots 8 and 9, the label arrays XLAB to BLAB are
// slots 19 to 22, and IER is slot 30. The per-label byte count in slot 31 lies past the worker's
// arguments.
TIVLO_API void vnf_rnf3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare,
                         float* xc, float* yc, float* zc, int32_t* gexp, char* xlab, char* ylab,
                         char* zlab, char* blab, int32_t* xloc, int32_t* yloc, int32_t* zloc,
                         int32_t* loc, int32_t* cnt, float* data, int32_t* dexp, int32_t* ier,
                         size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                         size_t zlab_len, size_t blab_len) {
  // The two trailing length arguments come after IER, in the order of the text arguments, matching
  // the order in which run_entry collects the fixed lengths.
  read_typed("RNF3", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnrnf3_(&fid, &kReadArrays, &kSmallAsZero, block_cap, xcap, ycap, zcap, data_cap, iatype,
            tlabel, comment, nblk, nx, ny, nz, ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab,
            xloc, yloc, zloc, loc, cnt, data, dexp, e, tlabel_len, comment_len, xlab_len, ylab_len,
            zlab_len, blab_len);
  });
}

// Worker of vnf_slrng3. SPARE_COUNT in slot 14 shifts the label arrays to slots 20 to 23 and IER
// to slot 27, one place later than in the RNF3 layout.
TIVLO_API void vnf_rng3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* spare_count,
                         int32_t* ispare, float* xc, float* yc, float* zc, int32_t* gexp,
                         char* xlab, char* ylab, char* zlab, char* blab, int32_t* xloc,
                         int32_t* yloc, int32_t* zloc, int32_t* ier, size_t tlabel_len,
                         size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                         size_t blab_len) {
  read_typed("RNG3", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnrng3_(&fid, &kSmallAsZero, block_cap, xcap, ycap, zcap, spare_cap, iatype, tlabel, comment,
            nblk, nx, ny, nz, spare_count, ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab, xloc,
            yloc, zloc, e, tlabel_len, comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  });
}

// Worker of vnf_slrngd. Axis labels come back as M of them (slot 10), at most DIM_CAP (slot 2).
// Attribute labels come back as N of them (slot 11), at most ATT_CAP (slot 3).
TIVLO_API void vnf_rngd_(const int32_t* ufid, int32_t* den, const int32_t* dim_cap,
                         const int32_t* att_cap, const int32_t* grid_cap, const int32_t* data_ld,
                         const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* m, int32_t* n, int32_t* dims, int32_t* product,
                         int32_t* spare_count, int32_t* ispare, char* axis_labels, char* att_labels,
                         float* grids, int32_t* grid_exp, float* data, int32_t* data_exp,
                         int32_t* exps, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t axis_len, size_t att_len) {
  // Unlike the grid readers, this row converts TLABEL and COMMENT back into IDL, using the byte
  // count in slot 24.
  read_typed("RNGD", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnrngd_(&fid, &kSmallAsZero, dim_cap, att_cap, grid_cap, data_ld, spare_cap, iatype, tlabel,
            comment, m, n, dims, product, spare_count, ispare, axis_labels, att_labels, grids,
            grid_exp, data, data_exp, exps, e, tlabel_len, comment_len, axis_len, att_len);
  });
}

// Worker of vnf_slrni3. DATA_CAP sits before IATYPE here, so TLABEL moves to slot 9 and the label
// arrays move to slots 21 to 24.
TIVLO_API void vnf_rni3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* spare_cap, const int32_t* data_cap, int32_t* iatype,
                         char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ny,
                         int32_t* nz, int32_t* spare_count, int32_t* ispare, float* xc, float* yc,
                         float* zc, int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                         int32_t* xloc, int32_t* yloc, int32_t* zloc, int32_t* loc, int32_t* cnt,
                         int32_t* idata, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  read_typed("RNI3", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnrni3_(&fid, &kReadArrays, &kSmallAsZero, block_cap, xcap, ycap, zcap, spare_cap, data_cap,
            iatype, tlabel, comment, nblk, nx, ny, nz, spare_count, ispare, xc, yc, zc, gexp, xlab,
            ylab, zlab, blab, xloc, yloc, zloc, loc, cnt, idata, e, tlabel_len, comment_len,
            xlab_len, ylab_len, zlab_len, blab_len);
  });
}

// Worker of vnf_slrnv3. Its three vector-component arrays push IER to slot 32 and the label byte
// count to slot 33.
TIVLO_API void vnf_rnv3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare,
                         float* xc, float* yc, float* zc, int32_t* gexp, char* xlab, char* ylab,
                         char* zlab, char* blab, int32_t* xloc, int32_t* yloc, int32_t* zloc,
                         int32_t* loc, int32_t* cnt, float* v1, float* v2, float* v3, int32_t* dexp,
                         int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                         size_t ylab_len, size_t zlab_len, size_t blab_len) {
  read_typed("RNV3", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnrnv3_(&fid, &kReadArrays, &kSmallAsZero, block_cap, xcap, ycap, zcap, data_cap, iatype,
            tlabel, comment, nblk, nx, ny, nz, ispare, xc, yc, zc, gexp, xlab, ylab, zlab, blab,
            xloc, yloc, zloc, loc, cnt, v1, v2, v3, dexp, e, tlabel_len, comment_len, xlab_len,
            ylab_len, zlab_len, blab_len);
  });
}

// Worker of vnf_slruf1. It has two label arrays only, XLAB and BLAB, in slots 13 and 14; each
// comes back as block-capacity labels of the byte count in slot 19.
TIVLO_API void vnf_ruf1_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ispare, float* x0, float* dx,
                         int32_t* gexp, char* xlab, char* blab, int32_t* loc, float* data,
                         int32_t* dexp, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t blab_len) {
  read_typed("RUF1", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnruf1_(&fid, &kReadArrays, &kSmallAsZero, block_cap, data_cap, iatype, tlabel, comment, nblk,
            nx, ispare, x0, dx, gexp, xlab, blab, loc, data, dexp, e, tlabel_len, comment_len,
            xlab_len, blab_len);
  });
}

// Worker of vnf_slruf3. Its uniform axes are origin and step pairs instead of coordinate arrays,
// so its label arrays start at slot 19 and IER is slot 27.
TIVLO_API void vnf_ruf3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare,
                         float* x0, float* dx, float* y0, float* dy, float* z0, float* dz,
                         int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                         int32_t* loc, int32_t* cnt, float* data, int32_t* dexp, int32_t* ier,
                         size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                         size_t zlab_len, size_t blab_len) {
  read_typed("RUF3", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    vnruf3_(&fid, &kReadArrays, &kSmallAsZero, block_cap, data_cap, iatype, tlabel, comment, nblk,
            nx, ny, nz, ispare, x0, dx, y0, dy, z0, dz, gexp, xlab, ylab, zlab, blab, loc, cnt,
            data, dexp, e, tlabel_len, comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  });
}

TIVLO_API void vnf_rvtx_(const int32_t* ufid, int32_t* den, const int32_t* dim_cap,
                         const int32_t* att_cap, const int32_t* coord_cap,
                         const int32_t* att_value_cap, int32_t* ndim, int32_t* natt, int32_t* nvert,
                         int32_t* nv_out, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* ispare, char* coord_labels, char* att_labels, float* coords,
                         int32_t* coord_exp, float* atts, int32_t* att_exps, int32_t* ier,
                         size_t tlabel_len, size_t comment_len, size_t coord_len, size_t att_len) {
  // Mode 1 reads the arrays with the attributes packed nv after one
  // another; it fills none of the file-address outputs, which are ours.
  static constexpr int32_t kPackedAttributes = 1;
  // Coordinate labels come back as NDIM of them (slot 6), at most DIM_CAP; attribute labels come
  // back as NATT of them (slot 7), at most ATT_CAP.
  read_typed("RVTX", ufid, den, ier, [&](int32_t fid, int32_t* e) {
    // Receives the coordinate address output, which nothing in this routine reads.
    int32_t coord_addr = 0;
    // Sized to the scratch's label count; through the IDL entry, the slot map lowers ATT_CAP to at
    // most that count before this call.
    std::array<int32_t, tivlo::ReadWriteStr::kLabels> att_addrs{};
    vnrvtx_(&fid, &kPackedAttributes, &kSmallAsZero, dim_cap, att_cap, coord_cap, att_value_cap,
            ndim, natt, nvert, nv_out, iatype, tlabel, comment, ispare, coord_labels, att_labels,
            coords, coord_exp, atts, att_exps, &coord_addr, att_addrs.data(), e, tlabel_len,
            comment_len, coord_len, att_len);
  });
}

// ---- IDL entry points ----------------------------------------------------
//
// Slots 0 and 1 are the user file id and DEN; every slot up to IER feeds the
// worker's argument of the same position.  The label arrays go back with the
// bytes-per-label slot; for the grid types as many as the block capacity
// (slot 2), for NGD and VTX as many as the dimension and attribute counts.

namespace {

using tivlo::Entry;
using tivlo::typed::Flow;
using tivlo::typed::SlotMap;
using tivlo::typed::Text;
using tivlo::typed::TextSlot;
using tivlo::typed::worker;

// Scratch TLABEL and COMMENT that stay in the scratch.
constexpr TextSlot kept(int8_t slot, Text t) {
  // A width of -1 means no conversion either way: the worker writes into the scratch text, and the
  // caller's array for that slot is never touched.
  return {slot, t, -1, -1, -1};
}
// Label array copied back: `count` labels of `width` bytes, at most `capacity`.
constexpr TextSlot labels(int8_t slot, Text t, int8_t width, int8_t count, int8_t capacity) {
  // On the way back the count is min(count, capacity) clamped to 0..512, so a count from a refused
  // dataset cannot overrun the caller's array.
  return {slot, t, width, count, capacity};
}
// Four block label arrays x, y, z, block from `first`, as many as the block
// capacity in slot 2.
constexpr std::array<TextSlot, 6> grid_texts(int8_t tl, int8_t first, int8_t width) {
  // The count and capacity are both slot 2, so each array returns as many labels as the block
  // capacity rather than the block count. Example: a capacity of 600 is lowered to 512, and 512
  // labels of `width` bytes go back.
  return {kept(tl, Text::Tlabel),
          kept(static_cast<int8_t>(tl + 1), Text::Comment),
          labels(first, Text::Label0, width, 2, 2),
          labels(static_cast<int8_t>(first + 1), Text::Label1, width, 2, 2),
          labels(static_cast<int8_t>(first + 2), Text::Label2, width, 2, 2),
          labels(static_cast<int8_t>(first + 3), Text::Label3, width, 2, 2)};
}
// Only the block capacity is lowered to the scratch's 512 labels before the call; the -1 leaves
// the second entry unused.
constexpr std::array<int8_t, 2> kBlockCap{2, -1};

// Each row's argc must be a count the entry accepts. Slot numbers are argv positions, and the text
// slots must be listed in ascending order because their fixed lengths follow the worker's
// arguments in that order.
constexpr SlotMap kReaders[] = {
    {Entry::vnf_slrifl,
     19,
     worker<&vnf_rifl_>(),
     Flow::Out,
     {kept(10, Text::Tlabel), kept(11, Text::Comment)}},
    {Entry::vnf_slrnf3, 33, worker<&vnf_rnf3_>(), Flow::Out, grid_texts(8, 19, 31), kBlockCap},
    {Entry::vnf_slrng3, 30, worker<&vnf_rng3_>(), Flow::Out, grid_texts(8, 20, 28), kBlockCap},
    {Entry::vnf_slrngd,
     27,
     worker<&vnf_rngd_>(),
     Flow::Out,
     {TextSlot{8, Text::Tlabel, 24}, TextSlot{9, Text::Comment, 24},
      labels(16, Text::Label0, 25, 10, 2), labels(17, Text::Label1, 26, 11, 3)},
     {2, 3}},
    {Entry::vnf_slrni3, 34, worker<&vnf_rni3_>(), Flow::Out, grid_texts(9, 21, 32), kBlockCap},
    {Entry::vnf_slrnv3, 35, worker<&vnf_rnv3_>(), Flow::Out, grid_texts(8, 19, 33), kBlockCap},
    {Entry::vnf_slruf1,
     21,
     worker<&vnf_ruf1_>(),
     Flow::Out,
     {kept(5, Text::Tlabel), kept(6, Text::Comment), labels(13, Text::Label0, 19, 2, 2),
      labels(14, Text::Label1, 19, 2, 2)},
     kBlockCap},
    {Entry::vnf_slruf3, 30, worker<&vnf_ruf3_>(), Flow::Out, grid_texts(5, 19, 28), kBlockCap},
    {Entry::vnf_slrvtx,
     24,
     worker<&vnf_rvtx_>(),
     Flow::Out,
     {TextSlot{11, Text::Tlabel, 21}, TextSlot{12, Text::Comment, 21},
      labels(14, Text::Label0, 22, 6, 2), labels(15, Text::Label1, 23, 7, 3)},
     {2, 3}},
};
// This fails the build if a row's slots are out of order or outside argc, if a copied-back array
// has no capacity slot, or if an accepted argument count has no row. Without a row, such a call
// would pass the count check and do nothing.
static_assert(tivlo::typed::well_formed(kReaders));

// The count check, the capacity caps, the worker call and the copying back all happen in
// run_entry, which never throws.
void run(Entry entry, int argc, void** argv) {
  tivlo::typed::run_entry(kReaders, entry, argc, argv);
}

}  // namespace

// All nine entry points differ only in the Entry value that selects their rows.
IDL_ENTRY(vnf_slrifl) {
  run(Entry::vnf_slrifl, argc, argv);
}
IDL_ENTRY(vnf_slrnf3) {
  run(Entry::vnf_slrnf3, argc, argv);
}
IDL_ENTRY(vnf_slrng3) {
  run(Entry::vnf_slrng3, argc, argv);
}
IDL_ENTRY(vnf_slrngd) {
  run(Entry::vnf_slrngd, argc, argv);
}
IDL_ENTRY(vnf_slrni3) {
  run(Entry::vnf_slrni3, argc, argv);
}
IDL_ENTRY(vnf_slrnv3) {
  run(Entry::vnf_slrnv3, argc, argv);
}
IDL_ENTRY(vnf_slruf1) {
  run(Entry::vnf_slruf1, argc, argv);
}
IDL_ENTRY(vnf_slruf3) {
  run(Entry::vnf_slruf3, argc, argv);
}
IDL_ENTRY(vnf_slrvtx) {
  // The vertex reader's row has argc 24, with its byte-count slots at 21 to 23 after IER.
  run(Entry::vnf_slrvtx, argc, argv);
}
