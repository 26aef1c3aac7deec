// Passes of a block that stands alone: no seam joins it to another block
// and no patch closes its lines, so every line is one tridiagonal system
// inside the block, and the set-up, the elimination and the substitution
// of a group of lines run back to back while the group's data is in cache.
// The rhs, coupling and elimination sections serve as scratch (PassScratch).
//
// Every point sees exactly the operations of p2dbh1, p2ddwn and p2dup in
// their order, so diagonals and potentials are bit for bit theirs; what the
// scratch sections hold afterwards differs, and nothing reads it.
//
// A pass goes in one sweep.  The rows (lines of constant j, implicit
// direction 1) are solved from the top down, one to a lane, four positions
// at a time turned across in registers, up to eight rows together: first
// their set-up along memory, then their elimination, then their
// substitution.  As soon as a group of rows has its new potentials, the
// elimination along the columns (lines of constant i, side by side in
// memory, four or eight to a vector) takes those rows while they are still
// in cache; only the columns' substitution walks the block a second time.
// The rows' new potentials reach the columns' elimination through the rhs
// section, not phi: phi keeps the potentials from before the pass for the
// rows' right-hand sides and for the change test, and the substitution
// writes the new ones to another section, so no copy of the old ones is
// taken.
//
// A block with coupling lines (find_coupling_lines) has its passes read
// those lines instead of the coefficient sections: every point's values are
// the line's, bit for bit, and so are the elimination factors F of every
// line that has its electrodes where the line has them.  A pass then forms
// F once per line direction, and only E and the potentials point by point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lib/p2d/solver.h"
#include "p2d.h"

namespace p2d {
namespace {

#define P2D_INLINE inline __attribute__((always_inline))

// Where a pass keeps its scratch, in rows of the block (mx+1 values each)
// from each section's first point.  The rows are solved in groups of up to
// kGroupRows; a group is never taller than the block's rows below its top
// one, so its rows of the rhs section always lie inside the block.
struct PassScratch {
  static constexpr int32_t kGroupRows = 8;
  // rhs section: the C of every column at position 1, from the columns'
  // elimination to their substitution, in row 1;
  static constexpr int32_t kColumnC = 1;
  // a group's right-hand sides, laid out as the rows, replaced by their new
  // potentials (ghost points included) for the columns' elimination;
  static constexpr int32_t kSides = kColumnC + 1;
  // with coupling lines, the group's couplings qa1 and diagonals qb1,
  // laid out as the rows, for their elimination;
  static constexpr int32_t kRowCouplings = kSides + kGroupRows;
  static constexpr int32_t kRowDiagonals = kRowCouplings + kGroupRows;
  // and the line row's diagonals for the columns' half step, and its
  // elimination factors F along the rows, by i.
  static constexpr int32_t kColumnDiagonals = kRowDiagonals + kGroupRows;
  static constexpr int32_t kRowFactors = kColumnDiagonals + 1;
  static constexpr int32_t kRhsRows = kRowFactors + 1;
  // Coupling and elimination sections: a group's E and F along the rows,
  // kGroupRows values a position, fill the first kGroupRows rows; the
  // columns' E and F go to their own points.  With coupling lines the
  // columns' F is that of the line column or +0, so only the line column's
  // is kept, by j, from this row of the elimination section on.
  static constexpr int32_t kFactorLine = kGroupRows;

