// Set-up of one solve: clears the iteration sections, derives the
// Wachspress shifts from the grid, orders the blocks into chains per sweep
// direction, computes the coefficients with their Neumann and patch
// modifications, and spreads the patch links (the ghost map) along the
// chains.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "lib/math/portable_math.h"
#include "lib/p2d/coefficients.h"
#include "lib/p2d/solver.h"
#include "p2d.h"
#include "platform/fio/format.h"

namespace p2d {
namespace {

constexpr double kHalfPi = 1.570796326794897;
constexpr double kInvLogSqrt2Minus1 = -1.134592657106511;  // 1/ln(sqrt(2) - 1)

void warn_shifts(int32_t unit, int32_t j, int32_t mwachs) {
  if (unit < 0) return;
  warn([&] {
    put_banner_top(unit, 20, " WARNING from subroutine P2DINI ", 19);
    put_line(unit, ftn::X(10) + "Wachspress iteration parameter dimensioning is" + " inadequate");
    put_line(unit, "");
    put_line(unit, ftn::X(10) + "Parameter " + " mwachs" + " needs to be at least " + ftn::I(j, 8));
    put_line(unit, ftn::X(10) + "Its current value is " + ftn::I(mwachs, 8));
    put_line(unit, "");
    put_banner_bottom(unit);
  });
}

// Wachspress parameters p(0..J) and the shift scale.  False (status -98)
// when the table cannot hold them.  The trigonometric functions, the
// logarithm and the power are the portable ones: the parameters, and with
// them every potential, are the same bits on every processor.
bool shift_parameters(const Problem& p, int32_t eps_mode, const float* eps, int32_t unit,
                      int32_t mwachs, double* shift_scale, int32_t* nwachs, double* qwachs) {
  SetupBlock& st = solver_state().setup;
  for (int32_t b = 1; b <= p.nb; ++b) {
    const float* x = p.x_of(b);
    const float* y = p.y_of(b);
    const float* dx = p.dx_of(b);
    const float* dy = p.dy_of(b);
    const int32_t mx = p.mx[b - 1], my = p.my[b - 1];
    if (b == 1) {
      st.xmin = x[1];
      st.xmax = x[mx];
      st.ymin = y[1];
      st.ymax = y[my];
      st.hx = dx[0];
      st.hy = dy[0];
    }
    st.xmin = std::min(st.xmin, static_cast<double>(x[1]));
    st.xmax = std::max(st.xmax, static_cast<double>(x[mx]));
    st.ymin = std::min(st.ymin, static_cast<double>(y[1]));
    st.ymax = std::max(st.ymax, static_cast<double>(y[my]));
    for (int32_t i = 0; i <= mx; ++i) st.hx = std::min(st.hx, static_cast<double>(dx[i]));
    for (int32_t j = 0; j <= my; ++j) st.hy = std::min(st.hy, static_cast<double>(dy[j]));
  }
  st.ratio = std::max((st.ymax - st.ymin) / st.hy, (st.xmax - st.xmin) / st.hx);
  st.theta = kHalfPi / st.ratio;
  // R below 2 leaves the formulas below without meaning (theta above pi/4,
  // a count below 1).  Such a grid is one own interval across in each
  // direction: every block is 2 x 2 and the blocks lie over one another.
  const bool one_interval = !(st.ratio >= 2.0);
  int32_t j = 1;
  if (one_interval) {
    st.theta = kHalfPi / 2.0;
  } else {
    const double count = pmath::log(pmath::tan(st.theta)) * kInvLogSqrt2Minus1 + 1.0;
    if (count >= 2.0) {
      j = count >= static_cast<double>(std::numeric_limits<int32_t>::max())
              ? std::numeric_limits<int32_t>::max()
              : static_cast<int32_t>(count);
    }
  }
  *nwachs = j;
  if (j > mwachs) {
    warn_shifts(unit, j, mwachs);
    return false;
  }
  double h = std::min(st.hx, st.hy);
  // On one interval the two unknowns of a line couple across that interval,
  // not across the smallest spacing, which may be a shorter ghost spacing:
  // the scale comes from the interval, so that half of it is the line's
  // eigenvalue and a pass removes nearly all the error.  Coordinates that
  // do not span their own spacings keep the smallest spacing.
  if (one_interval)
    h = std::min(std::fmax(st.xmax - st.xmin, st.hx), std::fmax(st.ymax - st.ymin, st.hy));
  *shift_scale = (2.0 / h) * (2.0 / h);
  if (eps_mode == 0) *shift_scale *= static_cast<double>(eps[0]);
  if (one_interval) {
    // One shift for every pass, exactly half the scale.  cos^2(pi/4) and
    // sin^2(pi/4) differ in their last bits; alternating between them keeps
    // the potential moving by a rounding step from pass to pass, and a
    // solution whose range is 0 (every potential alike) then never meets the
    // change test.
    qwachs[0] = 0.5;
    qwachs[1] = 0.5;
    return true;
  }
  const double e = static_cast<double>(2.0f / static_cast<float>(j));
  const double c = pmath::cos(st.theta), s = pmath::sin(st.theta), t = pmath::tan(st.theta);
  qwachs[0] = c * c;
  qwachs[j] = s * s;
  for (int32_t k = 1; k <= j - 1; ++k) qwachs[k] = qwachs[0] * pmath::pow(t, k * e);
  return true;
}

// Chain order for one sweep direction (code -1 or -2): a block follows every
// block on its low side.  The marks live in qa1(1..NB) until the
// coefficients overwrite that section.
void order_chain(const Problem& p, int32_t code, double* marks, void* order) {
  for (int32_t b = 1; b <= p.nb; ++b) marks[b] = 0.0;
  int32_t placed = 0;
  while (placed < p.nb) {
    for (int32_t i = 1; i <= p.nb; ++i) {
      if (marks[i] != 0.0) continue;
      bool free = true;
      for (int32_t j = 1; j <= p.nb && free; ++j)
        if (marks[j] == 0.0 && conn_at(p.conn, p.s, i, j) == code) free = false;
      if (free) {
        marks[i] = 1.0;
        store_i32(order, placed, i);
        ++placed;
      }
    }
  }
}

// Point of block b at position k along line `line`, for a line of constant i
// (direction 1) or of constant j (direction 2).
std::ptrdiff_t point_on_line(const Problem& p, int32_t b, int32_t d, int32_t line, int32_t k) {
  const int32_t row = p.mx[b - 1] + 1;
  return p.off[b - 1] + (d == 1 ? at(row, line, k) : at(row, k, line));
}

void join_patches(const Problem& p, int32_t eps_mode, double* qa1, double* qa2, double* qb1,
                  double* qb2, double* qc1, double* qc2, double* effective, double* reduced,
                  void* qperbl) {
  for (int32_t b = 1; b <= p.s; ++b) {
    set_perbl(qperbl, 1, b, 0);
    set_perbl(qperbl, 2, b, 0);
  }
  for (int32_t r = 1; r <= p.npatch; ++r) {
    const int32_t a = word(p.patches, 10, r, 5), b = word(p.patches, 10, r, 10);
    const int32_t d = std::abs(word(p.patches, 10, r, 9));
    double* qa = d == 1 ? qa1 : qa2;
    double* qb = d == 1 ? qb1 : qb2;
    double* qc = d == 1 ? qc1 : qc2;
    set_perbl(qperbl, d, b, 2);
    const int32_t shift = word(p.patches, 10, r, 1) - word(p.patches, 10, r, 6);
    for (int32_t k = word(p.patches, 10, r, 6); k <= word(p.patches, 10, r, 7); ++k) {
      const int32_t ka = k + shift;
      const std::ptrdiff_t pb = point_on_line(p, b, d, word(p.patches, 10, r, 8), k);
      const std::ptrdiff_t pa = point_on_line(p, a, d, word(p.patches, 10, r, 3), ka);
      if (qa[pb] == 0.0) {
        qc[pa] = 0.0;
        qb[pa] = qb[pb];
        if (eps_mode != 0) effective[pa] = effective[pb];
        qa[pa] = qc[pb];
      }
      if (qc[pa] != 0.0) {
        const std::ptrdiff_t gb = point_on_line(p, b, d, 0, k);
        const std::ptrdiff_t ga = point_on_line(p, a, d, 0, ka);
        qc[gb] = qc[pa];
        set_ghost(reduced, gb, static_cast<int32_t>(ga));
        set_ghost(reduced, ga, static_cast<int32_t>(ga));
      }
    }
  }
}

// Carries the ghost map from the end of each chain towards its start, so
// every block of a closed line knows the line's representative ghost.
void spread_ghost_map(const Problem& p, const void* qiord, const void* qjord, double* reduced,
                      void* qperbl) {
  for (int32_t t = p.nb; t >= 1; --t) {
    const int32_t ia = load_i32(qiord, t - 1), ja = load_i32(qjord, t - 1);
    for (int32_t b = 1; b <= p.nb; ++b) {
      if (conn_at(p.conn, p.s, ia, b) == 1 && perbl_at(qperbl, 1, b) != 0) {
        const int32_t s0 = seam_at(p.seam_start, p.s, 2, ia, b);
        const int32_t sb = seam_at(p.seam_start, p.s, 2, b, ia);
        int32_t largest = 0;
        for (int32_t s = s0; s <= seam_at(p.seam_end, p.s, 2, ia, b); ++s) {
          const int32_t v = ghost_of(reduced, point_on_line(p, b, 1, 0, s - s0 + sb));
          set_ghost(reduced, point_on_line(p, ia, 1, 0, s), v);
          largest = std::max(largest, v);
        }
        if (largest > 0) set_perbl(qperbl, 1, ia, 1);
      }
      if (conn_at(p.conn, p.s, ja, b) == 2 && perbl_at(qperbl, 2, b) != 0) {
        const int32_t s0 = seam_at(p.seam_start, p.s, 1, ja, b);
        const int32_t sb = seam_at(p.seam_start, p.s, 1, b, ja);
        int32_t largest = 0;
        for (int32_t s = s0; s <= seam_at(p.seam_end, p.s, 1, ja, b); ++s) {
          const int32_t v = ghost_of(reduced, point_on_line(p, b, 2, 0, s - s0 + sb));
          set_ghost(reduced, point_on_line(p, ja, 2, 0, s), v);
          largest = std::max(largest, v);
        }
        if (largest > 0) set_perbl(qperbl, 2, ja, 1);
      }
    }
  }
}

}  // namespace

NeumannFactors neumann_factors(int32_t sys, bool column, bool low, const float* h, const float* c,
                               int32_t l) {
  // Half-cell geometry of the segment's line, single precision widened.
  const float hm_s = h[l - 1], hp_s = h[l], r_s = c[l];
  const float rp_s = r_s + 0.5f * hp_s, rm_s = r_s - 0.5f * hm_s;
  const double hm = hm_s, hp = hp_s, r = r_s, rp = rp_s, rm = rm_s;
  const double simple =
      low ? static_cast<double>(hm_s / hp_s + 1.0f) : static_cast<double>(hp_s / hm_s + 1.0f);
  // Scale of the normal coefficients (f) and, for columns of the curved
  // systems, of the other direction's pair (g): the half cell's centroid
  // moves, and with it the weight of the tangential fluxes.
  double f = simple, g = 1.0;
  if (column) {
    switch (sys) {
      case 3:
        f = low ? (rp * rp - rm * rm) / (rp * rp - r * r) : (rp * rp - rm * rm) / (r * r - rm * rm);
        g = low ? (rp + rm) / (rp + r) : (rp + rm) / (r + rm);
        break;
      case 4: {
        const double ct = std::cos(r_s), ctp = std::cos(rp_s), ctm = std::cos(rm_s);
        f = low ? (ctm - ctp) / (ct - ctp) : (ctm - ctp) / (ctm - ct);
        g = low ? f * hp / (hp + hm) : f * hm / (hm + hp);
        break;
      }
      case 5:
      case 6: {
        const double rp3 = rp * rp * rp, rm3 = rm * rm * rm, r3 = r * r * r;
        f = low ? (rp3 - rm3) / (rp3 - r3) : (rp3 - rm3) / (r3 - rm3);
        g = low ? f * (rp * rp - r * r) / (rp * rp - rm * rm)
                : f * (r * r - rm * rm) / (rp * rp - rm * rm);
        break;
      }
      default:
        break;
    }
  } else {
    if (sys == 2) {
      f = low ? (rp * rp - rm * rm) / (rp * rp - r * r) : (rp * rp - rm * rm) / (r * r - rm * rm);
    } else if (sys == 5) {
      const double ct = std::cos(r_s), ctp = std::cos(rp_s), ctm = std::cos(rm_s);
      f = low ? (ctm - ctp) / (ct - ctp) : (ctm - ctp) / (ctm - ct);
    }
  }
  return {f, g};
}

}  // namespace p2d

