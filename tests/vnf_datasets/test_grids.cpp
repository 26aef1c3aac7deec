// Uniform and non-uniform 3-D datasets: round trips through a closed and
// reopened file, the reader modes and the capacity errors.
#include <cmath>

#include "dataset_fixture.h"
#include "vnf_grids.h"

namespace {

// Each string holds two 16-character labels back to back, one per block, to match the per-element
// length 16 passed after the pointers.
struct Labels {
  std::string x = pad("x axis", 16) + pad("x two", 16);
  std::string y = pad("y axis", 16) + pad("y two", 16);
  std::string z = pad("z axis", 16) + pad("z two", 16);
  std::string b = pad("block one", 16) + pad("block two", 16);
};

// Runs each test at precision -3 and at precision -6, as listed where the suite is instantiated.
class Grids : public DatasetFile, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Grids, Uf3RoundTripWithSelectionAndSpares) {
  create(GetParam());
  // One block: a 6x3x4 array of which IDLIST (2,6,2) selects 3 columns.
  std::vector<float> data(6 * 3 * 4);
  // With 72 elements the values run from -3.0 at i = 0 to 14.75 at i = 71, in steps of 0.25.
  for (size_t i = 0; i < data.size(); ++i) data[i] = 0.25f * static_cast<float>(i) - 3.0f;
  // 32767 and -32768 are the limits of a 16-bit word, so the spares must survive as single words
  // with their signs.
  int32_t iatype = 15, nblk = 1, ispare[5] = {1, -2, 3, 32767, -32768};
  float x0 = 10, dx = 0.5f, y0 = -1, dy = 2, z0 = 0, dz = 1e-3f;
  Labels L;
  int32_t ioff = 1, lo = 1, hi1 = 6, hi2 = 3, hi3 = 4;
  // The do lists are 1-based (first, last, stride). X gives indices 2, 4 and 6 (3 values), y gives
  // 1..3 and z gives 1..4, so the block holds 3*3*4 = 36 values, the cnt[0] checked below.
  int32_t il[3] = {2, 6, 2}, jl[3] = {1, 3, 1}, kl[3] = {1, 4, 1}, ier = 0;
  std::string tl = pad("TL", 16), cm = pad("uniform grid", 64);
  // The trailing integers are the hidden lengths of the character arguments: 64 for the comment
  // and 16 for the title label and for each label element.
  vnwuf3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, ispare, &x0, &dx, &y0, &dy, &z0, &dz,
          L.x.data(), L.y.data(), L.z.data(), L.b.data(), &ioff, &lo, &hi1, &hi2, &hi3, il, jl, kl,
          data.data(), &ier, 16, 64, 16, 16, 16, 16);
  ASSERT_EQ(ier, 0);
  close();
  reopen();
  // Reading starts from a positioned dataset, so DEN 1 is selected after the reopen.
  seek(1);
  // Mode 0 delivers the values themselves. The reader may fill up to 2 blocks and 100 floats of
  // data.
  int32_t mode = 0, small = 0, bcap = 2, dcap = 100, ia = 0, nb = 0, nx[2], ny[2], nz[2], sp[10];
  float rx0[2], rdx[2], ry0[2], rdy[2], rz0[2], rdz[2], out[100];
  int32_t gexp[2], loc[2], cnt[2], dexp[2];
  char rtl[16], rcm[64], rx[32], ry[32], rz[32], rb[32];
  vnruf3_(&fid_, &mode, &small, &bcap, &dcap, &ia, rtl, rcm, &nb, nx, ny, nz, sp, rx0, rdx, ry0,
          rdy, rz0, rdz, gexp, rx, ry, rz, rb, loc, cnt, out, dexp, &ier, 16, 64, 16, 16, 16, 16);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(ia, 15);
  EXPECT_EQ(std::string(rcm, 12), "uniform grid");
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(nx[0], 3);
  EXPECT_EQ(ny[0], 3);
  EXPECT_EQ(nz[0], 4);
  EXPECT_EQ(cnt[0], 36);
  // loc gives the 1-based element of out where each block's data begins.
  EXPECT_EQ(loc[0], 1);
  EXPECT_EQ(gexp[0], 0);
  EXPECT_EQ(dexp[0], 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sp[i], ispare[i]);
  // The stored origin follows the selection: x0 + (2-1)*dx = 10 + 0.5 = 10.5, and the step becomes
  // stride*dx = 2*0.5 = 1.0. Z starts at index 1, so its step 1e-3 is unchanged.
  EXPECT_FLOAT_EQ(rx0[0], 10.5f);
  EXPECT_FLOAT_EQ(rdx[0], 1.0f);
  EXPECT_FLOAT_EQ(rdz[0], 1e-3f);
  EXPECT_EQ(std::string(rb, 9), "block one");
  // Reduced precision keeps each value within one 16-bit step of the range.
  const float tol = GetParam() == -3 ? (22.75f + 3.0f) / 32767.0f : 0.0f;
  int n = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 1; i < 6; i += 2)
        EXPECT_NEAR(out[n++], data[static_cast<size_t>(i + 6 * (j + 3 * k))], tol);
}

