// The field solver against red-black SOR and LAPACK's banded Cholesky on a
// unit square with a manufactured solution, phi = sin(pi x) sin(pi y) + x y
// held on the boundary, at 129, 257 and 513 lines a side: uniform, stretched
// (spacing growing 4-fold across the square) and split into 2 x 2 blocks.
//
// p2d solves to a tolerance of 1e-6 (BM_p2d_loose: 1e-2).  SOR runs on
// exactly the coefficients p2d builds (p2ddif), with the optimal factor from
// the Jacobi spectral radius, for the number of sweeps that first brings its
// true error down to p2d's; dpbsv solves the same equations symmetrised by
// the cell areas.
// Counters: passes (p2d) or sweeps (SOR), ns_pt_pass (nanoseconds per point
// and pass or sweep, plain numbers), the true error, and p2d's lead (time of
// the other method / time of p2d).
//
// dpbsv at 513 (1 GB band, about a minute with the reference BLAS) runs only
// when P2D_BENCH_BIG is set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "p2d.h"

#ifdef HAVE_LAPACK
extern "C" void dpbsv_(const char* uplo, const int* n, const int* kd, const int* nrhs, double* ab,
                       const int* ldab, double* b, const int* ldb, int* info, size_t uplo_len);
#endif

namespace {

constexpr double kInvEps0 = 112940906675.8147;
constexpr double kPi = 3.141592653589793;

enum Variant { kUniform = 0, kStretched = 1, kBlocks = 2 };

double exact(double x, double y) {
  return std::sin(kPi * x) * std::sin(kPi * y) + x * y;
}
double laplacian(double x, double y) {
  return -2.0 * kPi * kPi * std::sin(kPi * x) * std::sin(kPi * y);
}

std::vector<double> lines(int n, bool stretch) {
  std::vector<double> v(static_cast<size_t>(n));
  // Spacing grows geometrically by a factor 4 from one side to the other.
  const double ratio = stretch ? std::pow(4.0, 1.0 / (n - 2)) : 1.0;
  double h = 1.0, total = 0.0;
  for (int k = 1; k < n; ++k, h *= ratio) total += h;
  h = 1.0 / total;
  v[0] = 0.0;
  for (int k = 1; k < n; ++k, h *= ratio)
    v[static_cast<size_t>(k)] = v[static_cast<size_t>(k - 1)] + h;
  v[static_cast<size_t>(n - 1)] = 1.0;
  return v;
}

// A p2d problem over global lines X, Y split at the given lines.
struct Problem {
  std::vector<double> X, Y;
  std::vector<int> cut;  // block boundaries, the same in both directions
  int32_t s = 0, nb = 0, n = 0, lwork = 0;
  std::vector<int32_t> conn, ss, se, map, mx, my, off, xoff, yoff;
  std::vector<float> dx, dy, x, y, eps{1.0f}, source, pots;
  std::vector<double> work;  // 8-byte aligned
  std::vector<float> f1, f2, phi;
  std::vector<int> gi0, gj0;  // first global line of each block

  double gx(const std::vector<double>& v, int g) const {
    const int last = static_cast<int>(v.size()) - 1;
    if (g < 0) return v[0] - (v[1] - v[0]);
    if (g > last)
      return v[static_cast<size_t>(last)] +
             (v[static_cast<size_t>(last)] - v[static_cast<size_t>(last - 1)]);
    return v[static_cast<size_t>(g)];
  }