using namespace p2d;

TIVLO_API void p2derm_(const int32_t* map, const int32_t* mx, const int32_t* my,
                       const int32_t* first, const int32_t* last, const int32_t* line,
                       const int32_t* side, float* eps) {
  const int32_t row = *mx + 1;
  const bool low = *side >= 1;
  if (std::abs(*side) == 1) {
    for (int32_t k = *first; k <= *last; ++k) {
      if (map[at(row, *line, k)] != 0) continue;
      if (low)
        eps[at(row, 0, k)] = eps[at(row, 1, k)];
      else
        eps[at(row, *mx, k)] = eps[at(row, *mx - 1, k)];
    }
  } else {
    for (int32_t k = *first; k <= *last; ++k) {
      if (map[at(row, k, *line)] != 0) continue;
      if (low)
        eps[at(row, k, 0)] = eps[at(row, k, 1)];
      else
        eps[at(row, k, *my)] = eps[at(row, k, *my - 1)];
    }
  }
}

TIVLO_API void p2dneu_(const int32_t* map, const float* dx, const float* dy, const int32_t* mx,
                       const int32_t* /*my*/, const int32_t* unit, const int32_t* system,
                       const int32_t* /*nsystems*/, const int32_t* first, const int32_t* last,
                       const int32_t* line, const int32_t* side, const float* x, const float* y,
                       double* qa1, double* qa2, double* qb1, double* qb2, double* qc1, double* qc2,
                       int32_t* status) {
  *status = 0;
  const int32_t sys = *system;
  if (sys < 1 || sys > kSystems) {
    *status = P2D_NEUMANN_SYSTEM;
    if (*unit >= 0) {
      warn([&] {
        put_line(*unit, ftn::ListLine()
                            .str("p2dneu: Neuman boundary condition ")
                            .str("not implemented for this ")
                            .str("coordinate system")
                            .text());
        put_line(*unit, ftn::ListLine().str("        system = ").i(sys).text());
      });
    }
    return;
  }
  const int32_t row = *mx + 1;
  const bool low = *side >= 1;
  const bool column = std::abs(*side) == 1;
  const int32_t l = *line;
  const NeumannFactors nf = neumann_factors(sys, column, low, column ? dx : dy, column ? x : y, l);
  const double f = nf.f, g = nf.g;
  const bool scale_other = column && sys >= 3;
  double* qa = column ? qa1 : qa2;
  double* qb = column ? qb1 : qb2;
  double* qc = column ? qc1 : qc2;
  for (int32_t k = *first; k <= *last; ++k) {
    const std::ptrdiff_t pt = column ? at(row, l, k) : at(row, k, l);
    if (map[pt] != 0) continue;
    if (low) {
      qa[pt] *= f;
      qb[pt] = -qa[pt];
      qc[pt] = 0.0;
    } else {
      qc[pt] *= f;
      qb[pt] = -qc[pt];
      qa[pt] = 0.0;
    }
    if (scale_other) {
      qa2[pt] *= g;
      qc2[pt] *= g;
      qb2[pt] = -(qa2[pt] + qc2[pt]);
    }
  }
}

