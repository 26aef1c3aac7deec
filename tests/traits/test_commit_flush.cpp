// vnmflu: in a build that commits on flush the unit's data must reach the
// disk, and a unit the system cannot commit gives error 1.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "idl_recorder.h"
#include "platform/fio/units.h"
#include "tivlo_traits.h"
#include "traits_support.h"
#include "vnf_record.h"
#include "vnf_state.h"

using traits_test::temp_path;

namespace {

void close_unit(int32_t unit) {
  int32_t fid = 0, size = 0, ier = 0;
  vnmcls_(&fid, &unit, &size, &ier);
}

class CommitFlush : public testing::Test {
 protected:
  void SetUp() override {
    int32_t ier = 0, unit = 6;
    vnsvrb_(&unit, &ier);
    idl_recorder::clear();
  }
};

TEST_F(CommitFlush, RegularFileFlushesWithoutError) {
  const std::string path = temp_path("commit.vnf");
  int32_t fid = 0, unit = 42, status = 1, ier = 0;
  vnmopn_(&fid, &unit, &status, path.data(), &ier, path.size());
  ASSERT_EQ(ier, 0);
  std::array<int32_t, 2048> words{};
  words[0] = 7;
  int32_t op = 1, rec = 1;
  vnmio_(&op, &unit, &rec, words.data(), &ier);
  vnmflu_(&unit, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_TRUE(idl_recorder::texts().empty());
  close_unit(unit);
}

// The flush of a connected unit whose data the system refuses to commit.
void expect_error_one_only_when_committing(int32_t unit) {
  int32_t ier = 0;
  EXPECT_FALSE(fio::commit(unit));
  vnmflu_(&unit, &ier);
  if constexpr (TIVLO_COMMIT_ON_FLUSH) {
    EXPECT_EQ(ier, 1);
    bool reported = false;
    for (const std::string& t : idl_recorder::texts())
      reported = reported || t.find("Machine-Dependent Flush Error") != std::string::npos;
    EXPECT_TRUE(reported);
  } else {
    EXPECT_EQ(ier, 0);
  }
}

#ifdef _WIN32
// Windows commits a file only through a handle that may write to it: a unit
// connected read-only takes the flush but not the commit.
TEST_F(CommitFlush, UnitThatCannotBeCommittedIsErrorOneOnlyWhenCommitting) {
  const std::string path = temp_path("readonly.vnf");
  std::ofstream(path, std::ios::binary) << "record";
  const int32_t unit = 43;
  ASSERT_EQ(fio::open_direct(unit, path, fio::OpenStatus::Old, true, fio::kRecordLength),
            fio::kOpenOk);
  expect_error_one_only_when_committing(unit);
  close_unit(unit);
}
#else
void open_old(int32_t unit, const std::string& path, int32_t* ier) {
  int32_t fid = 0, status = 0;
  vnmopn_(&fid, &unit, &status, path.data(), ier, path.size());
}

// A FIFO takes writes but has nothing to commit: the system refuses fsync
// on it, so only a committing flush sees a failure.
TEST_F(CommitFlush, UnitThatCannotBeCommittedIsErrorOneOnlyWhenCommitting) {
  const std::string path = temp_path("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int32_t unit = 43;
  int32_t ier = 0;
  open_old(unit, path, &ier);
  ASSERT_EQ(ier, 0);
  expect_error_one_only_when_committing(unit);
  close_unit(unit);
}
#endif

TEST_F(CommitFlush, CommitOfAnUnconnectedUnitFails) {
  EXPECT_FALSE(fio::commit(44));
}

}  // namespace
