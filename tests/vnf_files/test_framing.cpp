// Every word of a file's data belongs to a frame: datasets rewritten in
// place by shorter or longer ones, appends in the same open, a copy and a
// repair leave files whose directory the open takes as it is and which a
// scan walks whole without one, also after a crash.  Where a frame's length
// and its entry disagree, the one the data confirm is taken and the other
// mended.  Damaged files are made from good ones by patching their words.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"

namespace {

using namespace files_test;
using Lists = std::vector<std::vector<int32_t>>;

// What a program killed at this moment leaves: the file as it is on disk.
std::string snapshot(const std::string& path, const std::string& name) {
  const std::string copy = temp_path(name);
  std::filesystem::remove(copy);
  std::filesystem::copy_file(path, copy);
  return copy;
}

// Writes dataset k (type k % 10, comment "dataset k") at DEN den: a
// replacement in place, or an append at the dataset count + 1.
int32_t write_at(int32_t fid, int32_t den, int k, const std::vector<int32_t>& values) {
  int32_t ier = 0;
  vnsdsp_(&fid, &den, &ier);
  if (ier != 0) return ier;
  return append(fid, k % 10, "", "dataset " + std::to_string(k), values);
}

int32_t count_of(int32_t fid) {
  return vnf::vnbufm().dataset_count[fid];
}

// Opens the file for reading (repairing it first where the open refuses it)
// and checks that it holds exactly `lists`, read by read_values.
void expect_values(const std::string& path, const Lists& lists) {
  int32_t ier = 0, count = -1;
  int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  if (fid <= 0) {
    EXPECT_LT(repair(path, &count), 0);
    ier = 0;
    fid = open_file(path, vnf::kRead, &ier, &count);
  }
  ASSERT_GT(fid, 0);
  ASSERT_EQ(count, static_cast<int32_t>(lists.size()));
  for (int32_t d = 1; d <= count; ++d) {
    EXPECT_EQ(read_values(fid, d, &ier), lists[static_cast<size_t>(d - 1)]) << "DEN " << d;
    EXPECT_EQ(ier, 0);
    ier = 0;
  }
  EXPECT_EQ(close_file(fid), 0);
}

// The same file without its directory address reads the same by a scan.
void expect_scan_reads(const std::string& path, const Lists& lists) {
  const std::string scanned = temp_path("scanned.vnf");
  write_bytes(scanned, disk_bytes(path));
  void_directory_address(scanned);
  int32_t ier = 0, count = -1;
  const int32_t fid = open_file(scanned, vnf::kRead, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, static_cast<int32_t>(lists.size()));
  for (int32_t d = 1; d <= count && d <= static_cast<int32_t>(lists.size()); ++d) {
    EXPECT_EQ(read_values(fid, d, &ier), lists[static_cast<size_t>(d - 1)]) << "DEN " << d;
    EXPECT_EQ(ier, 0);
    ier = 0;
  }
  EXPECT_EQ(close_file(fid), 0);
}

// The file is sound and holds exactly `lists`: it reads so, the open takes
// its directory as it is and the repair changes nothing, and a scan
// without the directory reads the same.
void expect_sound(const std::string& path, const Lists& lists) {
  expect_values(path, lists);
  expect_taken_as_is(path, static_cast<int32_t>(lists.size()));
  expect_scan_reads(path, lists);
}

// A repaired file grows by one append after reopen, dataset k of `size`
// values at the next DEN, and is sound holding `lists` and it: nothing the
// repair gave up comes back.
void expect_append_after_reopen(const std::string& path, Lists lists, int k, int size) {
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  ASSERT_GT(fid, 0);
  ASSERT_EQ(write_at(fid, count + 1, k, values_for(k, size)), 0);
  ASSERT_EQ(close_file(fid), 0);
  lists.push_back(values_for(k, size));
  expect_sound(path, lists);
}

Lists lists_of(int n, int size) {
  Lists lists;
  for (int k = 1; k <= n; ++k) lists.push_back(values_for(k, size));
  return lists;
}

std::vector<int32_t> words_at(const std::string& path, int32_t address, int32_t n) {
  const std::vector<int32_t> w = disk_words(path);
  return {w.begin() + address, w.begin() + address + n};
}

// The length words of the dataset framed at `address`, decoded.
int32_t frame_length(const std::string& path, int32_t address) {
  const std::vector<int32_t> w = words_at(path, address + 1, 3);
  return (w[0] * 32768 + w[1]) * 32768 + w[2];
}

void set_frame_length(const std::string& path, int32_t address, int32_t length) {
  int32_t words[3], ier = 0;
  vnul2i_(&length, words, &ier);
  for (size_t k = 0; k < 3; ++k) patch_word(path, static_cast<size_t>(address) + 1 + k, words[k]);
}

std::vector<Entry> entries_of(const std::string& path) {
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  std::vector<Entry> entries;
  for (int32_t d = 1; d <= count; ++d) entries.push_back(entry(fid, d));
  close_file(fid);
  return entries;
}

// ---- vndput: what a writer leaves behind its dataset ---------------------

// A dataset rewritten in place by one shorter by g words frames the gap in
// the format's own forms: -5 and -3 fillers for 1 to 3 words (the next
// framing word ending the skip), -5 and the distance for 4 or more; in the
// middle of the data and in front of the end of data.  The file is sound
// as closed, and a scan without the directory reads it the same.
TEST(ReplaceInPlace, ShorterDatasetFramesTheGapWithASkipMarker) {
  const struct {
    int32_t den;
    int gap;
    std::vector<int32_t> skip;
  } cases[] = {{2, 1, {-5, -1}},         {2, 2, {-5, -3, -1}},      {2, 3, {-5, -3, -3, -1}},
               {2, 4, {-5, 0, 0, 4}},    {2, 100, {-5, 0, 0, 100}}, {3, 1, {-5, -2}},
               {3, 3, {-5, -3, -3, -2}}, {3, 40, {-5, 0, 0, 40}}};
  const std::string path = temp_path("shorter.vnf");
  for (const auto& c : cases) {
    SCOPED_TRACE("DEN " + std::to_string(c.den) + " gap " + std::to_string(c.gap));
    make_file(path, 3, 120);
    Lists lists = lists_of(3, 120);
    int32_t ier = 0, count = 0;
    const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
    lists[static_cast<size_t>(c.den - 1)] = values_for(c.den + 10, 120 - c.gap);
    ASSERT_EQ(write_at(fid, c.den, c.den, lists[static_cast<size_t>(c.den - 1)]), 0);
    const Entry e = entry(fid, c.den);
    ASSERT_EQ(close_file(fid), 0);
    EXPECT_EQ(words_at(path, e.address + e.length, static_cast<int32_t>(c.skip.size())), c.skip);
    expect_sound(path, lists);
  }
}

// A dataset rewritten longer drops the datasets it runs over from the
// directory, and the words from its end to the next dataset left (or the
// end of data) are framed; an append in the same open then goes after it.
TEST(ReplaceInPlace, LongerDatasetDropsTheDatasetsItOverwrites) {
  const struct {
    const char* what;
    int datasets;
    int32_t den;
    int size;
    std::vector<int> left;  // the datasets that stay, by number; 0 for the new one
  } cases[] = {
      {"over the last", 3, 2, 20, {1, 0}},
      {"over the last and past the end", 3, 2, 90, {1, 0}},
      {"over two in the middle", 5, 2, 80, {1, 0, 5}},
      {"over the start of the next", 4, 1, 15, {0, 3, 4}},
      {"the last grows", 3, 3, 200, {1, 2, 0}},
  };
  const std::string path = temp_path("longer.vnf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_file(path, c.datasets, 10);
    int32_t ier = 0, count = 0;
    int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
    ASSERT_EQ(write_at(fid, c.den, 9, values_for(9, c.size)), 0);
    Lists lists;
    for (const int k : c.left) lists.push_back(k == 0 ? values_for(9, c.size) : values_for(k, 10));
    ASSERT_EQ(count_of(fid), static_cast<int32_t>(lists.size()));
    const int32_t beyond = count_of(fid) + 2;
    vnsdsp_(&fid, &beyond, &ier);
    EXPECT_EQ(ier, 4);
    ier = 0;
    ASSERT_EQ(write_at(fid, count_of(fid) + 1, 8, values_for(8, 5)), 0);
    lists.push_back(values_for(8, 5));
    ASSERT_EQ(close_file(fid), 0);
    expect_sound(path, lists);
  }
}

// Whatever the writer does in one open (replace shorter, append, replace
// longer, append, replace the last shorter, append behind it) the file is
// sound as closed and reads the same by a scan.
TEST(ReplaceInPlace, ReplacementsAndAppendsInOneOpenLeaveASoundFile) {
  const std::string path = temp_path("one-open.vnf");
  make_file(path, 4, 30);
  Lists lists = lists_of(4, 30);
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  auto put = [&](int32_t den, int k, int size) {
    ASSERT_EQ(write_at(fid, den, k, values_for(k, size)), 0);
    if (den > static_cast<int32_t>(lists.size())) lists.emplace_back();
    lists[static_cast<size_t>(den - 1)] = values_for(k, size);
  };
  put(2, 12, 3);
  put(5, 15, 7);
  put(3, 13, 80);  // over 4, not 5
  lists.erase(lists.begin() + 3);
  put(4, 14, 2);
  put(3, 23, 1);
  put(5, 25, 4);
  ASSERT_EQ(count_of(fid), 5);
  ASSERT_EQ(close_file(fid), 0);
  expect_sound(path, lists);
}

// ---- A program that dies after a replacement in place ---------------------

// Six datasets over several records; reopened, DEN 2 rewritten shorter and
// a long dataset appended, the program dies: after the replacement (nothing
// reached the disk), after the append (the records it filled did), after a
// flush.  Each file opens (by its directory, or by a scan, repaired where
// the open refuses it) with every dataset whose frame reached the disk
// whole, and the closed file is sound.
TEST(Crash, AfterAShorterReplacementEveryWholeDatasetIsKept) {
  const std::string path = temp_path("crash-shorter.vnf");
  make_file(path, 6, 1500);
  const Lists before = lists_of(6, 1500);
  Lists after = before;
  after[1] = values_for(20, 10);
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  ASSERT_EQ(write_at(fid, 2, 20, after[1]), 0);
  const std::string replaced = snapshot(path, "crash-replaced.vnf");
  ASSERT_EQ(write_at(fid, 7, 7, values_for(7, 3000)), 0);
  const std::string appended = snapshot(path, "crash-appended.vnf");
  vnuflu_(&fid, &ier);
  ASSERT_EQ(ier, 0);
  const std::string flushed = snapshot(path, "crash-flushed.vnf");
  ASSERT_EQ(close_file(fid), 0);

  expect_values(replaced, before);
  // The appended dataset's last record went to disk before its length.
  after.push_back(values_for(7, 3000));
  expect_values(appended, after);
  expect_values(flushed, after);
  expect_sound(path, after);
}

// One bit flipped in the directory of a file with a replaced dataset: the
// header's directory address (every bit), and each word of the directory
// and the markers around it (one bit a word, in turn): the open takes the
// directory, or refuses the address, or scans the data; every dataset reads
// as written, and an append goes after them.
TEST(Crash, DirectoryFlipsOnAReplacedFileLoseNothing) {
  const std::string good = temp_path("flip-replaced-good.vnf");
  make_file(good, 6, 200);
  Lists lists = lists_of(6, 200);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(good, vnf::kReadWrite, &ier, &count);
  lists[1] = values_for(20, 10);
  ASSERT_EQ(write_at(fid, 2, 20, lists[1]), 0);
  ASSERT_EQ(close_file(fid), 0);
  const std::vector<unsigned char> bytes = disk_bytes(good);
  const std::vector<int32_t> w = disk_words(good);
  std::vector<std::pair<size_t, int>> flips;
  for (size_t word = 1; word <= 3; ++word)
    for (int bit = 0; bit < 15; ++bit) flips.emplace_back(word, bit);
  const auto dir = static_cast<size_t>(header_directory_address(good));
  size_t end = dir;
  while (w[end] != -2) ++end;
  for (size_t a = dir - 1; a <= end; ++a) flips.emplace_back(a, static_cast<int>(a % 16));
  Lists with = lists;
  with.push_back(values_for(7, 9));
  const std::string path = temp_path("flip-replaced.vnf");
  for (const auto& [word, bit] : flips) {
    SCOPED_TRACE("word " + std::to_string(word) + " bit " + std::to_string(bit));
    std::vector<unsigned char> damaged = bytes;
    damaged[2 * word + (bit < 8 ? 1 : 0)] ^= static_cast<unsigned char>(1 << (bit % 8));
    std::filesystem::remove(path);
    write_bytes(path, damaged);
    ier = 0;
    fid = open_file(path, vnf::kReadWrite, &ier, &count);
    if (fid <= 0) {
      EXPECT_LT(repair(path, &count), 0);
      ier = 0;
      fid = open_file(path, vnf::kReadWrite, &ier, &count);
    }
    ASSERT_GT(fid, 0);
    ASSERT_EQ(count, 6);
    ASSERT_EQ(write_at(fid, 7, 7, values_for(7, 9)), 0);
    ASSERT_EQ(close_file(fid), 0);
    expect_values(path, with);
  }
}

// The header's directory address reaches the disk voided before the first
// word of a dataset that changes the file: a replacement, an append, a
// copy into a READ/WRITE file.  The dataset itself is still in the buffer.
TEST(Crash, DirectoryAddressIsVoidedBeforeTheDatasetIsWritten) {
  const std::string src = temp_path("void-src.vnf");
  make_file(src, 1, 10);
  const std::string path = temp_path("void-order.vnf");
  for (const char* what : {"replace", "append", "copy"}) {
    SCOPED_TRACE(what);
    make_file(path, 4, 1000);
    const std::vector<unsigned char> closed = disk_bytes(path);
    int32_t ier = 0, count = 0;
    const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
    const std::string w(what);
    if (w == "replace") {
      ASSERT_EQ(write_at(fid, 3, 3, values_for(3, 20)), 0);
    } else if (w == "append") {
      ASSERT_EQ(write_at(fid, 5, 5, values_for(5, 20)), 0);
    } else {
      const int32_t in = open_file(src, vnf::kRead, &ier);
      const int32_t end = count + 1, one = 1;
      vnsdsp_(&fid, &end, &ier);
      vnucpy_(&in, &fid, &one, &one, &one, &ier);
      ASSERT_EQ(ier, 0);
      close_file(in);
    }
    const std::vector<int32_t> on_disk = disk_words(path);
    EXPECT_EQ(std::vector<int32_t>(on_disk.begin() + 1, on_disk.begin() + 4),
              (std::vector<int32_t>{-3, -3, -3}));
    // Nothing else reached the disk.
    std::vector<unsigned char> rest = disk_bytes(path);
    for (size_t i = 2; i < 8; ++i) rest[i] = closed[i];
    EXPECT_EQ(rest, closed);
    ASSERT_EQ(close_file(fid), 0);
  }
}

// ---- vnuopn and vnurep: an entry and its frame disagree on a length -----

// One dataset's frame length damaged (one less, one more, huge, one bit
// off) in the first, a middle and the last dataset: the directory's
// length is the one the data confirm.  A READ open reads every dataset
// right and writes nothing; a READ/WRITE open mends the frame, so that an
// append and a shorter replacement keep every dataset; the repair mends it
// too, and the file then passes its own check.
TEST(LengthMismatch, DamagedFrameLengthTakesTheEntrysAndIsMended) {
  const std::string good = temp_path("frame-good.vnf");
  make_file(good, 4, 30);
  const std::vector<Entry> entries = entries_of(good);
  const std::string path = temp_path("frame.vnf");
  for (const size_t k : {0u, 2u, 3u}) {
    const int32_t address = entries[k].address, length = entries[k].length;
    for (const int32_t damaged : {length - 1, length + 1, 16384 * 32768 - 1, length ^ 64}) {
      SCOPED_TRACE("dataset " + std::to_string(k + 1) + " length " + std::to_string(damaged));
      for (const char* then : {"read", "append", "replace", "repair"}) {
        SCOPED_TRACE(then);
        write_bytes(path, disk_bytes(good));
        set_frame_length(path, address, damaged);
        Lists lists = lists_of(4, 30);
        const std::string t(then);
        if (t == "read") {
          const std::vector<unsigned char> before = disk_bytes(path);
          expect_values(path, lists);
          EXPECT_EQ(disk_bytes(path), before);
          continue;
        }
        if (t == "repair") {
          int32_t count = 0;
          EXPECT_EQ(repair(path, &count), -1);
          EXPECT_EQ(count, 4);
        } else {
          int32_t ier = 0, count = 0;
          const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
          ASSERT_EQ(count, 4);
          if (t == "append") {
            ASSERT_EQ(write_at(fid, 5, 5, values_for(5, 3)), 0);
            lists.push_back(values_for(5, 3));
          } else {
            ASSERT_EQ(write_at(fid, 2, 2, values_for(2, 4)), 0);
            lists[1] = values_for(2, 4);
          }
          ASSERT_EQ(close_file(fid), 0);
        }
        EXPECT_EQ(frame_length(path, address), length);
        expect_sound(path, lists);
      }
    }
  }
}

// An entry's length damaged in the directory, the frame's right: the open
// takes the frame's, which the next dataset confirms; a READ/WRITE open
// writes a directory that holds it.
TEST(LengthMismatch, DamagedEntryLengthTakesTheFramesAndIsMended) {
  const std::string path = temp_path("entry.vnf");
  make_file(path, 3, 30);
  const std::vector<Entry> entries = entries_of(path);
  const std::vector<int32_t> w = disk_words(path);
  // Entry 2's length words: the second directory dataset's body words 1..3.
  size_t at = static_cast<size_t>(header_directory_address(path));
  at += static_cast<size_t>(w[at + 3]);  // past the first directory dataset
  const size_t comment_at = at + 17 + 1 + static_cast<size_t>(w[at + 17]);
  const size_t body = comment_at + 1 + static_cast<size_t>(w[comment_at]);
  ASSERT_EQ(w[body + 3], entries[1].length);
  patch_word(path, body + 3, entries[1].length + 2);
  const Lists lists = lists_of(3, 30);
  const std::vector<unsigned char> before = disk_bytes(path);
  expect_values(path, lists);
  EXPECT_EQ(disk_bytes(path), before);
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  EXPECT_EQ(entry(fid, 2).length, entries[1].length);
  EXPECT_TRUE(vnf::flag(vnf::vnbufm().dir_flag[fid]));
  ASSERT_EQ(close_file(fid), 0);
  expect_taken_as_is(path, 3);
  EXPECT_EQ(entries_of(path)[1].length, entries[1].length);
}

// A dataset copied from a file whose frame holds a damaged length gets the
// length its entry holds: the copy, twice into a new file, reopens with
// both datasets whole.
TEST(LengthMismatch, CopyWritesTheConfirmedLength) {
  const std::string src = temp_path("copy-src.vnf");
  make_file(src, 3, 30);
  const Entry third = entries_of(src)[2];
  set_frame_length(src, third.address, 16384 * 32768 - 1);
  const std::string dst = temp_path("copy-dst.vnf");
  std::filesystem::remove(dst);
  int32_t ier = 0;
  const int32_t in = open_file(src, vnf::kRead, &ier);
  const int32_t out = open_file(dst, vnf::kWrite, &ier);
  const int32_t three = 3, one = 1;
  for (int i = 0; i < 2; ++i) {
    vnucpy_(&in, &out, &three, &three, &one, &ier);
    ASSERT_EQ(ier, 0);
  }
  EXPECT_EQ(close_file(in), 0);
  EXPECT_EQ(close_file(out), 0);
  expect_values(dst, {values_for(3, 30), values_for(3, 30)});
  for (const Entry& e : entries_of(dst)) {
    EXPECT_EQ(e.length, third.length);
    EXPECT_EQ(frame_length(dst, e.address), third.length);
  }
  expect_taken_as_is(dst, 2);
}

// ---- vnurep: the datasets a repair keeps ------------------------------------

// Eight datasets, the file cut inside the last (its directory gone) and
// dataset 3's length damaged: the repair keeps the seven whole datasets,
// dataset 3 with the length the next one confirms, and mends its frame.
// An append of dataset 3's size then makes eight, and the file is sound.
TEST(Repair, DamagedLengthBeforeACutKeepsEveryWholeDataset) {
  const std::string good = temp_path("cut-good.vnf");
  std::filesystem::remove(good);
  int32_t ier = 0;
  int32_t fid = open_file(good, vnf::kWrite, &ier);
  Lists lists;
  for (int k = 1; k <= 8; ++k) {
    lists.push_back(values_for(k, 10 + k));
    ASSERT_EQ(append(fid, k % 10, "", "dataset " + std::to_string(k), lists.back()), 0);
  }
  ASSERT_EQ(close_file(fid), 0);
  const std::vector<Entry> entries = entries_of(good);
  lists.pop_back();
  const std::string path = temp_path("cut.vnf");
  for (const int32_t damaged : {entries[2].length ^ 1, entries[2].length ^ 16, 1 << 29}) {
    SCOPED_TRACE(damaged);
    std::vector<unsigned char> bytes = disk_bytes(good);
    bytes.resize(2 * static_cast<size_t>(entries[7].address + 25));
    std::filesystem::remove(path);
    write_bytes(path, bytes);
    set_frame_length(path, entries[2].address, damaged);
    int32_t count = 0;
    EXPECT_EQ(repair(path, &count), -2);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(frame_length(path, entries[2].address), entries[2].length);
    expect_sound(path, lists);
    expect_append_after_reopen(path, lists, 3, 13);
  }
}

// A repair that meets an unfinished dataset (its length never back-filled)
// keeps the whole datasets after it and frames the unfinished one's words:
// an append that ends right where dataset 4 begins brings none of them back.
TEST(Repair, GivenUpDataNeverComeBack) {
  const std::string path = temp_path("given-up.vnf");
  make_file(path, 6, 20);
  const std::vector<Entry> entries = entries_of(path);
  for (size_t k = 1; k <= 3; ++k) patch_word(path, static_cast<size_t>(entries[2].address) + k, -3);
  void_directory_address(path);
  int32_t count = 0;
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 5);
  Lists kept = lists_of(6, 20);
  kept.erase(kept.begin() + 2);
  expect_sound(path, kept);
  expect_append_after_reopen(path, kept, 3, 20);
}

