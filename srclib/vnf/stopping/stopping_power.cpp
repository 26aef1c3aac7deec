// Stopping power of an ion in an element or a compound: the coefficient set
// built once per call (coef_az, coef_ch), the Andersen-Ziegler hydrogen
// stopping in elements (dedx_az) and the compound fit (dedx_ch), and the
// effective-charge factor of heavier ions (ionstop).
//
// Coefficient set, 20 entries (1-based as documented, 0-based in the code):
//   element:  1 N*a1, 2 N*a2, 3 N*a3, 4 a4, 5 a5, 6 N*a6, 7 a7, 8..12 a8..a12
//   compound: 1 T0, 2 T1^T3, 3 T3*T2, 4 T3, 5 T4^T3, 6 T3*T5, 7 T6, 8 T0*T7
//   both:     16 the low-energy coefficient k of S = k sqrt(E'), 17 density
// N is the atom density in 10^22 atoms/cm3, so N times a coefficient in
// eV/(10^15 atoms/cm2) gives keV per micrometre.
#include <algorithm>
#include <cmath>

#include "platform/fio/format.h"
#include "platform/fio/units.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace tivlo::stopping {
namespace {

// Avogadro's number and Loschmidt's number in units of 10^22.
constexpr float kAvogadro = 60.23f;
constexpr float kLoschmidt = 0.0026868f;
constexpr float kAtmosphereTorr = 760.0f;
// 1 / (proton rest energy in keV per amu), for the relativistic factor.
constexpr float kInverseRestEnergy = 1.06587083e-6f;
constexpr float kNoStopping = 1.0e-4f;
constexpr float kBetheLimit = 1000.0f;

}  // namespace

void build_element_coef(int z, float mass, float& press, Coef& c) {
  c.fill(0.0f);
  if (z < 1 || z > kElementCount) return;
  float n;
  if (is_gas(z)) {
    const float molecules = is_diatomic(z) ? 2.0f : 1.0f;
    if (press == 0.0f) press = kAtmosphereTorr;
    n = molecules * kLoschmidt * (1.0f / kAtmosphereTorr) * press;
  } else {
    n = element(z).density * kAvogadro / mass;
  }
  const HydrogenCoefficients& a = hydrogen_coefficients(z);
  c[0] = n * a[0];
  c[1] = n * a[1];
  c[2] = n * a[2];
  c[3] = a[3];
  c[4] = a[4];
  c[5] = n * a[5];
  for (int i = 6; i < 12; ++i) c[static_cast<size_t>(i)] = a[static_cast<size_t>(i)];
  c[15] = c[0];
  c[16] = element(z).density;
}

void build_compound_coef(int number, Coef& c) {
  c.fill(0.0f);
  if (number < kFirstCompound || number > kLastCompound) {
    fio::write_line(fio::kStdOut,
                    ftn::ListLine().str(" Bad parameter in call to coef_ch =").i(number).text());
    return;
  }
  const Compound& m = compound(number);
  const auto& t = m.t;
  c[0] = t[0];
  c[1] = std::pow(t[1], t[3]);
  c[2] = t[3] * t[2];
  c[3] = t[3];
  c[4] = std::pow(t[4], t[3]);
  c[5] = t[3] * t[5];
  c[6] = t[6];
  c[7] = t[0] * t[7];
  c[15] = c[7];
  c[16] = m.density;
}

float dedx_element(float e, float log_e, const float* c) {
  if (!std::isfinite(e)) return 0.0f;
  if (e >= kBetheLimit) {
    const float g = e * kInverseRestEnergy + 1.0f;
    const float g2 = g * g;
    const float beta2 = (g2 - 1.0f) / g2;
    const float l = log_e;
    const float shell = c[7] + l * (c[8] + l * (c[9] + l * (c[10] + l * c[11])));
    return (std::log(c[6] * beta2 * g2) - beta2 - shell) * c[5] / beta2;
  }
  if (e >= kLowEnergyLimit) {
    const float slow = c[1] * std::pow(e, 0.45f);
    // Every a4 and a5 of the table is positive, so the argument exceeds 1.
    const float arg = 1.0f + c[3] / e + c[4] * e;
    const float shigh = std::log(arg) * c[2] / e;
    return slow * shigh / (slow + shigh);
  }
  return c[0] * std::sqrt(e);
}

float dedx_compound(float e, const float* c) {
  if (e >= kLowEnergyLimit) {
    return c[0] * std::pow(c[1] * std::pow(e, c[2]) + c[4] * std::pow(e, c[5]), c[6]);
  }
  return c[7] * std::sqrt(e);
}

