// The bytes of a VNF file are the same on every host.  This program, built
// for x86-64 and for a big-endian host, writes one dataset of every type,
// and reads a file back with the typed readers, printing every value read.
//   be_files write <file>           write the file
//   be_files read <file> <dump>     read it back, check the values, dump them
// The big-endian run compares its file with the x86-64 one and reads the
// x86-64 file, whose dump must equal the x86-64 run's dump.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fio/fstring.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_lists.h"
#include "vnf_state.h"

namespace {

// Returns s fitted to n characters by fstr::padded; the readers and writers take text with its
// length given separately in the trailing arguments (16 or 64), so each text argument is built at
// exactly that length.
std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}

// Counted by check; write_file and read_file both return 1 when it is nonzero, so any failed check
// makes the exit status nonzero while the remaining datasets are still processed.
int failures = 0;
// Opened only by the read branch of main, so the out overloads may be called only from read_file.
std::FILE* dump = nullptr;

// Reports and counts a failure but does not stop, so one bad dataset does not hide the results of
// the later ones.
void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "be_files: %s\n", what.c_str());
    ++failures;
  }
}

// Every value read goes to the dump exactly (hexadecimal floating point).
void out(const char* what, const float* v, int n, int exp) {
  // The exponent is printed first; %a writes each float exactly in hexadecimal, so dumps made on
  // two hosts can be compared as text, byte for byte.
  std::fprintf(dump, "%s e%d", what, exp);
  for (int i = 0; i < n; ++i) std::fprintf(dump, " %a", static_cast<double>(v[i]));
  std::fprintf(dump, "\n");
}
void out(const char* what, const int32_t* v, int n) {
  std::fprintf(dump, "%s", what);
  for (int i = 0; i < n; ++i) std::fprintf(dump, " %d", v[i]);
  std::fprintf(dump, "\n");
}
// The read buffers carry no terminating null, so the text is bounded by n through the %.*s
// precision, which must be an int.
void out(const char* what, const char* text, size_t n) {
  std::fprintf(dump, "%s [%.*s]\n", what, static_cast<int>(n), text);
}

// Read values (times 10^exp) against the values written, within the
// reduced precision of the file.
bool near(const float* got, int exp, const std::vector<float>& want) {
  // The tolerance is 1e-4 of the largest expected magnitude plus 1e-6; for kNv3 that is 0.040001,
  // so a stored 3.0 with exp 2 is read as 300 and matches.
  double top = 0;
  for (float w : want) top = std::fmax(top, std::fabs(w));
  // Only want.size() entries are compared, so got must hold at least that many values.
  for (size_t i = 0; i < want.size(); ++i)
    if (std::fabs(got[i] * std::pow(10.0, exp) - want[i]) > 1e-4 * top + 1e-6) return false;
  return true;
}

// The values of each dataset, shared by the writer and the reader.
const std::vector<float> kUf3 = [] {
  // A 2 x 3 x 2 block with i varying fastest and the value i + 10j + 100k; i = 1, j = 2, k = 1
  // lands at index 1 + 2 * (2 + 3) = 11 with the value 121.
  std::vector<float> d(12);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 2; ++i)
        d[static_cast<size_t>(i + 2 * (j + 3 * k))] = static_cast<float>(i + 10 * j + 100 * k);
  return d;
}();
// The reader checks only the first IFL float by value; all of them go to the dump, so the two
// hosts' dumps must agree on every word.
const std::vector<float> kUf1 = {1, 2, 3}, kNf3 = {1, 2, 3, 4}, kNv2 = {10, 20, 30, 40},
                         kNv3 = {100, 200, 300, 400}, kVtxCoords = {0, 1, 2, 3, 4, 5},
                         kVtxAtts = {10, 11, 12},
                         kIflFlts = {1.5f,           2.5f,           0x1.f0a8dep-1f,
                                     0x1.f0ae7cp-1f, 0x1.f0b4acp-1f, 0x1.f0d7p-1f},
                         kIflArr = {9, 8}, kNgdGrids = {0, 1, 5, 6, 7},
                         kNgdData = {1, 2, 3, 4, 5, 6}, kNg3X = {0, 1}, kNg3Y = {2, 3, 4},
                         kNg3Z = {5};
