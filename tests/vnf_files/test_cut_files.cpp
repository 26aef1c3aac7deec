// Files cut short: the record layer reads a short last record with zeros
// after its data, and neither the open nor the repair may take those zeros
// for data.  Each cut file is made here from a good file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "vnf_files.h"

namespace {

using namespace files_test;

struct Layout {
  std::vector<int32_t> ends;  // word after each dataset
  int32_t end_of_data = 0;    // the end-of-data marker before the directory
  int32_t directory_end = 0;  // the -2 that ends the directory
};

Layout layout_of(const std::string& path, int n) {
  Layout l;
  int32_t ier = 0;
  const int32_t fid = open_file(path, vnf::kRead, &ier);
  for (int32_t d = 1; d <= n; ++d) l.ends.push_back(entry(fid, d).address + entry(fid, d).length);
  close_file(fid);
  const std::vector<int32_t> w = disk_words(path);
  l.end_of_data = l.ends.back();
  l.directory_end = l.end_of_data + 1;
  while (w[static_cast<size_t>(l.directory_end)] != -2) ++l.directory_end;
  return l;
}

// A good file cut at many places.  The repair keeps
// exactly the datasets that lie wholly before the cut, each with the values
// stored, and its outcome says whether data was given up.  An open before the
// repair either fails or reads the same whole datasets.
TEST(CutFiles, NoDatasetReadsBackZeros) {
  constexpr int kDatasets = 4;
  const std::string good = temp_path("cut-good.vnf");
  make_file(good, kDatasets, 30);
  const std::vector<unsigned char> bytes = disk_bytes(good);
  const Layout l = layout_of(good, kDatasets);
  // Every third word, both sides of every boundary, and bytes that split a
  // word.
  std::vector<size_t> cuts = {0, 33, 200, 201};
  for (size_t b = 2; b <= 2 * static_cast<size_t>(l.directory_end) + 4; b += 6) cuts.push_back(b);
  std::vector<int32_t> boundaries = l.ends;
  boundaries.push_back(l.end_of_data + 1);
  boundaries.push_back(l.directory_end);
  boundaries.push_back(l.directory_end + 1);
  for (const int32_t at : boundaries)
    for (const int32_t w : {at - 1, at, at + 1}) {
      cuts.push_back(2 * static_cast<size_t>(w));
      cuts.push_back(2 * static_cast<size_t>(w) + 1);
    }

  const std::string path = temp_path("cut.vnf");
  for (const size_t cut : cuts) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    const int64_t words = static_cast<int64_t>(cut / 2);
    write_bytes(path, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    int whole = 0;
    while (whole < kDatasets && l.ends[static_cast<size_t>(whole)] <= words) ++whole;

    int32_t ier = 0, count = -1;
    int32_t fid = open_file(path, vnf::kRead, &ier, &count);
    if (fid > 0) {
      EXPECT_EQ(count, whole);
      for (int32_t d = 1; d <= count; ++d)
        EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 30)) << "dataset " << d;
      close_file(fid);
    }

    count = -1;
    const int32_t outcome = repair(path, &count);
    if (cut == 0) {
      EXPECT_EQ(outcome, 4);  // nothing left to repair
      continue;
    }
    EXPECT_EQ(count, whole);
    if (words <= l.end_of_data)
      EXPECT_EQ(outcome, -2);
    else if (words <= l.directory_end)
      EXPECT_EQ(outcome, -1);
    else
      EXPECT_EQ(outcome, 0);

    ier = 0;
    fid = open_file(path, vnf::kRead, &ier, &count);
    ASSERT_GT(fid, 0);
    EXPECT_EQ(count, whole);
    for (int32_t d = 1; d <= count; ++d) {
      EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 30)) << "dataset " << d;
      EXPECT_EQ(ier, 0);
    }
    EXPECT_EQ(close_file(fid), 0);
  }
}

}  // namespace
