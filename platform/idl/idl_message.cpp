// IDL message service lookup.  See idl_message.h.
#include "idl/idl_message.h"

#include <cstdio>

#include "os/os_io.h"

namespace idl {
namespace {

using MessageFn = void (*)(int, int, const char*, ...);

struct MessageLookup {
  bool looked_up = false;
  MessageFn fn = nullptr;
};
MessageLookup g_lookup;

}  // namespace

void message(int action, const char* text) {
  if (!g_lookup.looked_up) {
    g_lookup.fn = reinterpret_cast<MessageFn>(os::process_symbol("IDL_Message"));
    g_lookup.looked_up = true;
  }
  if (g_lookup.fn != nullptr) {
    g_lookup.fn(kMsgCode, action, "%s", text);
    return;
  }
  // The continuation bit (0x40000) decides whether IDL shows its prefix.
  if ((action & kActionContinue) != 0) {
    std::printf("%s\n", text);
  } else {
    std::printf("%% %s\n", text);
  }
  std::fflush(stdout);
}

void reset_message_lookup() {
  g_lookup = MessageLookup{};
}

}  // namespace idl
