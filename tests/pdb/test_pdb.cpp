// PDB entry points against a scripted stand-in for PACT: the exact arguments
// PACT receives, the slots IDL gets back, the messages, and the behaviour
// when PACT is not in the process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_pact.h"
#include "idl_recorder.h"
#include "long_path.h"
#include "pdb.h"

namespace {

using Entry = void (*)(int, void**);

// An IDL byte array holding exactly the bytes of s.
std::vector<unsigned char> bytes(const std::string& s) {
  // The vector has no terminating NUL, so any read past s.size() falls outside the array.
  return {s.begin(), s.end()};
}

std::string as_text(const std::vector<unsigned char>& b) {
  return {b.begin(), b.end()};
}

// Hands the entry the slot count as argc and the array of argument addresses as argv.
void call(Entry entry, std::vector<void*> slots) {
  entry(static_cast<int>(slots.size()), slots.data());
}

// RTLD_GLOBAL makes the fake's pf*_ symbols visible to later lookups, and PactLoadedLaterIsServed
// relies on the PDB entries finding them that way. Returns null when the library or its fake_pact
// symbol is missing, and SetUp then reports dlerror().
FakePact* load_pact() {
  void* lib = dlopen(FAKE_PACT_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  if (lib == nullptr) return nullptr;
  auto* get = reinterpret_cast<FakePact* (*)()>(dlsym(lib, "fake_pact"));
  return get == nullptr ? nullptr : get();
}

// n must be at least s.size(); otherwise the size_t subtraction wraps.
std::string blank_padded(const std::string& s, size_t n) {
  return s + std::string(n - s.size(), ' ');
}

class Pdb : public ::testing::Test {
 protected:
  void SetUp() override {
    pact = load_pact();
    ASSERT_NE(pact, nullptr) << dlerror();
    // Clears the recorder so each test sees only the messages its own calls produce.
    idl_recorder::clear();
  }
  // A count other than one fails the expectation. With no match, at(0) throws instead of reading
  // past the vector.
  const FakePactCall& only_call(const std::string& routine) {
    std::vector<const FakePactCall*> found;
    for (const auto& c : pact->calls)
      if (c.routine == routine) found.push_back(&c);
    EXPECT_EQ(found.size(), 1u) << routine;
    return *found.at(0);
  }
  std::vector<std::string> routines() const {
    std::vector<std::string> r;
    for (const auto& c : pact->calls) r.push_back(c.routine);
    return r;
  }
  FakePact* pact = nullptr;
};

struct PdbOpen {
  std::vector<unsigned char> name;
  // count and fid are outputs preset to -5, so a test can tell whether the entry wrote them.
  int32_t len, mode, count = -5, fid = -5;
  PdbOpen(const std::string& n, int32_t m)
      : name(bytes(n)), len(static_cast<int32_t>(n.size())), mode(m) {}
  void run() { call(pdb_open_, {name.data(), &len, &mode, &count, &fid}); }
};

// Creates an empty file, so read and append modes pass the existence check that comes before any
// PACT call.
std::string existing_file() {
  const std::string path = (std::filesystem::temp_directory_path() / "tivlo_pdb_test.pdb").string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fclose(f);
  return path;
}

// These tests need PACT to be absent from the process, so they must run before anything loads the
// fake library.
TEST(PdbWithoutPact, EveryEntrySaysSoAndFailsItsStatus) {
  struct Row {
    Entry entry;
    int argc;
    int status_slot;
    const char* line;
  };
  // argc is each entry's correct count, and status_slot is its last slot. pdb_read_ appears twice,
  // once for its five-slot stored-type form and once for its eight-slot converted form.
  const Row rows[] = {
      {pdb_init_, 1, 0, "PDB_INIT: PDB library (PACT) is not loaded"},
      {pdb_open_, 5, 4, "PDB_OPEN: PDB library (PACT) is not loaded"},
      {pdb_close_, 2, 1, "PDB_CLOSE: PDB library (PACT) is not loaded"},
      {pdb_read_, 5, 4, "PDB_READ: PDB library (PACT) is not loaded"},
      {pdb_read_, 8, 7, "PDB_READ: PDB library (PACT) is not loaded"},
      {pdb_write_, 10, 9, "PDB_WRITE: PDB library (PACT) is not loaded"},
      {pdb_inquire_var_, 9, 8, "PDB_INQUIRE_VAR: PDB library (PACT) is not loaded"},
      {pdb_get_name_, 4, 3, "PDB_GET_NAME: PDB library (PACT) is not loaded"},
      {pdb_delete_table_, 1, 0, "PDB_DELETE_TABLE: PDB library (PACT) is not loaded"},
  };
  for (const Row& r : rows) {
    idl_recorder::clear();
    // Every slot starts as the integer 9, so the check below shows that the entry overwrote only
    // the status with 0.
    std::vector<int32_t> ints(static_cast<size_t>(r.argc), 9);
    std::vector<unsigned char> text = bytes("abcdefgh");
    std::vector<void*> slots;
    for (auto& i : ints) slots.push_back(&i);
    // Name slots hold bytes; give them a real byte array.
    if (r.entry == pdb_open_ || r.entry == pdb_write_) slots[0] = text.data();
    // Read and inquire take the name in slot 1, after the file id; open and write take it in slot
    // 0.
    if (r.entry == pdb_read_ || r.entry == pdb_inquire_var_) slots[1] = text.data();
    call(r.entry, slots);
    EXPECT_EQ(ints[static_cast<size_t>(r.status_slot)], 0) << r.line;
    ASSERT_EQ(idl_recorder::lines().size(), 1u) << r.line;
    EXPECT_EQ(idl_recorder::lines()[0].text, r.line);
    // The not-loaded line carries action 0.
    EXPECT_EQ(idl_recorder::lines()[0].action, 0);
  }
}

// The first close fails with no PACT present. Once the library is loaded, the same entry reaches
// pfclos with id 7, so the entries look for PACT at call time.
TEST(PdbWithoutPact, PactLoadedLaterIsServed) {
  int32_t fid = 7, status = 9;
  call(pdb_close_, {&fid, &status});
  EXPECT_EQ(status, 0);
  FakePact* pact = load_pact();
  ASSERT_NE(pact, nullptr);
  pact->script.pfclos = 1;
  call(pdb_close_, {&fid, &status});
  EXPECT_EQ(status, 1);
  ASSERT_EQ(pact->calls.size(), 1u);
  EXPECT_EQ(pact->calls[0].ints, std::vector<int32_t>{7});
}

// Each row is one off from the right count, and the entry reports the count right-aligned, as "
// 2" and " 10" show.
TEST_F(Pdb, WrongCountsChangeNothingAndCallNothing) {
  struct Row {
    Entry entry;
    int argc;
    const char* line;
  };
  const Row rows[] = {
      {pdb_init_, 2, "PDB_INIT: Number of parameters =   2"},
      {pdb_open_, 4, "PDB_OPEN: Number of parameters =   4"},
      {pdb_close_, 1, "PDB_CLOSE: Number of parameters =   1"},
      {pdb_read_, 6, "PDB_READ: Number of parameters =   6"},
      {pdb_write_, 9, "PDB_WRITE: Number of parameters =   9"},
      {pdb_inquire_var_, 10, "PDB_INQUIRE_VAR: Number of parameters =  10"},
      {pdb_get_name_, 3, "PDB_GET_NAME: Number of parameters =   3"},
      {pdb_delete_table_, 0, "PDB_DELETE_TABLE: Number of parameters =   0"},
  };
  for (const Row& r : rows) {
    idl_recorder::clear();
    // Twelve slots cover the largest count tried, 10. Slots still all 9 afterwards prove that
    // nothing was written.
    std::vector<int32_t> ints(12, 9);
    std::vector<void*> slots;
    for (auto& i : ints) slots.push_back(&i);
    r.entry(r.argc, slots.data());
    EXPECT_EQ(ints, std::vector<int32_t>(12, 9)) << r.line;
    ASSERT_EQ(idl_recorder::lines().size(), 1u);
    EXPECT_EQ(idl_recorder::lines()[0].text, r.line);
  }
  EXPECT_TRUE(pact->calls.empty());
}

TEST_F(Pdb, InitSetsZeroAndCallsNothing) {
  int32_t status = 5;
  call(pdb_init_, {&status});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(pact->calls.empty());
  EXPECT_TRUE(idl_recorder::lines().empty());
}

TEST_F(Pdb, OpenHandsPactTrimmedNameAndModeLetter) {
  const std::string path = existing_file();
  struct Row {
    int32_t mode;
    const char* letter;
  };
  // Modes 1, 2 and 3 become the one-letter PACT modes "r", "w" and "a".
  for (Row r : {Row{1, "r"}, Row{2, "w"}, Row{3, "a"}}) {
    pact->calls.clear();
    // Three leading and two trailing blanks are trimmed. PACT receives the bare path, blank-padded
    // to the 256-character text, with its trimmed length as nchr.
    PdbOpen open("   " + path + "  ", r.mode);
    open.run();
    EXPECT_EQ(routines(), (std::vector<std::string>{"pfopen", "pfvart"}));
    const auto& c = only_call("pfopen");
    EXPECT_EQ(c.ints, std::vector<int32_t>{static_cast<int32_t>(path.size())});
    EXPECT_EQ(c.texts[0], blank_padded(path, 256));
    EXPECT_EQ(c.texts[1], r.letter);
    EXPECT_EQ(c.hidden, (std::vector<size_t>{256, 1}));
    // A successful open goes on to build the variable table, calling pfvart with the new id 7 and
    // order 1. count takes variable_count, which is 3.
    EXPECT_EQ(only_call("pfvart").ints, (std::vector<int32_t>{7, 1}));
    EXPECT_EQ(open.fid, 7);
    EXPECT_EQ(open.count, 3);
  }
  EXPECT_TRUE(idl_recorder::lines().empty());
}

TEST_F(Pdb, OpenOfMissingFileReadOrAppendGivesMinus99) {
  for (int32_t mode : {1, 3}) {
    idl_recorder::clear();
    // For read and append, a missing file gives fid -99, leaves count at -5 and writes two lines,
    // the trimmed name on the second with action 0x40000.
    PdbOpen open(" /no/such/dir/x.pdb", mode);
    open.run();
    EXPECT_EQ(open.fid, -99);
    EXPECT_EQ(open.count, -5);
    EXPECT_EQ(idl_recorder::texts(), (std::vector<std::string>{"PDB_OPEN: PDB File does not exist:",
                                                               "/no/such/dir/x.pdb"}));
    EXPECT_EQ(idl_recorder::lines()[1].action, 0x40000);
  }
  EXPECT_TRUE(pact->calls.empty());
  // Write mode creates: no existence test, the name goes to PACT with "w".
  PdbOpen create("/no/such/dir/x.pdb", 2);
  create.run();
  EXPECT_EQ(only_call("pfopen").texts[1], "w");
  EXPECT_EQ(create.fid, 7);
}

// A name longer than the 256-character name text, or holding a NUL, never
// reaches PACT, though its first part names a file: read and append find no
// file, write cannot open one.  Behind leading blanks a name of the full
// text is opened.
TEST_F(Pdb, OpenTakesTheNameWholeNeverCut) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pdb-names-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // A path exactly as long as the 256-character name text, so one more byte overflows it.
  const std::string field = path_of_length(dir, 256, 'f');
  const std::string shorter = (dir / "short.pdb").string();
  std::fclose(std::fopen(field.c_str(), "w"));
  std::fclose(std::fopen(shorter.c_str(), "w"));
  struct Row {
    const char* what;
    std::string bytes, shown;
  };
  const Row rows[] = {
      {"one byte over", field + "x", field + "x"},
      {"embedded NUL", shorter + std::string(1, '\0') + "x", shorter + "?x"},
  };
  for (const Row& row : rows) {
    for (int32_t mode : {1, 2, 3}) {
      SCOPED_TRACE(std::string(row.what) + " mode " + std::to_string(mode));
      idl_recorder::clear();
      PdbOpen open(row.bytes, mode);
      open.run();
      // Write mode skips the existence test but still refuses these names, giving fid 0 and
      // "Unable to open file". Read and append give -99.
      EXPECT_EQ(open.fid, mode == 2 ? 0 : -99);
      EXPECT_EQ(open.count, -5);
      EXPECT_EQ(idl_recorder::texts(),
                (std::vector<std::string>{mode == 2 ? "PDB_OPEN: Unable to open file:"
                                                    : "PDB_OPEN: PDB File does not exist:",
                                          row.shown}));
    }
  }
  EXPECT_TRUE(pact->calls.empty());
  // The bytes are 259 long, but once the three leading blanks are trimmed the name fills the text
  // exactly, so it reaches PACT with nchr 256.
  PdbOpen open("   " + field, 1);
  open.run();
  EXPECT_EQ(open.fid, 7);
  EXPECT_EQ(only_call("pfopen").texts[0], field);
  EXPECT_EQ(only_call("pfopen").ints, std::vector<int32_t>{256});
  std::filesystem::remove_all(dir);
}

TEST_F(Pdb, OpenRefusesUnknownModesBeforePact) {
  const std::string path = existing_file();
  // Modes 0, 4 and -1 are refused with fid 0 and a single "Invalid mode" line, before PACT is
  // reached.
  for (int32_t mode : {0, 4, -1}) {
    idl_recorder::clear();
    PdbOpen open(path, mode);
    open.run();
    EXPECT_EQ(open.fid, 0);
    EXPECT_EQ(open.count, -5);
    ASSERT_EQ(idl_recorder::lines().size(), 1u);
    EXPECT_EQ(idl_recorder::lines()[0].text.rfind("PDB_OPEN: Invalid mode =", 0), 0u);
  }
  EXPECT_TRUE(pact->calls.empty());
}

TEST_F(Pdb, OpenFailureReportsNameAndPactError) {
  const std::string path = existing_file();
  pact->script.pfopen = 0;
  pact->script.error_text = "CAN'T OPEN FILE";
  PdbOpen open(path, 1);
  open.run();
  EXPECT_EQ(open.fid, 0);
  EXPECT_EQ(open.count, -5);
  EXPECT_EQ(routines(), (std::vector<std::string>{"pfopen", "pfgerr"}));
  // The error text is fetched into a 256-character text and reported as a third line with action
  // 0, after the name.
  EXPECT_EQ(only_call("pfgerr").hidden, std::vector<size_t>{256});
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{"PDB_OPEN: Unable to open file:", path, "CAN'T OPEN FILE"}));
  EXPECT_EQ(idl_recorder::lines()[2].action, 0);
}

