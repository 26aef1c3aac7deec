// Peaceman-Rachford ADI passes with Wachspress shifts: p2dslv for uniform
// permittivity, p2dsl1 with shifts weighted by each point's effective
// permittivity.  Each pass is a half step implicit in direction 1 and one
// implicit in direction 2; the diagonal parts qb1 and qb2 carry the current
// shifts between half steps, so after a pass with shift H a free point holds
// qb1 = c1 + H and qb2 = c2 - H (in blocks with coupling lines, the line row
// and column alone hold them until the solve ends).
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "lib/p2d/solver.h"
#include "p2d.h"
#include "platform/fio/format.h"

namespace p2d {
namespace {

// Everything one pass needs, gathered from the by-reference arguments.
// Its first six members are the coefficient sections.
struct Sweep : CoefficientSections {
  const int32_t* conn;
  const int32_t* seam_start;
  const int32_t* seam_end;
  const int32_t* n;
  const int32_t* s;
  const int32_t* map;
  const double* effective;  // null for uniform permittivity
  const float* source;
  const int32_t* mx;
  const int32_t* my;
  const int32_t* off;
  const void* qiord;
  const void* qjord;
  const void* qjoff;
  const void* qperbl;
  const int32_t* nb;
  const int32_t* npatch;
  const int32_t* patches;
  double* coupling;
  double* rhs;
  double* reduced;
  double* elimination;
  double* phi;
};

int32_t pw(const int32_t* patches, int32_t r, int w) {
  return word(patches, 10, r, w);
}

void copy_line(const Sweep& w, int32_t a, int32_t b, int32_t line_a, int32_t line_b,
               int32_t first_a, int32_t first_b, int32_t last_a, int32_t dir, const double* values,
               double* into) {
  p2dpat_(&w.mx[a - 1], &w.mx[b - 1], &w.my[a - 1], &w.my[b - 1], &line_a, &line_b, &first_a,
          &first_b, &last_a, &dir, values + w.off[a - 1], into + w.off[b - 1]);
}

// A block that no seam joins to another, that no patch names and whose
// lines carry no link to a wrap value: each of its lines is solved within
// it.  Blocks of fewer than three lines a side take the general sweeps.
bool stands_alone(const Sweep& w, int32_t b) {
  const int32_t mx = w.mx[b - 1], my = w.my[b - 1];
  if (mx < 3 || my < 3) return false;
  for (int32_t k = 1; k <= *w.nb; ++k)
    if (conn_at(w.conn, *w.s, b, k) != 0 || conn_at(w.conn, *w.s, k, b) != 0) return false;
  for (int32_t r = 1; r <= *w.npatch; ++r)
    if (pw(w.patches, r, 5) == b || pw(w.patches, r, 10) == b) return false;
  if (perbl_at(w.qperbl, 1, b) != 0 || perbl_at(w.qperbl, 2, b) != 0) return false;
  const double* ghosts = w.reduced + w.off[b - 1];
  const int32_t row = mx + 1;
  for (int32_t j = 1; j <= my; ++j)
    if (ghost_of(ghosts, at(row, 0, j)) != 0) return false;
  for (int32_t i = 1; i <= mx; ++i)
    if (ghost_of(ghosts, at(row, i, 0)) != 0) return false;
  return true;
}

LoneBlock lone_block(const Sweep& w, int32_t b, double* phi) {
  const std::ptrdiff_t o = w.off[b - 1];
  return LoneBlock{
      w.qa1 + o,         w.qa2 + o,    w.qb1 + o,
      w.qb2 + o,         w.qc1 + o,    w.qc2 + o,
      w.map + o,         w.source + o, w.effective == nullptr ? nullptr : w.effective + o,
      phi + o,           w.rhs + o,    w.coupling + o,
      w.elimination + o, w.mx[b - 1],  w.my[b - 1]};
}

// What a solve settles before its first pass: which blocks stand alone,
// the coupling lines of its first blocks, and whether every block takes a
// fused pass.
struct Plan {
  Path most;
  int32_t lines[kPathBlocks][2] = {};
  bool all_fused = true;
  std::bitset<kMaxBlocks + 1> alone;  // by block number
};

// The path block b's passes take, never beyond plan.most: the general
// half steps, unless the block stands alone; then the fused pass, with its
// coupling lines where plan_of found them.
Path path_of(const Sweep& w, const Plan& plan, int32_t b) {
  if (plan.most == Path::General) return Path::General;
  // A solve of more blocks than the set-up takes is looked at block by block.
  if (!(b <= kMaxBlocks ? plan.alone[static_cast<size_t>(b)] : stands_alone(w, b)))
    return Path::General;
  if (plan.most == Path::FusedLines && b <= kPathBlocks && plan.lines[b - 1][0] != 0)
    return Path::FusedLines;
  return Path::Fused;
}

// Settles the plan of a solve with `passes` passes; the paths of its first
// blocks are kept in the state.
void plan_of(const Sweep& w, int64_t passes, Plan& plan) {
  PathBlock& kept = solver_state().paths;
  plan.most = kept.most;
  if (plan.most != Path::General)
    for (int32_t b = 1; b <= std::min(*w.nb, kMaxBlocks); ++b)
      plan.alone[static_cast<size_t>(b)] = stands_alone(w, b);
  if (plan.most == Path::FusedLines && passes > 0) {
    for (int32_t b = 1; b <= std::min(*w.nb, kPathBlocks); ++b) {
      if (path_of(w, plan, b) == Path::General) continue;
      LoneBlock k = lone_block(w, b, w.phi);
      find_coupling_lines(k);
      plan.lines[b - 1][0] = k.line_row;
      plan.lines[b - 1][1] = k.line_column;
    }
  }
  for (int32_t b = 1; b <= *w.nb; ++b) {
    const Path p = path_of(w, plan, b);
    if (p == Path::General) plan.all_fused = false;
    if (b <= kPathBlocks) kept.first[b - 1] = p;
  }
}

// One half step of the blocks on the general path, implicit in direction
// d, with the shifts added to qb1 and qb2.
void half_step(const Sweep& w, const Plan& plan, int32_t d, double shift1, double shift2) {
  const int32_t e = 3 - d, nb = *w.nb, s = *w.s;
  const double* qa_e = e == 1 ? w.qa1 : w.qa2;
  const double* qc_e = e == 1 ? w.qc1 : w.qc2;

  // 1. Shifts and right-hand sides of every block.
  for (int32_t b = 1; b <= nb; ++b) {
    if (path_of(w, plan, b) != Path::General) continue;
    const std::ptrdiff_t o = w.off[b - 1];
    if (w.effective == nullptr) {
      p2dbhi_(qa_e + o, &shift1, &shift2, qc_e + o, w.map + o, w.source + o, &w.mx[b - 1],
              &w.my[b - 1], &d, w.phi + o, w.qb1 + o, w.qb2 + o, w.rhs + o);
    } else {
      p2dbh1_(qa_e + o, &shift1, &shift2, qc_e + o, w.map + o, w.effective + o, w.source + o,
              &w.mx[b - 1], &w.my[b - 1], &d, w.phi + o, w.qb1 + o, w.qb2 + o, w.rhs + o);
    }
  }

  // 2. A block's last line in the explicit direction is its neighbour's
  // first: take the neighbour's complete right-hand side there.
  for (int32_t k = 1; k <= nb; ++k)
    for (int32_t u = 1; u <= nb; ++u)
      if (conn_at(w.conn, s, k, u) == e)
        copy_line(w, u, k, seam_at(w.seam_start, s, e, u, k), seam_at(w.seam_start, s, e, k, u),
                  seam_at(w.seam_start, s, d, u, k), seam_at(w.seam_start, s, d, k, u),
                  seam_at(w.seam_end, s, d, u, k), d, w.rhs, w.rhs);

  // 3. Line solve: eliminate from the high end of every chain, substitute
  // from its low end.
  double* qa_d = d == 1 ? w.qa1 : w.qa2;
  double* qb_d = d == 1 ? w.qb1 : w.qb2;
  double* qc_d = d == 1 ? w.qc1 : w.qc2;
  const void* order = d == 1 ? w.qiord : w.qjord;
  for (int32_t t = nb; t >= 1; --t) {
    const int32_t b = load_i32(order, t - 1);
    if (path_of(w, plan, b) != Path::General) continue;
    const std::ptrdiff_t o = w.off[b - 1];
    p2ddwn_(qa_d + o, qb_d + o, qc_d + o, w.conn, w.seam_start, w.seam_end, w.n, &b, w.s, w.rhs + o,
            &w.mx[b - 1], &w.my[b - 1], w.qjoff, w.off, w.nb, w.npatch, &d, w.qperbl, w.patches,
            w.reduced + o, qb_d, w.coupling + o, w.coupling, w.rhs, w.reduced + o, w.reduced,
            w.elimination + o, w.elimination);
  }
  for (int32_t t = 1; t <= nb; ++t) {
    const int32_t b = load_i32(order, t - 1);
    if (path_of(w, plan, b) != Path::General) continue;
    const std::ptrdiff_t o = w.off[b - 1];
    const int32_t first = t == 1 ? 1 : 0;
    p2dup_(qa_d + o, qb_d + o, w.conn, w.seam_start, w.seam_end, w.n, &b, w.s, w.coupling + o,
           w.coupling, &first, &w.mx[b - 1], &w.my[b - 1], w.qjoff, w.off, w.nb, w.npatch,
           w.reduced + o, &d, w.qperbl, w.patches, w.reduced + o, w.elimination + o, w.phi + o,
           w.rhs + o, w.phi);
  }

  // 4. Patches: carry the potential across each patch.
  for (int32_t r = 1; r <= *w.npatch; ++r) {
    const int32_t side = std::abs(pw(w.patches, r, 4));
    const int32_t a = pw(w.patches, r, 5), b = pw(w.patches, r, 10);
    if (side == e) {
      copy_line(w, a, b, pw(w.patches, r, 3), pw(w.patches, r, 8), pw(w.patches, r, 1),
                pw(w.patches, r, 6), pw(w.patches, r, 2), d, w.phi, w.phi);
    } else if (side == d) {
      copy_line(w, b, a, pw(w.patches, r, 8) - 1, pw(w.patches, r, 3) - 1, pw(w.patches, r, 6),
                pw(w.patches, r, 1), pw(w.patches, r, 7), e, w.phi, w.phi);
      copy_line(w, a, b, pw(w.patches, r, 3), pw(w.patches, r, 8), pw(w.patches, r, 1),
                pw(w.patches, r, 6), pw(w.patches, r, 2), e, w.phi, w.phi);
    }
  }

  // 5. Seams: make both copies of every seam line agree and fill the ghost
  // line of the block on the high side.
  for (int32_t k = 1; k <= nb; ++k) {
    for (int32_t v = 1; v <= nb; ++v) {
      const int32_t c = conn_at(w.conn, s, k, v);
      if (c == e) {
        copy_line(w, v, k, seam_at(w.seam_start, s, e, v, k), seam_at(w.seam_start, s, e, k, v),
                  seam_at(w.seam_start, s, d, v, k), seam_at(w.seam_start, s, d, k, v),
                  seam_at(w.seam_end, s, d, v, k), d, w.phi, w.phi);
      } else if (c == d) {
        copy_line(w, k, v, seam_at(w.seam_start, s, d, k, v) - 1,
                  seam_at(w.seam_start, s, d, v, k) - 1, seam_at(w.seam_start, s, e, k, v),
                  seam_at(w.seam_start, s, e, v, k), seam_at(w.seam_end, s, e, k, v), e, w.phi,
                  w.phi);
        copy_line(w, v, k, seam_at(w.seam_start, s, d, v, k), seam_at(w.seam_start, s, d, k, v),
                  seam_at(w.seam_start, s, e, v, k), seam_at(w.seam_start, s, e, k, v),
                  seam_at(w.seam_end, s, e, v, k), e, w.phi, w.phi);
      }
    }
  }
}

void warn_no_convergence(int32_t unit, const char* name, int32_t maxit, const IterationBlock& it,
                         float tolerance) {
  if (unit < 0) return;
  warn([&] {
    put_banner_top(unit, 20, std::string(" WARNING from subroutine ") + name + " ", 19);
    put_line(unit, ftn::X(7) + "POISSON solve did not converge after " + ftn::I(maxit, 10) +
                       " iterations");
    put_line(unit, "");
    put_line(unit, ftn::X(7) + "The ratio of the error (" + scaled_e(it.errmax, 10, 3) +
                       ") to the range (" + scaled_e(it.phimax - it.phimin, 10, 3) + ")");
    put_line(unit, ftn::X(7) + "is greater than the specified " + "convergence criterion");
    put_line(unit, ftn::X(7) + "(" + scaled_e(tolerance, 10, 3) + ")");
    put_line(unit, "");
    put_banner_bottom(unit);
  });
}

// The largest values stall_measure has met so far.
struct StallMeasures {
  double residual = 0.0, forcing = 0.0, correction = 0.0;
};

// One row's part of stall_measure: points 1..n of the row at p (its first
// own point), the rows above and below `row` points away, into m.  With
// Lines the first direction's coefficients are read from the row at
// p + lines (the block's line row) and the second direction's are a2, c2,
// b2 for the whole row (its point on the line column): at a free point of
// a block with coupling lines they are the same bits.  Four points to a
// vector.
template <bool Lines>
P2D_KERNEL void stall_row(const Sweep& w, std::ptrdiff_t p, std::ptrdiff_t row, int32_t n,
                          bool first_row, std::ptrdiff_t lines, double a2_line, double c2_line,
                          double b2_line, StallMeasures& m) {
  const double* phi = w.phi;
  const std::ptrdiff_t at1 = Lines ? lines : 0;
  Quad r4{}, f4{}, c4{};
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::ptrdiff_t q = p + i;
    QuadMask free, east_free, west_free, north_free, south_free;
    free_lanes(free, w.map + q);
    free_lanes(east_free, w.map + q + 1);
    free_lanes(west_free, w.map + q - 1);
    free_lanes(north_free, w.map + q + row);
    free_lanes(south_free, w.map + q - row);
    // A neighbour held by an electrode forces the point; those on the
    // ghost lines are another block's unknowns or nothing.
    if (i == 0) west_free[0] = -1;
    if (first_row) south_free = QuadMask{-1, -1, -1, -1};
    Quad a1, c1, a2, c2, b1, b2, pe, pw, pn, ps, pc, src;
    load(a1, w.qa1 + q + at1);
    load(c1, w.qc1 + q + at1);
    load(b1, w.qb1 + q + at1);
    if constexpr (Lines) {
      splat(a2, a2_line);
      splat(c2, c2_line);
      splat(b2, b2_line);
    } else {
      load(a2, w.qa2 + q);
      load(c2, w.qc2 + q);
      load(b2, w.qb2 + q);
    }
    load(pe, phi + q + 1);
    load(pw, phi + q - 1);
    load(pn, phi + q + row);
    load(ps, phi + q - row);
    load(pc, phi + q);
    load_widened(src, w.source + q);
    const Quad k4{kInvEps0, kInvEps0, kInvEps0, kInvEps0}, zero{};
    const Quad s = k4 * src;
    const Quad east = a1 * pe, west = c1 * pw, north = a2 * pn, south = c2 * ps;
    const Quad r = s - east - west - north - south - (b1 + b2) * pc;
    const Quad f = s - (east_free ? zero : east) - (west_free ? zero : west) -
                   (north_free ? zero : north) - (south_free ? zero : south);
    const Quad ar = r < zero ? -r : r, af = f < zero ? -f : f;
    // A free point whose diagonal is 0 has no relaxation step to measure.
    const Quad d = b1 + b2, ad = d < zero ? -d : d, one{1.0, 1.0, 1.0, 1.0};
    const Quad ac = ad > zero ? ar / (ad > zero ? ad : one) : zero;
    r4 = (free & (ar > r4)) ? ar : r4;
    f4 = (free & (af > f4)) ? af : f4;
    c4 = (free & (ac > c4)) ? ac : c4;
  }
  double rr = m.residual, ff = m.forcing, cc = m.correction;
  for (int l = 0; l < 4; ++l) {
    rr = r4[l] > rr ? r4[l] : rr;
    ff = f4[l] > ff ? f4[l] : ff;
    cc = c4[l] > cc ? c4[l] : cc;
  }
  for (; i < n; ++i) {
    const std::ptrdiff_t q = p + i;
    if (w.map[q] != 0) continue;
    const double a2 = Lines ? a2_line : w.qa2[q], c2 = Lines ? c2_line : w.qc2[q];
    const double b2 = Lines ? b2_line : w.qb2[q];
    const double s = kInvEps0 * static_cast<double>(w.source[q]);
    const double east = w.qa1[q + at1] * phi[q + 1], west = w.qc1[q + at1] * phi[q - 1];
    const double north = a2 * phi[q + row], south = c2 * phi[q - row];
    const double r = s - east - west - north - south - (w.qb1[q + at1] + b2) * phi[q];
    const double f =
        s - (w.map[q + 1] != 0 ? east : 0.0) - (i > 0 && w.map[q - 1] != 0 ? west : 0.0) -
        (w.map[q + row] != 0 ? north : 0.0) - (!first_row && w.map[q - row] != 0 ? south : 0.0);
    const double ar = std::fabs(r), af = std::fabs(f);
    const double ad = std::fabs(w.qb1[q + at1] + b2);
    const double ac = ad > 0.0 ? ar / ad : 0.0;
    rr = ar > rr ? ar : rr;
    ff = af > ff ? af : ff;
    cc = ac > cc ? ac : cc;
  }
  m.residual = rr;
  m.forcing = ff;
  m.correction = cc;
}

// The residual of the difference equations a solve leaves and what drives
// them: over the free points of every block away from its last lines
// (where a seam hands the equation to the neighbour), the largest
// |S/eps0 - L phi|, the largest |S/eps0 - the terms of neighbours held by
// an electrode|, and the largest residual over its point's diagonal, the
// change one relaxation step would make there.  Between passes a free
// point carries qb1 = c1 + H and qb2 = c2 - H, so qb1 + qb2 is its
// unshifted diagonal to within a rounding.  Blocks with coupling lines are
// read through their lines.
void stall_measure(const Sweep& w, const Plan& plan, IterationBlock& it) {
  StallMeasures m;
  for (int32_t b = 1; b <= *w.nb; ++b) {
    const int32_t mx = w.mx[b - 1], my = w.my[b - 1];
    const std::ptrdiff_t o = w.off[b - 1], row = mx + 1;
    const bool lines = path_of(w, plan, b) == Path::FusedLines;
    const int32_t jr = lines ? plan.lines[b - 1][0] : 0, ir = lines ? plan.lines[b - 1][1] : 0;
    for (int32_t j = 1; j < my; ++j) {
      const std::ptrdiff_t p = o + j * row + 1;
      if (lines) {
        const std::ptrdiff_t c = o + j * row + ir;
        stall_row<true>(w, p, row, mx - 1, j == 1, (jr - j) * row, w.qa2[c], w.qc2[c], w.qb2[c], m);
      } else {
        stall_row<false>(w, p, row, mx - 1, j == 1, 0, 0.0, 0.0, 0.0, m);
      }
    }
  }
  it.residual = m.residual;
  it.forcing = m.forcing;
  it.correction = m.correction;
}

// The change the last pass made, and the rounding of the potentials below
// which no pass can be seen to move them.
double stall_change(const IterationBlock& it) {
  const double largest = std::max(std::fabs(it.phimax), std::fabs(it.phimin));
  return it.errmax + std::numeric_limits<double>::epsilon() * largest;
}

// The change test is met with the equations still far from solved: the
// residual is still most of the forcing, so that the potentials have hardly
// moved from where the solve started.
bool hardly_moved(const IterationBlock& it) {
  return it.residual > kStallRatio * it.forcing;
}
// Or the passes move the potentials far less than the equations ask: one
// relaxation step would change a potential by many times what the last
// pass changed.
bool barely_moving(const IterationBlock& it) {
  return it.correction > kStallCorrection * stall_change(it);
}

bool stalled(const IterationBlock& it) {
  return hardly_moved(it) || barely_moving(it);
}

void warn_stalled(int32_t unit, const char* name, const IterationBlock& it, float tolerance) {
  if (unit < 0) return;
  warn([&] {
    put_banner_top(unit, 20, std::string(" WARNING from subroutine ") + name + " ", 19);
    put_line(unit,
             ftn::X(7) + "POISSON solve stalled after " + ftn::I(it.pass, 10) + " iterations");
    put_line(unit, "");
    put_line(unit, ftn::X(7) + "The ratio of the error (" + scaled_e(it.errmax, 10, 3) +
                       ") to the range (" + scaled_e(it.phimax - it.phimin, 10, 3) + ")");
    put_line(unit, ftn::X(7) + "met the specified convergence criterion (" +
                       scaled_e(tolerance, 10, 3) + ")");
    if (hardly_moved(it)) {
      put_line(unit, ftn::X(7) + "but the residual (" + scaled_e(it.residual, 10, 3) +
                         ") exceeds half the forcing (" + scaled_e(it.forcing, 10, 3) + ")");
    } else {
      put_line(unit, ftn::X(7) + "but the residual over the diagonal (" +
                         scaled_e(it.correction, 10, 3) + ")");
      put_line(unit, ftn::X(7) + "exceeds" + scaled_e(kStallCorrection, 10, 3) +
                         " times the change (" + scaled_e(stall_change(it), 10, 3) + ")");
    }
    put_line(unit, "");
    put_banner_bottom(unit);
  });
}

void iterate(const Sweep& w, IterationBlock& it, const char* name, float tolerance,
             double shift_scale, int32_t maxit, int32_t nwachs, const double* qwachs, int32_t unit,
             int32_t* pass_out, double* phiold, int32_t* status) {
  *status = 0;
  // The measures start from 0 so that a warning after fewer than four
  // passes shows defined values.
  it = IterationBlock{};
  // Without any pass the pass count says so.
  *pass_out = -1;
  const int64_t points = static_cast<int64_t>(*w.n) + 1;
  Plan plan;
  plan_of(w, static_cast<int64_t>(maxit) + 1, plan);
  // Blocks that all take fused passes take the change test along in their
  // sweeps.
  const bool all_fused = plan.all_fused;
  // A pass over blocks that stand alone reads the potentials in one of phi
  // and phiold and writes the new ones to the own points of the other, so
  // the two trade places each pass; no other point changes, and one copy
  // here gives those points their values in both.
  double* now = w.phi;
  double* next = phiold;
  if (all_fused && maxit >= 0)
    std::memcpy(phiold, w.phi, static_cast<size_t>(points) * sizeof(double));
  // At the end the newest potentials go to phi, those of the start of the
  // last pass to phiold, and the lines' diagonals to every free point.
  auto settle = [&] {
    if (now != w.phi) std::swap_ranges(w.phi, w.phi + points, phiold);
    for (int32_t b = 1; b <= std::min(*w.nb, kPathBlocks); ++b) {
      if (path_of(w, plan, b) != Path::FusedLines) continue;
      LoneBlock k = lone_block(w, b, w.phi);
      k.line_row = plan.lines[b - 1][0];
      k.line_column = plan.lines[b - 1][1];
      spread_line_diagonals(k);
    }
  };
  for (int64_t pass = 0; pass <= maxit; ++pass) {
    it.pass = static_cast<int32_t>(pass);
    *pass_out = it.pass;
    const bool test = it.pass > 2;
    if (!all_fused) std::memcpy(phiold, w.phi, static_cast<size_t>(points) * sizeof(double));
    PassChange change;
    PassChange* along = all_fused && test ? &change : nullptr;
    it.shift = shift_scale * qwachs[it.pass % (nwachs + 1)];
    const double up = it.previous_shift + it.shift;
    it.previous_shift = it.shift;
    // Blocks that stand alone: both half steps in one sweep, from the
    // potentials in `now` to the block's own points of `next`.  Their
    // sections meet no other block's, so the order does not matter.
    auto fused = [&](double* from, double* into) {
      for (int32_t b = 1; b <= *w.nb; ++b) {
        const Path path = path_of(w, plan, b);
        if (path == Path::General) continue;
        LoneBlock k = lone_block(w, b, from);
        if (path == Path::FusedLines) {
          k.line_row = plan.lines[b - 1][0];
          k.line_column = plan.lines[b - 1][1];
        }
        solve_lone_pass(k, into + w.off[b - 1], -up, up, 2.0 * it.shift, -2.0 * it.shift, along);
      }
    };
    if (all_fused) {
      fused(now, next);
      std::swap(now, next);
    } else {
      // phiold holds the potentials of the start of the pass.
      fused(phiold, w.phi);
      half_step(w, plan, 1, -up, up);
      half_step(w, plan, 2, 2.0 * it.shift, -2.0 * it.shift);
    }
    if (test) {
      if (along != nullptr) {
        it.errmax = change.errmax;
        it.phimax = change.phimax;
        it.phimin = change.phimin;
      } else {
        for (int32_t b = 1; b <= *w.nb; ++b) {
          const std::ptrdiff_t o = w.off[b - 1];
          p2derr_(&b, &w.mx[b - 1], &w.my[b - 1], w.phi + o, phiold + o, &it.errmax, &it.phimax,
                  &it.phimin);
        }
      }
      if (it.errmax <= (it.phimax - it.phimin) * static_cast<double>(tolerance)) {
        settle();
        stall_measure(w, plan, it);
        if (stalled(it)) {
          warn_stalled(unit, name, it, tolerance);
          *status = 1;
        }
        return;
      }
    }
  }
  settle();
  warn_no_convergence(unit, name, maxit, it, tolerance);
  *status = 1;
}

// The half-step set-up of n consecutive points of one row of a block.
struct RowPoints {
  const double* qa;  // explicit direction's neighbour coefficients
  const double* qc;
  const int32_t* map;
  const float* source;
  const double* phi;   // the points themselves
  const double* up;    // their neighbours at +1 in the explicit direction
  const double* down;  // and at -1
  double* qb1;
  double* qb2;
  double* rhs;
};
struct RowShift {
  double s1, s2;
  const double* effective;  // at the row's first point; null: the shifts as they are
};

// Per point: qb1 += s1 and qb2 += s2 at free points (times the effective
// permittivity when there is one), then
//   rhs = s source - qa up - qb phi - qc down    (Full)
//   rhs = s source - qb phi - qc down            (the last row or column)
// with qb the explicit direction's (ExplicitDir), and rhs = source at
// electrode points.  Four points to a vector, each lane exactly the scalar
// sequence.
template <bool Full, int ExplicitDir>
P2D_KERNEL void shift_and_form_row(int32_t n, const RowPoints& p, const RowShift& sh) {
  const Quad k4{kInvEps0, kInvEps0, kInvEps0, kInvEps0};
  const Quad s1{sh.s1, sh.s1, sh.s1, sh.s1}, s2{sh.s2, sh.s2, sh.s2, sh.s2};
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    QuadMask free;
    free_lanes(free, p.map + i);
    Quad b1, b2, src, c, down, pc;
    shift_diagonals(p.qb1 + i, p.qb2 + i, sh.effective == nullptr ? nullptr : sh.effective + i,
                    free, s1, s2, b1, b2);
    load_widened(src, p.source + i);
    load(c, p.qc + i);
    load(down, p.down + i);
    load(pc, p.phi + i);
    const Quad b = ExplicitDir == 1 ? b1 : b2;
    Quad r = k4 * src;
    if constexpr (Full) {
      Quad a, up;
      load(a, p.qa + i);
      load(up, p.up + i);
      r = r - a * up;
    }
    r = r - b * pc - c * down;
    store(p.rhs + i, free ? r : src);
  }
  for (; i < n; ++i) {
    const bool is_free = p.map[i] == 0;
    if (is_free) {
      p.qb1[i] += sh.effective == nullptr ? sh.s1 : sh.s1 * sh.effective[i];
      p.qb2[i] += sh.effective == nullptr ? sh.s2 : sh.s2 * sh.effective[i];
    }
    const double src = static_cast<double>(p.source[i]);
    const double b = ExplicitDir == 1 ? p.qb1[i] : p.qb2[i];
    double r = kInvEps0 * src;
    if constexpr (Full) r = r - p.qa[i] * p.up[i];
    r = r - b * p.phi[i] - p.qc[i] * p.down[i];
    p.rhs[i] = is_free ? r : src;
  }
}

}  // namespace
}  // namespace p2d

