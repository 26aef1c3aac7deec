// Process-wide blocks of the ZUNDA simulation: the loss lengths shared with
// currents and the run state of the line's two ends.  Both start from the
// values below and every run of zunda sets them afresh, so nothing carries
// over from one call to the next.
#include "srclib/vnf/zunda/zunda_line.h"

namespace zunda {
namespace {

LossLength g_losslength;
RunState g_run_state;

}  // namespace

LossLength& losslength() {
  return g_losslength;
}
RunState& run_state() {
  return g_run_state;
}

}  // namespace zunda
