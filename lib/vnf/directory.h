// The in-memory directory of an open VNF file: entries in blocks of 50, one
// block store per FID, strings in the name server.  Internal to the file
// library; the exported routines are declared in include/vnf_dir.h.
#pragma once

#include <array>
#include <cstdint>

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
  int32_t tlabel;   // name-server handle, 0 when none
  int32_t comment;  // name-server handle, 0 when none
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

// The entry of DEN den (>= 1) of an open file, with its block made current
// (vnbufd); null when the block is not allocated.
DirEntry* directory_entry(int fid, int32_t den);

enum class ReleaseResult { kOk, kStringNotFreed, kBlockNotFreed };

// Frees every string and every block the file's directory holds (also blocks
// allocated beyond the dataset count by a store that failed half-way) and
// sets the dataset count to 0.  Stops at the first failure: kStringNotFreed
// is left to the caller to report; kBlockNotFreed has been reported by
// VNDFBK through *ier.
ReleaseResult release_directory(int fid, int32_t* ier);

// Drops the file's last entry: frees its strings and lowers the dataset
// count by one.
void drop_last_entry(int fid);

}  // namespace vnf