// A damaged frame with no directory to go by: a header that does not read
// (its TLABEL's character count made negative), a length that would step
// back, a skip marker that points past the file.  The open refuses the
// file; the repair gives up that dataset alone, behind a skip marker, keeps
// the whole datasets after it, and leaves a sound file that an append after
// reopen grows without bringing the given-up one back.
TEST(Repair, DamagedFrameKeepsTheDatasetsAfterIt) {
  const struct {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> patches;  // offset in the frame, word
  } cases[] = {{"unreadable header", {{17, -9}}},
               {"length steps back", {{1, 0}, {2, 0}, {3, 5}}},
               {"skip past the file", {{0, -5}, {1, 16384}, {2, 0}, {3, 0}}}};
  const std::string path = temp_path("damaged-frame.vnf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make_file(path, 5, 20);
    const std::vector<Entry> entries = entries_of(path);
    for (const auto& [offset, word] : c.patches)
      patch_word(path, static_cast<size_t>(entries[1].address + offset), word);
    void_directory_address(path);
    int32_t ier = 0, count = -1;
    EXPECT_EQ(open_file(path, vnf::kRead, &ier, &count), 0);
    EXPECT_NE(ier, 0);
    EXPECT_EQ(repair(path, &count), -2);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(words_at(path, entries[1].address, 1), std::vector<int32_t>{-5});
    Lists kept = lists_of(5, 20);
    kept.erase(kept.begin() + 1);
    expect_sound(path, kept);
    expect_append_after_reopen(path, kept, 6, 20);
  }
}

