// Test problems for the field solver: a rectangular domain of global grid
// lines split into blocks, with the arrays p2d takes and its outputs.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "p2d.h"
#include "platform/fio/units.h"
#include "srclib/vnf/idl_frame.h"

namespace p2dtest {

constexpr double kInvEps0 = 112940906675.8147;
// pi, which strict C++ does not give every C library's <cmath>.
constexpr double kPi = 3.14159265358979323846;

struct Solve {
  // Problem
  int32_t s = 0, n = 0, nb = 0;
  std::vector<int32_t> conn, seam_start, seam_end, map, mx, my, off, xoff, yoff;
  std::vector<int32_t> neumann, patches;
  std::vector<float> dx, dy, x, y, eps, source, potentials;
  int32_t eps_mode = 0, system = 1, maxit = 200, unit = -1, mwachs = 40;
  int32_t nneumann = 0, npatch = 0, unused = 0;
  float tolerance = 1e-9f;
  // Work array: `shift` floats into a buffer that starts 8-byte aligned.
  int32_t lwork = 0;
  int shift = 0;
  std::vector<double> buffer;
  // Outputs
  std::vector<float> field1, field2, phi;
  int32_t pass = -7, status = -7;

  float* work() { return reinterpret_cast<float*>(buffer.data()) + shift; }

  // Words p2d needs: o + 24 M + 2 (mwachs+1) + 5 S (+ 2M per cell).
  int32_t needed() const {
    const int32_t m = n + 1;
    return (shift % 2) + 24 * m + 2 * (mwachs + 1) + 5 * s + (eps_mode != 0 ? 2 * m : 0);
  }
  void size_work(int32_t words) {
    lwork = words;
    buffer.assign(static_cast<size_t>(words) / 2 + 2, 0.0);
  }
  void reset_outputs(float fill = -12345.0f) {
    field1.assign(static_cast<size_t>(n) + 1, fill);
    field2.assign(static_cast<size_t>(n) + 1, fill);
    phi.assign(static_cast<size_t>(n) + 1, fill);
    pass = -7;
    status = -7;
  }
  void run() {
    if (lwork == 0) size_work(needed());
    if (phi.empty()) reset_outputs();
    const int32_t* neu = neumann.empty() ? &unused : neumann.data();
    const int32_t* pat = patches.empty() ? &unused : patches.data();
    p2d_(conn.data(), seam_start.data(), seam_end.data(), &n, &eps_mode, &unused, &unused, &s,
         map.data(), &tolerance, dx.data(), dy.data(), eps.data(), source.data(), mx.data(), &maxit,
         my.data(), off.data(), xoff.data(), yoff.data(), &unit, &lwork, &mwachs, &nb, &unused, neu,
         &nneumann, &npatch, pat, potentials.data(), &system, x.data(), y.data(), work(),
         field1.data(), field2.data(), phi.data(), &pass, &status);
  }

  int32_t& c(int i, int j) { return conn[static_cast<size_t>((i - 1) + s * (j - 1))]; }
  int32_t& ss(int k, int i, int j) {
    return seam_start[static_cast<size_t>((k - 1) + 2 * ((i - 1) + s * (j - 1)))];
  }
  int32_t& se(int k, int i, int j) {
    return seam_end[static_cast<size_t>((k - 1) + 2 * ((i - 1) + s * (j - 1)))];
  }
  size_t point(int b, int i, int j) const {
    return static_cast<size_t>(off[static_cast<size_t>(b - 1)] +
                               j * (mx[static_cast<size_t>(b - 1)] + 1) + i);
  }
  void add_neumann(int first, int last, int line, int side, int block) {
    neumann.insert(neumann.end(), {first, last, line, side, block});
    ++nneumann;
  }
};

// Where a block sits in the global grid: own lines i0..i1, j0..j1.
struct Placement {
  int i0, i1, j0, j1;
};

// A domain of global lines X[0..], Y[0..] split at the given global line
// numbers (each split line belongs to both neighbouring blocks).  Blocks are
// numbered along i first.  Points where `electrode` holds get an electrode of
// their own with potential `exact`; free points get the source lap/eps0.
struct Domain {
  std::vector<double> X, Y;
  std::vector<int> isplit, jsplit;  // e.g. {0, 8, 16}
  int system = 1;
  std::function<double(double, double)> exact = [](double, double) { return 0.0; };
  std::function<double(double, double)> lap = [](double, double) { return 0.0; };
  std::function<bool(int, int)> electrode;        // global (gi, gj); default: the boundary
  std::function<float(double, double)> cell_eps;  // per-cell permittivity at a cell centre
  int extra_capacity = 0;                         // S beyond NB

