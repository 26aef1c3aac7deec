// Start of the IDL layer: clears the user file table and switches the file
// library's verbose output on.
#include "platform/fio/format.h"
#include "platform/fio/units.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/vnf_data.h"
#include "vnf_state.h"

namespace tivlo {

VnfData& vnf_data() {
  static VnfData data;
  return data;
}

}  // namespace tivlo

// IDL calls it through its external call (the count and vector are not
// used); Fortran and C callers call it without arguments.
static void vnf_init_body() {
  auto& d = tivlo::vnf_data();
  d.ufid.fill(0);
  for (auto& n : d.name.v) n.fill(' ');
  tivlo::idl_write(
      "VNF_INIT: VNF initiated with maximum of " + ftn::I(vnf::kMaxFiles, 2) + " files.", 1);

  int32_t ier = 0, first = 8, last = 99;
  const int32_t unit = vng1lu_(&first, &last, &ier);
  if (ier != 0 || unit < 0) {
    tivlo::idl_write("VNF_INIT: Unable to find a valid unit", 1);
    tivlo::idl_write("            VNF Verbose Mode Not Set", 0);
    return;
  }
  if (fio::open_text(unit, "", fio::OpenStatus::Scratch) != fio::kOpenOk) {
    tivlo::idl_write("VNF_INIT: Unable to open scratch file", 1);
    tivlo::idl_write("            VNF Verbose Mode Not Set", 0);
    return;
  }
  vnsvrb_(&unit, &ier);
  // The verbose unit only switches output on; the reporter writes to IDL,
  // so the scratch file can go at once.
  fio::close(unit);
  tivlo::idl_write("VNF Verbose Mode Set", 1);
}

TIVLO_API void vnf_init_(int /*argc*/, void** /*argv*/) {
  tivlo::no_throw(nullptr, [] { vnf_init_body(); });
}
