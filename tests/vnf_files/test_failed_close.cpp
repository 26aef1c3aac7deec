// A close whose writes fail (the file may not grow: the process's file size
// limit stands in for a full disk) reports its failure and still lets the
// file go, so that it can be repaired and opened again.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "idl_recorder.h"
#include "nserver.h"
#include "platform/fio/units.h"
#include "vnf_files.h"

namespace {

using namespace files_test;

// Runs body with files limited to their first record.
template <typename Body>
void with_files_limited_to_one_record(Body body) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  body();
  setrlimit(RLIMIT_FSIZE, &saved);
}

TEST(FailedClose, ReleasesTheFileForRepairAndReopening) {
  const std::string path = temp_path("full.vnf");
  make_file(path, 1);
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kReadWrite, &ier, &count);
  const int32_t unit = vnf::vnbufm().unit[fid];
  int32_t end = count + 1;
  vnsdsp_(&fid, &end, &ier);
  // Dataset 2 runs into the second record, which goes to disk before its
  // length is back-filled; the close must write that record again.
  ASSERT_EQ(append(fid, 1, "", "dataset 2", values_for(2, 3000)), 0);
  ASSERT_EQ(disk_bytes(path).size(), 8192u);

  const int32_t verbose = 6;
  vnsvrb_(&verbose, &ier);
  idl_recorder::clear();
  with_files_limited_to_one_record([&] { ier = close_file(fid); });
  EXPECT_EQ(ier, 2);  // VNMIO's write error is the close's error
  const std::vector<std::string> lines = idl_recorder::texts();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " % VNF-VNMIO-002:  I/O Error on Write");
  const int32_t off = -100;
  vnsvrb_(&off, &ier);
  idl_recorder::clear();

  int32_t n = -1;
  EXPECT_EQ(vngnof_(&n), 0);
  EXPECT_EQ(vnf::vnbufm().access[fid], vnf::kClosed);
  EXPECT_FALSE(fio::connected(unit));
  for (int32_t block = 0; block < 2; ++block) {
    int32_t* p = nullptr;
    EXPECT_EQ(get_dirblk_(&block, &fid, &p), 1) << block;
  }
  testing::internal::CaptureStdout();
  ns_debug_();
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dump, "Strings allocated: 200   free: 200\n");
  // A second close finds nothing open.
  EXPECT_EQ(close_file(fid), 2);

  // Dataset 2 reached the disk whole before the close: the repair keeps
  // both datasets, and the file opens again.
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 2);
  ier = 0;
  const int32_t again = open_file(path, vnf::kReadWrite, &ier, &count);
  ASSERT_GT(again, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(read_values(again, 1, &ier), values_for(1, 10));
  EXPECT_EQ(read_values(again, 2, &ier), values_for(2, 3000));
  EXPECT_EQ(close_file(again), 0);
}

// Closing every file: the failing one is let go, the ones after it stay open.
TEST(FailedClose, CloseAllStopsAfterTheFailingFile) {
  const std::string a = temp_path("full-a.vnf"), b = temp_path("full-b.vnf");
  make_file(a, 1);
  make_file(b, 1);
  int32_t ier = 0, count = 0;
  const int32_t fa = open_file(a, vnf::kReadWrite, &ier, &count);
  const int32_t fb = open_file(b, vnf::kRead, &ier);
  int32_t end = count + 1;
  vnsdsp_(&fa, &end, &ier);
  ASSERT_EQ(append(fa, 1, "", "dataset 2", values_for(2, 3000)), 0);
  const int32_t all = 0;
  with_files_limited_to_one_record([&] { vnucls_(&all, &ier); });
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(vnf::vnbufm().access[fa], vnf::kClosed);
  EXPECT_EQ(vnf::vnbufm().access[fb], vnf::kRead);
  ier = 0;
  EXPECT_EQ(vngnof_(&ier), 1);
  EXPECT_EQ(close_file(fb), 0);
}

}  // namespace
