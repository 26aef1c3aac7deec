// Layer: the base of the file library, beside state.cpp.
//
// The queries of the state that the IDL layer makes through vnf_layer.h.
// They read the state blocks only through their accessors, so a library
// that takes the blocks from a libtivlo loaded before it (tivlo_pdb_lnx32)
// compiles this file too and needs no copy of its own.
#include "lib/vnf/state.h"

namespace vnf {

int32_t verbose_unit() {
  return vnerrs().verbose_unit;
}
int32_t debug_unit() {
  return vnerrs().debug_unit;
}
bool file_closed(int fid) {
  return vnbufm().access[fid] == kClosed;
}

}  // namespace vnf
