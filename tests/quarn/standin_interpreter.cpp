// The stand-in interpreter the bridge tests run against: its literals, and
// its rule that a line it cannot parse changes nothing.
#include <cstring>

#include "quarn_support.h"

using namespace quarn_test;

namespace {

// Each test starts from an interpreter set up by IDL_Init with no command line. A result other
// than 1 stops the test before any line is run.
class StandinTest : public BridgeTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first, so the interpreter's echo to standard output is off before
    // anything executes.
    BridgeTest::SetUp();
    ASSERT_EQ(IDL_Init(IDL_INIT_NOCMDLINE, nullptr, nullptr), 1);
  }
};

// Each case assigns V and checks the type and array flag it ends up with. A plain 70000 gives LONG
// where 5 gives INT. A mixed array takes the wider element type, so [1B, 2.5] is FLOAT.
TEST_F(StandinTest, LiteralsTakeIdlTypes) {
  struct Case {
    const char* line;
    int type;
    bool array;
  };
  const Case cases[] = {
      {"v = 5", IDL_TYP_INT, false},
      {"v = -5S", IDL_TYP_INT, false},
      {"v = 70000", IDL_TYP_LONG, false},
      {"v = 5L", IDL_TYP_LONG, false},
      {"v = 3B", IDL_TYP_BYTE, false},
      {"v = 1.5", IDL_TYP_FLOAT, false},
      {"v = 1e3", IDL_TYP_FLOAT, false},
      {"v = .5", IDL_TYP_FLOAT, false},
      {"v = 1d0", IDL_TYP_DOUBLE, false},
      {"v = 'it''s'", IDL_TYP_STRING, false},
      {"v = \"say \"\"hi\"\"\"", IDL_TYP_STRING, false},
      {"v = [1, 2L]", IDL_TYP_LONG, true},
      {"v = [1B, 2.5]", IDL_TYP_FLOAT, true},
      {"v = ['a', 'b']", IDL_TYP_STRING, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDL_ExecuteStr(c.line), 0) << c.line;
    // The variable is assigned as lowercase v but looked up as "V", so names are matched in upper
    // case.
    const idl_variable* v = idl_var("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type) << c.line;
    EXPECT_EQ((v->flags & IDL_V_ARR) != 0, c.array) << c.line;
  }
  // '&' joins statements on one line. A doubled quote inside a string of the same quote kind
  // yields one quote character.
  ASSERT_EQ(IDL_ExecuteStr("s = 'it''s' & t = \"say \"\"hi\"\"\""), 0);
  EXPECT_STREQ(idl_var("S")->value.str.s, "it's");
  EXPECT_STREQ(idl_var("T")->value.str.s, "say \"hi\"");
  // Text after ';' is ignored. The transcript shows the string and then 7L right-aligned in 12
  // characters.
  ASSERT_EQ(IDL_ExecuteStr("print, s, 7L ; a comment"), 0);
  EXPECT_EQ(idl_standin::transcript(), "it's           7\n");
}

// A starts at 1. Each bad line fails somewhere after or inside an assignment: a missing value, an
// unknown procedure, an unclosed string, a mixed array, or 300 as a byte. A must still be 1 and B
// must not exist, so nothing on the line runs.
TEST_F(StandinTest, ALineThatDoesNotParseChangesNothing) {
  ASSERT_EQ(IDL_ExecuteStr("a = 1"), 0);
  const char* bad[] = {"a = 2 & b = ", "a = 2 & frobnicate, a", "a = 2 & b = 'open", "a = [1, 'x']",
                       "a = 300B",     "a = 2 & ysize =***"};
  for (const char* line : bad) {
    // The transcript is cleared so each line must leave exactly one message.
    idl_standin::clear_records();
    EXPECT_NE(IDL_ExecuteStr(line), 0) << line;
    EXPECT_EQ(idl_standin::transcript(), "% Syntax error.\n") << line;
    EXPECT_EQ(idl_var("A")->value.i, 1) << line;
    EXPECT_EQ(idl_var("B"), nullptr) << line;
  }
}

// With no input, READ writes its prompt and then hits end of file. The failure stops the line, so
// "a = 2" after it never runs and A stays 1.
TEST_F(StandinTest, AFailingStatementEndsTheLine) {
  idl_standin::feed_input({});
  EXPECT_NE(IDL_ExecuteStr("a = 1 & read, prompt='> ', line & a = 2"), 0);
  EXPECT_EQ(idl_var("A")->value.i, 1);
  EXPECT_EQ(idl_standin::transcript(), "> \n% READ: End of file encountered.\n");
  EXPECT_NE(IDL_ExecuteStr("print, nothing"), 0);
}

// After IDL_Cleanup, IDL_Init reports 0, and both execution and variable lookup are refused.
TEST_F(StandinTest, NeverStartsAgainAfterCleanup) {
  IDL_Cleanup(1);
  EXPECT_EQ(IDL_Init(IDL_INIT_NOCMDLINE, nullptr, nullptr), 0);
  EXPECT_NE(IDL_ExecuteStr("a = 1"), 0);
  EXPECT_EQ(IDL_GetVarAddr1("A", 1), nullptr);
}

}  // namespace
