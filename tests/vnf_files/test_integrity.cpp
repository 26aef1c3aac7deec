// Files the library itself wrote reopen whole: datasets rewritten in place by
// shorter ones, appends behind leftover words, skip markers, a write that
// failed half-way.  Damage never reads as data, and a file opened for reading
// is never written.  Damaged files are made here from good ones by patching
// their words.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_lists.h"
#include "vnf_record.h"

namespace {

using namespace files_test;

std::vector<int32_t> ints_for(int k, int n) {
  return values_for(k, n);
}

// ---- vnuopn: a directory is taken by what its entries say -----------------

// Replacing DEN d in place (vnsdsp to d, then a writer) by a shorter dataset
// leaves the old one's tail behind the new one; the last dataset may also
// grow.  The file reopens with every dataset, and it is sound: the open
// takes its directory, the repair keeps everything.
TEST(OpenDirectory, DatasetRewrittenInPlaceKeepsEveryDataset) {
  const struct {
    int32_t den;
    int size;
  } cases[] = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {4, 1}, {4, 2}, {4, 5}, {4, 600}};
  const std::string path = temp_path("rewritten.vnf");
  for (const auto& c : cases) {
    SCOPED_TRACE("DEN " + std::to_string(c.den) + " of " + std::to_string(c.size));
    std::filesystem::remove(path);
    int32_t ier = 0, count = 0;
    int32_t fid = open_file(path, vnf::kWrite, &ier);
    std::vector<std::vector<int32_t>> lists;
    for (int k = 1; k <= 4; ++k) {
      lists.push_back(ints_for(k, 3));
      ASSERT_EQ(write_list(fid, lists.back(), "list " + std::to_string(k)), 0);
    }
    ASSERT_EQ(close_file(fid), 0);

    fid = open_file(path, vnf::kReadWrite, &ier, &count);
    ASSERT_EQ(count, 4);
    vnsdsp_(&fid, &c.den, &ier);
    lists[static_cast<size_t>(c.den - 1)] = ints_for(9, c.size);
    ASSERT_EQ(write_list(fid, lists[static_cast<size_t>(c.den - 1)], "new"), 0);
    ASSERT_EQ(close_file(fid), 0);

    expect_lists(path, lists);
    expect_taken_as_is(path, 4);
    expect_lists(path, lists);
  }
}

// A -5 skip marker before dataset 5, in both of its forms (a length, and
// no length with the framing word among the three words after it), the
// directory listing the datasets where they are: the directory is sound.
TEST(OpenDirectory, SkipMarkerBeforeADatasetIsSound) {
  const std::vector<int32_t> markers[] = {{-5, 0, 0, 4}, {-5, -3}, {-5, 0, 0, 40, 1, 2, 3}};
  int i = 0;
  for (const auto& marker : markers) {
    SCOPED_TRACE(i);
    const std::string path = temp_path("skip" + std::to_string(i++) + ".vnf");
    std::filesystem::remove(path);
    int32_t ier = 0;
    const int32_t fid = open_file(path, vnf::kWrite, &ier);
    for (int k = 1; k <= 5; ++k) {
      if (k == 5) {
        std::vector<int32_t> words = marker;
        if (words.size() > 3 && words[3] == 40) words.resize(40, 7);  // over words of no dataset
        const int32_t op = 1, n = static_cast<int32_t>(words.size());
        vnusio_(&fid, &op, &n, words.data(), &ier);
      }
      ASSERT_EQ(append(fid, k, "", "dataset " + std::to_string(k), values_for(k, 10)), 0);
    }
    ASSERT_EQ(close_file(fid), 0);
    expect_taken_as_is(path, 5);
    int32_t count = 0;
    const int32_t again = open_file(path, vnf::kRead, &ier, &count);
    for (int32_t d = 1; d <= 5; ++d) EXPECT_EQ(read_values(again, d, &ier), values_for(d, 10));
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(close_file(again), 0);
  }
}

