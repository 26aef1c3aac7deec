// Every dataset type written through its IDL writer entry point and read
// back through its typed reader entry point, after a close and reopen.
#include <array>
#include <numeric>

#include "fixture.h"

namespace idl_datasets {
namespace {

// The same width is also passed as w to every entry, so each reader and writer cuts label slots at
// the same 16-byte boundaries that texts and fstr::padded build.
constexpr int32_t kW = 16;  // bytes per label in these tests

// A fixture on DatasetFile, so ufid_, call, type_of, reopen and text_at all work on the one file
// the fixture has open.
class RoundTrip : public DatasetFile {
 protected:
  // Two NF3 blocks: x of block 1 = 0, 1 and of block 2 = 2, 10, 11; data
  // 0..3 and 4..12.
  int32_t write_nf3_blocks(EntryFn entry, int argc) {
    // ier starts at -9, so an entry that never sets it fails the == 0 check; iatype 7 is the value
    // the readers must hand back. w is the label width and cw the comment width.
    int32_t iatype = 7, nblk = 2, lo = 1, ier = -9, w = kW, cw = 64;
    // All ten spares are distinct, so the reader's ispare[6] == 7 shows that they come back in
    // order.
    std::array<int32_t, 10> ispare{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Grids are packed block after block: x gives block 1 the values 0, 1 and block 2 the values
    // 2, 10, 11; y is laid out the same way; z gives one point to each block.
    std::vector<float> xc{0, 1, 2, 10, 11}, yc{0, 1, 5, 6, 7}, zc{3, 4};
    // Offsets are 1-based starts into the packed arrays. ioff {1, 5}: block 1 holds 2*2*1 = 4
    // points in elements 1..4, so block 2's 3*3*1 = 9 points start at 5, which makes 13 values in
    // all.
    std::array<int32_t, 2> ioffx{1, 3}, ioffy{1, 3}, ioffz{1, 2}, ioff{1, 5};
    // Per-block point counts in x, y and z, giving 2*2*1 and 3*3*1.
    std::array<int32_t, 2> hi1{2, 3}, hi2{2, 3}, hi3{1, 1};
    // DO-list triplets, three per block: il is {1,2,1} for block 1 and {1,3,1} for block 2. It is
    // passed for both the i and j lists because nx equals ny in each block.
    std::array<int32_t, 6> il{1, 2, 1, 1, 3, 1}, kl{1, 1, 1, 1, 1, 1};
    // Each component gets 13 values, one per grid point. The start values 0, 100 and 200 keep them
    // apart, so v3[12] == 212 can only come from d3.
    std::vector<float> d1(13), d2(13), d3(13);
    std::iota(d1.begin(), d1.end(), 0.0f);
    std::iota(d2.begin(), d2.end(), 100.0f);
    std::iota(d3.begin(), d3.end(), 200.0f);
    std::string tl = fstr::padded("grid", kW), cm = fstr::padded("two blocks", 64);
    std::string xl = texts({"x1", "x2"}, kW), yl = texts({"y1", "y2"}, kW),
                zl = texts({"z1", "z2"}, kW), bl = texts({"first", "second"}, kW);
    // The 25 arguments shared by both forms. The vector form puts two more data arrays after d1,
    // and ier, w and cw always come last.
    std::vector<void*> argv{&ufid_,        &iatype,     tl.data(), cm.data(),    &nblk,
                            ispare.data(), xc.data(),   yc.data(), zc.data(),    xl.data(),
                            yl.data(),     zl.data(),   bl.data(), ioffx.data(), ioffy.data(),
                            ioffz.data(),  ioff.data(), &lo,       hi1.data(),   hi2.data(),
                            hi3.data(),    il.data(),   il.data(), kl.data(),    d1.data()};
    // 30 arguments is the three-component (NV3) form; 28 is the scalar NF3 form.
    if (argc == 30) {
      argv.push_back(d2.data());
      argv.push_back(d3.data());
    }
    argv.insert(argv.end(), {&ier, &w, &cw});
    // Guards against the argument list drifting away from the count the entry is called with.
    EXPECT_EQ(static_cast<int>(argv.size()), argc);
    call(entry, argv);
    return ier;
  }
};

TEST_F(RoundTrip, NonUniformFloatAndVector) {
  // The direct NF3 writer creates dataset 1. The dispatcher vnf_slwstr, given 30 arguments, writes
  // the vector form as dataset 2. The type_of checks below expect 3 and 4 for these.
  ASSERT_EQ(write_nf3_blocks(vnf_slwnf3_, 28), 0);
  ASSERT_EQ(write_nf3_blocks(vnf_slwstr_, 30), 0);
  EXPECT_EQ(type_of(1), 3);
  EXPECT_EQ(type_of(2), 4);
  // The reads below come from the file after it is closed and reopened, not from anything left in
  // memory.
  reopen();

  // Every output array is larger than the data (3 blocks, 8 grid values, 20 data values). These
  // sizes match bcap, gcap and dcap, so reading past the caps would show up.
  struct Out {
    int32_t iatype = 0, nblk = 0, ier = -9;
    std::array<int32_t, 3> nx{}, ny{}, nz{}, gexp{}, xloc{}, yloc{}, zloc{}, loc{}, cnt{}, dexp{};
    std::array<int32_t, 15> ispare{};
    std::array<float, 8> xc{}, yc{}, zc{};
    std::array<float, 20> v1{}, v2{}, v3{};
    // The x, y, z and block label buffers. Each has 3*kW + 4 bytes of '#', so a reader that writes
    // more than bcap slots leaves its mark on the last 4 bytes.
    std::string labels[4];
  };
  // 33 arguments reads the scalar NF3 through vnf_slrnf3; 35 reads NV3 through vnf_slrnv3, with
  // the two extra component arrays.
  for (int argc : {33, 35}) {
    Out o;
    // gcap is passed three times, once each as the x, y and z capacity. den starts at 0 for both
    // reads.
    int32_t den = 0, bcap = 3, gcap = 8, dcap = 20, w = kW, unused = 0;
    for (auto& l : o.labels) l.assign(3 * kW + 4, '#');
    std::string tl(kW, '#'), cm(64, '#');
    std::vector<void*> argv{&ufid_,
                            &den,
                            &bcap,
                            &gcap,
                            &gcap,
                            &gcap,
                            &dcap,
                            &o.iatype,
                            tl.data(),
                            cm.data(),
                            &o.nblk,
                            o.nx.data(),
                            o.ny.data(),
                            o.nz.data(),
                            o.ispare.data(),
                            o.xc.data(),
                            o.yc.data(),
                            o.zc.data(),
                            o.gexp.data(),
                            o.labels[0].data(),
                            o.labels[1].data(),
                            o.labels[2].data(),
                            o.labels[3].data(),
                            o.xloc.data(),
                            o.yloc.data(),
                            o.zloc.data(),
                            o.loc.data(),
                            o.cnt.data(),
                            o.v1.data()};
    if (argc == 35) {
      argv.push_back(o.v2.data());
      argv.push_back(o.v3.data());
    }
    // dexp, ier, the label width and a trailing unused value close both lists.
    argv.insert(argv.end(), {o.dexp.data(), &o.ier, &w, &unused});
    call(argc == 33 ? vnf_slrnf3_ : vnf_slrnv3_, argv);
    ASSERT_EQ(o.ier, 0) << argc;
    EXPECT_EQ(den, 2);  // NF3 moves on to 2; NV3, the last, stays at 2
    EXPECT_EQ(o.iatype, 7);
    EXPECT_EQ(o.nblk, 2);
    // Block 2: nx and ny are 3, the values from hi1 and hi2; x starts at element 3 (ioffx) and
    // data at 5 (ioff); cnt is 3*3*1 = 9.
    EXPECT_EQ(o.nx[1], 3);
    EXPECT_EQ(o.ny[1], 3);
    EXPECT_EQ(o.xloc[1], 3);
    EXPECT_EQ(o.loc[1], 5);
    EXPECT_EQ(o.cnt[1], 9);
    EXPECT_EQ(o.ispare[6], 7);
    // xc[4] is the last x of block 2 and zc[1] is block 2's single z. v1[12] is the 13th value of
    // d1 (iota from 0).
    EXPECT_FLOAT_EQ(o.xc[4], 11.0f);
    EXPECT_FLOAT_EQ(o.zc[1], 4.0f);
    EXPECT_FLOAT_EQ(o.v1[12], 12.0f);
    if (argc == 35) {
      EXPECT_FLOAT_EQ(o.v3[12], 212.0f);
    }
    // text_at picks slot 1 of the kW-wide block labels, expecting "second". Slot 0 of the x labels
    // should be "x1".
    EXPECT_EQ(text_at(o.labels[3], kW, 1), "second");
    EXPECT_EQ(text_at(o.labels[0], kW, 0), "x1");
    // As many labels as the block capacity go back, and no byte more.
    EXPECT_EQ(o.labels[3].substr(3 * kW), "####");
    // Only NGD and VTX hand TLABEL and COMMENT back.
    EXPECT_EQ(tl, std::string(kW, '#'));
  }
}

TEST_F(RoundTrip, GridOnlyAndIntegerGrids) {
  // One block with spare_ld 3 and spare_count 2. The reader must return the count (sc == 2) and
  // the stored spares (rsp[1] == 42).
  int32_t iatype = 0, nblk = 1, spare_ld = 3, spare_count = 2, lo = 1, ier = -9, w = kW, cw = 64;
  std::array<int32_t, 3> ispare{41, 42, 43};
  std::vector<float> xc{0, 1}, yc{5, 6, 7}, zc{9};
  // A single block of 2*3*1 = 6 points, with 1-based offsets of 1 in every grid. nbits and shift
  // are 0.
  int32_t one = 1, nx = 2, ny = 3, nz = 1, nbits = 0, shift = 0;
  std::array<int32_t, 3> il{1, 2, 1}, jl{1, 3, 1}, kl{1, 1, 1};
  // The values include a negative number and 70000, which does not fit in 16 bits. Both must come
  // back unchanged.
  std::vector<int32_t> idata{1, -2, 3, 70000, 5, 6};
  std::string tl = fstr::padded("", kW), cm = fstr::padded("grid", 64);
  // One label slot, passed as the x, y, z and block label alike.
  std::string lab = texts({"blk"}, kW);
  std::vector<void*> ng3{&ufid_,       &iatype,       tl.data(),  cm.data(), &nblk,     &spare_ld,
                         &spare_count, ispare.data(), xc.data(),  yc.data(), zc.data(), lab.data(),
                         lab.data(),   lab.data(),    lab.data(), &one,      &one,      &one,
                         &lo,          &nx,           &ny,        &nz,       il.data(), jl.data(),
                         kl.data(),    &ier,          &w,         &cw};
  call(vnf_slwng3_, ng3);
  ASSERT_EQ(ier, 0);
  // NI3 takes the first 18 NG3 arguments, up to the three grid offsets. Then comes a data offset,
  // the extents and DO-lists, nbits, shift and the integer data, making 32 arguments.
  std::vector<void*> ni3(ng3.begin(), ng3.begin() + 18);
  ni3.insert(ni3.end(), {&one, &lo, &nx, &ny, &nz, il.data(), jl.data(), kl.data(), &nbits, &shift,
                         idata.data(), &ier, &w, &cw});
  call(vnf_slwni3_, ni3);
  ASSERT_EQ(ier, 0);
  // Grid-only data is type 8, integer grid data type 9.
  EXPECT_EQ(type_of(1), 8);
  EXPECT_EQ(type_of(2), 9);
  reopen();

  // Capacities of one block, 4 grid values per axis, 3 spares and 6 data values. These are just
  // enough for what was written.
  int32_t den = 0, bcap = 1, gcap = 4, scap = 3, dcap = 6, ia, nb, rnx, rny, rnz, sc, gexp, xl, yl,
          zl, loc, cnt, unused = 0;
  std::array<int32_t, 3> rsp{};
  std::array<float, 4> rx{}, ry{}, rz{};
  std::array<int32_t, 6> rdata{};
  std::string l0(kW, ' '), l1(kW, ' '), l2(kW, ' '), l3(kW, ' '), rtl(kW, ' '), rcm(64, ' ');
  std::vector<void*> rng3{&ufid_,    &den,  &bcap,      &gcap,      &gcap,     &gcap,
                          &scap,     &ia,   rtl.data(), rcm.data(), &nb,       &rnx,
                          &rny,      &rnz,  &sc,        rsp.data(), rx.data(), ry.data(),
                          rz.data(), &gexp, l0.data(),  l1.data(),  l2.data(), l3.data(),
                          &xl,       &yl,   &zl,        &ier,       &w,        &unused};
  call(vnf_slrng3_, rng3);
  ASSERT_EQ(ier, 0);
  // den should be 2 after reading dataset 1.
  EXPECT_EQ(den, 2);
  EXPECT_EQ(sc, 2);
  EXPECT_EQ(rsp[1], 42);
  EXPECT_FLOAT_EQ(ry[2], 7.0f);
  EXPECT_EQ(text_at(l3, kW, 0), "blk");

  // Extends the grid-only reader's list with a data capacity (dcap), a data location, a count and
  // the integer data buffer.
  std::vector<void*> rni3{&ufid_,       &den,      &bcap, &gcap,      &gcap,      &gcap,
                          &scap,        &dcap,     &ia,   rtl.data(), rcm.data(), &nb,
                          &rnx,         &rny,      &rnz,  &sc,        rsp.data(), rx.data(),
                          ry.data(),    rz.data(), &gexp, l0.data(),  l1.data(),  l2.data(),
                          l3.data(),    &xl,       &yl,   &zl,        &loc,       &cnt,
                          rdata.data(), &ier,      &w,    &unused};
  call(vnf_slrni3_, rni3);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(den, 2);
  // cnt is 2*3*1 = 6, and the data must keep its negative value and its value above 16 bits.
  EXPECT_EQ(cnt, 6);
  EXPECT_EQ(rdata[1], -2);
  EXPECT_EQ(rdata[3], 70000);
}

TEST_F(RoundTrip, UniformGridsThroughTheDispatcherAndWf1) {
  // Uniform 3D Float through vnf_slwstr with 29 arguments.
  int32_t iatype = 3, nblk = 1, lo = 1, ier = -9, w = kW, cw = 64, ioff = 1, hi1 = 2, hi2 = 2,
          hi3 = 1, unused = 0;
  std::array<int32_t, 5> ispare{5, 4, 3, 2, 1};
  // Origin and step for each axis: x runs 1, 1.5; y runs -1, 1; z has the single point 0.
  float x0 = 1, dx = 0.5f, y0 = -1, dy = 2, z0 = 0, dz = 1;
  std::array<int32_t, 3> il{1, 2, 1}, kl{1, 1, 1};
  std::vector<float> data{1, 2, 3, 4};
  std::string tl = fstr::padded("uf3", kW), cm = fstr::padded("uniform", 64),
              lab = texts({"&shared"}, kW), xl = texts({"x"}, kW);
  // In this 29-argument form an unused slot sits between ier and the label width, so ier is slot
  // 25 and not argc-3.
  call(vnf_slwstr_,
       {&ufid_,      &iatype, tl.data(), cm.data(), &nblk,     ispare.data(), &x0,       &dx,
        &y0,         &dy,     &z0,       &dz,       xl.data(), xl.data(),     xl.data(), lab.data(),
        &ioff,       &lo,     &hi1,      &hi2,      &hi3,      il.data(),     il.data(), kl.data(),
        data.data(), &ier,    &unused,   &w,        &cw});
  ASSERT_EQ(ier, 0);
  // Two Uniform 1D Float blocks through vnf_slwf1: origins, steps, data.
  std::vector<float> f{0, 10, 1, 0.25f, 7, 8, 9, 20, 21};
  // Block lengths 3 and 2. In f these pick out data 7, 8, 9 for block 1 and 20, 21 for block 2.
  std::array<int32_t, 2> lengths{3, 2};
  // uniform = 1 makes f be read as origins and steps. A non-uniform write expects explicit x
  // values instead.
  int32_t two = 2, uniform = 1;
  std::string xls = texts({"t1", "t2"}, kW), bls = texts({"b1", "b2"}, kW);
  std::vector<int32_t> sp(10, 0);
  // Kept as a vector so the next write can reuse it, changing only the data pointer and the
  // uniform flag.
  std::vector<void*> wf1{
      &ufid_,   f.data(),  lengths.data(), &two, tl.data(), cm.data(), xls.data(), bls.data(),
      &uniform, sp.data(), &iatype,        &ier, &w,        &cw,       &w,         &w};
  call(vnf_slwf1_, wf1);
  ASSERT_EQ(ier, 0);
  // The same values as a non-uniform dataset: x grids, then the data.
  std::vector<float> g{0, 1, 2, 10, 11, 7, 8, 9, 20, 21};
  // The same blocks, rewritten with explicit x grids, become dataset 3.
  wf1[1] = g.data();
  uniform = 0;
  call(vnf_slwf1_, wf1);
  ASSERT_EQ(ier, 0);
  // Datasets 1, 2 and 3 should be types 1 (uniform 3D), 2 (uniform 1D) and 3 (non-uniform 3D).
  EXPECT_EQ(type_of(1), 1);
  EXPECT_EQ(type_of(2), 2);
  EXPECT_EQ(type_of(3), 3);
  reopen();

  // den starts at 1. Each read below expects den to point past the dataset it read: 1 -> 2 -> 3.
  int32_t den = 1, bcap = 2, dcap = 10, ia, nb, gexp[2], loc[2], cnt[2], dexp[2], nx[2], ny[2],
          nz[2], rsp[10];
  float rx0[2], rdx[2], ry0[2], rdy[2], rz0[2], rdz[2], rdata[10];
  // Room for two label slots per buffer, one per block.
  std::string l0(2 * kW, ' '), l1(2 * kW, ' '), l2(2 * kW, ' '), l3(2 * kW, ' '), rtl(kW, ' '),
      rcm(64, ' ');
  call(vnf_slruf3_,
       {&ufid_,    &den,      &bcap,     &dcap, &ia, rtl.data(), rcm.data(), &nb,  nx,   ny,
        nz,        rsp,       rx0,       rdx,   ry0, rdy,        rz0,        rdz,  gexp, l0.data(),
        l1.data(), l2.data(), l3.data(), loc,   cnt, rdata,      dexp,       &ier, &w,   &unused});
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(den, 2);
  EXPECT_EQ(nb, 1);
  EXPECT_EQ(rsp[0], 5);
  EXPECT_FLOAT_EQ(rdx[0], 0.5f);
  EXPECT_FLOAT_EQ(ry0[0], -1.0f);
  EXPECT_FLOAT_EQ(rdata[3], 4.0f);
  EXPECT_EQ(text_at(l3, kW, 0), "shared");  // written without its "&"

  call(vnf_slruf1_,
       {&ufid_, &den, &bcap,     &dcap,     &ia, rtl.data(), rcm.data(), &nb,  nx, rsp,    rx0,
        rdx,    gexp, l0.data(), l3.data(), loc, rdata,      dexp,       &ier, &w, &unused});
  ASSERT_EQ(ier, 0);
  // den should now be 3, past the uniform 1D dataset.
  EXPECT_EQ(den, 3);
  EXPECT_EQ(nb, 2);
  // nx follows the lengths 3 and 2, and loc[1] == 4 places block 2's data after block 1's three
  // values. rdata[4] == 21 is block 2's last value.
  EXPECT_EQ(nx[0], 3);
  EXPECT_EQ(nx[1], 2);
  EXPECT_FLOAT_EQ(rx0[1], 10.0f);
  EXPECT_FLOAT_EQ(rdx[1], 0.25f);
  EXPECT_EQ(loc[1], 4);
  EXPECT_FLOAT_EQ(rdata[4], 21.0f);
  EXPECT_EQ(text_at(l0, kW, 1), "t2");
  EXPECT_EQ(text_at(l3, kW, 1), "b2");

  // gcap 8 is enough for the 5 packed x values of the non-uniform dataset.
  int32_t gcap = 8, xloc[2], yloc[2], zloc[2];
  float xc[8], yc[8], zc[8];
  call(vnf_slrnf3_,
       {&ufid_,    &den, &bcap, &gcap, &gcap, &gcap, &dcap, &ia,  rtl.data(), rcm.data(), &nb,
        nx,        ny,   nz,    rsp,   xc,    yc,    zc,    gexp, l0.data(),  l1.data(),  l2.data(),
        l3.data(), xloc, yloc,  zloc,  loc,   cnt,   rdata, dexp, &ier,       &w,         &unused});
  ASSERT_EQ(ier, 0);
  // The 1D non-uniform dataset reads back as 3D, with one y point (value 0) for each block.
  EXPECT_EQ(nx[1], 2);
  EXPECT_EQ(ny[1], 1);
  EXPECT_FLOAT_EQ(xc[4], 11.0f);
  EXPECT_FLOAT_EQ(yc[1], 0.0f);
  EXPECT_FLOAT_EQ(rdata[4], 21.0f);
  EXPECT_EQ(text_at(l1, kW, 1), "");  // blank y labels
}

TEST_F(RoundTrip, ListsVerticesAndMxNGrids) {
  // len gives the width of the title and comment, both padded to 64 bytes.
  int32_t iatype = 2, ier = -9, w = kW, cw = 64, nint = 3, nflt = 2, narr = 2, len = 64;
  std::vector<int32_t> ints{1, -5, 70000};
  std::vector<float> flts{1.5f, -2.0f}, arr{3.0f, 4.0f};
  std::string tl = fstr::padded("ifl", 64), cm = fstr::padded("list", 64);
  call(vnf_slwifl_, {&ufid_, &iatype, tl.data(), cm.data(), &nint, &nflt, &narr, ints.data(),
                     flts.data(), arr.data(), &ier, &len});
  ASSERT_EQ(ier, 0);
  // Vertex list through vnf_slwvtx: 2 dimensions, 2 attributes, 3 vertices.
  int32_t ndim = 2, natt = 2, nvert = 3, ld = 3;
  std::array<int32_t, 5> sp{};
  std::vector<float> coords{0, 1, 2, 3, 4, 5}, atts{10, 11, 12, 20, 21, 22};
  // Attribute labels use their own width of 8 (aw), separate from the dimension label width w.
  std::string dl = texts({"x", "y"}, kW), al = texts({"p", "q"}, 8);
  int32_t aw = 8;
  call(vnf_slwvtx_, {&ufid_, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp.data(),
                     dl.data(), al.data(), &ld, coords.data(), atts.data(), &ier, &w, &aw, &cw});
  ASSERT_EQ(ier, 0);
  // The same through the dispatcher with 16 arguments (one label width).
  std::string al16 = texts({"p", "q"}, kW);
  call(vnf_slwstr_, {&ufid_, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp.data(),
                     dl.data(), al16.data(), &ld, coords.data(), atts.data(), &ier, &w, &cw});
  ASSERT_EQ(ier, 0);
  // MxN grid through the dispatcher with 17 arguments.
  int32_t m = 2, n = 1, dld = 6, nsp = 0;
  std::array<int32_t, 2> dims{2, 3};
  std::vector<float> grids{0, 1, 5, 6, 7}, gdata{1, 2, 3, 4, 5, 6};
  std::string ax = texts({"u", "v"}, kW), at = texts({"w"}, kW);
  call(vnf_slwstr_, {&ufid_, &iatype, tl.data(), cm.data(), &m, &n, dims.data(), &dld, &nsp,
                     sp.data(), ax.data(), at.data(), grids.data(), gdata.data(), &ier, &w, &cw});
  ASSERT_EQ(ier, 0);
  // Expected types: dataset 1 is the list (6), datasets 2 and 3 are the two vertex writes (5), and
  // dataset 4 is the MxN grid (7).
  EXPECT_EQ(type_of(1), 6);
  EXPECT_EQ(type_of(2), 5);
  EXPECT_EQ(type_of(3), 5);
  EXPECT_EQ(type_of(4), 7);
  reopen();

  int32_t den = 0, icap = 5, fcap = 5, acap = 5, ecap = 5, rn[3], ia, unused = 0;
  int32_t rints[5], fexp[5], aexp;
  float rflts[5], rarr[5];
  std::string rtl(kW, '#'), rcm(64, '#');
  // rn receives the integer, float and array counts that were written (3, 2, 2).
  call(vnf_slrifl_, {&ufid_, &den, &icap, &fcap, &acap, &ecap, &rn[0], &rn[1], &rn[2], &ia,
                     rtl.data(), rcm.data(), rints, rflts, fexp, rarr, &aexp, &ier, &unused});
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(den, 2);
  EXPECT_EQ(rn[0], 3);
  EXPECT_EQ(rn[2], 2);
  EXPECT_EQ(rints[2], 70000);
  EXPECT_FLOAT_EQ(rflts[1], -2.0f);
  EXPECT_FLOAT_EQ(rarr[1], 4.0f);

  // Reads the two vertex datasets in turn. den should go 2 -> 3 and then 3 -> 4.
  for (int k = 0; k < 2; ++k) {
    int32_t dcap = 2, atcap = 2, ccap = 6, avcap = 6, rnd, rna, rnv, nv, rsp[5], cexp, aexps[2];
    // The title width 20 differs from the 64 written, and atw 4 is below the 8 or 16 stored. The
    // checks below expect the text to come back cut or padded to these widths.
    int32_t tw = 20, dw = kW, atw = 4;
    float rc[6], ra[6];
    // ral has room for 2*4 bytes plus one sentinel '#' that must stay untouched.
    std::string rtl2(20, '#'), rcm2(20, '#'), rdl(2 * kW, '#'), ral(8 + 1, '#');
    call(vnf_slrvtx_,
         {&ufid_, &den,  &dcap, &atcap,      &ccap,       &avcap, &rnd,       &rna,
          &rnv,   &nv,   &ia,   rtl2.data(), rcm2.data(), rsp,    rdl.data(), ral.data(),
          rc,     &cexp, ra,    aexps,       &ier,        &tw,    &dw,        &atw});
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(den, 3 + k);
    EXPECT_EQ(rnv, 3);
    EXPECT_EQ(nv, 3);
    EXPECT_FLOAT_EQ(rc[5], 5.0f);
    EXPECT_FLOAT_EQ(ra[3], 20.0f);  // mode 1: attribute 2 right after attribute 1
    EXPECT_EQ(text_at(rdl, kW, 1), "y");
    EXPECT_EQ(ral, "p   q   #");  // 2 labels of 4 bytes
    EXPECT_EQ(rtl2, fstr::padded("ifl", 20));
    EXPECT_EQ(rcm2, fstr::padded("list", 20));
  }

  // dcap 4 is larger than the two dimensions written. This checks that only two dimension labels
  // come back.
  int32_t dcap = 4, atcap = 2, gcap = 10, ld2 = 6, scap = 2, rm, rnn, rdims[4], prod, sc, rsp[2],
          gexp, dexp, exps[4];
  float rg[10], rd[12];
  std::string rdl(4 * kW, '#'), ral(2 * kW, '#'), rtl3(kW, '#'), rcm3(kW, '#');
  // The title, comment and labels all use the width w, although the title was written at 64.
  call(vnf_slrngd_, {&ufid_,      &den,  &dcap, &atcap, &gcap, &ld2, &scap, &ia,        rtl3.data(),
                     rcm3.data(), &rm,   &rnn,  rdims,  &prod, &sc,  rsp,   rdl.data(), ral.data(),
                     rg,          &gexp, rd,    &dexp,  exps,  &ier, &w,    &w,         &w});
  ASSERT_EQ(ier, 0);
  // den should stay at 4, the last dataset.
  EXPECT_EQ(den, 4);
  EXPECT_EQ(rm, 2);
  // prod is 2*3 = 6. rg[4] is the last grid value (7) and rd[5] the last data value.
  EXPECT_EQ(prod, 6);
  EXPECT_FLOAT_EQ(rg[4], 7.0f);
  EXPECT_FLOAT_EQ(rd[5], 6.0f);
  // Two dimension labels back, however large the dimension capacity.
  EXPECT_EQ(text_at(rdl, kW, 1), "v");
  EXPECT_EQ(rdl.substr(2 * kW), std::string(2 * kW, '#'));
  EXPECT_EQ(text_at(ral, kW, 0), "w");
  EXPECT_EQ(ral.substr(kW), std::string(kW, '#'));
  EXPECT_EQ(rtl3, fstr::padded("ifl", kW));
}

}  // namespace
}  // namespace idl_datasets
