// Buffered word I/O: the position, when records move, growth of a
// READ/WRITE file, overwriting and flushing.
#include <numeric>

#include "platform/fio/units.h"
#include "vnf_test_file.h"

using namespace vnf_test;
using W = std::vector<int32_t>;

namespace {

std::vector<int32_t> ramp(int32_t n, int32_t first = 0) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = (first + i) % 30000;
  return v;
}

}  // namespace

// A header plus 2032 words is exactly 2048 words, so the first write fills record 1. That record
// goes to disk, the buffer offset returns to 0, and the position is 2048.
TEST(Bufio, FillingTheFirstRecordWritesIt) {
  const std::string path = temp_path("first.vnf");
  create(1, path);
  int32_t ier = 0;
  write(1, ramp(2048 - 16), &ier);
  ASSERT_EQ(ier, 0);
  const auto& b = vnf::vnbufm();
  EXPECT_EQ(b.record[1], 1);
  EXPECT_EQ(b.buffer_offset[1], 0);
  EXPECT_EQ(tell(1), 2048);
  const auto disk = disk_words(path);
  ASSERT_EQ(disk.size(), 2048u);
  // The first and last header words on disk, checked here against the values a newly created file
  // gets.
  EXPECT_EQ(disk[0], -4);
  EXPECT_EQ(disk[15], -3);
  EXPECT_EQ(slice(disk, 16, 2032), ramp(2032));
}

// The header plus 84 words ends at address 100. Adding 5000 words reaches 5100, which is 2 * 2048
// + 1004: two whole records go to disk and 1004 words stay in the buffer.
TEST(Bufio, LongWriteGoesStraightToDiskAndKeepsTheTail) {
  const std::string path = temp_path("long.vnf");
  create(1, path);
  int32_t ier = 0;
  write(1, ramp(84, 16), &ier);  // offset 100
  write(1, ramp(5000, 100), &ier);
  ASSERT_EQ(ier, 0);
  const auto& b = vnf::vnbufm();
  EXPECT_EQ(b.record[1], 2);
  EXPECT_EQ(b.buffer_offset[1], 1004);
  EXPECT_EQ(tell(1), 2 * 2048 + 1004);
  const auto disk = disk_words(path);
  ASSERT_EQ(disk.size(), 4096u);
  EXPECT_EQ(slice(disk, 16, 4096 - 16), ramp(4096 - 16, 16));
  // The buffered tail is the last 1004 of the 5000 words just written.
  EXPECT_EQ(std::vector<int32_t>(b.buffer[1].begin(), b.buffer[1].begin() + 1004),
            slice(ramp(5000, 100), 5000 - 1004, 1004));

  // Reading the file back across the same boundaries gives the same words.
  int32_t flu = 0;
  // Flushing moves the 1004 buffered words to disk, so the reopened file holds all 5100 words.
  vnuflu_(std::array<int32_t, 1>{1}.data(), &flu);
  ASSERT_EQ(flu, 0);
  close_plain(1);
  open(2, path, 0, 6000);
  ier = 0;
  EXPECT_EQ(read(2, 84, &ier), ramp(84, 16));
  EXPECT_EQ(read(2, 5000, &ier), ramp(5000, 100));
  EXPECT_EQ(ier, 0);
  // 16 header words + 84 + 5000 words read gives 5100.
  EXPECT_EQ(tell(2), 5100);
}

// A long write moves its whole records in runs cut at fixed places of the
// file: wherever it begins, the words on disk, the position and the tail in
// the buffer are those of the words written.
TEST(Bufio, LongWritesFromAnyRecordLeaveTheirWords) {
  const std::string path = temp_path("runs.vnf");
  const W body = ramp(1100 * 2048 + 5, 40);
  // After the header, these leads start the long write exactly at the end of record 1, just past
  // 510 records, exactly at 511 records, and just past 512 records.
  for (const int32_t lead : {2048 - 16, 510 * 2048 + 7, 511 * 2048 - 16, 512 * 2048 + 100}) {
    SCOPED_TRACE(lead);
    create(1, path);
    int32_t ier = 0;
    W all = ramp(lead, 16);
    write(1, all, &ier);
    write(1, body, &ier);
    ASSERT_EQ(ier, 0);
    all.insert(all.end(), body.begin(), body.end());
    // total includes the 16 header words. With lead 2032 it is 2048 + 1100 * 2048 + 5, so record
    // 1101 is the current one and 5 words stay in the buffer.
    const int32_t total = 16 + static_cast<int32_t>(all.size());
    const auto& b = vnf::vnbufm();
    EXPECT_EQ(tell(1), total);
    EXPECT_EQ(b.record[1], total / 2048);
    const auto disk = disk_words(path);
    // Only whole records reach the disk; the total % 2048 trailing words are only in the buffer.
    ASSERT_EQ(disk.size(), static_cast<size_t>(total / 2048 * 2048));
    EXPECT_TRUE(slice(disk, 16, disk.size() - 16) == slice(all, 0, disk.size() - 16));
    EXPECT_TRUE(W(b.buffer[1].begin(), b.buffer[1].begin() + total % 2048) ==
                slice(all, all.size() - total % 2048, total % 2048));
    close_plain(1);
  }
}