  // Whether a block of mx x my own points has room for the scratch of a
  // pass with coupling lines.
  static constexpr bool room_for_lines(int32_t mx, int32_t my) {
    const int64_t row = static_cast<int64_t>(mx) + 1;
    return my + 1 >= kRhsRows && kFactorLine * row + my < (static_cast<int64_t>(my) + 1) * row;
  }
};
static_assert(PassScratch::kGroupRows % 4 == 0, "rows go four to a vector");
static_assert(PassScratch::kSides + PassScratch::kGroupRows <= PassScratch::kRowCouplings &&
                  PassScratch::kRowDiagonals + PassScratch::kGroupRows <=
                      PassScratch::kColumnDiagonals,
              "the rows of the rhs section do not overlap");
static_assert(PassScratch::kFactorLine >= PassScratch::kGroupRows,
              "the line column's F lies past the rows' factors");
static_assert(!PassScratch::room_for_lines(3, PassScratch::kRhsRows - 2) &&
                  PassScratch::room_for_lines(3, PassScratch::kRhsRows - 1),
              "a block of kRhsRows rows, ghost row included, has room");

// The sections of a block as restricted pointers: no two overlap.
struct Sections {
  const double* __restrict qa1;
  const double* __restrict qa2;
  double* __restrict qb1;
  double* __restrict qb2;
  const double* __restrict qc1;
  const double* __restrict qc2;
  const int32_t* __restrict map;
  const float* __restrict source;
  const double* __restrict eff;
  double* __restrict phi;
  double* __restrict rhs;
  double* __restrict coupling;
  double* __restrict elimination;
  // With coupling lines: qa1 and qc1 of the line row, by i; qa2 and qc2 of
  // the line column, by j (a row apart).
  const double* __restrict a1;
  const double* __restrict c1;
  const double* __restrict a2;
  const double* __restrict c2;
  // The diagonals of free points: qb1 in the line row, by i, and qb2 in the
  // line column, by j; the map of the line column.
  double* __restrict b1_line;
  double* __restrict b2_line;
  const int32_t* __restrict column_map;
  // The map of the line row, and the columns' elimination factors F of the
  // line column, by j (see PassScratch::kFactorLine).
  const int32_t* __restrict row_map;
  double* __restrict f_line;
  explicit Sections(const LoneBlock& k)
      : qa1(k.qa1),
        qa2(k.qa2),
        qb1(k.qb1),
        qb2(k.qb2),
        qc1(k.qc1),
        qc2(k.qc2),
        map(k.map),
        source(k.source),
        eff(k.effective),
        phi(k.phi),
        rhs(k.rhs),
        coupling(k.coupling),
        elimination(k.elimination),
        a1(k.qa1 + static_cast<std::ptrdiff_t>(k.line_row) * (k.mx + 1)),
        c1(k.qc1 + static_cast<std::ptrdiff_t>(k.line_row) * (k.mx + 1)),
        a2(k.qa2 + k.line_column),
        c2(k.qc2 + k.line_column),
        b1_line(k.qb1 + static_cast<std::ptrdiff_t>(k.line_row) * (k.mx + 1)),
        b2_line(k.qb2 + k.line_column),
        column_map(k.map + k.line_column),
        row_map(k.map + static_cast<std::ptrdiff_t>(k.line_row) * (k.mx + 1)),
        f_line(k.elimination + PassScratch::kFactorLine * (k.mx + 1)) {}
};

// The line column's diagonal of row r0 / (mx+1) with a shift added, as
// every free point of that row has it.
P2D_INLINE double shift_column_line(const Sections& k, std::ptrdiff_t r0, double shift) {
  if (k.column_map[r0] == 0) k.b2_line[r0] = k.b2_line[r0] + shift;
  return k.b2_line[r0];
}

// The half-step set-up of four points (p2dbh1): the shifts at free points,
// then with b the explicit direction's diagonal
//   rhs = k src - ae up - b pc - ce down    (Full)
//   rhs = k src - b pc - ce down            (no line beyond)
// and rhs = src at electrodes.  p is the points' offset; centre holds
// their potentials, up_row and down_row those of their explicit neighbours.
// With Lines the explicit couplings are al and cl at free points and 0 at
// the others, and the diagonals, shifts added, bl1 and bl2 at free points
// and 1 at the others, as the sections would hold them; the sections are
// not written.
template <int ExplicitDir, bool Weighted, bool Full, bool Lines, typename V>
P2D_INLINE void form_quad(const Sections& k, std::ptrdiff_t p, const double* centre,
                          const double* up_row, const double* down_row, const V& s1, const V& s2,
                          const V& al, const V& cl, const V& bl1, const V& bl2, V& b1, V& b2,
                          V& rhs) {
  V k4;
  splat(k4, kInvEps0);
  const double* ae = ExplicitDir == 1 ? k.qa1 : k.qa2;
  const double* ce = ExplicitDir == 1 ? k.qc1 : k.qc2;
  typename LanesOf<V>::Mask free;
  V src, a, c, pc, down;
  free_lanes(free, k.map + p);
  if constexpr (Lines) {
    V one;
    splat(one, 1.0);
    b1 = free ? bl1 : one;
    b2 = free ? bl2 : one;
  } else {
    shift_diagonals(k.qb1 + p, k.qb2 + p, Weighted ? k.eff + p : nullptr, free, s1, s2, b1, b2);
  }
  load_widened(src, k.source + p);
  if constexpr (Lines)
    c = free ? cl : V{};
  else
    load(c, ce + p);
  load(down, down_row);
  load(pc, centre);
  const V b = ExplicitDir == 1 ? b1 : b2;
  V r = k4 * src;
  if constexpr (Full) {
    V up;
    if constexpr (Lines)
      a = free ? al : V{};
    else
      load(a, ae + p);
    load(up, up_row);
    r = r - a * up;
  }
  r = r - b * pc - c * down;
  rhs = free ? r : src;
}

// The same for one point.
template <int ExplicitDir, bool Weighted, bool Lines = false>
P2D_INLINE void form_one(const Sections& k, std::ptrdiff_t p, bool full, double centre, double up,
                         double down, double s1, double s2, double& b1, double& b2, double& rhs,
                         double bl1 = 0.0, double bl2 = 0.0) {
  const double* ae = ExplicitDir == 1 ? k.qa1 : k.qa2;
  const double* ce = ExplicitDir == 1 ? k.qc1 : k.qc2;
  const bool is_free = k.map[p] == 0;
  if constexpr (Lines) {
    b1 = is_free ? bl1 : 1.0;
    b2 = is_free ? bl2 : 1.0;
  } else {
    b1 = k.qb1[p];
    b2 = k.qb2[p];
    if (is_free) {
      b1 += Weighted ? s1 * k.eff[p] : s1;
      b2 += Weighted ? s2 * k.eff[p] : s2;
    }
    k.qb1[p] = b1;
    k.qb2[p] = b2;
  }
  const double src = static_cast<double>(k.source[p]);
  const double b = ExplicitDir == 1 ? b1 : b2;
  double r = kInvEps0 * src;
  if (full) r = r - ae[p] * up;
  r = r - b * centre - ce[p] * down;
  rhs = is_free ? r : src;
}

// One elimination step of p2ddwn at position i of a line 1..L: the far end
// at L, the ordinary step below it; at position 1 also C, which is
// 0 - a C(2) / den with C(2) = 0.  f and e come in as the values at i+1.
template <typename V>
P2D_INLINE void eliminate_at(int32_t i, int32_t L, const V& a, const V& b, const V& c, const V& r,
                             V& f, V& e, V& c1) {
  const V zero = V{} * 0.0;
  if (i == L) {
    f = zero - c / b;
    e = r / b;
    return;
  }
  const V den = a * f + b;
  if (i == 1) c1 = zero - a * zero / den;
  f = zero - c / den;
  e = (r - a * e) / den;
}

// eliminate_at where F is known, f_above at i+1: den = a F + b and only e
// and C are formed.
template <typename V>
P2D_INLINE void eliminate_known(int32_t i, int32_t L, const V& a, const V& b, const V& r,
                                const V& f_above, V& e, V& c1) {
  const V zero = V{} * 0.0;
  if (i == L) {
    e = r / b;
    return;
  }
  const V den = a * f_above + b;
  if (i == 1) c1 = zero - a * zero / den;
  e = (r - a * e) / den;
}

// One substitution step of p2dup: phi = w C + phi(i-1) F + E with the wrap
// value w = 0, and C = 0 beyond position 1.  phi comes in as phi(i-1).
template <typename V>
P2D_INLINE void substitute_at(int32_t i, const V& c1, const V& f, const V& e, V& phi) {
  const V zero = V{} * 0.0;
  const V wc = i == 1 ? zero * c1 : zero;
  phi = wc + phi * f + e;
}

// --- Lines of constant i ------------------------------------------------------

// The elimination of the columns (implicit direction 2) through rows top
// down to bottom, rows above top eliminated already: each row's points set
// up and eliminated at once, four or eight columns to a vector; F and E
// wait at the points of the elimination and coupling sections, C of row 1
// in the rhs section.  The potentials of the rows, the ghost point of each
// included, come from `now`, row bottom first, a row every mx+1 values.
// With Lines the whole vectors take the couplings from the line row and
// column (the block's own, the same values), F is the line column's (or +0
// in columns of electrodes) and only E is stored point by point.
template <typename V, bool Weighted, bool Lines>
P2D_INLINE void eliminate_columns(const LoneBlock& blk, int32_t top, int32_t bottom, double shift1,
                                  double shift2, const double* now) {
  constexpr int N = LanesOf<V>::n;
  const Sections k(blk);
  V s1, s2;
  splat(s1, shift1);
  splat(s2, shift2);
  const std::ptrdiff_t row = blk.mx + 1;
  const int32_t L = blk.my, mx = blk.mx;
  double* __restrict F = k.elimination;
  double* __restrict E = k.coupling;
  // C at position 1, p in row 1.
  double* __restrict C1 = k.rhs + (PassScratch::kColumnC - 1) * row;
  const double* __restrict pc = now;
  const std::ptrdiff_t b0 = bottom * row;
  // With Lines the line row's diagonals for this half step.
  const double* __restrict b1_next = k.rhs + PassScratch::kColumnDiagonals * row;
  for (int32_t j = top; j >= bottom; --j) {
    const std::ptrdiff_t r0 = j * row;
    V a2, c2, bl2, f_above{};
    double b2j = 0.0;
    if constexpr (Lines) {
      splat(a2, k.a2[r0]);
      splat(c2, k.c2[r0]);
      b2j = shift_column_line(k, r0, shift2);
      splat(bl2, b2j);
      // The line column's own step, as eliminate_at takes it.
      const bool line_free = k.column_map[r0] == 0;
      const double a = k.a2[r0], c = k.c2[r0], b = line_free ? b2j : 1.0;
      if (j == L) {
        k.f_line[j] = 0.0 - c / b;
      } else {
        splat(f_above, k.f_line[j + 1]);
        k.f_line[j] = 0.0 - c / (a * k.f_line[j + 1] + b);
      }
    }
    int32_t i = 1;
    // Whole vectors, each column with a column beyond it.
    for (; i + N <= mx; i += N) {
      const std::ptrdiff_t p = r0 + i;
      V b1, b2, rhs, a, c, f{}, e{}, c1{}, al{}, cl{}, bl1{};
      if constexpr (Lines) {
        load(al, k.a1 + i);
        load(cl, k.c1 + i);
        load(bl1, b1_next + i);
      }
      const double* at = pc + (p - b0);
      form_quad<1, Weighted, true, Lines>(k, p, at, at + 1, at - 1, s1, s2, al, cl, bl1, bl2, b1,
                                          b2, rhs);
      if constexpr (Lines) {
        typename LanesOf<V>::Mask free, twin;
        free_lanes(free, k.map + p);
        free_lanes(twin, k.row_map + i);
        a = free ? a2 : V{};
        if (j < L) load(e, E + p + row);
        // eliminate_at without F: den = a F + b, e = (r - a e) / den.
        if (j == L) {
          e = rhs / b2;
        } else {
          const V zero = V{} * 0.0;
          f = twin ? f_above : V{};
          const V den = a * f + b2;
          if (j == 1) c1 = zero - a * zero / den;
          e = (rhs - a * e) / den;
        }
        store(E + p, e);
        if (j == 1) store(C1 + p, c1);
        continue;
      } else {
        load(a, k.qa2 + p);
        load(c, k.qc2 + p);
      }
      if (j < L) {
        load(f, F + p + row);
        load(e, E + p + row);
      }
      eliminate_at(j, L, a, b2, c, rhs, f, e, c1);
      store(F + p, f);
      store(E + p, e);
      if (j == 1) store(C1 + p, c1);
    }
    // The columns left over, the last without a column beyond it.
    for (; i <= mx; ++i) {
      const std::ptrdiff_t p = r0 + i;
      double b1, b2, rhs, f = 0.0, e = 0.0, c1 = 0.0;
      const bool full = i < mx;
      const double* at = pc + (p - b0);
      form_one<1, Weighted, Lines>(k, p, full, at[0], full ? at[1] : 0.0, at[-1], shift1, shift2,
                                   b1, b2, rhs, Lines ? b1_next[i] : 0.0, b2j);
      if (j < L) {
        f = Lines ? (k.row_map[i] == 0 ? k.f_line[j + 1] : 0.0) : F[p + row];
        e = E[p + row];
      }
      eliminate_at(j, L, k.qa2[p], b2, k.qc2[p], rhs, f, e, c1);
      if constexpr (!Lines) F[p] = f;
      E[p] = e;
      if (j == 1) C1[p] = c1;
    }
  }
}

// The substitution of every column, with its part of the change test
// (Measure): the potentials before the pass in `was` (phi), the new ones
// into `out` (its ghost points as phi's).  With Lines, F is that of the
// line column or +0 (see PassScratch::kFactorLine).
template <typename V, bool Measure, bool Lines>
P2D_INLINE void substitute_columns(const LoneBlock& blk, const double* was_in, double* out_in,
                                   PassChange* change) {
  constexpr int N = LanesOf<V>::n;
  using Mask = typename LanesOf<V>::Mask;
  const std::ptrdiff_t row = blk.mx + 1;
  const int32_t L = blk.my, mx = blk.mx;
  const double* __restrict F = blk.elimination;
  const double* __restrict E = blk.coupling;
  const double* __restrict C1 = blk.rhs + (PassScratch::kColumnC - 1) * row;
  const double* __restrict old = was_in;
  double* __restrict phi = out_in;
  const Sections k(blk);
  // F at (i, j).
  auto factor = [&](std::ptrdiff_t p, int32_t i, int32_t j) {
    if constexpr (Lines)
      return k.row_map[i] == 0 ? k.f_line[j] : 0.0;
    else
      return F[p];
  };
  // The change test as p2derr takes it: the largest |old - phi|, the
  // largest and the smallest phi.
  double err = 0.0, hi = 0.0, lo = 0.0;
  if constexpr (Measure) {
    if (change->started) {
      err = change->errmax;
      hi = change->phimax;
      lo = change->phimin;
    }
  }
  auto measure = [&](double was, double now) {
    const double c = std::fabs(was - now);
    err = c > err ? c : err;
    hi = now > hi ? now : hi;
    lo = now < lo ? now : lo;
  };
  // Row 1 from the ghost row, with C; the rows above it without.
  for (int32_t i = 1; i <= mx; ++i) {
    const std::ptrdiff_t p = row + i;
    double v = phi[p - row];
    const double was = Measure ? old[p] : 0.0;
    substitute_at(1, C1[p], factor(p, i, 1), E[p], v);
    phi[p] = v;
    if constexpr (Measure) {
      if (!change->started) {
        change->started = true;
        hi = lo = v;
      }
      measure(was, v);
    }
  }
  V err4, hi4, lo4, zero{};
  const Mask magnitude = reinterpret_cast<Mask>(zero) | INT64_MAX;
  splat(err4, err);
  splat(hi4, hi);
  splat(lo4, lo);
  for (int32_t j = 2; j <= L; ++j) {
    const std::ptrdiff_t r0 = j * row;
    V f_row{};
    if constexpr (Lines) splat(f_row, k.f_line[j]);
    int32_t i = 1;
    for (; i + N <= mx + 1; i += N) {
      const std::ptrdiff_t p = r0 + i;
      V ff, ee, v, c1{};
      if constexpr (Lines) {
        Mask twin;
        free_lanes(twin, k.row_map + i);
        ff = twin ? f_row : V{};
      } else {
        load(ff, F + p);
      }
      load(ee, E + p);
      load(v, phi + p - row);
      V was{};
      if constexpr (Measure) load(was, old + p);
      substitute_at(j, c1, ff, ee, v);
      store(phi + p, v);
      if constexpr (Measure) {
        const V c = reinterpret_cast<V>(reinterpret_cast<Mask>(was - v) & magnitude);
        err4 = c > err4 ? c : err4;
        hi4 = v > hi4 ? v : hi4;
        lo4 = v < lo4 ? v : lo4;
      }
    }
    for (; i <= mx; ++i) {
      const std::ptrdiff_t p = r0 + i;
      double v = phi[p - row], c1 = 0.0;
      const double was = Measure ? old[p] : 0.0;
      substitute_at(j, c1, factor(p, i, j), E[p], v);
      phi[p] = v;
      if constexpr (Measure) measure(was, v);
    }
  }
  if constexpr (Measure) {
    for (int l = 0; l < N; ++l) {
      err = err4[l] > err ? err4[l] : err;
      hi = hi4[l] > hi ? hi4[l] : hi;
      lo = lo4[l] < lo ? lo4[l] : lo;
    }
    change->errmax = err;
    change->phimax = hi;
    change->phimin = lo;
  }
}

// --- Rows ------------------------------------------------------------------------

// The set-up of row j for the lines that are rows (implicit direction 1),
// its right-hand sides into out[1..mx]; `up` and `down` are the old
// potentials of rows j+1 and j-1.  With Lines the couplings come from the
// line row and column, and the row's qa1 and qb1 go to a_out and b_out
// for the elimination (which takes F from the line row, so not qc1).
template <bool Weighted, bool Lines, typename V>
P2D_INLINE void form_row(const Sections& k, int32_t mx, std::ptrdiff_t row, int32_t j,
                         const double* up, const double* down, const V& s1, const V& s2,
                         double shift1, double shift2, double* __restrict out,
                         double* __restrict a_out, double* __restrict b_out) {
  constexpr int N = LanesOf<V>::n;
  const std::ptrdiff_t first = j * row;
  V a2{}, c2{}, bl2{};
  double b2j = 0.0;
  if constexpr (Lines) {
    splat(a2, k.a2[first]);
    splat(c2, k.c2[first]);
    b2j = shift_column_line(k, first, shift2);
    splat(bl2, b2j);
  }
  int32_t i = 1;
  for (; i + N - 1 <= mx; i += N) {
    const std::ptrdiff_t q = first + i;
    V b1, b2, rhs, bl1{};
    if constexpr (Lines) load(bl1, k.b1_line + i);
    form_quad<2, Weighted, true, Lines>(k, q, k.phi + q, up + i, down + i, s1, s2, a2, c2, bl1, bl2,
                                        b1, b2, rhs);
    store(out + i, rhs);
    if constexpr (Lines) {
      store(b_out + i, b1);
      typename LanesOf<V>::Mask free;
      V a1;
      free_lanes(free, k.map + q);
      load(a1, k.a1 + i);
      a1 = free ? a1 : V{};
      store(a_out + i, a1);
    } else {
      // The elimination reads these next, turned across the rows.
      for (int l = 0; l < N; l += 4) {
        __builtin_prefetch(k.qa1 + q + l);
        __builtin_prefetch(k.qc1 + q + l);
      }
    }
  }
  for (; i <= mx; ++i) {
    const std::ptrdiff_t q = first + i;
    double b1, b2;
    form_one<2, Weighted, Lines>(k, q, true, k.phi[q], up[i], down[i], shift1, shift2, b1, b2,
                                 out[i], Lines ? k.b1_line[i] : 0.0, b2j);
    if constexpr (Lines) {
      a_out[i] = k.qa1[q];
      b_out[i] = b1;
    }
  }
}

// Rows j0 .. j0+4G-1, one to a lane in G groups of four, each row with a
// row above it (and below it, the ghost row for row 1).  First the set-up,
// row by row along memory; then the elimination, four positions of four
// rows at a time turned across the rows, the groups' recurrences side by
// side so that one computes while the other waits for its divisions; then
// the substitution.  phi keeps the potentials from before the pass all
// through the rows, and the rows' new ones, ghost points included, go over
// their right-hand sides (PassScratch::kSides), where the elimination along
// the columns takes them.  The elimination factors of position i wait in
// elimination[4Gi..] and coupling[4Gi..], four lanes per group.
template <typename V, int G, bool Weighted, bool Lines>
P2D_INLINE void solve_row_groups(const LoneBlock& blk, int32_t j0, double shift1, double shift2) {
  constexpr int R = 4 * G;
  static_assert(R <= PassScratch::kGroupRows, "the scratch holds the group");
  const Sections k(blk);
  const std::ptrdiff_t row = blk.mx + 1;
  const int32_t L = blk.mx, tiles = L / 4;  // tiles cover positions 1 .. 4 tiles
  V s1, s2;
  splat(s1, shift1);
  splat(s2, shift2);
  double* __restrict sides = k.rhs + PassScratch::kSides * row;
  double* __restrict fs = k.elimination;
  double* __restrict es = k.coupling;
  const std::ptrdiff_t first = j0 * row;
  // The rows' couplings qa1 and diagonals qb1: with Lines, laid out as the
  // rows in the rhs section, else the sections themselves; qc1 only
  // without Lines.
  double* __restrict a_rows = Lines ? k.rhs + PassScratch::kRowCouplings * row : nullptr;
  double* __restrict b_rows = Lines ? k.rhs + PassScratch::kRowDiagonals * row : nullptr;
  const double* a_at = Lines ? a_rows : k.qa1 + first;
  const double* c_at = k.qc1 + first;
  const double* b_at = Lines ? b_rows : k.qb1 + first;

  for (int r = 0; r < R; ++r) {
    const int32_t j = j0 + r;
    const double* down = k.phi + (j - 1) * row;
    const double* up = k.phi + (j + 1) * row;
    form_row<Weighted, Lines>(k, blk.mx, row, j, up, down, s1, s2, shift1, shift2, sides + r * row,
                              Lines ? a_rows + r * row : nullptr,
                              Lines ? b_rows + r * row : nullptr);
  }
  // Where the new potentials go.
  double* __restrict out_rows = sides;
  for (int r = 0; r < R; ++r) sides[r * row] = k.phi[first + r * row];

  Quad f[G], e[G], c1[G];
  for (int g = 0; g < G; ++g) f[g] = e[g] = c1[g] = Quad{};
  // With Lines each row is the line row's twin, whose F is in row_f, or
  // all electrodes, F = +0: twin[g] marks the twins of group g.
  const double* __restrict row_f = k.rhs + PassScratch::kRowFactors * row;
  QuadMask twin[G];
  for (int g = 0; g < G; ++g)
    for (int l = 0; l < 4; ++l)
      twin[g][l] = Lines && k.column_map[first + (4 * g + l) * row] == 0 ? -1 : 0;
  auto known_f = [&](Quad& f_at, int g, int32_t i) {
    Quad v;
    splat(v, row_f[i]);
    f_at = twin[g] ? v : Quad{};
  };
  // Elimination from the far end.  Positions above the last whole tile
  // first, one at a time.
  for (int32_t i = L; i > 4 * tiles; --i) {
    for (int g = 0; g < G; ++g) {
      const std::ptrdiff_t q = first + 4 * g * row + i;
      Quad a, c, rhs, b1;
      load(a, a_at + (q - first), row);
      load(b1, b_at + (q - first), row);
      if constexpr (!Lines) load(c, c_at + (q - first), row);
      load(rhs, sides + (q - first), row);
      if constexpr (Lines) {
        Quad f_above{};
        if (i < L) known_f(f_above, g, i + 1);
        eliminate_known(i, L, a, b1, rhs, f_above, e[g], c1[g]);
      } else {
        eliminate_at(i, L, a, b1, c, rhs, f[g], e[g], c1[g]);
        store(fs + R * i + 4 * g, f[g]);
      }
      store(es + R * i + 4 * g, e[g]);
    }
  }
  for (int32_t t = tiles - 1; t >= 0; --t) {
    const std::ptrdiff_t i0 = 4 * t + 1;
    Quad rhs[G][4], b1[G][4], a[G][4], c[G][4];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const std::ptrdiff_t q = first + 4 * g * row + i0;
      load_across(rhs[g], sides + (q - first), row);
      load_across(b1[g], b_at + (q - first), row);
      load_across(a[g], a_at + (q - first), row);
      if constexpr (!Lines) load_across(c[g], c_at + (q - first), row);
    }
#pragma GCC unroll 4
    for (int tt = 3; tt >= 0; --tt) {
      const int32_t i = static_cast<int32_t>(i0) + tt;
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) {
        if constexpr (Lines) {
          Quad f_above{};
          if (i < L) known_f(f_above, g, i + 1);
          eliminate_known(i, L, a[g][tt], b1[g][tt], rhs[g][tt], f_above, e[g], c1[g]);
        } else {
          eliminate_at(i, L, a[g][tt], b1[g][tt], c[g][tt], rhs[g][tt], f[g], e[g], c1[g]);
          store(fs + R * i + 4 * g, f[g]);
        }
        store(es + R * i + 4 * g, e[g]);
      }
    }
  }

