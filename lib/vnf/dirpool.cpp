// Directory layer, beside the dataset framing (not above it): the block store of
// the fixed-pool builds, in place of dirblk.cpp.
//
// The fixed directory pool of builds with TIVLO_FIXED_DIR_POOL: one pool of
// 200 directory blocks of 50 entries, shared by every open file, handed out
// by vndabk and taken back by vndfbk.  The entries' type labels and comments
// live inline beside the pool (state block vnbfdc), not in the name server.
// The in-memory directory (directory.cpp) reaches the pool through the store
// functions of lib/vnf/directory.h; each file's list of the pool blocks it holds
// is kept here.  Nothing below this layer is called.

#include "tivlo_traits.h"

#if TIVLO_FIXED_DIR_POOL

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "lib/vnf/directory.h"
#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "vnf_dir.h"

namespace vnf {
namespace {

constexpr int32_t kPoolBlocks = 200;
constexpr size_t kPoolEntries = size_t{kPoolBlocks} * kEntriesPerBlock;

// The pool's blocks, which are in use, and per file the pool block (1..200,
// 0 for none) behind each of its block indices.
struct DirPool {
  std::array<DirBlock, kPoolBlocks> blocks{};
  std::array<bool, kPoolBlocks> in_use{};
  PerFid<std::array<int32_t, kPoolBlocks>> of_file{};
};

// vnbfdc: the texts of every entry of the pool, in pool order.
struct VnBfdc {
  std::array<std::array<char, kTlabelLen>, kPoolEntries> tlabel;
  std::array<std::array<char, kCommentLen>, kPoolEntries> comment;
  VnBfdc() {
    for (auto& l : tlabel) l.fill(' ');
    for (auto& c : comment) c.fill(' ');
  }
};

DirPool& pool() {
  static DirPool p;
  return p;
}

VnBfdc& vnbfdc() {
  static VnBfdc t;
  return t;
}

// Position of an entry in the pool, which says where its texts are.
size_t pool_index(const DirEntry& e) {
  const auto first = reinterpret_cast<uintptr_t>(pool().blocks.data());
  return (reinterpret_cast<uintptr_t>(&e) - first) / sizeof(DirEntry);
}

char* text_of(const DirEntry& e, EntryText which) {
  const size_t i = pool_index(e);
  return which == EntryText::kLabel ? vnbfdc().tlabel[i].data() : vnbfdc().comment[i].data();
}

bool valid_block_index(int32_t block) {
  return block >= 0 && block < kPoolBlocks;
}

}  // namespace

DirBlock* find_block(int32_t block, int32_t fid) {
  if (!valid_fid(fid) || !valid_block_index(block)) return nullptr;
  const int32_t n = pool().of_file[fid][static_cast<size_t>(block)];
  return n == 0 ? nullptr : &pool().blocks[static_cast<size_t>(n - 1)];
}

void allocate_block(int32_t block, int32_t fid, int32_t* ier) {
  if (!valid_fid(fid) || !valid_block_index(block)) {
    // A file cannot hold more blocks than the pool has.
    Call call("VNDABK", ier);
    if (!call.blocked()) call.fail(1, 0, "Free directory-block list has been exhausted");
    return;
  }
  int32_t n = 0;
  vndabk_(&n, ier);
  if (*ier == 0) pool().of_file[fid][static_cast<size_t>(block)] = n;
}

void free_block(int32_t block, int32_t fid, int32_t* ier) {
  if (!valid_fid(fid) || !valid_block_index(block)) return;
  int32_t& n = pool().of_file[fid][static_cast<size_t>(block)];
  vndfbk_(&n, ier);
  if (*ier == 0) n = 0;
}

int32_t block_limit(int /*fid*/) {
  return kPoolBlocks;
}

bool put_entry_text(DirEntry& e, EntryText which, std::string_view text) {
  fstr::store(text_of(e, which), text_length(which), fstr::trim_right(text));
  return true;
}

bool has_entry_text(const DirEntry& /*e*/, EntryText /*which*/) {
  return true;
}

bool get_entry_text(const DirEntry& e, EntryText which, char* out, size_t len) {
  fstr::store(out, len, std::string_view(text_of(e, which), text_length(which)));
  return true;
}

bool free_entry_texts(DirEntry& e) {
  std::fill_n(text_of(e, EntryText::kLabel), kTlabelLen, ' ');
  std::fill_n(text_of(e, EntryText::kComment), kCommentLen, ' ');
  return true;
}

}  // namespace vnf

using vnf::Call;

TIVLO_API void vndabk_(int32_t* block, int32_t* ier) {
  Call call("VNDABK", ier);
  if (call.blocked()) return;
  vnf::DirPool& p = vnf::pool();
  const auto slot = std::find(p.in_use.begin(), p.in_use.end(), false);
  if (slot == p.in_use.end())
    return (void)call.fail(1, 0, "Free directory-block list has been exhausted");
  const auto i = static_cast<size_t>(slot - p.in_use.begin());
  *slot = true;
  p.blocks[i] = vnf::DirBlock{};
  for (vnf::DirEntry& e : p.blocks[i].entries) vnf::free_entry_texts(e);
  *block = static_cast<int32_t>(i) + 1;
}

TIVLO_API void vndfbk_(const int32_t* block, int32_t* ier) {
  Call call("VNDFBK", ier);
  if (call.blocked()) return;
  if (*block < 1 || *block > vnf::kPoolBlocks)
    return (void)call.fail(1, 0, "Illegal directory-block pointer");
  const auto i = static_cast<size_t>(*block - 1);
  vnf::DirPool& p = vnf::pool();
  if (!p.in_use[i])
    return (void)call.fail(2, 0, "Attempt to free an unallocated directory-block pointer");
  p.in_use[i] = false;
  if (vnf::vnbufd().current == &p.blocks[i]) vnf::vnbufd().current = nullptr;
}

#endif
