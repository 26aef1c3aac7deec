// File names from IDL, entry point by entry point: a name longer than the
// entry's name text, or one holding a NUL, is refused whole and leaves the
// file its first part names as it was; a name behind leading blanks is
// taken as the blanks were not there, up to the full length of the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "long_path.h"
#include "platform/fio/fstring.h"
#include "tivlo_traits.h"
#include "vnf_grids.h"
#include "vnf_idl_files.h"
#include "vnf_idl_settings.h"
#include "vnf_state.h"

extern "C" {
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
}

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr size_t kNameText = TIVLO_NAME_CHARS;  // file table, listings, debug file, repair
constexpr size_t kPageNameText = 128;           // vnf_sldirp's listing file

// What a refused call must leave alone: any text will do, since the calls
// refused would create, truncate, rewrite or read it.
const std::string kPrecious = "    1.0\n    2.0\ntitle\n5\n6\n";

std::string contents(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("names-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    vnf_end_(0, nullptr);
    fs::remove_all(dir_);
  }

  std::string path_of_length(size_t n, char fill) const { return ::path_of_length(dir_, n, fill); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static void write_file(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // A sound VNF file of one UF1 dataset, made through the IDL layer.
  static void write_vnf(const std::string& p) {
    std::string n = fstr::padded(p, 2 * kNameText);
    int32_t id = 0, st = 0, ier = 0, pos = 0;
    vnf_create_(n.data(), &id, &st, n.size());
    ASSERT_EQ(st, 0);
    int32_t fid = vngfid_(&pos, &ier);
    float data[2] = {1, 2}, x0 = 0, dx = 1;
    int32_t iatype = 0, nblk = 1, sp[5] = {}, ioff = 1, lo = 1, hi = 2, il[3] = {1, 2, 1};
    std::string tl = fstr::padded("t", 16), cm = fstr::padded("c", 64), lab = fstr::padded("x", 16);
    vnwuf1_(&fid, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, lab.data(), lab.data(), &ioff,
            &lo, &hi, il, data, &ier, 16, 64, 16, 16);
    ASSERT_EQ(ier, 0);
    vnf_close_(&id, &st);
    ASSERT_EQ(st, 0);
  }

  // One row per fault: the bytes IDL passes, the file the refused call
  // must leave as it is, and how a refusal line shows the name.
  struct Refused {
    const char* what;
    std::string bytes;
    std::string other;
    std::string shown;
  };
  std::vector<Refused> refused_names(size_t field) const {
    const std::string prefix = path_of_length(field, 'f');
    const std::string before_nul = path("short.vnf");
    write_file(prefix, kPrecious);
    write_file(before_nul, kPrecious);
    std::vector<Refused> rows;
    for (size_t extra : {size_t{1}, size_t{15}}) {
      const std::string name = prefix + std::string(extra, 'x');
      rows.push_back({"longer than the field", name, prefix, name});
    }
    rows.push_back(
        {"embedded NUL", before_nul + std::string(1, '\0') + "x", before_nul, before_nul + "?x"});
    rows.push_back({"blanks, then a NUL", std::string(3, ' ') + before_nul + '\0' + "x", before_nul,
                    before_nul + "?x"});
    return rows;
  }

  // Runs every refused name through `call` (given the IDL bytes, it checks
  // the entry's own refusal), then holds the other file unchanged and
  // nothing made under the full name.
  void expect_refused(size_t field,
                      const std::function<void(const Refused&, std::string& bytes)>& call) {
    for (const Refused& r : refused_names(field)) {
      SCOPED_TRACE(r.what);
      const auto when = fs::last_write_time(r.other);
      std::string bytes = r.bytes;
      idl_recorder::clear();
      call(r, bytes);
      EXPECT_EQ(contents(r.other), kPrecious);
      EXPECT_EQ(fs::last_write_time(r.other), when);
      if (r.bytes.find('\0') == std::string::npos) {
        EXPECT_FALSE(fs::exists(r.bytes));
      }
      int32_t ier = 0;
      EXPECT_EQ(vngnof_(&ier), 0);
    }
  }

  fs::path dir_;
};

TEST_F(FileNames, Slopen) {
  expect_refused(kNameText, [&](const Refused& r, std::string& bytes) {
    int32_t len = static_cast<int32_t>(bytes.size()), id = 0, count = -5, st = 0;
    void* argv[5] = {bytes.data(), &id, &len, &count, &st};
    vnf_slopen_(5, argv);
    EXPECT_EQ(st, -99);
    EXPECT_EQ(idl_recorder::texts(), Lines{"VNF_OPEN: File: " + r.shown + " does not exist"});
    EXPECT_EQ(bytes, r.bytes);
  });
  // A name that fills the field behind three blanks is opened.
  const std::string full = path_of_length(kNameText, 'g');
  write_vnf(full);
  std::string bytes = "   " + full;
  int32_t len = static_cast<int32_t>(bytes.size()), id = 0, count = -5, st = -5;
  void* argv[5] = {bytes.data(), &id, &len, &count, &st};
  vnf_slopen_(5, argv);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(fstr::trim_right(bytes), full);  // the name used, left-justified

  // A trial that outgrows the field is not tried: the table could only keep
  // its name cut.
  const std::string base = path_of_length(kNameText - 2, 'h');
  write_file(base + ".vnf", kPrecious);
  bytes = base;
  argv[0] = bytes.data();
  len = static_cast<int32_t>(bytes.size());
  idl_recorder::clear();
  vnf_slopen_(5, argv);
  EXPECT_EQ(st, -99);
  const Lines lines = idl_recorder::texts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("VNF_OPEN: File: " + base, 0), 0u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 15), " does not exist");
}

