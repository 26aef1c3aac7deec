// The command loop's cases, run against one idl_main: the test program that
// includes this header defines loop_under_test() (libquarn's own, or
// libtivlo's copy).
#pragma once

#include <algorithm>

#include "quarn_support.h"

namespace quarn_test {

using IdlMainFn = void (*)(const int32_t*, const int32_t*, const char*, const int32_t*,
                           const int32_t*, const int32_t*, char*, int32_t*, size_t, size_t);
// Each test program defines this, either as libquarn's idl_main_ or as libtivlo's copy looked up
// with dlsym, so the cases below run against either one.
IdlMainFn loop_under_test();

// This holds what one loop call left behind: the command buffer, the status, and the lines printed
// to standard output.
struct LoopResult {
  std::string command;
  int32_t status;
  std::vector<std::string> stdout_lines;
};

// The defaults give line mode without host mode, an empty prompt, a 500x300 window, a stack of 20,
// and a 12-character command buffer.
struct LoopCall {
  int32_t line_mode = 1;
  int32_t host_mode = 0;
  std::string prompt = "";
  int32_t xsize = 500;
  int32_t ysize = 300;
  int32_t max_stack = 20;
  size_t command_len = 12;
};

inline LoopResult run_loop(const LoopCall& c) {
  // The '#' fill and status 99 reveal whether the loop touched its outputs.
  LoopResult r{std::string(c.command_len, '#'), 99, {}};
  r.stdout_lines = stdout_lines([&] {
    // The prompt and command lengths are passed as the trailing size arguments, so the prompt does
    // not need a terminator.
    loop_under_test()(&c.line_mode, &c.host_mode, c.prompt.data(), &c.xsize, &c.ysize, &c.max_stack,
                      r.command.data(), &r.status, c.prompt.size(), c.command_len);
  });
  return r;
}

// This collects only the texts of the recorded messages, for comparison with whole vectors.
inline std::vector<std::string> message_texts() {
  std::vector<std::string> out;
  for (const auto& m : idl_standin::messages()) out.push_back(m.text);
  return out;
}

// This is the fetch sent in line mode with an empty prompt. In host mode the same empty prompt
// becomes 'ZORVEK> ' instead.
inline const std::string kIdlFetch =
    "ZORVEK_CMDSTRING = ' ' &  read, prompt= 'IDL> ', ZORVEK_CMDSTRING";
inline const std::string kHostFetch =
    "ZORVEK_CMDSTRING = ' ' &  read, prompt= 'ZORVEK> ', ZORVEK_CMDSTRING";
// The spacing matches the loop's output exactly, including the missing blank before "characters".
inline const std::string kOverLongLimit = "%IDL_MAIN: Commands limited to 256characters";
inline const std::string kNotRunningLine = "Use START_CALL_IDL before sending commands";
inline const std::string kMaxErrors = "% IDL_MAIN: Maximum number of errors exceeded";

class LoopTest : public BridgeTest {
 protected:
  // Each loop test starts IDL and then drops the start's own commands from the records.
  void SetUp() override {
    BridgeTest::SetUp();
    ASSERT_EQ(start(), 0);
    idl_standin::clear_records();
  }
};

using ::testing::ElementsAre;

// Each fetch is sent before its command runs. A blank line is simply fetched again. "eXiT" with
// blanks ends the loop, so "c = 1" is never read. The four fetches print four prompts.
TEST_F(LoopTest, LineModeRunsCommandsUntilExit) {
  idl_standin::feed_input({"a = 5", "", "  b = [1L, 2L] ", "  eXiT  ", "c = 1"});
  const LoopResult r = run_loop({});
  EXPECT_EQ(r.command, std::string(12, '#'));  // command and status untouched
  EXPECT_EQ(r.status, 99);
  EXPECT_TRUE(r.stdout_lines.empty());
  EXPECT_THAT(idl_standin::commands(),
              ElementsAre(kIdlFetch, "a = 5", kIdlFetch, kIdlFetch, "b = [1L, 2L]", kIdlFetch));
  EXPECT_EQ(idl_var("A")->value.i, 5);
  EXPECT_EQ(idl_var("C"), nullptr);
  EXPECT_EQ(idl_standin::transcript(), "IDL> IDL> IDL> IDL> ");
}

// In host mode the fetched command is returned blank-padded to the buffer's 12 characters and is
// not run. An over-long line gives the fetch status and is cut to fit, with no message.
TEST_F(LoopTest, HostModeHandsBackOneCommand) {
  idl_standin::feed_input({"  print, 1 ", "exit"});
  LoopCall c;
  c.host_mode = 1;
  LoopResult r = run_loop(c);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.command, "  print, 1  ");  // blank-padded, not run
  EXPECT_THAT(idl_standin::commands(), ElementsAre(kHostFetch));
  r = run_loop(c);
  EXPECT_EQ(r.command, "exit        ");
  EXPECT_EQ(r.status, 0);
  // Over-long: the fetch status, the command cut to the caller's length.
  idl_standin::feed_input({std::string(300, 'z')});
  r = run_loop(c);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.command, std::string(12, 'z'));
  EXPECT_TRUE(message_texts().empty());
}

