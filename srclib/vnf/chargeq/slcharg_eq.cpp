// IDL entry point of charg_eq: its six arguments, passed unchanged.
#include "srclib/vnf/typed_entry.h"
#include "stopping.h"

namespace {

constexpr tivlo::typed::SlotMap kChargEq[] = {
    {tivlo::Entry::slcharg_eq, 6, tivlo::typed::worker<&charg_eq_>(), tivlo::typed::Flow::In}};
static_assert(tivlo::typed::well_formed(kChargEq));

}  // namespace

IDL_ENTRY(slcharg_eq) {
  tivlo::typed::run_entry(kChargEq, tivlo::Entry::slcharg_eq, argc, argv);
}