TEST_F(FileNames, Slcreate) {
  expect_refused(kNameText, [&](const Refused& r, std::string& bytes) {
    int32_t len = static_cast<int32_t>(bytes.size()), id = 0, st = 0;
    void* argv[4] = {bytes.data(), &id, &st, &len};
    vnf_slcreate_(4, argv);
    EXPECT_EQ(st, 3);
    EXPECT_EQ(idl_recorder::texts(),
              (Lines{"VNF_CREATE: Error creating file - VNUOPN error status =    3",
                     " File: " + r.shown}));
  });
  const std::string full = path_of_length(kNameText, 'g');
  std::string bytes = "   " + full;
  int32_t len = static_cast<int32_t>(bytes.size()), id = 0, st = -5;
  void* argv[4] = {bytes.data(), &id, &st, &len};
  vnf_slcreate_(4, argv);
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(fs::exists(full));
}

// Every name the interface hands back, blank-padded to the caller's byte
// count, opens its file again: the rule never refuses a name the library
// itself gives out, nor one padded with NULs as a BYTE array may be.
TEST_F(FileNames, NamesHandedBackOpenAgain) {
  const std::string full = path_of_length(kNameText, 'g');
  write_vnf(full);
  std::string listed = fstr::padded(full, kNameText);
  int32_t id = 0, count = 0, st = 0;
  vnf_open_(listed.data(), &id, &count, &st, listed.size());
  ASSERT_EQ(st, 0);

  std::vector<std::string> handed;
  {  // vnf_slgetinfo, looked up by user file id, into 300 bytes
    std::string name(300, '#');
    int32_t ufid = id, n = 0, den = 0, current = 0, walk = -1, open = 0, status = 0, len = 300;
    void* argv[9] = {&ufid, name.data(), &n, &den, &current, &walk, &open, &status, &len};
    vnf_slgetinfo_(9, argv);
    ASSERT_EQ(status, 0);
    handed.push_back(name);
  }
  {  // vnf_slshow: the names of all files, kNameText bytes each
    std::string names(kNameText, '#');
    int32_t current = 0, ufids[20], n = static_cast<int32_t>(names.size()), quiet = 1;
    void* argv[5] = {&current, ufids, names.data(), &n, &quiet};
    vnf_slshow_(5, argv);
    ASSERT_EQ(n, 1);
    handed.push_back(names);
  }
  {  // vnf_sldir: the file's name, into 260 bytes
    int32_t ncount = 0, numbers[3] = {}, plen = 0, pbytes = 64, den = 0, n = 0, width = 80,
            len = 260;
    std::string pattern(64, ' '), name(260, '#');
    void* argv[10] = {&ncount, numbers, &plen,  pattern.data(), &pbytes,
                      &den,    &n,      &width, name.data(),    &len};
    vnf_sldir_(10, argv);
    handed.push_back(name);
  }
  handed.push_back(full + std::string(40, '\0'));  // a BYTE array longer than the name
  int32_t all = 0;
  vnf_close_(&all, &st);
  ASSERT_EQ(st, 0);
  for (std::string& bytes : handed) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(bytes.substr(0, full.size()), full);
    int32_t len = static_cast<int32_t>(bytes.size()), ufid = 0, n = -5, status = -5;
    void* argv[5] = {bytes.data(), &ufid, &len, &n, &status};
    vnf_slopen_(5, argv);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 1);
    vnf_close_(&all, &st);
  }
}

// The listings name their file in 11-argument vnf_sldir and 5-argument
// vnf_sldirp; a file is open and current, so a listing would be written.
struct Listing {
  const char* entry;
  size_t field;
  std::function<void(std::string& bytes)> call;
};

