// voxels and the thin-object list.  The caller's map is copied into a work
// map; per part, a vote counter per cell (0 to 3 directions) is filled by
// the ray routines and then decides which cells take the part's material.
// This gives the results of the old scheme that kept the counts in the low
// two bits of the map multiplied by 4, without its limit on map values, and
// the caller's map is written only once every part is done.
#include "lib/acis/voxels.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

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

// ---- voxels ------------------------------------------------------------------------
namespace {

// One axis of the grid check.  first_text is sent for a count below 1 and
// for a zero (or not finite) first step, the others for a later step out
// of order or a value that is not finite.  The centre check stops at the
// last centre (n - 1) in both senses.
bool axis_ok(int32_t n, const double* h, const double* f, const char* first_text,
             const char* f_text, const char* h_text) {
  if (n < 1 || f[1] - f[0] == 0.0 || !std::isfinite(f[1] - f[0])) {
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

  const Grid g{nx, ny, nz, hx, hy, hz, fx, fy, fz};
  const std::size_t cells = static_cast<std::size_t>(nx) * ny * nz;
  std::vector<int32_t> work(map, map + cells);
  std::vector<uint8_t> votes(cells, 0);

  // Selection and the material of each selected part.
  const bool chosen = nparts >= 1;
  const int32_t selected = chosen ? nparts : tevpart::count();
  const int32_t nmat = nmats > 0 && mats != nullptr ? nmats : 0;
  auto material_of = [&](int32_t i) { return i < nmat ? mats[i] : i + 1; };
  std::vector<int32_t> table(static_cast<std::size_t>(std::max(selected, 0)), 0);
  std::vector<int32_t> sorted;
  if (chosen) {
    sorted.assign(parts, parts + nparts);
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < nparts; ++i) {
      const auto first = std::lower_bound(sorted.begin(), sorted.end(), parts[i]);
      table[static_cast<std::size_t>(first - sorted.begin())] = material_of(i);
    }
  } else {
    for (int32_t i = 0; i < selected; ++i) table[static_cast<std::size_t>(i)] = material_of(i);
  }

  int32_t done = 0;
  int32_t number = 1;
  for (tevpart* node = tevpart::reset(); node != nullptr && done < selected;
       node = node->stepAndGet(), ++number) {
    if (chosen && number != sorted[static_cast<std::size_t>(done)]) continue;
    acis::BODY* body = node->get_body();
    const acis::SPAbox box = node->element_box();
    const int32_t m = table[static_cast<std::size_t>(done)];
    ++done;
    ThinObject::Reset();
    if (body == nullptr || box.empty()) continue;

    std::fill(votes.begin(), votes.end(), uint8_t{0});
    static constexpr const char* kAxis[] = {"x", "y", "z"};
    for (Direction d : {DIRX, DIRY, DIRZ}) {
      if (dout != nullptr)
        *dout << "calculating material " << number << " along " << kAxis[d] << " axis\n";
      ray2d(votes, box, body, d, cs, g);
    }
    if (dout != nullptr) {
      *dout << "end ray2d ray " << 2 << '\n';
      ThinObject::List(*dout);
    }

    for (int32_t k = 0; k < nz; ++k)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
          const auto c = static_cast<std::size_t>(g.cell(i, j, k));
          const uint8_t count = votes[c];
          if (count == 0) continue;
          int32_t dirs = 0;
          if (count >= 3) {
            work[c] = m;
          } else if (count == 2) {
            if (ThinObject::Match(i, j, k, &dirs) != 2) ambiguous(i, j, k, "two directions", dirs);
            work[c] = m;
          } else if (ThinObject::Match(i, j, k, &dirs) == 1) {
            work[c] = m;
          } else {
            ambiguous(i, j, k, "one direction", dirs);
          }
        }
  }

  for (std::size_t i = static_cast<std::size_t>(done); i < sorted.size(); ++i)
    ACIS_Reader::Message("Error in voxels - Part Number Too Big: " + std::to_string(sorted[i]), 0);

  std::copy(work.begin(), work.end(), map);
  return 0;
}
