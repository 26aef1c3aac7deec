// In-memory directory and its block store.  The entries are exercised on a
// FID slot marked open by hand (no file behind it); positioning is tested
// with real files in test_files.cpp.

#include <gtest/gtest.h>

#include <string>

#include "idl_recorder.h"
#include "lib/vnf/dirblk.h"
#include "lib/vnf/directory.h"
#include "lib/vnf/state.h"
#include "nserver.h"
#include "vnf_dir.h"

namespace {

constexpr int32_t kFid = 3;

// The slot's directory is already to be written, as a new file's is: an
// entry added to a READ/WRITE file whose directory flag is clear voids the
// header of the file on disk, and there is none here.
void mark_open(int32_t fid, int32_t mode) {
  auto& b = vnf::vnbufm();
  b.access[fid] = mode;
  b.current_den[fid] = 1;
  b.dataset_count[fid] = 0;
  b.dir_flag[fid] = vnf::kTrue;
}

int32_t put(int32_t fid, int32_t type, const std::string& tlabel, const std::string& comment,
            int32_t length = 100, int32_t address = 16) {
  int32_t ier = 0;
  const int32_t iatype = 7;
  vndput_(&fid, &type, &iatype, &length, &address, tlabel.data(), comment.data(), &ier,
          tlabel.size(), comment.size());
  return ier;
}

struct Got {
  int32_t ier = 0, type = -99, iatype = -99, length = -99, address = -99;
  std::string tlabel = std::string(16, '#'), comment = std::string(64, '#');
};

Got get(int32_t fid, int32_t den) {
  Got g;
  vndget_(&fid, &den, &g.type, &g.iatype, &g.length, &g.address, g.tlabel.data(), g.comment.data(),
          &g.ier, g.tlabel.size(), g.comment.size());
  return g;
}

// Free slots of the name server, from the first line of its dump.
int free_strings() {
  testing::internal::CaptureStdout();
  ns_debug_();
  const std::string out = testing::internal::GetCapturedStdout();
  return std::stoi(out.substr(out.find("free:") + 5));
}

bool block_exists(int32_t block, int32_t fid) {
  int32_t* p = nullptr;
  return get_dirblk_(&block, &fid, &p) == 0 && p != nullptr;
}

TEST(Directory, PutAdvancesAndGetReturnsEntry) {
  mark_open(kFid, vnf::kReadWrite);
  ASSERT_EQ(put(kFid, 1, "my label", "a comment", 250, 16), 0);
  EXPECT_EQ(vnf::vnbufm().dataset_count[kFid], 1);
  EXPECT_EQ(vnf::vnbufm().current_den[kFid], 2);
  const Got g = get(kFid, 1);
  EXPECT_EQ(g.ier, 0);
  EXPECT_EQ(g.type, 1);
  EXPECT_EQ(g.iatype, 7);
  EXPECT_EQ(g.length, 250);
  EXPECT_EQ(g.address, 16);
  EXPECT_EQ(g.tlabel, "my label        ");
  EXPECT_EQ(g.comment, "a comment" + std::string(55, ' '));
}

TEST(Directory, BlankLabelTakesTypeName) {
  mark_open(kFid, vnf::kReadWrite);
  const struct {
    int32_t type;
    const char* name;
  } cases[] = {{5, "Vertex List"}, {0, "Directory"}, {10, "Unknown"},
               {12, "Unknown"},    {-2, "Unknown"},  {9, "Non-Unif. 3D INT"}};
  int32_t den = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(put(kFid, c.type, "", ""), 0);
    const Got g = get(kFid, ++den);
    EXPECT_EQ(vnf::vnbufm().dataset_count[kFid], den);
    EXPECT_EQ(g.tlabel, std::string(c.name) + std::string(16 - std::string(c.name).size(), ' '))
        << c.type;
  }
}