// Datasets of many records each (two words per value), one of them before a
// skip marker: the open's look at the frames steps over their bodies, and
// the directory is sound.  Lengths never back-filled after such a dataset
// (that of the dataset after it, and its own as the last) come back from
// the directory in a repair, word for word.
TEST(OpenDirectory, DatasetsOfManyRecordsAreSteppedOver) {
  const std::string path = temp_path("large.vnf");
  std::filesystem::remove(path);
  const int sizes[] = {10, 100000, 10, 100000};
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, vnf::kWrite, &ier);
  for (int k = 1; k <= 4; ++k) {
    if (k == 3) {
      std::vector<int32_t> marker = {-5, 0, 0, 40};
      marker.resize(40, 7);
      const int32_t op = 1, n = static_cast<int32_t>(marker.size());
      vnusio_(&fid, &op, &n, marker.data(), &ier);
    }
    ASSERT_EQ(append(fid, k, "", "dataset " + std::to_string(k), values_for(k, sizes[k - 1])), 0);
  }
  ASSERT_EQ(close_file(fid), 0);
  expect_taken_as_is(path, 4);
  fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_EQ(count, 4);
  for (const int32_t d : {1, 3}) EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 10));
  EXPECT_EQ(ier, 0);
  const int32_t a3 = entry(fid, 3).address, a4 = entry(fid, 4).address;
  EXPECT_EQ(close_file(fid), 0);

  const std::vector<unsigned char> before = disk_bytes(path);
  for (const int32_t a : {a3, a4})
    for (int k = 1; k <= 3; ++k) patch_word(path, static_cast<size_t>(a + k), -3);
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(disk_bytes(path), before);
}

// ---- vndput: an appended entry is always listed at close -----------------

