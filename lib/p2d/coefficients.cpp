// Five-point difference coefficients of one block, uniform permittivity
// (p2ddif) or one permittivity per cell (p2ddi1).
//
// Every coefficient is a finite-volume flux weight in double precision built
// from the single-precision grid: spacing sums are formed in single and
// widened, products of two single inputs (x kp, kp kp, ...) are formed in
// single first, half-cell positions, powers, sines and cosines are single.
#include "lib/p2d/coefficients.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "lib/p2d/solver.h"
#include "p2d.h"
#include "platform/fio/format.h"

namespace p2d {
namespace {

// The geometry of one free point (i, j).
struct Cell {
  float hm, hp, km, kp;  // spacings to the neighbours
  double sx, sy;         // spacing sums, formed in single
  float x, y;
};

// Permittivities of the four faces (east i+1, west i-1, north j+1, south j-1).
struct Faces {
  double east, west, north, south;
};

struct Coefs {
  double qa1, qc1, qa2, qc2;
};

// The uniform formulas of every system with each face's permittivity.
Coefs coefficients(int32_t system, const Cell& c, const Faces& e) {
  const double hp = c.hp, hm = c.hm, kp = c.kp, km = c.km;
  Coefs q{};
  switch (system) {
    case 1:
      q.qa1 = 2.0 * e.east / (hp * c.sx);
      q.qc1 = 2.0 * e.west / (hm * c.sx);
      q.qa2 = 2.0 * e.north / (kp * c.sy);
      q.qc2 = 2.0 * e.south / (km * c.sy);
      break;
    case 2:
      q.qa1 = 2.0 * e.east / (hp * c.sx);
      q.qc1 = 2.0 * e.west / (hm * c.sx);
      if (c.y != 0.0f) {
        // rbar: centroid of the cell [y - km/2, y + kp/2] in r.
        const double rbar = 0.25f * (c.kp - c.km) + c.y;
        q.qa2 = 2.0 * e.north * static_cast<double>(c.y + 0.5f * c.kp) / (kp * c.sy * rbar);
        q.qc2 = 2.0 * e.south * static_cast<double>(c.y - 0.5f * c.km) / (km * c.sy * rbar);
      } else {
        // On the axis only the half cell above it exists.
        q.qa2 = 4.0 * e.north / static_cast<double>(c.kp * c.kp);
        q.qc2 = 0.0;
      }
      break;
    case 3: {
      const double rbar = 0.25f * (c.hp - c.hm) + c.x;
      const double x = c.x;
      q.qa1 = e.east * (hp + 2.0 * x) / (hp * c.sx * rbar);
      q.qc1 = e.west * (2.0 * x - hm) / (hm * c.sx * rbar);
      q.qa2 = 2.0 * e.north / (static_cast<double>(c.x * c.kp) * c.sy * rbar);
      q.qc2 = 2.0 * e.south / (static_cast<double>(c.x * c.km) * c.sy * rbar);
      break;
    }
    case 4: {
      const float tp = c.x + 0.5f * c.hp, tm = c.x - 0.5f * c.hm;
      const double v = std::cos(tm) - std::cos(tp);
      const float sinx = std::sin(c.x);
      q.qa1 = e.east * static_cast<double>(std::sin(tp)) / (hp * v);
      q.qc1 = e.west * static_cast<double>(std::sin(tm)) / (hm * v);
      q.qa2 = e.north * c.sx / (static_cast<double>(c.kp * sinx) * c.sy * v);
      q.qc2 = e.south * c.sx / (static_cast<double>(c.km * sinx) * c.sy * v);
      break;
    }
    case 5:
    case 6: {
      const float rp = c.x + 0.5f * c.hp, rm = c.x - 0.5f * c.hm;
      const float rp2 = rp * rp, rm2 = rm * rm;
      const double d = rp * rp * rp - rm * rm * rm;
      q.qa1 = 3.0 * e.east * static_cast<double>(rp2) / (hp * d);
      q.qc1 = 3.0 * e.west * static_cast<double>(rm2) / (hm * d);
      const double ring = rp2 - rm2;
      if (system == 5) {
        const float tp = c.y + 0.5f * c.kp, tm = c.y - 0.5f * c.km;
        const double w = std::cos(tm) - std::cos(tp);
        q.qa2 = 1.5 * e.north * static_cast<double>(std::sin(tp)) * ring /
                (static_cast<double>(c.x * c.kp) * w * d);
        q.qc2 = 1.5 * e.south * static_cast<double>(std::sin(tm)) * ring /
                (static_cast<double>(c.x * c.km) * w * d);
      } else {
        q.qa2 = 3.0 * e.north * ring / (static_cast<double>(c.x * c.kp) * c.sy * d);
        q.qc2 = 3.0 * e.south * ring / (static_cast<double>(c.x * c.km) * c.sy * d);
      }
      break;
    }
    default:
      break;
  }
  return q;
}

// Face permittivities of point (i, j) from the four cells it touches; cell
// (i, j) lies between lines i, i+1 and j, j+1.  Each face averages its two
// cells by their share of the face.
Faces cell_faces(int32_t system, const Cell& c, float e_mm, float e_pm, float e_mp, float e_pp,
                 bool* on_axis) {
  // Weights of the cells at j-1 and j (east and west faces).
  float wj0 = c.km, wj1 = c.kp;
  double dj = c.sy;
  // Weights of the cells at i-1 and i (north and south faces).
  float wi0 = c.hm, wi1 = c.hp;
  double di = c.sx;
  if (system == 2) {
    const float yp = c.y + 0.5f * c.kp, ym = c.y - 0.5f * c.km;
    wj0 = c.y * c.y - ym * ym;
    wj1 = yp * yp - c.y * c.y;
    dj = yp * yp - ym * ym;
  } else if (system == 5) {
    const float tp = c.y + 0.5f * c.kp, tm = c.y - 0.5f * c.km;
    wj0 = std::cos(tm) - std::cos(c.y);
    wj1 = std::cos(c.y) - std::cos(tp);
    dj = std::cos(tm) - std::cos(tp);
  }
  if (system == 5 || system == 6) {
    const float rp = c.x + 0.5f * c.hp, rm = c.x - 0.5f * c.hm;
    wi0 = c.x * c.x - rm * rm;
    wi1 = rp * rp - c.x * c.x;
    di = rp * rp - rm * rm;
  }
  Faces f{};
  f.north = (wi0 * e_mp + wi1 * e_pp) / di;
  f.south = (wi0 * e_mm + wi1 * e_pm) / di;
  *on_axis = system == 2 && c.y == 0.0f;
  if (*on_axis) {
    // Only the cells above the axis count.
    f.east = e_pp;
    f.west = e_mp;
  } else {
    f.east = (wj0 * e_pm + wj1 * e_pp) / dj;
    f.west = (wj0 * e_mm + wj1 * e_mp) / dj;
  }
  return f;
}

void write_report(std::string_view name, int32_t unit, int32_t system, int32_t status) {
  const std::string prefix = std::string(name) + ": ";
  if (status == P2D_BAD_SYSTEM) {
    put_banner_top(unit, 27, " " + prefix + "WARNING ", 27);
    put_line(unit,
             ftn::X(10) + "Requested coordinate system # " + ftn::I(system, 2) + " is not valid");
    put_line(unit, ftn::X(10) + "Systems 1 through " + ftn::I(kSystems, 2) + " are valid ");
    put_line(unit, "");
    put_banner_bottom(unit);
    return;
  }
  ftn::ListLine first;
  if (status == P2D_SIN_ZERO)
    first.str(prefix + "Warning -- sin(theta) = 0").str(" singularity is not implemented");
  else
    first.str(prefix + "Warning -- r = 0 ").str("singularity is not implemented");
  put_line(unit, first.text());
  put_line(unit, ftn::ListLine().str("        system = ").i(system).text());
}

void report(std::string_view name, int32_t unit, int32_t system, int32_t status) {
  if (unit < 0) return;
  warn([&] { write_report(name, unit, system, status); });
}

// The set-up's coefficient loop and the problem check form them alike.
inline __attribute__((always_inline)) PointCoefficients form_point(int32_t system, bool per_cell,
                                                                   const float* dx, const float* dy,
                                                                   const float* eps, int32_t row,
                                                                   const float* x, const float* y,
                                                                   int32_t i, int32_t j) {
  Cell c{};
  c.hm = dx[i - 1];
  c.hp = dx[i];
  c.km = dy[j - 1];
  c.kp = dy[j];
  c.sx = c.hm + c.hp;
  c.sy = c.km + c.kp;
  c.x = x[i];
  c.y = y[j];
  PointCoefficients out{};
  Coefs q{};
  if (!per_cell) {
    const double e = eps[0];
    q = coefficients(system, c, Faces{e, e, e, e});
  } else {
    bool on_axis = false;
    const Faces f = cell_faces(system, c, eps[at(row, i - 1, j - 1)], eps[at(row, i, j - 1)],
                               eps[at(row, i - 1, j)], eps[at(row, i, j)], &on_axis);
    q = coefficients(system, c, f);
    const Coefs unit_q = coefficients(system, c, Faces{1.0, 1.0, 1.0, 1.0});
    const double first = 0.5 * (q.qa1 + q.qc1) / (unit_q.qa1 + unit_q.qc1);
    const double second =
        on_axis ? 0.5 * f.north : 0.5 * (q.qa2 + q.qc2) / (unit_q.qa2 + unit_q.qc2);
    out.effective = first + second;
  }
  out.qa1 = q.qa1;
  out.qc1 = q.qc1;
  out.qa2 = q.qa2;
  out.qc2 = q.qc2;
  return out;
}

// Both routines: electrode points take the electrode potential, free points
// the coefficients; per_cell selects p2ddi1.
void block_coefficients(std::string_view name, bool per_cell, const int32_t* map, const float* dx,
                        const float* dy, const float* eps, int32_t mx, int32_t my, int32_t unit,
                        const float* potentials, int32_t system, const float* x, const float* y,
                        float* source, double* qa1, double* qa2, double* qb1, double* qb2,
                        double* qc1, double* qc2, double* effective, int32_t* status) {
  *status = 0;
  const int32_t row = mx + 1;
  for (int32_t j = 1; j <= my; ++j) {
    for (int32_t i = 1; i <= mx; ++i) {
      const std::ptrdiff_t pt = at(row, i, j);
      if (const int32_t k = map[pt]; k != 0) {
        qa1[pt] = qc1[pt] = qa2[pt] = qc2[pt] = 0.0;
        qb1[pt] = qb2[pt] = 1.0;
        if (per_cell) effective[pt] = 1.0;
        source[pt] = potentials[k - 1];
        continue;
      }
      if (system < 1 || system > kSystems) {
        *status = P2D_BAD_SYSTEM;
      } else {
        *status = singular_column(system, x[i]);
        if (*status == 0) *status = singular_row(system, y[j]);
      }
      if (*status != 0) {
        report(name, unit, system, *status);
        return;
      }
      const PointCoefficients q = form_point(system, per_cell, dx, dy, eps, row, x, y, i, j);
      if (per_cell) effective[pt] = q.effective;
      qa1[pt] = q.qa1;
      qc1[pt] = q.qc1;
      qa2[pt] = q.qa2;
      qc2[pt] = q.qc2;
      qb1[pt] = 0.0 - (q.qa1 + q.qc1);
      qb2[pt] = 0.0 - (q.qa2 + q.qc2);
    }
  }
}

}  // namespace

PointCoefficients point_coefficients(int32_t system, bool per_cell, const float* dx,
                                     const float* dy, const float* eps, int32_t row, const float* x,
                                     const float* y, int32_t i, int32_t j) {
  return form_point(system, per_cell, dx, dy, eps, row, x, y, i, j);
}

}  // namespace p2d

