// Dataset writers: vnf_write's choice of dataset type, the refusals and
// failure lines of every writer, and the label count lowered to 512.
#include <array>
#include <optional>

#include "fixture.h"

namespace idl_datasets {
namespace {

// Label width shared by the label-building helpers and the width argument of each entry.
constexpr int32_t kW = 16;

class Writers : public DatasetFile {
 protected:
  // ny and nz are stored so write can pass them by address, which lets a test see that the writer
  // set them to 1.
  struct Written {
    int32_t ier = -9, ny = 0, nz = 0;
  };
  // vnf_slwrite of one block; `g` may be null (mode 2 never reads it).
  Written write(int32_t mode, int32_t one_d, int32_t nx, int32_t ny, int32_t nz, const float* g) {
    Written w;
    w.ny = ny;
    w.nz = nz;
    // Data 0..63 is enough for every case; a readback checks it with data[2] == 2.
    std::vector<float> data(64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    // len 240 is the width of all six text arguments, which are padded to match.
    int32_t iatype = 1, len = 240;
    std::array<int32_t, 5> sp{};
    std::vector<std::string> t;
    for (const char* s : {"tl", "comment", "block", "x", "y", "z"})
      t.push_back(fstr::padded(s, 240));
    // Unlike the other writers, vnf_slwrite takes mode before the file id, which is why kWriters
    // lists its ufid slot as 1.
    call(vnf_slwrite_, {&mode, &ufid_, data.data(), &nx, &w.ny, &w.nz, const_cast<float*>(g),
                        &iatype, sp.data(), t[0].data(), t[1].data(), t[2].data(), t[3].data(),
                        t[4].data(), t[5].data(), &one_d, &w.ier, &len});
    return w;
  }
  struct Uniform {
    float x0, dx, y0, dy, z0, dz;
  };
  // Origins and steps of the UF1 or UF3 dataset at den, through the workers.
  Uniform uniform(int32_t den, int32_t type) {
    int32_t cap = 64, ia, nb, nx, ny, nz, sp[5], gexp, loc, cnt, dexp, ier = -9;
    float data[64];
    Uniform u{0, 0, 0, 0, 0, 0};
    char tl[16], cm[64], l[4][16];
    if (type == 2) {
      // The four trailing lengths are those of tl, cm, l[0] and l[3], matching the buffer sizes
      // 16, 64, 16, 16.
      vnf_ruf1_(&ufid_, &den, &cap, &cap, &ia, tl, cm, &nb, &nx, sp, &u.x0, &u.dx, &gexp, l[0],
                l[3], &loc, data, &dexp, &ier, 16, 64, 16, 16);
    } else {
      vnf_ruf3_(&ufid_, &den, &cap, &cap, &ia, tl, cm, &nb, &nx, &ny, &nz, sp, &u.x0, &u.dx, &u.y0,
                &u.dy, &u.z0, &u.dz, &gexp, l[0], l[1], l[2], l[3], &loc, &cnt, data, &dexp, &ier,
                16, 64, 16, 16, 16, 16);
    }
    EXPECT_EQ(ier, 0);
    return u;
  }
};

TEST_F(Writers, WriteChoosesTheDatasetType) {
  // type is the dataset type expected from type_of. u, when present, gives the origins and steps a
  // uniform reader must return.
  struct Case {
    const char* what;
    int32_t mode, one_d, nx, ny, nz;
    std::vector<float> g;
    int32_t type;
    std::optional<Uniform> u;
  };
  // Grids are packed as x, then y, then z. For example, {0,1,5,7,1,2,3} is x 0,1 (step 1), y 5,7
  // (step 2) and z 1,2,3 (step 1). Uneven or descending values make the dataset non-uniform (type
  // 3).
  const std::vector<Case> cases{
      {"uniform x, one-dimensional",
       3,
       1,
       4,
       5,
       6,
       {0, 0.5f, 1, 1.5f},
       2,
       Uniform{0, 0.5f, 0, 0, 0, 0}},
      {"all three uniform", 3, 0, 2, 2, 3, {0, 1, 5, 7, 1, 2, 3}, 1, Uniform{0, 1, 5, 2, 1, 1}},
      {"uneven z", 3, 0, 2, 2, 3, {0, 1, 5, 7, 0, 1, 3}, 3, std::nullopt},
      {"within 2^-22 of uniform", 3, 1, 4, 1, 1, {0, 1, 2, 3.00002f}, 2, std::nullopt},
      {"beyond 2^-22 of uniform", 3, 1, 4, 1, 1, {0, 1, 2, 3.00004f}, 3, std::nullopt},
      {"descending", 3, 1, 3, 1, 1, {3, 2, 1}, 3, std::nullopt},
      {"a single x point", 3, 1, 1, 1, 1, {4}, 2, Uniform{4, 1, 0, 0, 0, 0}},
      {"mode 2 reads no grid", 2, 0, 2, 3, 2, {}, 1, Uniform{0, 1, 0, 1, 0, 1}},
  };
  // Each case adds one dataset, so den tracks the number of the one just written.
  int32_t den = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Written w = write(c.mode, c.one_d, c.nx, c.ny, c.nz, c.g.empty() ? nullptr : c.g.data());
    ASSERT_EQ(w.ier, 0);
    ++den;
    EXPECT_EQ(type_of(den), c.type);
    if (c.u) {
      const Uniform u = uniform(den, c.type);
      EXPECT_FLOAT_EQ(u.x0, c.u->x0);
      EXPECT_FLOAT_EQ(u.dx, c.u->dx);
      EXPECT_FLOAT_EQ(u.y0, c.u->y0);
      EXPECT_FLOAT_EQ(u.dy, c.u->dy);
      EXPECT_FLOAT_EQ(u.z0, c.u->z0);
      EXPECT_FLOAT_EQ(u.dz, c.u->dz);
    }
  }
  // None of the cases should log a message.
  EXPECT_TRUE(lines().empty());
}

// A one-dimensional dataset on a non-uniform x: ny and nz become 1 and the
// y and z grids are one zero point each, but the caller's grid array, which
// holds only the x values, is never written past them.
TEST_F(Writers, OneDimensionalNonUniformLeavesTheGridAlone) {
  // Three x values, then two -7 sentinels that must survive the write.
  std::array<float, 5> g{0, 1, 3, -7, -7};
  const Written w = write(3, 1, 3, 4, 5, g.data());
  ASSERT_EQ(w.ier, 0);
  EXPECT_EQ(w.ny, 1);
  EXPECT_EQ(w.nz, 1);
  EXPECT_FLOAT_EQ(g[3], -7.0f);
  EXPECT_FLOAT_EQ(g[4], -7.0f);
  ASSERT_EQ(type_of(1), 3);
  int32_t den = 1, bcap = 1, gcap = 4, dcap = 4, ia, nb, nx, ny, nz, sp[5], gexp, xl, yl, zl, loc,
          cnt, dexp, ier = -9;
  // yc and zc are filled with 9, so the zeros checked below must come from the reader.
  float xc[4], yc[4] = {9, 9, 9, 9}, zc[4] = {9, 9, 9, 9}, data[4];
  char tl[16], cm[64], l[4][16];
  vnf_rnf3_(&ufid_, &den, &bcap, &gcap, &gcap, &gcap, &dcap, &ia, tl, cm, &nb, &nx, &ny, &nz, sp,
            xc, yc, zc, &gexp, l[0], l[1], l[2], l[3], &xl, &yl, &zl, &loc, &cnt, data, &dexp, &ier,
            16, 64, 16, 16, 16, 16);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(nx, 3);
  EXPECT_EQ(ny, 1);
  EXPECT_FLOAT_EQ(xc[2], 3.0f);
  EXPECT_FLOAT_EQ(yc[0], 0.0f);
  EXPECT_FLOAT_EQ(zc[0], 0.0f);
  EXPECT_FLOAT_EQ(data[2], 2.0f);
}

// One row per writer form: the argument count, the argv slots of the file id and of ier, the name
// used in messages, and the ier expected for a bad file id.
struct WriterRow {
  EntryFn entry;
  int argc;
  int ufid_slot, ier_slot;
  const char* name;
  int32_t bad_ufid;
};

// ier is usually at argc-3. The uniform 3D form (29 arguments) and the vertex/MxN forms place it
// earlier. A bad id gives -2 in most rows, and 1 for the vertex, uniform and MxN forms.
const WriterRow kWriters[] = {
    {vnf_slwifl_, 12, 0, 10, "WR_IFL", -2}, {vnf_slwnf3_, 28, 0, 25, "WNF3", -2},
    {vnf_slwnf3_, 30, 0, 27, "WNV3", -2},   {vnf_slwng3_, 28, 0, 25, "WNG3", -2},
    {vnf_slwni3_, 32, 0, 29, "WNI3", -2},   {vnf_slwvtx_, 17, 0, 13, "WVTX", 1},
    {vnf_slwf1_, 16, 0, 11, "WF1", -2},     {vnf_slwrite_, 18, 1, 16, "WRITE", -2},
    {vnf_slwstr_, 28, 0, 25, "WNF3", -2},   {vnf_slwstr_, 30, 0, 27, "WNV3", -2},
    {vnf_slwstr_, 29, 0, 25, "WUF3", 1},    {vnf_slwstr_, 17, 0, 14, "WNGD", 1},
    {vnf_slwstr_, 16, 0, 13, "WVTX", 1},    {vnf_slwstr_, 18, 0, 13, "WVTX", 1},
};

TEST_F(Writers, RefusalsOfEveryWriter) {
  for (const WriterRow& r : kWriters) {
    SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.argc));
    // Every argument slot is built by ZeroSlots. Only the file id and ier slots are set below.
    ZeroSlots s(r.argc);
    s.at(r.ufid_slot) = 9;
    // 77 is a sentinel: a writer that leaves ier alone fails the check against bad_ufid.
    s.at(r.ier_slot) = 77;
    // Resets the recorded output, so lines() holds only this writer's messages.
    idl_recorder::clear();
    r.entry(r.argc, s.argv.data());
    EXPECT_EQ(s.at(r.ier_slot), r.bad_ufid);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "VNF_" + std::string(r.name) + ":    9 is not a valid file id.",
                           "          Use SHOWVNF to see opened files and file ids."}));
  }
  // None of the refused writes may create a dataset.
  EXPECT_EQ(dataset_count(), 0);
  // After vnf_end_, the second pass expects every writer to report that no files are open and to
  // set ier to -1.
  vnf_end_(0, nullptr);
  for (const WriterRow& r : kWriters) {
    ZeroSlots s(r.argc);
    idl_recorder::clear();
    r.entry(r.argc, s.argv.data());
    EXPECT_EQ(s.at(r.ier_slot), -1) << r.name;
    const std::string line =
        std::string(r.name) == "WF1"
            ? "VNF_WF1: ** Write is not possible.  No VNF files are open! **"
            : "VNF_" + std::string(r.name) + ": Write is not possible.  No VNF files are open!";
    EXPECT_EQ(lines(), std::vector<std::string>{line});
  }
}