// The append lands below the end of data: behind the leftover tail of the
// last dataset rewritten shorter, or over words written without a frame
// behind the datasets.  The file did not grow, but adding the entry marks
// the directory and voids the header's directory address, as growth does.
TEST(AppendEntry, AppendBehindLeftoverWordsIsListed) {
  const struct {
    const char* what;
    int raw_words;  // written behind the datasets before the first close
    int shrunk_to;  // the last dataset rewritten with this many integers
  } cases[] = {{"last dataset shrunk", 0, 3}, {"39 raw words", 39, 0}, {"2000 raw words", 2000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = temp_path("behind.vnf");
    std::filesystem::remove(path);
    int32_t ier = 0, count = 0;
    int32_t fid = open_file(path, vnf::kWrite, &ier);
    std::vector<std::vector<int32_t>> lists = {ints_for(1, 3), ints_for(2, 600)};
    for (const auto& l : lists) ASSERT_EQ(write_list(fid, l, "list"), 0);
    std::vector<int32_t> raw(static_cast<size_t>(c.raw_words), 5);
    const int32_t op = 1, n = c.raw_words;
    vnusio_(&fid, &op, &n, raw.data(), &ier);
    ASSERT_EQ(close_file(fid), 0);
    if (c.shrunk_to > 0) {
      fid = open_file(path, vnf::kReadWrite, &ier, &count);
      vnsdsp_(&fid, &count, &ier);
      lists.back() = ints_for(3, c.shrunk_to);
      ASSERT_EQ(write_list(fid, lists.back(), "shrunk"), 0);
      ASSERT_EQ(close_file(fid), 0);
    }

    fid = open_file(path, vnf::kReadWrite, &ier, &count);
    ASSERT_EQ(count, 2);
    const int32_t eod = vnf::vnbufm().eod_address[fid];
    int32_t end = count + 1;
    vnsdsp_(&fid, &end, &ier);
    lists.push_back(ints_for(4, 4));
    ASSERT_EQ(write_list(fid, lists.back(), "appended"), 0);
    EXPECT_EQ(vnf::vnbufm().eod_address[fid], eod);  // the file did not grow
    EXPECT_TRUE(vnf::flag(vnf::vnbufm().dir_flag[fid]));
    vnuflu_(&fid, &ier);
    const std::vector<int32_t> flushed = disk_words(path);
    EXPECT_EQ(std::vector<int32_t>(flushed.begin() + 1, flushed.begin() + 4),
              (std::vector<int32_t>{-3, -3, -3}));
    ASSERT_EQ(close_file(fid), 0);
    expect_lists(path, lists);
    expect_taken_as_is(path, 3);
  }
}

// ---- vnuopn status 0: a file opened for reading is never written -----------

// Every kind of file the open treats apart: sound, with a skip marker,
// with leftovers, without a directory address (scanned), with a directory
// that lost a dataset (damage, scanned), with a damaged directory dataset.
// Opened and closed for reading, none changes, even where it may not be
// written at all.
TEST(OpenForReading, NeverWritesTheFile) {
  const std::string good = temp_path("read-good.vnf");
  make_file(good, 4);
  const std::vector<int32_t> w = disk_words(good);
  const size_t dir = static_cast<size_t>(header_directory_address(good));
  size_t last_entry = w.size() - 1;
  while (w[last_entry] != -1) --last_entry;

  const struct {
    const char* what;
    std::vector<std::pair<size_t, int32_t>> patches;
  } cases[] = {
      {"sound", {}},
      {"no directory address", {{1, -3}, {2, -3}, {3, -3}}},
      {"last entry's framing word is an end marker", {{last_entry, -2}}},
      {"directory dataset of type 5", {{dir + 4, 5}}},
      {"directory address at the end-of-data marker", {{3, static_cast<int32_t>(dir - 1)}}},
  };
  const std::string path = temp_path("read-only.vnf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code absent_at_first;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, absent_at_first);
    write_bytes(path, disk_bytes(good));
    for (const auto& [at, word] : c.patches) patch_word(path, at, word);
    const std::vector<unsigned char> before = disk_bytes(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    int32_t ier = 0, count = -1;
    const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
    ASSERT_GT(fid, 0);
    EXPECT_EQ(count, 4);
    for (int32_t d = 1; d <= 4; ++d) EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 10));
    EXPECT_EQ(ier, 0);
    EXPECT_FALSE(vnf::flag(vnf::vnbufm().dir_flag[fid]));
    EXPECT_EQ(close_file(fid), 0);
    EXPECT_EQ(disk_bytes(path), before);
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

// ---- vnuopn and vnurep on damaged files --------------------------------------

// One flipped bit anywhere in the directory (the header's directory address,
// the directory datasets, the markers around them) never lets an append
// change a dataset: the open either takes a directory that fits the data or
// scans it, and after an append and a close every dataset reads back as it
// was written.  The datasets differ in length, so that a flipped length
// could pass for another's.
TEST(DamagedDirectory, NoSingleBitFlipLetsAnAppendChangeADataset) {
  constexpr int kDatasets = 8;
  const std::string good = temp_path("flips-good.vnf");
  std::filesystem::remove(good);
  int32_t ier = 0;
  int32_t fid = open_file(good, vnf::kWrite, &ier);
  for (int k = 1; k <= kDatasets; ++k)
    ASSERT_EQ(append(fid, k % 10, "", "dataset " + std::to_string(k), values_for(k, 10 + k)), 0);
  ASSERT_EQ(close_file(fid), 0);
  const std::vector<unsigned char> bytes = disk_bytes(good);
  const std::vector<int32_t> w = disk_words(good);
  const size_t dir = static_cast<size_t>(header_directory_address(good));
  size_t end = dir;
  while (w[end] != -2) ++end;
  std::vector<size_t> flipped_words = {1, 2, 3};
  for (size_t a = dir - 1; a <= end; ++a) flipped_words.push_back(a);

  const std::string path = temp_path("flips.vnf");
  int flips = 0, scanned = 0, refused = 0;
  for (const size_t at : flipped_words) {
    for (int bit = 0; bit < 16; ++bit) {
      SCOPED_TRACE("word " + std::to_string(at) + " bit " + std::to_string(bit));
      std::vector<unsigned char> damaged = bytes;
      damaged[2 * at + (bit < 8 ? 1 : 0)] ^= static_cast<unsigned char>(1 << (bit % 8));
      // A new file each time: truncating one makes some file systems write
      // it out at once.
      std::filesystem::remove(path);
      write_bytes(path, damaged);
      ++flips;
      int32_t count = -1;
      ier = 0;
      fid = open_file(path, vnf::kReadWrite, &ier, &count);
      if (fid <= 0) {
        // A directory address that is no 32-bit number: the open refuses the
        // file, the repair scans it.
        ++refused;
        EXPECT_EQ(repair(path, &count), -1);
        ier = 0;
        fid = open_file(path, vnf::kReadWrite, &ier, &count);
        ASSERT_GT(fid, 0);
      }
      ASSERT_EQ(count, kDatasets);
      if (vnf::flag(vnf::vnbufm().dir_flag[fid])) ++scanned;
      int32_t next = count + 1;
      vnsdsp_(&fid, &next, &ier);
      ASSERT_EQ(append(fid, 9, "", "dataset 9", values_for(9, 19)), 0);
      ASSERT_EQ(close_file(fid), 0);
      fid = open_file(path, vnf::kRead, &ier, &count);
      ASSERT_GT(fid, 0);
      ASSERT_EQ(count, kDatasets + 1);
      for (int32_t d = 1; d <= count; ++d) {
        ASSERT_EQ(read_values(fid, d, &ier), values_for(d, 10 + d)) << "dataset " << d;
        ASSERT_EQ(ier, 0);
      }
      ASSERT_EQ(close_file(fid), 0);
    }
  }
  EXPECT_EQ(flips, 16 * static_cast<int>(flipped_words.size()));
  RecordProperty("flips", flips);
  RecordProperty("scanned", scanned);
  RecordProperty("refused", refused);
  EXPECT_GT(scanned, 0);
  EXPECT_GT(refused, 0);
}

// One flipped bit in a dataset's length words: the entry no longer agrees
// with the frame, and the file is scanned.  The scan takes the damaged
// length (or steps over the dataset to the next one listed when the length
// cannot be read), but it never reads past the end-of-data marker before
// the old directory, so that the directory's datasets are not taken for
// data: the other datasets read as they were written, and nothing else; and
// a dataset appended to it reads back.
TEST(DamagedDirectory, FlippedDatasetLengthNeverReadsTheDirectoryAsData) {
  // Both parities of length for the last dataset: one of them grows by a
  // flip of bit 0 to end right at the first directory dataset.
  int opened = 0;
  for (const int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    const std::string good = temp_path("lengths-good.vnf");
    std::filesystem::remove(good);
    int32_t ier = 0, count = 0;
    int32_t fid = open_file(good, vnf::kWrite, &ier);
    for (int k = 1; k <= 4; ++k)
      ASSERT_EQ(append(fid, k, "", "dataset " + std::to_string(k), values_for(k, 10 + k + extra)),
                0);
    ASSERT_EQ(close_file(fid), 0);
    fid = open_file(good, vnf::kRead, &ier, &count);
    std::vector<int32_t> addresses;
    for (int32_t d = 1; d <= 4; ++d) addresses.push_back(entry(fid, d).address);
    close_file(fid);
    const std::vector<unsigned char> bytes = disk_bytes(good);
    const std::string path = temp_path("lengths.vnf");
    for (int32_t k = 1; k <= 4; ++k) {
      for (size_t word = 1; word <= 3; ++word) {
        for (int bit = 0; bit < 15; ++bit) {
          SCOPED_TRACE("dataset " + std::to_string(k) + " word " + std::to_string(word) + " bit " +
                       std::to_string(bit));
          std::vector<unsigned char> damaged = bytes;
          const size_t at = 2 * (static_cast<size_t>(addresses[static_cast<size_t>(k - 1)]) + word);
          damaged[at + (bit < 8 ? 1 : 0)] ^= static_cast<unsigned char>(1 << (bit % 8));
          std::filesystem::remove(path);
          write_bytes(path, damaged);
          ier = 0;
          fid = open_file(path, vnf::kRead, &ier, &count);
          if (fid <= 0) continue;  // the damaged length leads nowhere
          ++opened;
          // The scan keeps the damaged dataset, or steps over it when its
          // length cannot be read; the others keep their order.
          ASSERT_TRUE(count == 4 || count == 3) << count;
          int32_t d = 1;
          for (int32_t written = 1; written <= 4; ++written) {
            if (written == k) {
              if (count == 4) ++d;
              continue;
            }
            EXPECT_EQ(read_values(fid, d, &ier), values_for(written, 10 + written + extra))
                << "DEN " << d;
            EXPECT_EQ(ier, 0);
            ier = 0;
            ++d;
          }
          EXPECT_EQ(close_file(fid), 0);

          // A dataset appended to the damaged file goes after the others
          // (a length past the end of data is taken as ending there) and
          // reads back.
          fid = open_file(path, vnf::kReadWrite, &ier, &count);
          ASSERT_GT(fid, 0);
          int32_t end = count + 1;
          vnsdsp_(&fid, &end, &ier);
          ASSERT_EQ(ier, 0);
          ASSERT_EQ(append(fid, 5, "", "dataset 5", values_for(5, 7)), 0);
          ASSERT_EQ(close_file(fid), 0);
          fid = open_file(path, vnf::kRead, &ier, &count);
          ASSERT_GT(fid, 0);
          EXPECT_EQ(read_values(fid, count, &ier), values_for(5, 7));
          EXPECT_EQ(ier, 0);
          EXPECT_EQ(close_file(fid), 0);
        }
      }
    }
  }
  EXPECT_GT(opened, 0);
}

// A damaged string count in a dataset's header (its TLABEL's word count
// raised past the dataset's end) would make a reader take the label and
// what follows from the next dataset: the entry no longer describes a
// dataset, the scan steps over it, and the others read as written.
TEST(DamagedDirectory, HeaderRunningPastItsDatasetIsNoDataset) {
  const std::string path = temp_path("long-label.vnf");
  make_file(path, 3, 40);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  const Entry second = entry(fid, 2);
  close_file(fid);
  patch_word(path, static_cast<size_t>(second.address) + 17, 130);
  for (const int32_t status : {vnf::kRead, vnf::kReadWrite}) {
    fid = open_file(path, status, &ier, &count);
    ASSERT_GT(fid, 0) << status;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(read_values(fid, 1, &ier), values_for(1, 40));
    EXPECT_EQ(read_values(fid, 2, &ier), values_for(3, 40));
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(close_file(fid), 0);
  }
}

// A directory that is damage (one entry's type changed) over a file with
// leftovers an older writer left (DEN 2 rewritten shorter in place, its old
// tail unframed behind it): the scan steps over the leftovers to the next
// dataset an entry still describes, so that the open and the repair keep
// all four.  Without a directory address there is nothing to step by: the
// scan finds the next whole dataset after the leftovers, and the repair
// keeps all four too, framing the leftovers into dataset 2, so that a
// second repair finds the file sound.
TEST(DamagedDirectory, ScanStepsOverLeftoversByTheEntries) {
  const std::string good = temp_path("leftovers.vnf");
  make_file(good, 4);
  const std::vector<int32_t> before = disk_words(good);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(good, vnf::kReadWrite, &ier, &count);
  const int32_t two = 2;
  vnsdsp_(&fid, &two, &ier);
  ASSERT_EQ(append(fid, 2, "", "dataset 2", values_for(2, 1)), 0);
  const Entry second = entry(fid, 2);
  ASSERT_EQ(close_file(fid), 0);
  fid = open_file(good, vnf::kRead, &ier, &count);
  const Entry third = entry(fid, 3), fourth = entry(fid, 4);
  close_file(fid);
  // The words an older writer left behind the shorter dataset: the old
  // dataset's tail, where this one writes a skip marker.
  ASSERT_EQ(disk_words(good)[static_cast<size_t>(second.address + second.length)], -5);
  for (int32_t a = second.address + second.length; a < third.address; ++a)
    patch_word(good, static_cast<size_t>(a), before[static_cast<size_t>(a)]);
  const std::vector<int32_t> w = disk_words(good);
  const size_t dir = static_cast<size_t>(header_directory_address(good));
  const std::vector<int32_t> data3_4(w.begin() + third.address,
                                     w.begin() + fourth.address + fourth.length);
  auto expect_all = [&](const std::string& path) {
    int32_t n = 0;
    const int32_t f = open_file(path, vnf::kRead, &ier, &n);
    ASSERT_GT(f, 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(read_values(f, 2, &ier), values_for(2, 1));
    for (int32_t d : {1, 3, 4}) EXPECT_EQ(read_values(f, d, &ier), values_for(d, 10));
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(close_file(f), 0);
  };
  expect_taken_as_is(good, 4);

  // Entry 1's type, the first body word of the first directory dataset:
  // after its 17 header words and two strings (a word count, then the
  // words).
  const size_t comment_at = dir + 17 + 1 + static_cast<size_t>(w[dir + 17]);
  const size_t type_at = comment_at + 1 + static_cast<size_t>(w[comment_at]);
  ASSERT_EQ(w[type_at], 1);
  const std::string path = temp_path("leftovers-damaged.vnf");
  write_bytes(path, disk_bytes(good));
  patch_word(path, type_at, 7);
  expect_all(path);
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 4);
  expect_all(path);

  write_bytes(path, disk_bytes(good));
  for (size_t k = 1; k <= 3; ++k) patch_word(path, k, -3);
  expect_all(path);
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 4);
  const std::vector<int32_t> after = disk_words(path);
  EXPECT_EQ(std::vector<int32_t>(after.begin() + third.address,
                                 after.begin() + fourth.address + fourth.length),
            data3_4);
  expect_all(path);
  expect_taken_as_is(path, 4);
}

// The same with the leftovers behind the last dataset (DEN 3 rewritten
// shorter) and the first entry damaged: past the last dataset an entry
// describes, the scan steps over the leftovers to the end-of-data marker
// before the directory, which it read whole.
TEST(DamagedDirectory, ScanStepsOverLeftoversToTheEndOfData) {
  const std::string path = temp_path("tail-leftovers.vnf");
  make_file(path, 3);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  vnsdsp_(&fid, &count, &ier);
  ASSERT_EQ(append(fid, 3, "", "dataset 3", values_for(3, 2)), 0);
  ASSERT_EQ(close_file(fid), 0);
  const std::vector<int32_t> w = disk_words(path);
  const size_t dir = static_cast<size_t>(header_directory_address(path));
  const size_t comment_at = dir + 17 + 1 + static_cast<size_t>(w[dir + 17]);
  const size_t type_at = comment_at + 1 + static_cast<size_t>(w[comment_at]);
  ASSERT_EQ(w[type_at], 1);
  patch_word(path, type_at, 7);
  for (const int32_t status : {vnf::kRead, vnf::kReadWrite}) {
    fid = open_file(path, status, &ier, &count);
    ASSERT_GT(fid, 0) << status;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(read_values(fid, 1, &ier), values_for(1, 10));
    EXPECT_EQ(read_values(fid, 2, &ier), values_for(2, 10));
    EXPECT_EQ(read_values(fid, 3, &ier), values_for(3, 2));
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(close_file(fid), 0);
  }
  // The READ/WRITE close wrote a directory that fits: the file is sound.
  expect_taken_as_is(path, 3);
}

// A dataset rewritten longer over the start of the next one (the caller's
// doing): the overwritten dataset leaves the directory and a skip marker
// frames its remains, so that the file is sound as closed.  An append goes
// after the longer dataset and reads back.
TEST(DamagedDirectory, RepairStepsOverRemainsToTheOldEndOfData) {
  const std::string path = temp_path("overrun.vnf");
  make_file(path, 2, 30);
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  const int32_t one = 1;
  vnsdsp_(&fid, &one, &ier);
  ASSERT_EQ(append(fid, 1, "", "dataset 1", values_for(1, 40)), 0);
  ASSERT_EQ(close_file(fid), 0);
  expect_taken_as_is(path, 1);
  fid = open_file(path, vnf::kReadWrite, &ier, &count);
  EXPECT_EQ(read_values(fid, 1, &ier), values_for(1, 40));
  int32_t end = 2;
  vnsdsp_(&fid, &end, &ier);
  ASSERT_EQ(append(fid, 2, "", "dataset 2", values_for(2, 5)), 0);
  ASSERT_EQ(close_file(fid), 0);
  fid = open_file(path, vnf::kRead, &ier, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(read_values(fid, 2, &ier), values_for(2, 5));
  EXPECT_EQ(close_file(fid), 0);
}

// ---- vnusio: a write that fails half-way --------------------------------------

// Runs body with files limited to `bytes`.
template <typename Body>
void with_file_size_limit(rlim_t bytes, Body body) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = bytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  body();
  setrlimit(RLIMIT_FSIZE, &saved);
}

// After a failed run of whole records the record number stops at the record
// whose write failed, wherever the limit cuts the run and however the runs
// are cut: records 1..limit/4096 fit.
TEST(FailedWrite, RecordNumberStopsAtTheFailedRecord) {
  constexpr rlim_t kRecord = 4096, kMB = 1 << 20;
  const rlim_t limits[] = {2048, kRecord,   5 * kRecord,       kMB - 5 * kRecord,
                           kMB,  kMB + 100, kMB + 3 * kRecord, 2 * kMB + kRecord};
  std::vector<int32_t> words(3 * kMB / 2, 7);  // 3 MB
  for (const rlim_t limit : limits) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const std::string path = temp_path("limited.vnf");
    std::filesystem::remove(path);
    int32_t ier = 0;
    const int32_t fid = open_file(path, vnf::kWrite, &ier);
    const int32_t op = 1, n = static_cast<int32_t>(words.size());
    with_file_size_limit(limit, [&] { vnusio_(&fid, &op, &n, words.data(), &ier); });
    EXPECT_EQ(ier, 2);
    const int32_t failed = static_cast<int32_t>(limit / kRecord) + 1;
    EXPECT_EQ(vnf::vnbufm().record[fid], failed);
    ier = 0;
    EXPECT_EQ(vnutel_(&fid, &ier), failed * 2048 + 16);
    close_file(fid);
  }
}

