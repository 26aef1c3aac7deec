// Reading datasets for IDL: vnf_read, read_arrays and get_dset, with the
// exact lines IDL is sent.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "idl_recorder.h"
#include "platform/fio/fstring.h"
#include "srclib/vnf/vnf_data.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

extern "C" {
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
void vnf_end_(int, void**);
void read_arrays_(float* data, float* grid);
void get_dset_(const int32_t* ufid, const int32_t* plen, const char* pattern, int32_t* count,
               int32_t* hits, const int32_t* max_hits, size_t pattern_len);
void vnf_slread_(int argc, void** argv);
}

namespace {

std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}

struct ReadResult {
  int32_t dataset, block, iatype = -9, type = -9, spare[5], nblk = -9, sizes[4], ndim = -9,
                          natt = -9, nvert = -9, status = -9;
  std::string strings[14];
  std::vector<std::string> lines;
};

// Calls vnf_slread as IDL does: 29 arguments, strings as byte arrays.
ReadResult read(int32_t dataset, int32_t block = 1, const std::string& search = "",
                int32_t ufid = 0) {
  ReadResult r;
  r.dataset = dataset;
  r.block = block;
  int32_t search_len = 60, string_len = 96;
  std::string sbytes = pad(search, 60);
  std::vector<std::string> bytes(14, std::string(96, '#'));
  void* argv[29];
  argv[0] = &ufid, argv[1] = &r.dataset, argv[2] = &r.block, argv[3] = sbytes.data();
  for (int i = 0; i < 14; ++i) argv[4 + i] = bytes[static_cast<size_t>(i)].data();
  argv[18] = &r.iatype, argv[19] = &r.type, argv[20] = r.spare, argv[21] = &r.nblk,
  argv[22] = r.sizes;
  argv[23] = &r.ndim, argv[24] = &r.natt, argv[25] = &r.nvert, argv[26] = &r.status;
  argv[27] = &search_len, argv[28] = &string_len;
  idl_recorder::clear();
  vnf_slread_(29, argv);
  for (int i = 0; i < 14; ++i)
    r.strings[i] = std::string(fstr::trim_right(bytes[static_cast<size_t>(i)]));
  r.lines = idl_recorder::texts();
  return r;
}

class ReadForIdl : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("rd-" + std::to_string(getpid()) + ".vnf"))
                .string();
    std::filesystem::remove(path_);
    std::string n = pad(path_, 256);
    int32_t st = 0, zero = 0, full = -6, ier = 0;
    vnsfpr_(&zero, &full, &ier);
    vnf_create_(n.data(), &ufid_, &st, n.size());
    ASSERT_EQ(st, 0);
    int32_t pos = 0;
    fid_ = vngfid_(&pos, &ier);
  }
  void TearDown() override {
    vnf_end_(0, nullptr);
    std::filesystem::remove(path_);
  }
  void write_uf1(const std::string& comment, float x0 = 2.0f, float dx = 0.5f) {
    float data[3] = {1, 2, 3};
    int32_t iatype = 4, nblk = 1, sp[5] = {9, 8, 7, 6, 5}, ioff = 1, lo = 1, hi = 3,
            il[3] = {1, 3, 1}, ier = 0;
    std::string tl = pad("line", 16), cm = pad(comment, 64), xl = pad("time", 16),
                bl = pad("volts", 16);
    vnwuf1_(&fid_, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, xl.data(), bl.data(), &ioff,
            &lo, &hi, il, data, &ier, 16, 64, 16, 16);
    ASSERT_EQ(ier, 0);
  }
  void write_nf3_two_blocks() {
    std::vector<float> xc = {0, 1, 2, 10, 11}, yc = {0, 1, 5, 6, 7}, zc = {3, 4};
    std::vector<float> data(13);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    int32_t iatype = 0, nblk = 2, ispare[10] = {}, lo = 1, ier = 0;
    int32_t ioffx[2] = {1, 3}, ioffy[2] = {1, 3}, ioffz[2] = {1, 2}, ioff[2] = {1, 5};
    int32_t hi1[2] = {2, 3}, hi2[2] = {2, 3}, hi3[2] = {1, 1};
    int32_t il[6] = {1, 2, 1, 1, 3, 1}, jl[6] = {1, 2, 1, 1, 3, 1}, kl[6] = {1, 1, 1, 1, 1, 1};
    std::string tl = pad("", 16), cm = pad("two blocks", 64),
                lab = pad("first", 16) + pad("second", 16);
    vnwnf3_(&fid_, &iatype, tl.data(), cm.data(), &nblk, ispare, xc.data(), yc.data(), zc.data(),
            lab.data(), lab.data(), lab.data(), lab.data(), ioffx, ioffy, ioffz, ioff, &lo, hi1,
            hi2, hi3, il, jl, kl, data.data(), &ier, 16, 64, 16, 16, 16, 16);
    ASSERT_EQ(ier, 0);
  }
  std::string path_;
  int32_t ufid_ = 0, fid_ = 0;
};

