// Bridge routines driven by a C++ host: start and stop, commands, scalars,
// strings and arrays both ways, every status of the host interface, and the
// descriptor readers and text routines.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "quarn_support.h"
#include "tivlo_traits.h"

using namespace quarn_test;
using ::testing::ElementsAre;

namespace {

// Expected text whenever a routine that needs IDL is called before any start or after a stop.
// Before a start it appears on standard error; after a stop it appears on the unit chosen at
// start, which is standard output here.
constexpr const char* kNotRunning = "Use START_CALL_IDL before sending commands";
// Blank names and over-long names get the same status within a routine family but different lines.
// This is the blank-name line.
constexpr const char* kBlankName = "Nonblank Variable name must be provided";

// Right-aligns the value in five columns, the way the bridge prints its counts: i5(1) is "    1"
// and i5(-3) is "   -3". Wider numbers take more columns, and 16 bytes hold any int32_t with its
// sign and NUL.
std::string i5(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5d", v);
  return buf;
}

// A start sends "wait, 0" and then defines the read-only system variable !CALLABLE_IDL as 1. A
// second start while IDL is running sends both commands again.
TEST_F(BridgeTest, StartRunsTheFollowUpCommandsEachTime) {
  // Builds whose traits say IDL starts bare send no follow-up commands, so the expectations below
  // would not hold for them.
  if (TIVLO_BRIDGE_BARE_INIT) GTEST_SKIP() << "this build starts IDL bare (tests/traits)";
  EXPECT_EQ(start(), 0);
  EXPECT_TRUE(idl_standin::running());
  EXPECT_THAT(idl_standin::commands(), ElementsAre("wait, 0", "defsysv, \"!CALLABLE_IDL\", 1, 1"));
  const idl_variable* sys = idl_standin::system_variable("!CALLABLE_IDL");
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->value.i, 1);
  // The lower-case lookup passing shows that system variable names match regardless of case.
  EXPECT_TRUE(idl_standin::system_variable_read_only("!callable_idl"));

  // Clearing the records first means the size check below counts only the second start's commands.
  idl_standin::clear_records();
  EXPECT_EQ(start(), 0);  // already running: the two commands again
  EXPECT_EQ(idl_standin::commands().size(), 2u);
  EXPECT_EQ(idl_standin::transcript(), "");  // defining it again with 1 is no error
}

// A failed start reports status 1 and prints one line. It sends no command, and it does not block
// a later start, which returns 0.
TEST_F(BridgeTest, FailedStartCanBeRetried) {
  idl_standin::fail_next_init();
  std::vector<std::string> lines;
  int32_t status = 99;
  lines = stdout_lines([&] { status = start(0); });  // unit 0 or less: unit 6
  EXPECT_EQ(status, 1);
  EXPECT_THAT(lines, ElementsAre(" Unable to start IDL"));
  EXPECT_TRUE(idl_standin::commands().empty());
  EXPECT_EQ(start(), 0);
}

