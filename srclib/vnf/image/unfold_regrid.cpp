// Image regridding: every pixel through up to three response polynomials
// blended across their break points, optional exponentiation, in-place
// binning by whole blocks, and the optional append of the result to the
// file library's current file as a Uniform 3D Float dataset.  The only
// routine outside the file library and its IDL layer that writes VNF files:
// it finds and positions the file as the IDL layer's writers do
// (resolve_file), then calls vnwuf3 and vnuflu.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "vnf_dir.h"
#include "vnf_grids.h"
#include "vnf_image.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace {

// A response curve c(1) + c(2) x + ... + c(m) x^(m-1), in double precision
// by Horner's rule and rounded to a real.  With no coefficients it is 0 and
// reads nothing of the caller's array.
struct Curve {
  int32_t m;
  const double* c;

  float operator()(float x) const {
    if (m < 1) return 0.0f;
    const double xd = x;
    double p = c[m - 1];
    for (int32_t k = m - 2; k >= 0; --k) p = p * xd + c[k];
    return static_cast<float>(p);
  }
};

// A break point with the half-gap d between the curves that meet there and
// the blend width w on either side.  Pixels closer to the break than w are
// pulled towards the curves' mean, fully at the break itself, so the mapped
// image is continuous.  A width of 0 or less blends nothing, and since a
// pull happens only strictly inside the width, it never divides by 0.
struct Break {
  float b = 0, d = 0, w = 0;

  // The curve above the break, drawn down by d at the break.
  float from_above(float v, float x) const { return x - b < w ? v - (1.0f - (x - b) / w) * d : v; }
  // The curve below the break, drawn up by d at the break.
  float from_below(float v, float x) const { return b - x < w ? v + (1.0f - (b - x) / w) * d : v; }
};

struct ResponseMap {
  int breaks = 0;  // 0, 1 or 2
  float lo = 0, hi = 0, below = 0, above = 0;
  Curve p1{}, p2{}, p3{};
  Break k1{}, k2{};
  bool exponentiate = false;

  float operator()(float x) const {
    if (x < lo) return below;
    // With two breaks vrange(2) itself is still mapped, by curve 3.
    if (breaks == 2 ? x > hi : x >= hi) return above;
    float v;
    switch (breaks) {
      case 0:
        v = p1(x);
        break;
      case 1:
        v = x >= k1.b ? k1.from_above(p2(x), x) : k1.from_below(p1(x), x);
        break;
      default:
        if (x > k2.b)
          v = k2.from_above(p3(x), x);
        else if (x >= k1.b)
          v = k2.from_below(k1.from_above(p2(x), x), x);
        else
          v = k1.from_below(p1(x), x);
        break;
    }
    return exponentiate ? std::exp(v) : v;
  }
};

// Sets up the map, replacing blend fractions of 0 (one break) or 0 and less
// (two breaks) in the caller's array.  A count outside 0..2 reads no more
// break points, fractions and curves than the nearest valid count.
ResponseMap make_map(const float* vrange, const float* vout, const float* vbreak, int32_t nbreak,
                     const int32_t* nc1, const double* c1, const int32_t* nc2, const double* c2,
                     const int32_t* nc3, const double* c3, bool exponentiate, float* blend) {
  ResponseMap m;
  m.breaks = std::clamp(nbreak, 0, 2);
  m.lo = vrange[0];
  m.hi = vrange[1];
  m.below = vout[0];
  m.above = vout[1];
  m.exponentiate = exponentiate;
  m.p1 = {*nc1, c1};
  if (m.breaks >= 1) m.p2 = {*nc2, c2};
  if (m.breaks == 1) {
    if (blend[0] == 0.0f) blend[0] = 0.1f;
    const float b = vbreak[0];
    const float w = (b - m.lo) * blend[0];
    m.k1 = {b, (m.p2(b) - m.p1(b)) / 2.0f, w};
  } else if (m.breaks == 2) {
    m.p3 = {*nc3, c3};
    if (blend[0] <= 0.0f) blend[0] = 0.1f;
    if (blend[1] <= 0.0f) blend[1] = blend[0];
    const float b1 = vbreak[0], b2 = vbreak[1];
    const float w1 = (b1 - m.lo) * blend[0];
    const float w2 = (m.hi - b2) * blend[1];
    m.k1 = {b1, (m.p2(b1) - m.p1(b1)) / 2.0f, w1};
    m.k2 = {b2, (m.p3(b2) - m.p2(b2)) / 2.0f, w2};
  }
  return m;
}

// Means of whole kx x ky blocks, written in storage order over the image
// itself: output j*nxn + i never lies beyond the first input of any block
// still to be read, so no input is overwritten before it is used.
void bin_in_place(float* img, int64_t nx, int64_t nxn, int64_t nyn, int64_t kx, int64_t ky) {
  const auto count = static_cast<float>(kx * ky);
  for (int64_t j = 0; j < nyn; ++j) {
    for (int64_t i = 0; i < nxn; ++i) {
      float sum = 0.0f;
      for (int64_t r = j * ky; r < (j + 1) * ky; ++r)
        for (int64_t c = i * kx; c < (i + 1) * kx; ++c) sum += img[r * nx + c];
      img[j * nxn + i] = sum / count;
    }
  }
}

// The write path's lines are built in a 64-character buffer.
void say(const std::string& line) {
  tivlo::idl_write(std::string_view(line).substr(0, 64), 1);
}

