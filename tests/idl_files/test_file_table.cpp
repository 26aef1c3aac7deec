// User file table: open, create, close, select, show and describe files by
// user file id, with the exact lines IDL is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "long_path.h"
#include "platform/fio/fstring.h"
#include "srclib/vnf/file_table.h"
#include "tivlo_traits.h"
#include "vnf_files.h"
#include "vnf_idl_files.h"
#include "vnf_layer.h"
#include "vnf_state.h"

namespace {

namespace fs = std::filesystem;

class FileTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name carries the process id and the test's name, so no two tests, in one run
    // or in runs side by side, share files.
    dir_ = fs::temp_directory_path() /
           ("ftab-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // vnf_end_ runs before the directory goes, so no file of the table is still open on a removed
    // path and the next test starts with no VNF files open.
    vnf_end_(0, nullptr);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& n) const { return (dir_ / n).string(); }

  // Creates and closes an empty VNF file.
  void make_file(const std::string& p) {
    // The file is left on disk with no slot in the user file table, for tests that need a file to
    // open but not one already open.
    int32_t id = 0, st = 0;
    // The entries take a fixed-length, blank-padded name whose byte count comes as the last
    // argument, so each name is padded to 256 bytes.
    std::string n = fstr::padded(p, 256);
    vnf_create_(n.data(), &id, &st, n.size());
    ASSERT_EQ(st, 0);
    vnf_close_(&id, &st);
    ASSERT_EQ(st, 0);
  }
  // Returns the id vnf_create_ wrote back into `want`: 0 asks for a default id, and an id in use
  // or a negative one is replaced by a default; `status` may be left null.
  int32_t create(const std::string& p, int32_t want = 0, int32_t* status = nullptr) {
    std::string n = fstr::padded(p, 256);
    int32_t st = 0;
    vnf_create_(n.data(), &want, &st, n.size());
    if (status) *status = st;
    return want;
  }
  // `name` is taken by reference because vnf_open_ writes the name it resolved back into the
  // caller's bytes, which the tests then trim and compare.
  int32_t open(std::string& name, int32_t want, int32_t* status) {
    int32_t count = -1;
    vnf_open_(name.data(), &want, &count, status, name.size());
    return want;
  }
  fs::path dir_;
};

// Hands back the lines sent since the last clear and clears them, so each expectation sees only
// the lines of the calls it follows.
std::vector<std::string> take() {
  auto t = idl_recorder::texts();
  idl_recorder::clear();
  return t;
}

TEST_F(FileTable, CreateAndOpenReportTheirIds) {
  int32_t st = -5;
  // Asking for id 0 on an empty table gives the default id 1.
  EXPECT_EQ(create(path("a.vnf"), 0, &st), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(take(), (std::vector<std::string>{"VNF_CREATE: File created with FID =    1",
                                              " File: " + path("a.vnf")}));
  make_file(path("b.vnf"));
  idl_recorder::clear();
  // "b" names no file; the open finds b.vnf, grants the requested id 7 and writes the full name
  // back.
  std::string name = fstr::padded(path("b"), 256);
  EXPECT_EQ(open(name, 7, &st), 7);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fstr::trim_right(name), path("b.vnf"));
  EXPECT_EQ(take(), (std::vector<std::string>{"VNF_OPEN: File opened with FID =    7",
                                              " File: " + path("b.vnf")}));
}

TEST_F(FileTable, NameTrials) {
  make_file(path("DATA.VNF"));
  make_file(path("run7.vnf"));
  int32_t st = 0;
  std::string name = fstr::padded(path("data"), 256);
  // "data" reaches DATA.VNF only by folding the name to upper case with the extension; "run7."
  // reaches run7.vnf with the extension added after the dot.
  open(name, 0, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fstr::trim_right(name), path("DATA.VNF"));
  name = fstr::padded(path("run7."), 256);
  open(name, 0, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fstr::trim_right(name), path("run7.vnf"));
}