using p2d::block_coefficients;

TIVLO_API void p2ddif_(const int32_t* map, const float* dx, const float* dy, const float* eps,
                       const int32_t* mx, const int32_t* my, const int32_t* unit,
                       const int32_t* /*nelectrodes*/, const float* potentials,
                       const int32_t* system, const float* x, const float* y, float* source,
                       double* qa1, double* qa2, double* qb1, double* qb2, double* qc1, double* qc2,
                       const int32_t* /*nsystems*/, int32_t* status) {
  block_coefficients("p2ddif", false, map, dx, dy, eps, *mx, *my, *unit, potentials, *system, x, y,
                     source, qa1, qa2, qb1, qb2, qc1, qc2, nullptr, status);
}

TIVLO_API void p2ddi1_(const int32_t* map, const float* dx, const float* dy, const float* eps,
                       const int32_t* mx, const int32_t* my, const int32_t* unit,
                       const int32_t* /*nelectrodes*/, const float* potentials,
                       const int32_t* system, const float* x, const float* y, float* source,
                       double* qa1, double* qa2, double* qb1, double* qb2, double* qc1, double* qc2,
                       double* effective_eps, const int32_t* /*nsystems*/, int32_t* status) {
  block_coefficients("p2ddi1", true, map, dx, dy, eps, *mx, *my, *unit, potentials, *system, x, y,
                     source, qa1, qa2, qb1, qb2, qc1, qc2, effective_eps, status);
}