// Each step depends on the earlier stop. A second stop returns -1, a restart returns -1 with its
// own line, and a command is refused like one sent before any start.
TEST_F(BridgeTest, StopIsFinal) {
  ASSERT_EQ(start(), 0);
  int32_t status = 99;
  end_call_idl_(&status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(idl_standin::running());
  auto lines = stdout_lines([&] { end_call_idl_(&status); });
  EXPECT_EQ(status, -1);
  EXPECT_THAT(lines, ElementsAre(" IDL has already been stopped"));
  lines = stdout_lines([&] { status = start(); });
  EXPECT_EQ(status, -1);
  EXPECT_THAT(lines, ElementsAre(" IDL has been stopped and cannot be restarted."));
  lines = stdout_lines([&] { status = command("a = 1"); });
  EXPECT_EQ(status, -1);
  EXPECT_THAT(lines, ElementsAre(kNotRunning));
}

// With no start yet, messages go to unit zero, which is read here as standard error, and the
// status is 1 rather than the -1 of a repeated stop.
TEST_F(BridgeTest, StopBeforeStartGoesToUnitZero) {
  int32_t status = 99;
  auto lines = stderr_lines([&] { end_call_idl_(&status); });
  EXPECT_EQ(status, 1);
  EXPECT_THAT(lines, ElementsAre(" IDL has not been started. No action taken."));
}

// Every routine that needs IDL running, called before the start.
TEST_F(BridgeTest, EveryRoutineRefusesBeforeStart) {
  // The argument values never matter, because every call must be refused before it reads them. The
  // name length of 1 matches "A".
  float r = 1;
  int32_t i = 1, n = 0, ndim = 1, dims[8] = {1}, cap = 1, len = 0;
  char text[8];
  // Each entry pairs a routine's name, used in failure output, with a call that takes only the
  // status pointer. One loop then checks all twelve routines alike.
  const std::vector<std::pair<const char*, std::function<void(int32_t*)>>> calls = {
      {"send_command", [&](int32_t* s) { send_command_("a = 1", s, 5); }},
      {"send_real_var", [&](int32_t* s) { send_real_var_("A", &r, s, 1); }},
      {"send_int_var", [&](int32_t* s) { send_int_var_("A", &i, s, 1); }},
      {"send_str_var", [&](int32_t* s) { send_str_var_("A", "x", s, 1, 1); }},
      {"send_byte_array", [&](int32_t* s) { send_byte_array_("A", &i, &ndim, dims, s, 1); }},
      {"send_real_array", [&](int32_t* s) { send_real_array_("A", &r, &ndim, dims, s, 1); }},
      {"send_integer_array", [&](int32_t* s) { send_integer_array_("A", &i, &ndim, dims, s, 1); }},
      {"get_real_array",
       [&](int32_t* s) { get_real_array_("A", &r, &ndim, dims, &cap, &n, s, 1); }},
      {"get_integer_array",
       [&](int32_t* s) { get_integer_array_("A", &i, &ndim, dims, &cap, &n, s, 1); }},
      {"get_real_var", [&](int32_t* s) { get_real_var_("A", &r, &n, s, 1); }},
      {"get_integer_var", [&](int32_t* s) { get_integer_var_("A", &i, &n, s, 1); }},
      {"get_str_var", [&](int32_t* s) { get_str_var_("A", text, &len, s, 1, sizeof text); }},
  };
  for (const auto& [name, call] : calls) {
    // The preset of 99 makes a routine that never writes its status fail the -1 check.
    int32_t status = 99;
    auto lines = stderr_lines([&] { call(&status); });
    EXPECT_EQ(status, -1) << name;
    EXPECT_THAT(lines, ElementsAre(kNotRunning)) << name;
  }
  // No refused call reached IDL.
  EXPECT_TRUE(idl_standin::commands().empty());
}

// Each family has its own status for a bad name: 1 for the scalar senders, 2 for the array senders
// and -3 for the getters.
TEST_F(BridgeTest, BlankAndOverlongNamesByFamily) {
  ASSERT_EQ(start(), 0);
  idl_standin::clear_records();
  float r = 1;
  int32_t i = 1, n = 0, ndim = 1, dims[8] = {1}, cap = 1, len = 0;
  char text[8];
  // The tab inside makes this check that tabs count as blanks.
  const std::string blank = "   \t  ";
  // This is one character over the 135-character limit.
  const std::string long_name(136, 'N');
  struct Case {
    const char* name;
    int32_t blank_status;
    std::function<void(const std::string&, int32_t*)> call;
  };
  const std::vector<Case> cases = {
      {"send_real_var", 1,
       [&](const std::string& nm, int32_t* s) { send_real_var_(nm.data(), &r, s, nm.size()); }},
      {"send_int_var", 1,
       [&](const std::string& nm, int32_t* s) { send_int_var_(nm.data(), &i, s, nm.size()); }},
      {"send_str_var", 1,
       [&](const std::string& nm, int32_t* s) { send_str_var_(nm.data(), "x", s, nm.size(), 1); }},
      {"send_byte_array", 2,
       [&](const std::string& nm, int32_t* s) {
         send_byte_array_(nm.data(), &i, &ndim, dims, s, nm.size());
       }},
      {"send_real_array", 2,
       [&](const std::string& nm, int32_t* s) {
         send_real_array_(nm.data(), &r, &ndim, dims, s, nm.size());
       }},
      {"send_integer_array", 2,
       [&](const std::string& nm, int32_t* s) {
         send_integer_array_(nm.data(), &i, &ndim, dims, s, nm.size());
       }},
      {"get_real_array", -3,
       [&](const std::string& nm, int32_t* s) {
         get_real_array_(nm.data(), &r, &ndim, dims, &cap, &n, s, nm.size());
       }},
      {"get_integer_array", -3,
       [&](const std::string& nm, int32_t* s) {
         get_integer_array_(nm.data(), &i, &ndim, dims, &cap, &n, s, nm.size());
       }},
      {"get_real_var", -3,
       [&](const std::string& nm, int32_t* s) { get_real_var_(nm.data(), &r, &n, s, nm.size()); }},
      {"get_integer_var", -3,
       [&](const std::string& nm, int32_t* s) {
         get_integer_var_(nm.data(), &i, &n, s, nm.size());
       }},
      {"get_str_var", -3,
       [&](const std::string& nm, int32_t* s) {
         get_str_var_(nm.data(), text, &len, s, nm.size(), sizeof text);
       }},
  };
  for (const Case& c : cases) {
    int32_t status = 99;
    // Standard output is read here because IDL was started, so messages go to the start's unit.
    auto lines = stdout_lines([&] { c.call(blank, &status); });
    EXPECT_EQ(status, c.blank_status) << c.name;
    EXPECT_THAT(lines, ElementsAre(kBlankName)) << c.name;
    status = 99;
    lines = stdout_lines([&] { c.call(long_name, &status); });
    EXPECT_EQ(status, c.blank_status) << c.name;
    EXPECT_THAT(lines, ElementsAre("Variable name longer than 135 characters")) << c.name;
  }
  // A rejected name never becomes a command.
  EXPECT_TRUE(idl_standin::commands().empty());
  // 135 characters still make a name.
  const std::string longest = "  " + std::string(135, 'm') + " ";
  // After the two leading blanks and one trailing blank are trimmed, exactly 135 characters
  // remain, so the name is accepted.
  int32_t status = 99;
  send_int_var_(longest.data(), &i, &status, longest.size());
  EXPECT_EQ(status, 0);
  // The sender stores the name in upper case, so the variable is found under 135 'M's.
  EXPECT_NE(idl_var(std::string(135, 'M').c_str()), nullptr);
}

TEST_F(BridgeTest, SendCommandTrimsAndBoundsTheLine) {
  ASSERT_EQ(start(), 0);
  idl_standin::clear_records();
  // Blanks and the tab are trimmed from both ends before the line is sent.
  EXPECT_EQ(command("   a = 5L \t "), 0);
  EXPECT_THAT(idl_standin::commands(), ElementsAre("a = 5L"));
  EXPECT_EQ(idl_var("A")->value.l, 5);

  // 1023 characters run; 1024 do not.
  const std::string ok = "s = '" + std::string(1017, 'x') + "'";
  // The length is 5 for "s = '", plus 1017, plus 1 for the closing quote: 1023.
  ASSERT_EQ(ok.size(), 1023u);
  // The padding is trimmed before the length check, so 1026 characters with blanks still pass as
  // 1023.
  EXPECT_EQ(command(" " + ok + "  "), 0);
  EXPECT_EQ(idl_var("S")->value.str.slen, 1017);
  idl_standin::clear_records();
  // The length is 5 + 1018 + 1 = 1024, which is refused with status 2 and two lines, so T is never
  // created.
  const std::string too_long = "t = '" + std::string(1018, 'x') + "'";
  int32_t status = 99;
  auto lines = stdout_lines([&] { status = command(too_long); });
  EXPECT_EQ(status, 2);
  EXPECT_THAT(lines, ElementsAre(" COMMAND LONGER THAN 1024 CHARACTERS",
                                 "********** COMMAND TERMINATED **********"));
  // An all-blank line also gives status 2, but with a different line than the over-long case.
  lines = stdout_lines([&] { status = command(padded("", 20)); });
  EXPECT_EQ(status, 2);
  EXPECT_THAT(lines, ElementsAre("Nonblank command string must be provided"));
  EXPECT_TRUE(idl_standin::commands().empty());

  // What IDL makes of the line is IDL's business.
  EXPECT_EQ(command("this is not IDL"), 0);
  // The bridge still returns 0. IDL's complaint shows only in IDL's own transcript.
  EXPECT_EQ(idl_standin::transcript(), "% Syntax error.\n");
}

TEST_F(BridgeTest, ScalarsBothWays) {
  ASSERT_EQ(start(), 0);
  // The name is padded to 12 characters. It is trimmed and upper-cased to "PI".
  const std::string name = padded("  pi ", 12);
  const float pi = 3.14159f;
  int32_t status = 99;
  send_real_var_(name.data(), &pi, &status, name.size());
  EXPECT_EQ(status, 0);
  const idl_variable* v = idl_var("PI");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, IDL_TYP_FLOAT);

  float back = 0;
  int32_t n = 0;
  status = 0;
  // The name length is 2. For a scalar, n reports one element.
  get_real_var_("PI", &back, &n, &status, 2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(back, pi);
  EXPECT_EQ(n, 1);

  const int32_t k = -123456;
  send_int_var_("k", &k, &status, 1);
  int32_t kb = 0;
  status = 0;
  // Surrounding blanks are trimmed before the lookup, so " K " with length 3 finds K.
  get_integer_var_(" K ", &kb, &n, &status, 3);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(kb, k);

  // Overwriting changes the type with the value.
  send_int_var_("PI", &k, &status, 2);
  EXPECT_EQ(idl_var("PI")->type, IDL_TYP_LONG);
}

// Getter statuses for a variable of the wrong kind: the type code, or -2.
TEST_F(BridgeTest, GettersReportTheTypeFound) {
  ASSERT_EQ(start(), 0);
  // The "&" separators let one command line create variables of five different types.
  ASSERT_EQ(command("i = 7 & f = 2.5 & d = 1d0 & b = 3B & s = 'x'"), 0);
  struct Case {
    const char* routine;
    const char* name;
    int32_t status;
    const char* line;
  };
  // A variable of the wrong kind gives its type code both as the status and in the line. A missing
  // name gives -2 and prints 0. Getters do not upper-case names, so "i" misses the variable I,
  // which senders store upper-cased.
  const Case cases[] = {
      {"get_integer_var", "F", 4, "%GET_INTEGER_VAR: Integer variable not returned    4"},
      {"get_integer_var", "I", 2, "%GET_INTEGER_VAR: Integer variable not returned    2"},
      {"get_integer_var", "NOPE", -2, "%GET_INTEGER_VAR: Integer variable not returned    0"},
      {"get_integer_var", "i", -2, "%GET_INTEGER_VAR: Integer variable not returned    0"},
      {"get_real_var", "D", 5, "%GET_REAL_VAR: Float variable not returned    5"},
      {"get_real_var", "B", 1, "%GET_REAL_VAR: Float variable not returned    1"},
      {"get_real_array", "S", 7, "%GET_REAL_ARRAY: Float array not returned    7"},
      {"get_integer_array", "F", 4, "%GET_INTEGER_ARRAY: Integer array not returned    4"},
      {"get_str_var", "F", 4, "%GET_STR_VAR: String variable not returned    4"},
      {"get_str_var", "NOPE", -2, "%GET_STR_VAR: String variable not returned    0"},
  };
  for (const Case& c : cases) {
    const std::string routine = c.routine;
    // The four int32_t slots serve the word-wise getters. They are reinterpreted as floats for the
    // real getters, and cap is 4 to match.
    std::array<int32_t, 4> out{};
    // n and len start at -7 so that any write to them shows.
    int32_t n = -7, ndim = 0, dims[8], cap = 4, status = 0, len = -7;
    char text[4];
    const size_t nl = std::strlen(c.name);
    auto lines = stdout_lines([&] {
      if (routine == "get_integer_var") get_integer_var_(c.name, out.data(), &n, &status, nl);
      if (routine == "get_real_var")
        get_real_var_(c.name, reinterpret_cast<float*>(out.data()), &n, &status, nl);
      if (routine == "get_real_array")
        get_real_array_(c.name, reinterpret_cast<float*>(out.data()), &ndim, dims, &cap, &n,
                        &status, nl);
      if (routine == "get_integer_array")
        get_integer_array_(c.name, out.data(), &ndim, dims, &cap, &n, &status, nl);
      if (routine == "get_str_var") get_str_var_(c.name, text, &len, &status, nl, sizeof text);
    });
    EXPECT_EQ(status, c.status) << c.routine << " " << c.name;
    EXPECT_THAT(lines, ElementsAre(c.line)) << c.routine << " " << c.name;
    // On failure get_str_var sets len to 0 and fills the whole caller buffer with blanks.
    if (routine == "get_str_var") {
      EXPECT_EQ(len, 0);
      EXPECT_EQ(std::string(text, 4), "    ");
    }
  }
}

TEST_F(BridgeTest, SendStrVarNeverWritesTheCallersText) {
  ASSERT_EQ(start(), 0);
  struct Case {
    std::string text;
    std::string stored;
  };
  const Case cases[] = {
      {"ABCDE", "ABCDE"},    // fills its variable: keeps its last character
      {"  ab ", "ab"},       // trimmed on both sides
      {"\t x y \t", "x y"},  // inner blanks stay
      {"     ", ""},         // all blank: the empty string
      {"", ""},              // declared length 0
  };
  for (const Case& c : cases) {
    // The caller's text lives in memory the bridge must only read.
    const std::string before = c.text;
    int32_t status = 99;
    // The name "str" has length 3. The text length comes from the string itself, so the empty case
    // passes length 0.
    send_str_var_("str", c.text.data(), &status, 3, c.text.size());
    EXPECT_EQ(status, 0);
    // The caller's text is unchanged even in the cases where the stored value is trimmed.
    EXPECT_EQ(c.text, before);
    const idl_variable* v = idl_var("STR");
    ASSERT_EQ(v->type, IDL_TYP_STRING);
    // The comparison uses slen rather than a terminator, so the empty result compares equal as
    // well.
    EXPECT_EQ(std::string(v->value.str.s, static_cast<size_t>(v->value.str.slen)), c.stored);
  }
  // A literal works as the text.
  int32_t status = 99;
  // A string literal must not be written, so this checks that reading and trimming alone are
  // enough. The length is 16.
  send_str_var_("lit", "  literal text  ", &status, 3, 16);
  EXPECT_EQ(status, 0);
  // Building the std::string from s alone relies on the stored text being NUL-terminated.
  EXPECT_EQ(std::string(idl_var("LIT")->value.str.s), "literal text");
}

TEST_F(BridgeTest, GetStrVarStatuses) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(command("arr = ['a', 'b'] & short = 'hello'"), 0);
  std::string text(8, '#');
  int32_t len = -7, status = 99;
  // Five characters go into an 8-byte buffer. The status is 0, len is 5 and the rest is
  // blank-padded.
  get_str_var_("SHORT", text.data(), &len, &status, 5, text.size());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(text, "hello   ");

  // A string array: -4 with no message.
  text.assign(8, '#');
  auto lines =
      stdout_lines([&] { get_str_var_("ARR", text.data(), &len, &status, 3, text.size()); });
  EXPECT_EQ(status, -4);
  EXPECT_EQ(len, 0);
  // Even on status -4 the buffer is blanked and len is 0, just as for a failed lookup.
  EXPECT_EQ(text, "        ");
  EXPECT_TRUE(lines.empty());

  // 300 characters into 256: status 400, length 300, the first 256 kept.
  std::string long_text;
  // The letters cycle a..z, so a cut in the wrong place would show in the comparison.
  for (int i = 0; i < 300; ++i) long_text += static_cast<char>('a' + i % 26);
  ASSERT_EQ(command("big = '" + long_text + "'"), 0);
  std::string into(256, '#');
  // The text is truncated to the caller's 256 bytes. len still reports the full 300, and the line
  // prints both lengths.
  lines = stdout_lines([&] { get_str_var_("BIG", into.data(), &len, &status, 3, into.size()); });
  EXPECT_EQ(status, 400);
  EXPECT_EQ(len, 300);
  EXPECT_EQ(into, long_text.substr(0, 256));
  EXPECT_THAT(lines, ElementsAre("%GET_STR_VAR: Complete STRING not returned:  300  256"));
}

