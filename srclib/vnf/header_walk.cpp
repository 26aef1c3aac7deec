// Header walk for IDL: what a dataset holds, without reading its values.
// vnf_gethdr reads the dataset's header through the file library, then walks
// the body with the word-level routines: it reads the size words and steps
// over every array by its length in words, so the cost does not grow with
// the data.  IDL sizes its arrays from the summary before the real read.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/vnf_data.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_idl_settings.h"
#include "vnf_layer.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

constexpr int kSummaryLen = 19;
// The NGD summary holds the d sizes in entries 3..2+d and the spare count in
// entry 3+d.
constexpr int32_t kMaxGridDims = kSummaryLen - 3;
constexpr int32_t kBadDimensionCount = -5;

using vnf::kIFL, vnf::kNF3, vnf::kNG3, vnf::kNGD, vnf::kNI3, vnf::kNV3, vnf::kUF1, vnf::kUF3,
    vnf::kVTX;

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Word-level steps over a dataset body at the file's current position.  The
// first failure stays in the status and every later step does nothing, so a
// damaged body ends the walk without a cascade of refused calls.
class BodyWalk {
 public:
  BodyWalk(int32_t fid, int32_t* status) : fid_(fid), ier_(status) {}

  bool ok() const { return *ier_ == 0; }

  // n words into w (n <= 16).
  bool read(int32_t n, int32_t* w) {
    if (!ok()) return false;
    const int32_t op = 0;
    vnusio_(&fid_, &op, &n, w, ier_);
    return ok();
  }
  int32_t word() {
    int32_t w = 0;
    read(1, &w);
    return w;
  }
  int32_t long_int(const int32_t* w) {
    int32_t v = 0;
    if (ok()) vnui2l_(w, &v, ier_);
    return v;
  }
  int32_t read_long() {
    int32_t w[3] = {0, 0, 0};
    return read(3, w) ? long_int(w) : 0;
  }
  int32_t tell() { return ok() ? vnutel_(&fid_, ier_) : 0; }
  void seek(int64_t address) {
    if (!ok()) return;
    const int32_t a = clamp32(address);
    vnusek_(&fid_, &a, ier_);
  }
  void skip(int64_t words) { seek(static_cast<int64_t>(tell()) + words); }
  void skip_strings(int64_t n) {
    char scratch[32];
    int32_t delivered = 0, stored = 0;
    for (int64_t i = 0; i < n && ok(); ++i)
      vnrchr_(&fid_, scratch, &delivered, &stored, ier_, sizeof scratch);
  }
  // The first word of the next array without moving past it.  A float array
  // in full precision starts with -6, an integer array in the wide form with
  // a negative word.
  int32_t peek() {
    const int32_t at = tell();
    const int32_t w = word();
    seek(at);
    return w;
  }
  // Steps over a float array, taking its layout from its own first word:
  // full precision -6, exponent, count (3), 2 words per value; reduced
  // precision offset (3), step (3), count (3), one word per value.
  // Returns the stored count; `full` tells the layout.
  int32_t skip_float_array(bool* full = nullptr) {
    const int32_t at = tell();
    int32_t w[9] = {};
    if (!read(1, w)) return 0;
    const bool wide = w[0] < 0;
    if (full != nullptr) *full = wide;
    if (!read(wide ? 4 : 8, w + 1)) return 0;
    const int32_t n = long_int(wide ? w + 2 : w + 6);
    seek(static_cast<int64_t>(at) + (wide ? 5 + 2 * static_cast<int64_t>(n) : 9 + int64_t{n}));
    return n;
  }
  // Reads an integer array's count (narrow: count (3), one word per value;
  // wide: -6, count (3), two words per value) and leaves the file at its
  // first value.  `width` gets the words per value.
  int32_t int_array_head(int32_t* width) {
    int32_t w[4] = {};
    if (!read(1, w)) return 0;
    const bool wide = w[0] < 0;
    *width = wide ? 2 : 1;
    if (!read(wide ? 3 : 2, w + 1)) return 0;
    return long_int(wide ? w + 1 : w);
  }
  int32_t skip_int_array() {
    int32_t width = 1;
    const int32_t n = int_array_head(&width);
    skip(static_cast<int64_t>(width) * n);
    return n;
  }

