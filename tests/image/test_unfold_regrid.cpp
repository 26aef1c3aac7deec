// Image regridding: the response curves and their blends at the break
// points, binning in place, the write path's statuses and lines, and a
// dataset written through the IDL entry point read back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "platform/fio/fstring.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_image.h"
#include "vnf_state.h"

extern "C" {
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
void vnf_end_(int, void**);
}

namespace {

std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}

// One call of unfold_regrid with every argument in a heap array of the size
// the call needs, so AddressSanitizer sees any read past them.
struct Regrid {
  std::vector<float> img;
  int32_t nx = 1, ny = 1, kx = 1, ky = 1;
  std::vector<float> xgrid{0.5f, 2.0f}, ygrid{-1.25f, 0.75f};
  std::vector<float> vrange{0, 10}, vout{-100, 100};
  int32_t nbreak = 0;
  std::vector<float> vbreak, blend;
  int32_t nc[3] = {2, 2, 2};
  std::vector<double> c[3] = {{0, 1}, {0, 1}, {0, 1}};
  int32_t iexp = 0, iwrite = 0, ier = 0;
  std::string tlabel = pad("regrid", 256), comment = pad("unfolded", 2048);
  std::string labels[4] = {pad("x", 64), pad("y", 64), pad("z", 64), pad("b", 64)};

  void curve(int k, std::vector<double> coefficients) {
    nc[k] = static_cast<int32_t>(coefficients.size());
    c[k] = std::move(coefficients);
  }
  const double* coefficients(int k) const { return nc[k] > 0 ? c[k].data() : nullptr; }

  void run() {
    idl_recorder::clear();
    unfold_regrid_(img.data(), xgrid.data(), ygrid.data(), &nx, &ny, &kx, &ky, vrange.data(),
                   vout.data(), vbreak.empty() ? nullptr : vbreak.data(), &nbreak, &nc[0],
                   coefficients(0), &nc[1], coefficients(1), &nc[2], coefficients(2), &iexp,
                   &iwrite, blend.empty() ? nullptr : blend.data(), tlabel.data(), comment.data(),
                   labels[0].data(), labels[1].data(), labels[2].data(), labels[3].data(), &ier,
                   tlabel.size(), comment.size(), 64, 64, 64, 64);
  }
  // The pixels xs mapped as one row.
  std::vector<float> map(const std::vector<float>& xs) {
    img = xs;
    nx = static_cast<int32_t>(xs.size());
    ny = 1;
    run();
    return img;
  }
};

TEST(UnfoldRegrid, OneCurveInsideTheRangeOutsideValuesElsewhere) {
  Regrid r;
  r.vrange = {0, 4};
  r.vout = {-5, 50};
  r.curve(0, {1, 2, 0.5});
  EXPECT_EQ(r.map({-0.5f, 0, 1, 3, 3.5f, 4, 9}),
            (std::vector<float>{-5, 1, 3.5f, 11.5f, 14.125f, 50, 50}));
  // Exponentiation applies to the mapped values only.
  r.iexp = 1;
  EXPECT_EQ(r.map({-0.5f, 1, 4}), (std::vector<float>{-5, std::exp(3.5f), 50}));
}

TEST(UnfoldRegrid, CurvesAreEvaluatedInDoublePrecision) {
  // (x - 1)^2 at 1 + 2^-13: 2^-26 in double, 0 in single precision.
  Regrid r;
  r.curve(0, {1, -2, 1});
  EXPECT_EQ(r.map({1.0f + 0x1p-13f}), std::vector<float>{0x1p-26f});
}

TEST(UnfoldRegrid, OneBreakBlendsTheTwoLinesAroundIt) {
  // P1 = x, P2 = 2x + 1, break 5, width (5 - 0) x 0.2 = 1, half-gap 3.
  Regrid r;
  r.nbreak = 1;
  r.vbreak = {5};
  r.blend = {0.2f};
  r.curve(0, {0, 1});
  r.curve(1, {1, 2});
  EXPECT_EQ(r.map({-1, 3.9f, 4, 4.5f, 5, 5.5f, 6, 9.5f, 10}),
            (std::vector<float>{-100, 3.9f, 4, 6, 8, 10.5f, 13, 20, 100}));
  EXPECT_EQ(r.blend, std::vector<float>{0.2f});
}