namespace p2d {

void set_up(const Problem& p, float* eps, float* source, int32_t unit, int32_t mwachs,
            const int32_t* unused25, const SetupSections& w, int32_t* status) {
  *status = 0;
  for (int64_t k = 0; k <= p.n; ++k) {
    w.coupling[k] = 0.0;
    w.rhs[k] = 0.0;
    w.elimination[k] = 0.0;
    std::memset(w.reduced + k, 0, sizeof(double));
    w.phi[k] = 0.0;
  }

  if (!shift_parameters(p, p.eps_mode, eps, unit, mwachs, w.shift_scale, w.j, w.qwachs)) {
    *status = P2D_TOO_MANY_SHIFTS;
    return;
  }

  order_chain(p, -1, w.qa1, w.qiord);
  order_chain(p, -2, w.qa1, w.qjord);

  const int32_t* neumann = p.neumann;
  const int32_t* mx = p.mx;
  const int32_t* my = p.my;
  const int32_t* off = p.off;
  if (p.eps_mode > 0) {
    for (int32_t r = 1; r <= p.nneumann; ++r) {
      const int32_t b = word(neumann, 5, r, 5);
      p2derm_(p.map + off[b - 1], &mx[b - 1], &my[b - 1], &neumann[5 * (r - 1)],
              &neumann[5 * (r - 1) + 1], &neumann[5 * (r - 1) + 2], &neumann[5 * (r - 1) + 3],
              eps + off[b - 1]);
    }
  }

  const int32_t nsys = kSystems;
  for (int32_t b = 1; b <= p.nb; ++b) {
    const int32_t o = off[b - 1];
    store_i32(w.qjoff, b - 1, mx[b - 1] + 1);
    if (p.eps_mode == 0) {
      p2ddif_(p.map + o, p.dx_of(b), p.dy_of(b), eps, &mx[b - 1], &my[b - 1], &unit, unused25,
              p.potentials, &p.system, p.x_of(b), p.y_of(b), source + o, w.qa1 + o, w.qa2 + o,
              w.qb1 + o, w.qb2 + o, w.qc1 + o, w.qc2 + o, &nsys, status);
    } else {
      p2ddi1_(p.map + o, p.dx_of(b), p.dy_of(b), eps + o, &mx[b - 1], &my[b - 1], &unit, unused25,
              p.potentials, &p.system, p.x_of(b), p.y_of(b), source + o, w.qa1 + o, w.qa2 + o,
              w.qb1 + o, w.qb2 + o, w.qc1 + o, w.qc2 + o, w.effective + o, &nsys, status);
    }
    if (*status != 0) return;
  }

  for (int32_t r = 1; r <= p.nneumann; ++r) {
    const int32_t* seg = &neumann[5 * (r - 1)];
    const int32_t b = seg[4], o = off[b - 1];
    p2dneu_(p.map + o, p.dx_of(b), p.dy_of(b), &mx[b - 1], &my[b - 1], &unit, &p.system, &nsys,
            &seg[0], &seg[1], &seg[2], &seg[3], p.x_of(b), p.y_of(b), w.qa1 + o, w.qa2 + o,
            w.qb1 + o, w.qb2 + o, w.qc1 + o, w.qc2 + o, status);
    if (*status != 0) return;
  }

  join_patches(p, p.eps_mode, w.qa1, w.qa2, w.qb1, w.qb2, w.qc1, w.qc2, w.effective, w.reduced,
               w.qperbl);
  spread_ghost_map(p, w.qiord, w.qjord, w.reduced, w.qperbl);
}

}  // namespace p2d

