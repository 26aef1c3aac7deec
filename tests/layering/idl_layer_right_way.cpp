// Compiled with the IDL layer's include roots: the file library's public
// headers and the layer's own are found.
#include "srclib/vnf/file_table.h"
#include "vnf_files.h"
#include "vnf_layer.h"

int idl_layer_right_way_max_files = vnf::kMaxFiles;
