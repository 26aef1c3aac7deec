// Line sweeps of one half step: forward elimination (p2ddwn) and back
// substitution (p2dup) of the tridiagonal system of every grid line of one
// block, chained across block seams and closed across patches, and the line
// copy between blocks (p2dpat).
//
// After the elimination every point of a line satisfies
//   phi(p) = F(p) phi(p-1) + E(p) + C(p) w
// with w the line's wrap value (0 for lines no patch closes).  For a closed
// line, the slots of qb and rhs at its representative ghost g accumulate the
// equation of w while the chain is eliminated, and F at position 0 carries
// the running product of elimination factors.
//
// Lines are independent, so each loop nest walks the lines of a tile side by
// side, four to a vector register (the recurrence of one line never waits
// for another's divisions); every line sees exactly the operations, in the
// order, of a line-by-line sweep, so the results are those of one.  Lines
// that lie across memory (implicit direction 2) load straight into the
// vectors; lines that are rows are turned across in registers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "lib/p2d/solver.h"
#include "p2d.h"

namespace p2d {
namespace {

// Lines along direction d of a block with rows of `row` points: position p
// along the line, line number q across it.
struct Lines {
  int32_t length;     // L: last position
  int32_t count;      // Q: last line
  std::ptrdiff_t sp;  // step between positions
  std::ptrdiff_t sq;  // step between lines
  int32_t tile;       // lines walked side by side
  std::ptrdiff_t operator()(int32_t p, int32_t q) const { return p * sp + q * sq; }
};

Lines lines_of(int32_t d, int32_t mx, int32_t my) {
  const std::ptrdiff_t row = mx + 1;
  // Rows: sixteen at a time, the four groups of four of eliminate_rows.
  if (d == 1) return Lines{mx, my, 1, row, 16};
  // Lines of constant i lie side by side in memory: one tile of all of them.
  return Lines{my, mx, row, 1, std::max(mx, 1)};
}

// Same indexing for a neighbouring block k whose row length is in qjoff.
std::ptrdiff_t index_in(int32_t d, std::ptrdiff_t off, int32_t row, int32_t p, int32_t q) {
  return off + (d == 1 ? static_cast<std::ptrdiff_t>(q) * row + p
                       : static_cast<std::ptrdiff_t>(p) * row + q);
}

// The kernels below carry nearly all of a sweep's arithmetic.  Each call
// advances n lines by one position, four lines to a vector; the lines of
// one call are independent, so their divisions overlap.

// Position p of n lines `stride` apart, from position p+1 (`up` further on),
// for lines no wrap value reaches: C stays 0 (0 - qa 0 / K is +0).
P2D_KERNEL void eliminate_lines(int32_t n, std::ptrdiff_t stride, std::ptrdiff_t up,
                                const double* qa, const double* qb, const double* qc,
                                const double* rhs, double* f, double* e, double* c) {
  const Quad zero{0.0, 0.0, 0.0, 0.0};
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const std::ptrdiff_t o = k * stride;
    Quad a, b, cc, r, fu, eu;
    load(a, qa + o, stride);
    load(b, qb + o, stride);
    load(cc, qc + o, stride);
    load(r, rhs + o, stride);
    load(fu, f + o + up, stride);
    load(eu, e + o + up, stride);
    const Quad den = a * fu + b;
    store(c + o, stride, zero);
    store(f + o, stride, zero - cc / den);
    store(e + o, stride, (r - a * eu) / den);
  }
  for (; k < n; ++k) {
    const std::ptrdiff_t o = k * stride;
    const double den = qa[o] * f[o + up] + qb[o];
    c[o] = 0.0;
    f[o] = 0.0 - qc[o] / den;
    e[o] = (rhs[o] - qa[o] * e[o + up]) / den;
  }
}

// Lines that are rows (implicit direction 1): the elimination of n rows
// `row` apart from position l-1 down to 2, for rows no wrap value reaches,
// pointers at position 0 of the first row.  Each row's recurrence runs
// along memory, so four rows go to a vector four positions at a time,
// turned across the rows in registers; up to four such groups advance side
// by side, their divisions overlapping.  Every row sees the operations of
// eliminate_lines in the same order.
P2D_KERNEL void eliminate_rows(int32_t n, int32_t l, std::ptrdiff_t row, const double* qa,
                               const double* qb, const double* qc, const double* rhs, double* f,
                               double* e, double* c) {
  constexpr int kGroups = 4;
  const Quad zero{0.0, 0.0, 0.0, 0.0};
  int32_t k = 0;
  while (k + 4 <= n) {
    const int groups = std::min<int32_t>(kGroups, (n - k) / 4);
    Quad fu[kGroups], eu[kGroups];
    for (int g = 0; g < groups; ++g) {
      const std::ptrdiff_t o = (k + 4 * g) * row + l;
      load(fu[g], f + o, row);
      load(eu[g], e + o, row);
    }
    int32_t p = l - 1;
    for (; p - 3 >= 2; p -= 4) {
      for (int g = 0; g < groups; ++g) {
        const std::ptrdiff_t o = (k + 4 * g) * row + (p - 3);
        Quad a[4], b[4], cc[4], r[4], ff[4], ee[4];
        load_across(a, qa + o, row);
        load_across(b, qb + o, row);
        load_across(cc, qc + o, row);
        load_across(r, rhs + o, row);
        for (int t = 3; t >= 0; --t) {
          const Quad den = a[t] * fu[g] + b[t];
          ff[t] = zero - cc[t] / den;
          ee[t] = (r[t] - a[t] * eu[g]) / den;
          fu[g] = ff[t];
          eu[g] = ee[t];
        }
        store_across(f + o, row, ff);
        store_across(e + o, row, ee);
        for (int t = 0; t < 4; ++t) store(c + o + t * row, zero);
      }
    }
    // The last positions, fewer than four, one at a time.
    for (; p >= 2; --p) {
      for (int g = 0; g < groups; ++g) {
        const std::ptrdiff_t o = (k + 4 * g) * row + p;
        Quad a, b, cc, r;
        load(a, qa + o, row);
        load(b, qb + o, row);
        load(cc, qc + o, row);
        load(r, rhs + o, row);
        const Quad den = a * fu[g] + b;
        fu[g] = zero - cc / den;
        eu[g] = (r - a * eu[g]) / den;
        store(f + o, row, fu[g]);
        store(e + o, row, eu[g]);
        store(c + o, row, zero);
      }
    }
    k += 4 * groups;
  }
  // Rows left over, one at a time.
  for (; k < n; ++k) {
    for (int32_t p = l - 1; p >= 2; --p) {
      const std::ptrdiff_t o = k * row + p;
      const double den = qa[o] * f[o + 1] + qb[o];
      c[o] = 0.0;
      f[o] = 0.0 - qc[o] / den;
      e[o] = (rhs[o] - qa[o] * e[o + 1]) / den;
    }
  }
}

// phi at position p of n lines `stride` apart from position p-1 (`down`
// away); wrap holds each line's wrap value (C at its position 0).
P2D_KERNEL void substitute_lines(int32_t n, std::ptrdiff_t stride, std::ptrdiff_t down,
                                 const double* wrap, const double* c, const double* f,
                                 const double* e, double* phi) {
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const std::ptrdiff_t o = k * stride;
    Quad w, cc, ff, ee, pd;
    load(w, wrap + o, stride);
    load(cc, c + o, stride);
    load(ff, f + o, stride);
    load(ee, e + o, stride);
    load(pd, phi + o + down, stride);
    store(phi + o, stride, w * cc + pd * ff + ee);
  }
  for (; k < n; ++k) {
    const std::ptrdiff_t o = k * stride;
    phi[o] = wrap[o] * c[o] + phi[o + down] * f[o] + e[o];
  }
}

