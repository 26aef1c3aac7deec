// Name server: strings addressed by small integer handles.
//
// This file owns the string table and nothing else; it calls no other layer.
// The by-reference ns_ entry points trim trailing blanks and hand the text to
// the nsu_ workers, which do the work on an explicit length.

#include "nserver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The table.  strings[s] holds the text of handle s + 1, or nothing when the
// slot is free; freelist[0..nfree) is a stack of free slots, top last.  Both
// vectors always have `count` elements.
struct NsuState {
  std::vector<std::optional<std::string>> strings;  // NSU_strings
  std::vector<int32_t> freelist;                    // NSU_freelist
  int32_t count = 0;                                // NSU_count
  int32_t nfree = 0;                                // NSU_nfree
};

NsuState& nsu() {
  static NsuState state;
  return state;
}

constexpr int32_t kGrowth = 200;

void print_system_error() {
  if (errno == 0) errno = ENOMEM;
  std::perror("nsu_putname");
}

// The stored string of a handle, or null for a handle out of range or free.
const std::string* stored(int32_t handle) {
  NsuState& t = nsu();
  if (handle < 1 || handle > t.count) return nullptr;
  const auto& slot = t.strings[static_cast<size_t>(handle - 1)];
  return slot ? &*slot : nullptr;
}

bool in_range(int32_t handle) {
  return handle >= 1 && handle <= nsu().count;
}

// Makes room for n elements.  The table grows kGrowth slots at a time, but
// its storage grows geometrically beneath that, so that the strings already
// stored are moved only a few times however long the table becomes.
template <class V>
void reserve_for(V& v, size_t n) {
  if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

// Adds kGrowth free slots; false (table unchanged) when memory runs out.
bool grow() {
  NsuState& t = nsu();
  const size_t new_count = static_cast<size_t>(t.count) + kGrowth;
  try {
    reserve_for(t.strings, new_count);
    reserve_for(t.freelist, new_count);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    print_system_error();
    return false;
  }
  // Within the capacity reserved: neither can throw.  The free list is empty
  // here, so its old elements need no value.
  t.strings.resize(new_count);
  t.freelist.resize(new_count);
  // Stacked so that the lowest new slot comes off first.
  for (int32_t i = 0; i < kGrowth; ++i)
    t.freelist[static_cast<size_t>(i)] = t.count + kGrowth - 1 - i;
  t.nfree = kGrowth;
  t.count += kGrowth;
  return true;
}

std::string_view text_of(int length, const char* text) {
  if (length <= 0 || text == nullptr) return {};
  return std::string_view(text, static_cast<size_t>(length));
}

int list_length(const int32_t* n) {
  return n == nullptr ? 0 : *n;
}

}  // namespace

TIVLO_API int nsu_lastchr(int length, const char* text) {
  if (text == nullptr) return 0;
  int n = length;
  while (n > 0 && text[n - 1] == ' ') --n;
  return n < 0 ? 0 : n;
}

TIVLO_API int nsu_putname(int length, const char* text) {
  NsuState& t = nsu();
  if (t.nfree == 0 && !grow()) return 0;
  std::optional<std::string> copy;
  try {
    copy.emplace(text_of(length, text));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    print_system_error();
    return -1;
  }
  const int32_t slot = t.freelist[static_cast<size_t>(--t.nfree)];
  t.strings[static_cast<size_t>(slot)] = std::move(copy);
  return slot + 1;
}

TIVLO_API int nsu_getname(int handle, int length, char* text) {
  if (!in_range(handle)) return -1;
  const std::string* s = stored(handle);
  if (s == nullptr) return -2;
  if (text != nullptr && length > 0) {
    const size_t len = static_cast<size_t>(length);
    const size_t n = std::min(len, s->size());
    if (n > 0) std::memcpy(text, s->data(), n);
    if (len > n) std::memset(text + n, ' ', len - n);
  }
  return static_cast<int>(s->size());
}

TIVLO_API int nsu_find(int length, const char* text, const int32_t* list, int n) {
  const std::string_view want = text_of(length, text);
  for (int i = 1; i <= n; ++i) {
    const std::string* s = stored(list[i - 1]);
    if (s == nullptr) return -1;
    if (*s == want) return i;
  }
  return 0;
}

TIVLO_API int nsu_findorput(int length, const char* text, const int32_t* list, int n) {
  if (n > 0) {
    const int found = nsu_find(length, text, list, n);
    if (found > 0) return found;
    if (found < 0) return n + 2;
  }
  const int handle = nsu_putname(length, text);
  if (handle <= 0) return (n > 0 ? n : 0) + 1;
  return -handle;
}