TEST_F(BridgeTest, ArraysLieOverTheHostsMemory) {
  ASSERT_EQ(start(), 0);
  std::array<float, 12> a;
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i) + 0.5f;
  // Dimensions 3 and 4 describe all 12 floats in a.
  const int32_t ndim = 2, dims[2] = {3, 4};
  int32_t status = 99;
  // The name " grid " has length 6, including its blanks.
  send_real_array_(" grid ", a.data(), &ndim, dims, &status, 6);
  EXPECT_EQ(status, 0);
  const idl_variable* v = idl_var("GRID");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->flags & IDL_V_ARR);
  EXPECT_EQ(v->value.arr->data, reinterpret_cast<unsigned char*>(a.data()));  // no copy
  EXPECT_EQ(v->value.arr->n_dim, 2);
  a[11] = -1.0f;  // IDL sees the host's change

  // Capacity 10 of 12: the first ten values, the rest untouched, -4.
  std::array<float, 12> out;
  out.fill(99.0f);
  // A capacity of 10 is below the 12 elements.
  int32_t got_ndim = 0, got_dims[8] = {}, cap = 10, n = 0;
  status = 0;
  auto lines = stdout_lines(
      [&] { get_real_array_("GRID", out.data(), &got_ndim, got_dims, &cap, &n, &status, 4); });
  EXPECT_EQ(status, -4);
  // A short capacity still reports the full element count and the complete shape.
  EXPECT_EQ(n, 12);
  EXPECT_EQ(got_ndim, 2);
  EXPECT_EQ(got_dims[0], 3);
  EXPECT_EQ(got_dims[1], 4);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], a[static_cast<size_t>(i)]);
  EXPECT_EQ(out[10], 99.0f);
  EXPECT_THAT(lines, ElementsAre("%GET_REAL_ARRAY: Complete array not returned:   12   10"));

  // With room for all 12 elements, out[11] returns the -1 written through the host's array.
  cap = 12;
  status = 0;
  get_real_array_("GRID", out.data(), &got_ndim, got_dims, &cap, &n, &status, 4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out[11], -1.0f);

  std::array<int32_t, 3> ints = {7, -8, 9};
  const int32_t one = 1, three = 3;
  // "one" serves as the rank and "three" as the single dimension. At 397, "three" is also the
  // capacity.
  send_integer_array_("ints", ints.data(), &one, &three, &status, 4);
  std::array<int32_t, 3> iback{};
  status = 0;
  get_integer_array_("INTS", iback.data(), &got_ndim, got_dims, &three, &n, &status, 4);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(iback, ints);

  // The variable can be dropped without IDL freeing the host's memory.
  ASSERT_EQ(command("grid = 0"), 0);
  // The host's array is left as it was after IDL drops the variable.
  EXPECT_EQ(a[0], 0.5f);
}