// Lines that are rows: the substitution of n rows `row` apart from
// position 1 up to l, pointers at position 0 of the first row (where C
// holds each row's wrap value and phi its ghost value).  Turned across the
// rows as in eliminate_rows; every row sees the operations of
// substitute_lines in the same order.
P2D_KERNEL void substitute_rows(int32_t n, int32_t l, std::ptrdiff_t row, const double* c,
                                const double* f, const double* e, double* phi) {
  constexpr int kGroups = 4;
  int32_t k = 0;
  while (k + 4 <= n) {
    const int groups = std::min<int32_t>(kGroups, (n - k) / 4);
    Quad w[kGroups], down[kGroups];
    for (int g = 0; g < groups; ++g) {
      const std::ptrdiff_t o = (k + 4 * g) * row;
      load(w[g], c + o, row);
      load(down[g], phi + o, row);
    }
    int32_t p = 1;
    for (; p + 3 <= l; p += 4) {
      for (int g = 0; g < groups; ++g) {
        const std::ptrdiff_t o = (k + 4 * g) * row + p;
        Quad cc[4], ff[4], ee[4], out[4];
        load_across(cc, c + o, row);
        load_across(ff, f + o, row);
        load_across(ee, e + o, row);
        for (int t = 0; t < 4; ++t) {
          out[t] = w[g] * cc[t] + down[g] * ff[t] + ee[t];
          down[g] = out[t];
        }
        store_across(phi + o, row, out);
      }
    }
    for (; p <= l; ++p) {
      for (int g = 0; g < groups; ++g) {
        const std::ptrdiff_t o = (k + 4 * g) * row + p;
        Quad cc, ff, ee;
        load(cc, c + o, row);
        load(ff, f + o, row);
        load(ee, e + o, row);
        down[g] = w[g] * cc + down[g] * ff + ee;
        store(phi + o, row, down[g]);
      }
    }
    k += 4 * groups;
  }
  for (; k < n; ++k) {
    const std::ptrdiff_t o = k * row;
    for (int32_t p = 1; p <= l; ++p)
      phi[o + p] = c[o] * c[o + p] + phi[o + p - 1] * f[o + p] + e[o + p];
  }
}

}  // namespace
}  // namespace p2d

