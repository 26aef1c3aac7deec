// The exception boundary of libquarn's routines: every allocation of each
// call failed in turn.  A failure gives status -12 (or the call's outcome
// as if nothing had failed), never reaches the host, leaks nothing, and the
// same call right after gives what it gives when nothing fails.  The
// stand-in interpreter's routines are wrapped here so that their own
// memory, which is IDL's and not the bridge's, never fails.
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "boundary_sweep.h"
#include "platform/idl/callable/idl_callable.h"
#include "platform/idl/callable/standin.h"
#include "quarn.h"

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

#define PAUSED(ret, name, params, args)                               \
  extern "C" __attribute__((visibility("default"))) ret name params { \
    static const auto real = next<ret(*) params>(#name);              \
    failing_new::Pause pause;                                         \
    return real args;                                                 \
  }

PAUSED(int, IDL_Init, (int options, int* argc, char* argv[]), (options, argc, argv))
PAUSED(int, IDL_Cleanup, (int just_cleanup), (just_cleanup))
PAUSED(int, IDL_ExecuteStr, (const char* cmd), (cmd))
PAUSED(idl_variable*, IDL_GetVarAddr1, (const char* name, int ienable), (name, ienable))
PAUSED(void, IDL_StoreScalar, (idl_variable * dest, int type, const idl_value* value),
       (dest, type, value))
PAUSED(idl_variable*, IDL_ImportNamedArray,
       (const char* name, int n_dim, const idl_memint dim[], int type, unsigned char* data,
        idl_array_free_cb free_cb, void* s),
       (name, n_dim, dim, type, data, free_cb, s))
PAUSED(idl_variable*, IDL_FindNamedVariable, (const char* name, int ienable), (name, ienable))

namespace {

using boundary::Sweep;

// A call with its status argument, which starts at 99 so that a status
// the routine never set shows.
Sweep with_status(const char* name, std::function<void(int32_t*)> call) {
  return {name, [call] {
            int32_t status = 99;
            call(&status);
            return status;
          }};
}

// The routines with a status that the sweep below calls, by the first
// word of its case names; the others have no status and allocate nothing
// (fixed buffers, the caller's storage).
const std::set<std::string> kWithoutStatus = {"IDL_STRING_2_STR_", "MOVE_VAR_PTR_2_ARRAY_",
                                              "VAR_PTR_2_ARRAY_",  "VAR_PTR_2_VALUE_",
                                              "XSTRNCPY_",         "idl_write_",
                                              "quarn_strtrim_",    "quarn_upcase_"};
const std::set<std::string> kSwept = {
    "start_call_idl_",     "end_call_idl_",   "send_command_",      "send_real_var_",
    "send_int_var_",       "send_str_var_",   "send_byte_array_",   "send_real_array_",
    "send_integer_array_", "get_real_array_", "get_integer_array_", "get_real_var_",
    "get_integer_var_",    "get_str_var_",    "idl_main_",          "VAR_PTR_2_IDL_STR_"};

// Every name libquarn exports is swept below or is one that has no status
// and allocates nothing (VAR_PTR_2_IDL_STR_ is swept inside get_str_var),
// so a new routine cannot go unswept.
TEST(QuarnBoundary, EveryExportIsSweptOrAllocatesNothing) {
  std::ifstream names(QUARN_NAMES);
  ASSERT_TRUE(names.is_open()) << QUARN_NAMES;
  std::string name;
  int n = 0;
  while (std::getline(names, name)) {
    if (name.empty() || name[0] == '#') continue;
    ++n;
    EXPECT_TRUE(kSwept.count(name) + kWithoutStatus.count(name) == 1) << name;
  }
  EXPECT_GT(n, 0);
}

TEST(QuarnBoundary, EveryRoutineGivesTheAllocationFailureStatus) {
  idl_standin::echo_to_stdout(false);
  int32_t unit = 6, ndim = 1, dims[8] = {3}, cap = 3, n = 0, len = 0, one = 1;
  float r = 2.5f, reals[3] = {1, 2, 3}, got_reals[3] = {};
  int32_t i = 7, ints[3] = {4, 5, 6}, got_ints[3] = {};
  unsigned char bytes[3] = {1, 2, 3};
  char text[16];
  std::string str = "a text   ";
  const std::string long_command(2000, 'x');

  std::vector<Sweep> sweeps = {
      // Before the start: each routine says IDL does not run.
      with_status("send_command before start", [&](int32_t* s) { send_command_("a = 1", s, 5); }),
      with_status("get_real_var before start",
                  [&](int32_t* s) { get_real_var_("A", &r, &n, s, 1); }),
      with_status("end_call_idl before start", [&](int32_t* s) { end_call_idl_(s); }),
      with_status("start_call_idl", [&](int32_t* s) { start_call_idl_(&unit, s); }),
      with_status("send_command", [&](int32_t* s) { send_command_("b = 2", s, 5); }),
      with_status("send_command blank", [&](int32_t* s) { send_command_("   ", s, 3); }),
      with_status("send_command too long",
                  [&](int32_t* s) { send_command_(long_command.data(), s, long_command.size()); }),
      with_status("send_real_var", [&](int32_t* s) { send_real_var_(" r ", &r, s, 3); }),
      with_status("send_int_var", [&](int32_t* s) { send_int_var_("i", &i, s, 1); }),
      with_status("send_str_var",
                  [&](int32_t* s) { send_str_var_("t", str.data(), s, 1, str.size()); }),
      with_status("send_real_var blank", [&](int32_t* s) { send_real_var_("  ", &r, s, 2); }),
      with_status("send_byte_array",
                  [&](int32_t* s) { send_byte_array_("ab", bytes, &ndim, dims, s, 2); }),
      with_status("send_real_array",
                  [&](int32_t* s) { send_real_array_("ar", reals, &ndim, dims, s, 2); }),
      with_status("send_integer_array",
                  [&](int32_t* s) { send_integer_array_("ai", ints, &ndim, dims, s, 2); }),
      with_status(
          "get_real_array",
          [&](int32_t* s) { get_real_array_("AR", got_reals, &ndim, dims, &cap, &n, s, 2); }),
      with_status(
          "get_integer_array",
          [&](int32_t* s) { get_integer_array_("AI", got_ints, &ndim, dims, &cap, &n, s, 2); }),
      with_status(
          "get_real_array of a LONG array",
          [&](int32_t* s) { get_real_array_("AI", got_reals, &ndim, dims, &cap, &n, s, 2); }),
      with_status(
          "get_real_array beyond its capacity",
          [&](int32_t* s) { get_real_array_("AR", got_reals, &ndim, dims, &one, &n, s, 2); }),
      with_status("get_real_var", [&](int32_t* s) { get_real_var_("R", &r, &n, s, 1); }),
      with_status("get_integer_var", [&](int32_t* s) { get_integer_var_("I", &i, &n, s, 1); }),
      with_status("get_integer_var undefined",
                  [&](int32_t* s) { get_integer_var_("NONE", &i, &n, s, 4); }),
      with_status("get_str_var",
                  [&](int32_t* s) { get_str_var_("T", text, &len, s, 1, sizeof text); }),
      with_status("get_str_var that does not fit",
                  [&](int32_t* s) { get_str_var_("T", text, &len, s, 1, 2); }),
  };
  // The command loop, handing one command back to the host and running
  // commands until "exit".
  char command[12];
  const int32_t zero = 0, host = 1, line = 1, size = 100, stack = 20;
  const auto loop = [&](const int32_t* mode, int32_t* s) {
    std::memset(command, '#', sizeof command);
    idl_main_(mode == &host ? &zero : &line, mode, "", &size, &size, &stack, command, s, 0,
              sizeof command);
  };
  const auto command_text = [&] { return std::vector<double>(command, command + sizeof command); };
  Sweep host_loop = with_status("idl_main host", [&](int32_t* s) { loop(&host, s); });
  host_loop.reset = [] { idl_standin::feed_input({"  print, 1 "}); };
  host_loop.outputs = command_text;
  Sweep line_loop = with_status("idl_main line", [&](int32_t* s) { loop(&zero, s); });
  line_loop.reset = [] { idl_standin::feed_input({"a = 5", "exit"}); };
  line_loop.outputs = command_text;
  sweeps.push_back(host_loop);
  sweeps.push_back(line_loop);
  for (Sweep& s : sweeps) s.allocates = false;
  boundary::sweep_all(sweeps);

  // The stop is final: once, then the routine that finds it stopped.
  int32_t status = 99;
  end_call_idl_(&status);
  EXPECT_EQ(status, 0);
  boundary::sweep(
      with_status("end_call_idl after the stop", [&](int32_t* s) { end_call_idl_(s); }));
}

}  // namespace
