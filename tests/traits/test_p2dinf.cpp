// p2dinf: compiled into every build of the library, exported by none.
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/p2d/p2dinf.h"
#include "traits_support.h"

namespace {

TEST(P2dinf, CompiledInButNotExported) {
  float a1 = -1.0f;
  int32_t a[6] = {-1, -1, -1, -1, -1, -1};
  p2dinf_(&a1, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
  EXPECT_EQ(a1, 2.0f);
  const int32_t expected[6] = {110497, 4, 26, 5, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]) << "argument " << i + 2;

  for (const char* path : {TIVLO_LIB_PATH, TIVLO_LNX64_PATH}) {
    const traits_test::Library lib(path);
    ASSERT_TRUE(lib.loaded()) << dlerror();
    // Its neighbour in the solver is an entry point.
    EXPECT_NE(lib.find<void>("p2d_"), nullptr) << path;
    EXPECT_EQ(lib.find<void>("p2dinf_"), nullptr) << path;
    EXPECT_EQ(lib.find<void>("p2dinf"), nullptr) << path;
  }
}

}  // namespace