TEST_F(ReadForIdl, Uf1HeaderSizesLabelsAndGrid) {
  write_uf1("first");
  write_uf1("second");
  ReadResult r = read(1);
  ASSERT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines[0]);
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.iatype, 4);
  EXPECT_EQ(r.nblk, 1);
  EXPECT_EQ(r.sizes[0], 3);
  EXPECT_EQ(r.sizes[1], 1);
  EXPECT_EQ(r.ndim, 1);
  EXPECT_EQ(r.spare[0], 9);
  EXPECT_EQ(r.strings[0], "line");
  EXPECT_EQ(r.strings[1], "first");
  EXPECT_EQ(r.strings[2], "volts");
  EXPECT_EQ(r.strings[3], "time");
  EXPECT_EQ(r.strings[13], path_);
  float data[3], grid[3];
  read_arrays_(data, grid);
  EXPECT_FLOAT_EQ(grid[0], 2.0f);
  EXPECT_FLOAT_EQ(grid[1], 2.5f);
  EXPECT_FLOAT_EQ(grid[2], 3.0f);
  EXPECT_FLOAT_EQ(data[2], 3.0f);
  int32_t ier = 0, access, count, den;
  char name[64];
  vngfin_(&fid_, &access, name, &count, &den, &ier, 64);
  EXPECT_EQ(den, 2);  // moved to the next dataset
  r = read(2);
  vngfin_(&fid_, &access, name, &count, &den, &ier, 64);
  EXPECT_EQ(den, 2);  // the last stays current
}

TEST_F(ReadForIdl, SecondBlockAndBlockOutOfRange) {
  write_nf3_two_blocks();
  ReadResult r = read(1, 2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nblk, 2);
  EXPECT_EQ(r.sizes[0], 3);
  EXPECT_EQ(r.strings[2], "second");
  float data[9], grid[7];
  read_arrays_(data, grid);
  EXPECT_FLOAT_EQ(data[0], 4.0f);
  EXPECT_FLOAT_EQ(data[8], 12.0f);
  EXPECT_FLOAT_EQ(grid[0], 2.0f);  // x of block 2
  EXPECT_FLOAT_EQ(grid[3], 5.0f);  // then y
  EXPECT_FLOAT_EQ(grid[6], 4.0f);  // then z
  r = read(1, 3);
  EXPECT_EQ(r.status, -6);
  EXPECT_EQ(r.lines,
            (std::vector<std::string>{"VNF_READ: Error reading dataset   1 of file " + path_,
                                      "VNF_READ: Cannot read block 3, only 2 blocks"}));
  // A failed read leaves nothing for read_arrays to hand out.
  float untouched[2] = {-1, -1};
  read_arrays_(untouched, untouched);
  EXPECT_FLOAT_EQ(untouched[0], -1.0f);
  r = read(1, 21);
  EXPECT_EQ(r.status, -6);
}

