// Header directory addresses that cannot be right: the file is scanned.
// Damaged files are made here from good ones, by patching their words.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "vnf_files.h"

namespace {

TEST(DamagedHeader, DirectoryAddressesBeforeTheDataAreScannedOver) {
  // Long integers for -2^31, 0 and 5: none can be a directory address.
  const int words[][3] = {{16386, 0, 0}, {0, 0, 0}, {0, 0, 5}};
  for (const auto& w : words) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("dmg-" + std::to_string(getpid()) + ".vnf"))
            .string();
    std::vector<unsigned char> rec(4096, 0);
    auto put = [&](size_t at, int v) {
      rec[2 * at] = static_cast<unsigned char>((v >> 8) & 0xff);
      rec[2 * at + 1] = static_cast<unsigned char>(v & 0xff);
    };
    put(0, -4);
    for (int i = 0; i < 3; ++i) put(static_cast<size_t>(1 + i), w[i]);
    for (size_t i = 4; i < 16; ++i) put(i, -3);
    for (size_t i = 16; i < 2048; ++i) put(i, -2);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(rec.data(), 1, rec.size(), f);
    std::fclose(f);
    int32_t status = 0, ier = 0, count = -1;
    const int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(count, 0);
    ASSERT_GT(fid, 0);
    vnucls_(&fid, &ier);
    EXPECT_EQ(ier, 0);
    std::filesystem::remove(path);
  }
}

}  // namespace

// ---- A directory address changed on disk ---------------------------------