TEST_F(FileTable, TrialsFoldOnlyTheLastComponentAndNeedRegularFiles) {
  fs::create_directories(dir_ / "Sub");
  make_file((dir_ / "Sub" / "x.vnf").string());
  // A directory named folder.vnf, so the trial name for "folder" exists but is no regular file and
  // the open must report -99.
  fs::create_directories(dir_ / "folder.vnf");
  idl_recorder::clear();
  int32_t st = 0;
  // The folder is named "Sub": upper-casing the whole path would not find
  // it, and folding must never reach the folder names.
  std::string name = fstr::padded((dir_ / "Sub" / "X").string(), 256);
  open(name, 0, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fstr::trim_right(name), (dir_ / "Sub" / "x.vnf").string());
  name = fstr::padded(path("folder"), 256);
  open(name, 0, &st);
  EXPECT_EQ(st, -99);
  // An all-blank name is also -99, and its message carries an empty file name.
  name = std::string(256, ' ');
  idl_recorder::clear();
  open(name, 0, &st);
  EXPECT_EQ(st, -99);
  EXPECT_EQ(take(), std::vector<std::string>{"VNF_OPEN: File:  does not exist"});
  // A 300-byte name passed with its own length, past the 256 the other calls use, is refused the
  // same way.
  std::string longname(300, 'a');
  open(longname, 0, &st);
  EXPECT_EQ(st, -99);
}

TEST_F(FileTable, RequestedIdsInUseAndNegativeIds) {
  create(path("a.vnf"), 3);
  idl_recorder::clear();
  // Id 3 is held by a.vnf, so b.vnf gets the first free id, 1, with two lines saying so.
  EXPECT_EQ(create(path("b.vnf"), 3), 1);
  EXPECT_EQ(take(), (std::vector<std::string>{"VNF_GET_UFID: Unable to use file id of    3",
                                              "VNF_GET_UFID: Assigned a default file id of    1",
                                              "VNF_CREATE: File created with FID =    1",
                                              " File: " + path("b.vnf")}));
  // A negative id is given the next free default, 2, with no "Unable to use" line before it.
  EXPECT_EQ(create(path("c.vnf"), -4), 2);
  EXPECT_EQ(take()[0], "VNF_GET_UFID: Assigned a default file id of    2");
}

TEST_F(FileTable, CloseCurrentAllAndUnknown) {
  create(path("a.vnf"));
  create(path("b.vnf"));
  int32_t st = 0, id = -1;
  // Id -1 closes the current file, here b.vnf, the last one created, leaving one file open.
  vnf_close_(&id, &st);  // the current file: b
  EXPECT_EQ(st, 0);
  int32_t ier = 0;
  EXPECT_EQ(vngnof_(&ier), 1);
  idl_recorder::clear();
  id = 9;
  vnf_close_(&id, &st);
  EXPECT_EQ(take(), std::vector<std::string>{"VNF_CLOSE: No files are open with a fid of    9"});
  // Id 0 closes every open file; after it no user file id maps to a FID, and a second close with 0
  // finds none.
  id = 0;
  vnf_close_(&id, &st);
  EXPECT_EQ(vngnof_(&ier), 0);
  EXPECT_EQ(tivlo::fid_of_ufid(1), 0);
  vnf_close_(&id, &st);
  EXPECT_EQ(take(), std::vector<std::string>{"VNF_CLOSE: No VNF files are open"});
}

TEST_F(FileTable, TwentyOpenFilesRefuseTheNext) {
  // Twenty files fill the table; the twenty-first is refused with kTableFull before anything is
  // written, so extra.vnf never reaches the disk.
  for (int i = 0; i < 20; ++i) create(path("f" + std::to_string(i) + ".vnf"));
  idl_recorder::clear();
  int32_t st = 0;
  create(path("extra.vnf"), 0, &st);
  EXPECT_EQ(st, tivlo::kTableFull);
  const auto lines = take();
  // The refusal line is followed by a listing of the open files; lines[5] is its first row, file
  // id 1.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "VNF_CREATE: Maximum number of files are open");
  EXPECT_EQ(lines[5], "    1   " + path("f0.vnf"));
  EXPECT_FALSE(fs::exists(path("extra.vnf")));
}