TEST_P(Grids, Nf3TwoBlocksPackOneAfterTheOther) {
  create(GetParam());
  // Both blocks take their coordinates from the same arrays. With ioffx {1,3}, block 1 uses x
  // values 0 and 1, and block 2 uses 2, 10 and 11. Its last x is rxc[4] = 11.
  std::vector<float> xc = {0, 1, 2, 10, 11}, yc = {0, 1, 5, 6, 7}, zc = {3, 4};
  std::vector<float> data(2 * 2 * 1 + 3 * 3 * 1);
  // Squares of 0..12, so the largest value is 144, the basis of the data tolerance below.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i * i);
  int32_t iatype = 0, nblk = 2, ispare[10] = {};
  Labels L;
  // A leading "&" in a block label is not stored: the check after the read expects "shared".
  L.b = pad("&shared", 16) + pad("ignored", 16);
  // ioff {1,5} places block 2's 3x3x1 data right after block 1's 2x2x1 = 4 values, 13 values in
  // all.
  int32_t ioffx[2] = {1, 3}, ioffy[2] = {1, 3}, ioffz[2] = {1, 2}, ioff[2] = {1, 5}, lo = 1;
  int32_t hi1[2] = {2, 3}, hi2[2] = {2, 3}, hi3[2] = {1, 1};
  int32_t il[6] = {1, 2, 1, 1, 3, 1}, jl[6] = {1, 2, 1, 1, 3, 1}, kl[6] = {1, 1, 1, 1, 1, 1},
          ier = 0;
  std::string tl = pad("", 16), cm = pad("two blocks", 64);
  vnwnf3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, ispare, xc.data(), yc.data(), zc.data(),
          L.x.data(), L.y.data(), L.z.data(), L.b.data(), ioffx, ioffy, ioffz, ioff, &lo, hi1, hi2,
          hi3, il, jl, kl, data.data(), &ier, 16, 64, 16, 16, 16, 16);
  ASSERT_EQ(ier, 0);
  close();
  reopen();
  seek(1);
  int32_t mode = 0, small = 0, bcap = 2, cap = 20, ia, nb, nx[2], ny[2], nz[2], sp[10], gexp[2];
  int32_t xloc[2], yloc[2], zloc[2], loc[2], cnt[2], dexp[2];
  float rxc[20], ryc[20], rzc[20], out[20];
  char rtl[16], rcm[64], rx[32], ry[32], rz[32];
  // The buffer is preset to "&" followed by blanks. After the read, element 1 holds "shared" and
  // element 2 is blank, not "ignored".
  std::string rb = pad("&", 32);
  // cap is passed for four capacities. The fourth is the data capacity, as the small_cap call
  // below shows.
  vnrnf3_(&fid_, &mode, &small, &bcap, &cap, &cap, &cap, &cap, &ia, rtl, rcm, &nb, nx, ny, nz, sp,
          rxc, ryc, rzc, gexp, rx, ry, rz, rb.data(), xloc, yloc, zloc, loc, cnt, out, dexp, &ier,
          16, 64, 16, 16, 16, 16);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(xloc[0], 1);
  EXPECT_EQ(xloc[1], 3);
  EXPECT_EQ(loc[0], 1);
  EXPECT_EQ(loc[1], 5);
  EXPECT_EQ(cnt[1], 9);
  // The coordinate tolerance is one 16-bit step of the value at both precisions, unlike the data
  // tolerance.
  EXPECT_NEAR(rxc[4], 11.0f, 11.0f / 32767 * 1.01f);
  EXPECT_NEAR(ryc[4], 7.0f, 7.0f / 32767 * 1.01f);
  EXPECT_EQ(rb.substr(0, 16), pad("shared", 16));  // written without its "&"
  EXPECT_EQ(rb.substr(16, 16), pad("", 16));       // "&" on reading: element 1 only
  EXPECT_EQ(std::string(rx, 6), "x axis");
  // Data values go up to 144, so at -3 each may be off by one step of 144/32767, with 1% slack. At
  // -6 they must be exact.
  const float tol = GetParam() == -3 ? 144.0f / 32767.0f * 1.01f : 0.0f;
  for (int i = 0; i < 13; ++i) EXPECT_NEAR(out[i], data[static_cast<size_t>(i)], tol) << i;
}

