// Writes a VNF file holding one dataset of each type that the IDL reader
// handles, with known values, for the GDL sessions to read back.
//   make_vnf_fixture <path>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fio/fstring.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_lists.h"
#include "vnf_state.h"

namespace {

// Every text field below is passed with its length as a trailing argument (16 for titles and
// labels, 64 for comments), so each is padded to that length first.
std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}

// Names the writer that failed and its error flag on stderr, and gives 1 as the exit status; a
// wrong argument count gives 2 instead.
int fail(const char* what, int32_t ier) {
  std::fprintf(stderr, "make_vnf_fixture: %s failed with %d\n", what, ier);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string path = argv[1];
  // Any earlier file at the path is removed before the open.
  std::remove(path.c_str());
  int32_t ier = 0, zero = 0, full = -6;
  // Called before any file is open, with 0 where write_dataset passes a file number.
  vnsfpr_(&zero, &full, &ier);
  int32_t status = 1, count = 0;
  // The path's length goes last as the text length argument; the file number returned here is
  // passed to every writer and to the close.
  int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  if (ier != 0) return fail("vnuopn", ier);
  // One title, type code and five-value sp array serve all eight datasets.
  const std::string tl = pad("fixture", 16), blank16 = pad("", 16);
  int32_t iatype = 7, one = 1, lo = 1, sp[5] = {1, 2, 3, 4, 5};

  // 1: UF3, 2x3x2, values i + 10 j + 100 k (0-based), x0 1 dx 0.5.
  {
    std::vector<float> d(12);
    // The index runs i fastest, then j, then k: for example i 1, j 2, k 1 lands at 1 + 2 * (2 + 3)
    // = 11 and holds 1 + 20 + 100 = 121.
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i)
          d[static_cast<size_t>(i + 2 * (j + 3 * k))] = static_cast<float>(i + 10 * j + 100 * k);
    float x0 = 1, dx = 0.5f, y0 = 0, dy = 1, z0 = -1, dz = 2;
    // Each limit triple starts at 1 and ends at its axis's extent (2, 3 and 2), matching h1 to h3.
    int32_t ioff = 1, h1 = 2, h2 = 3, h3 = 2, il[3] = {1, 2, 1}, jl[3] = {1, 3, 1},
            kl[3] = {1, 2, 1};
    std::string cm = pad("uniform cube run 1", 64), xl = pad("X", 16), yl = pad("Y", 16),
                zl = pad("Z", 16), bl = pad("density", 16);
    vnwuf3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, &x0, &dx, &y0, &dy, &z0, &dz, xl.data(),
            yl.data(), zl.data(), bl.data(), &ioff, &lo, &h1, &h2, &h3, il, jl, kl, d.data(), &ier,
            16, 64, 16, 16, 16, 16);
    if (ier != 0) return fail("vnwuf3", ier);
  }
  // 2: UF1, 3 values 1 2 3 on x0 2 dx 0.5.
  {
    float d[3] = {1, 2, 3}, x0 = 2, dx = 0.5f;
    // h and the limit end are both 3, the number of values in d.
    int32_t ioff = 1, h = 3, il[3] = {1, 3, 1};
    std::string cm = pad("line trace run 2", 64), xl = pad("time", 16), bl = pad("volts", 16);
    vnwuf1_(&fid, &iatype, tl.data(), cm.data(), &one, sp, &x0, &dx, xl.data(), bl.data(), &ioff,
            &lo, &h, il, d, &ier, 16, 64, 16, 16);
    if (ier != 0) return fail("vnwuf1", ier);
  }
  // 3: NF3, 2x2x1 on x (0, 3), y (0, 4), z (7), values 1..4.
  // 4: NV3, the same grid, components v, 10 v, 100 v.
  {
    // The grid is 2 by 2 by 1, so d, d2 and d3 each hold four values.
    float xc[2] = {0, 3}, yc[2] = {0, 4}, zc[1] = {7}, d[4] = {1, 2, 3, 4},
          d2[4] = {10, 20, 30, 40}, d3[4] = {100, 200, 300, 400};
    int32_t off = 1, h1 = 2, h2 = 2, h3 = 1, il[3] = {1, 2, 1}, kl[3] = {1, 1, 1};
    std::string cm = pad("nonuniform field", 64), lab = pad("L", 16);
    vnwnf3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, xc, yc, zc, lab.data(), lab.data(),
            lab.data(), lab.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl, d, &ier,
            16, 64, 16, 16, 16, 16);
    if (ier != 0) return fail("vnwnf3", ier);
    // The same padded comment string is refilled for the vector dataset.
    cm = pad("vector field", 64);
    vnwnv3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, xc, yc, zc, lab.data(), lab.data(),
            lab.data(), lab.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl, d, d2,
            d3, &ier, 16, 64, 16, 16, 16, 16);
    if (ier != 0) return fail("vnwnv3", ier);
  }
  // 5: VTX, 2 dimensions, 3 vertices (0,1) (2,3) (4,5), attribute 10 11 12.
  {
    int32_t ndim = 2, natt = 1, nvert = 3, ld = 3;
    // The coordinates go vertex by vertex, giving (0,1), (2,3) and (4,5); ld equals nvert.
    float coords[6] = {0, 1, 2, 3, 4, 5}, atts[3] = {10, 11, 12};
    std::string cm = pad("vertex cloud", 64), cl = pad("x", 16) + pad("y", 16),
                al = pad("temp", 16);
    vnwvtx_(&fid, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, cl.data(), al.data(),
            &ld, coords, atts, &ier, 16, 64, 16, 16);
    if (ier != 0) return fail("vnwvtx", ier);
  }
  // 6: IFL, integers 5 6 7, floats 1.5 2.5, array 9 8.
  {
    int32_t nint = 3, nflt = 2, narr = 2, ints[3] = {5, 6, 7};
    float flts[2] = {1.5f, 2.5f}, arr[2] = {9, 8};
    std::string cm = pad("settings list", 64);
    vnwifl_(&fid, &iatype, tl.data(), cm.data(), &nint, &nflt, &narr, ints, flts, arr, &ier, 16,
            64);
    if (ier != 0) return fail("vnwifl", ier);
  }
  // 7: NGD, dims 2 and 3, one array 1..6, grids (0 1) (5 6 7).
  {
    // nsp is 0, yet spv keeps one element so a valid pointer is passed; grids holds 2 + 3 values
    // and data 2 * 3.
    int32_t m = 2, n = 1, dims[2] = {2, 3}, ld = 6, nsp = 0, spv[1] = {};
    float grids[5] = {0, 1, 5, 6, 7}, data[6] = {1, 2, 3, 4, 5, 6};
    std::string cm = pad("mxn table", 64), ax = pad("u", 16) + pad("v", 16), at = pad("w", 16);
    vnwngd_(&fid, &iatype, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, spv, ax.data(), at.data(),
            grids, data, &ier, 16, 64, 16, 16);
    if (ier != 0) return fail("vnwngd", ier);
  }
  // 8: NG3, grid x (0 1), y (2 3 4), z (5).
  {
    float xc[2] = {0, 1}, yc[3] = {2, 3, 4}, zc[1] = {5};
    // Unlike the NGD dataset, this one has two entries in spv and no data array.
    int32_t ld = 2, nsp = 2, spv[2] = {42, 43}, off = 1, h1 = 2, h2 = 3, h3 = 1, il[3] = {1, 2, 1},
            jl[3] = {1, 3, 1}, kl[3] = {1, 1, 1};
    std::string cm = pad("grid only", 64), lab = pad("G", 16);
    vnwng3_(&fid, &iatype, tl.data(), cm.data(), &one, &ld, &nsp, spv, xc, yc, zc, lab.data(),
            lab.data(), lab.data(), lab.data(), &off, &off, &off, &lo, &h1, &h2, &h3, il, jl, kl,
            &ier, 16, 64, 16, 16, 16, 16);
    if (ier != 0) return fail("vnwng3", ier);
  }
  // The close's flag is checked like the writers', so the exit status is 0 only when every call
  // gave 0.
  vnucls_(&fid, &ier);
  if (ier != 0) return fail("vnucls", ier);
  return 0;
}