// A plain test without the file fixture. A wrong argument count should give a single message
// naming that count.
TEST(WriterEntries, WrongCountsTouchNothing) {
  const std::vector<std::pair<EntryFn, int>> calls{
      {vnf_slwrite_, 17}, {vnf_slwf1_, 15},  {vnf_slwifl_, 13}, {vnf_slwnf3_, 29},
      {vnf_slwng3_, 29},  {vnf_slwni3_, 31}, {vnf_slwvtx_, 16}, {vnf_slwstr_, 19}};
  const std::vector<std::string> want{
      "VNF_SLWRITE: Number of parameters =  17",     "VNF_SLWF1: Number of parameters =  15",
      "VNF_SLWIFL: Number of parameters =  13",      "VNF_SLWNF3: Number of parameters =  29",
      "VNF_SLWNG3: Number of parameters =  29",      "VNF_SLWNI3: Number of parameters =  31",
      "VNF_SLWVTX: Wrong number of parameters:  16", "VNF_SLWSTR: Number of parameters =  19"};
  for (size_t i = 0; i < calls.size(); ++i) {
    idl_recorder::clear();
    calls[i].first(calls[i].second, nullptr);  // argv is never read
    EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{want[i]});
  }
}

TEST_F(Writers, FailingLibraryWriterLeavesNoDataset) {
  // An NF3 block whose DO-list has increment 0.
  int32_t ia = 0, nblk = 1, lo = 1, one = 1, ier = -9, w = kW, cw = 64;
  // The DO-list triplet {1,1,0} has increment 0, so the library writer refuses it.
  int32_t sp[5] = {}, bad[3] = {1, 1, 0}, ok[3] = {1, 1, 1};
  float g[1] = {0}, data[1] = {1};
  std::string tl = fstr::padded("", kW), cm = fstr::padded("", 64), lab = fstr::padded("l", kW);
  call(vnf_slwnf3_,
       {&ufid_,     &ia,        tl.data(),  cm.data(), &nblk, sp,   g,    g,   g,    lab.data(),
        lab.data(), lab.data(), lab.data(), &one,      &one,  &one, &one, &lo, &one, &one,
        &one,       bad,        ok,         ok,        data,  &ier, &w,   &cw});
  EXPECT_EQ(ier, 1);  // "Illegal DO-List"
  EXPECT_EQ(lines(), std::vector<std::string>{"VNF_WNF3: Uniform array not writen, error =    1"});
  // An MxN grid whose data leading dimension is below the product of dims.
  int32_t m = 2, n = 1, dims[2] = {4, 5}, ld = 19, nsp = 0;
  std::vector<float> grids(9), gdata(20);
  std::string ax = texts({"u", "v"}, kW), at = texts({"w"}, kW);
  idl_recorder::clear();
  call(vnf_slwstr_, {&ufid_, &ia, tl.data(), cm.data(), &m, &n, dims, &ld, &nsp, sp, ax.data(),
                     at.data(), grids.data(), gdata.data(), &ier, &w, &cw});
  EXPECT_EQ(ier, 1);  // "Vector dimension too small"
  EXPECT_EQ(lines(), std::vector<std::string>{"VNF_WNGD: Uniform array not writen, error =    1"});
  // Neither failed write may leave a dataset behind.
  EXPECT_EQ(dataset_count(), 0);
}

