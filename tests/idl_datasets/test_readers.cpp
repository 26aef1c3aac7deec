// Typed readers: the DEN walk, the refusals with their exact lines, and the
// label copy-back bounded by the caller's capacity and the scratch.
#include <array>

#include "fixture.h"

namespace idl_datasets {
namespace {

// Width in bytes of every label and text slot: it is passed as the width arguments and used by
// text_at to cut labels out of the returned byte arrays.
constexpr int32_t kW = 16;

// One typed reader entry point, with the argc it checks for, the argv index where it stores IER,
// and the exact line it prints when given one argument fewer.
struct ReaderRow {
  EntryFn entry;
  int argc;
  int ier_slot;
  const char* name;
  const char* wrong_count;
};

// The wrong-count lines are kept exactly as each reader prints them, so RNGD's extra "but" and
// RVTX's shorter wording are expected.
const ReaderRow kReaders[] = {
    {vnf_slrifl_, 19, 17, "RIFL", "VNF_SLRIFL: Expect 19, number of variables is 18"},
    {vnf_slrnf3_, 33, 30, "RNF3", "VNF_SLRNF3: Expect 33, number of variables is 32"},
    {vnf_slrng3_, 30, 27, "RNG3", "VNF_SLRNG3: Expect 30, number of variables is 29"},
    {vnf_slrngd_, 27, 23, "RNGD", "VNF_SLRNGD: Expect 27, but number of variables is 26"},
    {vnf_slrni3_, 34, 31, "RNI3", "VNF_SLRNI3: Expect 34, number of variables is 33"},
    {vnf_slrnv3_, 35, 32, "RNV3", "VNF_SLRNV3: Expect 35, number of variables is 34"},
    {vnf_slruf1_, 21, 18, "RUF1", "VNF_SLRUF1: Expect 21, number of variables is 20"},
    {vnf_slruf3_, 30, 27, "RUF3", "VNF_SLRUF3: Expect 30, number of variables is 29"},
    {vnf_slrvtx_, 24, 20, "RVTX", "VNF_SLRVTX: Number of variables is 23"},
};

class Readers : public DatasetFile {
 protected:
  // An IFL dataset whose one integer is `tag`, through the worker.
  void write_ifl(int32_t tag) {
    // IER starts at -9 so that the assertion proves the worker actually stored 0.
    int32_t zero = 0, one = 1, ier = -9;
    float none = 0;
    std::string tl = fstr::padded("", 16), cm = fstr::padded("list", 64);
    vnf_wr_ifl_(&ufid_, &zero, tl.data(), cm.data(), &one, &zero, &zero, &tag, &none, &none, &ier,
                tl.size(), cm.size());
    ASSERT_EQ(ier, 0);
  }
  // Reads with vnf_slrifl; returns IER and the integer read.
  int32_t read_ifl(int32_t& den, int32_t* tag = nullptr) {
    // All four capacities are 4. ints starts at -1 so a read that stores nothing is visible in
    // tag, and IER starts at -9 so the returned value is the reader's own.
    int32_t cap = 4, n[3], ia, ints[4] = {-1, -1, -1, -1}, fexp[4], aexp, ier = -9, unused = 0;
    float flts[4], arr[4];
    std::string tl(16, ' '), cm(16, ' ');
    // These 19 slots match the RIFL row's argc, with IER at index 17. DEN goes in by address, so
    // the reader's rewritten DEN reaches the caller's variable.
    call(vnf_slrifl_, {&ufid_, &den, &cap, &cap, &cap, &cap, &n[0], &n[1], &n[2], &ia, tl.data(),
                       cm.data(), ints, flts, fexp, arr, &aexp, &ier, &unused});
    if (tag) *tag = ints[0];
    return ier;
  }
  // One NF3 block of 1 x 1 x 2 points, through the worker.
  void write_nf3() {
    int32_t zero = 0, one = 1, two = 2, ier = -9;
    // One block of 1 x 1 x 2 points whose two data values are 5 and 6; the readers below check
    // these values.
    int32_t ispare[5] = {}, il[3] = {1, 1, 1}, kl[3] = {1, 2, 1};
    float g[2] = {0, 1}, data[2] = {5, 6};
    std::string tl = fstr::padded("", 16), cm = fstr::padded("nf3", 64),
                lab = fstr::padded("l", 16);
    vnf_wnf3_(&ufid_, &zero, tl.data(), cm.data(), &one, ispare, g, g, g, lab.data(), lab.data(),
              lab.data(), lab.data(), &one, &one, &one, &one, &one, &one, &one, &two, il, il, kl,
              data, &ier, 16, 64, 16, 16, 16, 16);
    ASSERT_EQ(ier, 0);
  }
};

TEST_F(Readers, DenZeroWalksThroughTheFile) {
  for (int32_t k = 1; k <= 3; ++k) write_ifl(10 * k);
  reopen();
  int32_t den = 0, tag = 0;
  // Each pair is the tag read and the DEN written back. The written-back DEN names the dataset
  // after the one read and stays at 3 once the last is reached, so reads three and four both
  // return tag 30.
  const std::array<std::array<int32_t, 2>, 4> walk{{{10, 2}, {20, 3}, {30, 3}, {30, 3}}};
  for (const auto& [want_tag, want_den] : walk) {
    den = 0;
    ASSERT_EQ(read_ifl(den, &tag), 0);
    EXPECT_EQ(tag, want_tag);
    EXPECT_EQ(den, want_den);
  }
  den = 7;  // above the count: the last dataset
  ASSERT_EQ(read_ifl(den, &tag), 0);
  EXPECT_EQ(tag, 30);
  EXPECT_EQ(den, 3);
  // An explicit DEN reads that dataset: dataset 1 gives tag 10 and leaves the position at dataset
  // 2.
  den = 1;
  ASSERT_EQ(read_ifl(den, &tag), 0);
  EXPECT_EQ(current_den(), 2);  // the file is left at the next dataset
}

TEST_F(Readers, WrongTypeKeepsDen) {
  write_nf3();
  write_ifl(1);
  // Dataset 1 is the NF3 block and dataset 2 is the IFL list.
  int32_t den = 1;
  ASSERT_EQ(read_ifl(den), 1);  // "Incorrect dataset type"
  EXPECT_EQ(den, 1);
  // The assignment sets den to 2 before it is passed, so the same variable carries the new DEN.
  ASSERT_EQ(read_ifl(den = 2), 0);
}

TEST_F(Readers, RefusalsOfEveryReader) {
  write_ifl(1);
  for (const ReaderRow& r : kReaders) {
    SCOPED_TRACE(r.name);
    const std::string who = std::string("VNF_") + r.name;
    // Every slot points at zeroed storage, so only the slots set here differ from 0.
    ZeroSlots s(r.argc);
    s.at(0) = 9;  // no file has user id 9
    // 77 is a value no reader returns, so the check below shows that IER was overwritten.
    s.at(r.ier_slot) = 77;
    idl_recorder::clear();
    r.entry(r.argc, s.argv.data());
    EXPECT_EQ(s.at(r.ier_slot), -2);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           who + ":    9 is not a valid file id.",
                           "          Use SHOWVNF to see opened files and file ids."}));