TEST(UnfoldRegrid, TwoBreaksBlendEachPairAndMapTheTopOfTheRange) {
  // P1 = x, P2 = 2x + 1, P3 = 3x; breaks 4 and 8 in 0..12; blend(2) = 0
  // takes blend(1) = 0.25: both widths 1, half-gaps 2.5 and 3.5.
  Regrid r;
  r.nbreak = 2;
  r.vrange = {0, 12};
  r.vbreak = {4, 8};
  r.blend = {0.25f, 0};
  r.curve(0, {0, 1});
  r.curve(1, {1, 2});
  r.curve(2, {0, 3});
  EXPECT_EQ(r.map({-1, 3.5f, 4, 4.5f, 6, 7.5f, 8, 8.5f, 12, 12.5f}),
            (std::vector<float>{-100, 4.75f, 6.5f, 8.75f, 13, 17.75f, 20.5f, 23.75f, 36, 100}));
  EXPECT_EQ(r.blend, (std::vector<float>{0.25f, 0.25f}));
}

TEST(UnfoldRegrid, BlendFractionsReplacedInTheCallersArray) {
  struct Case {
    int32_t nbreak;
    std::vector<float> in, out;
  };
  const Case cases[] = {
      {1, {0}, {0.1f}},
      {1, {-0.2f}, {-0.2f}},
      {2, {0, 0}, {0.1f, 0.1f}},
      {2, {-1, 0.3f}, {0.1f, 0.3f}},
      {2, {0.25f, -1}, {0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    Regrid r;
    r.nbreak = c.nbreak;
    r.vbreak = std::vector<float>(static_cast<size_t>(c.nbreak), 5.0f);
    r.blend = c.in;
    r.map({1});
    EXPECT_EQ(r.blend, c.out) << c.nbreak << " " << c.in[0];
  }
}

TEST(UnfoldRegrid, BlendWidthsFromTheReplacedFractions) {
  // blend(1) = 0 reads 0.1: width 0.5 around the break at 5.
  Regrid r;
  r.nbreak = 1;
  r.vbreak = {5};
  r.blend = {0};
  r.curve(1, {1, 2});
  EXPECT_EQ(r.map({5.25f, 5.5f}), (std::vector<float>{10, 12}));
  // A negative fraction blends nothing.
  r.blend = {-0.2f};
  EXPECT_EQ(r.map({4.9f, 5}), (std::vector<float>{4.9f, 11}));
}

TEST(UnfoldRegrid, CountsOutsideTheirRangeReadNothingBeyondTheArrays) {
  Regrid r;
  r.vrange = {0, 12};
  r.curve(2, {0, 3});
  // A negative break count: curve 1 alone; vbreak and blend are not read.
  r.nbreak = -1;
  EXPECT_EQ(r.map({5, 12}), (std::vector<float>{5, 100}));
  // Three breaks: the first two, as with two.
  r.nbreak = 3;
  r.vbreak = {4, 8};
  r.blend = {0.25f, 0.25f};
  r.curve(1, {1, 2});
  EXPECT_EQ(r.map({6, 12}), (std::vector<float>{13, 36}));
  // A curve without coefficients is 0 and reads none.
  Regrid z;
  z.curve(0, {});
  EXPECT_EQ(z.map({3}), std::vector<float>{0});
  z.iexp = 1;
  EXPECT_EQ(z.map({3}), std::vector<float>{1});
  z.iexp = 0;
  z.nbreak = 1;
  z.vbreak = {5};
  z.blend = {0.2f};
  z.curve(0, {0, 1});
  z.curve(1, {});
  EXPECT_EQ(z.map({2, 7}), (std::vector<float>{2, 0}));
}

// A 10 x 4 image i + 100 j, identity response.
Regrid ten_by_four() {
  Regrid r;
  r.vrange = {-1, 1000};
  r.nx = 10;
  r.ny = 4;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 10; ++i) r.img.push_back(static_cast<float>(i + 100 * j));
  return r;
}

TEST(UnfoldRegrid, BinsTenByFourByThreeByTwoInPlace) {
  Regrid r = ten_by_four();
  r.kx = 3;
  r.ky = 2;
  r.ier = 5;
  r.run();
  EXPECT_EQ(r.nx, 3);
  EXPECT_EQ(r.ny, 2);
  EXPECT_EQ(r.ier, 0);
  // Columns 0..8 in threes, rows in pairs; column 9 is dropped.
  EXPECT_EQ(std::vector<float>(r.img.begin(), r.img.begin() + 6),
            (std::vector<float>{51, 54, 57, 251, 254, 257}));
  ASSERT_EQ(idl_recorder::lines().size(), 1u);
  EXPECT_EQ(idl_recorder::lines()[0].text, " Image compression complete");
  EXPECT_EQ(idl_recorder::lines()[0].action, 0x40000);
}

TEST(UnfoldRegrid, BinFactorsBelowOneAreTakenAsOne) {
  struct Case {
    int32_t kx, ky, nx, ny;
    bool binned;
  };
  const Case cases[] = {
      {1, 1, 10, 4, false}, {0, 0, 10, 4, false}, {-3, 1, 10, 4, false}, {0, 2, 10, 2, true}};
  for (const Case& c : cases) {
    Regrid r = ten_by_four();
    r.kx = c.kx;
    r.ky = c.ky;
    r.ier = 5;
    r.run();
    EXPECT_EQ(r.nx, c.nx) << c.kx << " " << c.ky;
    EXPECT_EQ(r.ny, c.ny) << c.kx << " " << c.ky;
    EXPECT_EQ(r.ier, c.binned ? 0 : 5);
    EXPECT_EQ(idl_recorder::lines().size(), c.binned ? 1u : 0u);
    if (c.binned) {
      EXPECT_EQ(r.img[10], 250.0f);  // column 1 of rows 2 and 3
    }
  }
}

TEST(UnfoldRegrid, WriteWithoutAnOpenFileSaysSoAfterMappingAndBinning) {
  Regrid r;
  r.img = {1, 2, 3, 4};
  r.nx = 4;
  r.kx = 2;
  r.curve(0, {0, 2});
  r.iwrite = 1;
  r.run();
  EXPECT_EQ(r.ier, -1);
  EXPECT_EQ(r.nx, 2);
  EXPECT_EQ(r.img[0], 3.0f);
  EXPECT_EQ(r.img[1], 7.0f);
  EXPECT_EQ(
      idl_recorder::texts(),
      (std::vector<std::string>{" Image compression complete",
                                "UNFOLD_REGRID: Write is not possible.  No VNF files are open!"}));
  EXPECT_EQ(idl_recorder::lines()[1].action, 0);
}

class RegridFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("rg-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vnf"))
                .string();
    std::filesystem::remove(path_);
  }
  void TearDown() override {
    vnf_end_(0, nullptr);
    std::filesystem::remove(path_);
  }
  // A new file through the IDL layer (READ/WRITE, current) in full precision.
  void create() {
    int32_t zero = 0, full = -6, ier = 0, st = 0;
    vnsfpr_(&zero, &full, &ier);
    std::string n = pad(path_, 256);
    vnf_create_(n.data(), &ufid_, &st, n.size());
    ASSERT_EQ(st, 0);
  }
  std::string path_;
  int32_t ufid_ = 0;
};