using namespace p2d;

TIVLO_API void p2dbhi_(const double* qa, const double* shift1, const double* shift2,
                       const double* qc, const int32_t* map, const float* source, const int32_t* mx,
                       const int32_t* my, const int32_t* d, const double* phi, double* qb1,
                       double* qb2, double* rhs) {
  p2dbh1_(qa, shift1, shift2, qc, map, nullptr, source, mx, my, d, phi, qb1, qb2, rhs);
}

TIVLO_API void p2dbh1_(const double* qa, const double* shift1, const double* shift2,
                       const double* qc, const int32_t* map, const double* effective,
                       const float* source, const int32_t* mx, const int32_t* my, const int32_t* d,
                       const double* phi, double* qb1, double* qb2, double* rhs) {
  // Row by row.  Each point is shifted (free points only) and then gives its
  // right-hand side from the explicit direction, its own qb already
  // shifted; electrode points keep their potential.  A point's right-hand
  // side reads only its own qb, so the points of a row are independent.
  const int32_t row = *mx + 1, nx = *mx, ny = *my;
  for (int32_t j = 1; j <= ny; ++j) {
    const std::ptrdiff_t r0 = static_cast<std::ptrdiff_t>(j) * row + 1;
    const RowShift shift{*shift1, *shift2, effective == nullptr ? nullptr : effective + r0};
    if (*d == 1) {
      // Explicit in j; the last row has no row above it.
      const RowPoints pts{qa + r0,        qc + r0,        map + r0, source + r0, phi + r0,
                          phi + r0 + row, phi + r0 - row, qb1 + r0, qb2 + r0,    rhs + r0};
      if (j < ny)
        shift_and_form_row<true, 2>(nx, pts, shift);
      else
        shift_and_form_row<false, 2>(nx, pts, shift);
    } else {
      // Explicit in i; the last column has no column beyond it.
      const RowPoints pts{qa + r0,      qc + r0,      map + r0, source + r0, phi + r0,
                          phi + r0 + 1, phi + r0 - 1, qb1 + r0, qb2 + r0,    rhs + r0};
      shift_and_form_row<true, 1>(nx - 1, pts, shift);
      const std::ptrdiff_t last = nx - 1;
      const RowShift end_shift{shift.s1, shift.s2,
                               shift.effective == nullptr ? nullptr : shift.effective + last};
      const RowPoints end{pts.qa + last,  pts.qc + last, pts.map + last,  pts.source + last,
                          pts.phi + last, pts.up + last, pts.down + last, pts.qb1 + last,
                          pts.qb2 + last, pts.rhs + last};
      shift_and_form_row<false, 1>(1, end, end_shift);
    }
  }
}