using namespace p2d;

TIVLO_API void p2dpat_(const int32_t* mx_a, const int32_t* mx_b, const int32_t* /*my_a*/,
                       const int32_t* /*my_b*/, const int32_t* line_a, const int32_t* line_b,
                       const int32_t* first_a, const int32_t* first_b, const int32_t* last_a,
                       const int32_t* dir, const double* values_a, double* values_b) {
  const int32_t shift = *first_b - *first_a;
  const int32_t row_a = *mx_a + 1, row_b = *mx_b + 1;
  if (*dir == 1) {
    for (int32_t k = *first_a; k <= *last_a; ++k)
      values_b[at(row_b, k + shift, *line_b)] = values_a[at(row_a, k, *line_a)];
  } else if (*dir == 2) {
    for (int32_t k = *first_a; k <= *last_a; ++k)
      values_b[at(row_b, *line_b, k + shift)] = values_a[at(row_a, *line_a, k)];
  }
}

TIVLO_API void p2ddwn_(const double* qa_in, double* qb_in, const double* qc_in, const int32_t* conn,
                       const int32_t* seam_start, const int32_t* seam_end, const int32_t* /*n*/,
                       const int32_t* block, const int32_t* s, double* rhs_in, const int32_t* mx,
                       const int32_t* my, const void* qjoff, const int32_t* off, const int32_t* nb,
                       const int32_t* npatch, const int32_t* d, const void* qperbl,
                       const int32_t* patches, double* reduced, double* qb_all, double* coupling,
                       double* coupling_all, double* rhs_all, const double* ghost_map,
                       const double* reduced_all, double* elimination, double* elimination_all) {
  const int32_t b = *block, dir = *d, e = 3 - dir;
  const Lines ln = lines_of(dir, *mx, *my);
  const int32_t L = ln.length, Q = ln.count;
  const double* __restrict qa = qa_in;
  const double* __restrict qb = qb_in;
  const double* __restrict qc = qc_in;
  const double* __restrict rhs = rhs_in;
  double* __restrict E = reduced;
  double* __restrict F = elimination;
  double* __restrict C = coupling;

  // 1. Far end: the equation at position L has no neighbour beyond it.
  for (int32_t q = 1; q <= Q; ++q) {
    const std::ptrdiff_t l = ln(L, q);
    C[l] = 0.0;
    F[l] = 0.0 - qc[l] / qb[l];
    E[l] = rhs[l] / qb[l];
    F[ln(0, q)] = 0.0;
  }

  // 2. Chain: position L is position 1 of the block on the high side, which
  // is already eliminated; continue from its values.
  for (int32_t k = 1; k <= *nb; ++k) {
    if (conn_at(conn, *s, b, k) != dir) continue;
    const int32_t row_k = load_i32(qjoff, k - 1);
    const std::ptrdiff_t off_k = off[k - 1];
    const int32_t q0 = seam_at(seam_start, *s, e, b, k);
    const int32_t qk0 = seam_at(seam_start, *s, e, k, b);
    for (int32_t q = q0; q <= seam_at(seam_end, *s, e, b, k); ++q) {
      const int32_t qk = qk0 + q - q0;
      F[ln(0, q)] = elimination_all[index_in(dir, off_k, row_k, 0, qk)];
      F[ln(L, q)] = elimination_all[index_in(dir, off_k, row_k, 1, qk)];
      E[ln(L, q)] = reduced_all[index_in(dir, off_k, row_k, 1, qk)];
      C[ln(L, q)] = coupling_all[index_in(dir, off_k, row_k, 1, qk)];
    }
  }

  const int32_t links = perbl_at(qperbl, dir, b);

  // 3. Closing side of a patch: the last position is the wrap value itself.
  if (links == 2) {
    for (int32_t r = 1; r <= *npatch; ++r) {
      if (word(patches, 10, r, 10) != b || std::abs(word(patches, 10, r, 9)) != dir) continue;
      for (int32_t q = word(patches, 10, r, 6); q <= word(patches, 10, r, 7); ++q) {
        C[ln(L, q)] = 1.0;
        F[ln(L, q)] = 0.0;
        E[ln(L, q)] = 0.0;
        F[ln(0, q)] = qc[ln(0, q)];
        if (const int32_t g = ghost_of(ghost_map, ln(0, q)); g != 0) {
          qb_all[g] = 0.0;
          rhs_all[g] = 0.0;
        }
      }
    }
  }

  // Adds position p of line q to the equation of its wrap value.  Lines
  // without a link (ghost map 0) have no such equation.
  auto accumulate = [&](int32_t p, int32_t q) {
    const std::ptrdiff_t z = ln(0, q), i = ln(p, q);
    const double x = F[z];
    if (const int32_t g = ghost_of(ghost_map, z); g != 0) {
      rhs_all[g] = rhs_all[g] + x * E[i];
      qb_all[g] = qb_all[g] + x * C[i];
    }
    F[z] = x * F[i];
  };
  auto eliminate = [&](int32_t p, int32_t q) {
    const std::ptrdiff_t i = ln(p, q), up = i + ln.sp;
    const double k = qa[i] * F[up] + qb[i];
    C[i] = 0.0 - qa[i] * C[up] / k;
    F[i] = 0.0 - qc[i] / k;
    E[i] = (rhs[i] - qa[i] * E[up]) / k;
  };

  // 4. Elimination towards position 2.
  for (int32_t q0 = 1; q0 <= Q; q0 += ln.tile) {
    const int32_t q1 = std::min(Q, q0 + ln.tile - 1);
    bool coupled = links != 0;
    for (int32_t q = q0; q <= q1 && !coupled; ++q) coupled = C[ln(L, q)] != 0.0;
    if (!coupled && ln.sp == 1) {
      const std::ptrdiff_t i = ln(0, q0);
      eliminate_rows(q1 - q0 + 1, L, ln.sq, qa + i, qb + i, qc + i, rhs + i, F + i, E + i, C + i);
      continue;
    }
    for (int32_t p = L - 1; p >= 2; --p) {
      if (coupled) {
        for (int32_t q = q0; q <= q1; ++q) eliminate(p, q);
      } else {
        const std::ptrdiff_t i = ln(p, q0);
        eliminate_lines(q1 - q0 + 1, ln.sq, ln.sp, qa + i, qb + i, qc + i, rhs + i, F + i, E + i,
                        C + i);
      }
      if (links != 0)
        for (int32_t q = q0; q <= q1; ++q) accumulate(p, q);
    }
  }

  // 5. Position 1.
  for (int32_t q = 1; q <= Q; ++q) eliminate(1, q);

  // 6. Opening side of a patch: solve the wrap equation of each closed line.
  for (int32_t r = 1; r <= *npatch; ++r) {
    if (word(patches, 10, r, 5) != b || std::abs(word(patches, 10, r, 4)) != dir) continue;
    for (int32_t q = word(patches, 10, r, 1); q <= word(patches, 10, r, 2); ++q) {
      const std::ptrdiff_t z = ln(0, q), one = ln(1, q), two = ln(2, q);
      const double w = (rhs[one] - rhs_all[off[b - 1] + z] - qa[one] * E[two]) /
                       (qb_all[off[b - 1] + z] + qb[one] + (C[two] + F[two]) * qa[one] + F[z]);
      E[one] = w;
      C[z] = w;
      C[one] = 0.0;
      F[one] = 0.0;
    }
  }

  // 7. Position 1 joins the wrap equations of the blocks below.
  if (links != 0)
    for (int32_t q = 1; q <= Q; ++q) accumulate(1, q);
}

