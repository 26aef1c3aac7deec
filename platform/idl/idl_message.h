// IDL message service, found by name in the process.
//
// Real IDL gives the libraries it loads IDL_Message(code, action, format, ...).
// Other hosts (GDL, a plain program) do not, so the symbol is looked up with
// dlsym(RTLD_DEFAULT) on first use instead of being linked.  Without it, each
// line goes to standard output as IDL would show it: "% " and the text for a
// first line (action without the continuation bit), the bare text otherwise.
#pragma once

#include <string_view>

namespace idl {

inline constexpr int kMsgCode = -1;              // every message uses code -1
inline constexpr int kActionFirst = 0;           // first line, with IDL's prefix
inline constexpr int kActionContinue = 0x40000;  // continuation line, no prefix
inline constexpr int kActionGeometry = 0x40004;  // every line of the geometry module

// Sends one NUL-terminated line.  The text is passed through a "%s" format,
// never used as a format itself.
void message(int action, const char* text);

// Sends one line of text as the libraries' message channel does: trailing
// blanks and control characters are dropped (characters inside the line pass
// unchanged), at most 511 characters are kept, and an empty line becomes one
// blank.
void write_line(int action, std::string_view text);

// Forgets the cached lookup, so a test can load or unload a recorder.
void reset_message_lookup();

}  // namespace idl