TEST_F(ReadForIdl, SearchAndRefusals) {
  write_uf1("alpha run");
  write_uf1("beta");
  write_uf1("gamma run");
  ReadResult r = read(0, 1, "beta");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.dataset, 2);
  EXPECT_EQ(r.strings[1], "beta");
  r = read(0, 1, "run");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.type, -9);  // nothing read
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_EQ(r.lines[0], "VNF_READ:  2 dataset comments contained the string- RUN");
  EXPECT_NE(r.lines[2].find("DIRECTORY LISTING"), std::string::npos);
  EXPECT_EQ(r.lines.size(), 3u + 7u);  // the table: title, header, two rows
  EXPECT_EQ(r.lines.back(), "      Please enter the correct dataset number");
  r = read(0, 1, "zeta");
  EXPECT_EQ(r.lines,
            std::vector<std::string>{"VNF_READ: No dataset comments contained the string- ZETA"});
  r = read(1, 1, "r");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines, std::vector<std::string>{"VNF_READ: No valid data for REREAD"});
  r = read(7);
  EXPECT_EQ(r.status, 0);  // reduced to the count
  EXPECT_EQ(r.dataset, 3);
  r = read(-4);
  EXPECT_EQ(r.status, -8);
  EXPECT_EQ(r.lines, std::vector<std::string>{
                         "VNF_READ: This file does not have   -4 datasets -- Maximum is    3"});
  int32_t plen = 3, count = -1, hits[4], maxh = 4;
  get_dset_(&ufid_, &plen, "run", &count, hits, &maxh, 3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(hits[1], 3);
}

TEST_F(ReadForIdl, EmptyFileAndNoFile) {
  ReadResult r = read(0);
  EXPECT_EQ(r.status, -8);
  EXPECT_EQ(r.lines, std::vector<std::string>{
                         "VNF_READ: This file does not have    0 datasets -- Maximum is    0"});
  vnf_end_(0, nullptr);
  r = read(1);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.lines,
            std::vector<std::string>{"VNF_READ: Read is not possible.  No VNF files are open."});
}

// A user file id whose slot has no open file behind it: the file library
// cannot describe the file.  And the refusals of the dataset search.
TEST_F(ReadForIdl, IdsThatNameNoOpenFile) {
  tivlo::vnf_data().ufid[20] = 77;
  ReadResult r = read(1, 1, "", 77);
  tivlo::vnf_data().ufid[20] = 0;
  EXPECT_EQ(r.status, -3);
  EXPECT_EQ(r.lines, std::vector<std::string>{"VNF_READ: Error in VNGFIN =   2"});

  int32_t bad = 99, plen = 3, count = -1, hits[4], maxh = 4;
  idl_recorder::clear();
  get_dset_(&bad, &plen, "run", &count, hits, &maxh, 3);
  EXPECT_EQ(count, 0);
  vnf_end_(0, nullptr);
  get_dset_(&ufid_, &plen, "run", &count, hits, &maxh, 3);
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{
                "GET_DSET:    99 is not a valid file id.  Please enter the desired file id.",
                " Enter SHOWVNF to see available files",
                "GET_DSET: No VNF files are opened; cannot do a dataset search"}));
}

