// Directory listings for IDL: which rows each listing shows, the counts it
// returns, and where its lines go.
#include <fstream>
#include <iterator>
#include <limits>

#include "idl_files_fixture.h"
#include "platform/fio/units.h"

namespace {

using Lines = std::vector<std::string>;

// The DENs of the table rows among the lines (the END-OF-DATA row
// included), and the DEN marked "->" (0 when none).
struct Rows {
  std::vector<int32_t> dens;
  int32_t marked = 0;
};
Rows rows_of(const Lines& lines) {
  Rows r;
  for (const std::string& l : lines) {
    if (l.size() < 10 || l[1] != '|' || l[9] != '|') continue;
    std::string field = l.substr(2, 6);
    const bool marked = field.substr(0, 2) == "->";
    if (marked) field = field.substr(2);
    const size_t digit = field.find_first_of("0123456789");
    if (digit == std::string::npos) continue;
    const int32_t den = std::stoi(field.substr(digit));
    r.dens.push_back(den);
    if (marked) r.marked = den;
  }
  return r;
}
std::vector<int32_t> range(int32_t a, int32_t b) {
  std::vector<int32_t> v;
  for (int32_t i = a; i <= b; ++i) v.push_back(i);
  return v;
}

class Listings : public IdlFiles {
 protected:
  void fill(int32_t n) {
    fid_ = create("l", &ufid_);
    for (int32_t i = 1; i <= n; ++i) write_uf1(fid_, "set " + std::to_string(i));
  }
  void make_current(int32_t den) {
    int32_t ier = 0;
    vnsdsp_(&fid_, &den, &ier);
    ASSERT_EQ(ier, 0);
  }