// How the write finds its file: always the current one, which it positions
// at its end of data without making it current again.  The lines name
// VNF_WRITE, the worker this routine's write path came from, except the
// first.  All of them fit the 64-character buffer.
const tivlo::ResolveTexts& write_texts() {
  static const tivlo::ResolveTexts t = [] {
    tivlo::ResolveTexts r{"VNF_WRITE",
                          "UNFOLD_REGRID: Write is not possible.  No VNF files are open! "};
    r.current = tivlo::ResolveTexts::Current::Report;
    r.set_fil_line = {};
    return r;
  }();
  return t;
}

// Appends the nx x ny image to the current file.  *ier is the file
// library's error flag throughout.
void write_dataset(const float* img, const float* xgrid, const float* ygrid, int32_t nx, int32_t ny,
                   const char* tlabel, const char* comment, const char* xlab, const char* ylab,
                   const char* zlab, const char* blab, int32_t* ier, size_t tlabel_len,
                   size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                   size_t blab_len) {
  const tivlo::ResolveTexts& texts = write_texts();
  if (*ier != 0) {
    // The file library refuses every call on a non-zero flag (and reports
    // it); the first call, the open-file count, then finds no file open.
    vngnof_(ier);
    *ier = tivlo::kNoFileOpen;
    say(std::string(texts.no_file_line));
    return;
  }
  tivlo::ResolvedFile file;
  *ier = tivlo::resolve_file(texts, 0, nullptr, tivlo::Position::EndOfData, file);
  if (*ier != 0) return;
  int32_t fid = file.fid;
  // One block: the whole nx x ny x 1 image, x fastest.
  const int32_t iatype = 15, nblk = 1, ioff = 1, lo = 1, hi3 = 1;
  const std::array<int32_t, 5> spare{};
  const float z0 = 0.0f, dz = 1.0f;
  const std::array<int32_t, 3> idlist{1, nx, 1}, jdlist{1, ny, 1}, kdlist{1, 1, 1};
  vnwuf3_(&fid, &iatype, tlabel, comment, &nblk, spare.data(), &xgrid[0], &xgrid[1], &ygrid[0],
          &ygrid[1], &z0, &dz, xlab, ylab, zlab, blab, &ioff, &lo, &nx, &ny, &hi3, idlist.data(),
          jdlist.data(), kdlist.data(), img, ier, tlabel_len, comment_len, xlab_len, ylab_len,
          zlab_len, blab_len);
  if (*ier == 0) {
    vnuflu_(&fid, ier);
    return;
  }
  say("VNF_WRITE: Non-Uniform array not writen, error = " + ftn::I(*ier, 4));
}

}  // namespace

TIVLO_API void unfold_regrid_(float* img, const float* xgrid, const float* ygrid, int32_t* nx,
                              int32_t* ny, const int32_t* kx, const int32_t* ky,
                              const float* vrange, const float* vout, const float* vbreak,
                              const int32_t* nbreak, const int32_t* nc1, const double* c1,
                              const int32_t* nc2, const double* c2, const int32_t* nc3,
                              const double* c3, const int32_t* iexp, const int32_t* iwrite,
                              float* blend, const char* tlabel, const char* comment,
                              const char* xlab, const char* ylab, const char* zlab,
                              const char* blab, int32_t* ier, size_t tlabel_len, size_t comment_len,
                              size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len) {
  // Only the message lines allocate; the status was set before each one.
  tivlo::no_throw(nullptr, [&] {
    const ResponseMap map =
        make_map(vrange, vout, vbreak, *nbreak, nc1, c1, nc2, c2, nc3, c3, *iexp != 0, blend);
    // Negative sizes hold no pixels.
    const int64_t width = std::max(*nx, 0), height = std::max(*ny, 0);
    const int64_t pixels = width * height;
    for (int64_t p = 0; p < pixels; ++p) img[p] = map(img[p]);

    // A factor of 0 would divide by zero and a negative one give negative
    // sizes: both mean no binning along that axis.
    const int64_t bx = std::max(*kx, 1), by = std::max(*ky, 1);
    if (bx > 1 || by > 1) {
      const int64_t nxn = width / bx, nyn = height / by;
      bin_in_place(img, width, nxn, nyn, bx, by);
      tivlo::idl_write(" Image compression complete", 0);
      *nx = static_cast<int32_t>(nxn);
      *ny = static_cast<int32_t>(nyn);
      *ier = 0;
    }

    if (*iwrite != 0)
      write_dataset(img, xgrid, ygrid, *nx, *ny, tlabel, comment, xlab, ylab, zlab, blab, ier,
                    tlabel_len, comment_len, xlab_len, ylab_len, zlab_len, blab_len);
  });
}

namespace {

using tivlo::typed::Text;
using tivlo::typed::TextSlot;

// The label texts come in at the label byte count (slot 27), the comment at
// its own (slot 28); all six go to the worker from the string scratch.
constexpr tivlo::typed::SlotMap kRegrid[] = {
    {tivlo::Entry::unfold_slregrid,
     29,
     tivlo::typed::worker<&unfold_regrid_>(),
     tivlo::typed::Flow::In,
     {TextSlot{20, Text::Tlabel, 27}, TextSlot{21, Text::Comment, 28},
      TextSlot{22, Text::Label0, 27}, TextSlot{23, Text::Label1, 27},
      TextSlot{24, Text::Label2, 27}, TextSlot{25, Text::Label3, 27}}}};
static_assert(tivlo::typed::well_formed(kRegrid));

}  // namespace

IDL_ENTRY(unfold_slregrid) {
  tivlo::typed::run_entry(kRegrid, tivlo::Entry::unfold_slregrid, argc, argv);
}