TEST_F(ReadForIdl, VertexListsAndMxNGrids) {
  int32_t iatype = 0, ndim = 2, natt = 2, nvert = 3, sp[5] = {}, ld = 3, ier = 0;
  float coords[6] = {0, 1, 2, 3, 4, 5}, atts[6] = {10, 11, 12, 20, 21, 22};
  std::string tl = pad("", 16), cm = pad("vertices", 64), cl = pad("x", 16) + pad("y", 16),
              al = pad("p", 16) + pad("q", 16);
  vnwvtx_(&fid_, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, cl.data(), al.data(), &ld,
          coords, atts, &ier, 16, 64, 16, 16);
  int32_t m = 2, n = 1, dims[2] = {2, 3}, dld = 6, nsp = 0;
  float grids[5] = {0, 1, 5, 6, 7}, data[6] = {1, 2, 3, 4, 5, 6};
  std::string ax = pad("u", 16) + pad("v", 16), at = pad("w", 16);
  vnwngd_(&fid_, &iatype, tl.data(), cm.data(), &m, &n, dims, &dld, &nsp, sp, ax.data(), at.data(),
          grids, data, &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  ReadResult r = read(1);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.ndim, 2);
  EXPECT_EQ(r.natt, 2);
  EXPECT_EQ(r.nvert, 3);
  EXPECT_EQ(r.sizes[0], 3);
  EXPECT_EQ(r.sizes[2], 0);
  EXPECT_EQ(r.strings[4], "y");
  EXPECT_EQ(r.strings[8], "q");
  float d[6], g[6];
  read_arrays_(d, g);
  EXPECT_FLOAT_EQ(d[3], 20.0f);  // attribute 2 follows attribute 1
  EXPECT_FLOAT_EQ(g[5], 5.0f);
  r = read(2);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.sizes[1], 3);
  EXPECT_EQ(r.nvert, 2);
  read_arrays_(d, g);
  EXPECT_FLOAT_EQ(d[5], 6.0f);
  EXPECT_FLOAT_EQ(g[4], 7.0f);
}

// A file of one dataset of each grid type, written by the library, whose
// stored sizes the tests then patch: the readers take sizes as they stand,
// so vnf_read must hold them against the arrays really stored.
class DamagedSizes : public ::testing::Test {
 protected:
  enum Den { kUf3 = 1, kUf1, kNf3, kNv3, kNg3, kIfl };