TEST_F(FileNames, ListingFiles) {
  write_vnf(path("listed.vnf"));
  std::string listed = fstr::padded(path("listed.vnf"), kNameText);
  int32_t id = 0, count = 0, st = 0;
  vnf_open_(listed.data(), &id, &count, &st, listed.size());
  ASSERT_EQ(st, 0);
  const Listing listings[] = {
      {"VNF_SLDIR", kNameText,
       [](std::string& bytes) {
         int32_t ncount = 0, numbers[3] = {}, plen = 0, pbytes = 64, den = 0, n = 0, width = 80,
                 len = static_cast<int32_t>(bytes.size());
         std::string pattern(64, ' '), name_out(bytes.size(), '#');
         void* argv[11] = {&ncount, numbers, &plen,  pattern.data(),  &pbytes, bytes.data(),
                           &den,    &n,      &width, name_out.data(), &len};
         vnf_sldir_(11, argv);
       }},
      {"VNF_SLDIRP", kPageNameText,
       [](std::string& bytes) {
         int32_t dataset = 0, ufid = 0, lines = 20, len = static_cast<int32_t>(bytes.size());
         void* argv[5] = {&dataset, &ufid, &lines, bytes.data(), &len};
         vnf_sldirp_(5, argv);
       }},
  };
  for (const Listing& l : listings) {
    SCOPED_TRACE(l.entry);
    const std::string entry = l.entry;
    for (const Refused& r : refused_names(l.field)) {
      SCOPED_TRACE(r.what);
      const auto when = fs::last_write_time(r.other);
      std::string bytes = r.bytes;
      idl_recorder::clear();
      l.call(bytes);
      EXPECT_EQ(idl_recorder::texts(),
                Lines{entry + ": Unable to open the listing file " + r.shown});
      EXPECT_EQ(contents(r.other), kPrecious);
      EXPECT_EQ(fs::last_write_time(r.other), when);
    }
    // Behind three blanks, a name as long as the text gets the listing.
    const std::string full = path_of_length(l.field, l.field == kNameText ? 'g' : 'h');
    std::string bytes = "   " + full;
    idl_recorder::clear();
    l.call(bytes);
    EXPECT_EQ(idl_recorder::texts(), Lines{});
    EXPECT_NE(contents(full).find("END-OF-DATA"), std::string::npos) << contents(full);
  }
}

TEST_F(FileNames, DebugFile) {
  expect_refused(kNameText, [&](const Refused& r, std::string& bytes) {
    int32_t which = 2, verbose = -5, debug = -5, len = static_cast<int32_t>(bytes.size()), st = 0;
    void* argv[6] = {&which, &verbose, &debug, bytes.data(), &len, &st};
    vnf_slsvrb_(6, argv);
    EXPECT_EQ(st, 5);  // as the system refusing the open
    EXPECT_EQ(debug, 0);
    EXPECT_EQ(idl_recorder::texts(),
              (Lines{"VNF_SVRB: Unable to open debug file", "            VNF Debug Mode Not Set",
                     " File: " + r.shown}));
  });
  const std::string full = path_of_length(kNameText, 'g');
  std::string bytes = "   " + full;
  int32_t which = 2, verbose = -5, debug = -5, len = static_cast<int32_t>(bytes.size()), st = -5;
  void* argv[6] = {&which, &verbose, &debug, bytes.data(), &len, &st};
  vnf_slsvrb_(6, argv);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(debug, 1);
  vnf_slsvrb_(6, argv);  // and off again, which closes the file
  EXPECT_EQ(debug, 0);
  EXPECT_FALSE(contents(full).empty());
}

TEST_F(FileNames, Repair) {
  expect_refused(kNameText, [&](const Refused&, std::string& bytes) {
    int32_t len = static_cast<int32_t>(bytes.size()), count = -5, ier = 0;
    void* argv[4] = {bytes.data(), &len, &count, &ier};
    vnf_slrepair_(4, argv);
    // As for a name of no file: not 5 ("no VNF header"), which would mean
    // the other file was opened.
    EXPECT_EQ(ier, 3);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(idl_recorder::texts(), Lines{});
  });
  // With verbose output on, the refusal reports as a name of no file does.
  vnf_init_(0, nullptr);
  auto repair = [](std::string bytes, int32_t& ier) {
    int32_t len = static_cast<int32_t>(bytes.size()), count = -5;
    void* argv[4] = {bytes.data(), &len, &count, &ier};
    idl_recorder::clear();
    vnf_slrepair_(4, argv);
    return idl_recorder::lines();
  };
  int32_t missing_ier = 0, long_ier = 0;
  const auto missing = repair(path("missing.vnf"), missing_ier);
  const auto too_long = repair(path_of_length(kNameText, 'f') + "x", long_ier);
  EXPECT_EQ(long_ier, missing_ier);
  ASSERT_EQ(too_long.size(), missing.size());
  ASSERT_FALSE(missing.empty());
  for (size_t i = 0; i < missing.size(); ++i) {
    EXPECT_EQ(too_long[i].text, missing[i].text) << i;
    EXPECT_EQ(too_long[i].action, missing[i].action);
  }
  // Behind three blanks, a name as long as the text is repaired.
  const std::string full = path_of_length(kNameText, 'g');
  write_vnf(full);
  std::string bytes = "   " + full;
  int32_t len = static_cast<int32_t>(bytes.size()), count = -5, ier = 0;
  void* argv[4] = {bytes.data(), &len, &count, &ier};
  vnf_slrepair_(4, argv);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(count, 1);
}

}  // namespace
