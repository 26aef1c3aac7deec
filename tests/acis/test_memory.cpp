// The voxelizer's memory: what a run adds to the caller's map, and what it
// says and leaves when memory runs out.  The program's operator new is
// replaced by one that records the largest request and can be told to
// refuse requests from a size on, or one request (of a given size) after a
// number of them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/builders.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"
#include "lib/acis/voxels.h"

namespace {
std::size_t largest = 0;
std::size_t refuse_from = SIZE_MAX;  // requests of this size or more fail
long refuse_after = -1;              // when 0 or more: requests granted before one fails
std::size_t refuse_size = 0;         // when not 0: the size of the request that fails
long requests = 0;                   // requests granted

// Out of line, so that the compiler does not pair a free() it can see with
// the operator new it came from.
[[gnu::noinline]] void release(void* p) {
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  if (n >= refuse_from) throw std::bad_alloc();
  if (refuse_after == 0 && (refuse_size == 0 || n == refuse_size)) {
    refuse_after = -1;
    throw std::bad_alloc();
  }
  if (refuse_after > 0) --refuse_after;
  if (n > largest) largest = n;
  ++requests;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}

namespace {

class VoxelMemory : public acis_test::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // A sphere and a box overlapping it on a 64^3 grid over [-2, 2]^3.
    sphere(0, 0, 0, 1.5, "ball", "m");
    conformal(0.5, -2, -2, 2, 2, 2, "half", "m");
    for (int i = 0; i <= n; ++i) f.push_back(-2.0f + 4.0f * float(i) / float(n));
    for (int i = 0; i < n; ++i) h.push_back(0.5f * (f[i] + f[i + 1]));
    map.assign(std::size_t(n) * n * n, -7);
  }
  void TearDown() override {
    refuse_from = SIZE_MAX;
    refuse_after = -1;
    refuse_size = 0;
    f_acis_clear_();
    ThinObject::Reset();
    ScratchDir::TearDown();
  }
  int run() {
    const int32_t cs = 0, none = 0;
    return f_acis_2_qem_(&cs, &n, &n, &n, h.data(), h.data(), h.data(), f.data(), f.data(),
                         f.data(), &none, nullptr, &none, nullptr, map.data());
  }
  static constexpr int32_t n = 64;
  std::vector<float> h, f;
  std::vector<int32_t> map;
};

}  // namespace

TEST_F(VoxelMemory, ARunAddsOneByteAPerCell) {
  largest = 0;
  ASSERT_EQ(run(), 0);
  // The votes come from calloc; nothing as large as the map is asked for,
  // so the map is not copied.
  EXPECT_LT(largest, map.size());
  EXPECT_GT(std::count(map.begin(), map.end(), 1), 1000);
  EXPECT_GT(std::count(map.begin(), map.end(), 2), 1000);
}

// Axes of n cells for voxels, and the text it sends when the votes of an
// n^3 grid cannot be had.
struct Axes {
  std::vector<double> f, h;
  explicit Axes(int32_t n) {
    for (int32_t i = 0; i <= n; ++i) f.push_back(i);
    for (int32_t i = 0; i < n; ++i) h.push_back(i + 0.5);
  }
  int32_t run(int32_t n, int32_t* map) const {
    return voxels(0, n, n, n, h.data(), h.data(), h.data(), f.data(), f.data(), f.data(), 0,
                  nullptr, 0, nullptr, map);
  }
  static std::string no_room(int32_t n) {
    const std::string s = std::to_string(n);
    return "Error in voxels - Not enough memory for the votes of " + s + " x " + s + " x " + s +
           " cells";
  }
};

// In a process whose address space may grow by 256 MB only: the votes of a
// 1024^3 grid are refused with their message.
bool refused_in_small_address_space() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  const rlim_t limit = rlim_t{pages} * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{256} << 20);
  const rlimit lim{limit, limit};
  if (setrlimit(RLIMIT_AS, &lim) != 0) return false;
  idl_recorder::clear();
  int32_t cell = -7;
  return Axes(1024).run(1024, &cell) == 1 &&
         idl_recorder::texts() == std::vector<std::string>{Axes::no_room(1024)} && cell == -7;
}

TEST_F(VoxelMemory, NoRoomForTheVotesSaysSoAndLeavesTheMap) {
  // Nothing is written to the map before the votes exist, so a map of one
  // cell stands in for the grid's.
  int32_t cell = -7;
  // A grid whose cell count does not even fit the address space.
  const Axes wide(1 << 22);
  EXPECT_EQ(wide.run((1 << 22), &cell), 1);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{Axes::no_room(1 << 22)});
  EXPECT_EQ(cell, -7);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit below leaves";
#else
  // A 32-bit process (run under an emulator here) has no room to spare
  // below the limit the child sets.
  if (sizeof(void*) < 8)
    GTEST_SKIP() << "a 32-bit address space leaves no room for the limit below";
  // A child whose address space cannot grow by the 1 GB of a 1024^3 grid.
  EXPECT_EXIT(std::_Exit(refused_in_small_address_space() ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
#endif
}

TEST_F(VoxelMemory, RunningOutWhileCastingSaysWhichPart) {
  // The requests that cast part 1 alone are the first ones of a run of
  // both parts: refusing the next list of the ray axis' centres (n + 2
  // reals) fails part 2.  The map then holds part 1's material and
  // otherwise its own values.
  std::vector<int32_t> first = map;
  const int32_t cs = 0, one = 1, part = 1, none = 0;
  requests = 0;
  ASSERT_EQ(f_acis_2_qem_(&cs, &n, &n, &n, h.data(), h.data(), h.data(), f.data(), f.data(),
                          f.data(), &one, &part, &none, nullptr, first.data()),
            0);
  ASSERT_GT(std::count(first.begin(), first.end(), 1), 1000);
  refuse_after = requests;
  refuse_size = (n + 2) * sizeof(double);
  idl_recorder::clear();
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(refuse_after, -1);  // it did fail
  refuse_after = -1;
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"Error in voxels - Out of memory while casting part 2"});
  EXPECT_EQ(map, first);
}