  // Substitution from the ghost column.
  Quad phi[G];
  for (int g = 0; g < G; ++g) load(phi[g], k.phi + first + 4 * g * row, row);
  for (int32_t t = 0; t < tiles; ++t) {
    const std::ptrdiff_t i0 = 4 * t + 1;
    Quad out[G][4];
#pragma GCC unroll 4
    for (int tt = 0; tt < 4; ++tt) {
      const int32_t i = static_cast<int32_t>(i0) + tt;
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) {
        Quad ff, ee;
        if constexpr (Lines)
          known_f(ff, g, i);
        else
          load(ff, fs + R * i + 4 * g);
        load(ee, es + R * i + 4 * g);
        substitute_at(i, c1[g], ff, ee, phi[g]);
        out[g][tt] = phi[g];
      }
    }
    for (int g = 0; g < G; ++g) store_across(out_rows + 4 * g * row + i0, row, out[g]);
  }
  for (int32_t i = 4 * tiles + 1; i <= L; ++i) {
    for (int g = 0; g < G; ++g) {
      Quad ff, ee;
      if constexpr (Lines)
        known_f(ff, g, i);
      else
        load(ff, fs + R * i + 4 * g);
      load(ee, es + R * i + 4 * g);
      substitute_at(i, c1[g], ff, ee, phi[g]);
      store(out_rows + 4 * g * row + i, row, phi[g]);
    }
  }
}

