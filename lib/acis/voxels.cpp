// voxels and the thin-object list.  Per part, a vote counter per cell (0 to
// 3 directions) is filled by the ray routines and then decides which cells
// take the part's material.  This gives the results of the old scheme that
// kept the counts in the low two bits of the map multiplied by 4, without
// its limit on map values.
#include "lib/acis/voxels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"
#include "tivlo_traits.h"

// ---- thin objects ------------------------------------------------------------------
ThinObjectList& thin_objects() {
  static ThinObjectList list;
  return list;
}

ThinObject::ThinObject(Direction d, int32_t a, int32_t b, int32_t c) : dir(d) {
  switch (d) {
    case DIRX:
      i = a, j = b, k = c;
      break;
    case DIRY:
      i = b, j = a, k = c;
      break;
    default:
      i = b, j = c, k = a;
      break;
  }
}

void ThinObject::Add(Direction d, int32_t a, int32_t b, int32_t c) {
  // The older module casts its rays without keeping thin objects.
  if constexpr (TIVLO_ACIS_OLDER) return;
  ThinObjectList& l = thin_objects();
  auto* t = new ThinObject(d, a, b, c);
  (l.current != nullptr ? l.current->next : l.top) = t;
  l.current = t;
  ThinObjectList::CellTally& tally = l.by_cell[{t->i, t->j, t->k}];
  ++tally.count;
  tally.dirs += d == DIRX ? 1 : d == DIRY ? 2 : 4;
}

int32_t ThinObject::Match(int32_t i, int32_t j, int32_t k, int32_t* dirs) {
  if (dirs != nullptr) *dirs = 0;
  const ThinObjectList& l = thin_objects();
  const auto found = l.by_cell.find({i, j, k});
  if (found == l.by_cell.end()) return 0;
  if (dirs != nullptr) *dirs = found->second.dirs;
  return found->second.count;
}

void ThinObject::Reset() {
  ThinObjectList& l = thin_objects();
  while (l.top != nullptr) {
    ThinObject* next = l.top->next;
    delete l.top;
    l.top = next;
  }
  l.current = nullptr;
  l.by_cell.clear();
}

int32_t ThinObject::List(std::ostream& out) {
  const ThinObjectList& l = thin_objects();
  if (l.top == nullptr) {
    out << "No Thin Objects have been found\n";
    return 0;
  }
  out << "Listing of Thin Objects found:\n";
  out << "   dir     i1     i2     i3\n";
  int32_t n = 0;
  for (const ThinObject* t = l.top; t != nullptr; t = t->next, ++n)
    out << std::setw(6) << static_cast<int>(t->dir) << ' ' << std::setw(6) << t->i << ' '
        << std::setw(6) << t->j << ' ' << std::setw(6) << t->k << '\n';
  return n;
}

ThinObject* ThinObject::top() {
  return thin_objects().top;
}
ThinObject* ThinObject::current() {
  return thin_objects().current;
}

// ---- votes -------------------------------------------------------------------------
namespace {

uint8_t* zeroed_counts(const Grid& g) {
  const auto a = static_cast<std::size_t>(g.nx), b = static_cast<std::size_t>(g.ny),
             c = static_cast<std::size_t>(g.nz);
  const std::size_t most = PTRDIFF_MAX;
  if (a > most / b || a * b > most / c) throw std::bad_alloc();
  auto* counts = static_cast<uint8_t*>(std::calloc(a * b * c, 1));
  if (counts == nullptr) throw std::bad_alloc();
  return counts;
}

}  // namespace

Votes::Votes(const Grid& g) : g_(g), count_(zeroed_counts(g)) {
  lo_[0] = g.nx, lo_[1] = g.ny, lo_[2] = g.nz;
  hi_[0] = hi_[1] = hi_[2] = -1;
}