TEST_F(FileTable, SetShowAndGetinfo) {
  create(path("a.vnf"), 4);
  create(path("b.vnf"), 9);
  int32_t st = 0, id = 4;
  // Id 4 becomes current, which vnf_show_ marks below with "===>>".
  vnf_set_(&id, &st);
  EXPECT_EQ(st, 0);
  id = 5;
  idl_recorder::clear();
  vnf_set_(&id, &st);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(take(),
            (std::vector<std::string>{"VNF_SET:    5 is not a valid file id.",
                                      "          Use SHOWVNF to see opened files and file ids."}));
  // Id 0 is looked up like any other: it finds a free slot, which the file
  // library cannot make current.
  id = 0;
  vnf_set_(&id, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "VNF_SET_FIL: Error   1 in VNGFEN in obtaining the fen for VNF fid of   3",
                        "VNF_SET: Error setting file pointer to fid of   0"}));
  // `count` goes in as the byte capacity of `names` and comes back as the number of open files;
  // `names_length` comes back as the bytes written, here cut at the 300 allowed.
  int32_t current = -1, ids[20], count = 300, names_length = -1, quiet = 0;
  std::vector<char> names(512 * 20, '#');
  vnf_show_(&current, ids, names.data(), &count, &names_length, &quiet, names.size());
  EXPECT_EQ(current, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names_length, 300);
  EXPECT_EQ(ids[1], 9);
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "  FID  Current  File Name", "  ---  -------  ---------",
                        "    4   ===>>   " + path("a.vnf"), "    9           " + path("b.vnf")}));
  // With `quiet` set nothing is sent to IDL; `count` is reset because the last call overwrote it
  // with 2.
  quiet = 1;
  count = 300;
  vnf_show_(&current, ids, names.data(), &count, &names_length, &quiet, names.size());
  EXPECT_TRUE(idl_recorder::lines().empty());

  char name[256];
  // With ufid 1 the call answers for the first file listed, id 4, the current one (cur 1), with
  // `open` matching the two files open; index comes back 2, and for ufid 2 (id 9) it comes back 0.
  int32_t ufid = 1, dcount = -1, cur = -1, flag = -1, index = 0, open = -1;
  vnf_getinfo_(&ufid, name, &dcount, &cur, &flag, &index, &open, &st, sizeof name);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ufid, 4);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(open, 2);
  EXPECT_EQ(dcount, 0);
  EXPECT_EQ(cur, 1);
  ufid = 2;
  vnf_getinfo_(&ufid, name, &dcount, &cur, &flag, &index, &open, &st, sizeof name);
  EXPECT_EQ(ufid, 9);
  EXPECT_EQ(index, 0);
  // Ufid 0 lists no file: status 1, flag -1 and a fixed text in place of the name.
  ufid = 0;
  index = -1;
  vnf_getinfo_(&ufid, name, &dcount, &cur, &flag, &index, &open, &st, sizeof name);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(fstr::trim_right(std::string_view(name, 256)), " ***** NOT a valid user file ID *****");
}