  struct DirResult {
    int32_t number_count, den = -9, listed = -9;
    std::string file_name;
    Lines lines;
  };
  // vnf_sldir with 10 arguments.
  DirResult dir(std::vector<int32_t> numbers, const std::string& pattern = "", int32_t width = 80) {
    DirResult r;
    r.number_count = static_cast<int32_t>(numbers.size());
    numbers.resize(3);
    int32_t plen = static_cast<int32_t>(pattern.size()), pbytes = 64, nlen = 40;
    std::string pb = pad(pattern, 64), nb(40, '#');
    void* argv[10] = {&r.number_count, numbers.data(), &plen,  pb.data(), &pbytes,
                      &r.den,          &r.listed,      &width, nb.data(), &nlen};
    idl_recorder::clear();
    vnf_sldir_(10, argv);
    r.lines = idl_recorder::texts();
    r.file_name = std::string(fstr::trim_right(nb));
    return r;
  }
  struct PageResult {
    int32_t dataset, ufid, lines;
    Lines sent;
  };
  PageResult page(int32_t dataset, int32_t lines) {
    PageResult r{dataset, ufid_, lines, {}};
    void* argv[3] = {&r.dataset, &r.ufid, &r.lines};
    idl_recorder::clear();
    vnf_sldirp_(3, argv);
    r.sent = idl_recorder::texts();
    return r;
  }
  int32_t fid_ = 0, ufid_ = 0;
};

TEST_F(Listings, DirRangesAndWindows) {
  fill(12);
  make_current(5);
  DirResult r = dir({});
  EXPECT_EQ(r.listed, 13);
  EXPECT_EQ(r.den, 5);
  EXPECT_EQ(r.number_count, 2);  // READ/WRITE
  EXPECT_EQ(rows_of(r.lines).dens, range(1, 13));
  EXPECT_EQ(rows_of(r.lines).marked, 5);
  EXPECT_EQ(r.file_name, paths_.front().substr(0, 40));
  EXPECT_NE(r.lines[1].find("DIRECTORY LISTING of File:  "), std::string::npos);
  for (size_t i = 2; i < r.lines.size(); ++i) EXPECT_EQ(r.lines[i].size(), 80u) << i;

  struct Case {
    std::vector<int32_t> numbers;
    std::vector<int32_t> dens;
    int32_t listed;
  } cases[] = {
      {{-3}, range(2, 8), 7},         // window round DEN 5
      {{3, 6}, range(3, 6), 4},       // first and last
      {{ufid_}, range(1, 13), 13},    // one positive number: the file
      {{ufid_, -2}, range(3, 7), 5},  // file and a window
      {{ufid_, 2, 4}, range(2, 4), 3},
      {{0, 40}, range(1, 13), 13},  // a last beyond the count runs to the end of data
  };
  for (const Case& c : cases) {
    r = dir(c.numbers);
    EXPECT_EQ(rows_of(r.lines).dens, c.dens) << c.numbers[0];
    EXPECT_EQ(r.listed, c.listed) << c.numbers[0];
  }
}

TEST_F(Listings, DirWindowOnTwentyDatasets) {
  fill(20);
  make_current(10);
  const DirResult r = dir({-3});
  EXPECT_EQ(rows_of(r.lines).dens, range(7, 13));
  EXPECT_EQ(r.listed, 7);
}

TEST_F(Listings, DirByPattern) {
  fill(4);
  write_uf1(fid_, "Special Shot");
  write_uf1(fid_, "another special one");
  DirResult r = dir({}, "SPECIAL");
  EXPECT_EQ(r.listed, 2);
  EXPECT_EQ(rows_of(r.lines).dens, (std::vector<int32_t>{5, 6}));
  r = dir({ufid_}, "nothing");
  EXPECT_EQ(r.listed, 0);
  EXPECT_EQ(r.lines, Lines{"VNF_DIR: No dataset comments contained the string- nothing"});
  r = dir({}, "a pattern longer than twenty-four");
  EXPECT_EQ(r.lines, (Lines{"VNF_DIR: No dataset comments contained the string-",
                            "       a pattern longer than twenty-four"}));
}

TEST_F(Listings, DirRefusals) {
  DirResult r = dir({});
  EXPECT_EQ(r.lines, Lines{"VNF_DIR: No VNF files are opened; a DIRECTORY is not possible."});
  EXPECT_EQ(r.listed, 0);
  fill(2);
  r = dir({7, 1, 2});
  EXPECT_EQ(r.lines,
            (Lines{"VNF_DIR:    7 is not a valid file id.  Please enter the desired file id.",
                   "     Enter SHOWVNF to see opened files"}));
  EXPECT_EQ(r.listed, 0);
}

TEST_F(Listings, NamedListingFileKeepsTheLines) {
  fill(3);
  const std::string out = temp_path("list.txt");
  {
    std::ofstream old(out);
    old << "old contents that must go\nsecond old line\nthird\nfourth\n";
  }
  int32_t count = 0, numbers[3] = {}, plen = 0, pbytes = 64, den = 0, listed = 0, width = 96;
  int32_t nlen = static_cast<int32_t>(out.size());
  std::string pb = pad("", 64), ob = out, nb(out.size(), '#');
  void* argv[11] = {&count, numbers, &plen,  pb.data(), &pbytes, ob.data(),
                    &den,   &listed, &width, nb.data(), &nlen};
  idl_recorder::clear();
  vnf_sldir_(11, argv);
  EXPECT_TRUE(idl_recorder::texts().empty());
  EXPECT_EQ(listed, 4);
  EXPECT_EQ(nb, pad(paths_.front(), out.size()));
  std::ifstream in(out);
  Lines file_lines;
  for (std::string l; std::getline(in, l);) file_lines.push_back(l);
  EXPECT_EQ(rows_of(file_lines).dens, range(1, 4));
  EXPECT_EQ(file_lines.size(), 10u);  // nothing of the old contents stays
  EXPECT_EQ(file_lines[2].size(), 96u);
}

// A listing named like an open VNF file is refused by the unit table; the
// VNF file keeps every byte.
TEST_F(Listings, ListingOntoAnOpenFileIsRefused) {
  fill(2);
  int32_t ier = 0;
  vnuflu_(&fid_, &ier);
  const std::string vnf = paths_.front();
  const auto size = std::filesystem::file_size(vnf);
  std::string ob = vnf;
  int32_t olen = static_cast<int32_t>(ob.size()), dataset = 1, ufid = ufid_, lines = 5;
  void* argv[5] = {&dataset, &ufid, &lines, ob.data(), &olen};
  idl_recorder::clear();
  vnf_sldirp_(5, argv);
  EXPECT_EQ(idl_recorder::texts(), Lines{"VNF_SLDIRP: Unable to open the listing file " + vnf});
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(std::filesystem::file_size(vnf), size);
  EXPECT_FALSE(fio::connected(4));
}

TEST_F(Listings, PagesRoundTheReferenceDataset) {
  fill(100);
  PageResult p = page(3, 20);
  EXPECT_EQ(rows_of(p.sent).dens, range(1, 20));
  EXPECT_EQ(p.dataset, 10);
  EXPECT_EQ(p.lines, 101);
  EXPECT_EQ(p.ufid, fid_);
  p = page(95, 20);
  EXPECT_EQ(rows_of(p.sent).dens, range(82, 101));
  EXPECT_EQ(p.dataset, 91);
  EXPECT_EQ(p.lines, -101);
  p = page(50, 20);
  EXPECT_EQ(rows_of(p.sent).dens, range(40, 59));
  EXPECT_EQ(p.dataset, 50);
  make_current(30);
  p = page(0, 10);
  EXPECT_EQ(rows_of(p.sent).dens, range(25, 34));
  EXPECT_EQ(rows_of(p.sent).marked, 30);
}

TEST_F(Listings, PageRefusals) {
  PageResult p = page(1, 20);
  EXPECT_EQ(p.lines, 0);
  EXPECT_EQ(p.sent, Lines{"VNF_DIRP: No VNF files are opened; a DIRECTORY is not possible."});
  fill(3);
  ufid_ = 12;
  p = page(1, 20);
  EXPECT_EQ(p.lines, 0);
  EXPECT_EQ(p.sent,
            (Lines{"VNF_DIRP:   12 is not a valid file id.  Please enter the desired file id.",
                   "     Enter SHOWVNF to see opened files"}));
  idl_recorder::clear();
  int32_t argc_wrong = 0;
  void* argv[4] = {&argc_wrong, &argc_wrong, &argc_wrong, &argc_wrong};
  vnf_sldirp_(4, argv);
  EXPECT_EQ(idl_recorder::texts(), Lines{"VNF_SLDIRP: Wrong number of parameters:    4"});
}

TEST_F(Listings, ScrollByFid) {
  fill(6);
  auto scroll = [](int32_t fid, int32_t first, int32_t last) {
    void* argv[3] = {&fid, &first, &last};
    idl_recorder::clear();
    vnf_dscrol_(3, argv);
    return idl_recorder::texts();
  };
  EXPECT_EQ(rows_of(scroll(fid_, 2, 4)).dens, range(2, 4));
  EXPECT_EQ(rows_of(scroll(fid_, 5, 0)).dens, range(5, 7));
  // A negative first is the first dataset, not a list of DENs.
  EXPECT_EQ(rows_of(scroll(fid_, -3, 2)).dens, range(1, 2));
  // A FID that is not open: the file library's report (shown only with
  // verbose output on) and no listing.
  EXPECT_TRUE(rows_of(scroll(fid_ + 5, 1, 3)).dens.empty());
  vnf_init_(0, nullptr);
  const Lines l = scroll(fid_ + 5, 1, 3);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], " % VNF-VNDPRT-002:  File NOT open");
  EXPECT_TRUE(rows_of(l).dens.empty());
}

}  // namespace

