// The solver's driver: carves the caller's single-precision work array into
// double, integer and single sections, checks the problem, and runs the
// set-up, the iteration, the field computation with its seam and patch
// exchange (in builds with TIVLO_SEAM_EXCHANGE), and the final copy of the
// potential.
//
// Work array layout, in 4-byte words from its first element (M = N+1, o = 1
// when the array is not 8-byte aligned so that every double section is):
//   qa1 qa2 qb1 qb2 qc1 qc2          6 x 2M   coefficients
//   effective permittivity          2M       only when eps_mode is not 0
//   rhs, coupling, elimination      3 x 2M
//   reduced rhs / ghost map         2M
//   qphi, qphiold                   2 x 2M
//   qwachs                          2 (mwachs+1)
//   qiord, qjord, qjoff             3 x S    integers
//   qperbl                          2S       integers
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/p2d/solver.h"
#include "p2d.h"
#include "platform/fio/format.h"

using namespace p2d;

namespace {

void carve(DriverBlock& st, int64_t o, int64_t n, int32_t eps_mode, int32_t mwachs, int32_t s) {
  const int64_t m = n + 1;
  st.m = m;
  st.o = o;
  int64_t next = o;
  auto take = [&next](int64_t words) {
    const int64_t at = next;
    next += words;
    return at;
  };
  st.qa1 = take(2 * m);
  st.qa2 = take(2 * m);
  st.qb1 = take(2 * m);
  st.qb2 = take(2 * m);
  st.qc1 = take(2 * m);
  st.qc2 = take(2 * m);
  st.eff = take(eps_mode != 0 ? 2 * m : 0);
  st.rhs = take(2 * m);
  st.coupling = take(2 * m);
  st.elimination = take(2 * m);
  st.reduced = take(2 * m);
  st.qphi = take(2 * m);
  st.qphiold = take(2 * m);
  // A negative mwachs leaves the table no room (rather than a negative one
  // that would pull the sections after it back over the potential).
  st.qwachs = take(2 * std::max<int64_t>(static_cast<int64_t>(mwachs) + 1, 0));
  st.qiord = take(s);
  st.qjord = take(s);
  st.qjoff = take(s);
  st.qperbl = take(2 * static_cast<int64_t>(s));
  st.needed = next;
}

void warn_short(int32_t unit, int64_t needed, int32_t provided) {
  if (unit < 0) return;
  warn([&] {
    put_banner_top(unit, 21, " WARNING from subroutine P2D ", 21);
    put_line(unit, ftn::X(10) + "Insufficient working space provided by calling " + "routine");
    put_line(unit, ftn::X(10) + "Needed:    " + ftn::I(needed, 10));
    put_line(unit, ftn::X(10) + "Provided:  " + ftn::I(provided, 10));
    put_banner_bottom(unit);
  });
}

// A value handed out in single precision that is not finite.
struct NotFinite {
  int64_t point = -1;  // -1: none
  int32_t block = 0, i = 0, j = 0;
  const char* array = "";
};

// The first point of a block whose potential or field, as handed out in
// single precision, is not finite, and the first array of the three that
// holds such a value there.  The field step writes field1 on the rows
// j >= 1 and field2 on the columns i >= 1; the rest of the caller's field
// arrays is not the solve's.
NotFinite first_not_finite(int32_t nb, const int32_t* mx, const int32_t* my, const int32_t* off,
                           const float* field1, const float* field2, const float* phi) {
  NotFinite first;
  for (int32_t b = 1; b <= nb; ++b) {
    const int32_t row = mx[b - 1] + 1;
    for (int32_t j = 0; j <= my[b - 1]; ++j) {
      for (int32_t i = 0; i < row; ++i) {
        const int64_t k = off[b - 1] + static_cast<int64_t>(j) * row + i;
        const char* array = !std::isfinite(phi[k])                ? "potential"
                            : j >= 1 && !std::isfinite(field1[k]) ? "field1"
                            : i >= 1 && !std::isfinite(field2[k]) ? "field2"
                                                                  : nullptr;
        if (array != nullptr && (first.point < 0 || k < first.point)) first = {k, b, i, j, array};
      }
    }
  }
  return first;
}

void warn_not_finite(int32_t unit, const NotFinite& bad) {
  if (unit < 0) return;
  warn([&] {
    put_banner_top(unit, 21, " WARNING from subroutine P2D ", 21);
    put_line(unit, ftn::X(10) + "Potential or field beyond single precision");
    put_line(unit, ftn::X(10) + "First point: " + ftn::I(bad.point, 10));
    put_line(unit, ftn::X(10) + "In " + bad.array + " of block" + ftn::I(bad.block, 10) +
                       " at i =" + ftn::I(bad.i, 10) + ", j =" + ftn::I(bad.j, 10));
    put_banner_bottom(unit);
  });
}

}  // namespace

