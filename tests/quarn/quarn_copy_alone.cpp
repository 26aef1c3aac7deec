// libtivlo's copy of idl_main in a process without libquarn: no command can
// be fetched, and the loop says so instead of calling what is not there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using IdlMainFn = void (*)(const int32_t*, const int32_t*, const char*, const int32_t*,
                           const int32_t*, const int32_t*, char*, int32_t*, size_t, size_t);

IdlMainFn copy() {
  static void* tivlo = dlopen(TIVLO_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
  return reinterpret_cast<IdlMainFn>(tivlo ? dlsym(tivlo, "idl_main_") : nullptr);
}

TEST(LoopCopyAlone, ReportsAFailedFetch) {
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "send_command_"), nullptr);
  ASSERT_NE(copy(), nullptr) << dlerror();
  const int32_t line = 1, xsize = 0, ysize = 0, stack = 0;
  std::string command(8, '#');
  int32_t status = 99;
  for (const int32_t host : {0, 1}) {
    testing::internal::CaptureStdout();
    copy()(&line, &host, "", &xsize, &ysize, &stack, command.data(), &status, 0, command.size());
    const std::string out = testing::internal::GetCapturedStdout();
    if (host == 0) {
      EXPECT_EQ(out, "%IDL_MAIN: Error getting IDL command:   -1\n");
      EXPECT_EQ(status, 99);
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(status, -1);
    }
    EXPECT_EQ(command, std::string(8, '#'));
  }
}

}  // namespace
