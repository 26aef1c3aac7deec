// IDL entry frame: argument-count table, byte-array string conversion and
// the message channel idl_write.  See idl_frame.h.
#include "srclib/vnf/idl_frame.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "platform/idl/idl_message.h"

namespace tivlo {
namespace {

// Where check_argc sends its refusal line: the IDL message channel, or standard output as a
// list-directed line.
enum class Channel { Idl, Stdout };

// One row per entry point; check_argc indexes kEntries by the Entry value, so row k must describe
// the entry whose enum value is k.
struct EntryRow {
  const char* name;  // lower-case entry name, for the exported table check
  const char* line;
  int width;  // count field width; 0 no count, -1 list-directed on stdout
  Channel channel;
  // The argument counts the entry accepts; only the first ncounts are used.
  std::array<int, 6> counts;
  int ncounts;
};

// Packs the trailing counts into the fixed array; more than six counts cannot compile, since the
// array holds six.
template <typename... T>
constexpr EntryRow row(const char* name, const char* line, int width, Channel channel, T... c) {
  return EntryRow{
      name, line, width, channel, {static_cast<int>(c)...}, static_cast<int>(sizeof...(c))};
}

// Each ENTRY line of the definition file expands to one row call, in the file's order.
constexpr EntryRow kEntries[] = {
#define ENTRY(id, line, width, channel, ...) row(#id, line, width, Channel::channel, __VA_ARGS__),
#include "srclib/vnf/entry_points.def"
#undef ENTRY
};

// Conversion buffers, process-wide for the life of the process.
struct ConversionBuffers {
  // Sizes fix the limits: byt2char keeps at most 2048 bytes, char2byt clamps the length to 5120,
  // chararr2byt refuses strings wider than 128 bytes.
  std::array<char, 2048> byt2char;
  std::array<char, 5120> char2byt;
  std::array<char, 128> chararr2byt;
};
// Shared by every call, so each conversion overwrites what the previous one left in its buffer.
ConversionBuffers g_conv;

ReadWriteStr g_read_write_str;

}  // namespace

// True when argc is one of the row's counts. Otherwise the row's line goes out, with argc appended
// only as the row's width says, and false tells the entry to return without work.
bool check_argc(Entry entry, int argc) {
  const EntryRow& r = kEntries[static_cast<int>(entry)];
  for (int i = 0; i < r.ncounts; ++i)
    if (r.counts[static_cast<size_t>(i)] == argc) return true;
  if (r.channel == Channel::Stdout) {
    ftn::ListLine line;
    line.str(r.line);
    if (r.width < 0) line.i(argc);
    fio::write_line(fio::kStdOut, line.text());
    return false;
  }
  std::string text = r.line;
  if (r.width > 0) text += ftn::I(argc, r.width);
  idl_write(text, 1);
  return false;
}

// Code 0 continues the message already started; any other code starts a new one.
void idl_write(std::string_view text, int code) {
  idl::write_line(code == 0 ? idl::kActionContinue : idl::kActionFirst, text);
}

// The buffer is blank-filled first, so a length of 0 or less yields an all-blank text. A longer
// length still copies its first 2048 bytes: length 3000 gives the two warning lines ("Maximum
// length =2048, Length =  3000") and a 2048-byte prefix.
void byt2char(const void* bytes, const int32_t* length, char* text, size_t text_len) {
  auto& buf = g_conv.byt2char;
  buf.fill(' ');
  const int32_t len = *length;
  if (len > static_cast<int32_t>(buf.size())) {
    idl_write("BYT2CHAR: Warning -- Error in converting character string", 1);
    idl_write("           Maximum length =" + ftn::I(static_cast<long long>(buf.size()), 4) +
                  ", Length =" + ftn::I(len, 6),
              0);
  }
  if (len > 0) {
    std::memcpy(buf.data(), bytes, std::min<size_t>(static_cast<size_t>(len), buf.size()));
  }
  fstr::store(text, text_len, std::string_view(buf.data(), buf.size()));
}

// A length above 5120 is cut to 5120 in the caller's variable, after the warning, and exactly
// *length bytes are copied out of the buffer.
void char2byt(void* bytes, int32_t* length, const char* text, size_t text_len) {
  auto& buf = g_conv.char2byt;
  if (*length > static_cast<int32_t>(buf.size())) {
    idl_write("CHAR2BYT: Warning--Possible error in converting character string", 1);
    idl_write("      String Length-" + ftn::I(*length, 5) + ", Buffer Length-" +
                  ftn::I(static_cast<long long>(buf.size()), 5),
              0);
    *length = static_cast<int32_t>(buf.size());
  }
  fstr::store(buf.data(), buf.size(), fstr::view(text, text_len));
  if (*length > 0) std::memcpy(bytes, buf.data(), static_cast<size_t>(*length));
}

void bytarr2char(const void* bytes, int32_t* count, const int32_t* bytes_per_string, char* texts,
                 const int32_t* maximum, size_t text_len) {
  // More strings than *maximum are cut to *maximum, and the caller's count changes.
  if (*count > *maximum) {
    idl_write("BYTARR2CHAR: Present version can only write" + ftn::I(*maximum, 3) + " values", 1);
    *count = *maximum;
  }
  // The caller's array holds each string in exactly bytes_per_string bytes,
  // whatever that width is, so string i starts i widths in.
  const int32_t per = *bytes_per_string;
  // A negative width becomes stride 0; byt2char then sees a length of 0 or less and gives blank
  // texts.
  const size_t stride = static_cast<size_t>(std::max(per, 0));
  const auto* base = static_cast<const unsigned char*>(bytes);
  for (int32_t i = 0; i < *count; ++i) {
    byt2char(base + static_cast<size_t>(i) * stride, &per,
             texts + static_cast<size_t>(i) * text_len, text_len);
  }
}

void chararr2byt(void* bytes, const int32_t* bytes_per_string, const int32_t* count,
                 const char* texts, size_t text_len) {
  const int32_t per = *bytes_per_string;
  // The width is taken in whole words: width 10 gives 2 words and an 8-byte stride, with a warning
  // since 10 is not a multiple of 4, and the conversion still goes on.
  const int32_t words = std::max(per, 0) / 4;
  auto& buf = g_conv.chararr2byt;
  // E.g. width 132 gives 33 words, 132 bytes, above 128: warned and then refused.
  const bool too_long = 4 * words > static_cast<int32_t>(buf.size());
  if (per % 4 != 0 || too_long) {
    idl_write("% CHARARR2BYT: Warning-- Error in converting array ", 1);
    idl_write("      String Length-" + ftn::I(per, 5) + ", Buffer Length-" + ftn::I(4 * words, 5),
              0);
  }
  // A string wider than the 128-byte buffer cannot be converted whole, and
  // the caller's array is laid out for that width: refuse the conversion.
  if (too_long) return;
  const size_t stride = 4 * static_cast<size_t>(words);
  auto* out = static_cast<unsigned char*>(bytes);
  for (int32_t i = 0; i < *count; ++i) {
    fstr::store(buf.data(), buf.size(),
                fstr::view(texts + static_cast<size_t>(i) * text_len, text_len));
    std::memcpy(out + static_cast<size_t>(i) * stride, buf.data(), stride);
  }
}

// Moves the visible span to the front, blank-pads the rest and returns its length: "  AB  "
// becomes "AB    " and 2. With no text byte the text is unchanged and 0 is returned. The leading
// scan needs no bound, since a text byte is known to exist.
int32_t strtrim(char* text, size_t len) {
  // Bytes of 128 and above are text (UTF-8 names); only blanks, control
  // characters and DEL are trimmed.
  auto is_text = [](unsigned char c) { return c > 32 && c != 127; };
  size_t last = len;
  while (last > 0 && !is_text(static_cast<unsigned char>(text[last - 1]))) --last;
  if (last == 0) return 0;
  size_t first = 0;
  while (!is_text(static_cast<unsigned char>(text[first]))) ++first;
  const size_t n = last - first;
  std::memmove(text, text + first, n);
  std::memset(text + n, ' ', len - n);
  return static_cast<int32_t>(n);
}

// ASCII letters only; bytes of 128 and above are left as they are.
void upcase(char* text, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

void lowcase(char* text, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

// The one process-wide instance, the same object on every call.
ReadWriteStr& read_write_str() {
  return g_read_write_str;
}

}  // namespace tivlo

// By-reference forms for Fortran and C callers.
TIVLO_API void idl_write_(const char* text, const int32_t* code, size_t text_len) {
  // The text length comes as the hidden trailing argument of a Fortran character argument.
  tivlo::idl_write(fstr::view(text, text_len), *code);
}

// The conversions build their warning lines inside the boundary.
TIVLO_API void byt2char_(const void* bytes, const int32_t* length, char* text, size_t text_len) {
  // A null status: failures inside the boundary have no status variable to set.
  tivlo::no_throw(nullptr, [&] { tivlo::byt2char(bytes, length, text, text_len); });
}

TIVLO_API void char2byt_(void* bytes, int32_t* length, const char* text, size_t text_len) {
  tivlo::no_throw(nullptr, [&] { tivlo::char2byt(bytes, length, text, text_len); });
}

TIVLO_API void bytarr2char_(const void* bytes, int32_t* count, const int32_t* bytes_per_string,
                            char* texts, const int32_t* maximum, size_t text_len) {
  tivlo::no_throw(nullptr, [&] {
    tivlo::bytarr2char(bytes, count, bytes_per_string, texts, maximum, text_len);
  });
}

TIVLO_API void chararr2byt_(void* bytes, const int32_t* bytes_per_string, const int32_t* count,
                            const char* texts, size_t text_len) {
  tivlo::no_throw(nullptr,
                  [&] { tivlo::chararr2byt(bytes, bytes_per_string, count, texts, text_len); });
}

TIVLO_API void vnf_strtrim_(char* text, int32_t* length, size_t text_len) {
  *length = tivlo::strtrim(text, text_len);
}

TIVLO_API void vnf_upcase_(char* text, size_t text_len) {
  tivlo::upcase(text, text_len);
}

TIVLO_API void vnf_lowcase_(char* text, size_t text_len) {
  tivlo::lowcase(text, text_len);
}