void Votes::clear() {
  if (!empty()) {
    const auto row = static_cast<std::size_t>(hi_[0] - lo_[0] + 1);
    for (int32_t k = lo_[2]; k <= hi_[2]; ++k)
      for (int32_t j = lo_[1]; j <= hi_[1]; ++j)
        std::fill_n(count_.get() + g_.cell(lo_[0], j, k), row, uint8_t{0});
  }
  lo_[0] = g_.nx, lo_[1] = g_.ny, lo_[2] = g_.nz;
  hi_[0] = hi_[1] = hi_[2] = -1;
}

// ---- voxels ------------------------------------------------------------------------
namespace {

// One axis of the grid check.  first_text is sent for a count below 1 and
// for a zero (or not finite) first step, the others for a later step out
// of order or a value that is not finite.  The centre check stops at the
// last centre (n - 1) in both senses.
bool axis_ok(int32_t n, const double* h, const double* f, const char* first_text,
             const char* f_text, const char* h_text) {
  // The older module needs two cells on every axis.
  constexpr int32_t kFewestCells = TIVLO_ACIS_OLDER ? 2 : 1;
  if (n < kFewestCells || f[1] - f[0] == 0.0 || !std::isfinite(f[1] - f[0])) {
    ACIS_Reader::Message(first_text, 0);
    return false;
  }
  const bool up = f[1] - f[0] > 0.0;
  for (int32_t i = 0; i < n; ++i) {
    if (!(up ? f[i] < f[i + 1] : f[i + 1] < f[i]) || !std::isfinite(f[i + 1])) {
      ACIS_Reader::Message(f_text, 0);
      return false;
    }
    if (!std::isfinite(h[i]) || (i < n - 1 && !(up ? h[i] < h[i + 1] : h[i + 1] < h[i]))) {
      ACIS_Reader::Message(h_text, 0);
      return false;
    }
  }
  return true;
}

void ambiguous(int32_t i, int32_t j, int32_t k, const char* how, int32_t dirs) {
  ACIS_Reader::Message("voxels: Ambiguous polling at (" + std::to_string(i) + "," +
                           std::to_string(j) + "," + std::to_string(k) + ").\n  Only " + how +
                           " found material: " + std::to_string(dirs),
                       1);
}

}  // namespace