// The prompt loses its surrounding blanks, has its quotes doubled and is cut to 35 characters
// before a blank is added. Cutting 34 p's + "''x" at 35 would split the doubled quote, so it stops
// at 34.
TEST_F(LoopTest, PromptIsTrimmedQuotedAndCut) {
  struct Case {
    std::string prompt;
    std::string in_line;
    std::string shown;
  };
  const Case cases[] = {
      {"  Bob's> ", "Bob''s>", "Bob's> "},
      {std::string(40, 'p'), std::string(35, 'p'), std::string(35, 'p') + " "},
      // A doubled quote is never split at the cut.
      {std::string(34, 'p') + "'x", std::string(34, 'p'), std::string(34, 'p') + " "},
  };
  for (const Case& k : cases) {
    idl_standin::clear_records();
    idl_standin::feed_input({"exit"});
    LoopCall c;
    c.prompt = k.prompt;
    run_loop(c);
    ASSERT_EQ(idl_standin::commands().size(), 1u);
    const std::string line = idl_standin::commands()[0];
    EXPECT_EQ(line,
              "ZORVEK_CMDSTRING = ' ' &  read, prompt= '" + k.in_line + " ', ZORVEK_CMDSTRING");
    // However long the prompt, the fetch line stays within 96 characters.
    EXPECT_LE(line.size(), 96u);
    EXPECT_EQ(idl_standin::transcript(), k.shown);
  }
}

TEST_F(LoopTest, TenthOverLongCommandEndsTheLoop) {
  // 257 characters is one over the 256-character limit, and two inputs are left unread.
  std::vector<std::string> input(12, std::string(257, 'x'));
  idl_standin::feed_input(input);
  const LoopResult r = run_loop({});
  // The tenth over-long command in a row prints the maximum-errors line and writes EXIT into the
  // buffer while leaving the status alone.
  EXPECT_EQ(r.command, "EXIT        ");
  EXPECT_EQ(r.status, 99);
  std::vector<std::string> expected(10, kOverLongLimit);
  expected.push_back(kMaxErrors);
  EXPECT_EQ(message_texts(), expected);
  for (const auto& m : idl_standin::messages()) EXPECT_EQ(m.action, 0x40000);
  EXPECT_EQ(idl_standin::commands().size(), 10u);  // fetches only, nothing run
}

TEST_F(LoopTest, ACommandFetchedWholeResetsTheErrorCount) {
  // Blocks of nine over-long commands are separated by commands fetched whole. The count never
  // reaches ten, so 27 limit lines appear and no maximum-errors line.
  std::vector<std::string> input(9, std::string(300, 'x'));
  input.push_back("");  // blank: fetched whole
  input.insert(input.end(), 9, std::string(300, 'x'));
  input.push_back("n = 3");
  input.insert(input.end(), 9, std::string(300, 'x'));
  input.push_back("exit");
  idl_standin::feed_input(input);
  const LoopResult r = run_loop({});
  EXPECT_EQ(r.command, std::string(12, '#'));
  EXPECT_EQ(message_texts(), std::vector<std::string>(27, kOverLongLimit));
  EXPECT_EQ(idl_var("N")->value.i, 3);
}

