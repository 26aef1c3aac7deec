// vngerr: only the builds that carry it export it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tivlo_traits.h"
#include "traits_support.h"

namespace {

using VngerrFn = void(char*, int32_t*, int32_t*, char*, const int32_t*, size_t, size_t);

TEST(Vngerr, ExportedExactlyWhereTheBuildCarriesIt) {
  const traits_test::Library lib(TIVLO_LIB_PATH);
  ASSERT_TRUE(lib.loaded()) << dlerror();
  // A neighbour of the same layer is exported in every build.
  EXPECT_NE(lib.find<void>("vng1lu_"), nullptr);
  auto* vngerr = lib.find<VngerrFn>("vngerr_");
  if constexpr (TIVLO_HAS_VNGERR) {
    ASSERT_NE(vngerr, nullptr);
    char name[6];
    char file[64];
    int32_t number = -1, info[5] = {}, reset = 0;
    vngerr(name, &number, info, file, &reset, sizeof name, sizeof file);
    EXPECT_EQ(number, 0);  // nothing went wrong in the freshly loaded library
  } else {
    EXPECT_EQ(vngerr, nullptr);
  }
}

}  // namespace
