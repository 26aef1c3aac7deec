// The file library's state blocks for an IDL layer built without its own
// file library: the blocks are the ones of the libtivlo loaded before it
// (lib/vnf/shared_state.cpp).  Empty in a library that carries the file
// library itself.  The state queries come from lib/vnf/state_queries.cpp,
// compiled in beside this file.  The error display is libtivlo's too:
// libtivlo installs its own when it loads, so this library carries no
// error_display.cpp.
#ifdef TIVLO_STATE_FROM_LIBTIVLO
#include "vnf_layer.h"

extern "C" void* vnbufm_();
extern "C" void* vnerrc_();
extern "C" void* vnerrs_();
extern "C" void* vnfilc_();

namespace vnf {

VnBufm& vnbufm() {
  return *static_cast<VnBufm*>(vnbufm_());
}
VnErrc& vnerrc() {
  return *static_cast<VnErrc*>(vnerrc_());
}
VnErrs& vnerrs() {
  return *static_cast<VnErrs*>(vnerrs_());
}
VnFilc& vnfilc() {
  return *static_cast<VnFilc*>(vnfilc_());
}

}  // namespace vnf
#endif