TIVLO_API void p2dup_(const double* /*qa*/, const double* /*qb*/, const int32_t* conn,
                      const int32_t* seam_start, const int32_t* seam_end, const int32_t* /*n*/,
                      const int32_t* block, const int32_t* s, double* coupling,
                      const double* coupling_all, const int32_t* /*first_block*/, const int32_t* mx,
                      const int32_t* my, const void* qjoff, const int32_t* off, const int32_t* nb,
                      const int32_t* /*npatch*/, const double* ghost_map, const int32_t* d,
                      const void* /*qperbl*/, const int32_t* /*patches*/, const double* reduced,
                      const double* elimination, double* phi_in, const double* /*rhs*/,
                      const double* phi_all) {
  const int32_t b = *block, dir = *d, e = 3 - dir;
  const Lines ln = lines_of(dir, *mx, *my);
  const int32_t L = ln.length, Q = ln.count;

  // 1. Wrap values, from the line's representative ghost.
  for (int32_t q = 1; q <= Q; ++q) {
    const int32_t g = ghost_of(ghost_map, ln(0, q));
    coupling[ln(0, q)] = g != 0 ? coupling_all[g] : 0.0;
  }

  // 2. Ghost line from the block on the low side: its line before the seam.
  for (int32_t k = 1; k <= *nb; ++k) {
    if (conn_at(conn, *s, b, k) != -dir) continue;
    const int32_t row_k = load_i32(qjoff, k - 1);
    const std::ptrdiff_t off_k = off[k - 1];
    const int32_t q0 = seam_at(seam_start, *s, e, b, k);
    const int32_t qk0 = seam_at(seam_start, *s, e, k, b);
    const int32_t before = seam_at(seam_start, *s, dir, k, b) - 1;
    for (int32_t q = q0; q <= seam_at(seam_end, *s, e, b, k); ++q)
      phi_in[ln(0, q)] = phi_all[index_in(dir, off_k, row_k, before, qk0 + q - q0)];
  }

  // 3. Substitution.
  const double* __restrict C = coupling;
  const double* __restrict E = reduced;
  const double* __restrict F = elimination;
  double* __restrict phi = phi_in;
  for (int32_t q0 = 1; q0 <= Q; q0 += ln.tile) {
    const int32_t q1 = std::min(Q, q0 + ln.tile - 1);
    if (ln.sp == 1) {
      const std::ptrdiff_t i = ln(0, q0);
      substitute_rows(q1 - q0 + 1, L, ln.sq, C + i, F + i, E + i, phi + i);
      continue;
    }
    for (int32_t p = 1; p <= L; ++p) {
      const std::ptrdiff_t i = ln(p, q0);
      substitute_lines(q1 - q0 + 1, ln.sq, -ln.sp, C + ln(0, q0), C + i, F + i, E + i, phi + i);
    }
  }
}