// More blocks than the scratch has labels: the label conversion lowers the
// caller's block count to 512 before the write.
TEST_F(Writers, BlockCountAboveTheScratchIsLowered) {
  constexpr int32_t kBlocks = 600;
  int32_t ia = 0, nblk = kBlocks, lo = 1, ier = -9, w = kW, cw = 64;
  // Five spares and three DO-list values per block, with all extents and offsets set to 1. All 600
  // labels are filled with 'L'.
  std::vector<int32_t> sp(5 * kBlocks), ones(3 * kBlocks, 1);
  float g[1] = {0}, data[1] = {1};
  std::string tl = fstr::padded("", kW), cm = fstr::padded("many", 64);
  std::string lab(kBlocks * kW, 'L');
  call(vnf_slwnf3_,
       {&ufid_,      &ia,         tl.data(),   cm.data(),  &nblk,       sp.data(),   g,
        g,           g,           lab.data(),  lab.data(), lab.data(),  lab.data(),  ones.data(),
        ones.data(), ones.data(), ones.data(), &lo,        ones.data(), ones.data(), ones.data(),
        ones.data(), ones.data(), ones.data(), data,       &ier,        &w,          &cw});
  // The writer lowers the caller's own nblk variable to 512.
  EXPECT_EQ(nblk, 512);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(lines(),
            std::vector<std::string>{"BYTARR2CHAR: Present version can only write512 values"});
  // Read back: 512 blocks of one point each (per-block outputs share one array).
  int32_t den = 1, bcap = 512, nb = 0;
  // per stands in for every per-block output and is overwritten by each; only nb is checked.
  std::vector<int32_t> rsp(5 * 512), per(512);
  std::vector<float> xc(512), yc(512), zc(512), rd(512);
  std::vector<char> labels(512 * 16);
  char rtl[16], rcm[64];
  vnf_rnf3_(&ufid_, &den, &bcap, &bcap, &bcap, &bcap, &bcap, &ia, rtl, rcm, &nb, per.data(),
            per.data(), per.data(), rsp.data(), xc.data(), yc.data(), zc.data(), per.data(),
            labels.data(), labels.data(), labels.data(), labels.data(), per.data(), per.data(),
            per.data(), per.data(), per.data(), rd.data(), per.data(), &ier, 16, 64, 16, 16, 16,
            16);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(nb, 512);
}

}  // namespace
}  // namespace idl_datasets
