// Blank-padded fixed-length strings, as Fortran callers pass them: a pointer
// and a length, no terminating NUL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace fstr {

inline std::string_view view(const char* text, size_t len) {
  return text == nullptr ? std::string_view() : std::string_view(text, len);
}

// Copies src into dst[0..len), truncating or padding with blanks.
inline void store(char* dst, size_t len, std::string_view src) {
  if (dst == nullptr) return;
  const size_t n = std::min(len, src.size());
  if (n > 0) std::memmove(dst, src.data(), n);
  if (len > n) std::memset(dst + n, ' ', len - n);
}

// The text without its trailing blanks.
inline std::string_view trim_right(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Up to the first blank (the way report names are measured).
inline std::string_view up_to_blank(std::string_view s) {
  const size_t n = s.find(' ');
  return n == std::string_view::npos ? s : s.substr(0, n);
}

// A blank-padded copy of exactly len characters.
inline std::string padded(std::string_view src, size_t len) {
  std::string out(len, ' ');
  store(out.data(), len, src);
  return out;
}

}  // namespace fstr