namespace {

using namespace files_test;

void set_header_directory_address(const std::string& path, int32_t address) {
  int32_t words[3], ier = 0;
  vnul2i_(&address, words, &ier);
  for (size_t k = 0; k < 3; ++k) patch_word(path, 1 + k, words[k]);
}

void expect_every_dataset(int32_t fid, int n) {
  for (int32_t d = 1; d <= n; ++d) {
    int32_t ier = 0;
    EXPECT_EQ(trimmed(entry(fid, d).comment), "dataset " + std::to_string(d));
    EXPECT_EQ(read_values(fid, d, &ier), values_for(d, 10)) << "dataset " << d;
    EXPECT_EQ(ier, 0);
  }
}

// An eight-dataset file whose header points into the end-of-data fill behind
// the directory (one flipped bit), at the end-of-data marker, or at the
// second directory dataset.  Each would hide datasets behind an empty or
// short directory; each is read as damage and the datasets are scanned.
TEST(DamagedHeader, DirectoryAddressThatDoesNotFitTheData) {
  const std::string good = temp_path("eight.vnf");
  make_file(good, 8);
  const std::vector<unsigned char> good_bytes = disk_bytes(good);
  const std::vector<int32_t> w = disk_words(good);
  const int32_t dir = header_directory_address(good);
  int32_t second = dir + 1;
  while (w[static_cast<size_t>(second)] != -1) ++second;
  ASSERT_EQ(w[static_cast<size_t>(dir ^ 1024)], -2);  // in the fill
  const struct {
    const char* what;
    int32_t address;
  } cases[] = {{"fill", dir ^ 1024}, {"end-of-data marker", dir - 1}, {"second entry", second}};
  const std::string path = temp_path("eight-damaged.vnf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path, good_bytes);
    set_header_directory_address(path, c.address);
    const std::vector<unsigned char> damaged = disk_bytes(path);

    int32_t ier = 0, count = -1;
    int32_t fid = open_file(path, vnf::kRead, &ier, &count);
    ASSERT_GT(fid, 0);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(count, 8);
    expect_every_dataset(fid, 8);
    EXPECT_EQ(close_file(fid), 0);

    // The repair says it rebuilt the directory, and the file is whole again.
    EXPECT_EQ(repair(path, &count), -1);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(disk_bytes(path), good_bytes);

    // Appending to the damaged file keeps the eight datasets before it.
    write_bytes(path, damaged);
    fid = open_file(path, vnf::kReadWrite, &ier, &count);
    ASSERT_EQ(count, 8);
    int32_t end = count + 1;
    vnsdsp_(&fid, &end, &ier);
    ASSERT_EQ(append(fid, 1, "", "dataset 9", values_for(9, 10)), 0);
    EXPECT_EQ(close_file(fid), 0);
    fid = open_file(path, vnf::kRead, &ier, &count);
    EXPECT_EQ(count, 9);
    expect_every_dataset(fid, 9);
    EXPECT_EQ(close_file(fid), 0);
  }
}

// What the library itself writes is still read as a directory: a writer that
// failed leaves its dataset without a length behind the last listed one, and
// the close puts the directory after it.
TEST(DamagedHeader, DirectoryBehindAnUnfinishedDatasetIsRead) {
  for (const int listed : {0, 2}) {
    SCOPED_TRACE(listed);
    const std::string path = temp_path("unfinished" + std::to_string(listed) + ".vnf");
    std::filesystem::remove(path);
    int32_t ier = 0, count = -1;
    int32_t fid = open_file(path, vnf::kWrite, &ier);
    for (int k = 1; k <= listed; ++k)
      ASSERT_EQ(append(fid, 1, "", "dataset " + std::to_string(k), values_for(k, 10)), 0);
    int32_t address = 0, rfu[10];
    for (int32_t& r : rfu) r = -3;
    const int32_t type = 2, iatype = 0, version = -3, unset = -3;
    vnwhed_(&fid, &type, &iatype, &version, &unset, rfu, "", "unfinished", &address, &ier, 0, 10);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(close_file(fid), 0);
    EXPECT_GT(header_directory_address(path) - 1, address);

    fid = open_file(path, vnf::kRead, &ier, &count);
    ASSERT_GT(fid, 0);
    EXPECT_EQ(count, listed);
    expect_every_dataset(fid, listed);
    EXPECT_EQ(close_file(fid), 0);
    EXPECT_EQ(repair(path, &count), 0);
    EXPECT_EQ(count, listed);
  }
}

// Words written without a dataset frame behind the last dataset hold no
// dataset: the close puts the directory after them, and the open takes it.
TEST(DamagedHeader, DirectoryBehindRawWordsIsRead) {
  const std::string path = temp_path("raw-words.vnf");
  std::filesystem::remove(path);
  int32_t ier = 0, count = -1;
  int32_t fid = open_file(path, vnf::kWrite, &ier);
  for (int k = 1; k <= 2; ++k)
    ASSERT_EQ(append(fid, 1, "", "dataset " + std::to_string(k), values_for(k, 10)), 0);
  int32_t raw[5] = {7, 7, 7, 7, 7};
  const int32_t write = 1, five = 5;
  vnusio_(&fid, &write, &five, raw, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(close_file(fid), 0);

  fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(count, 2);
  expect_every_dataset(fid, 2);
  EXPECT_EQ(close_file(fid), 0);
  EXPECT_EQ(repair(path, &count), 0);
  EXPECT_EQ(count, 2);
}

// A whole dataset between the listed ones and the directory is one the
// directory lost: the directory is damage and the scan keeps the dataset.
// The file is a three-dataset file whose directory is replaced by the
// directory of the same file's first two datasets.
TEST(DamagedHeader, DatasetTheDirectoryDoesNotListIsKept) {
  const std::string two = temp_path("two.vnf"), three = temp_path("three.vnf"),
                    path = temp_path("unlisted.vnf");
  make_file(two, 2);
  make_file(three, 3);
  const std::vector<int32_t> a = disk_words(two), b = disk_words(three);
  const int32_t dir_a = header_directory_address(two), dir_b = header_directory_address(three);
  std::vector<int32_t> words(b.begin(), b.begin() + dir_b);
  size_t end_a = a.size();
  while (end_a > static_cast<size_t>(dir_a) && a[end_a - 1] == -2) --end_a;
  words.insert(words.end(), a.begin() + dir_a, a.begin() + static_cast<std::ptrdiff_t>(end_a));
  words.push_back(-2);
  words.resize((words.size() + 2047) / 2048 * 2048, -2);
  std::vector<unsigned char> bytes;
  for (const int32_t w : words) {
    bytes.push_back(static_cast<unsigned char>((w >> 8) & 0xff));
    bytes.push_back(static_cast<unsigned char>(w & 0xff));
  }
  write_bytes(path, bytes);
  ASSERT_EQ(header_directory_address(path), dir_b);

  int32_t ier = 0, count = -1;
  int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_GT(fid, 0);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(count, 3);
  expect_every_dataset(fid, 3);
  EXPECT_EQ(close_file(fid), 0);
  EXPECT_EQ(repair(path, &count), -1);
  EXPECT_EQ(count, 3);
}

}  // namespace