TEST_F(BridgeTest, ArrayShapesOutsideIdlAreRefused) {
  ASSERT_EQ(start(), 0);
  std::array<float, 4> a{};
  // Nine dimensions are supplied so that the rank-9 case has data to read.
  const int32_t dims[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const int32_t bad_dims[2] = {2, 0};
  struct Case {
    int32_t ndim;
    const int32_t* dims;
  };
  // Ranks 9, 0 and -1 are refused, and so is a zero extent. Each gets status 1 with no printed
  // line.
  for (const Case& c : {Case{9, dims}, Case{0, dims}, Case{-1, dims}, Case{2, bad_dims}}) {
    int32_t status = 99;
    auto lines =
        stdout_lines([&] { send_real_array_("A", a.data(), &c.ndim, c.dims, &status, 1); });
    EXPECT_EQ(status, 1) << c.ndim;
    EXPECT_TRUE(lines.empty());
  }
  // A refused shape leaves no variable behind.
  EXPECT_EQ(idl_var("A"), nullptr);
  int32_t status = 99;
  const int32_t eight = 8;
  // Rank 8 is accepted. Eight extents of 1 make one element, which fits in a.
  send_real_array_("A", a.data(), &eight, dims, &status, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(idl_var("A")->value.arr->n_dim, 8);
}

// A FLOAT scalar with no room: nothing is written, the caller learns -4.
TEST_F(BridgeTest, NoRoomMeansNoWrite) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(command("x = 1.5"), 0);
  float slot = 42.0f;
  int32_t ndim = 0, dims[8] = {}, n = 0, status = 0;
  // Capacities 0 and -3 both leave the slot unwritten and give status -4. The scalar still reports
  // n = 1 and a shape of rank 1 with extent 1.
  for (int32_t cap : {0, -3}) {
    status = 0;
    auto lines =
        stdout_lines([&] { get_real_array_("X", &slot, &ndim, dims, &cap, &n, &status, 1); });
    EXPECT_EQ(slot, 42.0f);
    EXPECT_EQ(status, -4);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ndim, 1);
    EXPECT_EQ(dims[0], 1);
    // For cap -3 the line ends "    1   -3": the element count, then the capacity.
    EXPECT_THAT(lines, ElementsAre("%GET_REAL_ARRAY: Complete array not returned:    1" + i5(cap)));
  }
  int32_t cap = 1;
  status = 0;
  // A capacity of 1 is enough for the scalar.
  get_real_array_("X", &slot, &ndim, dims, &cap, &n, &status, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(slot, 1.5f);
}

// A BYTE array of five elements read by a word-wise getter: at most its five
// bytes are read (AddressSanitizer watches the host's exact-size buffer).
TEST_F(BridgeTest, ByteArraysAreReadByTheirBytes) {
  ASSERT_EQ(start(), 0);
  // The heap buffer holds exactly five bytes, so any read of a sixth byte is caught.
  auto bytes = std::make_unique<unsigned char[]>(5);
  for (int i = 0; i < 5; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i + 1);
  const int32_t one = 1, five = 5;
  int32_t status = 99;
  send_byte_array_("b", bytes.get(), &one, &five, &status, 1);
  ASSERT_EQ(status, 0);
  std::array<unsigned char, 16> out;
  out.fill(0xEE);
  // A capacity of 4 is below the five elements.
  int32_t ndim = 0, dims[8] = {}, cap = 4, n = 0;
  status = 0;
  auto lines = stdout_lines([&] {
    get_integer_array_("B", reinterpret_cast<int32_t*>(out.data()), &ndim, dims, &cap, &n, &status,
                       1);
  });
  // Even though the status reports the byte type, the five bytes land byte by byte in out, and
  // out[5] keeps its fill value.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(n, 5);
  EXPECT_THAT(lines, ElementsAre("%GET_INTEGER_ARRAY: Integer array not returned    1"));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i + 1);
  EXPECT_EQ(out[5], 0xEE);

  // The scalar getters read words too.
  int32_t word = 0;
  // The scalar word getter refuses the byte array with the same status.
  get_integer_var_("B", &word, &n, &status, 1);
  EXPECT_EQ(status, 1);
}

