// Material table of the stopping routines: the elements 1 to 92 (name,
// standard atomic weight, solid or liquid density) and the fifteen compounds
// 101 to 115 (mean mass and atomic number per atom, the eight-coefficient
// hydrogen stopping fit T0..T7 and density), with the table look-up
// input_data.
#include "platform/fio/fstring.h"
#include "srclib/vnf/stopping/stopping_internal.h"
#include "stopping.h"

namespace tivlo::stopping {
namespace {

// Standard atomic weights; densities in g/cm3 of the solid or liquid element
// (for the gases the condensed phase; they are carried in the coefficient
// set but a gas layer always takes its atom density from the pressure).
constexpr std::array<Element, kElementCount> kElements = {{
    {"Hydrogen", 1.0079f, 0.071f},    {"Helium", 4.0026f, 0.126f},
    {"Lithium", 6.941f, 0.534f},      {"Beryllium", 9.0122f, 1.85f},
    {"Boron", 10.811f, 2.34f},        {"Carbon", 12.011f, 2.26f},
    {"Nitrogen", 14.007f, 0.81f},     {"Oxygen", 15.999f, 1.14f},
    {"Fluorine", 18.998f, 1.5f},      {"Neon", 20.180f, 1.2f},
    {"Sodium", 22.990f, 0.971f},      {"Magnesium", 24.305f, 1.738f},
    {"Aluminum", 26.9815f, 2.7f},     {"Silicon", 28.086f, 2.33f},
    {"Phosphorus", 30.974f, 1.82f},   {"Sulfur", 32.065f, 2.07f},
    {"Chlorine", 35.453f, 1.56f},     {"Argon", 39.948f, 1.4f},
    {"Potassium", 39.098f, 0.862f},   {"Calcium", 40.078f, 1.55f},
    {"Scandium", 44.956f, 2.99f},     {"Titanium", 47.867f, 4.54f},
    {"Vanadium", 50.942f, 6.11f},     {"Chromium", 51.996f, 7.19f},
    {"Manganese", 54.938f, 7.43f},    {"Iron", 55.845f, 7.86f},
    {"Cobalt", 58.933f, 8.9f},        {"Nickel", 58.693f, 8.9f},
    {"Copper", 63.546f, 8.96f},       {"Zinc", 65.38f, 7.13f},
    {"Gallium", 69.723f, 5.91f},      {"Germanium", 72.63f, 5.32f},
    {"Arsenic", 74.922f, 5.73f},      {"Selenium", 78.971f, 4.79f},
    {"Bromine", 79.904f, 3.12f},      {"Krypton", 83.798f, 2.6f},
    {"Rubidium", 85.468f, 1.53f},     {"Strontium", 87.62f, 2.54f},
    {"Yttrium", 88.906f, 4.47f},      {"Zirconium", 91.224f, 6.51f},
    {"Niobium", 92.906f, 8.57f},      {"Molybdenum", 95.95f, 10.2f},
    {"Technetium", 98.0f, 11.5f},     {"Ruthenium", 101.07f, 12.4f},
    {"Rhodium", 102.91f, 12.4f},      {"Palladium", 106.42f, 12.0f},
    {"Silver", 107.87f, 10.5f},       {"Cadmium", 112.41f, 8.65f},
    {"Indium", 114.82f, 7.31f},       {"Tin", 118.71f, 7.31f},
    {"Antimony", 121.76f, 6.69f},     {"Tellurium", 127.60f, 6.24f},
    {"Iodine", 126.90f, 4.93f},       {"Xenon", 131.29f, 3.06f},
    {"Cesium", 132.91f, 1.87f},       {"Barium", 137.33f, 3.5f},
    {"Lanthanum", 138.91f, 6.15f},    {"Cerium", 140.12f, 6.77f},
    {"Praseodymium", 140.91f, 6.77f}, {"Neodymium", 144.24f, 7.01f},
    {"Promethium", 145.0f, 7.26f},    {"Samarium", 150.36f, 7.52f},
    {"Europium", 151.96f, 5.24f},     {"Gadolinium", 157.25f, 7.90f},
    {"Terbium", 158.93f, 8.23f},      {"Dysprosium", 162.50f, 8.55f},
    {"Holmium", 164.93f, 8.80f},      {"Erbium", 167.26f, 9.07f},
    {"Thulium", 168.93f, 9.32f},      {"Ytterbium", 173.05f, 6.90f},
    {"Lutetium", 174.97f, 9.84f},     {"Hafnium", 178.49f, 13.3f},
    {"Tantalum", 180.95f, 16.6f},     {"Tungsten", 183.84f, 19.3f},
    {"Rhenium", 186.21f, 21.0f},      {"Osmium", 190.23f, 22.6f},
    {"Iridium", 192.22f, 22.4f},      {"Platinum", 195.08f, 21.45f},
    {"Gold", 196.97f, 19.3f},         {"Mercury", 200.59f, 13.55f},
    {"Thallium", 204.38f, 11.85f},    {"Lead", 207.2f, 11.4f},
    {"Bismuth", 208.98f, 9.75f},      {"Polonium", 209.0f, 9.32f},
    {"Astatine", 210.0f, 6.4f},       {"Radon", 222.0f, 4.4f},
    {"Francium", 223.0f, 1.87f},      {"Radium", 226.0f, 5.0f},
    {"Actinium", 227.0f, 10.07f},     {"Thorium", 232.04f, 11.7f},
    {"Protactinium", 231.04f, 15.4f}, {"Uranium", 238.03f, 19.7f},
}};

// clang-format off
constexpr std::array<Compound, kLastCompound - kFirstCompound + 1> kCompounds = {{
    //  name          mass    Z mean   T0      T1        T2    T3       T4        T5       T6       T7       density
    {"Poly",          8.667f, 4.667f, {{3.958f, 5.155f,   0.5f, -1.2713f, 1424.1f,  -0.7728f, -0.7866f, 5.155f}},   0.92f},
    {"Mylar",         8.73f,  4.54f,  {{0.4376f, 47.014f, 0.5f, -1.2535f, 14000.5f, -0.7528f, -0.7978f, 47.014f}},  1.395f},
    {"LiF",           13.0f,  6.0f,   {{6.0253f, 3.496f,  0.5f, -1.3114f, 1410.9f,  -0.7386f, -0.7626f, 3.496f}},   2.601f},
    {"Teflon",        16.67f, 8.0f,   {{2.6501f, 6.801f,  0.5f, -1.2696f, 2559.3f,  -0.7306f, -0.7876f, 6.801f}},   2.2f},
    {"Kimfol",        7.697f, 4.061f, {{0.2869f, 67.72f,  0.5f, -1.2452f, 19780.3f, -0.7572f, -0.8031f, 67.72f}},   1.21f},
    {"Kapton",        9.632f, 4.95f,  {{0.2337f, 87.0f,   0.5f, -1.2435f, 26028.0f, -0.7518f, -0.8042f, 87.0f}},    1.42f},
    {"Parylene-N",    6.5f,   3.5f,   {{0.6428f, 31.144f, 0.5f, -1.2411f, 8893.3f,  -0.7633f, -0.8057f, 31.144f}},  1.11f},
    {"Parylene-C",    8.625f, 4.5f,   {{0.5587f, 34.929f, 0.5f, -1.2743f, 9582.5f,  -0.7497f, -0.7848f, 34.929f}},  1.28f},
    {"Parylene-D",    10.75f, 5.5f,   {{0.4965f, 38.714f, 0.5f, -1.3006f, 10352.7f, -0.74f,   -0.7689f, 38.714f}},  1.418f},
    {"ErD2",          57.09f, 23.3f,  {{3.0792f, 7.595f,  0.5f, -1.4655f, 1318.6f,  -0.5908f, -0.6824f, 7.595f}},   8.64f},
    {"Brass",         68.64f, 30.94f, {{0.0745f, 392.459f, 0.5f, -1.1799f, 108939.0f, -0.6404f, -0.8475f, 392.459f}}, 8.49f},
    {"Monel",         60.57f, 28.3f,  {{0.0878f, 359.842f, 0.5f, -1.244f,  109596.0f, -0.6478f, -0.8038f, 359.842f}}, 8.83f},
    {"Inconel",       58.22f, 27.95f, {{0.0839f, 381.113f, 0.5f, -1.4062f, 110761.0f, -0.6517f, -0.7111f, 381.113f}}, 8.19f},
    {"LB4",           69.0f,  33.4f,  {{1.9204f, 12.7084f, 0.5f, -1.3123f, 4031.2f,  -0.7402f, -0.762f,  12.7084f}}, 2.2f},
    {"LB5",           66.0f,  32.0f,  {{2.0077f, 12.161f, 0.5f, -1.3124f, 3834.5f,  -0.7396f, -0.762f,  12.161f}},  2.2f},
}};
// clang-format on

}  // namespace

// Atomic numbers count from 1, so z = 26 reads kElements[25], Iron. There is no range check here:
// z must lie from 1 to kElementCount, which lookup_material makes sure of before it calls.
const Element& element(int z) {
  return kElements[static_cast<size_t>(z - 1)];
}

// The first compound number maps to row 0, so kFirstCompound + 2 reads the third row, LiF. The
// number must lie from kFirstCompound to kLastCompound; nothing here checks it.
const Compound& compound(int number) {
  return kCompounds[static_cast<size_t>(number - kFirstCompound)];
}

// A linear search over a fixed list of atomic numbers. By the element table these are hydrogen,
// helium, nitrogen, oxygen, fluorine, neon, chlorine, argon, krypton, xenon and radon. A compound
// number is never in the list, so it gives false.
bool is_gas(int z) {
  // The eleven entries must match the std::array size. Any number not listed, including 0 or a
  // negative one, is not a gas.
  constexpr std::array<int, 11> kGases = {1, 2, 7, 8, 9, 10, 17, 18, 36, 54, 86};
  for (int g : kGases)
    if (g == z) return true;
  return false;
}

// True for hydrogen, nitrogen, oxygen, fluorine and chlorine. All five are also in is_gas's list,
// so a diatomic element is always a gas as well.
bool is_diatomic(int z) {
  return z == 1 || z == 7 || z == 8 || z == 9 || z == 17;
}

// Tries the element range first and then the compound range. Any other number, such as 0, a
// negative one or one between the two ranges, gives std::nullopt, which callers treat as a
// refusal.
std::optional<Material> lookup_material(int number) {
  if (number >= 1 && number <= kElementCount) {
    const Element& e = element(number);
    // An element's mean atomic number is its own number. For example, 6 gives Carbon with mass
    // 12.011 and zmean 6.0.
    return Material{e.name, e.mass, static_cast<float>(number)};
  }
  if (number >= kFirstCompound && number <= kLastCompound) {
    const Compound& c = compound(number);
    // A compound gives its table's mean mass and mean atomic number per atom rather than a single
    // Z. The density and the T0..T7 fit are not part of a Material.
    return Material{c.name, c.mass, c.zmean};
  }
  // Only reached when the number lies in neither range.
  return std::nullopt;
}

}  // namespace tivlo::stopping

// Fortran entry point: name_len is the hidden length of the CHARACTER argument. ierr is 0 on
// success and 1 for a number that is not in the table.
TIVLO_API void input_data_(const int32_t* z, char* name, float* mass, float* zmean, int32_t* ierr,
                           size_t name_len) {
  const auto material = tivlo::stopping::lookup_material(*z);
  // On failure, name, mass and zmean are left as the caller passed them, so the caller must check
  // ierr before using them.
  if (!material) {
    *ierr = 1;
    return;
  }
  // The name goes into the caller's name_len-character buffer through fstr::store. Mass and zmean
  // are copied after it, so all three outputs come from the same lookup.
  fstr::store(name, name_len, material->name);
  *mass = material->mass;
  *zmean = material->zmean;
  *ierr = 0;
}
