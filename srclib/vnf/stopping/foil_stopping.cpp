// foil_stopping: energy loss of an ion crossing a foil of an element or a
// compound, or a gas layer.  For each point two of entrance energy, exit
// energy and thickness are given and the third is integrated; the mode is
// chosen from the first point.  Energies go in and out in MeV, scaled to
// keV per amu for the integrators; thickness in micrometres, scaled to
// micrometres per amu.
#include <cmath>
#include <span>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace tivlo::stopping {
namespace {

// Messages are built in an 80-character buffer.
constexpr size_t kMessageBuffer = 80;

void send(const std::string& first, std::string_view second) {
  idl_write(std::string_view(first).substr(0, kMessageBuffer), 1);
  idl_write(second.substr(0, kMessageBuffer), 0);
}

// What a point holds when its integration failed: the unknown quantity is
// -1, the marker of an unknown value on input; a step-limit or collapsed-
// step failure keeps the change integrated so far in edelta.
constexpr float kNoResult = -1.0f;

enum class Mode { Thickness, Entrance, Exit };

}  // namespace

void foil_stopping(std::span<float> e1, std::span<float> e2, std::span<float> thick,
                   std::span<float> edelta, float& press, int32_t foil_z, int32_t ion_z,
                   float& ion_mass, char* ion_name, size_t ion_name_len, char* foil_name,
                   size_t foil_name_len, std::span<int32_t> ier) {
  // Every status is -1 until its point is done, so that a refused call
  // (even one whose lines could not be built) never reads as success to a
  // caller who cleared them.
  for (int32_t& s : ier) s = -1;
  auto refuse = [&](const std::string& first, std::string_view second) { send(first, second); };

  const auto material = lookup_material(foil_z);
  if (!material) {
    refuse(" Foil atomic number of " + ftn::I(foil_z, 5) + " is not allowed",
           "   Please try again");
    return;
  }
  fstr::store(foil_name, foil_name_len, material->name);
  if (ion_z < 1 || ion_z > kElementCount) {
    refuse(" Ion atomic number of " + ftn::I(ion_z, 5) + " is not allowed", "   Please try again");
    return;
  }
  const auto ion = lookup_material(ion_z);
  fstr::store(ion_name, ion_name_len, ion->name);
  if (!(ion_mass > 0.0f)) ion_mass = ion->mass;
  const float m = 0.001f * ion_mass;

  Coef coef;
  if (foil_z > kElementCount) {
    build_compound_coef(foil_z, coef);
  } else {
    build_element_coef(foil_z, material->mass, press, coef);
  }
  Medium medium{coef.data(), static_cast<float>(ion_z), ion->zmean, foil_z};
  medium.floor = lowest_usable_energy(medium);

  if (ier.empty()) return;  // no points: nothing to read or write

  Mode mode;
  if (e1[0] >= 0.0f && e2[0] >= 0.0f) {
    if (thick[0] > 0.0f) {
      refuse(" Only 1 value (e1, e2, thick) may be negative", "  Please try again.");
      return;
    }
    mode = Mode::Thickness;
  } else if (thick[0] < 0.0f) {
    refuse(" Only 1 value (e1, e2, thick) may be negative", "  Please try again.");
    return;
  } else {
    mode = e1[0] < 0.0f ? Mode::Entrance : Mode::Exit;
  }

  for (size_t i = 0; i < ier.size(); ++i) {
    float h = 0.0f;
    int32_t status = 0;
    if (mode == Mode::Thickness) {
      if (e1[i] > e2[i]) {
        float x = 0.0f;
        float de = 0.0f;
        integrate_over_energy(e1[i] / m, e2[i] / m, x, de, h, medium, status);
        if (status == -1) {
          thick[i] = kNoResult;
          edelta[i] = 0.0f;
        } else {
          thick[i] = ion_mass * x;
          edelta[i] = m * de;
        }
      } else if (e1[i] <= e2[i]) {
        thick[i] = 0.0f;
        edelta[i] = 0.0f;
      } else {  // an energy that is not a number
        thick[i] = kNoResult;
        edelta[i] = 0.0f;
        status = -1;
      }
    } else {
      const bool entrance = mode == Mode::Entrance;
      float& unknown = entrance ? e1[i] : e2[i];
      const float known = entrance ? e2[i] : e1[i];
      if (!std::isfinite(known)) {
        // Nothing can be integrated from it, and the unknown energy keeps
        // what the caller put there rather than a copy of the bad value.
        edelta[i] = 0.0f;
        status = -1;
      } else if (thick[i] > 0.0f) {
        float a = entrance ? 0.0f : known / m;  // scaled e1
        float b = entrance ? known / m : 0.0f;  // scaled e2
        float de = 0.0f;
        integrate_over_path(a, b, thick[i] / ion_mass, de, h, entrance ? 1 : 2, medium, status);
        if (status == -1 || status == kStepLimit || status == kStepCollapsed) {
          unknown = kNoResult;
          edelta[i] = status == -1 ? 0.0f : m * de;
        } else {
          unknown = m * (entrance ? a : b);
          edelta[i] = m * de;
        }
      } else if (thick[i] <= 0.0f) {
        unknown = known;
        edelta[i] = 0.0f;
      } else {  // a thickness that is not a number
        unknown = kNoResult;
        edelta[i] = 0.0f;
        status = -1;
      }
    }
    ier[i] = status;
  }
}

}  // namespace tivlo::stopping

TIVLO_API void foil_stopping_(float* e1, float* e2, float* thick, float* edelta, const int32_t* n,
                              float* press, const int32_t* foil_z, const int32_t* ion_z,
                              float* ion_mass, char* ion_name, char* foil_name, int32_t* ier,
                              size_t ion_name_len, size_t foil_name_len) {
  const size_t count = *n > 0 ? static_cast<size_t>(*n) : 0;
  // Only the lines of a refusal allocate; the statuses are set before them.
  tivlo::no_throw(nullptr, [&] {
    tivlo::stopping::foil_stopping({e1, count}, {e2, count}, {thick, count}, {edelta, count},
                                   *press, *foil_z, *ion_z, *ion_mass, ion_name, ion_name_len,
                                   foil_name, foil_name_len, {ier, count});
  });
}