TIVLO_API int32_t p2dr8o_(const void* address) {
  return reinterpret_cast<uintptr_t>(address) % 8 != 0 ? 1 : 0;
}

TIVLO_API void p2dphi_(float* out, const double* in, const int32_t* count) {
  narrow_all_finite(out, in, *count);
}

TIVLO_API void p2d_(const int32_t* conn, const int32_t* seam_start, const int32_t* seam_end,
                    const int32_t* n, const int32_t* eps_mode, const int32_t* /*unused6*/,
                    const int32_t* /*unused7*/, const int32_t* s, const int32_t* map,
                    const float* tolerance, const float* dx, const float* dy, float* eps,
                    float* source, const int32_t* mx, const int32_t* maxit, const int32_t* my,
                    const int32_t* off, const int32_t* xoff, const int32_t* yoff,
                    const int32_t* unit, const int32_t* lwork, const int32_t* mwachs,
                    const int32_t* nb, const int32_t* unused25, const int32_t* neumann,
                    const int32_t* nneumann, const int32_t* npatch, const int32_t* patches,
                    const float* potentials, const int32_t* system, const float* x, const float* y,
                    float* work, float* field1, float* field2, float* phi, int32_t* pass,
                    int32_t* status) {
  *status = 0;
  DriverBlock& st = solver_state().driver;
  carve(st, p2dr8o_(work), *n, *eps_mode, *mwachs, *s);
  if (st.needed > *lwork) {
    warn_short(*unit, st.needed, *lwork);
    *status = P2D_SHORT_WORK;
    return;
  }
  const Problem problem{conn,      seam_start, seam_end, *n,        *s,      *nb,  map,
                        dx,        dy,         mx,       my,        off,     xoff, yoff,
                        neumann,   *nneumann,  patches,  *npatch,   *system, x,    y,
                        *eps_mode, eps,        source,   potentials};
  if (const int32_t refused = check_problem(problem); refused != 0) {
    *status = refused;
    return;
  }
  // Neither a NaN nor a negative tolerance can be met by a potential that
  // still changes: the solve would run to its pass limit for nothing.
  if (!(std::isfinite(*tolerance) && *tolerance >= 0.0f)) {
    *status = P2D_BAD_VALUE;
    return;
  }

  // The whole array starts cleared.  The set-up clears the sections from
  // rhs to qphi itself before anything reads them, so they are cleared only
  // once.
  std::memset(work, 0, static_cast<size_t>(st.rhs) * sizeof(float));
  std::memset(work + st.qphiold, 0, static_cast<size_t>(*lwork - st.qphiold) * sizeof(float));
  // The double sections start 8-byte aligned (o) and are only ever used as
  // doubles; the integer sections only through memcpy.
  auto dsec = [work](int64_t words) { return reinterpret_cast<double*>(work + words); };
  auto isec = [work](int64_t words) { return static_cast<void*>(work + words); };
  double* qa1 = dsec(st.qa1);
  double* qa2 = dsec(st.qa2);
  double* qb1 = dsec(st.qb1);
  double* qb2 = dsec(st.qb2);
  double* qc1 = dsec(st.qc1);
  double* qc2 = dsec(st.qc2);
  double* eff = dsec(st.eff);
  double* rhs = dsec(st.rhs);
  double* coupling = dsec(st.coupling);
  double* elimination = dsec(st.elimination);
  double* reduced = dsec(st.reduced);
  double* qphi = dsec(st.qphi);
  double* qphiold = dsec(st.qphiold);
  double* qwachs = dsec(st.qwachs);
  void* qiord = isec(st.qiord);
  void* qjord = isec(st.qjord);
  void* qjoff = isec(st.qjoff);
  void* qperbl = isec(st.qperbl);

  // The set-up of p2dini_, on the problem checked above.
  const SetupSections sections{qa1,      qa2,   qb1,         qb2,     qc1,   qc2, qjoff,
                               coupling, rhs,   elimination, reduced, qphi,  eff, &st.shift_scale,
                               qiord,    qjord, &st.nwachs,  qperbl,  qwachs};
  set_up(problem, eps, source, *unit, *mwachs, unused25, sections, status);
  if (*status != 0) return;

  if (*eps_mode == 0) {
    p2dslv_(qa1, qa2, qb1, qb2, conn, seam_start, seam_end, n, s, qc1, qc2, map, tolerance,
            &st.shift_scale, source, mx, qiord, maxit, my, qjoff, qjord, off, unit, nb, npatch,
            &st.nwachs, qperbl, patches, system, qwachs, coupling, rhs, reduced, elimination, pass,
            qphi, qphiold, status);
  } else {
    p2dsl1_(qa1, qa2, qb1, qb2, conn, seam_start, seam_end, n, s, qc1, qc2, map, tolerance, eff,
            &st.shift_scale, source, mx, qiord, maxit, my, qjoff, qjord, off, unit, nb, npatch,
            &st.nwachs, qperbl, patches, system, qwachs, coupling, rhs, reduced, elimination, pass,
            qphi, qphiold, status);
  }
  if (*status < 0) return;
  st.iertmp = *status;

  for (int32_t b = 1; b <= *nb; ++b) {
    const int32_t o = off[b - 1];
    p2dfld_(&b, map + o, problem.dx_of(b), problem.dy_of(b), &mx[b - 1], &my[b - 1], nneumann,
            neumann, qphi + o, system, problem.x_of(b), problem.y_of(b), field1 + o, field2 + o,
            unit, status);
    if (*status != 0) return;
  }

  // Make the staggered field agree across every seam and patch.  Builds
  // without the exchange keep the field of each block as p2dfld left it.
#if TIVLO_SEAM_EXCHANGE
  for (int32_t ib = 1; ib <= *nb; ++ib) {
    for (int32_t jb = ib + 1; jb <= *nb; ++jb) {
      const int32_t c = conn_at(conn, *s, ib, jb);
      if (c == 0) continue;
      const int32_t d = std::abs(c), e = 3 - d;
      const int32_t line_a = seam_at(seam_start, *s, d, ib, jb);
      const int32_t line_b = seam_at(seam_start, *s, d, jb, ib);
      const int32_t first_a = seam_at(seam_start, *s, e, ib, jb);
      const int32_t first_b = seam_at(seam_start, *s, e, jb, ib);
      const int32_t last_a = seam_at(seam_end, *s, e, ib, jb);
      p2dseb_(&mx[ib - 1], &mx[jb - 1], &my[ib - 1], &my[jb - 1], &line_a, &line_b, &first_a,
              &first_b, &last_a, &d, field1 + off[ib - 1], field2 + off[ib - 1],
              field1 + off[jb - 1], field2 + off[jb - 1]);
    }
  }
  for (int32_t r = 1; r <= *npatch; ++r) {
    const int32_t* w = &patches[10 * (r - 1)];
    const int32_t a = w[4], b = w[9];
    p2dseb_(&mx[a - 1], &mx[b - 1], &my[a - 1], &my[b - 1], &w[2], &w[7], &w[0], &w[5], &w[1],
            &w[3], field1 + off[a - 1], field2 + off[a - 1], field1 + off[b - 1],
            field2 + off[b - 1]);
  }
#endif

  // p2dphi_'s copy, which also tells whether every potential is finite.
  const bool phi_finite = narrow_all_finite(phi, qphi, st.m);
  *status = st.iertmp;
  // Finite input can still overflow: a source or a grid whose potential
  // exceeds the single range comes out as infinities, which the change
  // test meets as readily as any other value.
  // Every point of the three arrays is looked at first, many at a time;
  // only when one is not finite are the block points sought out.
  if (phi_finite && all_finite(field1, st.m) && all_finite(field2, st.m)) return;
  if (const NotFinite bad = first_not_finite(*nb, mx, my, off, field1, field2, phi);
      bad.point >= 0) {
    warn_not_finite(*unit, bad);
    *status = P2D_NOT_FINITE;
  }
}
