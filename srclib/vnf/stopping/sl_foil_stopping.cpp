// IDL entry point of foil_stopping: 13 arguments, the names handed back to
// IDL byte arrays of the caller's byte count.
#include <array>

#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

IDL_ENTRY(sl_foil_stopping) {
  if (!tivlo::check_argc(tivlo::Entry::sl_foil_stopping, argc)) return;
  constexpr size_t kName = tivlo::stopping::kNameLength;
  // Blank for every call, so a refused material or ion hands back blanks
  // rather than the names of an earlier call.
  std::array<char, kName> ion_name;
  std::array<char, kName> foil_name;
  ion_name.fill(' ');
  foil_name.fill(' ');
  foil_stopping_(tivlo::arg<float>(argv, 0), tivlo::arg<float>(argv, 1), tivlo::arg<float>(argv, 2),
                 tivlo::arg<float>(argv, 3), tivlo::arg<const int32_t>(argv, 4),
                 tivlo::arg<float>(argv, 5), tivlo::arg<const int32_t>(argv, 6),
                 tivlo::arg<const int32_t>(argv, 7), tivlo::arg<float>(argv, 8), ion_name.data(),
                 foil_name.data(), tivlo::arg<int32_t>(argv, 11), kName, kName);
  auto* length = tivlo::arg<int32_t>(argv, 12);
  tivlo::char2byt(argv[9], length, ion_name.data(), kName);
  tivlo::char2byt(argv[10], length, foil_name.data(), kName);
}