TIVLO_API int nsu_find_match(int length, const char* text, const int32_t* list, int n) {
  const std::string_view want = text_of(length, text);
  int matches = 0;
  int last_match = 0;
  int exact = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string* s = stored(list[i - 1]);
    if (s == nullptr) return -2;
    if (s->size() < want.size() || std::string_view(*s).substr(0, want.size()) != want) continue;
    ++matches;
    last_match = i;
    if (s->size() == want.size()) {
      if (exact != 0) return -1;
      exact = i;
    }
  }
  if (matches == 0) return 0;
  if (matches == 1) return last_match;
  return exact != 0 ? exact : -1;
}

TIVLO_API int32_t ns_putname_(const char* text, size_t text_len) {
  const int len = static_cast<int>(std::min<size_t>(text_len, 0x7fffffff));
  return nsu_putname(nsu_lastchr(len, text), text);
}

TIVLO_API int32_t ns_getname_(const int32_t* handle, char* text, size_t text_len) {
  if (handle == nullptr) return -1;
  return nsu_getname(*handle, static_cast<int>(std::min<size_t>(text_len, 0x7fffffff)), text);
}

TIVLO_API int32_t ns_freename_(int32_t* handle) {
  if (handle == nullptr || *handle == 0) return 0;
  NsuState& t = nsu();
  if (!in_range(*handle)) return -1;
  auto& slot = t.strings[static_cast<size_t>(*handle - 1)];
  if (!slot) return -2;
  slot.reset();
  // nfree < count always holds here, since this slot was in use.
  t.freelist[static_cast<size_t>(t.nfree++)] = *handle - 1;
  *handle = 0;
  return 0;
}

TIVLO_API int32_t ns_find_(const char* text, const int32_t* list, const int32_t* n,
                           size_t text_len) {
  const int len = static_cast<int>(std::min<size_t>(text_len, 0x7fffffff));
  return nsu_find(nsu_lastchr(len, text), text, list, list_length(n));
}

TIVLO_API int32_t ns_findorput_(const char* text, const int32_t* list, const int32_t* n,
                                size_t text_len) {
  const int len = static_cast<int>(std::min<size_t>(text_len, 0x7fffffff));
  return nsu_findorput(nsu_lastchr(len, text), text, list, list_length(n));
}

TIVLO_API int32_t ns_find_match_(const char* text, const int32_t* list, const int32_t* n,
                                 size_t text_len) {
  const int len = static_cast<int>(std::min<size_t>(text_len, 0x7fffffff));
  return nsu_find_match(nsu_lastchr(len, text), text, list, list_length(n));
}

TIVLO_API int32_t ns_locate_(const int32_t* handle, const int32_t* list, const int32_t* n) {
  const int count = list_length(n);
  const std::string* own = handle == nullptr ? nullptr : stored(*handle);
  if (own == nullptr) return -(count + 1);
  for (int i = 1; i <= count; ++i) {
    if (list[i - 1] == *handle) return i;
    const std::string* s = stored(list[i - 1]);
    if (s == nullptr) return -i;
    if (*s == *own) return i;
  }
  return 0;
}

TIVLO_API int32_t ns_locate_match_(const int32_t* handle, const int32_t* list, const int32_t* n) {
  const std::string* own = handle == nullptr ? nullptr : stored(*handle);
  if (own == nullptr) return -2;
  // Copied: the search reads the table, but must not depend on this slot.
  const std::string text = *own;
  return nsu_find_match(static_cast<int>(text.size()), text.data(), list, list_length(n));
}

TIVLO_API void ns_debug_(void) {
  const NsuState& t = nsu();
  std::fflush(stdout);
  std::string line = "Strings allocated: " + std::to_string(t.count) +
                     "   free: " + std::to_string(t.nfree) + "\n";
  std::fputs(line.c_str(), stdout);
  for (int32_t s = 0; s < t.count; ++s) {
    const auto& slot = t.strings[static_cast<size_t>(s)];
    if (!slot) continue;
    std::string handle = std::to_string(s + 1);
    if (handle.size() < 5) handle.insert(0, 5 - handle.size(), ' ');
    // Printed as a C string: a stored NUL ends the text shown.
    line = handle + "  \"" + std::string(slot->c_str()) + "\"\n";
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
}
