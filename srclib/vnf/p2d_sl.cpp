// IDL entry point of the field solver: checks the argument count and hands
// the 39 variables to p2d unchanged.
#include "p2d.h"
#include "srclib/vnf/typed_entry.h"

namespace {

using namespace tivlo::typed;

constexpr SlotMap kSolver[] = {{tivlo::Entry::p2d_sl, 39, worker<&p2d_>(), Flow::In}};
static_assert(well_formed(kSolver));

}  // namespace

IDL_ENTRY(p2d_sl) {
  run_entry(kSolver, tivlo::Entry::p2d_sl, argc, argv);
}