// The end-of-data marker before the directory damaged, and dataset 1's
// framing word too, so that the directory does not fit: the last listed
// dataset, whole and ending right before the directory, still says where
// the data end, and the scan takes none of the directory's datasets for
// data.
TEST(Repair, DamagedEndOfDataMarkerBeforeAWholeDirectory) {
  const std::string path = temp_path("damaged-marker.vnf");
  make_file(path, 3, 20);
  const int32_t dir = header_directory_address(path);
  patch_word(path, 16, -8193);
  patch_word(path, static_cast<size_t>(dir - 1), -2050);
  int32_t count = -1;
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(words_at(path, dir - 1, 1), std::vector<int32_t>{-2});
  Lists kept = lists_of(3, 20);
  kept.erase(kept.begin());
  expect_sound(path, kept);
}

// The same marker damaged and the header's directory address too: the
// scan, with no directory to go by, meets the directory itself, whole and
// followed by nothing but end-of-data fill, and ends the data there.
TEST(Repair, ScanEndsAtAWholeDirectoryBehindADamagedMarker) {
  const std::string path = temp_path("damaged-marker-address.vnf");
  make_file(path, 3, 20);
  const int32_t dir = header_directory_address(path);
  patch_word(path, 2, 1);
  patch_word(path, static_cast<size_t>(dir - 1), -130);
  int32_t count = -1;
  EXPECT_LT(repair(path, &count), 0);
  EXPECT_EQ(count, 3);
  int32_t ier = 0;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, 3);
  for (int32_t d = 1; d <= 3; ++d) EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 20));
  EXPECT_EQ(close_file(fid), 0);
}