  void SetUp() override {
    good_ = (std::filesystem::temp_directory_path() / ("sz-" + std::to_string(getpid()) + ".vnf"))
                .string();
    bad_ = good_ + ".bad";
    int32_t ier = 0, zero = 0, full = -6, create = 1, count = 0;
    vnsfpr_(&zero, &full, &ier);
    std::filesystem::remove(good_);
    int32_t fid = vnuopn_(good_.data(), &create, &ier, &count, good_.size());
    ASSERT_EQ(ier, 0);
    const std::string tl = pad("t", 16), lab = pad("L", 16);
    int32_t ia = 0, one = 1, lo = 1, sp[5] = {}, off = 1;
    {  // UF3 2x3x2
      std::vector<float> d(12, 1.0f);
      float o = 0, st = 1;
      int32_t h1 = 2, h2 = 3, h3 = 2, il[3] = {1, 2, 1}, jl[3] = {1, 3, 1}, kl[3] = {1, 2, 1};
      std::string cm = pad("uf3", 64);
      vnwuf3_(&fid, &ia, tl.data(), cm.data(), &one, sp, &o, &st, &o, &st, &o, &st, lab.data(),
              lab.data(), lab.data(), lab.data(), &off, &lo, &h1, &h2, &h3, il, jl, kl, d.data(),
              &ier, 16, 64, 16, 16, 16, 16);
    }
    {  // UF1 of 3
      float d[3] = {1, 2, 3}, o = 2, st = 0.5f;
      int32_t h = 3, il[3] = {1, 3, 1};
      std::string cm = pad("uf1", 64);
      vnwuf1_(&fid, &ia, tl.data(), cm.data(), &one, sp, &o, &st, lab.data(), lab.data(), &off, &lo,
              &h, il, d, &ier, 16, 64, 16, 16);
    }
    {  // NF3 and NV3 2x2x1
      float xc[2] = {0, 3}, yc[2] = {0, 4}, zc[1] = {7}, d[4] = {1, 2, 3, 4};
      int32_t h1 = 2, h2 = 2, h3 = 1, il[3] = {1, 2, 1}, kl[3] = {1, 1, 1};
      std::string cm = pad("nf3", 64);
      vnwnf3_(&fid, &ia, tl.data(), cm.data(), &one, sp, xc, yc, zc, lab.data(), lab.data(),
              lab.data(), lab.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl, d,
              &ier, 16, 64, 16, 16, 16, 16);
      cm = pad("nv3", 64);
      vnwnv3_(&fid, &ia, tl.data(), cm.data(), &one, sp, xc, yc, zc, lab.data(), lab.data(),
              lab.data(), lab.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl, d, d,
              d, &ier, 16, 64, 16, 16, 16, 16);
    }
    {  // NG3 2x3x1
      float xc[2] = {0, 1}, yc[3] = {2, 3, 4}, zc[1] = {5};
      int32_t ld = 2, nsp = 2, spv[2] = {42, 43}, h1 = 2, h2 = 3, h3 = 1, il[3] = {1, 2, 1},
              jl[3] = {1, 3, 1}, kl[3] = {1, 1, 1};
      std::string cm = pad("ng3", 64);
      vnwng3_(&fid, &ia, tl.data(), cm.data(), &one, &ld, &nsp, spv, xc, yc, zc, lab.data(),
              lab.data(), lab.data(), lab.data(), &off, &off, &off, &lo, &h1, &h2, &h3, il, jl, kl,
              &ier, 16, 64, 16, 16, 16, 16);
    }
    {  // IFL: integers 5 6 7, floats 1.5 2.5, array 9 8
      int32_t nint = 3, nflt = 2, narr = 2, ints[3] = {5, 6, 7};
      float flts[2] = {1.5f, 2.5f}, arr[2] = {9, 8};
      std::string cm = pad("ifl", 64);
      vnwifl_(&fid, &ia, tl.data(), cm.data(), &nint, &nflt, &narr, ints, flts, arr, &ier, 16, 64);
    }
    ASSERT_EQ(ier, 0);
    vnucls_(&fid, &ier);
    // Where each dataset's sizes start: the word after IPNBLK (for IFL, the
    // float count, then the integer list's count).
    int32_t read = 0;
    fid = vnuopn_(good_.data(), &read, &ier, &count, good_.size());
    ASSERT_EQ(count, 6);
    for (int32_t den = 1; den <= 6; ++den) {
      int32_t address, type, iatype, version, length, rfu, tc, tlost, cc, clost;
      char t[16], c[64];
      vnsdsp_(&fid, &den, &ier);
      vnrhed_(&fid, &address, &type, &iatype, &version, &length, &rfu, t, &tc, &tlost, c, &cc,
              &clost, &ier, 16, 64);
      sizes_at_[den] = vnutel_(&fid, &ier) + 1;
    }
    ASSERT_EQ(ier, 0);
    vnucls_(&fid, &ier);
  }
  void TearDown() override {
    vnf_end_(0, nullptr);
    std::filesystem::remove(good_);
    std::filesystem::remove(bad_);
  }
  // Copies the good file with size `axis` (0-based) of dataset `den` made
  // `value`, as three big-endian words of a long integer.
  void patch(int32_t den, int axis, int32_t value) {
    std::filesystem::copy_file(good_, bad_, std::filesystem::copy_options::overwrite_existing);
    patch_long(bad_, sizes_at_[den] + 3 * axis, value);
  }
  // Writes `words` at word address `at` of `path`.
  static void patch_words(const std::string& path, int64_t at, std::span<const int32_t> words) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(2 * at);
    for (int32_t w : words) {
      const char be[2] = {static_cast<char>((w >> 8) & 0xff), static_cast<char>(w & 0xff)};
      f.write(be, 2);
    }
  }
  static void patch_long(const std::string& path, int64_t at, int32_t value) {
    int32_t words[3], ier = 0;
    vnul2i_(&value, words, &ier);
    ASSERT_EQ(ier, 0);
    patch_words(path, at, words);
  }
  // Word address and count of the data array of UF3 dataset `den` of `path`.
  static std::pair<int32_t, int32_t> uf3_data_array(const std::string& path, int32_t den) {
    int32_t ier = 0, for_reading = 0, count = 0, zero = 0, one = 1, mode = 1, ia, nblk, nx, ny, nz,
            spare[5], gexp, loc = 0, cnt = 0, dexp;
    float x0, dx, y0, dy, z0, dz, unused;
    char t[16], c[64], l[4][16];
    int32_t fid = vnuopn_(path.data(), &for_reading, &ier, &count, path.size());
    vnsdsp_(&fid, &den, &ier);
    vnruf3_(&fid, &mode, &zero, &one, &one, &ia, t, c, &nblk, &nx, &ny, &nz, spare, &x0, &dx, &y0,
            &dy, &z0, &dz, &gexp, l[0], l[1], l[2], l[3], &loc, &cnt, &unused, &dexp, &ier, 16, 64,
            16, 16, 16, 16);
    if (ier != 0) loc = cnt = -1;
    vnucls_(&fid, &ier);
    return {loc, cnt};
  }
  void open(const std::string& path) {
    std::string n = pad(path, 256);
    int32_t ufid = 0, count = 0, st = 0;
    vnf_open_(n.data(), &ufid, &count, &st, n.size());
    ASSERT_EQ(st, 0);
  }
  std::string good_, bad_;
  int32_t sizes_at_[7] = {};
};