INSTANTIATE_TEST_SUITE_P(Precisions, Grids, ::testing::Values(-3, -6));

TEST_F(DatasetFile, ReaderRefusesWrongTypeAndSmallCapacities) {
  create(-6);
  std::vector<float> xc = {0, 1}, data = {5, 6};
  // Three blocks, each 2x1x1, all reading xc and data from element 1.
  int32_t iatype = 0, nblk = 3, ispare[15] = {}, lo = 1, ier = 0;
  int32_t ioffx[3] = {1, 1, 1}, ioff[3] = {1, 1, 1}, hi[3] = {2, 2, 2}, one[3] = {1, 1, 1};
  int32_t il[9] = {1, 2, 1, 1, 2, 1, 1, 2, 1}, jl[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::string tl = pad("", 16), cm = pad("", 64), lab = pad("", 48);
  vnwnf3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, ispare, xc.data(), xc.data(), xc.data(),
          lab.data(), lab.data(), lab.data(), lab.data(), ioffx, ioffx, ioffx, ioff, &lo, hi, one,
          one, il, jl, jl, data.data(), &ier, 16, 64, 16, 16, 16, 16);
  ASSERT_EQ(ier, 0);
  reread();
  seek(1);
  int32_t mode = 0, small = 0, bcap = 5, dcap = 10, ia, nb = -1, n3[15], sp[25], g[5], loc[5],
          cnt[5], dexp[5];
  float f6[5][5], out[10];
  char rtl[16], rcm[64], labs[4][80];
  // An NF3 dataset read with the UF3 reader gives ier 1 before anything of the body is stored, so
  // nb keeps its -1. f6[4] takes both the z origin and the z step because they are only scratch.
  vnruf3_(&fid_, &mode, &small, &bcap, &dcap, &ia, rtl, rcm, &nb, n3, n3 + 5, n3 + 10, sp, f6[0],
          f6[1], f6[2], f6[3], f6[4], f6[4], g, labs[0], labs[1], labs[2], labs[3], loc, cnt, out,
          dexp, &ier, 16, 64, 16, 16, 16, 16);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(nb, -1);  // nothing of the body read
  ier = 0;
  seek(1);
  // Room for 2 of the 3 blocks gives ier 2, yet nb reports the 3 blocks the dataset holds.
  bcap = 2;
  int32_t cap = 10;
  float c[3][10];
  int32_t locs[3][5];
  vnrnf3_(&fid_, &mode, &small, &bcap, &cap, &cap, &cap, &cap, &ia, rtl, rcm, &nb, n3, n3 + 5,
          n3 + 10, sp, c[0], c[1], c[2], g, labs[0], labs[1], labs[2], labs[3], locs[0], locs[1],
          locs[2], loc, cnt, out, dexp, &ier, 16, 64, 16, 16, 16, 16);
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(nb, 3);
  // A data capacity smaller than a block's count: what fits is delivered.
  ier = 0;
  seek(1);
  bcap = 3;
  // Each block has 2 values and the data capacity is 1. The call gives ier 1, with block 1's first
  // value in out[0].
  int32_t small_cap = 1;
  vnrnf3_(&fid_, &mode, &small, &bcap, &cap, &cap, &cap, &small_cap, &ia, rtl, rcm, &nb, n3, n3 + 5,
          n3 + 10, sp, c[0], c[1], c[2], g, labs[0], labs[1], labs[2], labs[3], locs[0], locs[1],
          locs[2], loc, cnt, out, dexp, &ier, 16, 64, 16, 16, 16, 16);
  EXPECT_EQ(ier, 1);
  EXPECT_FLOAT_EQ(out[0], 5.0f);
}