// The header's directory address made to point one word early, at the
// end-of-data marker, where an empty directory reads: the one dataset,
// ending at that marker, is not taken as nothing; a scan finds it.
TEST(DamagedDirectory, EmptyDirectoryWithoutAMarkerBeforeItIsScanned) {
  const std::string path = temp_path("empty-directory.vnf");
  make_file(path, 1, 20);
  const int32_t dir = header_directory_address(path);
  set_frame_length(path, 0, dir - 1);
  int32_t ier = 0, count = -1;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(read_values(fid, 1, &ier), values_for(1, 20));
  EXPECT_EQ(close_file(fid), 0);
  EXPECT_EQ(repair(path, &count), -1);
  expect_sound(path, lists_of(1, 20));
}

// Leftovers at the very start of the data (word 16 on), from an older
// writer, and no directory address: the scan finds the first whole dataset
// after them, and the repair frames them.
TEST(Repair, LeftoversBeforeTheFirstDatasetAreSteppedOver) {
  const std::string path = temp_path("leading.vnf");
  std::filesystem::remove(path);
  int32_t ier = 0;
  const int32_t fid = open_file(path, vnf::kWrite, &ier);
  const std::vector<int32_t> raw(30, 7);
  const int32_t op = 1, n = static_cast<int32_t>(raw.size());
  vnusio_(&fid, &op, &n, const_cast<int32_t*>(raw.data()), &ier);
  for (int k = 1; k <= 2; ++k)
    ASSERT_EQ(append(fid, k, "", "dataset " + std::to_string(k), values_for(k, 10)), 0);
  ASSERT_EQ(close_file(fid), 0);
  void_directory_address(path);
  int32_t count = 0;
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(words_at(path, 16, 4), (std::vector<int32_t>{-5, 0, 0, 30}));
  expect_sound(path, lists_of(2, 10));
}