const int32_t kIflInts[3] = {5, 6, 7};
// Negative, zero and values beyond 16 bits, written with nbits 0 and compared bitwise after
// reading.
const int32_t kNi3Data[4] = {-7, 0, 32767, 123456};

// Writes nine datasets, and read_file calls the readers in this same order.
int write_file(const std::string& path) {
  // Deleting any old file first means the open below starts a new file; a missing file is not an
  // error.
  std::remove(path.c_str());
  int32_t ier = 0, zero = 0, full = -6;
  vnsfpr_(&zero, &full, &ier);
  int32_t status = 1, count = 0;
  // Status 1 here and 2 in read_file; the path goes with its length rather than a terminating
  // null.
  int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  // On a failed open nothing is written and no close is attempted.
  if (ier != 0) return 1;
  const std::string tl = pad("all types", 16);
  // The title tl, the spare array sp and lo = 1 are shared by several writers below.
  int32_t iatype = 7, one = 1, lo = 1, sp[5] = {1, 2, 3, 4, 5};
  {
    float x0 = 1, dx = 0.5f, y0 = 0, dy = 1, z0 = -1, dz = 2;
    // h1, h2 and h3 give the 2 x 3 x 2 extents of kUf3.
    int32_t ioff = 1, h1 = 2, h2 = 3, h3 = 2, il[3] = {1, 2, 1}, jl[3] = {1, 3, 1},
            kl[3] = {1, 2, 1};
    std::string cm = pad("uniform cube", 64), l = pad("X", 16);
    // The trailing numbers are the lengths of the title, the comment and the four labels, in that
    // order.
    vnwuf3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, &x0, &dx, &y0, &dy, &z0, &dz, l.data(),
            l.data(), l.data(), l.data(), &ioff, &lo, &h1, &h2, &h3, il, jl, kl, kUf3.data(), &ier,
            16, 64, 16, 16, 16, 16);
    check(ier == 0, "UF3 written");
  }
  {
    // Three points from x = 2 in steps of 0.5, matching the three values of kUf1.
    float x0 = 2, dx = 0.5f;
    int32_t ioff = 1, h = 3, il[3] = {1, 3, 1};
    std::string cm = pad("line trace", 64), l = pad("time", 16);
    vnwuf1_(&fid, &iatype, tl.data(), cm.data(), &one, sp, &x0, &dx, l.data(), l.data(), &ioff, &lo,
            &h, il, kUf1.data(), &ier, 16, 64, 16, 16);
    check(ier == 0, "UF1 written");
  }
  {
    // Two x, two y and one z coordinate: 2 x 2 x 1 = 4 cells, the length of kNf3.
    float xc[2] = {0, 3}, yc[2] = {0, 4}, zc[1] = {7};
    int32_t off = 1, h1 = 2, h2 = 2, h3 = 1, il[3] = {1, 2, 1}, kl[3] = {1, 1, 1};
    std::string cm = pad("nonuniform field", 64), l = pad("L", 16);
    vnwnf3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, xc, yc, zc, l.data(), l.data(), l.data(),
            l.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl, kNf3.data(), &ier, 16,
            64, 16, 16, 16, 16);
    check(ier == 0, "NF3 written");
    // The same grid again with kNf3 as the first component and kNv2 and kNv3 as the other two.
    vnwnv3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, xc, yc, zc, l.data(), l.data(), l.data(),
            l.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl, kNf3.data(),
            kNv2.data(), kNv3.data(), &ier, 16, 64, 16, 16, 16, 16);
    check(ier == 0, "NV3 written");
  }
  {
    // Three vertices of two coordinates fill kVtxCoords' six values; one attribute each fills
    // kVtxAtts; cl joins two 16-character labels.
    int32_t ndim = 2, natt = 1, nvert = 3, ld = 3;
    std::string cm = pad("vertex cloud", 64), cl = pad("x", 16) + pad("y", 16),
                al = pad("temp", 16);
    vnwvtx_(&fid, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, cl.data(), al.data(),
            &ld, kVtxCoords.data(), kVtxAtts.data(), &ier, 16, 64, 16, 16);
    check(ier == 0, "VTX written");
  }
  {
    // The floats beyond the first two are values whose words the C
    // library's logarithm and exponential made differ between processors.
    int32_t nint = 3, nflt = static_cast<int32_t>(kIflFlts.size()), narr = 2;
    std::string cm = pad("settings list", 64);
    vnwifl_(&fid, &iatype, tl.data(), cm.data(), &nint, &nflt, &narr, kIflInts, kIflFlts.data(),
            kIflArr.data(), &ier, 16, 64);
    check(ier == 0, "IFL written");
  }
  {
    // Axes of 2 and 3 points: 5 grid values in kNgdGrids and 2 x 3 = 6 data values in kNgdData.
    int32_t m = 2, n = 1, dims[2] = {2, 3}, ld = 6, nsp = 0, spv[1] = {};
    std::string cm = pad("mxn table", 64), ax = pad("u", 16) + pad("v", 16), at = pad("w", 16);
    vnwngd_(&fid, &iatype, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, spv, ax.data(), at.data(),
            kNgdGrids.data(), kNgdData.data(), &ier, 16, 64, 16, 16);
    check(ier == 0, "NGD written");
  }
  {
    // The spare values 42 and 43 are checked by the reader through spv[1].
    int32_t ld = 2, nsp = 2, spv[2] = {42, 43}, off = 1, h1 = 2, h2 = 3, h3 = 1, il[3] = {1, 2, 1},
            jl[3] = {1, 3, 1}, kl[3] = {1, 1, 1};
    std::string cm = pad("grid only", 64), l = pad("G", 16);
    vnwng3_(&fid, &iatype, tl.data(), cm.data(), &one, &ld, &nsp, spv, kNg3X.data(), kNg3Y.data(),
            kNg3Z.data(), l.data(), l.data(), l.data(), l.data(), &off, &off, &off, &lo, &h1, &h2,
            &h3, il, jl, kl, &ier, 16, 64, 16, 16, 16, 16);
    check(ier == 0, "NG3 written");
  }
  {
    float xc[2] = {0, 3}, yc[2] = {0, 4}, zc[1] = {7};
    // nbits 0: the integers are stored whole.
    int32_t ld = 1, nsp = 1, spv[1] = {9}, off = 1, h1 = 2, h2 = 2, h3 = 1, il[3] = {1, 2, 1},
            kl[3] = {1, 1, 1}, nbits = 0;
    std::string cm = pad("integer field", 64), l = pad("I", 16);
    vnwni3_(&fid, &iatype, tl.data(), cm.data(), &one, &ld, &nsp, spv, xc, yc, zc, l.data(),
            l.data(), l.data(), l.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl,
            &nbits, &nbits, kNi3Data, &ier, 16, 64, 16, 16, 16, 16);
    check(ier == 0, "NI3 written");
  }
  // The result depends on every check made since the start, not only on the close.
  vnucls_(&fid, &ier);
  check(ier == 0, "file closed");
  return failures == 0 ? 0 : 1;
}

