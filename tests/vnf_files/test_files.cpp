// Open, close, rewind, repair and copy, on real files.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "idl_recorder.h"
#include "lib/vnf/state.h"
#include "nserver.h"
#include "platform/fio/units.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace {

using namespace files_test;

// Holds what vngerr_ reports about the last error: the routine's name, the error number, and the
// first word of the info array, kept as `fid`.
struct LastError {
  std::string name;
  int32_t number = 0;
  int32_t fid = 0;
};

// Reads the last error without clearing it (the reset argument is 0). The six-character name comes
// back blank-padded, so it is trimmed before tests compare it with names such as "VNUOPN".
LastError last_error() {
  LastError e;
  char name[6];
  char file[64];
  int32_t info[5] = {};
  const int32_t reset = 0;
  vngerr_(name, &e.number, info, file, &reset, sizeof name, sizeof file);
  e.name = trimmed(std::string(name, sizeof name));
  e.fid = info[0];
  return e;
}

// Returns the file's current word address as vnutel_ gives it. A file just opened stands at 16,
// the first word after the 16-word header.
int32_t tell(int32_t fid) {
  int32_t ier = 0;
  return vnutel_(&fid, &ier);
}

// Builds the exact words of a file with no dataset: one record of 2048 words (4096 bytes). Words
// 1..3 hold the directory address, 17 here, just past the header. Words 4..15 are -3, and every
// later word is -2.
std::vector<int32_t> empty_file_words() {
  std::vector<int32_t> w(2048, -2);
  w[0] = -4;
  w[1] = 0;
  w[2] = 0;
  w[3] = 17;
  for (int i = 4; i < 16; ++i) w[static_cast<size_t>(i)] = -3;
  return w;
}

// Three datasets of 1500 values each cross record boundaries. After reopening READ, the directory
// gives back the count, the types (d % 10), the comments and the values, and the first dataset
// sits at address 16.
TEST(Files, CreateAppendCloseReopenRead) {
  const std::string path = temp_path("cycle.vnf");
  make_file(path, 3, 1500);  // datasets cross record boundaries
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_EQ(ier, 0);
  ASSERT_EQ(fid, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(vnf::vnbufm().current_den[fid], 1);
  EXPECT_EQ(tell(fid), 16);
  for (int32_t d = 1; d <= 3; ++d) {
    const Entry e = entry(fid, d);
    EXPECT_EQ(e.type, d % 10);
    EXPECT_EQ(trimmed(e.comment), "dataset " + std::to_string(d));
    EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 1500));
    EXPECT_EQ(ier, 0);
  }
  EXPECT_EQ(entry(fid, 1).address, 16);
  // Datasets lie end to end: dataset 2 starts at dataset 1's address plus its length.
  EXPECT_EQ(entry(fid, 2).address, entry(fid, 1).address + entry(fid, 1).length);
  EXPECT_EQ(close_file(fid), 0);
  EXPECT_EQ(vnf::vnbufm().access[fid], vnf::kClosed);
  int32_t n = -1;
  // vngnof_ returns how many files are open, which is zero once the only one is closed.
  EXPECT_EQ(vngnof_(&n), 0);
}

// A new file given no dataset must leave exactly the one-record layout of empty_file_words.
TEST(Files, EmptyNewFileIsOneRecord) {
  const std::string path = temp_path("empty.vnf");
  make_file(path, 0);
  EXPECT_EQ(disk_words(path), empty_file_words());
}

// Rewinding a file opened WRITE turns it into READ/WRITE at word 16. Closing it then leaves the
// same bytes as an empty new file.
TEST(Files, RewoundNewFileClosesWithEmptyDirectory) {
  const std::string path = temp_path("rewound.vnf");
  int32_t ier = 0;
  const int32_t fid = open_file(path, vnf::kWrite, &ier);
  vnurwd_(&fid, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(vnf::vnbufm().access[fid], vnf::kReadWrite);
  EXPECT_EQ(tell(fid), 16);
  EXPECT_EQ(close_file(fid), 0);
  EXPECT_EQ(disk_words(path), empty_file_words());
}

// The one-dataset file of the format description, word for word.
TEST(Files, OneDatasetFileLayout) {
  const std::string path = temp_path("example.vnf");
  int32_t ier = 0, address = 0, length = 0;
  const int32_t fid = open_file(path, vnf::kWrite, &ier);
  const int32_t type = 1, iatype = 42, version = -3, unset = -3;
  int32_t rfu[10];
  for (int32_t& r : rfu) r = -3;
  // vnwhed_ writes the dataset header and returns its address. vnusio_ with op 1 writes the 81
  // body words, and vnwlds_ back-fills the length, 100 words from address 16. vndput_ then records
  // the entry with a blank label and comment.
  vnwhed_(&fid, &type, &iatype, &version, &unset, rfu, " ", " ", &address, &ier, 1, 1);
  std::vector<int32_t> body(81, 5);
  const int32_t op = 1, n = 81;
  vnusio_(&fid, &op, &n, body.data(), &ier);
  vnwlds_(&fid, &address, &length, &ier);
  vndput_(&fid, &type, &iatype, &length, &address, " ", " ", &ier, 1, 1);
  ASSERT_EQ(ier, 0);
  ASSERT_EQ(length, 100);
  ASSERT_EQ(close_file(fid), 0);

  const std::vector<int32_t> w = disk_words(path);
  ASSERT_EQ(w.size(), 2048u);
  // Words 1..3 of the header now hold 117, one past the end of data: 16 + 100 = 116.
  const std::vector<int32_t> head = {-4, 0, 0, 117, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3, -3};
  EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 16), head);
  // The dataset opens with -1, followed by its length 100 spread over three words.
  EXPECT_EQ(std::vector<int32_t>(w.begin() + 16, w.begin() + 20),
            (std::vector<int32_t>{-1, 0, 0, 100}));
  // The single word between the end of data (116) and the directory (117) keeps the -2 found in
  // unused words.
  EXPECT_EQ(w[116], -2);
  // The directory dataset runs 34 words from 117 to 151. Its fifth word, the type, is 0; the
  // damaged-directory test changes that same word.
  std::vector<int32_t> dir = {-1, 0, 0, 34, 0, -3, 42, 0, -3, -3, -3, -3, -3, -3, -3, -3, -3, 8};
  // The blank label of type 1 is replaced by the type's name. Its 16 characters are packed two per
  // word, high byte first, into the eight words that follow the 8.
  for (const char* p = "Uniform 3D Float"; *p != 0; p += 2) dir.push_back(p[0] * 256 + p[1]);
  for (int32_t x : {0, 1, 0, 0, 100, 0, 0, 16}) dir.push_back(x);
  EXPECT_EQ(std::vector<int32_t>(w.begin() + 117, w.begin() + 151), dir);
  // Every word after the directory, up to the end of the record, stays -2.
  for (size_t i = 151; i < 2048; ++i) ASSERT_EQ(w[i], -2) << i;
}

