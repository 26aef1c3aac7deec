// List, MxN grid and vertex datasets: body layouts word by word, round
// trips, the capacity rules and the older version -3 layouts.
#include <fstream>

#include "dataset_fixture.h"
#include "vnf_grids.h"
#include "vnf_lists.h"

namespace {

// Word address just after the header of DEN 1 (where the body starts).
int32_t body_start(int32_t fid) {
  // Reading DEN 1's header with vnrhed_ leaves the position just after it. vnutel_ then reports
  // that position as a word address.
  int32_t ier = 0, den = 1;
  vnsdsp_(&fid, &den, &ier);
  int32_t address, type, ia, version, length, rfu, tc, tlost, cc, clost;
  char tl[16], cm[64];
  vnrhed_(&fid, &address, &type, &ia, &version, &length, &rfu, tl, &tc, &tlost, cm, &cc, &clost,
          &ier, 16, 64);
  return vnutel_(&fid, &ier);
}

TEST_F(DatasetFile, IflBodyWordByWord) {
  create();
  int32_t iatype = 2, nint = 3, nflt = 2, narr = 0, ints[3] = {7, -8, 9}, ier = 0;
  float flts[2] = {1.0f, -2.5f}, arr[1] = {};
  std::string tl = pad("", 16), cm = pad("list", 64);
  vnwifl_(&fid_, &iatype, tl.data(), cm.data(), &nint, &nflt, &narr, ints, flts, arr, &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  reread();
  const int32_t start = body_start(fid_);
  close();
  int32_t f1[3], f2[3], zero = 0;
  // vnuf2i_ gives the words of each float, so the expected layout does not depend on the float
  // encoding.
  vnuf2i_(&flts[0], &zero, f1, &ier);
  vnuf2i_(&flts[1], &zero, f2, &ier);
  // The body holds seven leading words, then the integers 7, -8 and 9 one word each, then three
  // words for each float.
  const std::vector<int32_t> want = {0,  0, 0,     2,     0,     0,     3,     7,
                                     -8, 9, f1[0], f1[1], f1[2], f2[0], f2[1], f2[2]};
  EXPECT_EQ(words(start, 16), want);
}

TEST_F(DatasetFile, IflTruncationStillReadsTheFloatArray) {
  create(-6);
  // 70000 does not fit in a 16-bit word, yet the read returns it whole. 5e-40f is below the normal
  // float range.
  int32_t iatype = 0, nint = 2, nflt = 5, narr = 3, ints[2] = {70000, 1}, ier = 0;
  float flts[5] = {1, 2, 3, 4, 5e-40f}, arr[3] = {0.5f, 1.5f, 2.5f};
  std::string tl = pad("", 16), cm = pad("", 64);
  vnwifl_(&fid_, &iatype, tl.data(), cm.data(), &nint, &nflt, &narr, ints, flts, arr, &ier, 16, 64);
  ASSERT_EQ(ier, 0);
  close();
  reopen();
  seek(1);
  // icap 1 is smaller than the 2 integers written, so the call gives ier 2. The float list and the
  // array are still read in full and the counts report what was written.
  int32_t small = 0, icap = 1, fcap = 2, acap = 3, ecap = 1, rn, rf, ra, ia, ri[2], fe[2], ae;
  float rflt[5], rarr[3];
  char rtl[16], rcm[64];
  vnrifl_(&fid_, &small, &icap, &fcap, &acap, &ecap, &rn, &rf, &ra, &ia, rtl, rcm, ri, rflt, fe,
          rarr, &ae, &ier, 16, 64);
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(ri[0], 70000);
  EXPECT_EQ(rn, 2);
  EXPECT_EQ(rf, 5);
  EXPECT_FLOAT_EQ(rflt[1], 2.0f);
  EXPECT_EQ(ra, 3);
  EXPECT_FLOAT_EQ(rarr[2], 2.5f);
}

TEST_F(DatasetFile, NgdWriterChecksTheDataDimension) {
  create();
  // ld 19 is less than the 4*5 = 20 points of the grid, so the write is refused with ier 1. grids
  // holds 4 + 5 = 9 axis values.
  int32_t iatype = 0, m = 2, n = 1, dims[2] = {4, 5}, ld = 19, nsp = 0, sp[1] = {}, ier = 0;
  std::vector<float> grids = {0, 1, 2, 3, 10, 11, 12, 13, 14}, data(40, 1.0f);
  std::string tl = pad("", 16), cm = pad("", 64), ax = pad("a", 16) + pad("b", 16),
              at = pad("v", 16);
  vnwngd_(&fid_, &iatype, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, sp, ax.data(), at.data(),
          grids.data(), data.data(), &ier, 16, 64, 16, 16);
  EXPECT_EQ(ier, 1);
  ier = 0;
  ld = 20;
  // Two data arrays, each of ld 20, use all 40 values.
  n = 2;
  for (int i = 0; i < 40; ++i) data[static_cast<size_t>(i)] = static_cast<float>(i);
  at = pad("v", 16) + pad("w", 16);
  vnwngd_(&fid_, &iatype, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, sp, ax.data(), at.data(),
          grids.data(), data.data(), &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  close();
  reopen();
  seek(1);
  // A dims capacity of 1 is smaller than m = 2, which gives ier 2. Capacity 4 in the second call
  // is enough.
  int32_t small = 0, dcap = 1, acap = 2, gcap = 9, dld = 20, scap = 4, ia, rm, rn,
          rd[4] = {-1, -1, -1, -1}, prod, nspr, rsp[4], gexp, dexp, exps[4];
  float rg[9], rdata[40];
  char rtl[16], rcm[64], rax[64], rat[32];
  vnrngd_(&fid_, &small, &dcap, &acap, &gcap, &dld, &scap, &ia, rtl, rcm, &rm, &rn, rd, &prod,
          &nspr, rsp, rax, rat, rg, &gexp, rdata, &dexp, exps, &ier, 16, 64, 16, 16);
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(rd[0], -1);  // dims are not stored before the capacity check
  ier = 0;
  seek(1);
  dcap = 4;
  vnrngd_(&fid_, &small, &dcap, &acap, &gcap, &dld, &scap, &ia, rtl, rcm, &rm, &rn, rd, &prod,
          &nspr, rsp, rax, rat, rg, &gexp, rdata, &dexp, exps, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(prod, 20);
  EXPECT_EQ(rd[1], 5);
  EXPECT_NEAR(rg[8], 14.0f, 14.0f / 32767 * 1.01f);
  // rdata[39] is the last value of the second array.
  EXPECT_NEAR(rdata[20 + 19], 39.0f, 20.0f / 32767 * 1.01f);
  EXPECT_EQ(std::string(rat + 16, 1), "w");
}

TEST_F(DatasetFile, VtxCapacitiesDecideTheVerticesDelivered) {
  create(-6);
  // There are 8 vertices of 3 coordinates (24 values) and 2 attributes of 8 values each at ld 8,
  // so attribute 2 starts at 108.
  int32_t iatype = 0, ndim = 3, natt = 2, nvert = 8, sp[5] = {1, 2, 3, 4, 5}, ld = 8, ier = 0;
  std::vector<float> coords(24), atts(16);
  for (int i = 0; i < 24; ++i) coords[static_cast<size_t>(i)] = static_cast<float>(i);
  for (int i = 0; i < 16; ++i) atts[static_cast<size_t>(i)] = 100.0f + static_cast<float>(i);
  std::string tl = pad("", 16), cm = pad("", 64), cl = pad("x", 48), al = pad("p", 32);
  vnwvtx_(&fid_, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, cl.data(), al.data(), &ld,
          coords.data(), atts.data(), &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  close();
  reopen();
  struct Case {
    int32_t mode, coord_cap, att_cap, nv, att2_at;
  } cases[] = {{1, 100, 10, 5, 5}, {0, 100, 10, 8, 10}, {1, 6, 100, 2, 2}};
  for (const auto& c : cases) {
    seek(1);
    int32_t small = 0, dcap = 3, acap = 2, rnd, rna, rnv, nv, ia, rsp[5], cexp, aexp[2], caddr,
            aaddr[2];
    std::vector<float> rc(100, -1), ra(100, -1);
    char rtl[16], rcm[64], rcl[48], ral[32];
    vnrvtx_(&fid_, &c.mode, &small, &dcap, &acap, &c.coord_cap, &c.att_cap, &rnd, &rna, &rnv, &nv,
            &ia, rtl, rcm, rsp, rcl, ral, rc.data(), &cexp, ra.data(), aexp, &caddr, aaddr, &ier,
            16, 64, 16, 16);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(nv, c.nv);
    EXPECT_EQ(rnv, 8);
    // coords[i] = i, so the last coordinate delivered equals its own index.
    EXPECT_FLOAT_EQ(rc[static_cast<size_t>(3 * nv - 1)], static_cast<float>(3 * nv - 1));
    EXPECT_FLOAT_EQ(ra[static_cast<size_t>(c.att2_at)], 108.0f);
    EXPECT_EQ(rsp[4], 5);
    ier = 0;
  }
  // Another mode: no values, the addresses of the arrays.
  seek(1);
  int32_t mode = 2, small = 0, dcap = 3, acap = 2, cc = 100, ac = 100, rnd, rna, rnv, nv, ia,
          rsp[5], cexp, aexp[2], caddr, aaddr[2];
  float rc[1], ra[1];
  char rtl[16], rcm[64], rcl[48], ral[32];
  vnrvtx_(&fid_, &mode, &small, &dcap, &acap, &cc, &ac, &rnd, &rna, &rnv, &nv, &ia, rtl, rcm, rsp,
          rcl, ral, rc, &cexp, ra, aexp, &caddr, aaddr, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  // Mode 2 returns array addresses only. Seeking to attribute 2's address and reading it with
  // vnrfa_ gives its 8 values, ending at 115.
  vnusek_(&fid_, &aaddr[1], &ier);
  int32_t dim = 8, cnt = 0, e = 0;
  float back[8];
  vnrfa_(&fid_, &dim, &small, &cnt, back, &e, reinterpret_cast<int32_t*>(back), &ier);
  EXPECT_EQ(cnt, 8);
  EXPECT_FLOAT_EQ(back[7], 115.0f);
}

// An attribute array that holds fewer values than the head's vertex count
// (its count word damaged) is refused: the elements it does not fill would
// come back as the caller's old words.
TEST_F(DatasetFile, VtxAttributeShorterThanTheVertexCountIsRefused) {
  create(-6);
  int32_t iatype = 0, ndim = 1, natt = 2, nvert = 8, sp[5] = {}, ld = 8, ier = 0;
  std::vector<float> coords(8, 1.0f), atts(16, 2.0f);
  std::string tl = pad("", 16), cm = pad("", 64), cl = pad("x", 16), al = pad("p", 32);
  vnwvtx_(&fid_, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, cl.data(), al.data(), &ld,
          coords.data(), atts.data(), &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  reread();
  seek(1);
  int32_t mode = 2, small = 0, dcap = 1, acap = 2, cc = 100, ac = 100, rnd, rna, rnv, nv, ia,
          rsp[5], cexp, aexp[2], caddr, aaddr[2];
  std::vector<float> rc(100, -1), ra(100, -1);
  char rtl[16], rcm[64], rcl[16], ral[32];
  vnrvtx_(&fid_, &mode, &small, &dcap, &acap, &cc, &ac, &rnd, &rna, &rnv, &nv, &ia, rtl, rcm, rsp,
          rcl, ral, rc.data(), &cexp, ra.data(), aexp, &caddr, aaddr, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  close();
  // At precision -6 the attribute array starts with -6, and its count 8 is the word at aaddr[1]+4.
  ASSERT_EQ(words(aaddr[1], 5), (std::vector<int32_t>{-6, 0, 0, 0, 8}));
  {  // attribute 2 says 5 values
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 2*(aaddr[1]+4)+1 is the low byte of the big-endian count word, so putting 5 turns the
    // count 8 into 5.
    f.seekp(2 * (aaddr[1] + 4) + 1);
    f.put(5);
  }
  reopen();
  seek(1);
  // Mode 1 reads values, so the short array is met and refused with ier 4.
  mode = 1;
  vnrvtx_(&fid_, &mode, &small, &dcap, &acap, &cc, &ac, &rnd, &rna, &rnv, &nv, &ia, rtl, rcm, rsp,
          rcl, ral, rc.data(), &cexp, ra.data(), aexp, &caddr, aaddr, &ier, 16, 64, 16, 16);
  EXPECT_EQ(ier, 4);
}

}  // namespace

namespace {

TEST_F(DatasetFile, Uf1BodyWordByWord) {
  create();
  float x0 = 2.0f, dx = 0.25f, data[4] = {1, 2, 3, 4};
  // With the do list (2,4,1), elements 2 to 4 of data are selected, 3 values.
  int32_t iatype = 0, nblk = 1, sp[5] = {5, 4, 3, 2, 1}, ioff = 1, lo = 1, hi = 4,
          il[3] = {2, 4, 1}, ier = 0;
  std::string tl = pad("", 16), cm = pad("", 64), lab = pad("", 16);
  vnwuf1_(&fid_, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, lab.data(), lab.data(), &ioff,
          &lo, &hi, il, data, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  reread();
  const int32_t start = body_start(fid_);
  close();
  // The selection starts at index 2: the stored origin is 2 + 0.25.
  float ox = 2.25f;
  int32_t ex[3], ed[3], zero = 0;
  vnuf2i_(&ox, &zero, ex, &ier);
  vnuf2i_(&dx, &zero, ed, &ier);
  // The body starts with 1, the block count (the empty dataset's single body word is 0 for nblk
  // 0). Words 4 to 8 are the spares 5 to 1, followed by three words each for the origin 2.25 and
  // the step 0.25.
  const std::vector<int32_t> want = {1, 0,     0,     3,     5,     4,     3,    2,
                                     1, ex[0], ex[1], ex[2], ed[0], ed[1], ed[2]};
  EXPECT_EQ(words(start, 15), want);
}

}  // namespace
