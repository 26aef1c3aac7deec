// Equilibrium charge-state tables, one per ion species.  Row r (from 0) is
// the energy r x DE of its species: the stored energy in MeV (for reference
// only), then the fractions of the charge states q = 0 .. Z.
#pragma once

namespace tivlo::chargeq {

extern const float kLithium[101][5];
extern const float kBoron[101][7];
extern const float kCarbon[300][8];
extern const float kNitrogen[300][9];
extern const float kOxygen[300][10];
extern const float kFluorine[300][11];

}  // namespace tivlo::chargeq