// After "k = 4" runs, ten unanswered fetches in a row end the loop without output.
TEST_F(LoopTest, EndOfInputEndsTheLoopLikeExit) {
  idl_standin::feed_input({"k = 4"});
  LoopResult r = run_loop({});
  EXPECT_EQ(r.command, std::string(12, '#'));
  EXPECT_EQ(r.status, 99);
  EXPECT_TRUE(r.stdout_lines.empty());
  EXPECT_EQ(idl_var("K")->value.i, 4);
  // "k = 4" ran once; every later fetch went unanswered, ten in a row.
  const auto& cmds = idl_standin::commands();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "k = 4"), 1);
  // The total of 11 fetches is one answered fetch plus ten unanswered ones.
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), kIdlFetch), 11);

  // Host mode hands back EXIT.
  LoopCall c;
  c.host_mode = 1;
  // In host mode an exhausted input is returned as EXIT with status 0.
  r = run_loop(c);
  EXPECT_EQ(r.command, "EXIT        ");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LoopTest, WindowModeUsesGetIdlCommand) {
  idl_standin::feed_input({"w = 2.5", "EXIT"});
  LoopCall c;
  c.line_mode = 0;
  const LoopResult r = run_loop(c);
  EXPECT_EQ(r.command, std::string(12, '#'));
  // ysize gets three columns with no leading blank, while mode and max_stack get four columns.
  const std::string fetch =
      "GET_IDL_COMMAND, ZORVEK_CMDSTRING, xsize = 500, ysize =300, mode =   0, max_stack =   20, "
      "prompt = idl_main_prompt";
  const std::string reset = "ZORVEK_CMDSTRING = ' '";
  EXPECT_THAT(idl_standin::commands(), ElementsAre(reset, fetch, "w = 2.5", reset, fetch));
  EXPECT_EQ(idl_var("W")->value.f, 2.5f);
  // With an empty prompt, window mode stores its own default text in IDL_MAIN_PROMPT.
  const idl_variable* p = idl_var("IDL_MAIN_PROMPT");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->value.str.s, static_cast<size_t>(p->value.str.slen)),
            "Enter Command Below");
  EXPECT_EQ(idl_standin::transcript(), "Enter Command Below Enter Command Below ");
}

TEST_F(LoopTest, WindowModePromptIsCutTo48) {
  idl_standin::feed_input({"exit"});
  LoopCall c;
  c.line_mode = 0;
  c.host_mode = 1;
  // The two leading blanks are trimmed, and the 50 remaining characters are cut to 48.
  c.prompt = "  " + std::string(50, 'q');
  const LoopResult r = run_loop(c);
  EXPECT_EQ(r.command, "exit        ");
  const idl_variable* p = idl_var("IDL_MAIN_PROMPT");
  EXPECT_EQ(p->value.str.slen, 48);
  // Host mode shows as 1 in the mode field of the fetch.
  EXPECT_NE(idl_standin::commands().back().find("mode =   1,"), std::string::npos);
}

// A fetch that keeps failing (here: a ysize too wide for its column, which
// IDL refuses) stops after ten tries, and never runs an old command again.
TEST_F(LoopTest, RepeatedFailedFetchesStopTheLoop) {
  // This leaves an old command in the fetch variable. The reset before each fetch keeps it from
  // running.
  ASSERT_EQ(command("ZORVEK_CMDSTRING = 'x = 1'"), 0);
  idl_standin::clear_records();
  LoopCall c;
  c.line_mode = 0;
  // A value of 1000 does not fit three columns, so it prints as *** and IDL refuses the fetch.
  c.ysize = 1000;
  const LoopResult r = run_loop(c);
  EXPECT_EQ(r.command, std::string(12, '#'));
  const auto& cmds = idl_standin::commands();
  ASSERT_FALSE(cmds.empty());
  EXPECT_NE(cmds[1].find(", ysize =***, "), std::string::npos);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), cmds[1]), 10);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "x = 1"), 0);
  EXPECT_EQ(idl_var("X"), nullptr);
}

// IDL stopped under the loop: every fetch fails.
TEST_F(LoopTest, FailedFetchIsReportedOnStandardOutput) {
  LoopCall c;
  c.line_mode = 0;
  int32_t status = 99;
  end_call_idl_(&status);
  ASSERT_EQ(status, 0);
  // This first run uses the defaults, in line mode. It prints two refusals and an error line, and
  // it leaves the status alone.
  LoopResult r = run_loop({});
  EXPECT_THAT(r.stdout_lines, ElementsAre(kNotRunningLine, kNotRunningLine,
                                          "%IDL_MAIN: Error getting IDL command:   -1"));
  EXPECT_EQ(r.status, 99);

  // Window mode: the prompt cannot be stored.
  r = run_loop(c);
  EXPECT_EQ(r.status, -1);
  EXPECT_THAT(message_texts(), ElementsAre("IDL_MAIN: Error sending prompt. IER =  -1"));

  // Host mode: the fetch status, no line.
  c.line_mode = 1;
  c.host_mode = 1;
  idl_standin::clear_records();
  // Host mode blanks the command buffer, returns the fetch status and prints only the refusals.
  r = run_loop(c);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.command, std::string(12, ' '));
  EXPECT_THAT(r.stdout_lines, ElementsAre(kNotRunningLine, kNotRunningLine));
}

}  // namespace quarn_test
