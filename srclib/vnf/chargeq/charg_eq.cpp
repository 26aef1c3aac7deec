// charg_eq: equilibrium fraction of one charge state of an ion beam as a
// function of energy, by linear interpolation between the rows of the
// species' table (chargeq_tables.cpp).
#include "srclib/vnf/chargeq/charg_eq.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "srclib/vnf/chargeq/chargeq_tables.h"
#include "stopping.h"

namespace tivlo::chargeq {
namespace {

inline constexpr int kMaxZ = 9;
inline constexpr int kMaxRows = 300;

struct Species {
  int rows;            // NION
  float step;          // DE, MeV per row
  const float* table;  // rows x (Z + 2) values
};

// Indexed by Z - 1; hydrogen, helium and beryllium have no table.
const std::array<Species, kMaxZ> kSpecies = {{
    {0, 0.0f, nullptr},
    {0, 0.0f, nullptr},
    {101, 0.1f, &kLithium[0][0]},
    {0, 0.0f, nullptr},
    {101, 0.2f, &kBoron[0][0]},
    {300, 0.1f, &kCarbon[0][0]},
    {300, 0.1f, &kNitrogen[0][0]},
    {300, 0.1f, &kOxygen[0][0]},
    {300, 30.0f / 299.0f, &kFluorine[0][0]},
}};

// Fraction column of the requested charge state, one value per row; refilled
// by every call.
struct ChargeEqWork {
  std::array<float, kMaxRows> fract{};
};
ChargeEqWork g_charge_eq_work;

constexpr int32_t kNoTable = -99;
constexpr int32_t kBadChargeState = -1;

}  // namespace

int32_t charg_eq(int32_t iz, int32_t iq, std::span<const float> e, std::span<float> f) {
  if (iz < 1 || iz > kMaxZ) return kNoTable;
  if (iq < 0 || iq > iz) return kBadChargeState;
  const Species& sp = kSpecies[static_cast<size_t>(iz - 1)];
  if (sp.rows == 0) return kNoTable;

  auto& fract = g_charge_eq_work.fract;
  const size_t width = static_cast<size_t>(iz) + 2;
  for (size_t r = 0; r < static_cast<size_t>(sp.rows); ++r)
    fract[r] = sp.table[r * width + 1 + static_cast<size_t>(iq)];

  const float last = static_cast<float>(sp.rows - 1);
  int32_t ier = 0;
  for (size_t j = 0; j < e.size(); ++j) {
    const float u = std::fabs(e[j]) / sp.step;
    if (std::isnan(u)) {  // no energy at all: no fraction either
      f[j] = -1.0f;
      ++ier;
    } else if (u > last) {
      if (iz >= 6) {
        f[j] = -1.0f;
        ++ier;
      } else {  // lithium and boron are fully stripped beyond their tables
        f[j] = iq == iz ? 1.0f : 0.0f;
      }
    } else {
      // Rows k and k +- 1 around u, 0-based here: row k is fract[k].
      const float kf = std::round(u);
      const size_t k = static_cast<size_t>(kf);
      if (kf < u) {
        f[j] = fract[k] + (fract[k + 1] - fract[k]) * (u - kf);
      } else if (kf > u) {
        f[j] = fract[k] + (fract[k - 1] - fract[k]) * (kf - u);
      } else {
        f[j] = fract[k];
      }
    }
  }
  return ier;
}

}  // namespace tivlo::chargeq

TIVLO_API void charg_eq_(const int32_t* iz, const int32_t* iq, const float* e, float* f,
                         const int32_t* n, int32_t* ier) {
  const size_t count = *n > 0 ? static_cast<size_t>(*n) : 0;
  *ier = tivlo::chargeq::charg_eq(*iz, *iq, {e, count}, {f, count});
}
