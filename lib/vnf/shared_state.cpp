// Layer: the base of the file library, beside state.cpp; calls its accessors only.
//
// The state blocks of the file library by name, as a Fortran library shows
// its common blocks: a library loaded after this one that carries the IDL
// layer but takes the file library from here (srclib/vnf/state_client.cpp)
// reaches the same blocks through them.
#include "lib/vnf/state.h"
#include "tivlo_export.h"

TIVLO_API void* vnbufm_() {
  return &vnf::vnbufm();
}
TIVLO_API void* vnerrc_() {
  return &vnf::vnerrc();
}
TIVLO_API void* vnerrs_() {
  return &vnf::vnerrs();
}
TIVLO_API void* vnfilc_() {
  return &vnf::vnfilc();
}