// The same capacity constants and buffers serve every reader, so each call overwrites what the
// previous one returned; each dataset is checked and dumped before the next is read.
int read_file(const std::string& path) {
  int32_t ier = 0, status = 2, count = 0;
  int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  // A count other than nine is reported, but reading goes on while ier is zero.
  check(ier == 0 && count == 9, "file opened with nine datasets");
  if (ier != 0) return 1;
  // The capacities match the buffers below: dcap 20 for d, d2 and d3, gcap 8 for xc, yc and zc,
  // bcap 2 for the per-block arrays.
  const int32_t mode = 0, small = 0, bcap = 2, dcap = 20, gcap = 8;
  char tl[16], cm[64], l1[32], l2[32], l3[32], l4[32];
  int32_t ia = 0, nb = 0, nx[2] = {}, ny[2] = {}, nz[2] = {}, sp[10] = {}, gexp[2] = {},
          loc[2] = {}, cnt[2] = {}, dexp[2] = {}, xl[2] = {}, yl[2] = {}, zl[2] = {};
  float x0[2] = {}, dx[2] = {}, y0[2] = {}, dy[2] = {}, z0[2] = {}, dz[2] = {}, d[20] = {},
        d2[20] = {}, d3[20] = {}, xc[8] = {}, yc[8] = {}, zc[8] = {};
  vnruf3_(&fid, &mode, &small, &bcap, &dcap, &ia, tl, cm, &nb, nx, ny, nz, sp, x0, dx, y0, dy, z0,
          dz, gexp, l1, l2, l3, l4, loc, cnt, d, dexp, &ier, 16, 64, 16, 16, 16, 16);
  // Values come back scaled by a power of ten, dexp, which near and out apply again.
  check(ier == 0 && nb == 1 && cnt[0] == 12 && near(d, dexp[0], kUf3), "UF3 read");
  out("uf3", d, cnt[0], dexp[0]);
  out("uf3 grid", x0, 1, gexp[0]);
  out("uf3 comment", cm, 64);
  vnruf1_(&fid, &mode, &small, &bcap, &dcap, &ia, tl, cm, &nb, nx, sp, x0, dx, gexp, l1, l2, loc, d,
          dexp, &ier, 16, 64, 16, 16);
  check(ier == 0 && nx[0] == 3 && near(d, dexp[0], kUf1), "UF1 read");
  out("uf1", d, nx[0], dexp[0]);
  out("uf1 x0 dx", x0, 1, gexp[0]);
  out("uf1 dx", dx, 1, gexp[0]);
  vnrnf3_(&fid, &mode, &small, &bcap, &gcap, &gcap, &gcap, &dcap, &ia, tl, cm, &nb, nx, ny, nz, sp,
          xc, yc, zc, gexp, l1, l2, l3, l4, xl, yl, zl, loc, cnt, d, dexp, &ier, 16, 64, 16, 16, 16,
          16);
  check(ier == 0 && cnt[0] == 4 && near(d, dexp[0], kNf3), "NF3 read");
  out("nf3", d, cnt[0], dexp[0]);
  out("nf3 x", xc, nx[0], gexp[0]);
  vnrnv3_(&fid, &mode, &small, &bcap, &gcap, &gcap, &gcap, &dcap, &ia, tl, cm, &nb, nx, ny, nz, sp,
          xc, yc, zc, gexp, l1, l2, l3, l4, xl, yl, zl, loc, cnt, d, d2, d3, dexp, &ier, 16, 64, 16,
          16, 16, 16);
  // The first component is dumped but only the second and third are checked here.
  check(ier == 0 && cnt[0] == 4 && near(d3, dexp[0], kNv3) && near(d2, dexp[0], kNv2), "NV3 read");
  out("nv3 1", d, cnt[0], dexp[0]);
  out("nv3 2", d2, cnt[0], dexp[0]);
  out("nv3 3", d3, cnt[0], dexp[0]);
  {
    int32_t dim_cap = 4, att_cap = 4, coord_cap = 20, att_value_cap = 8, ndim = 0, natt = 0,
            nvert = 0, nv = 0, cexp = 0, aexp[4] = {}, caddr = 0, aaddr[4] = {};
    char cl[64], al[64];
    vnrvtx_(&fid, &mode, &small, &dim_cap, &att_cap, &coord_cap, &att_value_cap, &ndim, &natt,
            &nvert, &nv, &ia, tl, cm, sp, cl, al, d, &cexp, d2, aexp, &caddr, aaddr, &ier, 16, 64,
            16, 16);
    check(ier == 0 && ndim == 2 && nv == 3 && near(d, cexp, kVtxCoords) &&
              near(d2, aexp[0], kVtxAtts),
          "VTX read");
    out("vtx coords", d, 6, cexp);
    out("vtx atts", d2, 3, aexp[0]);
  }
  {
    int32_t icap = 8, fcap = 8, acap = 8, ecap = 8, nint = 0, nflt = 0, narr = 0, ints[8] = {},
            fexp[8] = {}, aexp = 0;
    // Each float has its own exponent in fexp; out applies only fexp[0], so the exponents are
    // dumped separately after it, and only the first float is checked by value.
    vnrifl_(&fid, &small, &icap, &fcap, &acap, &ecap, &nint, &nflt, &narr, &ia, tl, cm, ints, d,
            fexp, d2, &aexp, &ier, 16, 64);
    check(ier == 0 && nint == 3 && std::memcmp(ints, kIflInts, sizeof kIflInts) == 0 && narr == 2 &&
              near(d2, aexp, kIflArr) && std::fabs(d[0] * std::pow(10.0, fexp[0]) - 1.5) < 1e-4,
          "IFL read");
    out("ifl ints", ints, nint);
    out("ifl floats", d, nflt, fexp[0]);
    out("ifl float exps", fexp, nflt);
    out("ifl array", d2, narr, aexp);
  }
  {
    int32_t dim_cap = 4, att_cap = 4, grid_cap = 10, ld = 10, spare_cap = 4, m = 0, n = 0,
            dims[4] = {}, product = 0, nsp = 0, spv[4] = {}, gx = 0, dx_ = 0, exps[4] = {};
    char ax[64], at[64];
    // The grid values come back in d with the exponent gx, the data in d2 with dx_.
    vnrngd_(&fid, &small, &dim_cap, &att_cap, &grid_cap, &ld, &spare_cap, &ia, tl, cm, &m, &n, dims,
            &product, &nsp, spv, ax, at, d, &gx, d2, &dx_, exps, &ier, 16, 64, 16, 16);
    check(ier == 0 && m == 2 && n == 1 && product == 6 && near(d2, dx_, kNgdData), "NGD read");
    out("ngd dims", dims, m);
    out("ngd grids", d, 5, gx);
    out("ngd data", d2, product, dx_);
    out("ngd exps", exps, 2);
  }
  {
    int32_t spare_cap = 4, nsp = 0, spv[8] = {};
    vnrng3_(&fid, &small, &bcap, &gcap, &gcap, &gcap, &spare_cap, &ia, tl, cm, &nb, nx, ny, nz,
            &nsp, spv, xc, yc, zc, gexp, l1, l2, l3, l4, xl, yl, zl, &ier, 16, 64, 16, 16, 16, 16);
    check(ier == 0 && nx[0] == 2 && ny[0] == 3 && near(yc, gexp[0], kNg3Y) && nsp == 2 &&
              spv[1] == 43,
          "NG3 read");
    out("ng3 y", yc, ny[0], gexp[0]);
    out("ng3 spare", spv, nsp);
  }
  {
    int32_t spare_cap = 4, nsp = 0, spv[8] = {}, idata[8] = {};
    vnrni3_(&fid, &mode, &small, &bcap, &gcap, &gcap, &gcap, &spare_cap, &dcap, &ia, tl, cm, &nb,
            nx, ny, nz, &nsp, spv, xc, yc, zc, gexp, l1, l2, l3, l4, xl, yl, zl, loc, cnt, idata,
            &ier, 16, 64, 16, 16, 16, 16);
    // Integers are stored whole, so they are compared by memcmp with no tolerance.
    check(ier == 0 && cnt[0] == 4 && std::memcmp(idata, kNi3Data, sizeof kNi3Data) == 0,
          "NI3 read");
    out("ni3", idata, cnt[0]);
    out("ni3 x", xc, nx[0], gexp[0]);
  }
  // The close's ier is not checked; only earlier failures decide the result.
  vnucls_(&fid, &ier);
  return failures == 0 ? 0 : 1;
}

}  // namespace

// Exit status 0 on success, 1 on a failed open or check, 2 on bad arguments or when the dump
// cannot be opened.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write_file(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "read") == 0) {
    dump = std::fopen(argv[3], "w");
    if (dump == nullptr) return 2;
    const int rc = read_file(argv[2]);
    // The dump is closed whatever read_file returned, so a partial dump is still flushed.
    std::fclose(dump);
    return rc;
  }
  std::fprintf(stderr, "usage: be_files write FILE | be_files read FILE DUMP\n");
  return 2;
}