  int nx() const { return static_cast<int>(X.size()); }
  int ny() const { return static_cast<int>(Y.size()); }
  double gx(int g) const {
    if (g < 0) return X[0] - (X[1] - X[0]) * (-g);
    if (g >= nx())
      return X[static_cast<size_t>(nx() - 1)] +
             (X[static_cast<size_t>(nx() - 1)] - X[static_cast<size_t>(nx() - 2)]) * (g - nx() + 1);
    return X[static_cast<size_t>(g)];
  }
  double gy(int g) const {
    if (g < 0) return Y[0] - (Y[1] - Y[0]) * (-g);
    if (g >= ny())
      return Y[static_cast<size_t>(ny() - 1)] +
             (Y[static_cast<size_t>(ny() - 1)] - Y[static_cast<size_t>(ny() - 2)]) * (g - ny() + 1);
    return Y[static_cast<size_t>(g)];
  }
  bool is_electrode(int gi, int gj) const {
    if (electrode) return electrode(gi, gj);
    return gi == 0 || gj == 0 || gi == nx() - 1 || gj == ny() - 1;
  }

  std::vector<Placement> placements() const {
    std::vector<Placement> out;
    for (size_t bj = 0; bj + 1 < jsplit.size(); ++bj)
      for (size_t bi = 0; bi + 1 < isplit.size(); ++bi)
        out.push_back({isplit[bi], isplit[bi + 1], jsplit[bj], jsplit[bj + 1]});
    return out;
  }

  Solve build() const {
    Solve sv;
    const auto pl = placements();
    const int nbi = static_cast<int>(isplit.size()) - 1;
    sv.nb = static_cast<int32_t>(pl.size());
    sv.s = sv.nb + extra_capacity;
    sv.system = system;
    int32_t next_point = 0, next_x = 0, next_y = 0;
    for (const auto& p : pl) {
      const int mx = p.i1 - p.i0 + 1, my = p.j1 - p.j0 + 1;
      sv.mx.push_back(mx);
      sv.my.push_back(my);
      sv.off.push_back(next_point);
      // Spacing and coordinate elements count from 1.
      sv.xoff.push_back(next_x + 1);
      sv.yoff.push_back(next_y + 1);
      next_point += (mx + 1) * (my + 1);
      for (int i = 0; i <= mx; ++i) {
        const int g = p.i0 - 1 + i;
        sv.x.push_back(static_cast<float>(gx(g)));
        sv.dx.push_back(static_cast<float>(gx(g + 1) - gx(g)));
      }
      for (int j = 0; j <= my; ++j) {
        const int g = p.j0 - 1 + j;
        sv.y.push_back(static_cast<float>(gy(g)));
        sv.dy.push_back(static_cast<float>(gy(g + 1) - gy(g)));
      }
      next_x += mx + 1;
      next_y += my + 1;
    }
    sv.n = next_point - 1;
    sv.map.assign(static_cast<size_t>(next_point), 0);
    sv.source.assign(static_cast<size_t>(next_point), 0.0f);
    sv.eps.assign(cell_eps ? static_cast<size_t>(next_point) : 1u, 1.0f);
    if (cell_eps) sv.eps_mode = 1;
    for (int b = 1; b <= sv.nb; ++b) {
      const auto& p = pl[static_cast<size_t>(b - 1)];
      for (int j = 0; j <= sv.my[static_cast<size_t>(b - 1)]; ++j) {
        for (int i = 0; i <= sv.mx[static_cast<size_t>(b - 1)]; ++i) {
          const size_t pt = sv.point(b, i, j);
          const int gi = p.i0 - 1 + i, gj = p.j0 - 1 + j;
          const double xv = gx(gi), yv = gy(gj);
          if (cell_eps)
            sv.eps[pt] = cell_eps(0.5 * (gx(gi) + gx(gi + 1)), 0.5 * (gy(gj) + gy(gj + 1)));
          if (i == 0 || j == 0) continue;
          if (is_electrode(gi, gj)) {
            sv.potentials.push_back(static_cast<float>(exact(xv, yv)));
            sv.map[pt] = static_cast<int32_t>(sv.potentials.size());
          } else {
            sv.source[pt] = static_cast<float>(lap(xv, yv) / kInvEps0);
          }
        }
      }
    }
    if (sv.potentials.empty()) sv.potentials.push_back(0.0f);
    sv.conn.assign(static_cast<size_t>(sv.s * sv.s), 0);
    sv.seam_start.assign(static_cast<size_t>(2 * sv.s * sv.s), 0);
    sv.seam_end.assign(static_cast<size_t>(2 * sv.s * sv.s), 0);
    for (int b = 1; b <= sv.nb; ++b) {
      const int bi = (b - 1) % nbi;
      const int hi = b + 1, up = b + nbi;
      if (bi + 1 < nbi) join(sv, b, hi, 1);
      if (up <= sv.nb) join(sv, b, up, 2);
    }
    sv.reset_outputs();
    return sv;
  }