TIVLO_API void p2derr_(const int32_t* block, const int32_t* mx, const int32_t* my,
                       const double* phi, const double* phiold, double* errmax, double* phimax,
                       double* phimin) {
  const int32_t row = *mx + 1;
  if (*block == 1) {
    *errmax = 0.0;
    *phimax = *phimin = phi[at(row, 1, 1)];
  }
  // Largest and smallest values are exact whatever the order they are
  // sought in, so each row is scanned with independent running values.
  double err = *errmax, hi = *phimax, lo = *phimin;
  for (int32_t j = 1; j <= *my; ++j) {
    const double* p = phi + at(row, 0, j);
    const double* q = phiold + at(row, 0, j);
    double e2 = err, h2 = hi, l2 = lo;
    int32_t i = 1;
    for (; i + 1 <= *mx; i += 2) {
      const double c1 = std::fabs(q[i] - p[i]), c2 = std::fabs(q[i + 1] - p[i + 1]);
      err = c1 > err ? c1 : err;
      e2 = c2 > e2 ? c2 : e2;
      hi = p[i] > hi ? p[i] : hi;
      h2 = p[i + 1] > h2 ? p[i + 1] : h2;
      lo = p[i] < lo ? p[i] : lo;
      l2 = p[i + 1] < l2 ? p[i + 1] : l2;
    }
    for (; i <= *mx; ++i) {
      const double c = std::fabs(q[i] - p[i]);
      err = c > err ? c : err;
      hi = p[i] > hi ? p[i] : hi;
      lo = p[i] < lo ? p[i] : lo;
    }
    err = e2 > err ? e2 : err;
    hi = h2 > hi ? h2 : hi;
    lo = l2 < lo ? l2 : lo;
  }
  *errmax = err;
  *phimax = hi;
  *phimin = lo;
}