// One row j alone, the same steps one point at a time: the rows left over
// beyond the groups of four, the last row without a row above it.  phi
// keeps the old potentials; the row's new ones, its ghost point included,
// go to the first row of PassScratch::kSides.
template <bool Weighted, bool Lines>
void solve_one_row(const LoneBlock& blk, int32_t j, double shift1, double shift2) {
  const Sections k(blk);
  const std::ptrdiff_t row = blk.mx + 1, first = j * row;
  const int32_t L = blk.mx;
  const bool full = j < blk.my;
  double* __restrict fs = k.elimination;
  double* __restrict es = k.coupling;
  double f = 0.0, e = 0.0, c1 = 0.0;
  const double b2j = Lines ? shift_column_line(k, first, shift2) : 0.0;
  for (int32_t i = L; i >= 1; --i) {
    const std::ptrdiff_t q = first + i;
    const double down = k.phi[q - row];
    const double up = full ? k.phi[q + row] : 0.0;
    double b1, b2, rhs;
    form_one<2, Weighted, Lines>(k, q, full, k.phi[q], up, down, shift1, shift2, b1, b2, rhs,
                                 Lines ? k.b1_line[i] : 0.0, b2j);
    eliminate_at(i, L, k.qa1[q], b1, k.qc1[q], rhs, f, e, c1);
    fs[i] = f;
    es[i] = e;
  }
  double* __restrict out = k.rhs + PassScratch::kSides * row;
  double phi = k.phi[first];
  out[0] = phi;
  for (int32_t i = 1; i <= L; ++i) {
    substitute_at(i, c1, fs[i], es[i], phi);
    out[i] = phi;
  }
}

