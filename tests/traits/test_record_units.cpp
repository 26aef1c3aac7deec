// Direct-access record lengths: the open passes 4096 where the run time
// counts bytes and 1024 where it counts 4-byte words, and the file on disk
// is the same either way.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fio/units.h"
#include "tivlo_traits.h"
#include "traits_support.h"
#include "vnf_record.h"

using traits_test::file_bytes;
using traits_test::temp_path;

namespace {

constexpr int kExpectedRecordLength = TIVLO_RECL_UNIT_BYTES == 4 ? 1024 : 4096;

TEST(RecordUnits, OpenPassesTheLengthInTheRunTimesUnits) {
  static_assert(fio::kRecordLength == kExpectedRecordLength);
  const std::string path = temp_path("units.vnf");
  int32_t fid = 0, unit = 40, status = 1, ier = 0;
  vnmopn_(&fid, &unit, &status, path.data(), &ier, path.size());
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(fio::record_length(unit), kExpectedRecordLength);

  // Record 2 first: the file grows by whole 4096-byte records.
  std::array<int32_t, 2048> words{};
  for (int i = 0; i < 2048; ++i) words[i] = i - 1024;
  int32_t op = 1, rec = 2;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  ASSERT_EQ(ier, 0);
  int32_t size = 0;
  vnmcls_(&fid, &unit, &size, &ier);
  ASSERT_EQ(ier, 0);

  const std::vector<unsigned char> bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 8192u);
  for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (int i = 0; i < 2048; ++i) {
    const auto w = static_cast<uint16_t>(i - 1024);
    ASSERT_EQ(bytes[4096 + 2 * i], w >> 8) << i;
    ASSERT_EQ(bytes[4096 + 2 * i + 1], w & 0xFF) << i;
  }

  status = 0;
  vnmopn_(&fid, &unit, &status, path.data(), &ier, path.size());
  ASSERT_EQ(ier, 0);
  std::array<int32_t, 2048> back{};
  op = 0;
  vnmio_(&op, &unit, &rec, back.data(), &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(back, words);
  vnmcls_(&fid, &unit, &size, &ier);
}

TEST(RecordUnits, UnitTableCountsRecordLengthsInTheSameUnits) {
  const std::string path = temp_path("quarter.dat");
  // 256 units: 256 bytes, or 1024 bytes where a unit is a 4-byte word.
  ASSERT_EQ(fio::open_direct(41, path, fio::OpenStatus::Replace, false, 256), fio::kOpenOk);
  EXPECT_EQ(fio::record_length(41), 256);
  std::vector<unsigned char> record(256 * TIVLO_RECL_UNIT_BYTES, 0xA5);
  ASSERT_TRUE(fio::write_record(41, 3, record.data()));
  EXPECT_EQ(fio::record_count(41), 3);
  ASSERT_TRUE(fio::close(41));
  EXPECT_EQ(file_bytes(path).size(), 3u * 256 * TIVLO_RECL_UNIT_BYTES);

  EXPECT_EQ(fio::open_direct(41, path, fio::OpenStatus::Old, true, 0), fio::kBadRecordLength);
  EXPECT_FALSE(fio::connected(41));
  EXPECT_EQ(fio::record_length(6), 0);
}

}  // namespace
