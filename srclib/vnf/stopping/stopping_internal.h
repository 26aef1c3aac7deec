// Ion stopping in foils and gases: the material table, the coefficient set,
// the stopping power of hydrogen and heavier ions, and the two Runge-Kutta-
// Fehlberg path integrators with their closed-form end piece below 10 keV/amu.
//
// Energies inside are scaled: E' = E / (0.001 x ion mass) in keV per atomic
// mass unit; paths are micrometres per atomic mass unit; stopping powers are
// keV per micrometre.  All arithmetic is in 4-byte reals, as are the tables.
// The exported by-reference routines (include/stopping.h) are thin wrappers
// over the functions declared here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tivlo::stopping {

// ---- Material table -------------------------------------------------------

inline constexpr int kElementCount = 92;
inline constexpr int kFirstCompound = 101;
inline constexpr int kLastCompound = 115;
inline constexpr int kNameLength = 12;

using HydrogenCoefficients = std::array<float, 12>;  // A1 .. A12

struct Element {
  const char* name;
  float mass;     // standard atomic weight
  float density;  // g/cm3, solid or liquid (condensed for the gases)
};

struct Compound {
  const char* name;
  float mass;              // mean mass per atom
  float zmean;             // mean atomic number per atom
  std::array<float, 8> t;  // fit coefficients T0 .. T7
  float density;
};

// Element z, 1..92.
const Element& element(int z);
// Compound by material number, 101..115.
const Compound& compound(int number);
// Hydrogen coefficients of element z, 1..92.
const HydrogenCoefficients& hydrogen_coefficients(int z);
// Elements that are gases at room conditions, and those of them that are
// diatomic (two atoms per molecule at a given pressure).
bool is_gas(int z);
bool is_diatomic(int z);

struct Material {
  std::string_view name;  // without padding
  float mass;
  float zmean;
};
// Elements 1..92 and compounds 101..115; nothing for any other number.
std::optional<Material> lookup_material(int number);

// ---- Coefficient set and stopping power ----------------------------------

inline constexpr int kCoefCount = 20;
using Coef = std::array<float, kCoefCount>;

// Reference energy of the low-energy law (keV/amu): sqrt(10).
inline constexpr float kVMean = 3.1622777f;
// Boundary of the low-energy law S = k sqrt(E').
inline constexpr float kLowEnergyLimit = 10.0f;

// Coefficient set of element z at the given mass; a gas takes its atom
// density from the pressure (0 means 760 Torr and is replaced).  A number
// outside 1..92 gives a zero set.
void build_element_coef(int z, float mass, float& press, Coef& c);
// Coefficient set of compound `number`; any other number gives a zero set
// and a line on standard output.
void build_compound_coef(int number, Coef& c);

// Hydrogen stopping power in an element; log_e = ln e, used for e >= 1000.
// A non-finite energy gives 0 (no defined stopping power).
float dedx_element(float e, float log_e, const float* c);
// Hydrogen stopping power in a compound.
float dedx_compound(float e, const float* c);
// Effective charge q x zion of the ion at energy e, with its sign: the
// heavy-ion formula (zion other than 1, 2 and 3) turns negative at low
// velocity for the heaviest ions.
float effective_charge(float zion, float zmean, float e, float log_e);
// Effective-charge factor (q x zion)^2 of the ion at energy e.
float effective_charge_factor(float zion, float zmean, float e, float log_e);

// The material and ion of one foil_stopping call, seen by the integrators.
struct Medium {
  const float* coef;  // 20 entries
  float zion;
  float zmean;
  int32_t z;  // material number: above 92 a compound
  // Lowest scaled energy at which the stopping power may be used; 0 when it
  // may be used everywhere (see lowest_usable_energy).
  float floor = 0.0f;
  // Stopping power S(e) at scaled energy e.
  float stopping(float e) const;
};

// The floor of a medium.  0 when S(vmean) is positive and finite and the
// ion's effective charge at vmean is positive.  When the effective charge at
// vmean is 0 or negative, the low-energy law (which takes the factor at
// vmean) and the integral through the charge's zero are meaningless: the
// floor is then the larger of 10 keV/amu and the energy at which the
// effective charge has risen to 1.  When S(vmean) itself is 0, negative or
// not finite, nothing may be integrated and the floor is infinite.
float lowest_usable_energy(const Medium& m);

// ---- Path integration ------------------------------------------------------

// Step attempts a successful integration may use.  It stays below the
// failure statuses, so an attempt count is never taken for one.
inline constexpr int kMaxAttempts = 499;
inline constexpr int32_t kStepLimit = 500;      // ran out of attempts
inline constexpr int32_t kStepCollapsed = 501;  // step at its minimum, error test failing

// Thickness x over which the energy falls from e1 to e2 (rkfde).
void integrate_over_energy(float e1, float e2, float& x, float& de, float& h, const Medium& m,
                           int32_t& ier, int max_attempts = kMaxAttempts);
// Unknown energy after path x (rkfdx); mode 1 finds e1 from e2, mode 2 e2
// from e1.  On failure (500, 501) the unknown energy is not written and de
// holds the size of the energy change integrated so far.
void integrate_over_path(float& e1, float& e2, float x, float& de, float& h, int32_t mode,
                         const Medium& m, int32_t& ier, int max_attempts = kMaxAttempts);
// Closed-form part of the path below 10 keV/amu (calcstop).
void low_energy_path(float& e, float e0, float& dt, float& de, const Medium& m, int32_t& ier);

// ---- The whole calculation --------------------------------------------------

// foil_stopping over arrays of one length (the point count); see
// include/stopping.h for the modes, messages and statuses.
void foil_stopping(std::span<float> e1, std::span<float> e2, std::span<float> thick,
                   std::span<float> edelta, float& press, int32_t foil_z, int32_t ion_z,
                   float& ion_mass, char* ion_name, size_t ion_name_len, char* foil_name,
                   size_t foil_name_len, std::span<int32_t> ier);

}  // namespace tivlo::stopping