TIVLO_API void p2dini_(const int32_t* conn, const int32_t* seam_start, const int32_t* seam_end,
                       const int32_t* n, const int32_t* eps_mode, const int32_t* /*unused6*/,
                       const int32_t* /*unused7*/, const int32_t* s, const int32_t* map,
                       const float* dx, const float* dy, float* eps, const int32_t* mx,
                       const int32_t* my, void* qjoff, const int32_t* off, const int32_t* xoff,
                       const int32_t* yoff, const int32_t* unit, const int32_t* mwachs,
                       const int32_t* nb, const int32_t* unused25, const int32_t* neumann,
                       const int32_t* nneumann, const int32_t* npatch, const int32_t* patches,
                       const float* potentials, const int32_t* system, const float* x,
                       const float* y, float* source, double* coupling, double* rhs,
                       double* elimination, double* reduced, double* phi, double* qa1, double* qa2,
                       double* qb1, double* qb2, double* qc1, double* qc2, double* effective_eps,
                       double* shift_scale, void* qiord, void* qjord, int32_t* j, void* qperbl,
                       double* qwachs, int32_t* status) {
  const Problem p{conn,      seam_start, seam_end, *n,        *s,      *nb,  map,
                  dx,        dy,         mx,       my,        off,     xoff, yoff,
                  neumann,   *nneumann,  patches,  *npatch,   *system, x,    y,
                  *eps_mode, eps,        source,   potentials};
  *status = check_problem(p);
  if (*status != 0) return;
  const SetupSections w{qa1,      qa2,   qb1,         qb2,     qc1,   qc2,           qjoff,
                        coupling, rhs,   elimination, reduced, phi,   effective_eps, shift_scale,
                        qiord,    qjord, j,           qperbl,  qwachs};
  set_up(p, eps, source, *unit, *mwachs, unused25, w, status);
}