std::string bytes(const std::string& s, size_t n) {
  return pad(s, n);
}

TEST_F(RegridFile, DatasetWrittenThroughTheEntryPointReadsBackExactly) {
  create();
  // A 6 x 2 image of awkward values, mapped by 0.3 + 1.7 x and binned 2 x 1.
  std::vector<float> img;
  for (int i = 0; i < 12; ++i) img.push_back(0.1f * static_cast<float>(i) + 0.3f);
  float xgrid[2] = {0.5f, 2.0f}, ygrid[2] = {-1.25f, 0.75f}, vrange[2] = {0, 10}, vout[2] = {0, 0},
        vbreak[1] = {0}, blend[1] = {0};
  int32_t nx = 6, ny = 2, kx = 2, ky = 1, nbreak = 0, nc1 = 2, nc2 = 0, nc3 = 0, iexp = 0,
          iwrite = 1, ier = 0, label_bytes = 8, comment_bytes = 20;
  double c1[2] = {0.3, 1.7};
  std::string tl = bytes("regrid", 8), cm = bytes("unfolded test image", 20);
  std::string xl = bytes("x pixel", 8), yl = bytes("y pixel", 8), zl = bytes("none", 8),
              bl = bytes("block 1", 8);
  void* argv[29] = {img.data(), xgrid,     ygrid,     &nx,          &ny,           &kx,
                    &ky,        vrange,    vout,      vbreak,       &nbreak,       &nc1,
                    c1,         &nc2,      nullptr,   &nc3,         nullptr,       &iexp,
                    &iwrite,    blend,     tl.data(), cm.data(),    xl.data(),     yl.data(),
                    zl.data(),  bl.data(), &ier,      &label_bytes, &comment_bytes};
  idl_recorder::clear();
  unfold_slregrid_(29, argv);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(nx, 3);
  EXPECT_EQ(ny, 2);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{" Image compression complete"});
  int32_t st = 0;
  vnf_close_(&ufid_, &st);
  ASSERT_EQ(st, 0);

  int32_t status = 0, count = 0;
  int32_t fid = vnuopn_(path_.data(), &status, &ier, &count, path_.size());
  ASSERT_EQ(ier, 0);
  ASSERT_EQ(count, 1);
  int32_t den = 1;
  vnsdsp_(&fid, &den, &ier);
  int32_t mode = 0, small = 0, bcap = 1, dcap = 20, iatype = 0, nblk = 0, rnx = 0, rny = 0, rnz = 0,
          spare[5] = {9, 9, 9, 9, 9}, gexp = 9, loc = 0, cnt = 0, dexp = 9;
  float x0, dx, y0, dy, z0, dz, data[20];
  char rtl[256], rcm[2048], rxl[64], ryl[64], rzl[64], rbl[64];
  vnruf3_(&fid, &mode, &small, &bcap, &dcap, &iatype, rtl, rcm, &nblk, &rnx, &rny, &rnz, spare, &x0,
          &dx, &y0, &dy, &z0, &dz, &gexp, rxl, ryl, rzl, rbl, &loc, &cnt, data, &dexp, &ier,
          sizeof rtl, sizeof rcm, sizeof rxl, sizeof ryl, sizeof rzl, sizeof rbl);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(iatype, 15);
  EXPECT_EQ(nblk, 1);
  EXPECT_EQ(rnx, 3);
  EXPECT_EQ(rny, 2);
  EXPECT_EQ(rnz, 1);
  EXPECT_EQ(std::vector<int32_t>(spare, spare + 5), std::vector<int32_t>(5, 0));
  EXPECT_EQ(std::vector<float>({x0, dx, y0, dy, z0, dz}),
            (std::vector<float>{0.5f, 2.0f, -1.25f, 0.75f, 0.0f, 1.0f}));
  EXPECT_EQ(gexp, 0);
  EXPECT_EQ(dexp, 0);
  EXPECT_EQ(loc, 1);
  ASSERT_EQ(cnt, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(data[i], img[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(fstr::trim_right(std::string_view(rtl, sizeof rtl)), "regrid");
  EXPECT_EQ(fstr::trim_right(std::string_view(rcm, sizeof rcm)), "unfolded test image");
  EXPECT_EQ(fstr::trim_right(std::string_view(rxl, sizeof rxl)), "x pixel");
  EXPECT_EQ(fstr::trim_right(std::string_view(ryl, sizeof ryl)), "y pixel");
  EXPECT_EQ(fstr::trim_right(std::string_view(rzl, sizeof rzl)), "none");
  EXPECT_EQ(fstr::trim_right(std::string_view(rbl, sizeof rbl)), "block 1");
  // The mapped values themselves: 0.3 + 1.7 x in double, means of pairs.
  const auto p = [&](int i) { return static_cast<float>(0.3 + 1.7 * (0.1f * i + 0.3f)); };
  EXPECT_EQ(img[0], (p(0) + p(1)) / 2.0f);
  vnucls_(&fid, &ier);
}

TEST_F(RegridFile, SecondImageAppendsAfterTheFirst) {
  create();
  for (int k = 0; k < 2; ++k) {
    Regrid r;
    r.img = {1, 2, 3};
    r.nx = 3;
    r.iwrite = 1;
    r.run();
    ASSERT_EQ(r.ier, 0) << k;
  }
  int32_t pos = 0, ier = 0, access = 0, count = 0, den = 0;
  int32_t fid = vngfid_(&pos, &ier);
  char name[64];
  vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
  EXPECT_EQ(count, 2);
}

TEST_F(RegridFile, WriteFailuresGiveTheirStatusAndLine) {
  // A file opened for writing from its start cannot be positioned.
  int32_t status = 1, ier = 0, count = 0;
  const int32_t fid = vnuopn_(path_.data(), &status, &ier, &count, path_.size());
  ASSERT_GT(fid, 0);
  Regrid r;
  r.img = {1};
  r.iwrite = 1;
  r.run();
  EXPECT_EQ(r.ier, -4);
  std::vector<std::string> t = idl_recorder::texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "VNF_WRITE: Error in VNSDSP  3"), t.end());
  vnucls_(&fid, &ier);
  ASSERT_EQ(ier, 0);

  // Binned to nothing: the writer refuses the empty DO-list.
  std::filesystem::remove(path_);
  create();
  Regrid e;
  e.img = {1};
  e.kx = 2;
  e.iwrite = 1;
  e.run();
  EXPECT_EQ(e.nx, 0);
  EXPECT_EQ(e.ier, 1);
  t = idl_recorder::texts();
  EXPECT_NE(std::find(t.begin(), t.end(), "VNF_WRITE: Non-Uniform array not writen, error =    1"),
            t.end());
}

