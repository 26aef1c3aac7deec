// The numbered I/O unit table: connection rules, direct-access records and
// formatted sequential files.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio/units.h"

namespace {

namespace fs = std::filesystem;

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("units-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fio::close_all_for_tests();
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Units, StandardUnitsAreConnected) {
  EXPECT_TRUE(fio::connected(0));
  EXPECT_TRUE(fio::connected(5));
  EXPECT_TRUE(fio::connected(6));
  EXPECT_FALSE(fio::connected(20));
}

TEST_F(Units, AFileOpenOnOneUnitCannotBeOpenedOnAnother) {
  const std::string p = path("a.vnf");
  ASSERT_EQ(fio::open_direct(20, p, fio::OpenStatus::New, false), fio::kOpenOk);
  EXPECT_EQ(fio::unit_of(p), 20);
  // The same file under another name is still the same file.
  const std::string alias = path("alias.vnf");
  fs::create_symlink(p, alias);
  EXPECT_EQ(fio::unit_of(alias), 20);
  EXPECT_EQ(fio::open_direct(21, alias, fio::OpenStatus::Old, true), fio::kFileInUse);
  EXPECT_EQ(fio::open_text(22, p, fio::OpenStatus::Unknown), fio::kFileInUse);
  EXPECT_EQ(fio::open_direct(20, path("b.vnf"), fio::OpenStatus::New, false), fio::kUnitInUse);
  EXPECT_TRUE(fio::close(20));
  EXPECT_EQ(fio::unit_of(p), -1);
}

TEST_F(Units, OpenStatusRules) {
  EXPECT_EQ(fio::open_direct(20, path("missing"), fio::OpenStatus::Old, true), fio::kNoSuchFile);
  ASSERT_EQ(fio::open_text(30, path("t.txt"), fio::OpenStatus::New), fio::kOpenOk);
  fio::close(30);
  EXPECT_EQ(fio::open_text(30, path("t.txt"), fio::OpenStatus::New), fio::kFileExists);
  EXPECT_EQ(fio::open_text(6, path("u.txt"), fio::OpenStatus::Unknown), fio::kBadUnit);
}

// A name with a NUL inside names no file, not the file named by the bytes
// before the NUL.
TEST_F(Units, ANameHoldingANulNamesNoFile) {
  const std::string p = path("a.vnf");
  ASSERT_EQ(fio::open_direct(20, p, fio::OpenStatus::New, false), fio::kOpenOk);
  fio::close(20);
  const std::string with_nul = p + std::string(1, '\0') + "tail";
  EXPECT_FALSE(fio::exists(with_nul));
  EXPECT_FALSE(fio::is_regular_file(with_nul));
  EXPECT_EQ(fio::open_direct(20, with_nul, fio::OpenStatus::Old, true), fio::kNoSuchFile);
  EXPECT_EQ(fio::open_direct(20, with_nul, fio::OpenStatus::Unknown, false), fio::kSystemError);
  EXPECT_EQ(fio::open_direct(20, with_nul, fio::OpenStatus::Replace, false), fio::kSystemError);
  EXPECT_EQ(fio::open_text(30, with_nul, fio::OpenStatus::Unknown), fio::kSystemError);
  EXPECT_FALSE(fio::connected(20));
  EXPECT_EQ(fs::file_size(p), 0u);
}

TEST_F(Units, DirectRecordsReadBackAndEndIsNotAnError) {
  const std::string p = path("d.vnf");
  ASSERT_EQ(fio::open_direct(20, p, fio::OpenStatus::New, false), fio::kOpenOk);
  std::array<unsigned char, fio::kRecordBytes> out{}, in{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 7);
  ASSERT_TRUE(fio::write_record(20, 3, out.data()));
  EXPECT_EQ(fio::record_count(20), 3);
  ASSERT_EQ(fio::read_record(20, 3, in.data()), fio::IoStatus::Ok);
  EXPECT_EQ(in, out);
  // Record 2 was never written: a hole reads as zeros.
  ASSERT_EQ(fio::read_record(20, 2, in.data()), fio::IoStatus::Ok);
  EXPECT_EQ(in[100], 0);
  EXPECT_EQ(fio::read_record(20, 4, in.data()), fio::IoStatus::End);
  EXPECT_EQ(fio::read_record(20, 0, in.data()), fio::IoStatus::Error);
  EXPECT_EQ(fio::read_record(21, 1, in.data()), fio::IoStatus::Error);
  EXPECT_TRUE(fio::flush(20));
}

TEST_F(Units, ReadOnlyFilesRefuseWrites) {
  const std::string p = path("r.vnf");
  ASSERT_EQ(fio::open_direct(20, p, fio::OpenStatus::New, false), fio::kOpenOk);
  std::array<unsigned char, fio::kRecordBytes> rec{};
  ASSERT_TRUE(fio::write_record(20, 1, rec.data()));
  fio::close(20);
  ASSERT_EQ(fio::open_direct(20, p, fio::OpenStatus::Old, true), fio::kOpenOk);
  EXPECT_FALSE(fio::write_record(20, 1, rec.data()));
  EXPECT_FALSE(fio::flush(20));
}

TEST_F(Units, TextFilesWriteRewindReadAndCutAfterTheLastRecord) {
  const std::string p = path("list.txt");
  ASSERT_EQ(fio::open_text(30, p, fio::OpenStatus::Replace), fio::kOpenOk);
  ASSERT_TRUE(fio::write_line(30, "one"));
  ASSERT_TRUE(fio::write_line(30, "two"));
  ASSERT_TRUE(fio::rewind(30));
  std::string line;
  ASSERT_EQ(fio::read_line(30, line), fio::IoStatus::Ok);
  EXPECT_EQ(line, "one");
  ASSERT_EQ(fio::read_line(30, line), fio::IoStatus::Ok);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(fio::read_line(30, line), fio::IoStatus::End);
  fio::close(30);
  // Reopened with status unknown, a write starts at the beginning and ends
  // the file there, as a sequential Fortran write does.
  ASSERT_EQ(fio::open_text(30, p, fio::OpenStatus::Unknown), fio::kOpenOk);
  ASSERT_TRUE(fio::write_line(30, "new"));
  fio::close(30);
  ASSERT_EQ(fio::open_text(31, p, fio::OpenStatus::Old), fio::kOpenOk);
  ASSERT_EQ(fio::read_line(31, line), fio::IoStatus::Ok);
  EXPECT_EQ(line, "new");
  EXPECT_EQ(fio::read_line(31, line), fio::IoStatus::End);
}

// A buffer moves to the first 2 MB boundary of its room when it still fits
// from there, and stays at the room's start when it does not.
TEST(LargePagePlace, TakesTheFirstBoundaryThatLeavesRoom) {
  constexpr size_t kPage = size_t{2} << 20;
  std::vector<unsigned char> memory(4 * kPage);
  unsigned char* const after = memory.data() + 4096;  // a boundary with memory on both sides
  unsigned char* const boundary =
      after + (kPage - reinterpret_cast<uintptr_t>(after) % kPage) % kPage;
  struct Case {
    ptrdiff_t room_from_boundary;
    size_t room_bytes, bytes;
    ptrdiff_t expected_from_boundary;
  };
  const Case cases[] = {
      {-4096, 2 * kPage, kPage, 0},         // moves up to the boundary
      {0, kPage, kPage, 0},                 // already there
      {-4096, kPage + 4095, kPage, -4096},  // one byte short of fitting from the boundary
      {4096, kPage, kPage, 4096},           // no boundary before the room's end leaves room
      {-4096, kPage, 2 * kPage, -4096},     // a room smaller than the buffer
  };
  for (const Case& c : cases) {
    unsigned char* room = boundary + c.room_from_boundary;
    EXPECT_EQ(fio::large_page_place(room, c.room_bytes, c.bytes),
              boundary + c.expected_from_boundary)
        << c.room_from_boundary << " " << c.room_bytes << " " << c.bytes;
  }
}

TEST_F(Units, ScratchAndDeleteOnClose) {
  ASSERT_EQ(fio::open_text(4, "", fio::OpenStatus::Scratch), fio::kOpenOk);
  ASSERT_TRUE(fio::write_line(4, "scratch"));
  ASSERT_TRUE(fio::rewind(4));
  std::string line;
  ASSERT_EQ(fio::read_line(4, line), fio::IoStatus::Ok);
  EXPECT_EQ(line, "scratch");
  EXPECT_TRUE(fio::close(4));
  const std::string p = path("gone.txt");
  ASSERT_EQ(fio::open_text(30, p, fio::OpenStatus::New), fio::kOpenOk);
  EXPECT_TRUE(fio::close(30, true));
  EXPECT_FALSE(fio::exists(p));
}

}  // namespace