namespace {

// Counts at the ends of the integer range come from the caller; the page
// and window arithmetic stays defined (checked under UBSan) and lists
// within the file.
TEST_F(Listings, ExtremeCountsStayDefined) {
  fill(3);
  const int32_t lowest = std::numeric_limits<int32_t>::min();
  const int32_t highest = std::numeric_limits<int32_t>::max();
  DirResult r = dir({lowest});
  EXPECT_EQ(rows_of(r.lines).dens, range(1, 4));
  EXPECT_EQ(r.listed, 4);
  // Numbers at the 32-bit limits: the listed count is what the file has,
  // never a wrapped-round negative.
  struct Case {
    std::vector<int32_t> numbers;
    int32_t listed;
  } cases[] = {
      {{ufid_, highest, -highest}, 0},  // starts past the end: nothing listed
      {{ufid_, highest, highest}, 0},
      {{highest, highest}, 0},
      {{ufid_, 2, highest}, 3},  // 2, 3 and the end of data
      {{ufid_, lowest}, 4},      // a window wider than the file
      {{ufid_, -highest}, 4},
      {{ufid_, lowest, highest}, 4},
  };
  for (const Case& c : cases) {
    r = dir(c.numbers);
    EXPECT_EQ(r.listed, c.listed) << c.numbers[1];
    EXPECT_GE(r.listed, 0);
    EXPECT_LE(r.listed, 4);
  }
  for (int32_t lines : {lowest, highest, 0, -1}) {
    const PageResult p = page(2, lines);
    for (int32_t den : rows_of(p.sent).dens) {
      EXPECT_GE(den, 1) << lines;
      EXPECT_LE(den, 4) << lines;
    }
  }
}

}  // namespace
