// A file of a few thousand datasets: its directory spans many blocks and
// its strings many growth steps of the name server.  Reopened through the
// directory datasets and through a scan, it gives back every entry, and the
// search finds the same datasets either way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files_fixture.h"
#include "nserver.h"
#include "vnf_list.h"

namespace {

using namespace files_test;

constexpr int kDatasets = 3000;

std::string name_server_summary() {
  testing::internal::CaptureStdout();
  ns_debug_();
  const std::string dump = testing::internal::GetCapturedStdout();
  return dump.substr(0, dump.find('\n'));
}

std::vector<int32_t> search(int32_t fid, const std::string& pattern) {
  const int32_t first = 1, last = 0, stride = 1, c1 = 1, c2 = 64, max_hits = 500;
  const int32_t keep = 1, exact_case = 1, plen = static_cast<int32_t>(pattern.size());
  std::vector<int32_t> hits(static_cast<size_t>(max_hits));
  int32_t count = 0, ier = 0;
  vnuscn_(&fid, &first, &last, &stride, &c1, &c2, pattern.data(), &plen, &max_hits, &keep,
          &exact_case, hits.data(), &count, &ier, pattern.size());
  EXPECT_EQ(ier, 0);
  hits.resize(static_cast<size_t>(count));
  return hits;
}

TEST(ManyDatasets, RoundTripThroughTheDirectoryAndThroughAScan) {
  const std::string path = temp_path("many_datasets.vnf");
  make_file(path, kDatasets, 3);
  // Two strings a dataset, all freed again at close.
  EXPECT_EQ(name_server_summary(), "Strings allocated: 6000   free: 6000");
  const std::vector<unsigned char> closed = disk_bytes(path);

  std::vector<int32_t> expected_hits;
  for (int k = 1007; k <= 1997; k += 10) expected_hits.push_back(k);

  const std::string scanned = temp_path("many_datasets_scanned.vnf");
  write_bytes(scanned, closed);
  for (size_t w = 1; w <= 3; ++w) patch_word(scanned, w, -3);  // no directory address

  for (const std::string& file : {path, scanned}) {
    SCOPED_TRACE(file);
    int32_t ier = 0, count = 0;
    const int32_t fid = open_file(file, vnf::kRead, &ier, &count);
    ASSERT_GT(fid, 0);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(count, kDatasets);
    EXPECT_EQ(name_server_summary(), "Strings allocated: 6000   free: 0");
    for (int32_t d = 1; d <= kDatasets; ++d) {
      const Entry e = entry(fid, d);
      ASSERT_EQ(e.ier, 0) << d;
      ASSERT_EQ(trimmed(e.comment), "dataset " + std::to_string(d)) << d;
      ASSERT_EQ(e.type, d % 10) << d;
    }
    EXPECT_EQ(search(fid, "dataset 1??7"), expected_hits);
    const std::vector<int32_t> values = read_values(fid, kDatasets, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(values, values_for(kDatasets, 3));
    EXPECT_EQ(close_file(fid), 0);
  }
  // Read only: the file is as it was closed.
  EXPECT_EQ(disk_bytes(path), closed);
}

}  // namespace