// When pfvart fails after pfopen succeeded, the entry fetches the error, closes id 7, sets count
// to -1 and clears fid to 0.
TEST_F(Pdb, FailedTableClosesFileAndClearsItsId) {
  const std::string path = existing_file();
  pact->script.pfvart = 0;
  pact->script.error_text = "NO TABLE";
  PdbOpen open(path, 3);
  open.run();
  EXPECT_EQ(routines(), (std::vector<std::string>{"pfopen", "pfvart", "pfgerr", "pfclos"}));
  EXPECT_EQ(only_call("pfclos").ints, std::vector<int32_t>{7});
  EXPECT_EQ(open.count, -1);
  EXPECT_EQ(open.fid, 0);
  EXPECT_EQ(
      idl_recorder::texts(),
      (std::vector<std::string>{"PDB_OPEN: Unable to generate a table of variables", "NO TABLE"}));
}

// The five-slot form reads in the stored type through pfread. " density " with length 9 trims to 7
// characters, and the caller's data address is passed through unchanged.
TEST_F(Pdb, ReadInStoredType) {
  int32_t fid = 4, len = 9, status = -3;
  auto name = bytes(" density ");
  float data[3] = {};
  call(pdb_read_, {&fid, name.data(), &len, data, &status});
  const auto& c = only_call("pfread");
  EXPECT_EQ(c.ints, (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(c.texts[0], blank_padded("density", 256));
  EXPECT_EQ(c.addresses[0], data);
  EXPECT_EQ(status, 1);
  EXPECT_FLOAT_EQ(data[2], 3.5f);

  // A failed read only sets status to 0 and writes no message.
  pact->script.pfread = 0;
  status = -3;
  call(pdb_read_, {&fid, name.data(), &len, data, &status});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(idl_recorder::lines().empty());
}

// The eight-slot form goes to pfrdad. The type "  float " trims to 5, which becomes ntype. Both
// texts are padded to 256, and the selection and data addresses pass through.
TEST_F(Pdb, ReadConvertedToNamedType) {
  int32_t fid = 2, len = 4, type_len = 8, status = -3;
  auto name = bytes("temp");
  auto type = bytes("  float ");
  int32_t selection[3] = {1, 3, 1};
  float data[3] = {};
  call(pdb_read_, {&fid, name.data(), &len, &type_len, type.data(), selection, data, &status});
  const auto& c = only_call("pfrdad");
  EXPECT_EQ(c.ints, (std::vector<int32_t>{2, 4, 5}));
  EXPECT_EQ(c.texts[0], blank_padded("temp", 256));
  EXPECT_EQ(c.texts[1], blank_padded("float", 256));
  EXPECT_EQ(c.addresses, (std::vector<const void*>{selection, data}));
  EXPECT_EQ(status, 1);
  EXPECT_FLOAT_EQ(data[0], 1.5f);
}

TEST_F(Pdb, WriteHandsLengthsAndFlushes) {
  struct Row {
    int32_t name_len, type_len;  // slots 5 and 6
    int32_t pfwrtd, pfflsh;
    int32_t want_name_len, want_type_len, want_status;
  };
  const Row rows[] = {
      {5, 3, 1, 1, 5, 3, 1},
      {100, 20, 1, 1, 64, 8, 1},  // clamped to the 64- and 8-character texts
      {-4, -1, 1, 1, 0, 0, 1},
      {5, 3, 0, 1, 5, 3, 0},  // pfwrtd's failure wins; pfflsh still runs
      {5, 3, 1, 0, 5, 3, 0},  // a failed flush is the status
  };
  for (const Row& r : rows) {
    // Cleared on each row, so only_call finds exactly one pfwrtd.
    pact->calls.clear();
    pact->script.pfwrtd = r.pfwrtd;
    pact->script.pfflsh = r.pfflsh;
    auto name = bytes("speed");
    // The type array holds only as many bytes as its length says, at most
    // 8 (an over-read shows under AddressSanitizer).
    const std::string type_text =
        blank_padded("int", 8).substr(0, static_cast<size_t>(std::clamp(r.type_len, 1, 8)));
    std::vector<unsigned char> type = bytes(type_text);
    int32_t name_bytes = 5, fid = 3, name_len = r.name_len, type_len = r.type_len, ndims = 1,
            status = -3;
    int32_t dims[2] = {1, 4};
    float data[4] = {1, 2, 3, 4};
    // Slot order: name, type, name byte count, file id, data, name length, type length, ndims,
    // dims, status.
    call(pdb_write_, {name.data(), type.data(), &name_bytes, &fid, data, &name_len, &type_len,
                      &ndims, dims, &status});
    EXPECT_EQ(routines(), (std::vector<std::string>{"pfwrtd", "pfflsh"}));
    const auto& c = only_call("pfwrtd");
    // The lengths PACT receives are slots 5 and 6 clamped to the 64- and 8-character texts. For
    // example, 100 and 20 become 64 and 8, and -4 and -1 become 0 and 0.
    EXPECT_EQ(c.ints, (std::vector<int32_t>{3, r.want_name_len, r.want_type_len, 1}));
    EXPECT_EQ(c.texts[0], blank_padded("speed", 64));
    EXPECT_EQ(c.texts[1],
              blank_padded(std::string("int").substr(0, static_cast<size_t>(r.want_type_len)), 8));
    EXPECT_EQ(c.hidden, (std::vector<size_t>{64, 8}));
    EXPECT_EQ(c.addresses, (std::vector<const void*>{data, dims}));
    EXPECT_EQ(only_call("pfflsh").ints, std::vector<int32_t>{3});
    EXPECT_EQ(status, r.want_status);
    EXPECT_EQ(name_len, r.name_len);  // the caller's slots stay as given
    EXPECT_EQ(type_len, r.type_len);
  }
}

// The caller's type room of 10 reaches pfivar as ntype. On success "double" is blank-padded into
// the caller's 10 bytes, type_room becomes its length 6, and ndims is 2 from four dims entries.
TEST_F(Pdb, InquireCopiesTypeIntoCallersRoomOnSuccessOnly) {
  int32_t fid = 7, len = 7, type_room = 10, count = 0, ndims = 0, status = -3;
  auto name = bytes("density");
  std::vector<unsigned char> type(10, 'x');
  int32_t dims[4] = {};
  call(pdb_inquire_var_,
       {&fid, name.data(), &len, &type_room, type.data(), &count, &ndims, dims, &status});
  const auto& c = only_call("pfivar");
  EXPECT_EQ(c.ints, (std::vector<int32_t>{7, 7, 10}));
  EXPECT_EQ(c.texts[0], blank_padded("density", 256));
  EXPECT_EQ(c.hidden, (std::vector<size_t>{256, 256}));
  EXPECT_EQ(as_text(type), "double    ");
  EXPECT_EQ(type_room, 6);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(ndims, 2);
  EXPECT_EQ(std::vector<int32_t>(dims, dims + 4), (std::vector<int32_t>{1, 2, 1, 3}));
  EXPECT_EQ(status, 1);

  // On failure the caller's type bytes stay as they were and status is 0.
  pact->script.pfivar = 0;
  std::vector<unsigned char> untouched(10, 'x');
  type_room = 10;
  call(pdb_inquire_var_,
       {&fid, name.data(), &len, &type_room, untouched.data(), &count, &ndims, dims, &status});
  EXPECT_EQ(as_text(untouched), "xxxxxxxxxx");
  EXPECT_EQ(status, 0);
}

TEST_F(Pdb, GetNameCopiesOrReportsPactError) {
  int32_t n = 2, room = 12, status = -3;
  std::vector<unsigned char> name(12, 'x');
  // The caller's room of 12 goes to pfgvar as nchr. On success "density" is padded into the 12
  // bytes and room becomes 7.
  call(pdb_get_name_, {&n, &room, name.data(), &status});
  const auto& c = only_call("pfgvar");
  EXPECT_EQ(c.ints, (std::vector<int32_t>{2, 12}));
  EXPECT_EQ(c.hidden, std::vector<size_t>{256});
  EXPECT_EQ(as_text(name), "density     ");
  EXPECT_EQ(room, 7);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(idl_recorder::lines().empty());

  // When pfgvar fails, the bytes are left alone and PACT's error text is reported as the only
  // line.
  pact->script.pfgvar = 0;
  pact->script.error_text = "NO VARIABLE 9";
  std::vector<unsigned char> untouched(12, 'x');
  n = 9;
  room = 12;
  call(pdb_get_name_, {&n, &room, untouched.data(), &status});
  EXPECT_EQ(as_text(untouched), std::string(12, 'x'));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{"NO VARIABLE 9"});
}

// Both statuses are PACT's results passed straight through, with pfclos failing and pfdvar
// succeeding here.
TEST_F(Pdb, CloseAndDeleteTableReturnPactsResult) {
  pact->script.pfclos = 0;
  pact->script.pfdvar = 1;
  int32_t fid = 5, status = -3;
  call(pdb_close_, {&fid, &status});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(only_call("pfclos").ints, std::vector<int32_t>{5});
  call(pdb_delete_table_, {&status});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(routines(), (std::vector<std::string>{"pfclos", "pfdvar"}));
}

// Only the first room characters are scanned, and room is capped at the text's hidden length. The
// printable span moves to the start, the rest of that room becomes blanks, and len is the span's
// length. Tabs count as blanks, so "\t\tq\t   " gives "q" and length 1.
TEST(PdbStrtrim, MovesPrintableSpanWithinRoom) {
  struct Row {
    const char* text;
    int32_t room;
    const char* want;
    int32_t want_len;
  };
  const Row rows[] = {
      {"  ab c  ", 8, "ab c    ", 4},
      {"        ", 8, "        ", 0},
      {"  ab  xy", 5, "ab    xy", 2},  // only the first 5 characters count
      {"  ab    ", 0, "  ab    ", 0},
      {"  ab    ", 99, "ab      ", 2},  // room beyond the text is the text
      {"\t\tq\t   ", 8, "q      ", 1},
  };
  for (const Row& r : rows) {
    std::string text = r.text;
    int32_t len = -7;
    // The trailing size is the text's hidden length, as PACT's convention passes it.
    pdb_strtrim_(text.data(), &len, &r.room, text.size());
    EXPECT_EQ(text, r.want) << r.text;
    EXPECT_EQ(len, r.want_len) << r.text;
  }
}

TEST(PdbSetError, CopiesOneInteger) {
  const int32_t src = -42;
  int32_t dst = 0;
  pdb_set_error_(&src, &dst);
  EXPECT_EQ(dst, -42);
}

}  // namespace