 private:
  int32_t fid_;
  int32_t* ier_;
};

struct Totals {
  int64_t nx = 0, ny = 0, nz = 0, values = 0;
  void add(int32_t x, int32_t y, int32_t z) {
    nx += x;
    ny += y;
    nz += z;
    // Sizes come from the file: a product too large for the summary is
    // held at its limit instead of overflowing.
    int64_t xy = 0, xyz = 0;
    if (__builtin_mul_overflow(int64_t{x}, int64_t{y}, &xy) ||
        __builtin_mul_overflow(xy, int64_t{z}, &xyz))
      xyz = ((x < 0) != (y < 0)) != (z < 0) ? std::numeric_limits<int32_t>::min()
                                            : std::numeric_limits<int32_t>::max();
    values += clamp32(xyz);
  }
};

// UF3, NF3, NV3, NG3, NI3: block count, then per block the sizes, the spare
// part, grids (encoded floats for UF3, float arrays otherwise), four labels
// and the data.  The last block's grids and data need no stepping over.
void walk_blocks(BodyWalk& w, int32_t type, int32_t* precision, int32_t* s) {
  const int32_t nblk = w.word();
  if (!w.ok()) return;
  s[0] = nblk;
  std::fill(s + 1, s + 6, 0);
  if (nblk <= 0) return;  // a body of the block count alone
  const bool uniform = type == kUF3;
  const bool int_spares = type == kNG3 || type == kNI3;
  Totals t;
  int32_t max_spare = int_spares ? 0 : 5;
  for (int32_t b = 0; b < nblk && w.ok(); ++b) {
    int32_t sz[9];
    if (!w.read(9, sz)) break;
    const int32_t nx = w.long_int(sz), ny = w.long_int(sz + 3), nz = w.long_int(sz + 6);
    if (int_spares) {
      max_spare = std::max(max_spare, w.skip_int_array());
    } else {
      w.skip(5);
    }
    if (uniform) {
      w.skip(18);  // x0, dx, y0, dy, z0, dz as encoded floats
      w.skip_strings(4);
      if (b == 0) *precision = w.peek() < 0 ? 1 : 0;
    } else if (b == 0) {
      *precision = w.peek() < 0 ? 1 : 0;
    }
    if (!w.ok()) break;
    t.add(nx, ny, nz);
    if (b == nblk - 1) break;
    if (!uniform) {
      for (int g = 0; g < 3; ++g) w.skip_float_array();
      w.skip_strings(4);
    }
    switch (type) {
      case kUF3:
      case kNF3:
        w.skip_float_array();
        break;
      case kNV3:
        for (int c = 0; c < 3; ++c) w.skip_float_array();
        break;
      case kNI3:
        w.skip_int_array();
        break;
      default:  // NG3 holds no data array
        break;
    }
  }
  s[1] = clamp32(t.nx);
  s[2] = clamp32(t.ny);
  s[3] = clamp32(t.nz);
  s[4] = type == kNG3 ? 0 : clamp32(t.values);
  s[5] = max_spare;
}

// UF1: block count, then per block nx, five spare words, x0 and dx, two
// labels and the data.
void walk_uf1(BodyWalk& w, int32_t* precision, int32_t* s) {
  const int32_t nblk = w.word();
  if (!w.ok()) return;
  s[0] = nblk;
  s[1] = s[2] = 0;
  s[3] = nblk > 0 ? 5 : 0;
  if (nblk <= 0) return;
  int64_t total = 0;
  for (int32_t b = 0; b < nblk && w.ok(); ++b) {
    const int32_t nx = w.read_long();
    w.skip(5 + 6);
    w.skip_strings(2);
    if (b == 0) *precision = w.peek() < 0 ? 1 : 0;
    if (!w.ok()) break;
    total += nx;
    if (b < nblk - 1) w.skip_float_array();
  }
  s[1] = s[2] = clamp32(total);
}

