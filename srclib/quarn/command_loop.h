// The interactive command loop behind idl_main, written once against the six
// bridge routines it uses.  libquarn runs it with its own routines; libtivlo's
// copy runs it with the routines it finds by name in the process.
//
// The user's command reaches the loop in the IDL string variable
// ZORVEK_CMDSTRING, fetched either by a READ statement (line mode) or by the
// IDL procedure GET_IDL_COMMAND (window mode).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "platform/fio/units.h"

namespace quarn {

struct BridgeRoutines {
  void (*send_command)(const char* command, int32_t* status, size_t command_len);
  void (*send_str_var)(const char* name, const char* text, int32_t* status, size_t name_len,
                       size_t text_len);
  void (*get_str_var)(const char* name, char* text, int32_t* length, int32_t* status,
                      size_t name_len, size_t text_len);
  void (*idl_write)(const char* text, const int32_t* code, size_t text_len);
  void (*quarn_strtrim)(const char* text, int32_t* length, int32_t* first, int32_t* last,
                        size_t text_len);
  void (*quarn_upcase)(char* text, int32_t* n, size_t text_len);
};

struct LoopArgs {
  int32_t line_mode;
  int32_t host_mode;
  std::string_view prompt;
  int32_t xsize;
  int32_t ysize;
  int32_t max_stack;
  char* command;  // command out, command_len characters
  size_t command_len;
  int32_t* status;
};

namespace loop {

inline constexpr std::string_view kCommandVar = "ZORVEK_CMDSTRING";
inline constexpr std::string_view kPromptVar = "IDL_MAIN_PROMPT";
inline constexpr size_t kLineModeLine = 96;
inline constexpr size_t kWindowPrompt = 48;
inline constexpr size_t kCommandBuffer = 256;
inline constexpr int kMaxErrors = 10;
// Line mode: the READ leaves the variable holding the single blank it was
// set to when no line came (end of input, or a failed READ); window mode
// sets it so before each fetch.  Such unanswered fetches are asked again,
// at most this many times in a row.
inline constexpr int kMaxUnanswered = 10;
inline constexpr std::string_view kReset = "ZORVEK_CMDSTRING = ' '";

inline constexpr std::string_view kLineHead = "ZORVEK_CMDSTRING = ' ' &  read, prompt= '";
inline constexpr std::string_view kLineTail = " ', ZORVEK_CMDSTRING";
// What the 96-character line leaves for the prompt (after its quotes are
// doubled).
inline constexpr size_t kLinePromptRoom = kLineModeLine - kLineHead.size() - kLineTail.size();
static_assert(kLinePromptRoom == 35);

// The prompt inside the READ's quotes: each quote doubled, cut to the room
// left without splitting a doubled quote.
inline std::string quoted_prompt(std::string_view prompt) {
  std::string out;
  for (char c : prompt) {
    const size_t need = c == '\'' ? 2 : 1;
    if (out.size() + need > kLinePromptRoom) break;
    out += c;
    if (c == '\'') out += c;
  }
  return out;
}

inline void send(const BridgeRoutines& b, std::string_view line) {
  int32_t ier = 0;
  b.send_command(line.data(), &ier, line.size());
}

inline void tell_user(const BridgeRoutines& b, std::string_view line) {
  const int32_t code = 0;
  b.idl_write(line.data(), &code, line.size());
}

inline void store_command(const LoopArgs& a, std::string_view text) {
  if (a.command_len == 0) return;
  const size_t n = std::min(a.command_len, text.size());
  std::memcpy(a.command, text.data(), n);
  std::memset(a.command + n, ' ', a.command_len - n);
}

}  // namespace loop

inline void run_command_loop(const BridgeRoutines& b, const LoopArgs& a) {
  using namespace loop;
  int32_t plen = 0, pfirst = 1, plast = 0;
  b.quarn_strtrim(a.prompt.data(), &plen, &pfirst, &plast, a.prompt.size());
  const std::string_view trimmed_prompt =
      plen > 0 ? a.prompt.substr(static_cast<size_t>(pfirst - 1), static_cast<size_t>(plen))
               : std::string_view();
  int errors = 0;
  int unanswered = 0;

  std::string fetch_line;
  if (a.line_mode != 0) {
    const std::string_view text =
        plen > 0 ? trimmed_prompt : (a.host_mode != 0 ? "ZORVEK>" : "IDL>");
    fetch_line = std::string(kLineHead) + quoted_prompt(text) + std::string(kLineTail);
  } else {
    std::array<char, kWindowPrompt> prompt;
    prompt.fill(' ');
    const std::string_view text = plen > 0 ? trimmed_prompt : "Enter Command Below";
    std::memcpy(prompt.data(), text.data(), std::min(text.size(), prompt.size()));
    int32_t ier = 0;
    b.send_str_var(kPromptVar.data(), prompt.data(), &ier, kPromptVar.size(), prompt.size());
    if (ier != 0) {
      tell_user(b, "IDL_MAIN: Error sending prompt. IER =" + ftn::I(ier, 4));
      *a.status = ier;
      return;
    }
    fetch_line = "GET_IDL_COMMAND, " + std::string(kCommandVar) + ", xsize =" + ftn::I(a.xsize, 4) +
                 ", ysize =" + ftn::I(a.ysize, 3) + ", mode =" + ftn::I(a.host_mode, 4) +
                 ", max_stack =" + ftn::I(a.max_stack, 5) + ", prompt = idl_main_prompt";
  }

  std::array<char, kCommandBuffer> cmd;
  for (;;) {
    // Without the reset a failed window fetch would hand back the previous
    // command again, and run it again.
    if (a.line_mode == 0) send(b, kReset);
    send(b, fetch_line);
    int32_t length = 0;
    int32_t ier = 0;
    cmd.fill(' ');
    b.get_str_var(kCommandVar.data(), cmd.data(), &length, &ier, kCommandVar.size(), cmd.size());

    if (ier == 0 && length == 1 && cmd[0] == ' ') {
      if (++unanswered < kMaxUnanswered) continue;
      if (a.host_mode != 0) {
        *a.status = 0;
        store_command(a, "EXIT");
      }
      return;
    }
    unanswered = 0;

    if (a.host_mode != 0) {
      *a.status = ier;
      store_command(a, std::string_view(cmd.data(), cmd.size()));
      return;
    }
    if (ier == 0) {
      errors = 0;
      int32_t clen = 0, cfirst = 1, clast = 0;
      b.quarn_strtrim(cmd.data(), &clen, &cfirst, &clast, cmd.size());
      if (clen == 0) continue;
      const std::string_view command(cmd.data() + cfirst - 1, static_cast<size_t>(clen));
      if (clen == 4) {
        std::array<char, 4> word;
        std::memcpy(word.data(), command.data(), 4);
        int32_t n = 4;
        b.quarn_upcase(word.data(), &n, word.size());
        if (std::string_view(word.data(), 4) == "EXIT") return;
      }
      send(b, command);
      continue;
    }
    if (ier >= 100) {
      tell_user(b, "%IDL_MAIN: Commands limited to" + ftn::I(kCommandBuffer, 4) + "characters");
      if (++errors >= kMaxErrors) {
        tell_user(b, "% IDL_MAIN: Maximum number of errors exceeded");
        store_command(a, "EXIT");
        return;
      }
      continue;
    }
    fio::write_line(fio::kStdOut, "%IDL_MAIN: Error getting IDL command:" + ftn::I(ier, 5));
    return;
  }
}

}  // namespace quarn