TEST_F(BridgeTest, ScalarGetterOfAnArrayGivesItsFirstElement) {
  ASSERT_EQ(start(), 0);
  ASSERT_EQ(command("v = [2.5, 3, 4]"), 0);
  float first = 0;
  int32_t n = 0, status = 0;
  // The first value is delivered while status -4 and the line report that 3 elements did not fit
  // into 1.
  auto lines = stdout_lines([&] { get_real_var_("V", &first, &n, &status, 1); });
  EXPECT_EQ(first, 2.5f);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(status, -4);
  EXPECT_THAT(lines, ElementsAre("%GET_REAL_VAR: Complete array not returned:    3    1"));
}

TEST_F(BridgeTest, MessageUnitIsChosenAtStart) {
  // Run in a child, whose exit flushes the unit's file.
  char dir_template[] = "/tmp/quarn_unit_XXXXXX";
  // The child runs in this fresh directory, so the unit's file is created there.
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  // Forking keeps the chdir and the started IDL out of the test process.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_template) != 0) _exit(2);
    start(23);
    // A blank command prints its message on unit 23, the unit chosen by this start.
    command("   ");
    std::exit(0);  // flushes the unit's file
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  // Exit code 2 means the chdir failed, and this check fails on it as well.
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  // Unit 23's file is fort.23 in the child's working directory.
  const std::string path = std::string(dir_template) + "/fort.23";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Nonblank command string must be provided\n");
  std::remove(path.c_str());
  rmdir(dir_template);
}