// A hand-built file whose end of data is address 16. The first append must set dir_flag and set
// header words 1..3 in the buffer to -3; a later append must not do this again.
TEST(Bufio, FirstGrowthVoidsTheDirectoryAddressOnce) {
  const std::string path = temp_path("grow.vnf");
  std::vector<int32_t> file(2048, -2);
  file[0] = -4;
  file[1] = 0, file[2] = 0, file[3] = 17;
  for (int i = 4; i < 16; ++i) file[static_cast<size_t>(i)] = -3;
  write_disk_words(path, file);
  open(1, path, 2);
  ASSERT_EQ(vnf::vnbufm().eod_address[1], 16);
  int32_t ier = 0;
  write(1, {5, 6, 7}, &ier);
  ASSERT_EQ(ier, 0);
  const auto& b = vnf::vnbufm();
  EXPECT_TRUE(vnf::flag(b.dir_flag[1]));
  EXPECT_EQ(b.eod_address[1], 19);
  EXPECT_EQ(slice(std::vector<int32_t>(b.buffer[1].begin(), b.buffer[1].end()), 1, 3),
            (std::vector<int32_t>{-3, -3, -3}));
  // The word after the three new words keeps the file's -2 fill.
  EXPECT_EQ(b.buffer[1][19], -2);

  // A second append leaves words 1..3 alone.
  const int32_t fid = 1, first = 1, three = 3, mark[3] = {1, 2, 3};
  // Writing 1, 2, 3 over words 1..3 first makes it visible whether the second append resets them.
  vnuwbk_(&fid, &first, &three, mark, &ier);
  write(1, {8}, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(b.buffer[1][1], 1);
  EXPECT_EQ(b.eod_address[1], 20);
}

// Two records of 4096 words. A seek to exactly 4096 is allowed and sets at_eof, but reading there
// gives 4. Any seek beyond 4096 gives 5.
TEST(Bufio, EndOfFilePositions) {
  const std::string path = temp_path("eof.vnf");
  write_disk_words(path, ramp(4096));
  open(1, path, 0, 4096);
  int32_t ier = 0;
  seek(1, 4096, &ier);  // just past the last record
  ASSERT_EQ(ier, 0);
  EXPECT_TRUE(vnf::flag(vnf::vnbufm().at_eof[1]));
  read(1, 1, &ier);
  EXPECT_EQ(ier, 4);
  ier = 0;
  seek(1, 4097, &ier);
  EXPECT_EQ(ier, 5);
  ier = 0;
  seek(1, 6200, &ier);
  EXPECT_EQ(ier, 5);
  EXPECT_EQ(last_error().first, "VNUSEK");

  ier = 0;
  seek(1, 4092, &ier);
  ASSERT_EQ(ier, 0);
  // Only 4 of the 10 words exist after 4092. Those 4 are returned, ier is 5, and the buffer is
  // left at offset 0 with at_eof set.
  auto words = read(1, 10, &ier);
  EXPECT_EQ(ier, 5);
  EXPECT_EQ(slice(words, 0, 4), slice(ramp(4096), 4092, 4));
  EXPECT_TRUE(vnf::flag(vnf::vnbufm().at_eof[1]));
  EXPECT_EQ(vnf::vnbufm().buffer_offset[1], 0);

  // Reading exactly to the end of the file is no error.
  ier = 0;
  // 4090 + 6 ends exactly at 4096.
  seek(1, 4090, &ier);
  read(1, 6, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(tell(1), 4096);
}

TEST(Bufio, OverwriteAfterTheRecordWentToDisk) {
  const std::string path = temp_path("wbk.vnf");
  create(1, path);
  int32_t ier = 0;
  // 16 + 3000 words go past 2048, so record 1 is already on disk and the buffer holds record 2.
  write(1, ramp(3000), &ier);
  const auto before = vnf::vnbufm().buffer[1];
  const int32_t fid = 1, first = 1, three = 3, words[3] = {0, 0, 99};
  vnuwbk_(&fid, &first, &three, words, &ier);
  ASSERT_EQ(ier, 0);
  // An overwrite aimed at an earlier record writes to disk directly and leaves the buffer as it
  // was.
  EXPECT_EQ(vnf::vnbufm().buffer[1], before);
  const auto disk = disk_words(path);
  EXPECT_EQ(slice(disk, 0, 5), (std::vector<int32_t>{-4, 0, 0, 99, -3}));

  // Across the record boundary into the buffer, and outside the extent.
  const int32_t at = 2040, n = 16;
  const auto patch = ramp(16, 500);
  vnuwbk_(&fid, &at, &n, patch.data(), &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(slice(disk_words(path), 2040, 8), slice(patch, 0, 8));
  EXPECT_EQ(vnf::vnbufm().buffer[1][0], 508);
  // Two words starting at the last word before the position would run past it, which gives 4.
  const int32_t end = tell(1) - 1, two = 2;
  vnuwbk_(&fid, &end, &two, words, &ier);
  EXPECT_EQ(ier, 4);
}

TEST(Bufio, FlushWritesTheEndOfDataAndKeepsThePosition) {
  const std::string path = temp_path("flush.vnf");
  create(1, path);
  int32_t ier = 0;
  write(1, {1, 2, 3}, &ier);
  const int32_t fid = 1;
  vnuflu_(&fid, &ier);
  ASSERT_EQ(ier, 0);
  auto disk = disk_words(path);
  EXPECT_EQ(slice(disk, 16, 4), (std::vector<int32_t>{1, 2, 3, -2}));
  EXPECT_EQ(disk[2047], -2);
  // Flushing writes the record, with -2 after the data through word 2047, and leaves the position
  // at 19.
  EXPECT_EQ(tell(1), 19);
  write(1, {4}, &ier);  // writing goes on over the fill
  vnuflu_(&fid, &ier);
  disk = disk_words(path);
  EXPECT_EQ(slice(disk, 16, 5), (std::vector<int32_t>{1, 2, 3, 4, -2}));
  EXPECT_EQ(disk.size(), 2048u);
}

TEST(Bufio, FlushOfAReadWriteFileSparesTheDirectory) {
  // A closed file: one dataset 16..19, -2 at 20, a directory at 21..46.
  const std::string path = temp_path("keepdir.vnf");
  std::vector<int32_t> file(2048, -2);
  file[0] = -4, file[1] = 0, file[2] = 0, file[3] = 21;
  for (int i = 4; i < 16; ++i) file[static_cast<size_t>(i)] = -3;
  file[16] = -1, file[17] = 0, file[18] = 0, file[19] = 4;
  for (int i = 21; i < 47; ++i) file[static_cast<size_t>(i)] = 1000 + i;
  write_disk_words(path, file);
  open(1, path, 2);
  ASSERT_EQ(vnf::vnbufm().eod_address[1], 20);

  // Nothing changed: nothing is written.
  int32_t ier = 0;
  const int32_t fid = 1;
  // Changing the buffer directly does not mark the record dirty, so the flush must leave the file
  // unchanged.
  vnf::vnbufm().buffer[1][30] = 7;  // not marked dirty
  vnuflu_(&fid, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(disk_words(path), file);

  // A word overwritten in place: the directory behind the end of data stays.
  const int32_t at = 17, one = 1, w = 55;
  // vnuwbk_ marks the record dirty. Word 30 is restored first so that the written record differs
  // from the file only at word 17.
  vnuwbk_(&fid, &at, &one, &w, &ier);
  vnf::vnbufm().buffer[1][30] = 1030;
  vnuflu_(&fid, &ier);
  ASSERT_EQ(ier, 0);
  auto expected = file;
  expected[17] = 55;
  EXPECT_EQ(disk_words(path), expected);

  // Once the file has grown, the rest of the record is end of data.
  seek(1, 20, &ier);
  write(1, {-1}, &ier);
  vnuflu_(&fid, &ier);
  ASSERT_EQ(ier, 0);
  const auto disk = disk_words(path);
  EXPECT_EQ(slice(disk, 1, 3), (std::vector<int32_t>{-3, -3, -3}));
  EXPECT_EQ(disk[20], -1);
  EXPECT_EQ(disk[21], -2);
  EXPECT_EQ(disk[46], -2);
}

TEST(Bufio, ErrorTable) {
  const std::string path = temp_path("errors.vnf");
  write_disk_words(path, ramp(2048));
  create(1, temp_path("errors-w.vnf"));
  open(2, path, 0, 2048);
  struct Case {
    int32_t fid, op;
    int32_t want;
  } cases[] = {{0, 0, 1}, {21, 1, 1}, {3, 0, 2}, {1, 0, 3}, {2, 1, 6}};
  for (const Case& c : cases) {
    int32_t ier = 0, n = 1, word = 0;
    vnusio_(&c.fid, &c.op, &n, &word, &ier);
    EXPECT_EQ(ier, c.want) << c.fid << " " << c.op;
    EXPECT_EQ(last_error().first, "VNUSIO");
  }
  int32_t ier = 0;
  // A negative address on file 2 gives 3, and seeking file 1 to address 0 gives 4.
  seek(2, -1, &ier);
  EXPECT_EQ(ier, 3);
  ier = 0;
  seek(1, 0, &ier);
  EXPECT_EQ(ier, 4);
  ier = 0;
  const int32_t fid2 = 2, zero = 0, one = 1;
  vnuwbk_(&fid2, &zero, &one, &one, &ier);
  EXPECT_EQ(ier, 3);
  ier = 0;
  vnuflu_(&fid2, &ier);
  EXPECT_EQ(ier, 3);
  ier = 0;
  const int32_t bad = 0;
  // An invalid fid makes vnutel_ return 0 and set ier to 1.
  EXPECT_EQ(vnutel_(&bad, &ier), 0);
  EXPECT_EQ(ier, 1);
}

TEST(Bufio, CountBelowOneDoesNothingEvenWithoutAFile) {
  int32_t ier = 0, fid = 0, op = 1, n = 0, word = 0;
  // A count below 1 returns at once with ier 0, before the fid or op is checked.
  vnusio_(&fid, &op, &n, &word, &ier);
  EXPECT_EQ(ier, 0);
  n = -5;
  op = 0;
  vnusio_(&fid, &op, &n, &word, &ier);
  vnuwbk_(&fid, &fid, &n, &word, &ier);
  EXPECT_EQ(ier, 0);
}

TEST(Bufio, FlagSetOnEntryStaysAndIsNotRecorded) {
  verbose_on();
  int32_t ier = 7, fid = 1, op = 1, n = 1, word = 0;
  // A nonzero ier on entry is left as it is. With verbose on, one message is printed, and the
  // recorded error code stays 0.
  vnusio_(&fid, &op, &n, &word, &ier);
  EXPECT_EQ(ier, 7);
  ASSERT_EQ(idl_recorder::texts().size(), 1u);
  EXPECT_EQ(idl_recorder::texts()[0], " % VNF-VNUSIO-000:  Error Flag Non-zero on Entry");
  EXPECT_EQ(last_error().second, 0);
}

TEST(Bufio, RunOfWholeRecordsStopsAtTheEndOfTheFile) {
  // Five records and a half: the half record reads with zeros after it.
  const std::string path = temp_path("run.vnf");
  W file = ramp(5 * 2048 + 1024, 7);
  write_disk_words(path, file);
  open(1, path, 0, 1 << 30);
  int32_t ier = 0;
  seek(1, 100, &ier);
  // The read ends at the end of record 6. The 1024 words missing from the half record come back as
  // zeros, and ier stays 0.
  const auto words = read(1, 6 * 2048 - 100, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(slice(words, 0, 5 * 2048 + 1024 - 100), slice(file, 100, 5 * 2048 + 1024 - 100));
  EXPECT_EQ(words.back(), 0);

  seek(1, 100, &ier);
  // Nine records from 100 run beyond the file, giving 5.
  read(1, 9 * 2048, &ier);
  EXPECT_EQ(ier, 5);
  const auto& b = vnf::vnbufm();
  EXPECT_TRUE(vnf::flag(b.at_eof[1]));
  EXPECT_EQ(b.record[1], 7);  // the first record that does not exist
  EXPECT_EQ(b.buffer_offset[1], 0);
}

TEST(Bufio, RunsFollowTheUnitWhenItIsReconnectedBehindTheirBack) {
  const std::string a = temp_path("run-a.vnf"), b_path = temp_path("run-b.vnf");
  write_disk_words(a, ramp(8 * 2048, 1));
  write_disk_words(b_path, ramp(8 * 2048, 5000));
  open(1, a, 0, 1 << 30);
  // The unit is closed and reconnected to another file without vnmopn.
  const int32_t unit = vnf::vnbufm().unit[1];
  fio::close(unit);
  ASSERT_EQ(fio::open_direct(unit, b_path, fio::OpenStatus::Old, true), 0);
  int32_t ier = 0;
  int32_t op = 0, rec = 1;
  // The buffer is reloaded from record 1 of the newly connected file and the offset is reset. The
  // run of whole records read afterwards must then come from that file too.
  vnmio_(&op, &unit, &rec, vnf::vnbufm().buffer[1].data(), &ier);
  vnf::vnbufm().buffer_offset[1] = 0;
  const auto words = read(1, 7 * 2048, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(words, slice(ramp(8 * 2048, 5000), 0, 7 * 2048));
}
