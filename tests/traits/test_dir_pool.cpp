// The store behind the in-memory directory, as this build has it: the
// growing per-file store, or the fixed pool of 200 blocks shared by all
// files (TIVLO_FIXED_DIR_POOL).  Either way the files written are the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "../vnf_files/files_fixture.h"
#include "idl_recorder.h"
#include "lib/vnf/directory.h"
#include "lib/vnf/state.h"
#include "tivlo_traits.h"
#include "vnf_dir.h"

namespace {

using namespace files_test;

uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
  uint64_t h = 1469598103934665603u;
  for (const unsigned char b : bytes) h = (h ^ b) * 1099511628211u;
  return h;
}

std::string label_of(int k) {
  if (k % 3 == 0) return "";                  // the type's name
  if (k % 5 == 0) return "sixteen chars ok";  // a full label
  return "Label " + std::to_string(k);
}

std::string comment_of(int k) {
  if (k % 4 == 0) return std::string(64, static_cast<char>('a' + k % 26));  // a full comment
  if (k % 7 == 0) return "";
  return "comment of dataset " + std::to_string(k);
}

// 60 datasets, so the directory takes two blocks; types 10 and 11 are
// unknown and written with a blank label.
void write_reference_file(const std::string& path) {
  std::filesystem::remove(path);
  int32_t ier = 0;
  const int32_t fid = open_file(path, vnf::kWrite, &ier);
  ASSERT_GT(fid, 0);
  for (int k = 1; k <= 60; ++k)
    ASSERT_EQ(append(fid, k % 12, label_of(k), comment_of(k), values_for(k, 5), k), 0) << k;
  ASSERT_EQ(close_file(fid), 0);
}

TEST(DirectoryStore, FilesAreTheSameWithEitherStore) {
  const std::string path = temp_path("store-reference.vnf");
  write_reference_file(path);
  const std::vector<unsigned char> bytes = disk_bytes(path);
  EXPECT_EQ(bytes.size(), 12288u);
  // Checksum of the bytes both stores write.
  EXPECT_EQ(fnv1a(bytes), 979064819124738253u);

  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_EQ(count, 60);
  for (int32_t k = 1; k <= 60; ++k) {
    const Entry e = entry(fid, k);
    EXPECT_EQ(e.ier, 0);
    const std::string label =
        label_of(k).empty() ? std::string(vnf::type_name(std::min(k % 12, 10))) : label_of(k);
    EXPECT_EQ(trimmed(e.tlabel), label) << k;
    EXPECT_EQ(trimmed(e.comment), comment_of(k)) << k;
    EXPECT_EQ(e.iatype, k);
  }
  EXPECT_EQ(close_file(fid), 0);
}

// A slot marked open by hand, its directory already to be written (an entry
// added to a READ/WRITE file whose directory flag is clear voids the header
// of the file on disk, and there is none here).
void mark_open(int32_t fid) {
  auto& b = vnf::vnbufm();
  b.access[fid] = vnf::kReadWrite;
  b.current_den[fid] = 1;
  b.dataset_count[fid] = 0;
  b.dir_flag[fid] = vnf::kTrue;
}

int32_t put(int32_t fid, int32_t k) {
  int32_t ier = 0, type = 1, iatype = 0, length = 10, address = 16 + 10 * k;
  const std::string comment = "entry " + std::to_string(k);
  vndput_(&fid, &type, &iatype, &length, &address, "", comment.data(), &ier, 0, comment.size());
  return ier;
}

#if TIVLO_FIXED_DIR_POOL

// 199 blocks for one file and one for another use the pool up: the next
// block is refused with its message, and comes once the first file is gone.
TEST(DirectoryStore, PoolIsExhaustedAt200Blocks) {
  mark_open(3);
  mark_open(4);
  for (int32_t k = 1; k <= 199 * 50; ++k) ASSERT_EQ(put(3, k), 0) << k;
  for (int32_t k = 1; k <= 50; ++k) ASSERT_EQ(put(4, k), 0) << k;
  int32_t ier = 0;
  const int32_t verbose = 6;
  vnsvrb_(&verbose, &ier);
  idl_recorder::clear();
  EXPECT_EQ(put(4, 51), 1);
  ASSERT_FALSE(idl_recorder::texts().empty());
  EXPECT_EQ(idl_recorder::texts()[0],
            " % VNF-VNDABK-001:  Free directory-block list has been exhausted");
  EXPECT_EQ(vnf::vnbufm().dataset_count[4], 50);
  int32_t block = -7;
  vndabk_(&block, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(block, -7);

  ier = 0;
  EXPECT_EQ(vnf::release_directory(3, &ier), vnf::ReleaseResult::kOk);
  EXPECT_EQ(put(4, 51), 0);
  EXPECT_EQ(trimmed(entry(4, 51).comment), "entry 51");
  EXPECT_EQ(trimmed(entry(4, 1).comment), "entry 1");
  EXPECT_EQ(vnf::release_directory(4, &ier), vnf::ReleaseResult::kOk);
  const int32_t off = -100;
  vnsvrb_(&off, &ier);
  idl_recorder::clear();
}

TEST(DirectoryStore, PoolRefusesBadBlocks) {
  int32_t ier = 0;
  const int32_t verbose = 6;
  vnsvrb_(&verbose, &ier);
  const struct {
    int32_t block;
    int32_t number;
    const char* line;
  } cases[] = {
      {0, 1, " % VNF-VNDFBK-001:  Illegal directory-block pointer"},
      {201, 1, " % VNF-VNDFBK-001:  Illegal directory-block pointer"},
      {5, 2, " % VNF-VNDFBK-002:  Attempt to free an unallocated directory-block pointer"},
  };
  for (const auto& c : cases) {
    idl_recorder::clear();
    ier = 0;
    vndfbk_(&c.block, &ier);
    EXPECT_EQ(ier, c.number) << c.block;
    ASSERT_FALSE(idl_recorder::texts().empty());
    EXPECT_EQ(idl_recorder::texts()[0], c.line);
  }
  int32_t block = 0;
  ier = 0;
  vndabk_(&block, &ier);
  EXPECT_EQ(block, 1);
  vndfbk_(&block, &ier);
  EXPECT_EQ(ier, 0);
  vndfbk_(&block, &ier);
  EXPECT_EQ(ier, 2);
  const int32_t off = -100;
  ier = 0;
  vnsvrb_(&off, &ier);
  idl_recorder::clear();
}

#else

// The growing store has no limit of its own: 201 blocks for one file and
// 50 more for another, and entries beyond DEN 10000.
TEST(DirectoryStore, GrowingStoreIsNotLimited) {
  mark_open(3);
  mark_open(4);
  int32_t ier = 0;
  for (int32_t fid : {3, 4}) {
    for (int32_t block = 0; block < (fid == 3 ? 201 : 50); ++block) {
      vndabk_(&fid, &block, &ier);
      ASSERT_EQ(ier, 0) << fid << " " << block;
    }
  }
  vnf::vnbufm().current_den[3] = 201 * 50;
  vnf::vnbufm().dataset_count[3] = 201 * 50 - 1;
  EXPECT_EQ(put(3, 201 * 50), 0);
  EXPECT_EQ(trimmed(entry(3, 201 * 50).comment), "entry 10050");
  EXPECT_EQ(vnf::release_directory(3, &ier), vnf::ReleaseResult::kOk);
  EXPECT_EQ(vnf::release_directory(4, &ier), vnf::ReleaseResult::kOk);
}

#endif

}  // namespace
