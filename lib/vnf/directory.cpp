// Directory layer, beside the dataset framing (not above it); calls the block store, the name
// server and buffered words.
//
// In-memory directory and dataset positioning.
//
// This layer keeps each open file's directory entries in the blocks of the
// directory-block store and reaches them by arithmetic on the DEN, through
// the current block (vnbufd).  The store is the growing one (dirblk.cpp,
// texts in the name server), adapted below, or in builds with a fixed
// directory pool the pool of dirpool.cpp.  Positioning goes down to the
// buffered word I/O (vnusek).

#include "lib/vnf/directory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "lib/vnf/bufio.h"
#include "lib/vnf/dataset_io.h"
#include "lib/vnf/dirblk.h"
#include "lib/vnf/state.h"
#include "nserver.h"
#include "platform/fio/fstring.h"
#include "tivlo_traits.h"
#include "vnf_dir.h"
#include "vnf_record.h"

namespace vnf {

#if !TIVLO_FIXED_DIR_POOL
namespace {

// Whether the directory-block store has been set up; vndabk retries a
// failed set-up on its next call.
struct DirectoryState {
  bool store_ready = false;
};

DirectoryState& directory_state() {
  static DirectoryState s;
  return s;
}

int32_t& handle_of(DirEntry& e, EntryText which) {
  return which == EntryText::kLabel ? e.tlabel : e.comment;
}

}  // namespace

// ---- The growing store: blocks of dirblk.cpp, texts in the name server ----

DirBlock* find_block(int32_t block, int32_t fid) {
  int32_t* words = nullptr;
  if (get_dirblk_(&block, &fid, &words) != 0) return nullptr;
  // The store's blocks are calloc'ed words, at least a DirBlock in size.
  return reinterpret_cast<DirBlock*>(words);
}

void allocate_block(int32_t block, int32_t fid, int32_t* ier) {
  vndabk_(&fid, &block, ier);
}

void free_block(int32_t block, int32_t fid, int32_t* ier) {
  vndfbk_(&fid, &block, ier);
}

int32_t block_limit(int fid) {
  return dirblk_capacity(fid);
}

bool put_entry_text(DirEntry& e, EntryText which, std::string_view text) {
  const int32_t handle = ns_putname_(text.data(), text.size());
  if (handle <= 0) return false;
  handle_of(e, which) = handle;
  return true;
}

bool has_entry_text(const DirEntry& e, EntryText which) {
  return (which == EntryText::kLabel ? e.tlabel : e.comment) != 0;
}

bool get_entry_text(const DirEntry& e, EntryText which, char* out, size_t len) {
  const int32_t handle = which == EntryText::kLabel ? e.tlabel : e.comment;
  return ns_getname_(&handle, out, len) >= 0;
}

bool free_entry_texts(DirEntry& e) {
  const bool comment_ok = ns_freename_(&e.comment) == 0;
  const bool tlabel_ok = ns_freename_(&e.tlabel) == 0;
  return comment_ok && tlabel_ok;
}
#endif

namespace {

bool block_exists(int32_t block, int32_t fid) {
  return find_block(block, fid) != nullptr;
}

}  // namespace

DirEntry* directory_entry(int fid, int32_t den) {
  if (den < 1) return nullptr;
  const int32_t block = block_of(den);
  const int32_t f = fid;
  if (!block_exists(block, f)) return nullptr;
  const int32_t start = dblkpr_(&block, &f);
  DirBlock* current = vnbufd().current;
  return &current->entries[static_cast<size_t>(slot_of(den) - start)];
}

ReleaseResult release_directory(int fid, int32_t* ier) {
  const int32_t f = fid;
  const int32_t capacity = block_limit(fid);
  ReleaseResult result = ReleaseResult::kOk;
  for (int32_t k = 0; k < capacity; ++k) {
    DirBlock* b = find_block(k, f);
    if (b == nullptr) continue;
    // Every non-zero handle in a block belongs to it: the handles are zeroed
    // when their strings are freed, and blocks start zero-filled.
    bool strings_freed = true;
    for (DirEntry& e : b->entries) strings_freed = free_entry_texts(e) && strings_freed;
    if (!strings_freed && result == ReleaseResult::kOk) result = ReleaseResult::kStringNotFreed;
    // A block that cannot be freed is reported; the others still go.
    int32_t own = 0;
    int32_t* block_flag = *ier == 0 ? ier : &own;
    free_block(k, f, block_flag);
    if (*block_flag != 0 && result == ReleaseResult::kOk) result = ReleaseResult::kBlockNotFreed;
  }
  vnbufm().dataset_count[fid] = 0;
  return result;
}

bool remove_entries(int fid, int32_t first, int32_t n) {
  int32_t& count = vnbufm().dataset_count[fid];
  n = std::min(n, count - first + 1);
  if (first < 1 || n < 1) return true;
  bool ok = true;
  for (int32_t d = first; d <= count; ++d) {
    DirEntry* to = directory_entry(fid, d);
    if (to == nullptr) return false;
    ok = free_entry_texts(*to) && ok;
    const int32_t from_den = d + n;
    if (from_den > count) {
      *to = DirEntry{};
      continue;
    }
    // The store may keep an entry's texts beside it (the fixed pool): they
    // move through the store, the numbers by copy.
    DirEntry* from = directory_entry(fid, from_den);
    if (from == nullptr) return false;
    const DirEntry moved = *from;
    std::array<std::array<char, kCommentLen>, 2> texts{};
    for (const EntryText which : {EntryText::kLabel, EntryText::kComment})
      ok = get_entry_text(*from, which, texts[static_cast<size_t>(which)].data(),
                          text_length(which)) &&
           ok;
    to->length = moved.length;
    to->address = moved.address;
    to->type = moved.type;
    to->iatype = moved.iatype;
    for (const EntryText which : {EntryText::kLabel, EntryText::kComment})
      ok = put_entry_text(
               *to, which,
               std::string_view(texts[static_cast<size_t>(which)].data(), text_length(which))) &&
           ok;
  }
  count -= n;
  return ok;
}

void drop_last_entry(int fid) {
  int32_t& count = vnbufm().dataset_count[fid];
  if (count < 1) return;
  if (DirEntry* e = directory_entry(fid, count)) {
    free_entry_texts(*e);
    *e = DirEntry{};
  }
  --count;
}

}  // namespace vnf