TEST(Directory, SecondBlockAndCapacityGrowth) {
  mark_open(kFid, vnf::kReadWrite);
  for (int d = 1; d <= 50; ++d) ASSERT_EQ(put(kFid, 1, "", ""), 0);
  EXPECT_TRUE(block_exists(0, kFid));
  EXPECT_FALSE(block_exists(1, kFid));
  EXPECT_EQ(vnf::dirblk_capacity(kFid), 20);
  ASSERT_EQ(put(kFid, 1, "", "fifty-one"), 0);
  EXPECT_TRUE(block_exists(1, kFid));
  for (int d = 52; d <= 1000; ++d) ASSERT_EQ(put(kFid, 2, "", ""), 0);
  EXPECT_EQ(vnf::dirblk_capacity(kFid), 20);
  ASSERT_EQ(put(kFid, 3, "", "1001"), 0);
  EXPECT_EQ(vnf::dirblk_capacity(kFid), 40);
  EXPECT_TRUE(block_exists(20, kFid));
  EXPECT_EQ(get(kFid, 51).comment.substr(0, 10), "fifty-one ");
  EXPECT_EQ(get(kFid, 1001).type, 3);
  EXPECT_EQ(get(kFid, 1000).type, 2);
}

TEST(Directory, GetErrors) {
  mark_open(kFid, vnf::kRead);
  ASSERT_EQ(put(kFid, 1, "", ""), 0);
  ASSERT_EQ(put(kFid, 1, "", ""), 0);
  idl_recorder::clear();
  EXPECT_EQ(get(kFid, -3).ier, 3);  // current DEN is count + 1
  EXPECT_EQ(get(kFid, 0).ier, 3);
  const Got g = get(kFid, 3);
  EXPECT_EQ(g.ier, 3);
  EXPECT_EQ(g.type, -99);  // outputs untouched
  EXPECT_EQ(get(0, 1).ier, 1);
  EXPECT_EQ(get(21, 1).ier, 1);
  EXPECT_EQ(get(4, 1).ier, 2);
  vnf::vnbufm().current_den[kFid] = 2;
  EXPECT_EQ(get(kFid, -3).ier, 0);
}

TEST(Directory, PutErrorsLeaveCounters) {
  mark_open(kFid, vnf::kRead);
  int32_t ier = 0;
  const int32_t bad = 21, closed = 4, t = 1;
  vndput_(&bad, &t, &t, &t, &t, "", "", &ier, 0, 0);
  EXPECT_EQ(ier, 1);
  ier = 0;
  vndput_(&closed, &t, &t, &t, &t, "", "", &ier, 0, 0);
  EXPECT_EQ(ier, 2);
  ier = 5;
  vndput_(&kFid, &t, &t, &t, &t, "", "", &ier, 0, 0);
  EXPECT_EQ(ier, 5);
  EXPECT_EQ(vnf::vnbufm().dataset_count[kFid], 0);
  EXPECT_EQ(vnf::vnbufm().current_den[kFid], 1);
}

TEST(Directory, ReplacingKeepsCountFreesOldStringsAndMarksDirectory) {
  mark_open(kFid, vnf::kReadWrite);
  for (int d = 1; d <= 5; ++d) ASSERT_EQ(put(kFid, d, "label", "comment " + std::to_string(d)), 0);
  const int free_before = free_strings();
  vnf::vnbufm().current_den[kFid] = 3;
  vnf::vnbufm().dir_flag[kFid] = vnf::kFalse;
  ASSERT_EQ(put(kFid, 6, "new label", "replaced", 300, 500), 0);
  EXPECT_EQ(free_strings(), free_before);  // two freed, two stored
  EXPECT_EQ(vnf::vnbufm().dataset_count[kFid], 5);
  EXPECT_EQ(vnf::vnbufm().current_den[kFid], 4);
  const Got g = get(kFid, 3);
  EXPECT_EQ(g.type, 6);
  EXPECT_EQ(g.length, 300);
  EXPECT_EQ(g.address, 500);
  EXPECT_EQ(g.comment.substr(0, 9), "replaced ");
  // A rewritten entry of a READ/WRITE file must reach the disk at close.
  EXPECT_TRUE(vnf::flag(vnf::vnbufm().dir_flag[kFid]));
}