// VTX: dimension count, attribute count, vertex count, five spare words,
// the labels, then the arrays.
void walk_vtx(BodyWalk& w, int32_t* precision, int32_t* s) {
  int32_t h[10];
  if (!w.read(10, h)) return;
  const int32_t ndim = h[0], natt = h[1], nvert = w.long_int(h + 2);
  s[0] = ndim;
  s[1] = natt;
  s[2] = nvert;
  s[3] = 5;
  const int64_t labels = int64_t{std::max(ndim, 0)} + std::max(natt, 0);
  w.skip_strings(labels);
  if (labels > 0) *precision = w.peek() < 0 ? 1 : 0;
}

// IFL: the float-array flag (-3 when a float array ends the body), the
// single-float count, the integer list, the single floats (3 words each) and
// the float array.
void walk_ifl(BodyWalk& w, int32_t* precision, int32_t* s) {
  const int32_t flag = w.word();
  const int32_t nflt = w.read_long();
  int32_t width = 1;
  const int32_t nint = w.int_array_head(&width);
  if (!w.ok()) return;
  s[0] = flag;
  s[1] = nflt;
  s[2] = nint;
  s[3] = 0;
  if (flag == 0) return;
  w.skip(static_cast<int64_t>(width) * nint + 3 * static_cast<int64_t>(nflt));
  bool full = false;
  const int32_t narr = w.skip_float_array(&full);
  if (!w.ok()) return;
  s[3] = narr;
  *precision = full ? 1 : 0;
}

// NGD: d, the attribute count, d sizes (long integers in version 1, single
// words in the older version -3), the spare array, d + attribute count
// labels, then the grids and data arrays.
void walk_ngd(BodyWalk& w, int32_t version, int32_t dataset, int32_t* precision, int32_t* s,
              int32_t* status) {
  const int32_t d = w.word();
  if (!w.ok()) return;
  if (d < 0 || d > kMaxGridDims) {
    idl_write("VNF_GETHDR: Dataset" + ftn::I(dataset, 4) + " has" + ftn::I(d, 6) +
                  " grid dimensions; at most" + ftn::I(kMaxGridDims, 3) + " can be described",
              1);
    *status = kBadDimensionCount;
    return;
  }
  const int32_t natt = w.word();
  s[0] = d;
  s[1] = natt;
  for (int32_t k = 0; k < d && w.ok(); ++k) s[2 + k] = version == 1 ? w.read_long() : w.word();
  const int32_t nspare = w.skip_int_array();
  if (!w.ok()) return;
  s[2 + d] = nspare;
  const int64_t labels = int64_t{d} + std::max(natt, 0);
  w.skip_strings(labels);
  if (labels > 0) *precision = w.peek() < 0 ? 1 : 0;
}

// The strings of the last 18-argument vnf_slgethdr, which the 4-argument
// call hands out again.
struct KeptHeader {
  std::array<char, 256> tlabel;
  std::array<char, 2048> comment;
  KeptHeader() {
    tlabel.fill(' ');
    comment.fill(' ');
  }
};
KeptHeader& kept() {
  static KeptHeader k;
  return k;
}

}  // namespace
}  // namespace tivlo

using tivlo::idl_write;

// The smaller of two integers (the user file table's helper).
TIVLO_API int32_t vnf_minvalu_(const int32_t* a, const int32_t* b, int32_t* result);