// Each failed open returns the negated error number. It leaves count unwritten (-7), FID 1 closed
// with a blank name, and unit 20 unconnected.
TEST(Files, OpenErrors) {
  const std::string missing = temp_path("missing.vnf");
  const std::string empty = temp_path("zero.vnf");
  const std::string foreign = temp_path("foreign.vnf");
  write_bytes(empty, {});
  write_bytes(foreign, std::vector<unsigned char>(4096, 0));
  const struct {
    std::string path;
    int32_t status;
    int32_t result;
  } cases[] = {{missing, 0, -3}, {empty, 0, -5}, {foreign, 2, -6}, {foreign, 5, -4}};
  // The results by case: a missing file gives 3, an empty one 5, and a 4096-byte file of zeros
  // gives 6 with status 2 and 4 with status 5.
  for (const auto& c : cases) {
    int32_t ier = 0, count = -7;
    EXPECT_EQ(open_file(c.path, c.status, &ier, &count), c.result) << c.path;
    EXPECT_EQ(ier, -c.result);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(vnf::vnbufm().access[1], vnf::kClosed);
    EXPECT_EQ(vnf::vnfilc().name[1][0], ' ');
    EXPECT_FALSE(fio::connected(20));
  }
  // A nonzero error code on entry makes the open return 0 and leaves the code as it was.
  int32_t ier = 9;
  EXPECT_EQ(open_file(foreign, 0, &ier), 0);
  EXPECT_EQ(ier, 9);
}

// Up to twenty files open at once, on FIDs 1 to 20 in order. The twenty-first open returns -1 with
// error 1, reported by VNUOPN.
TEST(Files, TwentyFilesThenNoFid) {
  for (int i = 1; i <= 21; ++i) make_file(temp_path("many" + std::to_string(i)), 1);
  int32_t ier = 0;
  for (int i = 1; i <= 20; ++i)
    ASSERT_EQ(open_file(temp_path("many" + std::to_string(i)), 0, &ier), i);
  int32_t count = -7;
  EXPECT_EQ(open_file(temp_path("many21"), 0, &ier, &count), -1);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(last_error().name, "VNUOPN");
  ier = 0;
  EXPECT_EQ(vngnof_(&ier), 20);
  // current_entry tracks the last file opened. Closing all (FID 0) brings both it and the open
  // count back to 0.
  EXPECT_EQ(vnf::vnfils().current_entry, 20);
  int32_t all = 0;
  vnucls_(&all, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(vngnof_(&ier), 0);
  EXPECT_EQ(vnf::vnfils().current_entry, 0);
}
}  // namespace

