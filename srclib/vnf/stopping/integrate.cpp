// Path integration for ion stopping: rkfde integrates dx/de = 1/S(e) over
// energy (thickness from two energies), rkfdx integrates de/dt = S(e) over
// the path (one energy from the other and the thickness), and calcstop
// solves the part of the path below 10 keV/amu in closed form, where
// S = k sqrt(e) with k = S(vmean) / sqrt(vmean).
//
// Both integrators are adaptive Runge-Kutta-Fehlberg 4(5) with the step
// control of the RKF45 code; the step h is kept by the caller between calls
// and set to 0 for a new point, which asks for a first-step estimate.
#include <algorithm>
#include <cmath>

#include "srclib/vnf/stopping/fehlberg.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace tivlo::stopping {
namespace {

constexpr float kRelTol = 2.0e-5f;
constexpr float kAbsTolPath = 0.005f;        // rkfde, micrometres per amu
constexpr float kAbsTolEnergy = 0.001f;      // rkfdx, keV per amu
constexpr float kMinStep = 3.0994415e-6f;    // 26 x 2^-23, relative
constexpr float kProbe = 0.0025328898f;      // (2^-23)^(3/8), first-step probe
constexpr float kBig = 1.3043818e19f;        // 2^63.5, curvature cap of rkfde
constexpr float kTwoRootVMean = 3.5565591f;  // 2 sqrt(vmean)
constexpr float kSqrt10 = 3.1622777f;
constexpr float kLastStepSlack = 10.0f / 9.0f;
constexpr float kGrowthLimitEst = 1.889568e-4f;  // (0.9/5)^5: growth 5 below
constexpr float kShrinkLimitEst = 59049.0f;      // (0.9/0.1)^5: shrink 0.1 above

float shrink_factor(float est) {
  return est < kShrinkLimitEst ? 0.9f / std::pow(est, 0.2f) : 0.1f;
}

// S(vmean), which the closed form divides by.
bool usable(float sv) {
  return std::isfinite(sv) && sv > 0.0f;
}

}  // namespace

void low_energy_path(float& e, float e0, float& dt, float& de, const Medium& m, int32_t& ier) {
  // The closed form divides by S(vmean) and takes the heavy-ion factor at
  // vmean: a medium with a floor has no usable low-energy law.
  if (!(e >= 0.0f && e <= kLowEnergyLimit) || !std::isfinite(dt) || m.floor > 0.0f) {
    ier = -1;
    return;
  }
  const float sv = m.stopping(kVMean);
  if (!usable(sv)) {
    ier = -1;
    return;
  }
  const float w = sv * dt / kTwoRootVMean + std::sqrt(e);
  if (dt < 0.0f) {
    if (w < 0.0f) {  // the ion stops before the path ends
      e = 0.0f;
      de = -e0;
    } else {
      de = de + w * w - e;
      e = w * w;
      dt = 0.0f;
    }
  } else if (w > kSqrt10) {  // reaches the boundary; the integration goes on
    dt = dt - (kSqrt10 - std::sqrt(e)) * kTwoRootVMean / sv;
    de = de + kLowEnergyLimit - e;
    e = kLowEnergyLimit;
  } else {
    de = de + w * w - e;
    e = w * w;
    dt = 0.0f;
  }
  ier = 0;
}

