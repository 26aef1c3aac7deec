// The file library's error lines, shown through the IDL layer's message
// channel: installed once when the library is loaded.
#include <string_view>

#include "srclib/vnf/idl_frame.h"
#include "vnf_layer.h"

namespace tivlo {
namespace {

void show_error_line(std::string_view line) {
  idl_write(line, 0);
}

[[maybe_unused]] const bool g_display_installed = (vnf::set_error_display(&show_error_line), true);

}  // namespace
}  // namespace tivlo
