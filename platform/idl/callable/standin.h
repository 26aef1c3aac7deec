// Controls of the stand-in interpreter for host programs under test: where
// its input comes from, and records of what it was told and what it showed.
//
// The interpreter reads its session input (READ, GET_IDL_COMMAND) from
// standard input until a test feeds lines; from then on it reads only fed
// lines, and finds the end of input when they run out.  Everything it shows
// (prompts, PRINT output, its error lines, IDL_Message lines) goes to
// standard output and into the transcript.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/idl/callable/idl_callable.h"

namespace idl_standin {

struct Message {
  int code;
  int action;
  std::string text;
};

// One IDL_Init call as the interpreter received it: the options, and the
// argument count and vector when the caller passed them (argc -1 and no
// arguments when it passed none).
struct InitCall {
  int options;
  bool argc_passed;
  int argc;
  bool argv_passed;
  std::vector<std::string> arguments;  // argv[0..argc)
};

// Switches the session input to fed lines and appends these.
IDL_STANDIN_API void feed_input(const std::vector<std::string>& lines);

// Everything shown so far: prompts as written (no newline after them), and
// each line followed by a newline.
IDL_STANDIN_API const std::string& transcript();
// Every IDL_Message call, formatted.
IDL_STANDIN_API const std::vector<Message>& messages();
// Every line handed to IDL_ExecuteStr, in order.
IDL_STANDIN_API const std::vector<std::string>& commands();
// Every IDL_Init call, in order.
IDL_STANDIN_API const std::vector<InitCall>& init_calls();
// Forgets the transcript, the messages, the command log and the init calls.
IDL_STANDIN_API void clear_records();

// Whether the interpreter's output also goes to standard output (it does
// from the start); the transcript records it either way.
IDL_STANDIN_API void echo_to_stdout(bool on);

// The next IDL_Init fails (returns 0) once.
IDL_STANDIN_API void fail_next_init();
IDL_STANDIN_API bool running();

// Looks up a system variable ("!NAME", any case); NULL when undefined.
IDL_STANDIN_API const idl_variable* system_variable(std::string_view name);
IDL_STANDIN_API bool system_variable_read_only(std::string_view name);

}  // namespace idl_standin