// ---- A dataset image in user data -------------------------------------------

// Dataset 2's integers hold the words of a whole dataset, and a shorter
// dataset 2 ends right where they begin: the skip marker behind it frames
// them, so that neither the directory check nor a scan nor the repair takes
// them for a dataset.
TEST(Phantom, DatasetImageInUserDataIsNeverADataset) {
  const std::string image_file = temp_path("image.vnf");
  make_file(image_file, 1, 3);
  const Entry image_entry = entries_of(image_file)[0];
  const std::vector<int32_t> image = words_at(image_file, image_entry.address, image_entry.length);

  const std::string path = temp_path("phantom.vnf");
  std::filesystem::remove(path);
  int32_t ier = 0;
  int32_t fid = open_file(path, vnf::kWrite, &ier);
  constexpr int kKept = 5;
  std::vector<int32_t> second = values_for(2, kKept);
  second.insert(second.end(), image.begin(), image.end());
  second.push_back(1);
  const Lists original = {values_for(1, 10), second, values_for(3, 10)};
  for (int k = 1; k <= 3; ++k)
    ASSERT_EQ(append(fid, k, "", "dataset " + std::to_string(k), original[k - 1]), 0);
  ASSERT_EQ(close_file(fid), 0);

  int32_t count = 0;
  fid = open_file(path, vnf::kReadWrite, &ier, &count);
  ASSERT_EQ(write_at(fid, 2, 2, values_for(2, kKept)), 0);
  const Entry shorter = entry(fid, 2);
  ASSERT_EQ(close_file(fid), 0);
  EXPECT_EQ(words_at(path, shorter.address + shorter.length, 1)[0], -5);
  const Lists lists = {values_for(1, 10), values_for(2, kKept), values_for(3, 10)};
  expect_sound(path, lists);
}

