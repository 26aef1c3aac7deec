// Inside libquarn: the bridge's state block, its message lines, and the name
// handling every routine that takes an IDL variable name shares.
//
// The routines above this layer (bridge.cpp, descriptors.cpp, idl_main.cpp)
// reach IDL only through the callable interface of idl/callable/idl_callable.h,
// whose routines the host process provides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarn {

// Bridge state block CALLABLE_IDL, both words 0 at load.
struct CallableIdl {
  static constexpr int32_t kNotStarted = 0;  // never started, or the last start failed
  static constexpr int32_t kRunning = 1;
  static constexpr int32_t kStopped = -1;  // stopped for good
  int32_t state = kNotStarted;
  int32_t unit = 0;  // message unit; set by start_call_idl
};
CallableIdl& callable_idl();

// One line on the message unit, exactly as given (a Fortran '(A)' record).
void message_line(std::string_view text);
// One free-form line on the message unit: a leading blank, then the text
// (list-directed output of a character item).
void free_form_line(std::string_view text);

// A byte from 33 to 126.
inline bool visible(unsigned char c) {
  return c >= 33 && c <= 126;
}

// Span of the visible characters: 1-based first and last, and the length.
struct Trimmed {
  int32_t length = 0;
  int32_t first = 0;  // unchanged (0 here) when there is no visible character
  int32_t last = 0;
  std::string_view in(std::string_view text) const {
    return length == 0 ? std::string_view()
                       : text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(length));
  }
};
Trimmed trim(std::string_view text);

inline char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Name buffer: the trimmed name and a NUL, so at most 135 characters.
struct NameBuffer {
  static constexpr size_t kSize = 136;
  std::array<char, kSize> text{};
  const char* c_str() const { return text.data(); }
};

enum class NameCase { AsGiven, Upper };

// The common start of every routine that takes a name: checks that IDL runs
// ("Use START_CALL_IDL before sending commands", status -1) and that the
// trimmed name is neither blank ("Nonblank Variable name must be provided")
// nor longer than 135 characters, both with blank_status.  True when the
// routine may go on with `out`.
bool take_name(const char* name, size_t name_len, NameCase name_case, int32_t blank_status,
               int32_t* status, NameBuffer& out);

// Message lines shared by several routines.
inline constexpr std::string_view kNotRunning = "Use START_CALL_IDL before sending commands";
inline constexpr std::string_view kBlankName = "Nonblank Variable name must be provided";

}  // namespace quarn