int32_t voxels(int32_t cs, int32_t nx, int32_t ny, int32_t nz, const double* hx, const double* hy,
               const double* hz, const double* fx, const double* fy, const double* fz,
               int32_t nparts, const int32_t* parts, int32_t nmats, const int32_t* mats,
               int32_t* map) {
  std::ostream* dout = ACIS_Reader::dout();
  if (dout != nullptr)
    *dout << "Entering Voxels: " << cs << ' ' << nx << ' ' << ny << ' ' << nz << ' ' << nparts
          << ' ' << 1 << ' ' << acis::SPAresabs << '\n';

  if (!axis_ok(nx, hx, fx, "Error- fx grid is bad", " Error- fx grid is bad",
               " Error- hx grid is bad") ||
      !axis_ok(ny, hy, fy, " Error- fy grid is bad", " Error- fy grid is bad",
               " Error- hy grid is bad") ||
      !axis_ok(nz, hz, fz, " Error- fz grid is bad", " Error- fz grid is bad",
               " Error- hz grid is bad"))
    return 3;
  if (cs == SPHERICAL) {
    ACIS_Reader::Message("Spherical coordinates not yet supported", 0);
    return 1;
  }
  if (cs != CARTESIAN && cs != CYLINDRICAL) {
    ACIS_Reader::Message("Error in coordinate system value", 0);
    return 1;
  }

  // Selection: the material of each part number taken, from its first
  // occurrence in the list; numbers no part has are reported after the walk.
  const int32_t registered = tevpart::count();
  const bool chosen = nparts >= 1;
  const int32_t nmat = nmats > 0 && mats != nullptr ? nmats : 0;
  auto material_of = [&](int32_t i) { return i < nmat ? mats[i] : i + 1; };
  std::vector<uint8_t> taken(static_cast<std::size_t>(registered) + 1, 0);
  std::vector<int32_t> material(taken.size(), 0);
  std::vector<int32_t> too_small, too_big;
  int32_t remaining = 0;
  for (int32_t i = 0; i < (chosen ? nparts : registered); ++i) {
    const int32_t p = chosen ? parts[i] : i + 1;
    if (p < 1) {
      too_small.push_back(p);
    } else if (p > registered) {
      too_big.push_back(p);
    } else if (taken[static_cast<std::size_t>(p)] == 0) {
      taken[static_cast<std::size_t>(p)] = 1;
      material[static_cast<std::size_t>(p)] = material_of(i);
      ++remaining;
    }
  }

  // One vote counter per cell is all the memory the run adds to the
  // caller's map: a part's votes are complete before its materials go into
  // the map, so the map never holds anything but its own values and
  // materials.
  const Grid g{nx, ny, nz, hx, hy, hz, fx, fy, fz};
  std::unique_ptr<Votes> votes;
  try {
    votes = std::make_unique<Votes>(g);
  } catch (const std::bad_alloc&) {
    ACIS_Reader::Message("Error in voxels - Not enough memory for the votes of " +
                             std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                             std::to_string(nz) + " cells",
                         0);
    return 1;
  }

  int32_t number = 1;
  try {
    for (tevpart* node = tevpart::reset(); node != nullptr && remaining > 0;
         node = node->stepAndGet(), ++number) {
      if (taken[static_cast<std::size_t>(number)] == 0) continue;
      --remaining;
      acis::BODY* body = node->get_body();
      const acis::SPAbox box = node->element_box();
      const int32_t m = material[static_cast<std::size_t>(number)];
      ThinObject::Reset();
      if (body == nullptr || box.empty()) continue;

      static constexpr const char* kAxis[] = {"x", "y", "z"};
      for (Direction d : {DIRX, DIRY, DIRZ}) {
        if (dout != nullptr)
          *dout << "calculating material " << number << " along " << kAxis[d] << " axis\n";
        ray2d(*votes, box, body, d, cs, g);
      }
      if (dout != nullptr) {
        *dout << "end ray2d ray " << 2 << '\n';
        ThinObject::List(*dout);
      }

      // Cells without votes keep their values: only the box of the cells
      // voted for is visited, in the order the whole grid would be.
      for (int32_t k = votes->low(2); k <= votes->high(2); ++k)
        for (int32_t j = votes->low(1); j <= votes->high(1); ++j)
          for (int32_t i = votes->low(0); i <= votes->high(0); ++i) {
            const int64_t c = g.cell(i, j, k);
            const uint8_t count = votes->at(c);
            if (count == 0) continue;
            const auto cell = static_cast<std::size_t>(c);
            // The older module has no vote: any direction that finds
            // material fills the cell.
            if (TIVLO_ACIS_OLDER) {
              map[cell] = m;
              continue;
            }
            int32_t dirs = 0;
            if (count >= 3) {
              map[cell] = m;
            } else if (count == 2) {
              if (ThinObject::Match(i, j, k, &dirs) != 2)
                ambiguous(i, j, k, "two directions", dirs);
              map[cell] = m;
            } else if (ThinObject::Match(i, j, k, &dirs) == 1) {
              map[cell] = m;
            } else {
              ambiguous(i, j, k, "one direction", dirs);
            }
          }
      votes->clear();
    }
  } catch (const std::bad_alloc&) {
    ACIS_Reader::Message(
        "Error in voxels - Out of memory while casting part " + std::to_string(number), 0);
    return 1;
  }

  std::sort(too_small.begin(), too_small.end());
  too_small.erase(std::unique(too_small.begin(), too_small.end()), too_small.end());
  for (int32_t p : too_small)
    ACIS_Reader::Message("Error in voxels - Part Number Too Small: " + std::to_string(p), 0);
  std::sort(too_big.begin(), too_big.end());
  too_big.erase(std::unique(too_big.begin(), too_big.end()), too_big.end());
  for (int32_t p : too_big)
    ACIS_Reader::Message("Error in voxels - Part Number Too Big: " + std::to_string(p), 0);
  return 0;
}
