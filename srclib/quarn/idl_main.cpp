// idl_main: the interactive command loop, run with libquarn's own routines.
#include "quarn.h"
#include "srclib/frame/entry_frame.h"
#include "srclib/quarn/bridge_state.h"
#include "srclib/quarn/command_loop.h"

TIVLO_API void idl_main_(const int32_t* line_mode, const int32_t* host_mode, const char* prompt,
                         const int32_t* xsize, const int32_t* ysize, const int32_t* max_stack,
                         char* command, int32_t* status, size_t prompt_len, size_t command_len) {
  // The six routines, in BridgeRoutines order. run_command_loop calls nothing else, so this table
  // alone decides which bridge the loop talks to.
  static constexpr quarn::BridgeRoutines kOwn = {send_command_, send_str_var_,  get_str_var_,
                                                 idl_write_,    quarn_strtrim_, quarn_upcase_};
  frame::no_throw(status, frame::kNoMemory, [&] {
    // A null prompt becomes an empty view. Its trimmed length is 0, so the loop falls back to its
    // default prompt, just as it does for a blank one.
    quarn::run_command_loop(
        kOwn, {*line_mode, *host_mode,
               prompt == nullptr ? std::string_view() : std::string_view(prompt, prompt_len),
               *xsize, *ysize, *max_stack, command, command_len, status});
  });
}