  Problem(int lines_per_side, Variant variant) {
    X = lines(lines_per_side, variant == kStretched);
    Y = lines(lines_per_side, variant == kStretched);
    const int last = lines_per_side - 1;
    cut = variant == kBlocks ? std::vector<int>{0, last / 2, last} : std::vector<int>{0, last};
    const int nbs = static_cast<int>(cut.size()) - 1;
    nb = s = nbs * nbs;
    int32_t pts = 0, xo = 0, yo = 0;
    for (int bj = 0; bj < nbs; ++bj) {
      for (int bi = 0; bi < nbs; ++bi) {
        const int i0 = cut[static_cast<size_t>(bi)], i1 = cut[static_cast<size_t>(bi + 1)];
        const int j0 = cut[static_cast<size_t>(bj)], j1 = cut[static_cast<size_t>(bj + 1)];
        const int m1 = i1 - i0 + 1, m2 = j1 - j0 + 1;
        mx.push_back(m1);
        my.push_back(m2);
        off.push_back(pts);
        xoff.push_back(xo + 1);  // spacing elements count from 1
        yoff.push_back(yo + 1);
        gi0.push_back(i0);
        gj0.push_back(j0);
        pts += (m1 + 1) * (m2 + 1);
        for (int i = 0; i <= m1; ++i) {
          x.push_back(static_cast<float>(gx(X, i0 - 1 + i)));
          dx.push_back(static_cast<float>(gx(X, i0 + i) - gx(X, i0 - 1 + i)));
        }
        for (int j = 0; j <= m2; ++j) {
          y.push_back(static_cast<float>(gx(Y, j0 - 1 + j)));
          dy.push_back(static_cast<float>(gx(Y, j0 + j) - gx(Y, j0 - 1 + j)));
        }
        xo += m1 + 1;
        yo += m2 + 1;
      }
    }
    n = pts - 1;
    map.assign(static_cast<size_t>(pts), 0);
    source.assign(static_cast<size_t>(pts), 0.0f);
    for (int b = 0; b < nb; ++b) {
      for (int j = 1; j <= my[static_cast<size_t>(b)]; ++j) {
        for (int i = 1; i <= mx[static_cast<size_t>(b)]; ++i) {
          const int gi = gi0[static_cast<size_t>(b)] + i - 1,
                    gj = gj0[static_cast<size_t>(b)] + j - 1;
          const size_t p = static_cast<size_t>(off[static_cast<size_t>(b)] +
                                               j * (mx[static_cast<size_t>(b)] + 1) + i);
          const double xv = X[static_cast<size_t>(gi)], yv = Y[static_cast<size_t>(gj)];
          if (gi == 0 || gj == 0 || gi == last || gj == last) {
            pots.push_back(static_cast<float>(exact(xv, yv)));
            map[p] = static_cast<int32_t>(pots.size());
          } else {
            source[p] = static_cast<float>(laplacian(xv, yv) / kInvEps0);
          }
        }
      }
    }
    conn.assign(static_cast<size_t>(s * s), 0);
    ss.assign(static_cast<size_t>(2 * s * s), 0);
    se.assign(static_cast<size_t>(2 * s * s), 0);
    auto join = [&](int lo, int hi, int d) {
      const int e = 3 - d;
      auto ext = [&](int b, int k) {
        return k == 1 ? mx[static_cast<size_t>(b - 1)] : my[static_cast<size_t>(b - 1)];
      };
      auto at = [&](std::vector<int32_t>& t, int k, int i, int j) -> int32_t& {
        return t[static_cast<size_t>((k - 1) + 2 * ((i - 1) + s * (j - 1)))];
      };
      conn[static_cast<size_t>((lo - 1) + s * (hi - 1))] = d;
      conn[static_cast<size_t>((hi - 1) + s * (lo - 1))] = -d;
      at(ss, d, lo, hi) = ext(lo, d);
      at(ss, d, hi, lo) = 1;
      at(ss, e, lo, hi) = 1;
      at(se, e, lo, hi) = ext(lo, e);
      at(ss, e, hi, lo) = 1;
      at(se, e, hi, lo) = ext(hi, e);
    };
    for (int b = 1; b <= nb; ++b) {
      if ((b - 1) % nbs + 1 < nbs) join(b, b + 1, 1);
      if (b + nbs <= nb) join(b, b + nbs, 2);
    }
    const int32_t mwachs = 40;
    lwork = 24 * pts + 2 * (mwachs + 1) + 5 * s;
    work.assign(static_cast<size_t>(lwork) / 2 + 1, 0.0);
    f1.assign(static_cast<size_t>(pts), 0.0f);
    f2 = f1;
    phi = f1;
  }

