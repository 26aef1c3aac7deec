// Exported text routines of the bridge: the message channel to the IDL user,
// trimming, upper-casing, the bounded copy XSTRNCPY and, where the build
// carries it, the text-output routine MY_IDL_PRINTIT.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/fio/units.h"
#include "platform/idl/callable/idl_callable.h"
#include "quarn.h"
#include "srclib/frame/entry_frame.h"
#include "srclib/quarn/bridge_state.h"

TIVLO_API void idl_write_(const char* text, const int32_t* code, size_t text_len) {
  // Only the end is trimmed; characters inside the line pass unchanged.
  size_t n = text == nullptr ? 0 : text_len;
  while (n > 0 && !quarn::visible(static_cast<unsigned char>(text[n - 1]))) --n;
  std::array<char, 1024> line;
  if (n == 0) {
    line[0] = ' ';
    line[1] = '\0';
  } else {
    n = std::min(n, line.size() - 1);
    std::memcpy(line.data(), text, n);
    line[n] = '\0';
  }
  const int action = (code != nullptr && *code == 0) ? IDL_MSG_INFO_NOPREFIX : 0;
  // The line goes as an argument of "%s", never as a format of its own.
  IDL_Message(IDL_M_GENERIC, action, "%s", line.data());
}

TIVLO_API void quarn_strtrim_(const char* text, int32_t* length, int32_t* first, int32_t* last,
                              size_t text_len) {
  const quarn::Trimmed t =
      quarn::trim(text == nullptr ? std::string_view() : std::string_view(text, text_len));
  *length = t.length;
  *last = t.last;
  if (t.length > 0) *first = t.first;
}

TIVLO_API void quarn_upcase_(char* text, int32_t* n, size_t text_len) {
  if (*n > 0 && static_cast<size_t>(*n) > text_len) *n = static_cast<int32_t>(text_len);
  for (int32_t i = 0; i < *n; ++i) text[i] = quarn::upper(text[i]);
}

#if TIVLO_BRIDGE_PRINTIT
TIVLO_API void MY_IDL_PRINTIT(int flags, char* text, int length) {
  constexpr int kEndLine = 4;
  const size_t n = text == nullptr || length < 0 ? 0 : static_cast<size_t>(length);
  // Connecting unit 6 on first use may allocate: a failure loses the text.
  frame::no_throw(nullptr, [&] {
    fio::write_text(fio::kStdOut, std::string_view(text, n), (flags & kEndLine) != 0);
  });
}
#endif

TIVLO_API void XSTRNCPY_(char* destination, const char* source, size_t destination_len,
                         size_t source_len) {
  const size_t n = std::min(destination_len, source_len);
  for (size_t i = 0; i < n && source[i] != '\0'; ++i) destination[i] = source[i];
}
