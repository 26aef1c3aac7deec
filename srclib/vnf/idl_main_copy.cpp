// libtivlo's copy of the bridge's command loop idl_main.  It calls the bridge
// routines of libquarn, which the host has loaded into the process, and finds
// them by name: libquarn is located through send_command_, which only it
// exports, and every routine is then taken from libquarn itself, so that its
// idl_write_ is used and not libtivlo's.
#include <optional>

#include "platform/fio/format.h"
#include "platform/fio/units.h"
#include "platform/os/os_io.h"
#include "quarn.h"
#include "srclib/quarn/command_loop.h"
#include "srclib/vnf/idl_frame.h"

namespace {

template <typename Fn>
bool take(const void* anchor, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(os::sibling_symbol(anchor, name));
  return fn != nullptr;
}

std::optional<quarn::BridgeRoutines> find_bridge() {
  const void* anchor = os::process_symbol("send_command_");
  if (anchor == nullptr) return std::nullopt;
  quarn::BridgeRoutines b{};
  const bool found = take(anchor, "send_command_", b.send_command) &&
                     take(anchor, "send_str_var_", b.send_str_var) &&
                     take(anchor, "get_str_var_", b.get_str_var) &&
                     take(anchor, "idl_write_", b.idl_write) &&
                     take(anchor, "quarn_strtrim_", b.quarn_strtrim) &&
                     take(anchor, "quarn_upcase_", b.quarn_upcase);
  if (!found) return std::nullopt;
  return b;
}

}  // namespace

TIVLO_API void idl_main_(const int32_t* line_mode, const int32_t* host_mode, const char* prompt,
                         const int32_t* xsize, const int32_t* ysize, const int32_t* max_stack,
                         char* command, int32_t* status, size_t prompt_len, size_t command_len) {
  tivlo::no_throw(nullptr, [&] {
    const auto bridge = find_bridge();
    if (!bridge) {
      // Without libquarn no command can be fetched: the loop's fetch failure
      // with the bridge's not-running status.
      if (*host_mode != 0) {
        *status = -1;
      } else {
        fio::write_line(fio::kStdOut, "%IDL_MAIN: Error getting IDL command:" + ftn::I(-1, 5));
      }
      return;
    }
    quarn::run_command_loop(
        *bridge, {*line_mode, *host_mode,
                  prompt == nullptr ? std::string_view() : std::string_view(prompt, prompt_len),
                  *xsize, *ysize, *max_stack, command, command_len, status});
  });
}