TEST_F(DamagedSizes, TheGoodFileReadsInFull) {
  open(good_);
  const int32_t want[7][3] = {{}, {2, 3, 2}, {3, 1, 1}, {2, 2, 1}, {2, 2, 1}, {2, 3, 1}, {3, 2, 2}};
  for (int32_t den = 1; den <= 6; ++den) {
    ReadResult r = read(den);
    ASSERT_EQ(r.status, 0) << den;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.sizes[k], want[den][k]) << den;
  }
}

// What vnf_read and read_arrays hand out for each type of the good file:
// block count, dimension count (left as it was for NG3 and IFL), how many
// label strings are set, and the data and grid arrays.
TEST_F(DamagedSizes, EachTypeHandsOutItsCountsLabelsAndArrays) {
  open(good_);
  struct Want {
    int32_t type, ndim;
    int labels;  // strings 2.. set by the read; the rest come back untouched
    std::vector<float> data, grid;
  };
  float ints[3];
  const int32_t ifl_ints[3] = {5, 6, 7};
  std::memcpy(ints, ifl_ints, sizeof ints);
  const int32_t ng3_sizes[3] = {2, 3, 1};
  float ng3[3];
  std::memcpy(ng3, ng3_sizes, sizeof ng3);
  const Want want[7] = {
      {},
      {1, 3, 4, std::vector<float>(12, 1.0f), {0, 1, 0, 1, 2, 0, 1}},
      {2, 1, 2, {1, 2, 3}, {2, 2.5f, 3}},
      {3, 3, 4, {1, 2, 3, 4}, {0, 3, 0, 4, 7}},
      {4, 3, 4, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, {0, 3, 0, 4, 7}},
      {8, -9, 4, {ng3[0], ng3[1], ng3[2]}, {0, 1, 2, 3, 4, 5}},
      {6, -9, 0, {ints[0], ints[1], ints[2]}, {1.5f, 2.5f, 9, 8}},
  };
  const std::string untouched(96, '#');
  for (int32_t den = 1; den <= 6; ++den) {
    SCOPED_TRACE(den);
    const Want& w = want[den];
    ReadResult r = read(den);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.type, w.type);
    EXPECT_EQ(r.nblk, 1);
    EXPECT_EQ(r.ndim, w.ndim);
    EXPECT_EQ(r.natt, 0);
    EXPECT_EQ(r.nvert, 0);
    for (int k = 2; k < 13; ++k) EXPECT_EQ(r.strings[k], k < 2 + w.labels ? "L" : untouched) << k;
    std::vector<float> data(w.data.size() + 1, -1.0f), grid(w.grid.size() + 1, -1.0f);
    read_arrays_(data.data(), grid.data());
    std::vector<float> want_data = w.data, want_grid = w.grid;
    want_data.push_back(-1.0f);  // nothing beyond the counts
    want_grid.push_back(-1.0f);
    EXPECT_EQ(std::memcmp(data.data(), want_data.data(), data.size() * sizeof(float)), 0);
    EXPECT_EQ(grid, want_grid);
  }
}