namespace {

using namespace files_test;

// current_entry counts from 1, while open_list is indexed from 0, so open_list[1] is entry 2.
TEST(Files, OpenFileListCurrentEntry) {
  for (const char* n : {"la", "lb", "lc"}) make_file(temp_path(n), 1);
  int32_t ier = 0;
  const int32_t a = open_file(temp_path("la"), 0, &ier);
  const int32_t b = open_file(temp_path("lb"), 0, &ier);
  const int32_t c = open_file(temp_path("lc"), 0, &ier);
  ASSERT_EQ(vnf::vnfils().current_entry, 3);
  // Closing the current entry when it is the last makes the second current.
  EXPECT_EQ(close_file(c), 0);
  EXPECT_EQ(vnf::vnfils().current_entry, 2);
  EXPECT_EQ(vnf::vnfils().open_list[1], b);
  // Closing the first while the third is current: the old third, now second.
  const int32_t c2 = open_file(temp_path("lc"), 0, &ier);
  ASSERT_EQ(vnf::vnfils().current_entry, 3);
  // With the list a, b, c2 and c2 current at entry 3, closing entry 1 shifts the list to b, c2.
  // current_entry becomes 2, so it still names c2.
  EXPECT_EQ(close_file(a), 0);
  EXPECT_EQ(vnf::vnfils().open_count, 2);
  EXPECT_EQ(vnf::vnfils().current_entry, 2);
  const int32_t zero = 0;
  // With argument 0, vngfen_ yields the FID at the current entry, which is c2.
  EXPECT_EQ(vngfen_(&zero, &ier), c2);
}

// For both close and rewind, FIDs -1 and 21 give 1 and the closed FID 5 gives 2. FID 0 is an error
// only for rewind, because close takes it to mean every open file.
TEST(Files, CloseAndRewindErrors) {
  int32_t ier = 0;
  for (const int32_t bad : {-1, 21}) {
    ier = 0;
    vnucls_(&bad, &ier);
    EXPECT_EQ(ier, 1);
    ier = 0;
    vnurwd_(&bad, &ier);
    EXPECT_EQ(ier, 1);
  }
  const int32_t five = 5, zero = 0;
  ier = 0;
  vnucls_(&five, &ier);
  EXPECT_EQ(ier, 2);
  ier = 0;
  vnurwd_(&five, &ier);
  EXPECT_EQ(ier, 2);
  ier = 0;
  vnurwd_(&zero, &ier);
  EXPECT_EQ(ier, 1);
  ier = 0;
  vnucls_(&zero, &ier);  // nothing open: nothing to do
  EXPECT_EQ(ier, 0);
  // A nonzero error code on entry is left in place, and the close-all does nothing.
  ier = 3;
  vnucls_(&zero, &ier);
  EXPECT_EQ(ier, 3);
}

// With verbose unit 6, error text reaches the IDL recorder as " % VNF-routine-number:  text".
// Closing FID 30 yields VNUCLS error 1.
TEST(Files, ErrorsReachIdlWithRoutineNumberAndText) {
  int32_t ier = 0;
  const int32_t stdout_unit = 6;
  vnsvrb_(&stdout_unit, &ier);
  idl_recorder::clear();
  const int32_t bad = 30;
  vnucls_(&bad, &ier);
  ASSERT_FALSE(idl_recorder::lines().empty());
  EXPECT_EQ(idl_recorder::lines()[0].text, " % VNF-VNUCLS-001:  Illegal VNF File ID");
}

// vnsdsp_ sets the current DEN and moves to that dataset's address. DEN count+1 is the end of the
// last dataset.
TEST(Files, PositioningByDen) {
  const std::string path = temp_path("seek.vnf");
  make_file(path, 3);
  int32_t ier = 0;
  const int32_t fid = open_file(path, 0, &ier);
  const Entry e1 = entry(fid, 1), e3 = entry(fid, 3);
  int32_t den = 2;
  vnsdsp_(&fid, &den, &ier);
  EXPECT_EQ(tell(fid), entry(fid, 2).address);
  den = 0;  // keeps DEN 2
  vnsdsp_(&fid, &den, &ier);
  EXPECT_EQ(vnf::vnbufm().current_den[fid], 2);
  EXPECT_EQ(tell(fid), entry(fid, 2).address);
  den = 4;  // the end of the last dataset
  vnsdsp_(&fid, &den, &ier);
  EXPECT_EQ(tell(fid), e3.address + e3.length);
  den = 1;
  vnsdsp_(&fid, &den, &ier);
  EXPECT_EQ(tell(fid), e1.address);
  EXPECT_EQ(ier, 0);
  // DENs -1 and 5 are out of range (count is 3, so 4 is the end). They give error 4 and keep the
  // current DEN at 1, the value set just before.
  for (const int32_t bad : {-1, 5}) {
    ier = 0;
    vnsdsp_(&fid, &bad, &ier);
    EXPECT_EQ(ier, 4);
    EXPECT_EQ(vnf::vnbufm().current_den[fid], 1);
  }
  close_file(fid);

  const std::string empty = temp_path("seek0.vnf");
  make_file(empty, 0);
  ier = 0;
  // On an empty READ/WRITE file, DEN 1 is count + 1, the end of data, which is word 16.
  const int32_t f0 = open_file(empty, 2, &ier);
  den = 1;
  vnsdsp_(&f0, &den, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(tell(f0), 16);
  close_file(f0);

  // Positioning is refused with 3 on a file opened WRITE, with 2 once it is closed, and with 1 for
  // FID 0.
  const int32_t fw = open_file(temp_path("seekw.vnf"), 1, &ier);
  vnsdsp_(&fw, &den, &ier);
  EXPECT_EQ(ier, 3);
  close_file(fw);
  ier = 0;
  vnsdsp_(&fw, &den, &ier);
  EXPECT_EQ(ier, 2);
  ier = 0;
  const int32_t zero = 0;
  vnsdsp_(&zero, &den, &ier);
  EXPECT_EQ(ier, 1);
}

// With the header's directory address voided, the open has to find the datasets by scanning.
TEST(Files, ScanWhenHeaderHasNoDirectory) {
  const std::string path = temp_path("scan.vnf");
  make_file(path, 4);
  void_directory_address(path);
  const std::vector<unsigned char> before = disk_bytes(path);

  // READ: scanned, left as it is.
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, 0, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(trimmed(entry(fid, 4).comment), "dataset 4");
  // In READ mode dir_flag stays clear, so the close writes nothing and the bytes on disk are
  // unchanged.
  EXPECT_FALSE(vnf::flag(vnf::vnbufm().dir_flag[fid]));
  EXPECT_EQ(read_values(fid, 3, &ier), values_for(3, 10));
  EXPECT_EQ(close_file(fid), 0);
  EXPECT_EQ(disk_bytes(path), before);

  // READ/WRITE: scanned, and a directory is written at close.
  fid = open_file(path, 2, &ier, &count);
  EXPECT_EQ(count, 4);
  // In READ/WRITE mode the scan sets dir_flag, so the close writes a directory after the end of
  // data.
  EXPECT_TRUE(vnf::flag(vnf::vnbufm().dir_flag[fid]));
  const int32_t eod = vnf::vnbufm().eod_address[fid];
  EXPECT_EQ(eod, entry(fid, 4).address + entry(fid, 4).length);
  EXPECT_EQ(close_file(fid), 0);
  const std::vector<int32_t> w = disk_words(path);
  // Words 1..3 form one number in base 32768, high word first. It equals the end of data plus one,
  // the address of the new directory.
  EXPECT_EQ(w[1] * 32768 * 32768 + w[2] * 32768 + w[3], eod + 1);
  fid = open_file(path, 0, &ier, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(close_file(fid), 0);
}

TEST(Files, DamagedDirectoryFallsBackToScan) {
  const std::string path = temp_path("damaged.vnf");
  make_file(path, 4);
  std::vector<int32_t> w = disk_words(path);
  // In these small files words 1 and 2 of the header are zero, so w[3] alone is the directory's
  // word index.
  const size_t dir = static_cast<size_t>(w[3]);
  // The third directory dataset gets a type other than 0.
  size_t framing = dir, seen = 0;
  // The scan counts -1 words from the start of the directory. The third one opens the third
  // directory dataset, and the word at framing + 4 is its type.
  for (; framing < w.size(); ++framing)
    if (w[framing] == -1 && ++seen == 3) break;
  ASSERT_EQ(seen, 3u);
  patch_word(path, framing + 4, 5);
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, 0, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(count, 4);  // the two entries read first are not kept twice
  for (int32_t d = 1; d <= 4; ++d)
    EXPECT_EQ(trimmed(entry(fid, d).comment), "dataset " + std::to_string(d));
  EXPECT_EQ(close_file(fid), 0);
}

// A writer that died after flushing: the header has no directory address
// and, with header_only_last, the last dataset has no length.
std::string crashed_file(const std::string& name, int good, bool header_only_last) {
  // Writes `good` datasets of 700 values each. When asked, it adds a header and 50 values with no
  // length back-filled. It flushes, then copies the file before closing it: the copy is the
  // crashed file, and the original, closed normally, serves as the reference.
  const std::string path = temp_path(name);
  const std::string copy = temp_path(name + ".copy");
  std::filesystem::remove(path);
  int32_t ier = 0;
  const int32_t fid = open_file(path, 1, &ier);
  for (int k = 1; k <= good; ++k)
    EXPECT_EQ(append(fid, 1, "", "dataset " + std::to_string(k), values_for(k, 700)), 0);
  if (header_only_last) {
    int32_t address = 0;
    const int32_t type = 2, iatype = 0, version = -3, unset = -3;
    int32_t rfu[10];
    for (int32_t& r : rfu) r = -3;
    // vnwhed_ followed by vnwia_, with no vnwlds_ after them, leaves this dataset's length words
    // unfilled.
    vnwhed_(&fid, &type, &iatype, &version, &unset, rfu, "", "unfinished", &address, &ier, 0, 10);
    const std::vector<int32_t> v = values_for(9, 50);
    const int32_t n = 50;
    vnwia_(&fid, &n, v.data(), &ier);
  }
  vnuflu_(&fid, &ier);
  EXPECT_EQ(ier, 0);
  // The copy is taken after the flush and before the close, so its header has no directory
  // address.
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  close_file(fid);
  return copy;
}

// The open fails, returning 0, with VNUI2L error 1. Repair returns -2 and keeps the two complete
// datasets in front of the unfinished one.
TEST(Files, UnfilledLengthFailsOpenAndRepairKeepsTheDataBefore) {
  const std::string path = crashed_file("unfilled.vnf", 2, true);
  int32_t ier = 0, count = -7;
  EXPECT_EQ(open_file(path, 0, &ier, &count), 0);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error().name, "VNUI2L");
  EXPECT_EQ(count, -7);
  EXPECT_EQ(vnf::vnbufm().access[1], vnf::kClosed);

  EXPECT_EQ(repair(path, &count), -2);
  EXPECT_EQ(count, 2);
  ier = 0;
  const int32_t fid = open_file(path, 0, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(read_values(fid, 2, &ier), values_for(2, 700));
  EXPECT_EQ(close_file(fid), 0);
  int32_t n = 0;
  EXPECT_EQ(vngnof_(&n), 0);
}

// Lengths that would send a scan back over itself are framing errors: the
// open fails; the repair gives up the damaged dataset, behind a skip marker,
// keeps the whole one after it, and leaves a file that a second repair
// finds sound.
TEST(Files, ShortDatasetLengthIsFramingError) {
  // Each triple replaces the three length words of dataset 2. The directory address is voided
  // first, so the open must scan through the damage.
  const std::vector<int32_t> lengths[] = {{0, 0, 0}, {0, 0, 5}, {16384, 0, 40}, {16384, 0, 0}};
  int i = 0;
  for (const auto& len : lengths) {
    const std::string path = temp_path("short" + std::to_string(i++) + ".vnf");
    make_file(path, 3);
    int32_t ier = 0;
    int32_t fid = open_file(path, 0, &ier);
    const int32_t address = entry(fid, 2).address;
    close_file(fid);
    void_directory_address(path);
    // The length words sit at address + 1 to address + 3, right after the dataset's first word.
    for (size_t k = 0; k < 3; ++k) patch_word(path, static_cast<size_t>(address) + 1 + k, len[k]);

    int32_t count = -7;
    EXPECT_EQ(open_file(path, 2, &ier, &count), 0) << len[2];
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(last_error().name, "VNRDFW");
    EXPECT_EQ(last_error().number, 1);
    EXPECT_EQ(vnf::vnbufm().access[1], vnf::kClosed);

    EXPECT_EQ(repair(path, &count), -2);
    EXPECT_EQ(count, 2);
    // The given-up dataset's first word becomes the skip marker -5.
    EXPECT_EQ(disk_words(path)[static_cast<size_t>(address)], -5);
    const std::vector<unsigned char> repaired = disk_bytes(path);
    // A second repair reports 0 and rewrites no byte.
    EXPECT_EQ(repair(path, &count), 0);
    EXPECT_EQ(disk_bytes(path), repaired);
    ier = 0;
    fid = open_file(path, 0, &ier, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(read_values(fid, 1, &ier), values_for(1, 10));
    // After the repair, DEN 2 holds what was dataset 3.
    EXPECT_EQ(read_values(fid, 2, &ier), values_for(3, 10));
    EXPECT_EQ(trimmed(entry(fid, 2).comment), "dataset 3");
    EXPECT_EQ(close_file(fid), 0);
  }
}

// A file flushed but never closed comes back through the repair identical
// to the same file closed normally.
TEST(Files, RepairOfFlushedFileMatchesClosedFile) {
  // The copy was only flushed and the original was closed. Repair returns -1, keeps all four
  // datasets, and the two files end up byte for byte the same.
  const std::string copy = crashed_file("flushed.vnf", 4, false);
  const std::string original = temp_path("flushed.vnf");
  int32_t count = 0;
  EXPECT_EQ(repair(copy, &count), -1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(disk_bytes(copy), disk_bytes(original));
  int32_t n = 0;
  EXPECT_EQ(vngnof_(&n), 0);
}

// On a sound file, repair returns 0 with the count and writes nothing.
TEST(Files, RepairOfSoundFileChangesNothing) {
  const std::string path = temp_path("sound.vnf");
  make_file(path, 3);
  const std::vector<unsigned char> before = disk_bytes(path);
  int32_t count = 0;
  EXPECT_EQ(repair(path, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(disk_bytes(path), before);
}

// The length words of datasets 2 and 3 are overwritten with -3. The directory still holds the
// lengths, so repair restores the original bytes and returns -1.
TEST(Files, RepairWritesMissingLengthsFromDirectory) {
  const std::string path = temp_path("lengths.vnf");
  make_file(path, 3, 1200);
  const std::vector<unsigned char> before = disk_bytes(path);
  int32_t ier = 0;
  int32_t fid = open_file(path, 0, &ier);
  const int32_t a2 = entry(fid, 2).address, a3 = entry(fid, 3).address;
  close_file(fid);
  for (int32_t a : {a2, a3})
    for (int k = 1; k <= 3; ++k) patch_word(path, static_cast<size_t>(a + k), -3);
  int32_t count = 0;
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(disk_bytes(path), before);
}

// Repair returns 3 for a missing file, 4 for an empty one and 5 for a foreign one, leaving count
// alone. A file already open gives 3, reported as VNMOPN error 4.
TEST(Files, RepairErrors) {
  const std::string empty = temp_path("rep0.vnf"), foreign = temp_path("repx.vnf");
  write_bytes(empty, {});
  write_bytes(foreign, std::vector<unsigned char>(4096, 1));
  int32_t count = -7;
  EXPECT_EQ(repair(temp_path("nothere.vnf"), &count), 3);
  EXPECT_EQ(repair(empty, &count), 4);
  EXPECT_EQ(repair(foreign, &count), 5);
  EXPECT_EQ(count, -7);
  EXPECT_EQ(vnf::vnbufm().access[1], vnf::kClosed);

  const std::string open_one = temp_path("repopen.vnf");
  make_file(open_one, 1);
  int32_t ier = 0;
  const int32_t fid = open_file(open_one, 0, &ier);
  EXPECT_EQ(repair(open_one, &count), 3);
  EXPECT_EQ(last_error().name, "VNMOPN");
  EXPECT_EQ(last_error().number, 4);
  EXPECT_EQ(close_file(fid), 0);
}

// With verbose output on, the repair records its messages without showing them. Afterwards the
// verbose unit is 6 again and the two open files are still listed.
TEST(Files, RepairRestoresVerboseUnitAndLeavesCurrentEntry) {
  const std::string a = temp_path("va.vnf"), b = temp_path("vb.vnf");
  make_file(a, 1);
  make_file(b, 1);
  const std::string crashed = crashed_file("vc.vnf", 1, true);
  int32_t ier = 0;
  const int32_t unit = 6;
  vnsvrb_(&unit, &ier);
  open_file(a, 0, &ier);
  open_file(b, 0, &ier);
  const int32_t one = 1;
  // vnsfil_ makes entry 1 current instead of 2, so the final check shows the repair leaves the
  // current entry where it was.
  vnsfil_(&one, &ier);
  idl_recorder::clear();
  int32_t count = 0;
  EXPECT_EQ(repair(crashed, &count), -2);
  EXPECT_TRUE(idl_recorder::lines().empty());  // recorded, not shown
  EXPECT_EQ(vnf::vnerrs().verbose_unit, 6);
  EXPECT_EQ(vnf::vnfils().open_count, 2);
  EXPECT_EQ(vnf::vnfils().current_entry, 1);
}

// With first 1, last 0 and stride 2, the copy takes DENs 1, 3 and 5: last 0 runs to the final
// dataset. The input is left at DEN 6, past its last dataset.
TEST(Files, CopyEverySecondDataset) {
  const std::string src = temp_path("src.vnf"), dst = temp_path("dst.vnf");
  make_file(src, 5, 600);
  std::filesystem::remove(dst);
  int32_t ier = 0;
  const int32_t in = open_file(src, 0, &ier);
  const int32_t out = open_file(dst, 1, &ier);
  const int32_t first = 1, last = 0, stride = 2;
  vnucpy_(&in, &out, &first, &last, &stride, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(vnf::vnbufm().current_den[in], 6);
  EXPECT_EQ(vnf::vnbufm().dataset_count[out], 3);
  EXPECT_EQ(close_file(out), 0);
  int32_t count = 0;
  const int32_t check = open_file(dst, 0, &ier, &count);
  EXPECT_EQ(count, 3);
  const int ks[] = {1, 3, 5};
  for (int32_t d = 1; d <= 3; ++d) {
    const int k = ks[d - 1];
    EXPECT_EQ(trimmed(entry(check, d).comment), "dataset " + std::to_string(k));
    EXPECT_EQ(entry(check, d).length, entry(in, k).length);
    EXPECT_EQ(read_values(check, d, &ier), values_for(k, 600));
  }
  EXPECT_EQ(ier, 0);
}

// The output is positioned at count + 1, so the copy appends. last 9 lies beyond the source's 3
// datasets, so DENs 2 and 3 are copied and the output ends with 4 datasets.
TEST(Files, CopyAppendsToReadWriteFile) {
  const std::string src = temp_path("csrc.vnf"), dst = temp_path("cdst.vnf");
  make_file(src, 3);
  make_file(dst, 2);
  int32_t ier = 0, count = 0;
  const int32_t in = open_file(src, 0, &ier);
  const int32_t out = open_file(dst, 2, &ier, &count);
  int32_t end = count + 1;
  vnsdsp_(&out, &end, &ier);
  const int32_t first = 2, last = 9, stride = 1;
  vnucpy_(&in, &out, &first, &last, &stride, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(close_file(out), 0);
  const int32_t check = open_file(dst, 0, &ier, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(read_values(check, 4, &ier), values_for(3, 10));
  EXPECT_EQ(trimmed(entry(check, 3).comment), "dataset 2");
}

// A copied dataset is written as its writer writes it: the file a copy
// leaves, into a new file or in place over a dataset of the same length, a
// longer one, a shorter one or the last, holds the bytes of the same file
// with the dataset written there by its writer.  The datasets span records.
TEST(Files, CopyWritesTheBytesOfTheWriter) {
  // Source sizes by k are 2000, 900 and 3000 values. Over a target dataset of 2000 values, k = 1
  // is the same length, k = 2 shorter and k = 3 longer.
  const std::string src = temp_path("same-src.vnf"), path = temp_path("same.vnf");
  const int sizes[] = {2000, 900, 3000};
  auto write_source_dataset = [&](int32_t fid, int k) {
    return append(fid, k % 10, "", "dataset " + std::to_string(k), values_for(k, sizes[k - 1]));
  };
  std::filesystem::remove(src);
  int32_t ier = 0;
  int32_t fid = open_file(src, vnf::kWrite, &ier);
  for (int k = 1; k <= 3; ++k) ASSERT_EQ(write_source_dataset(fid, k), 0);
  ASSERT_EQ(close_file(fid), 0);
  // Over DEN `den` of a file of four datasets of 2000 values (none: a new
  // file), dataset `k` of the source.
  const struct { int32_t den, k; } cases[] = {{0, 1}, {2, 1}, {2, 2}, {2, 3}, {4, 3}};
  // The cases: {0, 1} writes into a new file; {2, 1}, {2, 2} and {2, 3} replace DEN 2 with the
  // same, a shorter and a longer dataset; {4, 3} replaces the last dataset.
  for (const auto& c : cases) {
    SCOPED_TRACE("DEN " + std::to_string(c.den) + ", dataset " + std::to_string(c.k));
    std::vector<unsigned char> bytes[2];
    // Each case starts from the same file twice, once written by the writer and once by vnucpy_.
    // The resulting bytes in bytes[0] and bytes[1] must match.
    for (const bool by_copy : {false, true}) {
      if (c.den == 0) {
        std::filesystem::remove(path);
        fid = open_file(path, vnf::kWrite, &ier);
      } else {
        make_file(path, 4, 2000);
        fid = open_file(path, vnf::kReadWrite, &ier);
        // Positioning at DEN den makes the next dataset written replace that one.
        vnsdsp_(&fid, &c.den, &ier);
      }
      if (by_copy) {
        const int32_t in = open_file(src, vnf::kRead, &ier), one = 1;
        vnucpy_(&in, &fid, &c.k, &c.k, &one, &ier);
        EXPECT_EQ(close_file(in), 0);
      } else {
        ier = write_source_dataset(fid, c.k);
      }
      ASSERT_EQ(ier, 0);
      ASSERT_EQ(close_file(fid), 0);
      bytes[by_copy ? 1 : 0] = disk_bytes(path);
    }
    EXPECT_EQ(bytes[1], bytes[0]);
  }
}

// Copy errors: 1 for a bad FID on either side, 2 for a closed one, and 3 when the input is open
// WRITE or the output READ.
TEST(Files, CopyErrors) {
  const std::string src = temp_path("esrc.vnf");
  make_file(src, 2);
  int32_t ier = 0;
  const int32_t rd = open_file(src, 0, &ier);
  const int32_t wr = open_file(temp_path("edst.vnf"), 1, &ier);
  const int32_t closed = 9, bad = 0, big = 21;
  const struct {
    int32_t in, out, number;
    const char* name;
  } cases[] = {{bad, wr, 1, "bad input"},     {rd, big, 1, "bad output"},
               {closed, wr, 2, "input shut"}, {rd, closed, 2, "output shut"},
               {wr, wr, 3, "input WRITE"},    {rd, rd, 3, "output READ"}};
  const int32_t one = 1, zero = 0;
  for (const auto& c : cases) {
    ier = 0;
    vnucpy_(&c.in, &c.out, &one, &zero, &one, &ier);
    EXPECT_EQ(ier, c.number) << c.name;
  }
  // The same READ/WRITE file as input and output is refused before a word
  // is moved.
  const std::string both = temp_path("both.vnf");
  make_file(both, 2);
  const std::vector<unsigned char> before = disk_bytes(both);
  ier = 0;
  const int32_t rw = open_file(both, 2, &ier);
  // Positioned at DEN 3 of 2, the copy would append to its own input. It is refused with 4 by
  // VNUCPY, and the count and the bytes on disk stay as they were.
  int32_t end = 3;
  vnsdsp_(&rw, &end, &ier);
  vnucpy_(&rw, &rw, &one, &zero, &one, &ier);
  EXPECT_EQ(ier, 4);
  EXPECT_EQ(last_error().name, "VNUCPY");
  EXPECT_EQ(vnf::vnbufm().dataset_count[rw], 2);
  EXPECT_EQ(close_file(rw), 0);
  EXPECT_EQ(disk_bytes(both), before);
}

// A dataset rewritten in place in a READ/WRITE file: its new directory
// entry reaches the disk although the file did not grow.
TEST(Files, ReplacedEntryIsWrittenAtClose) {
  // Rewriting DEN 2 with 10 values, its old size, keeps the count at 3. After reopening, the new
  // comment and values are found and dataset 3 is intact.
  const std::string path = temp_path("replace.vnf");
  make_file(path, 3);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, 2, &ier, &count);
  int32_t den = 2;
  vnsdsp_(&fid, &den, &ier);
  ASSERT_EQ(append(fid, 2, "", "datasetX2", values_for(7, 10)), 0);
  EXPECT_EQ(vnf::vnbufm().dataset_count[fid], 3);
  EXPECT_EQ(close_file(fid), 0);
  fid = open_file(path, 0, &ier, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(trimmed(entry(fid, 2).comment), "datasetX2");
  EXPECT_EQ(read_values(fid, 2, &ier), values_for(7, 10));
  EXPECT_EQ(read_values(fid, 3, &ier), values_for(3, 10));
}

// The appended 3000 values cross records. After reopening, the new entry and the old dataset 1
// both read back.
TEST(Files, AppendToReadWriteFileGrowsDirectory) {
  const std::string path = temp_path("grow.vnf");
  make_file(path, 2);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, 2, &ier, &count);
  int32_t end = count + 1;
  vnsdsp_(&fid, &end, &ier);
  ASSERT_EQ(append(fid, 6, "", "dataset 3", values_for(3, 3000)), 0);
  EXPECT_EQ(close_file(fid), 0);
  fid = open_file(path, 0, &ier, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(read_values(fid, 3, &ier), values_for(3, 3000));
  EXPECT_EQ(read_values(fid, 1, &ier), values_for(1, 10));
}

// Every block allocated for a FID goes at close, so the next file on that
// FID starts with an empty store.
TEST(Files, CloseReleasesEveryBlockAndString) {
  // The 60 entries fill block 0 (entries 1–50) and part of block 1, and block 4 is also allocated
  // by hand.
  int32_t ier = 0;
  int32_t fid = open_file(temp_path("blocks1.vnf"), 1, &ier);
  for (int k = 1; k <= 60; ++k) ASSERT_EQ(append(fid, 1, "", "x", {k}), 0);
  int32_t leftover = 4;
  vndabk_(&fid, &leftover, &ier);  // as a store that failed after allocating
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(close_file(fid), 0);
  // After the close, none of blocks 0, 1 and 4 exists, and the dump shows all 200 name-server
  // strings free.
  for (int32_t k : {0, 1, 4}) {
    int32_t* p = nullptr;
    EXPECT_EQ(get_dirblk_(&k, &fid, &p), 1) << k;
  }
  testing::internal::CaptureStdout();
  ns_debug_();
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dump, "Strings allocated: 200   free: 200\n");
  fid = open_file(temp_path("blocks2.vnf"), 1, &ier);
  // On the same FID, 210 entries need blocks 0 to 4, so block 4, which the previous file left
  // allocated, is reached again.
  for (int k = 1; k <= 210; ++k) ASSERT_EQ(append(fid, 1, "", "y", {k}), 0);
  EXPECT_EQ(close_file(fid), 0);
}

// The open list is edited so it no longer names f1. Close-all then reports 3, with f1 closed and
// f2 still open.
TEST(Files, CloseAllStopsAtFirstFailure) {
  for (const char* n : {"c1", "c2"}) make_file(temp_path(n), 1);
  int32_t ier = 0;
  const int32_t f1 = open_file(temp_path("c1"), 0, &ier);
  const int32_t f2 = open_file(temp_path("c2"), 0, &ier);
  // Take the first file off the list behind the library's back.
  vnf::vnfils().open_list[0] = f2;
  vnf::vnfils().open_count = 1;
  const int32_t all = 0;
  vnucls_(&all, &ier);
  EXPECT_EQ(ier, 3);
  EXPECT_EQ(vnf::vnbufm().access[f1], vnf::kClosed);
  EXPECT_NE(vnf::vnbufm().access[f2], vnf::kClosed);
}

// The final close of a repair cannot write its directory (the file may not
// grow past its first record): that failure is the repair's outcome, and the
// file is closed all the same.
TEST(Files, RepairCloseFailureIsTheOutcome) {
  // The crashed copy is larger than one record, so the directory written by the repair's close
  // must reach past 4096 bytes.
  const std::string copy = crashed_file("noroom.vnf", 3, false);
  ASSERT_GT(disk_bytes(copy).size(), 4096u);
  // SIGXFSZ is ignored so that a write past the size limit fails with an error instead of ending
  // the process. The old limit is restored right after the repair.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  int32_t count = 0;
  const int32_t outcome = repair(copy, &count);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(outcome, 2);  // VNMIO's "I/O Error on Write"
  int32_t ier = 0;
  // Despite the failed write, all twenty FIDs end up closed and units 20 to 90 disconnected.
  EXPECT_EQ(vngnof_(&ier), 0);
  for (int fid = 1; fid <= 20; ++fid) EXPECT_EQ(vnf::vnbufm().access[fid], vnf::kClosed);
  for (int unit = 20; unit <= 90; ++unit) EXPECT_FALSE(fio::connected(unit)) << unit;
}

// Units 20 to 90 are all taken by text files, so both open and repair fail with 2. Freeing unit 55
// lets the open succeed on FID 1 using that unit.
TEST(Files, NoFreeUnit) {
  const std::string path = temp_path("units.vnf");
  make_file(path, 1);
  for (int unit = 20; unit <= 90; ++unit)
    ASSERT_EQ(fio::open_text(unit, temp_path("u" + std::to_string(unit)), fio::OpenStatus::Unknown),
              0);
  int32_t ier = 0, count = -7;
  EXPECT_EQ(open_file(path, 0, &ier, &count), -2);
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(last_error().name, "VNUOPN");
  ier = 0;
  vnurep_(path.data(), &ier, &count, path.size());
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(count, -7);
  fio::close(55);
  ier = 0;
  EXPECT_EQ(open_file(path, 0, &ier, &count), 1);
  EXPECT_EQ(vnf::vnbufm().unit[1], 55);
}

// Skip markers pointing backwards, in the datasets and in the directory:
// the scan refuses them as framing errors (the repair steps over the one in
// the data to the dataset after it), the directory is read by a scan.
TEST(Files, BackwardSkipMarkers) {
  // Before patching, the test finds dataset 2's address and where the second directory dataset
  // starts, at the first -1 after the directory start.
  const std::string path = temp_path("skipback.vnf");
  make_file(path, 3);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, 0, &ier);
  const int32_t a2 = entry(fid, 2).address;
  close_file(fid);
  std::vector<int32_t> w = disk_words(path);
  const size_t dir = static_cast<size_t>(w[3]);
  size_t second = dir + 1;
  while (w[second] != -1) ++second;
  const std::vector<unsigned char> good = disk_bytes(path);

  // In the directory: the second directory dataset skips back to the first.
  const int32_t back_in_dir = static_cast<int32_t>(second - dir);
  // The second directory dataset's first four words become -5, 16384, 0 and its distance back to
  // the first directory dataset. The open still finds all three entries by scanning.
  for (auto [k, v] : {std::pair{0, -5}, {1, 16384}, {2, 0}, {3, back_in_dir}})
    patch_word(path, second + static_cast<size_t>(k), v);
  fid = open_file(path, 0, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(trimmed(entry(fid, 3).comment), "dataset 3");
  close_file(fid);

  // In the data: dataset 2 skips back to dataset 1.
  write_bytes(path, good);
  void_directory_address(path);
  // Dataset 2's first four words become -5, 16384, 0 and its distance back to address 16, dataset
  // 1. The open fails with VNRDFW, and the repair drops dataset 2, leaving dataset 3 as DEN 2.
  for (auto [k, v] : {std::pair{0, -5}, {1, 16384}, {2, 0}, {3, a2 - 16}})
    patch_word(path, static_cast<size_t>(a2 + k), v);
  EXPECT_EQ(open_file(path, 0, &ier, &count), 0);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error().name, "VNRDFW");
  EXPECT_EQ(repair(path, &count), -2);
  EXPECT_EQ(count, 2);
  ier = 0;
  fid = open_file(path, 0, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(read_values(fid, 2, &ier), values_for(3, 10));
  close_file(fid);
}

}  // namespace
