// The bridge's state block, its message lines and the shared name handling.
// See bridge_state.h.
#include "srclib/quarn/bridge_state.h"

#include <cstring>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/units.h"

namespace quarn {
namespace {
// The one state block that callable_idl() hands out. It starts with state kNotStarted and unit 0,
// so messages go to unit 0 until start_call_idl stores another unit.
CallableIdl g_callable_idl;

// The Fortran run time connects a unit written before any OPEN to the file
// "fort.N"; the bridge's message unit follows that rule.
void write_on_message_unit(std::string_view text) {
  // The unit is read again on each call, so every line goes to whichever unit the state block
  // holds at that moment.
  const int unit = g_callable_idl.unit;
  // The unit is opened only when it is not yet connected. Later lines find it connected and go on
  // writing to the same file.
  if (!fio::connected(unit))
    fio::open_text(unit, "fort." + std::to_string(unit), fio::OpenStatus::Unknown);
  fio::write_line(unit, text);
}
}  // namespace

CallableIdl& callable_idl() {
  return g_callable_idl;
}

void message_line(std::string_view text) {
  write_on_message_unit(text);
}

void free_form_line(std::string_view text) {
  ftn::ListLine line;
  line.str(text);
  write_on_message_unit(line.text());
}

Trimmed trim(std::string_view text) {
  Trimmed t;
  size_t last = text.size();
  while (last > 0 && !visible(static_cast<unsigned char>(text[last - 1]))) --last;
  if (last == 0) return t;
  size_t first = 0;
  while (!visible(static_cast<unsigned char>(text[first]))) ++first;
  // Positions are 1-based. For "  ab " the backward scan stops at last 4 and the forward scan at
  // index 2, giving first 3, last 4 and length 2.
  t.first = static_cast<int32_t>(first + 1);
  t.last = static_cast<int32_t>(last);
  t.length = t.last - t.first + 1;
  return t;
}

bool take_name(const char* name, size_t name_len, NameCase name_case, int32_t blank_status,
               int32_t* status, NameBuffer& out) {
  // The run check comes before the name is looked at, so any call made before a start, or after a
  // stop, gets -1.
  if (g_callable_idl.state != CallableIdl::kRunning) {
    message_line(kNotRunning);
    *status = -1;
    return false;
  }
  const std::string_view given =
      name == nullptr ? std::string_view() : std::string_view(name, name_len);
  const Trimmed t = trim(given);
  if (t.length == 0) {
    message_line(kBlankName);
    *status = blank_status;
    return false;
  }
  // The buffer must also hold the NUL. A name of 135 characters fits in 136 bytes; one of 136 is
  // refused with blank_status.
  if (static_cast<size_t>(t.length) >= NameBuffer::kSize) {
    message_line("Variable name longer than 135 characters");
    *status = blank_status;
    return false;
  }
  const std::string_view trimmed = t.in(given);
  // The NUL follows the copied characters, so upper-casing touches only the name and never the
  // terminator.
  std::memcpy(out.text.data(), trimmed.data(), trimmed.size());
  out.text[trimmed.size()] = '\0';
  if (name_case == NameCase::Upper)
    for (size_t i = 0; i < trimmed.size(); ++i) out.text[i] = upper(out.text[i]);
  return true;
}

}  // namespace quarn