  // One solve; returns the status, sets passes.
  int32_t solve(float tolerance, int32_t* passes) {
    int32_t eps_mode = 0, unused = 0, maxit = 10000, unit = -1, mwachs = 40, none = 0, system = 1;
    int32_t status = 0;
    std::vector<float> src = source;  // p2d writes the electrode potentials into it
    p2d_(conn.data(), ss.data(), se.data(), &n, &eps_mode, &unused, &unused, &s, map.data(),
         &tolerance, dx.data(), dy.data(), eps.data(), src.data(), mx.data(), &maxit, my.data(),
         off.data(), xoff.data(), yoff.data(), &unit, &lwork, &mwachs, &nb, &unused, &none, &none,
         &none, &none, pots.data(), &system, x.data(), y.data(),
         reinterpret_cast<float*>(work.data()), f1.data(), f2.data(), phi.data(), passes, &status);
    return status;
  }

  double max_error(const std::vector<float>& values) const {
    double worst = 0.0;
    for (int b = 0; b < nb; ++b)
      for (int j = 1; j <= my[static_cast<size_t>(b)]; ++j)
        for (int i = 1; i <= mx[static_cast<size_t>(b)]; ++i) {
          const size_t p = static_cast<size_t>(off[static_cast<size_t>(b)] +
                                               j * (mx[static_cast<size_t>(b)] + 1) + i);
          const double xv = X[static_cast<size_t>(gi0[static_cast<size_t>(b)] + i - 1)];
          const double yv = Y[static_cast<size_t>(gj0[static_cast<size_t>(b)] + j - 1)];
          worst = std::max(worst, std::fabs(values[p] - exact(xv, yv)));
        }
    return worst;
  }
};

// The five-point equations of a one-block problem as p2ddif builds them.
struct Equations {
  int nx = 0, ny = 0, row = 0;  // own lines 1..nx, 1..ny
  std::vector<double> qa1, qa2, qb, qc1, qc2, rhs;
  std::vector<int32_t> map;
  std::vector<double> phi0;  // electrodes at their potential, 0 elsewhere