TEST_F(DamagedSizes, SizesTheStoredArraysDoNotHoldAreRefused) {
  struct Case {
    int32_t den;
    int axis;
    int32_t value;
  } cases[] = {
      {kUf1, 0, 200000},     // 800000 bytes out of a buffer of 480000
      {kNf3, 0, 100000},     // two x coordinates stored
      {kNv3, 0, 100000},     // the same with three components
      {kNg3, 2, 545259520},  // no data array to hold the sizes against
      {kUf3, 2, 545259520},  //
      {kUf1, 0, 2},          // fewer than stored: the rest would be lost unseen
      {kUf3, 0, 3},          // within the buffer, but past the 12 values stored
      {kNg3, 0, 3},          // one x coordinate more than stored
      {kNf3, 1, 1},          // a product the data no longer matches
      {kIfl, 1, -5},         // a negative integer count, read as an empty list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("dataset " + std::to_string(c.den) + " axis " + std::to_string(c.axis) + " size " +
                 std::to_string(c.value));
    patch(c.den, c.axis, c.value);
    open(bad_);
    ReadResult r = read(c.den);
    EXPECT_EQ(r.status, -6);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines[0], "VNF_READ: Error reading dataset" + std::string(3, ' ') +
                              std::to_string(c.den) + " of file " + bad_);
    EXPECT_EQ(r.type, -9);  // nothing handed out to size an array from
    float untouched[4] = {-1, -1, -1, -1};
    read_arrays_(untouched, untouched);
    EXPECT_FLOAT_EQ(untouched[0], -1.0f);
    // The other datasets of the file still read.
    const int32_t other = c.den == kUf3 ? kUf1 : kUf3;
    EXPECT_EQ(read(other).status, 0);
    vnf_end_(0, nullptr);
  }
}

// The array readers take any negative first word for the full-precision
// marker.  A reduced-precision array whose first word was made -5 reads as
// 250 full-precision values, while its count word still says 12, the
// product of the stored sizes.  The sizes handed out would make the
// caller's array 12 values long: the dataset must be refused, never read
// as 250.
TEST_F(DamagedSizes, ArrayReadAsAnotherCountThanItsSizesIsRefused) {
  int32_t ier = 0, zero = 0, reduced = -3, create = 1, count = 0;
  vnsfpr_(&zero, &reduced, &ier);
  std::filesystem::remove(bad_);
  int32_t fid = vnuopn_(bad_.data(), &create, &ier, &count, bad_.size());
  ASSERT_EQ(ier, 0);
  const std::string tl = pad("t", 16), lab = pad("L", 16), cm = pad("uf3", 64);
  std::vector<float> d(12, 1.0f);
  float o = 0, st = 1;
  int32_t ia = 0, one = 1, lo = 1, sp[5] = {}, off = 1, h1 = 2, h2 = 3, h3 = 2, il[3] = {1, 2, 1},
          jl[3] = {1, 3, 1}, kl[3] = {1, 2, 1};
  vnwuf3_(&fid, &ia, tl.data(), cm.data(), &one, sp, &o, &st, &o, &st, &o, &st, lab.data(),
          lab.data(), lab.data(), lab.data(), &off, &lo, &h1, &h2, &h3, il, jl, kl, d.data(), &ier,
          16, 64, 16, 16, 16, 16);
  // Enough words after the array for 250 two-word values.
  const std::vector<float> filler(600, 2.0f);
  const int32_t n = 600;
  vnwuf1_(&fid, &ia, tl.data(), cm.data(), &one, sp, &o, &st, lab.data(), lab.data(), &off, &lo, &n,
          std::array<int32_t, 3>{1, 600, 1}.data(), filler.data(), &ier, 16, 64, 16, 16);
  ASSERT_EQ(ier, 0);
  vnucls_(&fid, &ier);
  const auto [loc, cnt] = uf3_data_array(bad_, 1);
  ASSERT_EQ(cnt, 12);
  {
    std::ifstream f(bad_, std::ios::binary);
    f.seekg(2 * loc);
    char first[2];
    f.read(first, 2);
    ASSERT_GE(first[0], 0);  // a reduced-precision head: no marker
  }
  const int32_t marker_and_exponent[2] = {-5, 0};
  patch_words(bad_, loc, marker_and_exponent);
  patch_long(bad_, loc + 2, 250);
  open(bad_);
  ReadResult r = read(1);
  EXPECT_EQ(r.status, -6);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines[0], "VNF_READ: Error reading dataset   1 of file " + bad_);
  EXPECT_EQ(r.type, -9);
  EXPECT_EQ(read(2).status, 0);  // the dataset after it still reads
}