TEST_F(FileTable, SlopenCopiesTheResolvedNameBack) {
  make_file(path("DATA.VNF"));
  // Four '#' bytes past the name catch any write beyond the length the caller passes.
  std::string bytes = path("data");
  bytes.resize(bytes.size() + 4, '#');
  int32_t len = static_cast<int32_t>(path("data").size()), id = 0, count = -1, st = -1;
  // The IDL form: argv slots for the name bytes, the id, the name length, the dataset count and
  // the status.
  void* argv[5] = {bytes.data(), &id, &len, &count, &st};
  vnf_slopen_(5, argv);
  EXPECT_EQ(st, 0);
  // Cut to the caller's length: the directory and "DATA".
  EXPECT_EQ(bytes.substr(0, static_cast<size_t>(len)), path("DATA"));
  // The resolved name is DATA.VNF, but only `len` bytes come back, the directory and "DATA";
  // ".VNF" would fall on the guard bytes, which stay as they were.
  EXPECT_EQ(bytes.substr(static_cast<size_t>(len)), "####");
  idl_recorder::clear();
  // A call with 4 arguments only reports the count it was given.
  vnf_slopen_(4, argv);
  EXPECT_EQ(take(), std::vector<std::string>{"VNF_SLOPEN: Number of parameters =  4"});
}

TEST_F(FileTable, NamesLongerThanTheNameFieldAreRefusedNotCut) {
  constexpr size_t kField = TIVLO_NAME_CHARS;
  // The first kField bytes of each long name name an existing file, which
  // a cut name would open or write over.
  const std::string prefix = path_of_length(dir_, kField);
  make_file(prefix);
  ASSERT_TRUE(fs::exists(prefix));
  const auto prefix_size = fs::file_size(prefix);
  idl_recorder::clear();
  // For 1, 15 and 32 extra bytes, the open must answer kFileNotFound and the create kNameTooLong,
  // reported as VNUOPN status 3, rather than act on the prefix.
  for (size_t extra : {size_t{1}, size_t{15}, size_t{32}}) {
    SCOPED_TRACE(extra);
    std::string name = prefix + std::string(extra, 'x');
    int32_t len = static_cast<int32_t>(name.size()), id = 0, count = -1, st = 0;
    std::string bytes = name;
    void* open_argv[5] = {bytes.data(), &id, &len, &count, &st};
    vnf_slopen_(5, open_argv);
    EXPECT_EQ(st, tivlo::kFileNotFound);
    EXPECT_EQ(take(), std::vector<std::string>{"VNF_OPEN: File: " + name + " does not exist"});
    EXPECT_EQ(bytes, name);  // the caller's bytes come back as they went
    int32_t ier = 0;
    EXPECT_EQ(vngnof_(&ier), 0);

    st = 0;
    id = 0;
    void* create_argv[4] = {bytes.data(), &id, &st, &len};
    vnf_slcreate_(4, create_argv);
    EXPECT_EQ(st, tivlo::kNameTooLong);
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "VNF_CREATE: Error creating file - VNUOPN error status =    3",
                          " File: " + name}));
    // The refused create leaves the table empty as well.
    EXPECT_EQ(vngnof_(&ier), 0);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(fs::file_size(prefix), prefix_size);  // not written over
  }
  // Trailing blanks past the field are no part of the name.
  std::string bytes = prefix + "    ";
  // The name with its trailing blanks dropped is the prefix itself, which exists and opens.
  int32_t len = static_cast<int32_t>(bytes.size()), id = 0, count = -1, st = -1;
  void* argv[5] = {bytes.data(), &id, &len, &count, &st};
  vnf_slopen_(5, argv);
  EXPECT_EQ(st, 0);
}