// The kernels of one lane width, each built for the clones that run that
// width: eight lanes for the x86-64-v4 clone alone, four for the others.
// Each forwards to its body above, inlined there, so the body is compiled
// for the clone's instructions.
template <typename V>
struct Kernels;
#define P2D_LANE_KERNELS(V, CLONES)                                                        \
  template <>                                                                              \
  struct Kernels<V> {                                                                      \
    template <bool Weighted, bool Lines>                                                   \
    CLONES static void columns(const LoneBlock& k, int32_t top, int32_t bottom, double s1, \
                               double s2, const double* now) {                             \
      eliminate_columns<V, Weighted, Lines>(k, top, bottom, s1, s2, now);                  \
    }                                                                                      \
    template <bool Measure, bool Lines>                                                    \
    CLONES static void substitute(const LoneBlock& k, const double* was, double* out,      \
                                  PassChange* change) {                                    \
      substitute_columns<V, Measure, Lines>(k, was, out, change);                          \
    }                                                                                      \
    template <int G, bool Weighted, bool Lines>                                            \
    CLONES static void rows(const LoneBlock& k, int32_t j0, double s1, double s2) {        \
      solve_row_groups<V, G, Weighted, Lines>(k, j0, s1, s2);                              \
    }                                                                                      \
  };