// An empty uniform grid (nx 0) whose other axes say 200000 and 2: the data
// agrees with the sizes, but the grid handed out would be 200002 values,
// longer than any array a uniform grid of stored data can have.
TEST_F(DamagedSizes, EmptyUniformGridWithAnAxisLongerThanAnyDataIsRefused) {
  const auto [loc, cnt] = uf3_data_array(good_, kUf3);
  ASSERT_EQ(cnt, 12);
  patch(kUf3, 0, 0);
  patch_long(bad_, sizes_at_[kUf3] + 3, 200000);
  patch_long(bad_, loc + 2, 0);  // the data array: -6, exponent, count
  open(bad_);
  ReadResult r = read(kUf3);
  EXPECT_EQ(r.status, -6);
  EXPECT_EQ(r.type, -9);
  vnf_end_(0, nullptr);
  // Within the longest array a block's data can hold, an empty grid reads.
  patch(kUf3, 0, 0);
  patch_long(bad_, sizes_at_[kUf3] + 3, 120000);
  patch_long(bad_, loc + 2, 0);
  open(bad_);
  r = read(kUf3);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.sizes[1], 120000);
}

// One bit of the UF3 frame's type word (1 -> 5) makes it a vertex list of
// the older layout, whose head the UF3 body's first words fill with
// 65,536 vertices: its single coordinate array holds far fewer values than
// that, so the reader refuses it rather than hand out the words the buffer
// kept from the dataset read before.
TEST_F(DamagedSizes, UniformGridReadAsAnOlderVertexListIsRefused) {
  std::filesystem::copy_file(good_, bad_, std::filesystem::copy_options::overwrite_existing);
  int32_t ier = 0, for_reading = 0, count = 0, den = kUf3, type = 0, ia = 0, length = 0,
          address = 0;
  char t[16], c[64];
  int32_t fid = vnuopn_(bad_.data(), &for_reading, &ier, &count, bad_.size());
  vndget_(&fid, &den, &type, &ia, &length, &address, t, c, &ier, 16, 64);
  vnucls_(&fid, &ier);
  ASSERT_EQ(ier, 0);
  ASSERT_EQ(type, 1);
  const int32_t vertex_list[1] = {5};
  patch_words(bad_, address + 4, vertex_list);  // -1, the length, then the type
  open(bad_);
  ASSERT_EQ(read(kUf1).status, 0);  // leaves its values in the buffer
  ReadResult r = read(kUf3);
  EXPECT_EQ(r.status, -6);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines[0], "VNF_READ: Error reading dataset   1 of file " + bad_);
  EXPECT_EQ(r.type, -9);
  float untouched[4] = {-1, -1, -1, -1};
  read_arrays_(untouched, untouched);
  EXPECT_FLOAT_EQ(untouched[0], -1.0f);
}

TEST(ReadEntry, WrongCountsChangeNothing) {
  idl_recorder::clear();
  vnf_slread_(28, nullptr);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"VNF_SLREAD: Number of parameters =  28"});
}

}  // namespace