TIVLO_API void p2dslv_(double* qa1, double* qa2, double* qb1, double* qb2, const int32_t* conn,
                       const int32_t* seam_start, const int32_t* seam_end, const int32_t* n,
                       const int32_t* s, double* qc1, double* qc2, const int32_t* map,
                       const float* tolerance, const double* shift_scale, const float* source,
                       const int32_t* mx, const void* qiord, const int32_t* maxit,
                       const int32_t* my, const void* qjoff, const void* qjord, const int32_t* off,
                       const int32_t* unit, const int32_t* nb, const int32_t* npatch,
                       const int32_t* j, const void* qperbl, const int32_t* patches,
                       const int32_t* /*system*/, const double* qwachs, double* coupling,
                       double* rhs, double* reduced, double* elimination, int32_t* pass_out,
                       double* phi, double* phiold, int32_t* status) {
  const Sweep w{qa1,    qa2, qb1,     qb2,     qc1,      qc2, conn,    seam_start,  seam_end, n,
                s,      map, nullptr, source,  mx,       my,  off,     qiord,       qjord,    qjoff,
                qperbl, nb,  npatch,  patches, coupling, rhs, reduced, elimination, phi};
  iterate(w, solver_state().slv, "P2DSLV", *tolerance, *shift_scale, *maxit, *j, qwachs, *unit,
          pass_out, phiold, status);
}