// A 3 MB list written where files may not pass 1 MB fails (the writer
// leaves it without a length and without an entry).  The failure is the
// file's until the close: the list after it fails too, though the file may
// grow again, and so do the close's writes.  The file ends in the frame the
// failure cut short, so the open refuses it; the repair keeps the dataset
// written whole before the failure.
TEST(FailedWrite, LaterWritesFailAndRepairKeepsTheDatasetsWrittenWhole) {
  const std::string path = temp_path("failed-list.vnf");
  std::filesystem::remove(path);
  int32_t ier = 0;
  const int32_t fid = open_file(path, vnf::kWrite, &ier);
  ASSERT_EQ(write_list(fid, ints_for(1, 3), "before"), 0);
  std::vector<int32_t> big(1 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<int32_t>(i % 30000);
  with_file_size_limit(1 << 20, [&] { EXPECT_EQ(write_list(fid, big, "too big"), 2); });
  EXPECT_EQ(write_list(fid, ints_for(2, 3), "after"), 2);
  EXPECT_EQ(vnf::vnbufm().dataset_count[fid], 1);
  EXPECT_EQ(close_file(fid), 2);  // VNMIO: the directory cannot be written either
  int32_t count = -1;
  EXPECT_LE(open_file(path, vnf::kRead, &ier, &count), 0);
  EXPECT_EQ(repair(path, &count), -2);
  EXPECT_EQ(count, 1);
  expect_lists(path, {ints_for(1, 3)});
}

}  // namespace
