// The solver's process-wide state blocks, in one place.  Every call of p2d
// overwrites what it uses, so nothing carries over between solves.
#include "lib/p2d/solver.h"

namespace p2d {

SolverState& solver_state() {
  static SolverState state;
  return state;
}

}  // namespace p2d