void integrate_over_energy(float e1, float e2, float& x, float& de, float& h, const Medium& m,
                           int32_t& ier, int max_attempts) {
  ier = -1;
  if (!(e2 >= 0.0f && e2 < e1) || !std::isfinite(e1) || e2 < m.floor) return;
  const float sv = e2 < kLowEnergyLimit ? m.stopping(kVMean) : 1.0f;
  if (!usable(sv)) return;
  de = e1 - e2;
  ier = 0;

  float ec;
  float xs;
  if (e2 < kLowEnergyLimit) {
    h = 0.0f;
    if (e1 <= kLowEnergyLimit) {
      x = kTwoRootVMean / sv * (std::sqrt(e1) - std::sqrt(e2));
      return;
    }
    xs = kTwoRootVMean / sv * (kSqrt10 - std::sqrt(e2));
    ec = kLowEnergyLimit;
  } else {
    xs = 0.0f;
    ec = e2;
  }
  float s0 = m.stopping(ec);
  float rem = e1 - ec;

  if (h == 0.0f) {
    const float tol = kRelTol * xs + kAbsTolPath;
    const float dl = ec * kProbe;
    const float s1 = m.stopping(ec + dl);
    const float u = std::pow(tol, -0.4f);
    const float a = u / s1;
    const float b = u / s0;
    const float c = std::fabs(a - b);
    const float curvature = c < kBig * dl ? c / dl : kBig;
    const float slope = std::max(a, b);
    h = rem;
    if (curvature != 0.0f) {
      if (rem * std::sqrt(curvature) > 1.0f) h = 2.0f / std::sqrt(curvature);
    } else if (slope != 0.0f && rem * slope > 1.0f) {
      h = 5.0f / slope;
    }
    h = std::max(h, kRelTol * ec);
  }

  if (kMinStep * ec > rem) {
    x = xs + rem / s0;
    return;
  }

  int attempts = 0;
  for (;;) {
    const float hmin = kMinStep * ec;
    bool failed = false;
    bool last = false;
    rem = e1 - ec;
    if (rem <= 2.0f * h) {
      if (rem < kLastStepSlack * h) {
        last = true;
        h = rem;
      } else {
        h = rem / 2.0f;
      }
    }
    float xn;
    float s4;
    float est;
    for (;;) {
      if (attempts >= max_attempts) {
        x = xs;
        ier = kStepLimit;
        return;
      }
      // The slope does not depend on x, so the Fehlberg stages reduce to
      // quadrature abscissae 0, 3h/8, 12h/13, h and h/2 (1/4 drops out).
      const float s2 = m.stopping(ec + 3.0f * h / 8.0f);
      const float s3 = m.stopping(ec + 12.0f * h / 13.0f);
      s4 = m.stopping(ec + h);
      const float s5 = m.stopping(ec + h / 2.0f);
      xn = xs + h / 7618050.0f *
                    (902880.0f / s0 + 3953664.0f / s2 + 3855735.0f / s3 - 1371249.0f / s4 +
                     277020.0f / s5);
      ++attempts;
      est =
          std::fabs(-2090.0f / s0 + 22528.0f / s2 + 21970.0f / s3 - 15048.0f / s4 - 27360.0f / s5) /
          (kRelTol * (xn + xs) / 2.0f + kAbsTolPath) * h / 752400.0f;
      if (est <= 1.0f) break;  // a NaN estimate counts as a rejection
      if (h <= hmin) {
        x = xs;
        ier = kStepCollapsed;
        return;
      }
      failed = true;
      last = false;
      h = std::max(shrink_factor(est) * h, hmin);
    }
    xs = xn;
    if (last) {
      x = xs;
      ier = attempts;
      return;
    }
    ec = ec + h;
    s0 = s4;
    float factor = est > kGrowthLimitEst ? 0.9f / std::pow(est, 0.2f) : 5.0f;
    if (failed) factor = std::min(factor, 1.0f);
    h = std::max(factor * h, hmin);
  }
}

