// Compiled with the file library's include roots: a header of the IDL frame,
// a layer above the library, is not found, so the include fails the build.
#include "srclib/vnf/idl_frame.h"

int wrong_way_include_entries = static_cast<int>(tivlo::Entry::vnf_slopen);
