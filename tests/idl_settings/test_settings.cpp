// File settings for IDL: current dataset, precision, verbose and debug
// output, copying and repair, with the exact lines IDL is sent.
#include <fstream>
#include <iterator>

#include "idl_files_fixture.h"
#include "lib/vnf/state.h"
#include "platform/fio/units.h"

namespace {

using Lines = std::vector<std::string>;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds nothing to IdlFiles. The separate name only groups these tests and gives each one a new
// fixture.
class Settings : public IdlFiles {};

TEST_F(Settings, SetdirClampsAndPositions) {
  int32_t ufid = 0;
  const int32_t fid = create("a", &ufid);
  for (int i = 0; i < 7; ++i) write_uf1(fid, "d" + std::to_string(i + 1));
  int32_t ier = 0, two = 2;
  // Positions the file at dataset 2 before the cases, so a case that positions nothing can be
  // recognised by den still reading 2.
  vnsdsp_(&fid, &two, &ier);

  struct Case {
    int32_t asked, ufid, dataset, den, status;
  } cases[] = {
      {0, ufid, 7, 2, 0},  // the count, nothing positioned
      {-3, 0, 7, 2, 0},
      {9, ufid, 7, 7, 0},  // reduced to the count and positioned there
      {3, 0, 3, 3, 0},
  };
  // The cases run in order against the same file, so each den check also depends on the case
  // before it. For example, the -3 case still sees den 2 because the 0 case did not move the file.
  for (const Case& c : cases) {
    // Status starts at -9, so a zero proves the call wrote it.
    int32_t dataset = c.asked, id = c.ufid, status = -9;
    vnf_setdir_(&dataset, &id, &status);
    EXPECT_EQ(status, c.status) << c.asked;
    EXPECT_EQ(dataset, c.dataset) << c.asked;
    EXPECT_EQ(current_den(fid), c.den) << c.asked;
  }

  idl_recorder::clear();
  // 42 was never handed out by create. The call gives -2 with two lines, where having no file open
  // at all gives -1 with one line.
  int32_t dataset = 1, bad = 42, status = 0;
  vnf_setdir_(&dataset, &bad, &status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(idl_recorder::texts(),
            (Lines{"VNF_SETDIR:   42 is not a valid file id.",
                   "          Use SHOWVNF to see opened files and file ids."}));
}

TEST_F(Settings, SetdirWithoutFilesReturnsMinusOne) {
  int32_t dataset = 1, ufid = 0, status = 0;
  idl_recorder::clear();
  vnf_setdir_(&dataset, &ufid, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(idl_recorder::texts(), Lines{"VNF_SETDIR: No VNF files are open."});
}

TEST_F(Settings, PrecisionQueriesAndSets) {
  int32_t u4 = 4, u6 = 6;
  const int32_t f4 = create("p4", &u4, -6);  // full precision
  create("p6", &u6, -3);
  ASSERT_EQ(u4, 4);
  ASSERT_EQ(u6, 6);
  // Each result is a pair (ufid, precision). In the first query the pair with ufid 0 is the
  // default, and 1 means full while 0 means reduced. A capacity of 4 lets all three pairs fit.
  int32_t pairs[8], count = 0, none = 0, query = -1, mode = 3, cap = 4;

  // The default is reduced again (the second file was opened with -3).
  vnf_precision_(&none, &query, &mode, pairs, &cap, &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 6), (std::vector<int32_t>{0, 0, 4, 1, 6, 0}));

  // Setting one file returns its previous precision.
  int32_t set_full = 1, set_reduced = 0, one_file = 0;
  // Sets file 6 to full and gets back (6, 0), the value it had before the call.
  vnf_precision_(&u6, &set_full, &one_file, pairs, &cap, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pairs[0], 6);
  EXPECT_EQ(pairs[1], 0);
  int32_t ier = 0;
  vnf_precision_(&u4, &set_reduced, &one_file, pairs, &cap, &count);
  EXPECT_EQ(pairs[1], 1);
  // After the file is set to reduced, vngfpr_ reports -3, the same reduced value that create was
  // given for the second file.
  EXPECT_EQ(vngfpr_(&f4, &ier), -3);

  // Every file into room for one: the line for each file that does not fit,
  // and the last file's pair.
  idl_recorder::clear();
  int32_t all = 2, small = 1;
  // Two files with room for one pair: one line is written, and the pair left behind is (6, 1),
  // because file 6 was just set to full.
  vnf_precision_(&none, &query, &all, pairs, &small, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pairs[0], 6);
  EXPECT_EQ(pairs[1], 1);
  // The expected text is compared character for character, so it has to stay exactly as the code
  // prints it.
  EXPECT_EQ(idl_recorder::texts(), Lines{"% VNF_PREISION: Please increase the size of PRECISION"});
}

TEST_F(Settings, PrecisionStoresNothingOnRefusalOrWithoutRoom) {
  int32_t u = 0;
  create("p", &u);
  // The -7 sentinels show whether any call writes into pairs.
  int32_t pairs[4] = {-7, -7, -7, -7}, count = 0, none = 0, query = -1;
  int32_t bad = 9, one_file = 0, all = 3, cap = 2, zero_cap = 0;
  idl_recorder::clear();
  vnf_precision_(&bad, &query, &one_file, pairs, &cap, &count);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(idl_recorder::texts(),
            (Lines{"VNF_PRECISION:    9 is not a valid file id.",
                   "          Use SHOWVNF to see opened files and file ids."}));
  // No room at all: nothing is written anywhere, count 0.
  vnf_precision_(&none, &query, &all, pairs + 2, &zero_cap, &count);
  EXPECT_EQ(count, 0);
  vnf_precision_(&none, &query, &one_file, pairs + 2, &zero_cap, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 4), (std::vector<int32_t>{-7, -7, -7, -7}));
}

TEST_F(Settings, SvrbTogglesVerboseOffAndDebugOn) {
  // Resets the library state, so the verbose and debug flags start from their initial values
  // before the toggles.
  vnf_init_(0, nullptr);
  const std::string debug = temp_path("debug.txt");
  std::string name = pad(debug, 256);
  // The selector picks what to toggle: 1 verbose, 2 debug, 3 both. The -1 inputs show that v and d
  // come back overwritten.
  int32_t both = 3, v = -1, d = -1, status = -1;
  vnf_svrb_(&both, &v, &d, name.data(), &status, name.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(d, 1);
  // The unit is read while debug is on. The same unit is then expected to be disconnected once
  // debug is switched off.
  const int32_t unit = vnf::vnerrs().debug_unit;
  EXPECT_TRUE(fio::connected(unit));
  int32_t only_debug = 2;
  vnf_svrb_(&only_debug, &v, &d, name.data(), &status, name.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(fio::connected(unit));
  // The file is read only after debug is off and the unit is closed, so both the ON and OFF lines
  // are in it.
  const std::string text = read_text(debug);
  EXPECT_NE(text.find("DEBUG Mode ON"), std::string::npos);
  EXPECT_NE(text.find("DEBUG Mode OFF"), std::string::npos);
  int32_t only_verbose = 1;
  vnf_svrb_(&only_verbose, &v, &d, name.data(), &status, name.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(v, 1);
}

TEST_F(Settings, SvrbRefusesADebugFileThatIsOpenAlready) {
  int32_t u = 0;
  const int32_t fid = create("vnf", &u);
  write_uf1(fid, "keep me");
  int32_t ier = 0;
  // Flushes the written dataset so the bytes on disk are complete before they are snapshotted.
  vnuflu_(&fid, &ier);
  const std::string path = paths_.back();
  const std::string before = read_text(path);
  std::string name = pad(path, 256);
  int32_t only_debug = 2, v = 0, d = 0, status = 0;
  idl_recorder::clear();
  // Asks for the debug output to go to the VNF file that is still open.
  vnf_svrb_(&only_debug, &v, &d, name.data(), &status, name.size());
  EXPECT_EQ(status, fio::kFileInUse);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(idl_recorder::texts(), (Lines{"VNF_SVRB: Unable to open debug file",
                                          "            VNF Debug Mode Not Set", " File: " + path}));
  // Identical bytes show that the refused open neither truncated the file nor wrote to it.
  EXPECT_EQ(read_text(path), before);
}

class Copy : public IdlFiles {
 protected:
  void SetUp() override {
    in_ = create("in", &in_ufid_);
    // The input holds "in 1" to "in 5", so dataset k carries the comment "in k".
    for (int i = 1; i <= 5; ++i) write_uf1(in_, "in " + std::to_string(i), i + 1);
    out_ = create("out", &out_ufid_);
    write_uf1(out_, "out 1");
  }
  std::vector<std::string> out_comments() {
    std::vector<std::string> c;
    for (int32_t d = 1; d <= dataset_count(out_); ++d) c.push_back(comment_of(out_, d));
    return c;
  }
  // The status starts at -99 so a returned 0 is known to come from vnf_copy_. last and stride
  // matter only for range copies.
  int32_t copy(std::vector<int32_t> list, int32_t mode, int32_t last = 0, int32_t stride = 1) {
    int32_t status = -99;
    vnf_copy_(&in_ufid_, &out_ufid_, list.data(), &mode, &last, &stride, &status);
    return status;
  }
  int32_t in_ = 0, out_ = 0, in_ufid_ = 0, out_ufid_ = 0;
};

TEST_F(Copy, ListAppendsInOrderAndSurvivesReopen) {
  // Mode 3 copies the listed datasets in the order given, and a repeated number is copied again.
  // The output becomes its own 1 plus these 3.
  EXPECT_EQ(copy({2, 5, 2}, 3), 0);
  EXPECT_EQ(out_comments(), (Lines{"out 1", "in 2", "in 5", "in 2"}));
  // The copies are whole datasets: the file reads back after a close.
  int32_t status = 0;
  vnf_close_(&out_ufid_, &status);
  ASSERT_EQ(status, 0);
  // paths_.back() is the output file, since it was created after the input.
  std::string n = pad(paths_.back(), 256);
  int32_t ufid = 0, count = 0;
  vnf_open_(n.data(), &ufid, &count, &status, n.size());
  ASSERT_EQ(status, 0);
  EXPECT_EQ(count, 4);
}

TEST_F(Copy, RangeWithStride) {
  // Mode 1 copies a range starting at list[0]. Here last 0 runs to the end and stride 2 steps
  // through it: 2, then 4, then 6, which is past the 5 datasets and stops the copy.
  EXPECT_EQ(copy({2}, 1, 0, 2), 0);
  EXPECT_EQ(out_comments(), (Lines{"out 1", "in 2", "in 4"}));
}

TEST_F(Copy, RefusalsCopyNothing) {
  struct Case {
    std::vector<int32_t> list;
    int32_t mode;
    int32_t status;
    std::string line;
  } cases[] = {
      {{2, 9, 1}, 3, -7, "VNF_COPY: Dataset    9 is not in the input file of    5 datasets"},
      {{0}, 1, -7, "VNF_COPY: Dataset    0 is not in the input file of    5 datasets"},
      {{1, -2}, 2, -7, "VNF_COPY: Dataset   -2 is not in the input file of    5 datasets"},
  };
  for (const Case& c : cases) {
    idl_recorder::clear();
    EXPECT_EQ(copy(c.list, c.mode), c.status);
    EXPECT_EQ(idl_recorder::texts(), Lines{c.line});
    EXPECT_EQ(dataset_count(out_), 1);
  }
  idl_recorder::clear();
  int32_t list[1] = {1}, mode = 1, last = 0, stride = 1, status = 0;
  // Copying a file into itself is refused with -6 and leaves the input's 5 datasets as they were.
  vnf_copy_(&in_ufid_, &in_ufid_, list, &mode, &last, &stride, &status);
  EXPECT_EQ(status, -6);
  EXPECT_EQ(idl_recorder::texts(),
            Lines{"VNF_COPY: Input and output files are the same; nothing is copied"});
  EXPECT_EQ(dataset_count(in_), 5);
  int32_t bad = 77;
  idl_recorder::clear();
  vnf_copy_(&in_ufid_, &bad, list, &mode, &last, &stride, &status);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(idl_recorder::texts(),
            (Lines{"VNF_COPY:   77 is not a valid file id.",
                   "          Use SHOWVNF to see opened files and file ids."}));
}

TEST_F(IdlFiles, CopyNeedsTwoFiles) {
  int32_t u = 0;
  create("one", &u);
  int32_t list[1] = {1}, mode = 1, last = 0, stride = 1, status = 0;
  idl_recorder::clear();
  // With only one file open, -1 comes back before the same-file check that would otherwise give
  // -6.
  vnf_copy_(&u, &u, list, &mode, &last, &stride, &status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(idl_recorder::texts(),
            Lines{"VNF_COPY: Copy is not possible.  Less than 2 VNF files are open!"});
}

// A writer that never closed its file leaves no directory address; the
// repair writes the directory and keeps every dataset.
TEST_F(IdlFiles, RepairEntryRebuildsAnUnclosedFile) {
  int32_t u = 0;
  const int32_t fid = create("w", &u);
  for (int i = 0; i < 3; ++i) write_uf1(fid, "kept " + std::to_string(i));
  int32_t ier = 0;
  vnuflu_(&fid, &ier);
  const std::string unclosed = temp_path("unclosed.vnf");
  // The bytes are copied while the writer still has the file open. The copy therefore holds the
  // datasets but no directory.
  std::filesystem::copy_file(paths_.front(), unclosed);

  // Slot 0 takes the raw path characters and slot 1 their length, with no padding.
  std::string bytes = unclosed;
  int32_t len = static_cast<int32_t>(bytes.size()), count = -1, flag = 0;
  void* argv[4] = {bytes.data(), &len, &count, &flag};
  vnf_slrepair_(4, argv);
  // The repair reports flag -1 with all 3 datasets counted, and vnf_open_ then reads the repaired
  // file normally.
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(count, 3);
  std::string n = pad(unclosed, 256);
  int32_t ufid = 0, opened = 0, status = 0;
  vnf_open_(n.data(), &ufid, &opened, &status, n.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(opened, 3);
}

// The entry points hand argv on slot by slot and check their counts.
TEST_F(Settings, EntryPointsMapTheirSlots) {
  int32_t u = 0;
  const int32_t fid = create("e", &u);
  for (int i = 0; i < 4; ++i) write_uf1(fid, "e");
  int32_t dataset = 3, status = -1;
  // The slots are in the order dataset, ufid, status, the same order the direct call takes.
  void* setdir[3] = {&dataset, &u, &status};
  vnf_slsetdir_(3, setdir);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(current_den(fid), 3);

  int32_t pairs[2], cap = 1, count = 0, query = -1, mode = 0;
  // Mode 0 queries one file, so the single returned pair starts with that file's ufid.
  void* prec[6] = {&u, &query, &mode, pairs, &cap, &count};
  vnf_slprecision_(6, prec);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pairs[0], u);

  std::string debug = temp_path("dbg.txt");
  int32_t which = 2, v = 0, d = 0, dlen = static_cast<int32_t>(debug.size());
  // The debug path is passed unpadded, with its length in its own slot.
  void* svrb[6] = {&which, &v, &d, debug.data(), &dlen, &status};
  vnf_slsvrb_(6, svrb);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d, 1);
  EXPECT_TRUE(std::filesystem::exists(debug));
  // The identical argv turns debug off again, which shows the call toggles rather than sets.
  vnf_slsvrb_(6, svrb);
  EXPECT_EQ(d, 0);

  struct Wrong {
    void (*entry)(int, void**);
    int argc;
    std::string line;
  } wrong[] = {
      {vnf_slsetdir_, 2, "VNF_SLSETDIR: Number of parameters =   2"},
      {vnf_slprecision_, 7, "VNF_SLPRECISION - Number of variables is  7"},
      {vnf_slsvrb_, 5, "VNF_SLSVRB: Number of parameters =   5"},
      {vnf_slcopy_, 6, "VNF_SLCOPY: Number of parameters =   6"},
      {vnf_slrepair_, 3, "VNF_SLREPAIR: Number of parameters =  3"},
  };
  for (const Wrong& w : wrong) {
    idl_recorder::clear();
    // A null argv shows that each entry point checks the count before it reads any slot. The
    // count's field width differs between entry points and is compared exactly.
    w.entry(w.argc, nullptr);
    EXPECT_EQ(idl_recorder::texts(), Lines{w.line});
  }
}

}  // namespace