// ---- reading when memory runs out --------------------------------------------
namespace {

class ReadMemory : public acis_test::ScratchDir {
 protected:
  void TearDown() override {
    refuse_after = -1;
    refuse_size = 0;
    drusk_state().max_parts_per_read = 1000000;
    drusk_state().max_read_bytes = int64_t{1} << 30;
    f_acis_clear_();
    ScratchDir::TearDown();
  }
  // level0.asy places level1.asy twice, and so on; the last level places
  // the save file leaf twice.
  static void tree(int levels, const std::string& leaf) {
    for (int i = 0; i < levels; ++i) {
      const std::string next = i + 1 < levels ? "level" + std::to_string(i + 1) + ".asy" : leaf;
      std::string text;
      for (int c = 0; c < 2; ++c)
        text += next + " " + std::to_string(c) + " 1 0 0 0 1 0 0 0 1 0 0 0\n";
      acis_test::write_text("level" + std::to_string(i) + ".asy", text);
    }
  }
  int32_t read(const char* name) {
    int32_t count = -1;
    char** names = nullptr;
    char** materials = nullptr;
    status = f_acis_read_(name, &count, &names, &materials);
    free_parts_list(names, count);
    free_parts_list(materials, count);
    return count;
  }
  int status = -1;
};

}  // namespace

// Each allocation a read makes is failed in turn (the first, then the
// second, and so on until the read completes): the read is either whole
// or refused with the top file named, registers nothing and leaves no
// entity behind.
TEST_F(ReadMemory, EveryFailedAllocationRefusesTheWholeRead) {
  acis_test::save_bodies("one.sat", {acis_test::cuboid_at(0, 0, 0, 1, 1, 1)});
  acis_test::save_bodies(
      "two.sat", {acis_test::cuboid_at(0, 0, 0, 1, 1, 1), acis_test::sphere_at(3, 0, 0, 1)});
  acis_test::write_text("sub.asy", "two.sat 7 1 0 0 0 1 0 0 0 1 0 0 0\n");
  acis_test::write_text("top.asy",
                        "one.sat 1 1 0 0 0 1 0 0 0 1 0 0 0\nsub.asy 2 1 0 0 0 1 0 0 0 1 5 0 0\n");
  acis_test::write_text("one.pnf", "material copper\n");
  const std::size_t live = acis::acis_live_bytes();
  long refused = 0;
  for (long k = 0;; ++k) {
    idl_recorder::clear();
    refuse_after = k;
    const int32_t count = read("top.asy");
    const bool failed_one = refuse_after == -1;
    refuse_after = -1;
    if (!failed_one) {
      // Fewer than k allocations: the whole read ran unhindered.
      ASSERT_EQ(status, 0);
      ASSERT_EQ(count, 3);
      break;
    }
    SCOPED_TRACE(k);
    if (status == 0) {
      ASSERT_EQ(count, 3);  // a failure the read could do without
    } else {
      ++refused;
      ASSERT_EQ(status, 1);
      ASSERT_EQ(count, 0);
      ASSERT_EQ(tevpart::count(), 0);
      ASSERT_FALSE(idl_recorder::texts().empty());
      ASSERT_EQ(idl_recorder::texts().back(), "Not enough memory in one read at top.asy");
    }
    f_acis_clear_();
    ASSERT_EQ(acis::acis_live_bytes(), live);
  }
  EXPECT_GT(refused, 50);  // the read makes about a hundred requests
}

namespace {

// In a process whose address space may grow by 128 MB only: the read of
// level0.asy runs out of memory and says so.
bool read_refused_in_small_address_space() {
  const int32_t mode = 3, quiet = 1;
  f_acis_set_logging_(&mode, &quiet);
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  const rlim_t limit = rlim_t{pages} * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t{128} << 20);
  const rlimit lim{limit, limit};
  if (setrlimit(RLIMIT_AS, &lim) != 0) return false;
  idl_recorder::clear();
  int32_t count = -1;
  const int status = f_acis_read_("level0.asy", &count, nullptr, nullptr);
  return status == 1 && count == 0 && tevpart::count() == 0 &&
         idl_recorder::texts() ==
             std::vector<std::string>{"Not enough memory in one read at level0.asy"};
}

}  // namespace

TEST_F(ReadMemory, RunningOutOfAddressSpaceSaysNotEnoughMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit below leaves";
#else
  if (sizeof(void*) < 8)
    GTEST_SKIP() << "a 32-bit address space leaves no room for the limit below";
  // 32,768 cubes of about 20 KB each, with the bounds lifted: about 650 MB
  // where the child may take 128 MB more.
  acis_test::save_bodies("cube.sat", {acis_test::cuboid_at(0, 0, 0, 1, 1, 1)});
  tree(15, "cube.sat");
  drusk_state().max_read_bytes = INT64_MAX;
  EXPECT_EXIT(std::_Exit(read_refused_in_small_address_space() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
#endif
}