TEST_F(DatasetFile, WriterRefusesIllegalDoListsAndLeavesNoEntry) {
  create();
  float x0 = 0, dx = 1, data[4] = {1, 2, 3, 4};
  int32_t iatype = 0, nblk = 1, sp[5] = {}, ioff = 1, lo = 1, hi = 4, ier = 0;
  std::string tl = pad("", 16), cm = pad("", 64), lab = pad("", 16);
  // Each list breaks one rule against lo = 1 and hi = 4: stride 0, first after last, last past hi,
  // first below lo.
  const int32_t bad[][3] = {{1, 4, 0}, {4, 1, 1}, {1, 5, 1}, {0, 4, 1}};
  for (const auto& d : bad) {
    ier = 0;
    vnwuf1_(&fid_, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, lab.data(), lab.data(),
            &ioff, &lo, &hi, d, data, &ier, 16, 64, 16, 16);
    EXPECT_EQ(ier, 1);
  }
  int32_t info_ier = 0, access, count = -1, den;
  char name[64];
  // The dataset count is checked after the four refused writes to show that none of them left a
  // directory entry.
  vngfin_(&fid_, &access, name, &count, &den, &info_ier, 64);
  EXPECT_EQ(count, 0);
}

TEST_F(DatasetFile, ModeNonZeroReturnsArrayAddresses) {
  for (int32_t prec : {-3, -6}) {
    create(prec);
    float x0 = 0, dx = 1, data[5] = {1, 2, 3, 4, 5};
    int32_t iatype = 0, nblk = 1, sp[5] = {}, ioff = 1, lo = 1, hi = 5, il[3] = {1, 5, 1}, ier = 0;
    std::string tl = pad("", 16), cm = pad("", 64), lab = pad("", 16);
    vnwuf1_(&fid_, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, lab.data(), lab.data(),
            &ioff, &lo, &hi, il, data, &ier, 16, 64, 16, 16);
    ASSERT_EQ(ier, 0);
    reread();
    seek(1);
    // Mode 1 with a data capacity of 0 delivers no values. loc receives the word address of the
    // stored array.
    int32_t mode = 1, small = 0, bcap = 1, dcap = 0, ia, nb, nx, rsp[5], g, loc, dexp;
    float rx0, rdx, out[1];
    char rtl[16], rcm[64], rl[16], rb[16];
    vnruf1_(&fid_, &mode, &small, &bcap, &dcap, &ia, rtl, rcm, &nb, &nx, rsp, &rx0, &rdx, &g, rl,
            rb, &loc, out, &dexp, &ier, 16, 64, 16, 16);
    ASSERT_EQ(ier, 0);
    // After the call the file position lies 15 words past loc at -6 and 14 at -3, so the reader
    // has stepped over the whole stored array.
    EXPECT_EQ(vnutel_(&fid_, &ier), loc + (prec == -6 ? 5 + 10 : 9 + 5));
    vnusek_(&fid_, &loc, &ier);
    int32_t dim = 5, cnt = 0, e = 0;
    float back[5];
    // Seeking to loc and reading with vnrfa_ gives the 5 values back, which confirms that loc
    // addresses the array.
    vnrfa_(&fid_, &dim, &small, &cnt, back, &e, reinterpret_cast<int32_t*>(back), &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(cnt, 5);
    EXPECT_NEAR(back[4], 5.0f, 1e-3f);
    close();
    // The loop reuses one path for both precisions, so the file is removed before the next create.
    // TearDown removes only the last.
    std::filesystem::remove(path_);
  }
}

TEST_F(DatasetFile, EmptyDatasetIsOneWordBody) {
  create();
  int32_t iatype = 0, nblk = 0, ier = 0, dummy[5] = {};
  float f = 0;
  std::string tl = pad("", 16), cm = pad("", 64), lab = pad("", 16);
  // With nblk 0 the block arrays are never used, so one dummy stands in for all of them.
  vnwuf1_(&fid_, &iatype, tl.data(), cm.data(), &nblk, dummy, &f, &f, lab.data(), lab.data(), dummy,
          dummy, dummy, dummy, &f, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  int32_t den = 1, type, ia, len, addr;
  char t[16], c[64];
  // DEN 1's entry gives its length and address. Reading words(addr, len) then covers header and
  // body together.
  vndget_(&fid_, &den, &type, &ia, &len, &addr, t, c, &ier, 16, 64);
  EXPECT_EQ(type, 2);
  close();
  // Header of 15 words plus the body word 0.
  const auto w = words(addr, len);
  EXPECT_EQ(w.back(), 0);
}

}  // namespace