    // With file id 0 the refusal comes from positioning at DEN -1, which proves the id check
    // passed.
    s.at(0) = 0;
    s.at(1) = -1;  // a negative DEN cannot be positioned at
    idl_recorder::clear();
    r.entry(r.argc, s.argv.data());
    EXPECT_EQ(s.at(r.ier_slot), -4);
    // RUF1 names a different failing step in its message than the other readers.
    const std::string what =
        std::string(r.name) == "RUF1" ? ": Error in VNF_SET_FIL or VNSDSP" : ": Error in VNSDSP";
    EXPECT_EQ(lines(), std::vector<std::string>{who + what + "  4"});

    // A wrong count touches nothing: argv itself is never read.
    idl_recorder::clear();
    r.entry(r.argc - 1, nullptr);
    EXPECT_EQ(lines(), std::vector<std::string>{r.wrong_count});
  }
  // With every file closed, each reader must refuse with -1 before looking at the file id.
  vnf_end_(0, nullptr);
  for (const ReaderRow& r : kReaders) {
    ZeroSlots s(r.argc);
    s.at(0) = 9;  // no file open comes first, whatever the id
    idl_recorder::clear();
    r.entry(r.argc, s.argv.data());
    EXPECT_EQ(s.at(r.ier_slot), -1) << r.name;
    EXPECT_EQ(lines(), std::vector<std::string>{std::string("VNF_") + r.name +
                                                ": Read is not possible.  No VNF files are open."});
  }
}