void integrate_over_path(float& e1, float& e2, float x, float& de, float& h, int32_t mode,
                         const Medium& m, int32_t& ier, int max_attempts) {
  ier = -1;
  if (mode != 1 && mode != 2) return;
  const float known = mode == 1 ? e2 : e1;
  if (!(x >= 0.0f) || !std::isfinite(x) || !(known >= 0.0f) || !std::isfinite(known)) return;
  float& unknown = mode == 1 ? e1 : e2;
  if (x == 0.0f) {  // no path, no stopping power needed
    unknown = known;
    de = 0.0f;
    ier = 0;
    return;
  }
  if (known < m.floor || (known < kLowEnergyLimit && !usable(m.stopping(kVMean)))) return;

  const float e0 = known;
  float e = known;
  float dt = mode == 1 ? x : -x;
  float acc = 0.0f;  // signed energy change along the path
  int attempts = 0;
  int32_t status = 0;

  // Leaves the energy change so far, as a size, when the integration fails.
  auto fail = [&](int32_t code) {
    de = std::fabs(acc);
    ier = code;
  };

  if (e < kLowEnergyLimit) low_energy_path(e, e0, dt, acc, m, status);
  ier = 0;
  if (e != 0.0f && dt != 0.0f) {
    float s0 = m.stopping(e);
    if (h == 0.0f) {
      const float tol = kRelTol * e + kAbsTolEnergy;
      const float tp = std::pow(tol, 0.4f);
      float h0 = dt;
      if (std::fabs(dt) * s0 < std::fabs(acc) * kProbe)
        h0 = std::copysign(kProbe * std::fabs(acc) / s0, dt);
      if (std::fabs(dt) * s0 > tol) h0 = std::copysign(tol / s0, dt);
      const float s1 = m.stopping(e + h0 * s0);
      const float slope = std::max(s1 / tp, s0 / tp);
      const float c = slope * std::fabs((s1 - s0) / (s0 * h0));
      h = std::fabs(dt);
      if (c != 0.0f) {
        if (std::fabs(dt) * std::sqrt(c) > 1.0f) h = 2.0f / std::sqrt(c);
      } else if (slope != 0.0f && std::fabs(dt) * slope > 1.0f) {
        h = 5.0f / slope;
      }
    }
    const float hmin = kMinStep * x;
    h = std::copysign(std::max(std::fabs(h), hmin), dt);
    if (hmin > std::fabs(dt)) {
      acc = acc + dt * s0;
    } else {
      const auto slope_at = [&m](float energy) { return m.stopping(energy); };
      for (;;) {
        bool failed = false;
        bool last = false;
        if (std::fabs(dt) <= 2.0f * std::fabs(h)) {
          if ((h > 0.0f && dt < kLastStepSlack * h) || (h < 0.0f && h < dt)) {
            last = true;
            h = dt;
          } else {
            h = dt / 2.0f;
          }
        }
        FehlbergStep<float> step;
        float en;
        float est;
        for (;;) {
          if (attempts >= max_attempts) return fail(kStepLimit);
          step = fehlberg_step(slope_at, e, h, s0);
          en = e + step.increment;
          ++attempts;
          est = std::fabs(step.error_sum) / (kRelTol * (en + e) / 2.0f + kAbsTolEnergy) *
                std::fabs(h) / 752400.0f;
          if (est <= 1.0f) break;  // a NaN estimate counts as a rejection
          if (std::fabs(h) <= hmin) {
            // The step cannot shrink further: the ion is taken to stop inside
            // the layer when its whole range is shorter than the layer.  The
            // range needs the entrance energy, which only mode 2 knows.
            if (mode == 2) {
              float range = 0.0f;
              float loss = 0.0f;
              float hr = h;
              int32_t range_status = -1;
              integrate_over_energy(e0, 0.0f, range, loss, hr, m, range_status, max_attempts);
              if (range_status >= 0 && range < x) {
                e2 = 0.0f;
                de = loss;
                h = range;
                ier = 0;
                return;
              }
            }
            return fail(kStepCollapsed);
          }
          failed = true;
          last = false;
          h = std::copysign(std::max(shrink_factor(est) * std::fabs(h), hmin), h);
        }
        acc = acc + step.increment;
        dt = dt - h;
        e = en;
        if (e < m.floor) return fail(-1);  // slowed into the unusable range
        if (last) break;
        if (e < kLowEnergyLimit) {
          low_energy_path(e, e0, dt, acc, m, status);
          if (status != 0) {  // overshot below zero: the ion has stopped
            e = 0.0f;
            acc = -e0;
          }
          break;
        }
        s0 = m.stopping(e);
        float factor;
        if (failed) {
          factor = h < 0.0f ? 0.5f : 1.0f;
        } else if (h < 0.0f && est > 1.0e-5f) {
          factor = 0.5f / std::pow(est, 0.2f);
        } else {
          factor = est > kGrowthLimitEst ? 0.9f / std::pow(est, 0.2f) : 5.0f;
        }
        h = std::copysign(std::max(factor * std::fabs(h), hmin), h);
      }
    }
  }

  ier = attempts;
  unknown = e0 + acc;
  de = mode == 1 ? acc : -acc;
}

}  // namespace tivlo::stopping

namespace {

tivlo::stopping::Medium medium(const float* coef, const float* zion, const float* zmean,
                               const int32_t* z) {
  tivlo::stopping::Medium m{coef, *zion, *zmean, *z};
  m.floor = tivlo::stopping::lowest_usable_energy(m);
  return m;
}

}  // namespace

TIVLO_API void rkfde_(const float* e1, const float* e2, float* x, float* de, float* h,
                      const int32_t* z, const float* coef, const float* zion, const float* zmean,
                      int32_t* ier) {
  tivlo::stopping::integrate_over_energy(*e1, *e2, *x, *de, *h, medium(coef, zion, zmean, z), *ier);
}

TIVLO_API void rkfdx_(float* e1, float* e2, const float* x, float* de, float* h, const int32_t* z,
                      const int32_t* mode, const float* coef, const float* zion, const float* zmean,
                      int32_t* ier) {
  tivlo::stopping::integrate_over_path(*e1, *e2, *x, *de, *h, *mode, medium(coef, zion, zmean, z),
                                       *ier);
}

TIVLO_API void calcstop_(float* e, const float* e0, float* dt, float* de, const float* coef,
                         const float* zion, const float* zmean, const int32_t* z, int32_t* ier) {
  tivlo::stopping::low_energy_path(*e, *e0, *dt, *de, medium(coef, zion, zmean, z), *ier);
}
