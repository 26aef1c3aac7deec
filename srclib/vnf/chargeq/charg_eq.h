// Equilibrium charge-state fractions (charg_eq); see include/stopping.h for
// the statuses.
#pragma once

#include <cstdint>
#include <span>

namespace tivlo::chargeq {

// Fractions of charge state iq of ion iz at the energies e (MeV, sign
// ignored) into f; returns the status ier.  f is untouched for -1 and -99.
int32_t charg_eq(int32_t iz, int32_t iq, std::span<const float> e, std::span<float> f);

}  // namespace tivlo::chargeq