P2D_LANE_KERNELS(Quad, P2D_KERNEL_4)
#if P2D_EIGHT_LANES
P2D_LANE_KERNELS(Oct, P2D_KERNEL_8)
#endif
#undef P2D_LANE_KERNELS

// A pass: the rows top down, each group of rows eliminated along the
// columns as soon as its own half step has left its potentials, then the
// columns' substitution into `next`.  The rows' potentials pass from the
// one to the other in the rhs section, so phi keeps the potentials from
// before the pass, and the substitution takes the change test against
// them.
template <typename V, bool Weighted, bool Lines>
void solve_pass(const LoneBlock& k, double* next, double x1, double x2, double y1, double y2,
                PassChange* change) {
  using K = Kernels<V>;
  const std::ptrdiff_t row = k.mx + 1;
  const double* now = k.rhs + PassScratch::kSides * row;
  // With Lines the diagonals of every free point are those of the line row
  // and column, which alone take the shifts: the line row's for the rows
  // here, and for the columns beside them; the line column's row by row.
  const Sections lines(k);
  double* __restrict b1_next = k.rhs + PassScratch::kColumnDiagonals * row;
  if constexpr (Lines) {
    const int32_t* row_map = k.map + static_cast<std::ptrdiff_t>(k.line_row) * row;
    for (int32_t i = 1; i <= k.mx; ++i) {
      if (row_map[i] == 0) lines.b1_line[i] = lines.b1_line[i] + x1;
      b1_next[i] = row_map[i] == 0 ? lines.b1_line[i] + y1 : lines.b1_line[i];
    }
    // The line row's F along the rows, as eliminate_at forms it.
    double* __restrict row_f = k.rhs + PassScratch::kRowFactors * row;
    for (int32_t i = k.mx; i >= 1; --i) {
      const double a = lines.a1[i], c = lines.c1[i];
      const double b = row_map[i] == 0 ? lines.b1_line[i] : 1.0;
      row_f[i] = i == k.mx ? 0.0 - c / b : 0.0 - c / (a * row_f[i + 1] + b);
    }
  }
  // Rows j+1 .. my are done.
  int32_t j = k.my;
  auto columns = [&](int32_t bottom) {
    K::template columns<Weighted, Lines>(k, j, bottom, y1, y2, now);
    j = bottom - 1;
  };
  solve_one_row<Weighted, Lines>(k, j, x1, x2);
  columns(j);
  // Groups of eight rows: all that the rows' solve reads and writes of a
  // group of eight, with its scratch, stays in the core's own cache until
  // the columns' elimination has taken it.
  constexpr int32_t kGroup = PassScratch::kGroupRows;
  for (; j >= kGroup; columns(j - (kGroup - 1)))
    K::template rows<kGroup / 4, Weighted, Lines>(k, j - (kGroup - 1), x1, x2);
  for (; j >= 4; columns(j - 3)) K::template rows<1, Weighted, Lines>(k, j - 3, x1, x2);
  for (; j >= 1; columns(j)) solve_one_row<Weighted, Lines>(k, j, x1, x2);
  if constexpr (Lines) std::memcpy(lines.b1_line + 1, b1_next + 1, sizeof(double) * k.mx);
  if (change != nullptr)
    K::template substitute<true, Lines>(k, k.phi, next, change);
  else
    K::template substitute<false, Lines>(k, nullptr, next, nullptr);
}

