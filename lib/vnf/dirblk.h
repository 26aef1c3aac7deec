// The directory-block store: per FID, a growing array of pointers to blocks
// of words.  Internal to the file library; the exported routines are declared
// in include/vnf_dir.h.
#pragma once

#include <cstdint>

namespace vnf {

// Number of block slots the FID's pointer array holds (0 before the store is
// set up, or for a FID outside the store).
int32_t dirblk_capacity(int fid);

}  // namespace vnf
