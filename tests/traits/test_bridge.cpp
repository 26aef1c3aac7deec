// The bridge's start-up and text output in the builds that differ: IDL_Init
// with options 0 and an empty argument vector and no follow-up commands, and
// MY_IDL_PRINTIT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/idl/callable/standin.h"
#include "tivlo_traits.h"
#include "traits_support.h"

namespace {

using ::testing::ElementsAre;
using StartFn = void(const int32_t*, int32_t*);
using PrintitFn = void(int, char*, int);

class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    idl_standin::echo_to_stdout(false);
    idl_standin::clear_records();
  }
  traits_test::Library lib_{QUARN_LIB_PATH};
};

TEST_F(Bridge, StartPassesTheBuildsInitOptionsAndFollowUpCommands) {
  ASSERT_TRUE(lib_.loaded()) << dlerror();
  auto* start = lib_.find<StartFn>("start_call_idl_");
  ASSERT_NE(start, nullptr);
  int32_t unit = 6, status = 99;
  start(&unit, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(idl_standin::running());
  ASSERT_EQ(idl_standin::init_calls().size(), 1u);
  const idl_standin::InitCall& init = idl_standin::init_calls()[0];
  if constexpr (TIVLO_BRIDGE_BARE_INIT) {
    EXPECT_EQ(init.options, 0);
    EXPECT_TRUE(init.argc_passed);
    EXPECT_EQ(init.argc, 0);
    EXPECT_TRUE(init.argv_passed);
    EXPECT_TRUE(init.arguments.empty());
    EXPECT_TRUE(idl_standin::commands().empty());
    EXPECT_EQ(idl_standin::system_variable("!CALLABLE_IDL"), nullptr);
  } else {
    EXPECT_EQ(init.options, 32);
    EXPECT_FALSE(init.argc_passed);
    EXPECT_FALSE(init.argv_passed);
    EXPECT_THAT(idl_standin::commands(),
                ElementsAre("wait, 0", "defsysv, \"!CALLABLE_IDL\", 1, 1"));
  }
  // Already running: no second init, and the follow-up commands only where
  // the build sends them.
  idl_standin::clear_records();
  start(&unit, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(idl_standin::init_calls().empty());
  EXPECT_EQ(idl_standin::commands().size(), TIVLO_BRIDGE_BARE_INIT ? 0u : 2u);
}

TEST_F(Bridge, PrintitWritesTheCharactersAndEndsTheLineOnFlagFour) {
  ASSERT_TRUE(lib_.loaded()) << dlerror();
  auto* printit = lib_.find<PrintitFn>("MY_IDL_PRINTIT");
  if constexpr (!TIVLO_BRIDGE_PRINTIT) {
    EXPECT_EQ(printit, nullptr);
    return;
  }
  ASSERT_NE(printit, nullptr);
  struct Case {
    int flags;
    std::string text;
    int length;
  };
  // Without bit 4 the line stays open for the next text; a negative length
  // writes nothing (but still ends the line when asked); other bits do not
  // end it.
  const Case cases[] = {
      {0, "abc", 3}, {4, "defgh", 2}, {4, "zz", -5}, {3, "open", 4}, {8 | 4, "end", 3}, {0, "", 0},
  };
  testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    std::string text = c.text;
    printit(c.flags, text.data(), c.length);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abcde\n\nopenend\n");
}

}  // namespace
