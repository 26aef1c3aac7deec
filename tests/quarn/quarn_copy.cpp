// libtivlo's copy of idl_main, in a host that loaded libquarn first: the same
// cases as libquarn's own loop.
#include <dlfcn.h>

#include "quarn_loop_cases.h"

quarn_test::IdlMainFn quarn_test::loop_under_test() {
  static void* tivlo = dlopen(TIVLO_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
  static auto copy = reinterpret_cast<IdlMainFn>(tivlo ? dlsym(tivlo, "idl_main_") : nullptr);
  return copy;
}

namespace {

TEST(LoopCopy, IsLibtivlosOwn) {
  ASSERT_NE(quarn_test::loop_under_test(), nullptr) << dlerror();
  EXPECT_NE(quarn_test::loop_under_test(), &idl_main_);
}

// The copy takes idl_write from libquarn (1023 characters), not libtivlo's
// own (511): an over-long command's line is the same either way, so look at
// where the routine lives.
TEST(LoopCopy, FindsTheBridgeRoutinesInLibquarn) {
  Dl_info quarn_info{}, tivlo_info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&send_command_), &quarn_info), 0);
  ASSERT_NE(dladdr(reinterpret_cast<void*>(quarn_test::loop_under_test()), &tivlo_info), 0);
  EXPECT_STRNE(quarn_info.dli_fname, tivlo_info.dli_fname);
}

}  // namespace
