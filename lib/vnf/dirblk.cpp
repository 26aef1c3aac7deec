// Directory layer, beside the dataset framing (not above it): the block store.
//
// Directory-block store: zero-filled blocks of words, addressed by (block
// index, FID).  Each FID has its own array of block pointers, which grows 20
// blocks at a time and is never shrunk, so a capacity reached for a FID stays
// for later files on the same FID.  The store knows nothing of what the
// blocks hold; the in-memory directory (directory.cpp) lays its entries over
// them.

#include "lib/vnf/dirblk.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/vnf/directory.h"
#include "tivlo_traits.h"
#include "vnf_dir.h"

// Builds with a fixed directory pool keep their blocks in dirpool.cpp.
#if !TIVLO_FIXED_DIR_POOL

namespace vnf {
namespace {

struct FreeWords {
  void operator()(int32_t* p) const { std::free(p); }
};
using BlockPtr = std::unique_ptr<int32_t, FreeWords>;

constexpr int64_t kCapacityStep = 20;

// The store's state.  The capacity of a FID's pointer array (max_by_file) is
// the size of its vector.
struct DirBlkStore {
  bool ready = false;
  int32_t mxfils = 0;   // number of files
  int32_t db_size = 0;  // words per block
  std::vector<std::vector<BlockPtr>> db_by_file;
};

DirBlkStore& store() {
  static DirBlkStore s;
  return s;
}

std::vector<BlockPtr>* pointers_of(int32_t fid) {
  DirBlkStore& s = store();
  if (!s.ready || fid < 1 || fid > s.mxfils) return nullptr;
  return &s.db_by_file[static_cast<size_t>(fid - 1)];
}

BlockPtr* slot_of_block(int32_t block, int32_t fid) {
  std::vector<BlockPtr>* p = pointers_of(fid);
  if (p == nullptr || block < 0 || static_cast<size_t>(block) >= p->size()) return nullptr;
  return &(*p)[static_cast<size_t>(block)];
}

}  // namespace

int32_t dirblk_capacity(int fid) {
  const std::vector<BlockPtr>* p = pointers_of(fid);
  return p == nullptr ? 0 : static_cast<int32_t>(p->size());
}

}  // namespace vnf

using vnf::BlockPtr;

TIVLO_API int32_t dirblk_init_(const int32_t* nfiles, const int32_t* words) {
  vnf::DirBlkStore& s = vnf::store();
  if (s.ready) return 0;  // set up once per process; later calls keep it
  if (*nfiles < 1 || *words < 1) return 1;
  try {
    s.db_by_file.resize(static_cast<size_t>(*nfiles));
  } catch (...) {
    return 1;
  }
  s.mxfils = *nfiles;
  s.db_size = *words;
  s.ready = true;
  return 0;
}

TIVLO_API int32_t assign_dirblk_(const int32_t* block, const int32_t* fid) {
  std::vector<BlockPtr>* p = vnf::pointers_of(*fid);
  if (p == nullptr || *block < 0) return 2;
  if (static_cast<size_t>(*block) >= p->size()) {
    int64_t capacity = static_cast<int64_t>(p->size());
    while (capacity <= *block) capacity += vnf::kCapacityStep;
    try {
      // The pointer array's storage grows geometrically beneath its visible
      // steps of 20, so that a file of many blocks does not move every
      // pointer each time.  Unchanged on failure.
      const auto n = static_cast<size_t>(capacity);
      if (p->capacity() < n) p->reserve(std::max(n, 2 * p->capacity()));
      p->resize(n);
    } catch (...) {
      return 2;
    }
  }
  BlockPtr& slot = (*p)[static_cast<size_t>(*block)];
  if (slot) return 1;
  // Never smaller than a directory block, so the directory's view of a block
  // stays inside it whatever size the store was set up with.
  const size_t words = static_cast<size_t>(std::max(vnf::store().db_size, vnf::kBlockWords));
  slot.reset(static_cast<int32_t*>(std::calloc(words, sizeof(int32_t))));
  return slot ? 0 : 2;
}

TIVLO_API int32_t get_dirblk_(const int32_t* block, const int32_t* fid, int32_t** pointer) {
  BlockPtr* slot = vnf::slot_of_block(*block, *fid);
  if (slot == nullptr || !*slot) return 1;
  *pointer = slot->get();
  return 0;
}

TIVLO_API int32_t free_dirblk_(const int32_t* block, const int32_t* fid) {
  BlockPtr* slot = vnf::slot_of_block(*block, *fid);
  if (slot == nullptr || !*slot) return 1;
  slot->reset();
  return 0;
}
#endif