// Every way the write can fail, with the exact lines (text and action) and
// status it gives: no file open, a file that cannot be positioned at its
// end (WRITE mode), and a writer that refuses the image.
TEST_F(RegridFile, WriteRefusalsKeepTheirExactLinesAndStatuses) {
  struct Case {
    const char* what;
    int setup;  // 0 nothing open, 1 a file in WRITE mode, 2 a file made by vnf_create
    int32_t kx;
    int32_t ier_in;  // the file library refuses every call on a non-zero flag
    int32_t ier;
    std::vector<std::pair<int, std::string>> lines;
  };
  // IDL's actions: a first line (code 1) shows its prefix, a continuation
  // line (code 0) does not.
  constexpr int kFirst = 0, kNext = 0x40000;
  const std::string no_file = "UNFOLD_REGRID: Write is not possible.  No VNF files are open!";
  const Case cases[] = {
      {"no file", 0, 1, 0, -1, {{kFirst, no_file}}},
      {"flag set on entry", 2, 1, 7, -1, {{kFirst, no_file}}},
      {"no end of data", 1, 1, 0, -4, {{kFirst, "VNF_WRITE: Error in VNSDSP  3"}}},
      {"writer refuses",
       2,
       2,
       0,
       1,
       {{kNext, " Image compression complete"},
        {kFirst, "VNF_WRITE: Non-Uniform array not writen, error =    1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t fid = 0, ier = 0;
    if (c.setup == 1) {
      int32_t status = 1, count = 0;
      fid = vnuopn_(path_.data(), &status, &ier, &count, path_.size());
      ASSERT_GT(fid, 0);
    } else if (c.setup == 2) {
      create();
    }
    Regrid r;
    r.img = {1};
    r.kx = c.kx;
    r.ier = c.ier_in;
    r.iwrite = 1;
    r.run();
    EXPECT_EQ(r.ier, c.ier);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& l : idl_recorder::lines()) got.emplace_back(l.action, l.text);
    EXPECT_EQ(got, c.lines);
    int32_t all = 0;
    if (c.setup != 0) vnucls_(&all, &ier);
    vnf_end_(0, nullptr);
    std::filesystem::remove(path_);
  }
}

TEST(UnfoldSlregrid, WrongCountTouchesNothing) {
  float img[1] = {3};
  int32_t nx = 1, ier = 7;
  void* argv[29] = {};
  argv[0] = img;
  argv[3] = &nx;
  argv[26] = &ier;
  idl_recorder::clear();
  unfold_slregrid_(28, argv);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"UNFOLD_SLREGRID: Number of parameters =  28"});
  EXPECT_EQ(img[0], 3.0f);
  EXPECT_EQ(ier, 7);
}

}  // namespace