template <typename V>
void solve_pass_of_width(const LoneBlock& k, double* next, double x1, double x2, double y1,
                         double y2, PassChange* change) {
  // Blocks with weighted shifts never have coupling lines (find_coupling_lines).
  auto pass = k.line_row != 0          ? solve_pass<V, false, true>
              : k.effective != nullptr ? solve_pass<V, true, false>
                                       : solve_pass<V, false, false>;
  pass(k, next, x1, x2, y1, y2, change);
}

#if P2D_EIGHT_LANES
// Whether the loader picked the x86-64-v4 clone, whose kernels take eight
// lanes: the same choice as the kernels' own.
__attribute__((target("default"))) bool eight_lanes() {
  return false;
}
__attribute__((target(P2D_WIDE_CLONE))) bool eight_lanes() {
  return true;
}
#endif

}  // namespace

void solve_lone_pass(const LoneBlock& k, double* next, double x1, double x2, double y1, double y2,
                     PassChange* change) {
#if P2D_EIGHT_LANES
  if (eight_lanes()) return solve_pass_of_width<Oct>(k, next, x1, x2, y1, y2, change);
#endif
  solve_pass_of_width<Quad>(k, next, x1, x2, y1, y2, change);
}

// A block has coupling lines, row jr = (my+1)/2 and column ir = (mx+1)/2,
// when, bit for bit, at every own point (i, j):
//   - the point is free exactly when both (i, jr) and (ir, j) are: every
//     column has its electrodes in the rows where the line column has
//     them, or is all electrodes, and every row likewise;
//   - at a free point qa1, qb1 and qc1 are those of (i, jr), and qa2, qb2
//     and qc2 those of (ir, j);
//   - at an electrode the couplings are 0 and the diagonals 1;
// its shifts are not weighted point by point (which would make every
// diagonal its own), and it has room for the scratch of such a pass.
void find_coupling_lines(LoneBlock& k) {
  k.line_row = k.line_column = 0;
  if (!PassScratch::room_for_lines(k.mx, k.my) || k.effective != nullptr) return;
  const std::ptrdiff_t row = k.mx + 1;
  const int32_t jr = (k.my + 1) / 2, ir = (k.mx + 1) / 2;
  auto bits = [](double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  const uint64_t zero = bits(0.0), one = bits(1.0);
  const std::ptrdiff_t line = jr * row;
  // Row by row, every point compared without a branch: a difference, or a
  // free point whose line row or column point is an electrode, leaves a
  // bit in `bad`.
  for (int32_t j = 1; j <= k.my; ++j) {
    const std::ptrdiff_t r0 = j * row;
    const uint64_t a2 = bits(k.qa2[r0 + ir]), b2 = bits(k.qb2[r0 + ir]), c2 = bits(k.qc2[r0 + ir]);
    const uint64_t column_fixed = k.map[r0 + ir] == 0 ? 0 : 1;
    uint64_t bad = 0;
    for (int32_t i = 1; i <= k.mx; ++i) {
      const std::ptrdiff_t p = r0 + i;
      // Every column is the line column's twin or all electrodes.
      const bool free = k.map[p] == 0;
      const bool twin_free = column_fixed == 0 && k.map[line + i] == 0;
      bad |= free != twin_free ? 1 : 0;
      bad |= bits(k.qa1[p]) ^ (free ? bits(k.qa1[line + i]) : zero);
      bad |= bits(k.qb1[p]) ^ (free ? bits(k.qb1[line + i]) : one);
      bad |= bits(k.qc1[p]) ^ (free ? bits(k.qc1[line + i]) : zero);
      bad |= bits(k.qa2[p]) ^ (free ? a2 : zero);
      bad |= bits(k.qb2[p]) ^ (free ? b2 : one);
      bad |= bits(k.qc2[p]) ^ (free ? c2 : zero);
    }
    if (bad != 0) return;
  }
  k.line_row = jr;
  k.line_column = ir;
}

void spread_line_diagonals(const LoneBlock& k) {
  const std::ptrdiff_t row = k.mx + 1;
  const double* b1 = k.qb1 + static_cast<std::ptrdiff_t>(k.line_row) * row;
  for (int32_t j = 1; j <= k.my; ++j) {
    const double b2 = k.qb2[j * row + k.line_column];
    for (int32_t i = 1; i <= k.mx; ++i) {
      const std::ptrdiff_t p = j * row + i;
      if (k.map[p] == 0) {
        k.qb1[p] = b1[i];
        k.qb2[p] = b2;
      }
    }
  }
}

}  // namespace p2d