using vnf::Call;

namespace vnf {

void frame_gap_after(int32_t fid, int32_t start, int32_t end, int32_t* ier) {
  if (*ier != 0 || !valid_fid(fid)) return;
  const VnBufm& b = vnbufm();
  if (b.access[fid] != kReadWrite) return;
  // The dataset goes where the current DEN is; the entries after it that
  // start inside it are written over, and the words up to the first one
  // that does not (or the end of data) are the gap.
  int64_t next = b.eod_address[fid];
  for (int32_t j = b.current_den[fid] + 1; j <= b.dataset_count[fid]; ++j) {
    const DirEntry* e = directory_entry(fid, j);
    if (e == nullptr) break;
    if (e->address < start || e->address >= end) {
      next = e->address;
      break;
    }
  }
  if (next > end && next <= b.eod_address[fid])
    write_skip_marker(fid, end, static_cast<int32_t>(next), ier);
}

namespace {

// After a writer's dataset (DEN d) in a READ/WRITE file: the datasets it
// was written over leave the directory, and the words from its end to the
// next dataset (or the end of data) are framed by a skip marker, so that
// every word of the data belongs to a frame, with or without the directory.
// A dataset appended at the end of data leaves no such words.  The library's
// own writers frame the gap before they back-fill the length (the marker
// written again here is the same words).
void frame_what_follows(Call& call, int32_t fid, int32_t d) {
  VnBufm& b = vnbufm();
  const DirEntry* written = directory_entry(fid, d);
  if (written == nullptr) return;
  const int64_t start = written->address;
  const int64_t end = start + int64_t{written->length};
  // The gap is framed while the entries written over are still listed.
  b.current_den[fid] = d;
  frame_gap_after(fid, static_cast<int32_t>(start), static_cast<int32_t>(end), call.flag());
  b.current_den[fid] = d + 1;
  int32_t overwritten = 0;
  for (int32_t j = d + 1; j <= b.dataset_count[fid]; ++j) {
    const DirEntry* e = directory_entry(fid, j);
    if (e == nullptr || e->address < start || e->address >= end) break;
    ++overwritten;
  }
  if (overwritten > 0 && !remove_entries(fid, d + 1, overwritten))
    return (void)call.fail(3, fid, "Error retrieving string from NAME SERVER");
}

// vndput.  A dataset a writer adds or rewrites (changes_file) makes the
// directory on disk stale; one the open or the repair finds in the file is
// already there.
void put_entry(const int32_t* fid, const int32_t* type, const int32_t* iatype,
               const int32_t* length, const int32_t* address, const char* tlabel,
               const char* comment, int32_t* ier, size_t tlabel_len, size_t comment_len,
               bool changes_file) {
  Call call("VNDPUT", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  if (!vnf::valid_fid(f)) return (void)call.fail(1, f, "Illegal file ID (FID)");
  vnf::VnBufm& b = vnf::vnbufm();
  if (b.access[f] == vnf::kClosed) return (void)call.fail(2, f, "File NOT open");

  const int32_t d = b.current_den[f];
  const int32_t count = b.dataset_count[f];
  // The current DEN of an open file is always at least 1; refuse anything
  // else rather than address a block before the first.
  if (d < 1 || d == std::numeric_limits<int32_t>::max())
    return (void)call.fail(3, f, "Error retrieving string from NAME SERVER");
  if (changes_file && d > count) {
    // An appended dataset may lie below the end of data (behind words left
    // over, or over raw words), where its writing did not grow the file:
    // adding its entry marks the directory as growth does, so that the close
    // writes one that lists it.
    mark_directory_changed(f, ier);
    if (*ier != 0) return;
  } else if (changes_file && b.access[f] == vnf::kReadWrite) {
    // A dataset rewritten in place: the directory on disk no longer matches
    // (the writer voided the header's directory address before its first
    // word).
    b.dir_flag[f] = vnf::kTrue;
  }
  const int32_t block = vnf::block_of(d);
  // A block is allocated when the first DEN it holds is stored.  A block that
  // already exists is reused: an earlier store into it may have failed after
  // the allocation, and the entry is then stored again.
  if (!vnf::block_exists(block, f)) {
    vnf::allocate_block(block, f, ier);
    if (*ier != 0) return;
  }
  vnf::DirEntry* e = vnf::directory_entry(f, d);
  e->length = *length;
  e->address = *address;
  e->type = *type;
  e->iatype = *iatype;
  // Old strings go: those of the entry being replaced, and any left by a
  // store that failed before.
  vnf::free_entry_texts(*e);
  if (!vnf::put_entry_text(*e, vnf::EntryText::kComment, fstr::view(comment, comment_len)))
    return (void)call.fail(3, f, "Error retrieving string from NAME SERVER");
  std::string_view label = fstr::trim_right(fstr::view(tlabel, tlabel_len));
  if (label.empty()) label = vnf::type_name(*type);
  if (!vnf::put_entry_text(*e, vnf::EntryText::kLabel, label)) {
    vnf::free_entry_texts(*e);
    return (void)call.fail(3, f, "Error retrieving string from NAME SERVER");
  }
  b.dataset_count[f] = std::max(count, d);
  b.current_den[f] = d + 1;
  if (changes_file && b.access[f] == vnf::kReadWrite) frame_what_follows(call, f, d);
}

}  // namespace

void add_found_entry(int32_t fid, int32_t type, int32_t iatype, int32_t length, int32_t address,
                     const char* tlabel, const char* comment, int32_t* ier, size_t tlabel_len,
                     size_t comment_len) {
  put_entry(&fid, &type, &iatype, &length, &address, tlabel, comment, ier, tlabel_len, comment_len,
            false);
}

}  // namespace vnf

TIVLO_API void vndput_(const int32_t* fid, const int32_t* type, const int32_t* iatype,
                       const int32_t* length, const int32_t* address, const char* tlabel,
                       const char* comment, int32_t* ier, size_t tlabel_len, size_t comment_len) {
  vnf::put_entry(fid, type, iatype, length, address, tlabel, comment, ier, tlabel_len, comment_len,
                 true);
}

TIVLO_API void vndget_(const int32_t* fid, const int32_t* den, int32_t* type, int32_t* iatype,
                       int32_t* length, int32_t* address, char* tlabel, char* comment, int32_t* ier,
                       size_t tlabel_len, size_t comment_len) {
  Call call("VNDGET", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  if (!vnf::valid_fid(f)) return (void)call.fail(1, f, "Illegal file ID (FID)");
  const vnf::VnBufm& b = vnf::vnbufm();
  if (b.access[f] == vnf::kClosed) return (void)call.fail(2, f, "File NOT open");
  const int32_t d = *den == -3 ? b.current_den[f] : *den;
  if (d <= 0 || d > b.dataset_count[f])
    return (void)call.fail(3, f, "Illegal Directory Entry # (DEN)");
  const vnf::DirEntry* e = vnf::directory_entry(f, d);
  if (e == nullptr) return (void)call.fail(4, f, "Error retrieving string from NAME SERVER");
  *type = e->type;
  *iatype = e->iatype;
  *length = e->length;
  *address = e->address;
  if (!vnf::get_entry_text(*e, vnf::EntryText::kComment, comment, comment_len) ||
      !vnf::get_entry_text(*e, vnf::EntryText::kLabel, tlabel, tlabel_len))
    return (void)call.fail(4, f, "Error retrieving string from NAME SERVER");
}

TIVLO_API void vnsdsp_(const int32_t* fid, const int32_t* den, int32_t* ier) {
  Call call("VNSDSP", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  if (!vnf::valid_fid(f)) return (void)call.fail(1, f, "Illegal File ID (FID)");
  vnf::VnBufm& b = vnf::vnbufm();
  if (b.access[f] == vnf::kClosed) return (void)call.fail(2, f, "File NOT Open");
  if (b.access[f] == vnf::kWrite) return (void)call.fail(3, f, "Unit in NOT in READ mode");
  const int32_t count = b.dataset_count[f];
  if (*den < 0 || *den > count + 1) return (void)call.fail(4, f, "Illegal directory entry (DEN)");
  if (*den != 0) b.current_den[f] = *den;

  const int32_t current = b.current_den[f];
  const int32_t n = std::min(current, count);
  int64_t target = vnf::kFirstDatasetAddress;
  if (n > 0) {
    const vnf::DirEntry* e = vnf::directory_entry(f, n);
    if (e == nullptr) return (void)call.fail(4, f, "Illegal directory entry (DEN)");
    target = e->address;
    if (current == count + 1) target += e->length;
  }
  // An entry read from a damaged file may point anywhere; an address that
  // does not fit a word address is refused by vnusek as beyond the file.
  const int32_t address = static_cast<int32_t>(std::clamp<int64_t>(
      target, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  vnusek_(&f, &address, ier);
}

#if !TIVLO_FIXED_DIR_POOL
TIVLO_API void vndabk_(const int32_t* fid, const int32_t* block, int32_t* ier) {
  Call call("VNDABK", ier);
  if (call.blocked()) return;
  vnf::DirectoryState& s = vnf::directory_state();
  if (!s.store_ready) {
    const int32_t files = vnf::kMaxFiles;
    const int32_t words = vnf::kBlockWords;
    if (dirblk_init_(&files, &words) != 0)
      return (void)call.fail(1, *fid, "Directory block initialization error");
    s.store_ready = true;
  }
  if (assign_dirblk_(block, fid) != 0)
    return (void)call.fail(2, *fid, "Directory block assignment error");
}

TIVLO_API void vndfbk_(const int32_t* fid, const int32_t* block, int32_t* ier) {
  Call call("VNDFBK", ier);
  if (call.blocked()) return;
  vnf::DirBlock* b = vnf::find_block(*block, *fid);
  if (free_dirblk_(block, fid) != 0)
    return (void)call.fail(1, *fid, "Error freeing Directory block");
  if (vnf::vnbufd().current == b) vnf::vnbufd().current = nullptr;
}
#endif

TIVLO_API int32_t dblkpr_(const int32_t* block, const int32_t* fid) {
  if (vnf::DirBlock* b = vnf::find_block(*block, *fid)) vnf::vnbufd().current = b;
  return 1;
}