TEST(Directory, BlockAllocationAndFreeErrors) {
  mark_open(kFid, vnf::kReadWrite);
  int32_t ier = 0;
  const int32_t block = 2;
  vndabk_(&kFid, &block, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(assign_dirblk_(&block, &kFid), 1);
  vndabk_(&kFid, &block, &ier);
  EXPECT_EQ(ier, 2);
  ier = 0;
  vndfbk_(&kFid, &block, &ier);
  EXPECT_EQ(ier, 0);
  vndfbk_(&kFid, &block, &ier);
  EXPECT_EQ(ier, 1);
}

TEST(Directory, StoreBeforeSetUpAndBadArguments) {
  int32_t* p = nullptr;
  const int32_t zero = 0, one = 1, big = 21, neg = -1;
  EXPECT_EQ(get_dirblk_(&zero, &one, &p), 1);  // not set up
  EXPECT_EQ(free_dirblk_(&zero, &one), 1);
  EXPECT_EQ(assign_dirblk_(&zero, &one), 2);
  const int32_t files = 20, words = 300;
  EXPECT_EQ(dirblk_init_(&files, &words), 0);
  EXPECT_EQ(assign_dirblk_(&zero, &big), 2);
  EXPECT_EQ(assign_dirblk_(&neg, &one), 2);
  EXPECT_EQ(get_dirblk_(&neg, &one, &p), 1);
  EXPECT_EQ(assign_dirblk_(&zero, &one), 0);
  ASSERT_EQ(get_dirblk_(&zero, &one, &p), 0);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;  // zero-filled
  EXPECT_EQ(free_dirblk_(&zero, &one), 0);
  EXPECT_EQ(get_dirblk_(&zero, &one, &p), 1);
}

TEST(Directory, CurrentBlockFollowsDblkpr) {
  mark_open(kFid, vnf::kReadWrite);
  for (int d = 1; d <= 51; ++d) ASSERT_EQ(put(kFid, 1, "", ""), 0);
  const int32_t b0 = 0, b1 = 1, b7 = 7;
  EXPECT_EQ(dblkpr_(&b0, &kFid), 1);
  vnf::DirBlock* first = vnf::vnbufd().current;
  EXPECT_EQ(dblkpr_(&b1, &kFid), 1);
  EXPECT_NE(vnf::vnbufd().current, first);
  vnf::DirBlock* second = vnf::vnbufd().current;
  EXPECT_EQ(dblkpr_(&b7, &kFid), 1);  // missing: unchanged
  EXPECT_EQ(vnf::vnbufd().current, second);
}

// A block left allocated by a store that failed after allocating it is
// reused by the next store, and released with the rest of the directory.
TEST(Directory, LeftoverBlockIsReusedAndReleased) {
  mark_open(kFid, vnf::kReadWrite);
  for (int d = 1; d <= 50; ++d) ASSERT_EQ(put(kFid, 1, "", ""), 0);
  int32_t ier = 0;
  const int32_t block1 = 1, block5 = 5;
  vndabk_(&kFid, &block1, &ier);  // as a failed store of DEN 51 leaves it
  vndabk_(&kFid, &block5, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(put(kFid, 1, "", "fifty-one"), 0);
  EXPECT_EQ(vnf::vnbufm().dataset_count[kFid], 51);
  const int free_before = free_strings();
  EXPECT_EQ(vnf::release_directory(kFid, &ier), vnf::ReleaseResult::kOk);
  EXPECT_EQ(free_strings(), free_before + 102);
  for (int32_t k : {0, 1, 5}) EXPECT_FALSE(block_exists(k, kFid)) << k;
  EXPECT_EQ(vnf::vnbufd().current, nullptr);
}

}  // namespace
