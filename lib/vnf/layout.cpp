// Layer 4, dataset framing (file header, dataset headers): calls arrays,
// encodings and buffered words.
//
// Dataset framing and headers.  A file is the 16-word file header, then
// datasets one after another, then an end-of-data marker (-2) and, in a
// closed file, one directory dataset per entry and a closing -2.  A dataset
// starts with its header:
//
//   0      -1 (framing word)
//   1..3   length, long integer: framing word to last word inclusive
//   4..6   type, version, IATYPE
//   7..16  RFU words; word 7 = 4 (c div 4) + 1 when full precision
//   17..   TLABEL, COMMENT (strings), then the body
//
// A dataset holds no absolute address, so it can be copied anywhere.  A
// reader may meet a skip marker (-5) where a framing word should be: the
// library writes one over the words a dataset rewritten in place leaves
// before the next (dataset_io.h, write_skip_marker).
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "lib/vnf/arrays.h"
#include "lib/vnf/bufio.h"
#include "lib/vnf/format_words.h"
#include "lib/vnf/state.h"
#include "vnf_record.h"

namespace vnf {
namespace {

int32_t read_one(int fid, int32_t* ier) {
  int32_t w = 0;
  read_words(fid, std::span(&w, 1), ier);
  return w;
}

// Goes back to where a read began, with a flag of its own so that the
// error that ended the read survives.  Nothing is done when the position
// has not moved (a file in WRITE mode cannot be positioned at all).
void return_to(int fid, int32_t address) {
  if (address < 0) return;
  int32_t ier = 0;
  const int32_t f = fid;
  if (vnutel_(&f, &ier) == address || ier != 0) return;
  vnusek_(&f, &address, &ier);
}

void seek(int fid, int32_t address, int32_t* ier) {
  const int32_t f = fid;
  vnusek_(&f, &address, ier);
}

}  // namespace
}  // namespace vnf

using vnf::Call;

TIVLO_API void vnwhed_(const int32_t* fid, const int32_t* type, const int32_t* iatype,
                       const int32_t* version, const int32_t* length, const int32_t* rfu,
                       const char* tlabel, const char* comment, int32_t* address, int32_t* ier,
                       size_t tlabel_len, size_t comment_len) {
  Call call("VNWHED", ier);
  if (call.blocked()) return;
  *address = vnutel_(fid, ier);
  if (*ier != 0) return;

  std::array<int32_t, 17> head{};
  head[0] = vnf::kFramingWord;
  if (*length >= 1) {
    vnul2i_(length, head.data() + 1, ier);
    if (*ier != 0) return;
  } else {
    head[1] = head[2] = head[3] = vnf::kUnsetWord;
  }
  head[4] = *type;
  head[5] = *version;
  head[6] = *iatype;
  // RFU word 7 carries the flags: bit 0 tells that the float arrays were
  // written in full precision, bit 1 is always clear.  The caller's values
  // follow up to its first -3, then -3.
  const int32_t c = rfu[0] == vnf::kUnsetWord ? 0 : rfu[0];
  const bool full = vnf::valid_fid(*fid) && vnf::vnfils().precision[*fid] == vnf::kPrecFull;
  head[7] = 4 * (c / 4) + (full ? 1 : 0);
  bool unset = rfu[0] == vnf::kUnsetWord;
  for (int i = 1; i < 10; ++i) {
    unset = unset || rfu[i] == vnf::kUnsetWord;
    head[static_cast<size_t>(7 + i)] = unset ? vnf::kUnsetWord : rfu[i];
  }
  // A dataset written into a READ/WRITE file changes what its directory on
  // disk describes: the header's directory address is voided before the
  // first word of it goes out, so that a program that dies while writing
  // leaves a file that is scanned, not read by a directory that no longer
  // fits it.
  vnf::mark_directory_changed(*fid, ier);
  if (*ier != 0) return;
  vnf::write_words(*fid, head, ier);
  if (*ier == 0) vnwchr_(fid, tlabel, ier, tlabel_len);
  if (*ier == 0) vnwchr_(fid, comment, ier, comment_len);
}