TIVLO_API void p2dsl1_(double* qa1, double* qa2, double* qb1, double* qb2, const int32_t* conn,
                       const int32_t* seam_start, const int32_t* seam_end, const int32_t* n,
                       const int32_t* s, double* qc1, double* qc2, const int32_t* map,
                       const float* tolerance, const double* effective_eps,
                       const double* shift_scale, const float* source, const int32_t* mx,
                       const void* qiord, const int32_t* maxit, const int32_t* my,
                       const void* qjoff, const void* qjord, const int32_t* off,
                       const int32_t* unit, const int32_t* nb, const int32_t* npatch,
                       const int32_t* j, const void* qperbl, const int32_t* patches,
                       const int32_t* /*system*/, const double* qwachs, double* coupling,
                       double* rhs, double* reduced, double* elimination, int32_t* pass_out,
                       double* phi, double* phiold, int32_t* status) {
  const Sweep w{
      qa1,    qa2, qb1,           qb2,     qc1,      qc2, conn,    seam_start,  seam_end, n,
      s,      map, effective_eps, source,  mx,       my,  off,     qiord,       qjord,    qjoff,
      qperbl, nb,  npatch,        patches, coupling, rhs, reduced, elimination, phi};
  iterate(w, solver_state().sl1, "P2DSL1", *tolerance, *shift_scale, *maxit, *j, qwachs, *unit,
          pass_out, phiold, status);
}