  explicit Equations(const Problem& p) {
    nx = p.mx[0];
    ny = p.my[0];
    row = nx + 1;
    const size_t m = static_cast<size_t>(p.n) + 1;
    std::vector<double> b1(m), b2(m);
    qa1.assign(m, 0.0);
    qa2 = qc1 = qc2 = qa1;
    std::vector<float> src = p.source;
    int32_t unit = -1, unused = 0, system = 1, nsys = 6, status = 0, mx = nx, my = ny;
    p2ddif_(p.map.data(), p.dx.data(), p.dy.data(), p.eps.data(), &mx, &my, &unit, &unused,
            p.pots.data(), &system, p.x.data(), p.y.data(), src.data(), qa1.data(), qa2.data(),
            b1.data(), b2.data(), qc1.data(), qc2.data(), &nsys, &status);
    qb.resize(m);
    rhs.resize(m);
    phi0.assign(m, 0.0);
    map = p.map;
    for (size_t k = 0; k < m; ++k) {
      qb[k] = b1[k] + b2[k];
      rhs[k] = kInvEps0 * static_cast<double>(src[k]);
      if (map[k] != 0) phi0[k] = src[k];
    }
  }
  size_t at(int i, int j) const { return static_cast<size_t>(j * row + i); }
};

// Red-black SOR sweeps over the free points.
void sor(const Equations& q, double omega, int sweeps, std::vector<double>& phi) {
  for (int it = 0; it < sweeps; ++it) {
    for (int colour = 0; colour < 2; ++colour) {
      for (int j = 2; j < q.ny; ++j) {
        const int start = 2 + ((j + colour) & 1);
        const size_t r = static_cast<size_t>(j * q.row);
        for (int i = start; i < q.nx; i += 2) {
          const size_t p = r + static_cast<size_t>(i);
          const double off = q.qa1[p] * phi[p + 1] + q.qc1[p] * phi[p - 1] +
                             q.qa2[p] * phi[p + static_cast<size_t>(q.row)] +
                             q.qc2[p] * phi[p - static_cast<size_t>(q.row)];
          const double gs = (q.rhs[p] - off) / q.qb[p];
          phi[p] = phi[p] + omega * (gs - phi[p]);
        }
      }
    }
  }
}

// Largest Jacobi eigenvalue by power iteration from a smooth start (the
// boundary held at 0), then the optimal SOR factor 2 / (1 + sqrt(1 - rho^2)).
double optimal_omega(const Equations& q) {
  std::vector<double> v(q.qa1.size(), 0.0), w = v;
  for (int j = 2; j < q.ny; ++j)
    for (int i = 2; i < q.nx; ++i)
      v[q.at(i, j)] = std::sin(kPi * (i - 1) / (q.nx - 1)) * std::sin(kPi * (j - 1) / (q.ny - 1));
  double rho = 0.0;
  for (int it = 0; it < 400; ++it) {
    double num = 0.0, den = 0.0;
    for (int j = 2; j < q.ny; ++j)
      for (int i = 2; i < q.nx; ++i) {
        const size_t p = q.at(i, j);
        w[p] = -(q.qa1[p] * v[p + 1] + q.qc1[p] * v[p - 1] +
                 q.qa2[p] * v[p + static_cast<size_t>(q.row)] +
                 q.qc2[p] * v[p - static_cast<size_t>(q.row)]) /
               q.qb[p];
        num += w[p] * w[p];
        den += v[p] * v[p];
      }
    rho = std::sqrt(num / den);
    const double scale = 1.0 / std::sqrt(num);
    for (double& e : w) e *= scale;
    std::swap(v, w);
  }
  return 2.0 / (1.0 + std::sqrt(std::max(0.0, 1.0 - rho * rho)));
}

struct Calibration {
  int32_t passes = 0;
  double adi_seconds = 0.0, adi_error = 0.0;
  double omega = 0.0;
  int sor_sweeps = 0;
  double sor_error = 0.0;
};

double seconds_of(const std::function<void()>& f, int repeats) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

const Calibration& calibration(int n, Variant v) {
  static std::map<std::pair<int, int>, Calibration> cache;
  auto key = std::make_pair(n, static_cast<int>(v));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  Calibration c;
  Problem p(n, v);
  c.adi_seconds = seconds_of([&] { p.solve(1e-6f, &c.passes); }, 3);
  c.adi_error = p.max_error(p.phi);
  if (v != kBlocks) {
    Equations q(p);
    c.omega = optimal_omega(q);
    std::vector<double> phi = q.phi0;
    std::vector<float> as_float(phi.size());
    for (int sweeps = 0; sweeps < 200000; sweeps += 10) {
      for (size_t k = 0; k < phi.size(); ++k) as_float[k] = static_cast<float>(phi[k]);
      c.sor_error = p.max_error(as_float);
      if (c.sor_error <= c.adi_error) {
        c.sor_sweeps = sweeps;
        break;
      }
      sor(q, c.omega, 10, phi);
    }
  }
  return cache.emplace(key, c).first->second;
}

void run_p2d(benchmark::State& state, float tolerance) {
  const int n = static_cast<int>(state.range(0));
  const Variant v = static_cast<Variant>(state.range(1));
  Problem p(n, v);
  int32_t passes = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t st = p.solve(tolerance, &passes);
    benchmark::DoNotOptimize(st);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double points = static_cast<double>(n) * n;
  state.counters["passes"] = passes + 1;
  // Nanoseconds per point and pass, the whole solve (set-up included) over
  // its passes.
  state.counters["ns_pt_pass"] =
      1e9 * seconds / (static_cast<double>(state.iterations()) * points * (passes + 1));
  state.counters["true_err"] = p.max_error(p.phi);
}

void BM_p2d(benchmark::State& state) {
  run_p2d(state, 1e-6f);
}

// The same problems to a tolerance of 1e-2: solves of few passes (the
// passes counter shows 8 at 257 and 9 at 513 lines a side, against 21 and
// 24 at 1e-6), in which the set-up weighs more.
void BM_p2d_loose(benchmark::State& state) {
  run_p2d(state, 1e-2f);
}

void BM_sor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Variant v = static_cast<Variant>(state.range(1));
  const Calibration& c = calibration(n, v);
  Problem p(n, v);
  Equations q(p);
  std::vector<double> phi;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    phi = q.phi0;
    sor(q, c.omega, c.sor_sweeps, phi);
    benchmark::DoNotOptimize(phi.data());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double points = static_cast<double>(n) * n;
  const double per_solve = seconds / static_cast<double>(state.iterations());
  state.counters["sweeps"] = c.sor_sweeps;
  state.counters["omega"] = c.omega;
  state.counters["ns_pt_pass"] = 1e9 * per_solve / (points * std::max(c.sor_sweeps, 1));
  state.counters["true_err"] = c.sor_error;
  // Time of this solve over p2d's, both to the same true error.
  state.counters["p2d_lead"] = per_solve / c.adi_seconds;
}

