// The frame every IDL entry point of libtivlo stands in: the argument-count
// check with its wrong-count lines, the conversions between IDL byte arrays
// and fixed-length strings, the message channel idl_write, and the shared
// string scratch of the typed dataset entry points.  The exception boundary,
// IDL_ENTRY and the argument vector's slots are the frame all three
// libraries share (srclib/frame/entry_frame.h); libtivlo's code names them
// from here, in its own namespace.
//
// An entry point is written as
//
//   IDL_ENTRY(vnf_slclose) {
//     if (!tivlo::check_argc(tivlo::Entry::vnf_slclose, argc)) return;
//     ... convert strings, call the worker with argv[i], convert back ...
//   }
//
// and is the exception boundary too: IDL_ENTRY runs the body inside
// no_throw, so nothing thrown in it reaches IDL.  A by-reference routine with
// a status runs its body inside no_throw(status, ...) itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "srclib/frame/entry_frame.h"
#include "tivlo_export.h"

namespace tivlo {

using frame::arg;
using frame::kNoMemory;
using frame::no_throw;

enum class Entry {
#define ENTRY(id, line, width, channel, ...) id,
#include "srclib/vnf/entry_points.def"
#undef ENTRY
};

// True when argc is one of the entry's accepted counts.  Otherwise the
// entry's wrong-count line goes out and the caller must return at once.
bool check_argc(Entry entry, int argc);

// The accepted counts of entry_points.def, for the compiler: a slot table
// row whose count the entry does not accept fails to build.
struct EntryCounts {
  std::array<int, 6> counts{};
  int n = 0;
};
template <typename... T>
constexpr EntryCounts entry_counts(T... c) {
  return EntryCounts{{static_cast<int>(c)...}, static_cast<int>(sizeof...(c))};
}
inline constexpr EntryCounts kEntryCounts[] = {
#define ENTRY(id, line, width, channel, ...) entry_counts(__VA_ARGS__),
#include "srclib/vnf/entry_points.def"
#undef ENTRY
};
constexpr bool accepts(Entry entry, int argc) {
  const EntryCounts& c = kEntryCounts[static_cast<int>(entry)];
  for (int i = 0; i < c.n; ++i)
    if (c.counts[static_cast<size_t>(i)] == argc) return true;
  return false;
}

// One message line to IDL: code 1 for a first line (IDL's prefix), code 0 for
// a continuation line.  Trailing blanks and control characters are dropped,
// at most 511 characters are kept, an empty line becomes one blank.
void idl_write(std::string_view text, int code);

// Byte-array string conversions (the by-reference forms are exported too).
// byt2char: `length` bytes of `bytes` into the blank-padded text[0..text_len).
void byt2char(const void* bytes, const int32_t* length, char* text, size_t text_len);
// char2byt: text into at most *length bytes; a length over 5120 is reduced.
void char2byt(void* bytes, int32_t* length, const char* text, size_t text_len);
// bytarr2char: `count` strings of `bytes_per_string` bytes into `texts`
// (elements of text_len characters); string i starts at byte
// i * bytes_per_string, whatever the width; a count over `maximum` is reduced.
void bytarr2char(const void* bytes, int32_t* count, const int32_t* bytes_per_string, char* texts,
                 const int32_t* maximum, size_t text_len);
// chararr2byt: `count` texts of text_len characters into a byte array of
// `bytes_per_string` bytes per string (whole words of 4 bytes).
void chararr2byt(void* bytes, const int32_t* bytes_per_string, const int32_t* count,
                 const char* texts, size_t text_len);

// vnf_strtrim: moves the printable span to the start, blank-fills the rest,
// returns its length (0 and unchanged text when there is none).
int32_t strtrim(char* text, size_t len);
void upcase(char* text, size_t len);
void lowcase(char* text, size_t len);

// Process-wide string scratch of the typed dataset entry points and the
// regridding routine.  Nothing in it survives a call.
struct ReadWriteStr {
  static constexpr int kLabels = 512;
  static constexpr int kLabelLen = 64;
  char labels[4][kLabels][kLabelLen];
  char comment[2048];
  char tlabel[256];
};
ReadWriteStr& read_write_str();

}  // namespace tivlo