// Descriptor readers called directly.
TEST_F(BridgeTest, DescriptorReaders) {
  idl_variable dbl{};
  dbl.type = IDL_TYP_DOUBLE;
  dbl.value.d = 2.0;
  int32_t type = -9, ndim = -9, dims[8] = {-9}, cap = 4, n = -9;
  std::array<int32_t, 4> out;
  out.fill(-9);
  // A double is not copied. The type is reported, n is 0, and ndim and out keep their -9 values.
  VAR_PTR_2_VALUE_(&dbl, &type, out.data(), &ndim, dims, &cap, &n);
  EXPECT_EQ(type, IDL_TYP_DOUBLE);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(ndim, -9);
  EXPECT_EQ(out[0], -9);

  idl_variable lng{};
  lng.type = IDL_TYP_LONG;
  lng.value.l = 77;
  // A LONG scalar is copied into out[0] with n = 1.
  VAR_PTR_2_VALUE_(&lng, &type, out.data(), &ndim, dims, &cap, &n);
  EXPECT_EQ(out[0], 77);
  EXPECT_EQ(n, 1);

  const std::array<int32_t, 3> words = {1, 2, 3};
  const int32_t two = 2, none = 0;
  out.fill(0);
  // The count is in words. Two words are copied and a count of zero writes nothing.
  MOVE_VAR_PTR_2_ARRAY_(words.data(), out.data(), &two);
  EXPECT_THAT(out, ElementsAre(1, 2, 0, 0));
  MOVE_VAR_PTR_2_ARRAY_(words.data(), out.data() + 2, &none);
  EXPECT_EQ(out[2], 0);

  // This string descriptor holds length 5 and the text "abcde".
  idl_string s{5, 0, const_cast<char*>("abcde")};
  std::string text(3, '#');
  int32_t len = 0;
  // A 3-byte buffer keeps "abc", while len still reports all 5 characters.
  IDL_STRING_2_STR_(&s, text.data(), &len, text.size());
  EXPECT_EQ(len, 5);
  EXPECT_EQ(text, "abc");
  text.assign(8, '#');
  IDL_STRING_2_STR_(&s, text.data(), &len, text.size());
  EXPECT_EQ(text, "abcde###");  // only the string's characters are written

  int32_t status = 99;
  // A null variable gives type 0 and status -2 and blanks the whole buffer.
  VAR_PTR_2_IDL_STR_(nullptr, &type, text.data(), &len, &status, text.size());
  EXPECT_EQ(type, 0);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(text, std::string(8, ' '));
}