// vnf_show_ writes exactly the bytes it reports, in fields of the name
// length, as far as the capacity reaches; names_len plays no part, so a
// Fortran array of names (one element's length) and one long text agree.
TEST_F(FileTable, ShowWritesExactlyTheBytesItReports) {
  constexpr int32_t kField = TIVLO_NAME_CHARS;
  create(path("a.vnf"));
  create(path("b.vnf"));
  const std::string both =
      fstr::padded(path("a.vnf"), kField) + fstr::padded(path("b.vnf"), kField);
  idl_recorder::clear();
  for (size_t names_len : {size_t{kField}, size_t{20 * kField}}) {
    // A capacity of -5 comes back as -5 and 0 as 0, so `written` is clamped at 0; at kField + 44
    // the first name goes whole and the second's first 44 bytes follow.
    for (int32_t capacity : {-5, 0, 100, kField, kField + 44, 2 * kField, 20 * kField}) {
      SCOPED_TRACE(testing::Message() << "names_len " << names_len << ", capacity " << capacity);
      std::string names(20 * kField, '#');
      int32_t current = -1, ids[20] = {}, count = capacity, names_length = -1, quiet = 1;
      vnf_show_(&current, ids, names.data(), &count, &names_length, &quiet, names_len);
      EXPECT_EQ(count, 2);
      EXPECT_EQ(names_length, std::min(2 * kField, capacity));
      const size_t written = static_cast<size_t>(std::max(names_length, 0));
      EXPECT_EQ(names.substr(0, written), both.substr(0, written));
      // Every byte past those reported must still be '#', whichever names_len is passed.
      EXPECT_EQ(names.find_first_not_of('#', written), std::string::npos);
    }
  }
  EXPECT_TRUE(idl_recorder::lines().empty());
}

// A file opened with vnuopn_ and registered with vnf_get_ufid_ is listed
// under the name it was opened with: one the file library keeps whole, one
// longer than that, and one longer than the table's name (left blank, not
// cut).  Each takes the slot of a file made before it, whose name it must
// not keep.
TEST_F(FileTable, FilesRegisteredByFidAreNamed) {
  constexpr size_t kField = TIVLO_NAME_CHARS;
  const std::string longer = path_of_length(dir_, 150);
  // The middle case is longer than vnf::kNameLen yet fits the table's name field.
  static_assert(150 > vnf::kNameLen && 150 < kField);
  struct Case {
    std::string name;
    std::string listed;
  } cases[] = {{path("short.vnf"), path("short.vnf")},
               {longer, longer},
               {path_of_length(dir_, kField + 3), ""}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The earlier file is created and closed, so its slot is free and the vnuopn_ below reuses it
    // as FID 1.
    make_file(path("before" + std::to_string(++made) + ".vnf"));
    int32_t st = 0, count = 0;
    const int32_t create = 1;
    const int32_t fid = vnuopn_(c.name.data(), &create, &st, &count, c.name.size());
    ASSERT_EQ(st, 0);
    ASSERT_EQ(fid, 1);
    int32_t id = 6;
    // Registers FID 1 under user file id 6 in the table.
    vnf_get_ufid_(&fid, &id);
    EXPECT_EQ(id, 6);
    char name[kField + 8];
    int32_t ufid = id, dcount = -1, cur = -1, flag = -1, index = -1, open = -1;
    vnf_getinfo_(&ufid, name, &dcount, &cur, &flag, &index, &open, &st, sizeof name);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(fstr::trim_right(std::string_view(name, sizeof name)), c.listed);
    std::string names(kField, '#');
    // The capacity is exactly one field, so the single file's name fills `names` and nothing more.
    int32_t current = 0, ids[20], n = kField, names_length = 0, quiet = 1;
    vnf_show_(&current, ids, names.data(), &n, &names_length, &quiet, names.size());
    EXPECT_EQ(n, 1);
    EXPECT_EQ(names, fstr::padded(c.listed, kField));
    int32_t all = 0;
    // Id 0 closes every file, so the next case again gets FID 1.
    vnf_close_(&all, &st);
    ASSERT_EQ(st, 0);
  }
  // A FID outside the table changes nothing.
  idl_recorder::clear();
  // FIDs 0, -1 and 21 lie outside 1 to 20; the id stays 3 and no line is sent.
  for (int32_t fid : {0, -1, 21}) {
    int32_t id = 3;
    vnf_get_ufid_(&fid, &id);
    EXPECT_EQ(id, 3);
  }
  EXPECT_TRUE(idl_recorder::lines().empty());
}

}  // namespace