TIVLO_API void vnrdfw_(const int32_t* fid, int32_t* address, int32_t* ier) {
  Call call("VNRDFW", ier);
  if (call.blocked()) return;
  const int f = *fid;
  const int32_t start = vnutel_(fid, ier);
  if (*ier != 0) return;
  *address = start;
  // Every way out but a found framing word returns to the start: after a
  // -2 the position is the end-of-data marker, after a skip the -5.
  auto end_of_data = [&] {
    call.end_of_data();
    vnf::return_to(f, start);
  };
  auto framing_error = [&] {
    call.fail(1, f, "File Framing Error");
    vnf::return_to(f, start);
  };

  const int32_t w = vnf::read_one(f, ier);
  if (*ier != 0) return vnf::return_to(f, start);
  if (w == vnf::kFramingWord) return;
  if (w == vnf::kEndOfDataMarker) return end_of_data();
  if (w != vnf::kSkipMarker) return framing_error();

  std::array<int32_t, 3> skip{};
  vnf::read_words(f, skip, ier);
  if (*ier != 0) return vnf::return_to(f, start);
  if (skip[0] >= 0) {
    // A length: the next framing word (or end of data) lies that far on.
    int32_t distance = 0;
    vnui2l_(skip.data(), &distance, ier);
    if (*ier != 0) return vnf::return_to(f, start);
    const int64_t target = int64_t{start} + distance;
    if (target < 0 || target > std::numeric_limits<int32_t>::max()) return framing_error();
    vnf::seek(f, static_cast<int32_t>(target), ier);
    if (*ier != 0) return vnf::return_to(f, start);
    const int32_t next = vnf::read_one(f, ier);
    if (*ier != 0) return vnf::return_to(f, start);
    if (next == vnf::kFramingWord) {
      *address = static_cast<int32_t>(target);
      return;
    }
    if (next == vnf::kEndOfDataMarker) return end_of_data();
    return framing_error();
  }
  // No length: the first -1 among the three words frames the next dataset,
  // a -2 before it ends the data.
  for (int i = 0; i < 3; ++i) {
    if (skip[static_cast<size_t>(i)] == vnf::kFramingWord) {
      const int32_t at = start + 1 + i;
      vnf::seek(f, at + 1, ier);
      if (*ier != 0) return vnf::return_to(f, start);
      *address = at;
      return;
    }
    if (skip[static_cast<size_t>(i)] == vnf::kEndOfDataMarker) return end_of_data();
  }
  framing_error();
}

TIVLO_API void vnrhed_(const int32_t* fid, int32_t* address, int32_t* type, int32_t* iatype,
                       int32_t* version, int32_t* length, int32_t* rfu_count, char* tlabel,
                       int32_t* tlabel_chars, int32_t* tlabel_lost, char* comment,
                       int32_t* comment_chars, int32_t* comment_lost, int32_t* ier,
                       size_t tlabel_len, size_t comment_len) {
  Call call("VNRHED", ier);
  if (call.blocked()) return;
  const int f = *fid;
  *address = -1;
  const int32_t start = vnutel_(fid, ier);
  if (*ier != 0) return;
  *address = start;
  auto failed = [&] { vnf::return_to(f, start); };

  int32_t framing = 0;
  vnrdfw_(fid, &framing, ier);
  if (*ier != 0) return failed();
  vnf::read_long(f, *length, ier);
  if (*ier != 0) return failed();
  std::array<int32_t, 13> words{};
  vnf::read_words(f, words, ier);
  if (*ier != 0) return failed();
  *type = words[0];
  *version = words[1];
  *iatype = words[2];
  auto& h = vnf::vnhrfu();
  int32_t leading = 0;
  for (int i = 0; i < 10; ++i) h.rfu[static_cast<size_t>(i)] = words[static_cast<size_t>(3 + i)];
  while (leading < 10 && h.rfu[static_cast<size_t>(leading)] != vnf::kUnsetWord) ++leading;
  h.leading_set = leading;
  *rfu_count = leading;

  int32_t stored = 0;
  vnrchr_(fid, tlabel, tlabel_chars, &stored, ier, tlabel_len);
  if (*ier != 0) return failed();
  *tlabel_lost = std::max(stored - *tlabel_chars, 0);
  vnrchr_(fid, comment, comment_chars, &stored, ier, comment_len);
  if (*ier != 0) return failed();
  *comment_lost = std::max(stored - *comment_chars, 0);
  *address = framing;
}

