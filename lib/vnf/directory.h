// The in-memory directory of an open VNF file: entries in blocks of 50, kept
// by a block store, with their type labels and comments where that store
// keeps them.  Internal to the file library; the exported routines are
// declared in include/vnf_dir.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/vnf/state.h"

namespace vnf {

inline constexpr int kEntriesPerBlock = 50;
inline constexpr int kEntryWords = 6;
inline constexpr int kBlockWords = kEntriesPerBlock * kEntryWords;  // 300
inline constexpr int kTlabelLen = 16;
inline constexpr int kCommentLen = 64;
inline constexpr int kFirstDatasetAddress = 16;

// One directory entry: six 32-bit words in this order.
struct DirEntry {
  int32_t length;   // dataset length in words, framing word to last word
  int32_t address;  // word address of the dataset's framing word
  int32_t type;
  int32_t iatype;
  int32_t tlabel;   // name-server handle, 0 when none (unused by the pool)
  int32_t comment;  // name-server handle, 0 when none (unused by the pool)
};

// Block k of a file holds DENs 50k + 1 .. 50k + 50.
struct DirBlock {
  std::array<DirEntry, kEntriesPerBlock> entries;
};
static_assert(sizeof(DirEntry) == kEntryWords * sizeof(int32_t));
static_assert(sizeof(DirBlock) == kBlockWords * sizeof(int32_t));

inline int32_t block_of(int32_t den) {
  return (den - 1) / kEntriesPerBlock;
}
inline int32_t slot_of(int32_t den) {
  return (den - 1) % kEntriesPerBlock + 1;
}

// ---- The block store behind the directory --------------------------------
// Two stores can keep the blocks, chosen when the library is built: the
// growing store (dirblk.cpp: per FID, blocks allocated on demand, texts in
// the name server) and the fixed pool (dirpool.cpp, TIVLO_FIXED_DIR_POOL:
// 200 blocks shared by all files, texts held inline).  Both write the same
// files.  The directory reaches its store only through these.

// Block `block` (0-based) of the file; null when it is not allocated.
DirBlock* find_block(int32_t block, int32_t fid);
// Allocates block `block` of the file, zero-filled; a failure is reported by
// VNDABK through *ier.
void allocate_block(int32_t block, int32_t fid, int32_t* ier);
// Frees it; a failure is reported by VNDFBK through *ier.
void free_block(int32_t block, int32_t fid, int32_t* ier);
// One past the highest block index the file may hold at the moment.
int32_t block_limit(int fid);

enum class EntryText { kLabel, kComment };
inline constexpr size_t text_length(EntryText t) {
  return t == EntryText::kLabel ? kTlabelLen : kCommentLen;
}
// Stores text as the entry's label or comment (without trailing blanks; the
// pool keeps the first 16 or 64 characters).  False when it cannot be stored.
bool put_entry_text(DirEntry& e, EntryText which, std::string_view text);
// The entry's label or comment, cut or blank-padded to len (blank when none
// is stored).  False when it cannot be had.
bool get_entry_text(const DirEntry& e, EntryText which, char* out, size_t len);
// Whether the entry holds a label or comment at all (the growing store's
// entries hold none after a store that failed; the pool's always do).
bool has_entry_text(const DirEntry& e, EntryText which);
// Releases both texts; false when the store refused one (both are tried).
bool free_entry_texts(DirEntry& e);

// ---- The directory -----------------------------------------------------------

// The entry of DEN den (>= 1) of an open file, with its block made current
// (vnbufd); null when the block is not allocated.
DirEntry* directory_entry(int fid, int32_t den);

enum class ReleaseResult { kOk, kStringNotFreed, kBlockNotFreed };

// Frees every string and every block the file's directory holds (also blocks
// allocated beyond the dataset count by a store that failed half-way) and
// sets the dataset count to 0.  A failure does not stop the release: the
// first one is the result.  kStringNotFreed is left to the caller to report;
// kBlockNotFreed has been reported by VNDFBK, through *ier when it was 0.
ReleaseResult release_directory(int fid, int32_t* ier);

// vndput for a dataset the open, the scan or the repair finds in the file:
// the entry is stored at the current DEN as vndput stores it, but the
// directory on disk is not marked stale (the dataset is already there).
void add_found_entry(int32_t fid, int32_t type, int32_t iatype, int32_t length, int32_t address,
                     const char* tlabel, const char* comment, int32_t* ier, size_t tlabel_len,
                     size_t comment_len);

// Removes entries first .. first + n - 1; the later ones move up by n and
// the dataset count drops by n.  False when a text could not be moved.
bool remove_entries(int fid, int32_t first, int32_t n);

// In a READ/WRITE file, frames with a skip marker the words a dataset being
// written at the current DEN over [start, end) leaves between its end and
// the next dataset it does not write over (or the end of data).  Called
// before the dataset's length is back-filled, so that no length reaches the
// disk before the framing of the words after it.
void frame_gap_after(int32_t fid, int32_t start, int32_t end, int32_t* ier);

// Drops the file's last entry: frees its strings and lowers the dataset
// count by one.
void drop_last_entry(int fid);

}  // namespace vnf
