// Compiled with the include roots of a layer above the file library: the
// library's internal state header is not found, so the include fails the
// build.  Only the file library's own sources read the state blocks.
#include "lib/vnf/state.h"

int file_library_internal_max_files = vnf::kMaxFiles;
