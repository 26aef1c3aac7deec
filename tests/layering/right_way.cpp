// Compiled with the file library's include roots: its own headers and the
// public ones below it are found.
#include "lib/vnf/state.h"
#include "platform/fio/units.h"
#include "vnf_layer.h"

int right_way_include_max_files = vnf::kMaxFiles;