// ---- Every kind of file the library writes -------------------------------------

// Files made by each kind of change (a replacement shorter or longer, an
// append after reopening, a repair, a copy): the open takes each directory
// as it is (no scan, nothing written), the repair changes no byte, and a
// scan without the directory reads the same datasets.
TEST(SoundFiles, EveryKindOfFileIsTakenByItsDirectory) {
  const std::string src = temp_path("kinds-src.vnf");
  make_file(src, 4, 25);
  const std::string path = temp_path("kinds.vnf");
  const char* kinds[] = {"shorter", "longer", "append", "repair", "copy", "untouched"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    const std::string k(kind);
    Lists lists = lists_of(4, 25);
    if (k == "copy") {
      std::filesystem::remove(path);
      int32_t ier = 0;
      const int32_t in = open_file(src, vnf::kRead, &ier);
      const int32_t out = open_file(path, vnf::kWrite, &ier);
      const int32_t first = 1, last = 0, stride = 1;
      vnucpy_(&in, &out, &first, &last, &stride, &ier);
      ASSERT_EQ(ier, 0);
      close_file(in);
      ASSERT_EQ(close_file(out), 0);
    } else {
      write_bytes(path, disk_bytes(src));
    }
    if (k == "shorter" || k == "longer" || k == "append") {
      int32_t ier = 0, count = 0;
      const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
      if (k == "shorter") {
        ASSERT_EQ(write_at(fid, 3, 3, values_for(3, 2)), 0);
        lists[2] = values_for(3, 2);
      } else if (k == "longer") {
        ASSERT_EQ(write_at(fid, 2, 2, values_for(2, 40)), 0);
        lists[1] = values_for(2, 40);
        lists.erase(lists.begin() + 2);
      } else {
        ASSERT_EQ(write_at(fid, 5, 5, values_for(5, 25)), 0);
        lists.push_back(values_for(5, 25));
      }
      ASSERT_EQ(close_file(fid), 0);
    }
    if (k == "repair") {
      void_directory_address(path);
      int32_t count = 0;
      ASSERT_EQ(repair(path, &count), -1);
    }
    expect_sound(path, lists);
  }
}

}  // namespace
