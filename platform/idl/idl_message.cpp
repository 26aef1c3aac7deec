// IDL message service lookup.  See idl_message.h.
#include "platform/idl/idl_message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os/os_io.h"

namespace idl {
namespace {

using MessageFn = void (*)(int, int, const char*, ...);

// A miss is cached as well, so the process is searched only once until reset_message_lookup.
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
    // The text goes in as an argument to "%s", so a '%' in it is printed literally.
    g_lookup.fn(kMsgCode, action, "%s", text);
    return;
  }
  // The continuation bit (0x40000) decides whether IDL shows its prefix.
  if ((action & kActionContinue) != 0) {
    std::printf("%s\n", text);
  } else {
    // "%%" prints a single '%', followed by a space and then the text.
    std::printf("%% %s\n", text);
  }
  std::fflush(stdout);
}

void write_line(int action, std::string_view text) {
  // Every trailing byte outside 33 to 126 is dropped, including space, tab, CR, LF and bytes above
  // 126. For example, "ab \n" becomes "ab".
  auto printable = [](unsigned char c) { return c >= 33 && c <= 126; };
  size_t n = text.size();
  while (n > 0 && !printable(static_cast<unsigned char>(text[n - 1]))) --n;
  char line[512];
  if (n == 0) {
    line[0] = ' ';
    line[1] = '\0';
  } else {
    // 511 characters plus the NUL fill the 512-byte buffer exactly.
    n = std::min<size_t>(n, 511);
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
  }
  message(action, line);
}

void reset_message_lookup() {
  g_lookup = MessageLookup{};
}

}  // namespace idl
