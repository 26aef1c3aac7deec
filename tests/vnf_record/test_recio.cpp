// Record I/O on a unit: byte order on disk, missing records, the open
// statuses and the flush error.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/fio/units.h"
#include "vnf_test_file.h"

using namespace vnf_test;

namespace {

// Connects a unit under file id 0, outside any file slot; the tests below accept statuses 0, 1 and
// 2 and refuse 5.
void open_unit(int32_t unit, int32_t status, const std::string& path, int32_t* ier) {
  int32_t fid = 0;
  vnmopn_(&fid, &unit, &status, path.data(), ier, path.size());
}

}  // namespace

TEST(Recio, WordsAreBigEndianOnDiskAndSignExtendedInMemory) {
  const std::string path = temp_path("order.vnf");
  int32_t ier = 0, unit = 30;
  open_unit(unit, 1, path, &ier);
  ASSERT_EQ(ier, 0);
  std::array<int32_t, 2048> words{};
  words[0] = -4;
  words[1] = 128;
  words[2] = -32768;
  words[3] = 70000;  // only its low 16 bits, 4464, are stored
  int32_t op = 1, rec = 1;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  ASSERT_EQ(ier, 0);
  vnmflu_(&unit, &ier);
  ASSERT_EQ(ier, 0);

  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), 8);
  // Two bytes a word, high byte first: -4 is FF FC, -32768 is 80 00, and 70000 (0x11170) keeps
  // 0x1170.
  EXPECT_EQ(head, (std::array<unsigned char, 8>{0xFF, 0xFC, 0x00, 0x80, 0x80, 0x00, 0x11, 0x70}));
  // One record of 2048 words is 4096 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);

  std::array<int32_t, 2048> back{};
  op = 0;
  vnmio_(&op, &unit, &rec, back.data(), &ier);
  ASSERT_EQ(ier, 0);
  // Read back, each 16-bit word is sign-extended, so -32768 stays negative while 4464 is all that
  // is left of 70000.
  EXPECT_EQ(back[0], -4);
  EXPECT_EQ(back[1], 128);
  EXPECT_EQ(back[2], -32768);
  EXPECT_EQ(back[3], 4464);
  int32_t zero = 0, fid = 0;
  vnmcls_(&fid, &unit, &zero, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_FALSE(fio::connected(unit));
}

TEST(Recio, MissingRecordIsMinusOneWithoutMessage) {
  verbose_on();
  const std::string path = temp_path("empty.vnf");
  std::ofstream(path).close();
  int32_t ier = 0, unit = 31;
  open_unit(unit, 0, path, &ier);
  ASSERT_EQ(ier, 0);
  std::array<int32_t, 2048> words;
  words.fill(77);
  int32_t op = 0, rec = 1;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  // Reading record 1 of an empty file reports -1, leaves the buffer as it was, and prints nothing
  // even with verbose output on.
  EXPECT_EQ(ier, -1);
  EXPECT_EQ(words[0], 77);
  EXPECT_EQ(words[2047], 77);
  EXPECT_TRUE(idl_recorder::lines().empty());
}

TEST(Recio, OpenStatusErrors) {
  verbose_on();
  const std::string path = temp_path("status.vnf");
  std::ofstream(path) << "old contents";
  int32_t ier = 0;

  open_unit(32, 5, path, &ier);
  EXPECT_EQ(ier, 2);
  int32_t info[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(last_error(info), (std::pair<std::string, int32_t>{"VNMOPN", 2}));
  EXPECT_EQ(info[0], 0);  // reported with 0 in the file-id place
  EXPECT_EQ(idl_recorder::texts().back(), " % VNF-VNMOPN-002:  Invalid Status");

  ier = 0;
  open_unit(32, 0, temp_path("absent.vnf"), &ier);
  EXPECT_EQ(ier, 3);
  EXPECT_FALSE(fio::connected(32));

  ier = 0;
  open_unit(32, 2, std::filesystem::path(path).parent_path().string(), &ier);
  EXPECT_EQ(ier, 1);  // a folder is no record file
  EXPECT_FALSE(fio::connected(32));

  ier = 0;
  open_unit(32, 0, path, &ier);
  ASSERT_EQ(ier, 0);
  open_unit(33, 2, path, &ier);  // already connected to unit 32
  EXPECT_EQ(ier, 4);
  EXPECT_FALSE(fio::connected(33));
  EXPECT_TRUE(fio::connected(32));
}

TEST(Recio, CreatingAnExistingFileDependsOnTheNewFileStatusWord) {
  const std::string path = temp_path("exists.vnf");
  std::ofstream(path) << std::string(5000, 'x');
  int32_t ier = 0;
  open_unit(34, 1, path, &ier);
  EXPECT_EQ(ier, 1);  // status word "new": the file is not touched
  EXPECT_EQ(std::filesystem::file_size(path), 5000u);
  EXPECT_FALSE(fio::connected(34));

  // The status word used for status 1 is a blank-padded character field; set to "unknown", the
  // same open succeeds and truncates the existing file.
  auto& word = vnf::vnfilc().new_status;
  word.fill(' ');
  std::memcpy(word.data(), "unknown", 7);
  ier = 0;
  open_unit(34, 1, path, &ier);
  ASSERT_EQ(ier, 0);
  // The old contents are gone: record 2 no longer exists.
  std::array<int32_t, 2048> words{};
  int32_t op = 0, rec = 2, unit = 34;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  EXPECT_EQ(ier, -1);
  // The file now holds less than one record, so its 5000 old bytes are gone.
  EXPECT_LT(std::filesystem::file_size(path), 4096u);
}

TEST(Recio, FailedWriteAndFlushAreErrors) {
  // /dev/full refuses every write, as a full disk does.
  int32_t ier = 0, unit = 35;
  open_unit(unit, 2, "/dev/full", &ier);
  ASSERT_EQ(ier, 0);
  std::array<int32_t, 2048> words{};
  int32_t op = 1, rec = 1;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  // The write fails outright with 2 and a later flush with 1, each under its routine name padded
  // to six characters.
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(last_error().first, "VNMIO ");
  ier = 0;
  vnmflu_(&unit, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNMFLU", 1}));
}

TEST(Recio, InvalidOpcodeAndClosingAClosedUnit) {
  std::array<int32_t, 2048> words{};
  int32_t ier = 0, op = 2, unit = 36, rec = 1;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  // Opcode 2 is neither read (0) nor write (1), so nothing is done and 3 is returned.
  EXPECT_EQ(ier, 3);
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNMIO ", 3}));
  ier = 0;
  int32_t zero = 0;
  // Unit 36 was never connected, so closing it reports 1.
  vnmcls_(&zero, &unit, &zero, &ier);
  EXPECT_EQ(ier, 1);
}

TEST(Recio, FlagSetOnEntryDoesNothing) {
  verbose_on();
  std::array<int32_t, 2048> words;
  words.fill(5);
  int32_t ier = 7, op = 0, unit = 37, rec = 1;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  // A nonzero flag on entry comes back unchanged with the buffer untouched and one message sent;
  // the error is recorded under number 0.
  EXPECT_EQ(ier, 7);
  EXPECT_EQ(words[0], 5);
  ASSERT_EQ(idl_recorder::texts().size(), 1u);
  EXPECT_EQ(idl_recorder::texts()[0], " % VNF-VNMIO-000:  Error Flag Non-zero on Entry");
  EXPECT_EQ(last_error().second, 0);
}