// The labels going back are bounded by the capacity the caller's array was
// sized for, even when the dataset's own count (here refused) is larger.
TEST_F(Readers, LabelsFromARefusedMxNGridStayWithinTheCapacity) {
  // A 3-dimensional grid of sizes 1, 1 and 2 has 1 + 1 + 2 = 4 grid values and 1 x 1 x 2 = 2 data
  // values, and its axis labels are a, b and c.
  int32_t ia = 0, m = 3, n = 1, dims[3] = {1, 1, 2}, ld = 2, nsp = 0, sp[1] = {0}, ier = -9;
  float grids[4] = {0, 1, 2, 3}, data[2] = {1, 2};
  std::string tl = fstr::padded("", 16), cm = fstr::padded("", 64), ax = texts({"a", "b", "c"}, 16),
              at = texts({"w"}, 16);
  vnf_wngd_(&ufid_, &ia, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, sp, ax.data(), at.data(),
            grids, data, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  // Fill the scratch with three dimension labels from a first, sound read.
  int32_t den = 1, dcap = 3, acap = 1, gcap = 4, scap = 1, rm = 0, rn = 0, rd[3], prod, sc, rsp[1],
          gexp, dexp, exps[3], w = kW;
  float rg[4], rdata[2];
  std::string rdl(3 * kW, '#'), ral(kW, '#'), rtl(kW, '#'), rcm(kW, '#');
  std::vector<void*> argv{&ufid_, &den,       &dcap,      &acap,      &gcap, &ld,   &scap,
                          &ia,    rtl.data(), rcm.data(), &rm,        &rn,   rd,    &prod,
                          &sc,    rsp,        rdl.data(), ral.data(), rg,    &gexp, rdata,
                          &dexp,  exps,       &ier,       &w,         &w,    &w};
  call(vnf_slrngd_, argv);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(text_at(rdl, kW, 2), "c");

  // DEN is set again because the first read wrote it back. A capacity of 2 against the dataset's 3
  // dimensions must be refused.
  den = 1;
  dcap = 2;
  // Room for two 16-byte labels (bytes 0 to 31) plus four guard bytes (32 to 35) that must stay
  // '#'.
  std::string small(2 * kW + 4, '#');
  argv[16] = small.data();
  call(vnf_slrngd_, argv);
  EXPECT_EQ(ier, 2);  // "Insufficient array dimensions"
  EXPECT_EQ(rm, 3);   // the dataset's count, larger than the capacity
  EXPECT_EQ(text_at(small, kW, 1), "b");
  EXPECT_EQ(small.substr(2 * kW), "####");
}

TEST_F(Readers, LabelsFromARefusedVertexListStayWithinTheCapacity) {
  // Three attribute labels p, q and r, read below with an attribute capacity of 2.
  int32_t ia = 0, ndim = 1, natt = 3, nvert = 1, sp[5] = {}, ld = 1, ier = -9;
  float coords[1] = {1}, atts[3] = {1, 2, 3};
  std::string tl = fstr::padded("", 16), cm = fstr::padded("", 64), dl = texts({"x"}, 16),
              al = texts({"p", "q", "r"}, 16);
  vnf_wvtx_(&ufid_, &ia, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, dl.data(), al.data(), &ld,
            coords, atts, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  int32_t den = 1, dcap = 1, acap = 2, cap = 8, rnd, rna = 0, rnv, nv, rsp[5], cexp, aexps[3],
          w = kW;
  float rc[8], ra[8];
  // ral holds two 16-byte attribute labels plus four guard bytes. The checks below expect the
  // refusal to report the full count of 3 and leave the guard bytes untouched.
  std::string rtl(kW, '#'), rcm(kW, '#'), rdl(kW, '#'), ral(2 * kW + 4, '#');
  // These 24 slots match the RVTX row's argc, with IER at index 20.
  call(vnf_slrvtx_, {&ufid_, &den,  &dcap, &acap,      &cap,       &cap, &rnd,       &rna,
                     &rnv,   &nv,   &ia,   rtl.data(), rcm.data(), rsp,  rdl.data(), ral.data(),
                     rc,     &cexp, ra,    aexps,      &ier,       &w,   &w,         &w});
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(rna, 3);
  EXPECT_EQ(ral.substr(2 * kW), "####");
}

// A block capacity above the 512 labels of the scratch reaches the file
// library as 512, and no more than 512 labels go back.
TEST_F(Readers, BlockCapacityAboveTheScratchIsBounded) {
  write_nf3();
  constexpr int32_t kCap = 600;
  // bcap is 600, above the 512 label slots of the scratch. Each label array is sized for 600
  // labels of 16 bytes, filled with '#'.
  int32_t den = 1, bcap = kCap, gcap = 8, dcap = 8, ia, nb, ier = -9, w = kW, unused = 0;
  std::vector<int32_t> nx(kCap), ny(kCap), nz(kCap), sp(5 * kCap), gexp(kCap), xl(kCap), yl(kCap),
      zl(kCap), loc(kCap), cnt(kCap), dexp(kCap);
  std::vector<float> xc(8), yc(8), zc(8), data(8);
  std::vector<std::string> labels(4, std::string(kCap * kW, '#'));
  std::string tl(kW, ' '), cm(kW, ' ');
  call(vnf_slrnf3_, {&ufid_,
                     &den,
                     &bcap,
                     &gcap,
                     &gcap,
                     &gcap,
                     &dcap,
                     &ia,
                     tl.data(),
                     cm.data(),
                     &nb,
                     nx.data(),
                     ny.data(),
                     nz.data(),
                     sp.data(),
                     xc.data(),
                     yc.data(),
                     zc.data(),
                     gexp.data(),
                     labels[0].data(),
                     labels[1].data(),
                     labels[2].data(),
                     labels[3].data(),
                     xl.data(),
                     yl.data(),
                     zl.data(),
                     loc.data(),
                     cnt.data(),
                     data.data(),
                     dexp.data(),
                     &ier,
                     &w,
                     &unused});
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(bcap, kCap);  // the caller's variable is left alone
  // The second data value written by write_nf3. Full precision, set in SetUp, makes the float
  // exact.
  EXPECT_FLOAT_EQ(data[1], 6.0f);
  for (const std::string& l : labels) {
    EXPECT_EQ(text_at(l, kW, 0), "l");
    // Nothing from byte 512 x 16 = 8192 onward is written, so at most 512 labels come back.
    EXPECT_EQ(l.find_first_not_of('#', 512 * kW), std::string::npos);
    // The last byte of slot 512 was overwritten, so the copy-back fills all 512 scratch slots and
    // stops there.
    EXPECT_NE(l[512 * kW - 1], '#');
  }
}

}  // namespace
}  // namespace idl_datasets
