// The problem check run before the solver writes anything.
//
// The set-up and the sweeps index the caller's arrays with the block tables
// as given; a block table that reaches outside its block, a chain that never
// ends or a column the field step can only reject after the whole iteration
// is refused here, each with a status of its own.  So are values that would
// turn every potential into NaN while the change test still passes: a
// permittivity not finite or not above 0, a source value, electrode
// potential, spacing or coordinate not finite, and a grid whose
// coefficients the set-up would form as infinities or NaN.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/p2d/coefficients.h"
#include "lib/p2d/solver.h"
#include "p2d.h"

namespace p2d {
namespace {

// Highest index of block b in direction d (mx in direction 1, my in 2).
int32_t extent(const Problem& p, int32_t b, int32_t d) {
  return d == 1 ? p.mx[b - 1] : p.my[b - 1];
}

bool within(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v <= hi;
}

// A range first..last of positions along direction `along` of block a,
// mapped onto block b from first_b on.  Empty ranges are never walked.
bool range_fits(const Problem& p, int32_t a, int32_t b, int32_t along, int64_t first, int64_t last,
                int64_t first_b) {
  if (last < first) return true;
  return within(first, 0, extent(p, a, along)) && within(last, 0, extent(p, a, along)) &&
         within(first_b, 0, extent(p, b, along)) &&
         within(first_b + (last - first), 0, extent(p, b, along));
}

// The seam entries of the ordered pair (a, b) used when the pair is joined
// in direction d: a's seam line (its line before the seam is read too) and
// the range along the seam, mapped onto b.
bool seam_fits(const Problem& p, int32_t a, int32_t b, int32_t d) {
  const int32_t e = 3 - d;
  const int32_t line = seam_at(p.seam_start, p.s, d, a, b);
  if (!within(line, 1, extent(p, a, d))) return false;
  return range_fits(p, a, b, e, seam_at(p.seam_start, p.s, e, a, b),
                    seam_at(p.seam_end, p.s, e, a, b), seam_at(p.seam_start, p.s, e, b, a));
}

int32_t check_blocks(const Problem& p) {
  if (p.nb < 1) return P2D_NO_BLOCKS;
  if (p.nb > p.s || p.nb > kMaxBlocks) return P2D_TOO_MANY_BLOCKS;
  for (int32_t b = 1; b <= p.nb; ++b)
    if (p.mx[b - 1] < 2 || p.my[b - 1] < 2) return P2D_BLOCK_TOO_SMALL;
  for (int32_t b = 1; b <= p.nb; ++b) {
    const int64_t last = static_cast<int64_t>(p.off[b - 1]) +
                         (static_cast<int64_t>(p.mx[b - 1]) + 1) * (p.my[b - 1] + 1) - 1;
    // off counts points from 0; xoff and yoff count elements from 1.
    if (p.off[b - 1] < 0 || p.xoff[b - 1] < 1 || p.yoff[b - 1] < 1 || last > p.n)
      return P2D_BLOCK_OUTSIDE;
  }
  for (int32_t b = 1; b <= p.nb; ++b) {
    // A NaN spacing is not "0 or less": it is refused with the other
    // values that cannot give a finite solution (check_points).
    for (int32_t i = 0; i <= p.mx[b - 1]; ++i)
      if (p.dx_of(b)[i] <= 0.0f) return P2D_BAD_SPACING;
    for (int32_t j = 0; j <= p.my[b - 1]; ++j)
      if (p.dy_of(b)[j] <= 0.0f) return P2D_BAD_SPACING;
  }
  return 0;
}

// The chain ordering of the set-up places, scan after scan, every block
// whose low-side neighbours are placed; a scan that places nothing would
// repeat for ever.
bool chains_end(const Problem& p, int32_t code) {
  // No allocation: a bit per block on the stack.  An S x S table of more
  // than kMaxBlocks blocks would not fit in memory anyway.
  std::bitset<kMaxBlocks + 1> placed;
  int32_t count = 0;
  while (count < p.nb) {
    const int32_t before = count;
    for (int32_t i = 1; i <= p.nb; ++i) {
      if (placed[static_cast<size_t>(i)]) continue;
      bool free = true;
      for (int32_t j = 1; j <= p.nb && free; ++j)
        if (!placed[static_cast<size_t>(j)] && conn_at(p.conn, p.s, i, j) == code) free = false;
      if (free) {
        placed[static_cast<size_t>(i)] = true;
        ++count;
      }
    }
    if (count == before) return false;
  }
  return true;
}

int32_t check_connectivity(const Problem& p) {
  for (int32_t i = 1; i <= p.nb; ++i)
    if (conn_at(p.conn, p.s, i, i) != 0) return P2D_BAD_CHAINS;
  for (int32_t i = 1; i <= p.nb; ++i)
    for (int32_t j = 1; j <= p.nb; ++j)
      if (std::abs(conn_at(p.conn, p.s, i, j)) > 2) return P2D_BAD_TABLE;
  if (!chains_end(p, -1) || !chains_end(p, -2)) return P2D_BAD_CHAINS;
  for (int32_t i = 1; i <= p.nb; ++i) {
    for (int32_t j = i + 1; j <= p.nb; ++j) {
      // Both orders of a joined pair are read, in the direction of either entry.
      for (int32_t c : {conn_at(p.conn, p.s, i, j), conn_at(p.conn, p.s, j, i)}) {
        if (c == 0) continue;
        const int32_t d = std::abs(c);
        if (!seam_fits(p, i, j, d) || !seam_fits(p, j, i, d)) return P2D_BAD_TABLE;
      }
    }
  }
  return 0;
}

int32_t check_neumann(const Problem& p) {
  for (int32_t r = 1; r <= p.nneumann; ++r)
    if (word(p.neumann, 5, r, 4) >= 3) return P2D_BAD_NEUMANN_SIDE;
  for (int32_t r = 1; r <= p.nneumann; ++r) {
    const int32_t b = word(p.neumann, 5, r, 5);
    if (!within(b, 1, p.nb)) return P2D_BAD_TABLE;
    // A column segment (|side| = 1) sits on a line of constant i and runs over j.
    const int32_t normal = std::abs(word(p.neumann, 5, r, 4)) == 1 ? 1 : 2;
    const int32_t along = 3 - normal;
    if (!within(word(p.neumann, 5, r, 3), 1, extent(p, b, normal))) return P2D_BAD_TABLE;
    if (!range_fits(p, b, b, along, word(p.neumann, 5, r, 1), word(p.neumann, 5, r, 2),
                    word(p.neumann, 5, r, 1)))
      return P2D_BAD_TABLE;
  }
  return 0;
}

// Half A is words 1-5, half B words 6-10; both lines are read with the line
// before them, and each half's range is mapped onto the other.
bool patch_fits(const Problem& p, int32_t r, int32_t d) {
  const int32_t a = word(p.patches, 10, r, 5), b = word(p.patches, 10, r, 10);
  const int32_t e = 3 - d;
  if (!within(word(p.patches, 10, r, 3), 1, extent(p, a, d))) return false;
  if (!within(word(p.patches, 10, r, 8), 1, extent(p, b, d))) return false;
  return range_fits(p, a, b, e, word(p.patches, 10, r, 1), word(p.patches, 10, r, 2),
                    word(p.patches, 10, r, 6)) &&
         range_fits(p, b, a, e, word(p.patches, 10, r, 6), word(p.patches, 10, r, 7),
                    word(p.patches, 10, r, 1));
}

int32_t check_patches(const Problem& p) {
  for (int32_t r = 1; r <= p.npatch; ++r) {
    if (!within(word(p.patches, 10, r, 5), 1, p.nb) || !within(word(p.patches, 10, r, 10), 1, p.nb))
      return P2D_BAD_TABLE;
    // |word 9| decides the set-up; |word 4| the sweeps and the field exchange,
    // which skip a patch whose |word 4| is neither 1 nor 2.
    const int32_t d = std::abs(word(p.patches, 10, r, 9));
    if (d != 1 && d != 2) return P2D_BAD_TABLE;
    if (!patch_fits(p, r, d)) return P2D_BAD_TABLE;
    const int32_t s = std::abs(word(p.patches, 10, r, 4));
    if ((s == 1 || s == 2) && !patch_fits(p, r, s)) return P2D_BAD_TABLE;
  }
  return 0;
}

// A permittivity the coefficients can divide by and weight with.
bool usable_eps(float e) {
  return std::isfinite(e) && e > 0.0f;
}

// The grid values the solve reads, all finite: every spacing of a block
// (ghost entries included: the shift parameters take the smallest); the
// coordinates of lines 1 and mx (my), which give the grid's extent; and
// every own line's coordinate in a direction whose formulas take it (the
// first in systems 3 to 6, the second in systems 2 and 5).  Line 0's
// coordinate is never read.
bool finite_grid(const Problem& p) {
  const bool every_x = p.system >= 3 && p.system <= kSystems;
  const bool every_y = p.system == 2 || p.system == 5;
  auto finite_lines = [](const float* v, int32_t first, int32_t last) {
    for (int32_t k = first; k <= last; ++k)
      if (!std::isfinite(v[k])) return false;
    return true;
  };
  for (int32_t b = 1; b <= p.nb; ++b) {
    const int32_t mx = p.mx[b - 1], my = p.my[b - 1];
    if (!finite_lines(p.dx_of(b), 0, mx) || !finite_lines(p.dy_of(b), 0, my)) return false;
    const float* x = p.x_of(b);
    const float* y = p.y_of(b);
    if (!std::isfinite(x[1]) || !std::isfinite(x[mx]) || !std::isfinite(y[1]) ||
        !std::isfinite(y[my]))
      return false;
    if (every_x && !finite_lines(x, 1, mx)) return false;
    if (every_y && !finite_lines(y, 1, my)) return false;
  }
  return true;
}

bool finite_coefficients(const PointCoefficients& q, bool per_cell) {
  return std::isfinite(q.qa1) && std::isfinite(q.qc1) && std::isfinite(q.qa2) &&
         std::isfinite(q.qc2) && std::isfinite(q.qa1 + q.qc1) && std::isfinite(q.qa2 + q.qc2) &&
         (!per_cell || std::isfinite(q.effective));
}

// The coefficients of point (i, j) of block b as the set-up forms them,
// finite?
bool point_finite(const Problem& p, int32_t b, int32_t i, int32_t j) {
  const bool per_cell = p.eps_mode != 0;
  const float* eps = per_cell ? p.eps + p.off[b - 1] : p.eps;
  return finite_coefficients(point_coefficients(p.system, per_cell, p.dx_of(b), p.dy_of(b), eps,
                                                p.mx[b - 1] + 1, p.x_of(b), p.y_of(b), i, j),
                             per_cell);
}

// Values no formula of the coefficients can take out of range: with every
// spacing, every coordinate the system's formulas read (0 or at least
// 2^-20 in magnitude) and every permittivity between 2^-20 and 2^20, the
// products and powers the set-up forms in single precision neither
// overflow nor underflow, and what it forms in double from them stays far
// inside the double range.  A coefficient can then fail to be finite only
// by a divisor that is 0: a difference of half-cell quantities (the shell
// volume, the cosine difference, the centroid, a face's total weight) or
// the sum of the two neighbour weights of a direction that the effective
// permittivity divides by.  Each of those depends on the point's line in
// one direction alone, whatever the permittivities, except the sum of the
// second direction's weights in system 5 per cell when the cell straddles
// a pole (sin(tp) and sin(tm) of opposite signs), which can cancel by the
// rounding of the first direction's factors: such a row strays from the
// rule and has its points formed one by one.
constexpr float kTameLow = 0x1p-20f, kTameHigh = 0x1p20f;

bool tame_value(float v) {
  return v >= kTameLow && v <= kTameHigh;
}
bool tame_coordinate(float v) {
  const float a = std::fabs(v);
  return a == 0.0f || tame_value(a);
}

bool tame_block(const Problem& p, int32_t b, bool tame_eps) {
  if (!tame_eps) return false;
  const int32_t mx = p.mx[b - 1], my = p.my[b - 1];
  const float* dx = p.dx_of(b);
  const float* dy = p.dy_of(b);
  const float* x = p.x_of(b);
  const float* y = p.y_of(b);
  for (int32_t i = 0; i <= mx; ++i)
    if (!tame_value(dx[i])) return false;
  for (int32_t j = 0; j <= my; ++j)
    if (!tame_value(dy[j])) return false;
  if (p.system >= 3) {
    for (int32_t i = 1; i <= mx; ++i) {
      if (!tame_coordinate(x[i])) return false;
      // sin(x) far from 0 where x is not, so that kp sin(x) is a normal
      // single-precision number.
      if (p.system == 4 && x[i] != 0.0f && !(std::fabs(std::sin(x[i])) >= 0x1p-40f)) return false;
    }
  }
  if (p.system == 2 || p.system == 5) {
    for (int32_t j = 1; j <= my; ++j)
      if (!tame_coordinate(y[j])) return false;
  }
  return true;
}

// A line of constant j whose second-direction weights may cancel in a way
// that depends on i (see above).
bool strays(const Problem& p, int32_t b, int32_t j) {
  if (p.system != 5 || p.eps_mode == 0) return false;
  const float* dy = p.dy_of(b);
  const float yj = p.y_of(b)[j];
  const float sp = std::sin(yj + 0.5f * dy[j]), sm = std::sin(yj - 0.5f * dy[j - 1]);
  return !((sp > 0.0f && sm > 0.0f) || (sp < 0.0f && sm < 0.0f));
}

// Every free point of block b that the coefficient step lets through has
// finite coefficients?  A tame block is settled line by line: the
// coefficients along one row and one column through a point whose own are
// finite tell which columns and which rows have finite ones (a point's are
// finite exactly when its column's and its row's are), and only the free
// points of the lines that do not, and of the rows that stray, are formed
// one by one.  Any other block has every free point formed.
bool finite_block(const Problem& p, int32_t b, bool tame_eps) {
  const int32_t mx = p.mx[b - 1], my = p.my[b - 1], row = mx + 1;
  const int32_t* map = p.map + p.off[b - 1];
  auto point_ok = [&](int32_t i, int32_t j) {
    return map[at(row, i, j)] != 0 || point_finite(p, b, i, j);
  };
  const int32_t i0 = (mx + 1) / 2, j0 = (my + 1) / 2;
  CheckBlock& st = solver_state().check;
  if (!st.by_lines || !tame_block(p, b, tame_eps) || strays(p, b, j0) ||
      !point_finite(p, b, i0, j0)) {
    for (int32_t j = 1; j <= my; ++j)
      for (int32_t i = 1; i <= mx; ++i)
        if (!point_ok(i, j)) return false;
    return true;
  }
  ++st.blocks_by_lines;
  for (int32_t i = 1; i <= mx; ++i) {
    if (point_finite(p, b, i, j0)) continue;
    for (int32_t j = 1; j <= my; ++j)
      if (!point_ok(i, j)) return false;
  }
  for (int32_t j = 1; j <= my; ++j) {
    if (!strays(p, b, j) && point_finite(p, b, i0, j)) continue;
    for (int32_t i = 1; i <= mx; ++i)
      if (!point_ok(i, j)) return false;
  }
  return true;
}

// Would the set-up form a coefficient that is not finite from finite
// values?  A half cell narrower than the coordinate's rounding step gives
// r +- h/2 == r, and the volume the coefficients divide by is 0.  Only a
// system the set-up accepts is looked at, and only its free points (the
// coefficient step lets every one through, or the check has stopped
// before); a Neumann segment's factors only where it meets a free point.
// tame_eps(b): block b's permittivities lie between 2^-20 and 2^20.
template <typename TameEps>
bool finite_setup(const Problem& p, const TameEps& tame_eps) {
  if (p.system < 1 || p.system > kSystems) return true;
  for (int32_t b = 1; b <= p.nb; ++b)
    if (!finite_block(p, b, tame_eps(b))) return false;
  for (int32_t r = 1; r <= p.nneumann; ++r) {
    const int32_t b = word(p.neumann, 5, r, 5), side = word(p.neumann, 5, r, 4);
    const int32_t line = word(p.neumann, 5, r, 3), row = p.mx[b - 1] + 1;
    const bool column = std::abs(side) == 1;
    const int32_t* map = p.map + p.off[b - 1];
    bool meets_free = false;
    for (int32_t k = word(p.neumann, 5, r, 1); k <= word(p.neumann, 5, r, 2); ++k)
      if (map[column ? at(row, line, k) : at(row, k, line)] == 0) meets_free = true;
    if (!meets_free) continue;
    const NeumannFactors nf =
        neumann_factors(p.system, column, side >= 1, column ? p.dx_of(b) : p.dy_of(b),
                        column ? p.x_of(b) : p.y_of(b), line);
    if (!std::isfinite(nf.f) || !std::isfinite(nf.g)) return false;
  }
  return true;
}

using U4 = uint32_t __attribute__((vector_size(16)));

// 1 in the lanes whose value is an infinity or a NaN, 0 in the others: an
// exponent of all ones carries into the sign bit.
U4 not_finite_lanes(const U4& u) {
  return ((u & 0x7f800000u) + 0x00800000u) >> 31;
}
uint32_t not_finite_bit(const float* v) {
  uint32_t u;
  std::memcpy(&u, v, sizeof u);
  return ((u & 0x7f800000u) + 0x00800000u) >> 31;
}

// What the map and the source of a row of points say: the smallest and the
// largest map value, whether any point is free and whether a free point's
// source is not finite.  Four points to a vector.
struct RowScan {
  int32_t kmin = 0, kmax = 0;
  bool any_free = false, free_not_finite = false;
};
RowScan scan_row(const int32_t* map, const float* source, int32_t n) {
  Int4 lo{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      hi{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  Int4 free{}, bad{};
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Int4 k;
    U4 u;
    std::memcpy(&k, map + i, sizeof k);
    std::memcpy(&u, source + i, sizeof u);
    lo = k < lo ? k : lo;
    hi = k > hi ? k : hi;
    const Int4 is_free = k == 0;
    free |= is_free;
    bad |= is_free & reinterpret_cast<Int4>(not_finite_lanes(u));
  }
  RowScan r;
  r.kmin = INT32_MAX;
  r.kmax = INT32_MIN;
  for (int l = 0; l < 4; ++l) {
    r.kmin = std::min(r.kmin, lo[l]);
    r.kmax = std::max(r.kmax, hi[l]);
    r.any_free |= free[l] != 0;
    r.free_not_finite |= bad[l] != 0;
  }
  for (; i < n; ++i) {
    r.kmin = std::min(r.kmin, map[i]);
    r.kmax = std::max(r.kmax, map[i]);
    r.any_free |= map[i] == 0;
    r.free_not_finite |= map[i] == 0 && !std::isfinite(source[i]);
  }
  return r;
}

// Is the potential of an electrode the map uses at an own point not
// finite?  kmax is the largest electrode number used.  The potentials
// array holds every number up to it; when that is no more numbers than
// there are own points, all of them are looked at, many at a time, and
// only when one is not finite are the used ones sought out.
bool electrode_not_finite(const Problem& p, int32_t kmax, int64_t points) {
  if (kmax < 1) return false;
  if (kmax <= points && all_finite(p.potentials, kmax)) return false;
  for (int32_t b = 1; b <= p.nb; ++b) {
    const int32_t row = p.mx[b - 1] + 1;
    const int32_t* map = p.map + p.off[b - 1];
    for (int32_t j = 1; j <= p.my[b - 1]; ++j)
      for (int32_t i = 1; i < row; ++i)
        if (const int32_t k = map[at(row, i, j)]; k > 0 && !std::isfinite(p.potentials[k - 1]))
          return true;
  }
  return false;
}

int32_t check_points(const Problem& p) {
  bool setup_fails = false;
  int32_t bad_value = finite_grid(p) ? 0 : P2D_BAD_VALUE;
  const bool bad_system = p.system < 1 || p.system > kSystems;
  // Blocks whose permittivities are not all between 2^-20 and 2^20.
  std::bitset<kMaxBlocks + 1> wild_eps;
  int32_t kmax = 0;
  int64_t points = 0;
  for (int32_t b = 1; b <= p.nb; ++b) {
    const int32_t mx = p.mx[b - 1], my = p.my[b - 1], row = mx + 1;
    const int32_t* map = p.map + p.off[b - 1];
    const float* source = p.source + p.off[b - 1];
    const float* x = p.x_of(b);
    const float* y = p.y_of(b);
    // An electrode point takes its potential in place of the source (below);
    // a free point reads its source.
    for (int32_t j = 1; j <= my; ++j) {
      const RowScan r = scan_row(map + at(row, 1, j), source + at(row, 1, j), mx);
      if (r.kmin < 0) return P2D_BAD_TABLE;
      if (r.free_not_finite) bad_value = P2D_BAD_VALUE;
      kmax = std::max(kmax, r.kmax);
      if (r.any_free && (bad_system || singular_row(p.system, y[j]) != 0)) setup_fails = true;
    }
    points += static_cast<int64_t>(mx) * my;
    // A free point of a column the coefficient step refuses.
    for (int32_t i = 1; i <= mx && !setup_fails; ++i) {
      if (singular_column(p.system, x[i]) == 0) continue;
      for (int32_t j = 1; j <= my; ++j)
        if (map[at(row, i, j)] == 0) setup_fails = true;
    }
    // Per cell, every point of the block carries the cell whose low corner
    // it is, ghost lines and the last lines included.
    if (p.eps_mode != 0) {
      const float* eps = p.eps + p.off[b - 1];
      bool unusable = false, wild = false;
      for (int32_t k = 0; k < row * (my + 1); ++k) {
        unusable |= !usable_eps(eps[k]);
        wild |= !tame_value(eps[k]);
      }
      if (unusable) bad_value = P2D_BAD_VALUE;
      wild_eps[static_cast<size_t>(b)] = wild;
    }
  }
  if (p.eps_mode == 0 && !usable_eps(p.eps[0])) bad_value = P2D_BAD_VALUE;
  if (bad_value == 0 && electrode_not_finite(p, kmax, points)) bad_value = P2D_BAD_VALUE;
  if (bad_value != 0) return bad_value;
  // The set-up reports its own status for a free point it refuses; only a
  // grid it lets through can reach the field step.
  if (setup_fails) return 0;
  if (!bad_system) {
    for (int32_t b = 1; b <= p.nb; ++b) {
      const float* x = p.x_of(b);
      for (int32_t i = 1; i <= p.mx[b - 1]; ++i)
        if (field_column(p.system, x[i]).status != 0) return P2D_SINGULAR_COLUMN;
    }
  }
  // A column too near a pole has infinite coefficients too; it keeps the
  // status that names it.
  const bool uniform_tame = p.eps_mode != 0 || tame_value(p.eps[0]);
  auto tame_eps = [&](int32_t b) {
    return p.eps_mode == 0 ? uniform_tame : !wild_eps[static_cast<size_t>(b)];
  };
  if (!finite_setup(p, tame_eps)) return P2D_BAD_VALUE;
  return 0;
}

}  // namespace

bool all_finite(const float* v, int64_t count) {
  U4 bad{};
  int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    U4 u0, u1;
    std::memcpy(&u0, v + k, sizeof u0);
    std::memcpy(&u1, v + k + 4, sizeof u1);
    bad |= not_finite_lanes(u0) | not_finite_lanes(u1);
  }
  for (; k < count; ++k) bad[0] |= not_finite_bit(v + k);
  return (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
}

bool narrow_all_finite(float* out, const double* in, int64_t count) {
  U4 bad{};
  int64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    Quad d;
    load(d, in + k);
    // Each lane rounded as static_cast<float> rounds one value.
    const Float4 f = __builtin_convertvector(d, Float4);
    std::memcpy(out + k, &f, sizeof f);
    U4 u;
    std::memcpy(&u, &f, sizeof u);
    bad |= not_finite_lanes(u);
  }
  for (; k < count; ++k) {
    out[k] = static_cast<float>(in[k]);
    bad[0] |= not_finite_bit(out + k);
  }
  return (bad[0] | bad[1] | bad[2] | bad[3]) == 0;
}

int32_t check_problem(const Problem& p) {
  solver_state().check.blocks_by_lines = 0;
  if (int32_t st = check_blocks(p)) return st;
  if (int32_t st = check_connectivity(p)) return st;
  if (int32_t st = check_neumann(p)) return st;
  if (int32_t st = check_patches(p)) return st;
  return check_points(p);
}

}  // namespace p2d