  // Block hi lies on the high side of lo in direction d.
  static void join(Solve& sv, int lo, int hi, int d) {
    const int e = 3 - d;
    auto ext = [&](int b, int k) {
      return k == 1 ? sv.mx[static_cast<size_t>(b - 1)] : sv.my[static_cast<size_t>(b - 1)];
    };
    sv.c(lo, hi) = d;
    sv.c(hi, lo) = -d;
    sv.ss(d, lo, hi) = ext(lo, d);
    sv.ss(d, hi, lo) = 1;
    sv.ss(e, lo, hi) = 1;
    sv.se(e, lo, hi) = ext(lo, e);
    sv.ss(e, hi, lo) = 1;
    sv.se(e, hi, lo) = ext(hi, e);
  }

  // Potential at global point (gi, gj) from a solved problem.
  float phi_at(const Solve& sv, int gi, int gj) const {
    const auto pl = placements();
    for (int b = 1; b <= sv.nb; ++b) {
      const auto& p = pl[static_cast<size_t>(b - 1)];
      if (gi >= p.i0 && gi <= p.i1 && gj >= p.j0 && gj <= p.j1)
        return sv.phi[sv.point(b, gi - p.i0 + 1, gj - p.j0 + 1)];
    }
    return NAN;
  }
  // Largest |phi - exact| over the domain's points.
  double max_error(const Solve& sv) const {
    double worst = 0.0;
    for (int gj = 0; gj < ny(); ++gj)
      for (int gi = 0; gi < nx(); ++gi)
        worst = std::fmax(worst, std::fabs(phi_at(sv, gi, gj) - exact(X[static_cast<size_t>(gi)],
                                                                      Y[static_cast<size_t>(gj)])));
    return worst;
  }
};

inline std::vector<double> uniform(double a, double b, int count) {
  std::vector<double> v(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) v[static_cast<size_t>(k)] = a + (b - a) * k / (count - 1);
  return v;
}
// Lines clustered towards a: spacing grows by `ratio` from line to line.
inline std::vector<double> stretched(double a, double b, int count, double ratio) {
  std::vector<double> v(static_cast<size_t>(count));
  double h = 1.0, total = 0.0;
  for (int k = 1; k < count; ++k) {
    total += h;
    h *= ratio;
  }
  h = (b - a) / total;
  v[0] = a;
  for (int k = 1; k < count; ++k) {
    v[static_cast<size_t>(k)] = v[static_cast<size_t>(k - 1)] + h;
    h *= ratio;
  }
  v[static_cast<size_t>(count - 1)] = b;
  return v;
}

// Captures the lines a routine writes to a numbered unit.
class UnitCapture {
 public:
  explicit UnitCapture(int unit) : unit_(unit) {
    char name[] = "/tmp/p2d_unitXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) ::close(fd);
    path_ = name;
    fio::open_text(unit_, path_, fio::OpenStatus::Replace);
  }
  ~UnitCapture() {
    fio::close(unit_);
    std::remove(path_.c_str());
  }
  std::vector<std::string> lines() {
    fio::close(unit_);
    std::vector<std::string> out;
    std::ifstream in(path_);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    fio::open_text(unit_, path_, fio::OpenStatus::Replace);
    return out;
  }

 private:
  int unit_;
  std::string path_;
};

}  // namespace p2dtest