float effective_charge(float zion, float zmean, float e, float log_e) {
  float q;
  if (zion == 1.0f) return 1.0f;
  if (zion == 2.0f || zion == 3.0f) {
    const float d = 7.6f - log_e;
    const float g = 1.0f + (0.007f + 0.00005f * zmean) * std::exp(-(d * d));
    if (zion == 2.0f) {
      const float l = log_e;
      const float l2 = l * l;
      const float l4 = l2 * l2;
      const float a =
          0.7446f + 0.1429f * l + 0.01562f * l2 - 0.00267f * l2 * l + 1.325e-6f * l4 * l4;
      q = (1.0f - std::exp(-a)) * g;
    } else {
      const float b = 0.7138f + 0.002797f * e + 1.348e-6f * e * e;
      q = (1.0f - std::exp(-b)) * g;
    }
  } else {
    const float y = 0.1772f * std::sqrt(e) / std::pow(zion, 0.666666f);
    const float w = y + 0.0378f * std::sin(1.570796f * y);
    q = 1.0f - (1.034f - 0.1777f * std::exp(-0.08114f * zion)) * std::exp(-w);
  }
  return q * zion;
}

float effective_charge_factor(float zion, float zmean, float e, float log_e) {
  if (zion == 1.0f) return 1.0f;
  const float qz = effective_charge(zion, zmean, e, log_e);
  return qz * qz;
}

float lowest_usable_energy(const Medium& m) {
  const float sv = m.stopping(kVMean);
  if (!(std::isfinite(sv) && sv > 0.0f)) return INFINITY;
  // Protons need no factor; the helium and lithium charges are positive at
  // every energy.
  if (!(m.zion > 1.05f) || m.zion == 2.0f || m.zion == 3.0f) return 0.0f;
  auto charge = [&m](float e) { return effective_charge(m.zion, m.zmean, e, 0.0f); };
  if (charge(kVMean) > 0.0f) return 0.0f;
  // The heavy-ion charge grows with the energy; find where it reaches 1.
  float lo = kVMean;
  float hi = 1.0e8f;
  if (!(charge(hi) >= 1.0f)) return INFINITY;
  for (int i = 0; i < 64 && hi - lo > 1.0e-4f * hi; ++i) {
    const float mid = std::sqrt(lo * hi);
    if (charge(mid) < 1.0f) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return std::max(hi, kLowEnergyLimit);
}

float Medium::stopping(float e) const {
  if (!(e > kNoStopping)) return 0.0f;
  bool have_log = false;
  float log_e = 0.0f;
  float s;
  if (z > kElementCount) {
    s = dedx_compound(e, coef);
  } else {
    if (e >= kBetheLimit) {
      log_e = std::log(e);
      have_log = true;
    }
    s = dedx_element(e, log_e, coef);
  }
  if (!(zion > 1.05f)) return s;
  // At and below the boundary of the low-energy law the factor is the one at
  // vmean, so that S stays k sqrt(E') there.
  float at = e;
  if (!(e > kLowEnergyLimit)) {
    at = kVMean;
    have_log = false;
  }
  if ((zion == 2.0f || zion == 3.0f) && !have_log) log_e = std::log(at);
  return s * effective_charge_factor(zion, zmean, at, log_e);
}

}  // namespace tivlo::stopping

using tivlo::stopping::Coef;

TIVLO_API void coef_az_(const int32_t* z, const float* mass, float* press, float* coef) {
  Coef c;
  tivlo::stopping::build_element_coef(*z, *mass, *press, c);
  std::copy(c.begin(), c.end(), coef);
}

TIVLO_API void coef_ch_(const int32_t* z, float* coef) {
  Coef c;
  tivlo::stopping::build_compound_coef(*z, c);
  std::copy(c.begin(), c.end(), coef);
}

TIVLO_API void stopping_(const float* e, float* s, const float* coef, const float* zion,
                         const float* zmean, const int32_t* z) {
  const tivlo::stopping::Medium medium{coef, *zion, *zmean, *z};
  *s = medium.stopping(*e);
}

TIVLO_API void dedx_az_(const float* e, const float* alog_e, float* s, const float* coef) {
  // The logarithm is read only where the Bethe formula needs it.
  const float log_e = (std::isfinite(*e) && *e >= 1000.0f) ? *alog_e : 0.0f;
  *s = tivlo::stopping::dedx_element(*e, log_e, coef);
}

TIVLO_API void dedx_ch_(const float* e, float* s, const float* coef) {
  *s = tivlo::stopping::dedx_compound(*e, coef);
}

TIVLO_API void ionstop_(float* factor, const float* zion, const float* zmean, const float* e,
                        const float* alog_e) {
  const float z = *zion;
  const float log_e = (z == 2.0f || z == 3.0f) ? *alog_e : 0.0f;
  *factor = tivlo::stopping::effective_charge_factor(z, *zmean, *e, log_e);
}