#ifdef HAVE_LAPACK
void BM_dpbsv(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Variant v = static_cast<Variant>(state.range(1));
  const Calibration& c = calibration(n, v);
  Problem p(n, v);
  Equations q(p);
  // Unknowns: the free points (i, j) = 2..nx-1, row by row; the band holds
  // the upper triangle, kd = one row of unknowns.
  const int nf = q.nx - 2, unknowns = nf * (q.ny - 2), kd = nf, ldab = kd + 1, nrhs = 1;
  auto index = [&](int i, int j) { return (j - 2) * nf + (i - 2); };
  std::vector<double> ab(static_cast<size_t>(ldab) * unknowns), b(static_cast<size_t>(unknowns));
  double err = 0.0, seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::fill(ab.begin(), ab.end(), 0.0);
    for (int j = 2; j < q.ny; ++j) {
      for (int i = 2; i < q.nx; ++i) {
        const size_t pnt = q.at(i, j);
        // Cell area: multiplying a row by it makes the equations symmetric.
        const double w =
            (p.dx[static_cast<size_t>(i - 1)] + p.dx[static_cast<size_t>(i)]) *
            static_cast<double>(p.dy[static_cast<size_t>(j - 1)] + p.dy[static_cast<size_t>(j)]) /
            4.0;
        const int col = index(i, j);
        double r = -w * q.rhs[pnt];
        auto couple = [&](int ii, int jj, double coef) {
          if (ii < 2 || ii >= q.nx || jj < 2 || jj >= q.ny) {
            r += w * coef * q.phi0[q.at(ii, jj)];  // known electrode potential
          } else if (index(ii, jj) < col) {
            ab[static_cast<size_t>(col) * ldab + static_cast<size_t>(kd + index(ii, jj) - col)] =
                -w * coef;
          }
        };
        couple(i - 1, j, q.qc1[pnt]);
        couple(i + 1, j, q.qa1[pnt]);
        couple(i, j - 1, q.qc2[pnt]);
        couple(i, j + 1, q.qa2[pnt]);
        ab[static_cast<size_t>(col) * ldab + static_cast<size_t>(kd)] = -w * q.qb[pnt];
        b[static_cast<size_t>(col)] = r;
      }
    }
    int info = 0;
    dpbsv_("U", &unknowns, &kd, &nrhs, ab.data(), &ldab, b.data(), &unknowns, &info, 1);
    benchmark::DoNotOptimize(info);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::vector<float> sol(q.phi0.size());
  for (size_t k = 0; k < sol.size(); ++k) sol[k] = static_cast<float>(q.phi0[k]);
  for (int j = 2; j < q.ny; ++j)
    for (int i = 2; i < q.nx; ++i)
      sol[q.at(i, j)] = static_cast<float>(b[static_cast<size_t>(index(i, j))]);
  err = p.max_error(sol);
  state.counters["true_err"] = err;
  state.counters["p2d_lead"] = seconds / static_cast<double>(state.iterations()) / c.adi_seconds;
}
#endif

void sizes(benchmark::internal::Benchmark* b, bool blocks) {
  for (int n : {129, 257, 513}) {
    b->Args({n, kUniform});
    b->Args({n, kStretched});
    if (blocks) b->Args({n, kBlocks});
  }
}

BENCHMARK(BM_p2d)->Apply([](auto* b) { sizes(b, true); }) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_p2d_loose)->Apply([](auto* b) { sizes(b, true); }) -> Unit(benchmark::kMillisecond);
BENCHMARK(BM_sor)->Apply([](auto* b) { sizes(b, false); }) -> Unit(benchmark::kMillisecond);
#ifdef HAVE_LAPACK
BENCHMARK(BM_dpbsv)
    ->Apply([](auto* b) {
      for (int n : {129, 257}) {
        b->Args({n, kUniform});
        b->Args({n, kStretched});
      }
      if (std::getenv("P2D_BENCH_BIG") != nullptr) b->Args({513, kUniform});
    }) -> Unit(benchmark::kMillisecond) -> Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