TEST_F(BridgeTest, TextRoutines) {
  struct Trim {
    std::string text;
    int32_t length, first, last;
  };
  // Positions are 1-based and span the first to the last visible character. Blanks, tabs, 0x7f and
  // 0x01 do not count as visible, so "  ab c \t" gives 3 to 6 with length 4. Text with nothing
  // visible gives length 0 and last 0.
  const Trim trims[] = {
      {"  ab c \t", 4, 3, 6}, {"x", 1, 1, 1}, {"\x7f abc\x01", 3, 3, 5},
      {"   ", 0, -5, 0},      {"", 0, -5, 0},
  };
  for (const Trim& t : trims) {
    int32_t length = -5, first = -5, last = -5;
    quarn_strtrim_(t.text.data(), &length, &first, &last, t.text.size());
    EXPECT_EQ(length, t.length) << t.text;
    EXPECT_EQ(first, t.first) << t.text;  // unchanged without a visible character
    EXPECT_EQ(last, t.last) << t.text;
  }

  std::string word = "exit now";
  int32_t n = 100;
  // n is clipped to the declared length: 100 becomes 4, and only "exit" is upper-cased.
  quarn_upcase_(word.data(), &n, 4);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(word, "EXIT now");
  n = 2;
  word = "ab1c";
  // Only the first n = 2 characters change, so the 'c' after the digit stays lower-case.
  quarn_upcase_(word.data(), &n, word.size());
  EXPECT_EQ(word, "AB1c");

  std::string dst = "##########";
  // The copy stops at the source's NUL and leaves the rest of dst untouched.
  XSTRNCPY_(dst.data(), "abc\0def", 10, 7);
  EXPECT_EQ(dst, "abc#######");
  // A count of 2 copies only "uv" over the first two characters.
  XSTRNCPY_(dst.data(), "uvwxyz", 2, 6);
  EXPECT_EQ(dst, "uvc#######");
}