TIVLO_API void vnf_gethdr_(int32_t* dataset, const int32_t* ufid, int32_t* status, int32_t* type,
                           int32_t* iatype, int32_t* version, int32_t* length, int32_t* rfu_count,
                           char* tlabel, int32_t* tlabel_chars, char* comment,
                           int32_t* comment_chars, char* file_name, int32_t* precision,
                           int32_t* summary, size_t tlabel_len, size_t comment_len,
                           size_t file_name_len) {
  tivlo::no_throw(status, [&] {
    *status = 0;
    tivlo::ResolveTexts texts{"VNF_GETHDR",
                              "VNF_GETHDR: No VNF files are opened; a READHDR is not possible."};
    texts.bad_ufid_tail = "  Please enter the correct file id.";
    texts.bad_ufid_next = {};
    texts.position_keeps_code = true;
    tivlo::ResolvedFile file;
    *status = tivlo::resolve_file(texts, *ufid, dataset, tivlo::Position::Dataset, file);
    if (*status == tivlo::kBadUfid) {
      fstr::store(tlabel, tlabel_len, "");
      fstr::store(comment, comment_len, "");
    }
    if (*status != 0) return;
    const int32_t fid = file.fid;
    const auto& table_name = tivlo::vnf_data().name[fid];
    fstr::store(file_name, file_name_len, std::string_view(table_name.data(), table_name.size()));
    int32_t address = 0, tlabel_lost = 0, comment_lost = 0;
    vnrhed_(&fid, &address, type, iatype, version, length, rfu_count, tlabel, tlabel_chars,
            &tlabel_lost, comment, comment_chars, &comment_lost, status, tlabel_len, comment_len);
    if (*status != 0) {
      idl_write("VNF_GETHDR: Error reading header from file id" + ftn::I(*ufid, 5) +
                    " and dataset" + ftn::I(*dataset, 4),
                1);
      return;
    }
    const int32_t body = vnutel_(&fid, status);
    tivlo::BodyWalk walk(fid, status);
    *precision = 0;
    switch (*type) {
      case tivlo::kUF3:
      case tivlo::kNF3:
      case tivlo::kNV3:
      case tivlo::kNG3:
      case tivlo::kNI3:
        tivlo::walk_blocks(walk, *type, precision, summary);
        break;
      case tivlo::kUF1:
        tivlo::walk_uf1(walk, precision, summary);
        break;
      case tivlo::kVTX:
        tivlo::walk_vtx(walk, precision, summary);
        break;
      case tivlo::kIFL:
        tivlo::walk_ifl(walk, precision, summary);
        break;
      case tivlo::kNGD:
        tivlo::walk_ngd(walk, *version, *dataset, precision, summary, status);
        break;
      default:  // only the header is described
        break;
    }
    // The file is left at the first word of the body, as the header read left
    // it, for a reader that follows.
    if (*status == 0) vnusek_(&fid, &body, status);
  });
}

// ---- IDL entry point ---------------------------------------------------

IDL_ENTRY(vnf_slgethdr) {
  tivlo::no_throw(nullptr, [&] {
    if (!tivlo::check_argc(tivlo::Entry::vnf_slgethdr, argc)) return;
    auto& k = tivlo::kept();
    if (argc == 4) {
      tivlo::char2byt(argv[0], tivlo::arg<int32_t>(argv, 2), k.tlabel.data(), k.tlabel.size());
      tivlo::char2byt(argv[1], tivlo::arg<int32_t>(argv, 3), k.comment.data(), k.comment.size());
      return;
    }
    static char file_name[tivlo::kUfidNameLen];
    vnf_gethdr_(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1),
                tivlo::arg<int32_t>(argv, 2), tivlo::arg<int32_t>(argv, 3),
                tivlo::arg<int32_t>(argv, 4), tivlo::arg<int32_t>(argv, 5),
                tivlo::arg<int32_t>(argv, 6), tivlo::arg<int32_t>(argv, 7), k.tlabel.data(),
                tivlo::arg<int32_t>(argv, 9), k.comment.data(), tivlo::arg<int32_t>(argv, 11),
                file_name, tivlo::arg<int32_t>(argv, 13), tivlo::arg<int32_t>(argv, 14),
                k.tlabel.size(), k.comment.size(), sizeof file_name);
    int32_t n = 0;
    vnf_minvalu_(tivlo::arg<int32_t>(argv, 15), tivlo::arg<int32_t>(argv, 9), &n);
    tivlo::char2byt(argv[8], &n, k.tlabel.data(), k.tlabel.size());
    vnf_minvalu_(tivlo::arg<int32_t>(argv, 16), tivlo::arg<int32_t>(argv, 11), &n);
    tivlo::char2byt(argv[10], &n, k.comment.data(), k.comment.size());
    tivlo::char2byt(argv[12], tivlo::arg<int32_t>(argv, 17), file_name, sizeof file_name);
  });
}
