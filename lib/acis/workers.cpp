// Reading, saving and clearing the registered parts: the by-reference
// workers, and the IDL entry point of reading (saving and clearing are
// rows of the pass-through table in entries.cpp).
#include <cstring>
#include <string>

#include "drusk.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"
#include "platform/idl/idl_message.h"

namespace {

// Packs texts one after another, each with its zero byte, while they fit
// whole in capacity bytes; gives the bytes all of them would need.  The
// older module copies a text only when a byte of the buffer is left over
// behind it.
int32_t pack_texts(char* const* texts, int32_t count, char* buffer, int32_t capacity) {
  const int64_t room = TIVLO_ACIS_OLDER ? int64_t{capacity} - 1 : int64_t{capacity};
  int64_t offset = 0;
  bool fits = buffer != nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t len = static_cast<int64_t>(std::strlen(texts[i])) + 1;
    if (fits && offset + len <= room)
      std::memcpy(buffer + offset, texts[i], static_cast<std::size_t>(len));
    else
      fits = false;
    offset += len;
  }
  return offset > INT32_MAX ? INT32_MAX : static_cast<int32_t>(offset);
}

}  // namespace

DRUSK_WORKER int f_acis_read_(const char* name, int32_t* count, char*** names, char*** materials) {
  if (count == nullptr) return 1;
  *count = 0;
  if (names != nullptr) *names = nullptr;
  if (materials != nullptr) *materials = nullptr;
  int status = 0;
  const acis::outcome block = acis::api_block([&] {
    int32_t n = 0;
    if (name != nullptr && *name != '\0') {
      if constexpr (TIVLO_ACIS_OLDER) {
        // The older module shows the name as a line of its own.
        ACIS_Reader::Message(" Reading file: ", 1);
        idl::message(idl::kActionContinue, name);
      } else {
        ACIS_Reader::Message(std::string(" Reading file: ") + name, 1);
      }
      n = read_pro_file(name, names, materials);
      if (n < 0) {
        status = 1;
        return;
      }
    } else {
      n = bld_parts_list(names, materials);
    }
    *count = n;
  });
  if (!block.ok()) {
    // The lists are made last, so a failed block has none to keep; a read
    // that ran out of memory has registered nothing (read_pro_file).
    *count = 0;
    status = 1;
    if (block.error_number() == acis::kNoMemory && name != nullptr && *name != '\0') {
      try {
        ACIS_Reader::Message(std::string("Not enough memory in one read at ") + name, 0);
      } catch (...) {
        // No room even for the report: the status says it.
      }
    }
  }
  return status;
}

DRUSK_WORKER int f_acis_write_(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  try {
    ACIS_Reader::Message(std::string(" Writing file: ") + name, 1);
  } catch (...) {
    return 1;
  }
  int saved = 1;
  const acis::outcome block = acis::api_block([&] { saved = matsout(name); });
  return block.ok() && saved == 0 ? 0 : 1;
}

DRUSK_WORKER int f_acis_clear_(void) {
  while (tevpart* first = tevpart::reset()) delete first;
  return 0;
}

DRUSK_IDL_ENTRY(acis_read) {
  int status = 0;
  if (!drusk::check_argc(drusk::Entry::acis_read, argc, status)) return status;
  int32_t* count = frame::arg<int32_t>(argv, 1);
  char** names = nullptr;
  char** materials = nullptr;
  status = f_acis_read_(frame::arg<const char>(argv, 0), count, &names, &materials);
  const int32_t n = *count;
  if (n > 0) {
    const int32_t length = *frame::arg<const int32_t>(argv, 4);
    const int32_t capacity = length > 0 ? length : 0;
    const int32_t name_total = pack_texts(names, n, frame::arg<char>(argv, 2), capacity);
    const int32_t material_total = pack_texts(materials, n, frame::arg<char>(argv, 3), capacity);
    int32_t needed = 0;
    if (name_total > capacity) needed = name_total;
    if (material_total > capacity && material_total > needed) needed = material_total;
    *frame::arg<int32_t>(argv, 5) = needed;
  }
  free_parts_list(names, n);
  free_parts_list(materials, n);
  return status;
}