TIVLO_API void vnwlds_(const int32_t* fid, const int32_t* dsaddr, int32_t* length, int32_t* ier) {
  Call call("VNWLDS", ier);
  if (call.blocked()) return;
  const int32_t here = vnutel_(fid, ier);
  if (*ier != 0) return;
  *length = here - *dsaddr;
  std::array<int32_t, 3> w{};
  vnul2i_(length, w.data(), ier);
  if (*ier != 0) return;
  const int32_t first = *dsaddr + 1, count = 3;
  // The body's last words go to disk before the length that frames them: a
  // crash between the two leaves a frame without a length, never one whose
  // length claims the old words behind it.
  vnf::write_buffer_before_overwrite(*fid, first, ier);
  vnuwbk_(fid, &first, &count, w.data(), ier);
}

TIVLO_API void vnwdir_(const int32_t* fid, const int32_t* type, const int32_t* iatype,
                       const char* tlabel, const char* comment, const int32_t* length,
                       const int32_t* address, int32_t* ier, size_t tlabel_len,
                       size_t comment_len) {
  Call call("VNWDIR", ier);
  if (call.blocked()) return;
  static constexpr int32_t kType = vnf::kDirectoryType, kBaseVersion = -3, kNoLength = -3;
  std::array<int32_t, 10> rfu;
  rfu.fill(vnf::kUnsetWord);
  int32_t at = 0;
  vnwhed_(fid, &kType, iatype, &kBaseVersion, &kNoLength, rfu.data(), tlabel, comment, &at, ier,
          tlabel_len, comment_len);
  if (*ier != 0) return;
  // Body: the entry's type, its length and its address as long integers.
  using Body = vnf::DirectoryBody;
  std::array<int32_t, Body::kWords> body{};
  body[Body::kType] = *type;
  vnul2i_(length, body.data() + Body::kLength, ier);
  if (*ier == 0) vnul2i_(address, body.data() + Body::kAddress, ier);
  if (*ier == 0) vnf::write_words(*fid, body, ier);
  int32_t written = 0;
  if (*ier == 0) vnwlds_(fid, &at, &written, ier);
}

TIVLO_API void vnrdir_(const int32_t* fid, int32_t* type, int32_t* iatype, char* tlabel,
                       char* comment, int32_t* length, int32_t* address, int32_t* ier,
                       size_t tlabel_len, size_t comment_len) {
  Call call("VNRDIR", ier);
  if (call.blocked()) return;
  int32_t at = 0, dataset_type = 0, version = 0, dataset_length = 0, rfu_count = 0;
  int32_t tl_chars = 0, tl_lost = 0, cm_chars = 0, cm_lost = 0;
  vnrhed_(fid, &at, &dataset_type, iatype, &version, &dataset_length, &rfu_count, tlabel, &tl_chars,
          &tl_lost, comment, &cm_chars, &cm_lost, ier, tlabel_len, comment_len);
  if (*ier != 0) return;
  if (dataset_type != vnf::kDirectoryType)
    return void(call.fail(1, *fid, "Incorrect dataset type"));
  using Body = vnf::DirectoryBody;
  std::array<int32_t, Body::kWords> body{};
  vnf::read_words(*fid, body, ier);
  if (*ier != 0) return;
  int32_t entry_length = 0, entry_address = 0;
  vnui2l_(body.data() + Body::kLength, &entry_length, ier);
  if (*ier == 0) vnui2l_(body.data() + Body::kAddress, &entry_address, ier);
  if (*ier != 0) return;
  *type = body[Body::kType];
  *length = entry_length;
  *address = entry_address;
}