TEST_F(BridgeTest, IdlWriteSendsOneLine) {
  struct Case {
    std::string text;
    int32_t code;
    std::string line;
    int action;
  };
  const std::string long_text(1100, 'q');
  // Trailing blanks are trimmed, leading blanks are kept, and an empty or blank text is sent as "
  // ". In these cases code 0 gives action 0x40000, and codes 1 and 7 give action 0.
  const Case cases[] = {
      {"First line  \t ", 1, "First line", 0},
      {"  continued", 0, "  continued", 0x40000},
      {"   ", 0, " ", 0x40000},
      {"", 7, " ", 0},
      {"100% %s sure", 0, "100% %s sure", 0x40000},  // never used as a format
      {long_text, 0, long_text.substr(0, 1023), 0x40000},
  };
  for (const Case& c : cases) {
    idl_standin::clear_records();
    idl_write_(c.text.data(), &c.code, c.text.size());
    // Each call sends exactly one message, with code -1, even for the 1100-character text cut to
    // 1023.
    ASSERT_EQ(idl_standin::messages().size(), 1u);
    const auto& m = idl_standin::messages()[0];
    EXPECT_EQ(m.code, -1);
    EXPECT_EQ(m.action, c.action);
    EXPECT_EQ(m.text, c.line);
  }
}

}  // namespace
