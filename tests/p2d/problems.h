// The solver's bit-exact test problems: the cases whose potentials the
// bitwise tests pin, and solves that mix blocks standing alone with blocks
// joined by seams or closed by patches.  Each maker builds the problem with
// the pass limit and tolerance its case solves it with.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "grid.h"
#include "lib/math/portable_math.h"

namespace p2dtest {

// The potentials the digests pin are built with the portable functions:
// the C libraries' own differ in their last bits, and MinGW's double cosine
// keeps only a dozen good bits next to its zeros, so a problem built with
// them is another problem on Windows.  These agree with glibc's on every
// input below once rounded to single precision.
namespace pfn {
inline double sin(double x) {
  return pmath::sin(x);
}
inline double cos(double x) {
  return pmath::cos(x);
}
inline double exp(double x) {
  return pmath::exp(x);
}
inline double cosh(double x) {
  return 0.5 * (pmath::exp(x) + pmath::exp(-x));
}
}  // namespace pfn

// A stretched square in 3 x 2 blocks of unequal sizes with a quadratic
// potential on its boundary and a source inside.
inline Domain six_blocks() {
  Domain dom;
  dom.X = stretched(0.0, 1.0, 41, 1.04);
  dom.Y = stretched(0.0, 0.8, 31, 0.97);
  dom.isplit = {0, 13, 29, 40};
  dom.jsplit = {0, 17, 30};
  dom.exact = [](double x, double y) { return pfn::sin(3.0 * x) * pfn::cosh(2.0 * y) + x * y; };
  dom.lap = [](double x, double y) { return -5.0 * pfn::sin(3.0 * x) * pfn::cosh(2.0 * y); };
  return dom;
}

// No seam joins any two blocks: each stands alone, beside the others.
inline void unjoin(Solve& sv) {
  std::fill(sv.conn.begin(), sv.conn.end(), 0);
  std::fill(sv.seam_start.begin(), sv.seam_start.end(), 0);
  std::fill(sv.seam_end.begin(), sv.seam_end.end(), 0);
}

// One block with per-cell permittivity, Neumann edges on its left column
// and top row, 23 x 30 lines.
inline Solve neumann_edges() {
  Domain dom;
  dom.X = uniform(0.0, 1.1, 23);
  dom.Y = stretched(0.0, 1.0, 30, 1.02);
  dom.isplit = {0, 22};
  dom.jsplit = {0, 29};
  dom.exact = [](double x, double y) { return x * x - y * y + 0.5 * x * y; };
  dom.cell_eps = [](double x, double y) { return x > 0.4 && y < 0.6 ? 3.0f : 1.0f; };
  dom.electrode = [](int gi, int gj) { return gi == 22 || gj == 0; };
  Solve sv = dom.build();
  sv.add_neumann(2, sv.my[0] - 1, 1, 1, 1);
  sv.add_neumann(2, sv.mx[0] - 1, sv.my[0], -2, 1);
  return sv;
}

// A uniform square in one block, 70 x 67 lines, a source inside.
inline Solve source_inside() {
  Domain dom;
  dom.X = uniform(0.0, 1.0, 70);
  dom.Y = uniform(0.0, 0.95, 67);
  dom.isplit = {0, 69};
  dom.jsplit = {0, 66};
  dom.exact = [](double x, double y) { return pfn::exp(x) * pfn::sin(y); };
  return dom.build();
}

// A stretched square in one block, 45 x 41 lines.
inline Solve stretched_square() {
  Domain dom;
  dom.X = stretched(0.0, 1.0, 45, 1.03);
  dom.Y = stretched(0.0, 0.8, 41, 0.97);
  dom.isplit = {0, 44};
  dom.jsplit = {0, 40};
  dom.exact = [](double x, double y) { return x * x - y * y + x; };
  return dom.build();
}

// --- Multi-block solves ---------------------------------------------------

inline Solve six_blocks_uniform() {
  Solve sv = six_blocks().build();
  sv.maxit = 60;
  return sv;
}

inline Solve six_blocks_cells_neumann_top() {
  Domain dom = six_blocks();
  dom.cell_eps = [](double x, double y) { return x + y < 0.9 ? 1.0f : 4.0f; };
  dom.electrode = [](int gi, int gj) { return gi == 0 || gi == 40 || gj == 0; };
  Solve sv = dom.build();
  // The top row of the upper blocks carries a zero normal derivative.
  for (int b = 4; b <= 6; ++b)
    sv.add_neumann(1, sv.mx[static_cast<size_t>(b - 1)], sv.my[static_cast<size_t>(b - 1)], -2, b);
  sv.maxit = 60;
  return sv;
}

inline Solve annulus_three_blocks() {
  Domain dom;
  dom.system = 3;
  dom.X = uniform(1.0, 2.0, 13);
  dom.Y = uniform(0.0, 2.0 * kPi, 49);
  dom.isplit = {0, 12};
  dom.jsplit = {0, 15, 33, 48};
  dom.exact = [](double r, double t) { return (r + 1.0 / r) * pfn::cos(t); };
  dom.electrode = [](int gi, int) { return gi == 0 || gi == 12; };
  Solve sv = dom.build();
  sv.patches = {1, sv.mx[0], 1, 2, 1, 1, sv.mx[0], sv.my[2], 2, 3};
  sv.npatch = 1;
  sv.maxit = 60;
  return sv;
}

inline Solve strip_periodic_in_x() {
  Domain dom;
  dom.X = uniform(0.0, 1.0, 33);
  dom.Y = stretched(0.0, 0.5, 21, 1.05);
  dom.isplit = {0, 10, 32};
  dom.jsplit = {0, 20};
  dom.exact = [](double x, double y) { return pfn::cos(2.0 * kPi * x) * pfn::cosh(2.0 * kPi * y); };
  dom.electrode = [](int, int gj) { return gj == 0 || gj == 20; };
  Solve sv = dom.build();
  sv.patches = {1, sv.my[0], 1, 1, 1, 1, sv.my[1], sv.mx[1], 1, 2};
  sv.npatch = 1;
  sv.maxit = 60;
  return sv;
}

inline Solve two_unjoined_blocks() {
  Domain dom;
  dom.X = stretched(0.0, 1.0, 46, 1.02);
  dom.Y = uniform(0.0, 0.6, 31);
  dom.isplit = {0, 21, 45};
  dom.jsplit = {0, 30};
  dom.exact = [](double x, double y) { return x * x + 2.0 * y - x * y; };
  dom.lap = [](double, double) { return 2.0; };
  Solve sv = dom.build();
  unjoin(sv);
  sv.tolerance = 1e-6f;
  sv.maxit = 80;
  return sv;
}

// --- Single-block solves, line counts not multiples of four ---------------

inline Solve dirichlet_square() {
  Domain dom;
  dom.X = stretched(0.0, 1.0, 37, 1.03);
  dom.Y = stretched(0.0, 0.7, 27, 0.98);
  dom.isplit = {0, 36};
  dom.jsplit = {0, 26};
  dom.exact = [](double x, double y) { return pfn::sin(2.0 * x) * pfn::cosh(y) + x; };
  dom.lap = [](double x, double y) { return -3.0 * pfn::sin(2.0 * x) * pfn::cosh(y); };
  Solve sv = dom.build();
  sv.maxit = 40;
  return sv;
}

inline Solve neumann_edges_60() {
  Solve sv = neumann_edges();
  sv.maxit = 60;
  return sv;
}

inline Solve half_plane_zr() {
  Domain dom;
  dom.system = 2;
  dom.X = uniform(0.0, 2.0, 26);
  dom.Y = stretched(0.0, 1.0, 19, 1.04);
  dom.isplit = {0, 25};
  dom.jsplit = {0, 18};
  dom.exact = [](double z, double r) { return z * z - 0.5 * r * r + 1.0; };
  dom.electrode = [](int gi, int gj) { return gi == 0 || gi == 25 || gj == 18; };
  Solve sv = dom.build();
  sv.maxit = 50;
  return sv;
}

inline Solve annulus_one_block() {
  Domain dom;
  dom.system = 3;
  dom.X = uniform(1.0, 2.0, 15);
  dom.Y = uniform(0.0, 2.0 * kPi, 42);
  dom.isplit = {0, 14};
  dom.jsplit = {0, 41};
  dom.exact = [](double r, double t) { return (r + 1.0 / r) * pfn::cos(t); };
  dom.electrode = [](int gi, int) { return gi == 0 || gi == 14; };
  Solve sv = dom.build();
  sv.patches = {1, sv.mx[0], 1, 2, 1, 1, sv.mx[0], sv.my[0], 2, 1};
  sv.npatch = 1;
  sv.maxit = 60;
  return sv;
}

inline Solve source_inside_30() {
  Solve sv = source_inside();
  sv.maxit = 30;
  return sv;
}

inline Solve cells_and_inner_electrode() {
  Domain dom;
  dom.X = stretched(0.0, 1.0, 75, 1.01);
  dom.Y = uniform(0.0, 0.9, 53);
  dom.isplit = {0, 74};
  dom.jsplit = {0, 52};
  dom.exact = [](double x, double y) { return x * y + 0.3 * x; };
  dom.cell_eps = [](double x, double y) { return x < 0.45 && y > 0.3 ? 2.5f : 1.0f; };
  dom.electrode = [](int gi, int gj) {
    return gi == 0 || gi == 74 || gj == 0 || gj == 52 || (gi >= 40 && gi <= 43 && gj == 20);
  };
  Solve sv = dom.build();
  sv.tolerance = 1e-6f;
  sv.maxit = 100;
  return sv;
}

// --- Systems whose coefficients take sines and cosines --------------------

// The surface of a sphere (theta, phi), stretched, per-cell permittivity,
// the low theta column a Neumann edge.
inline Solve sphere_surface_cells() {
  Domain dom;
  dom.system = 4;
  dom.X = stretched(0.2, 2.9, 57, 1.01);
  dom.Y = stretched(0.0, 1.0, 23, 1.03);
  dom.isplit = {0, 56};
  dom.jsplit = {0, 22};
  dom.exact = [](double t, double p) { return t * t - 0.5 * p + 0.25 * t * p; };
  dom.cell_eps = [](double t, double p) { return t + p < 2.5 ? 1.0f : 3.0f; };
  dom.electrode = [](int gi, int gj) { return gi == 56 || gj == 0 || gj == 22; };
  Solve sv = dom.build();
  sv.add_neumann(2, sv.my[0] - 1, 1, 1, 1);
  sv.maxit = 100;
  return sv;
}

// Axisymmetric spherical (r, theta), stretched, per-cell permittivity, the
// low theta row a Neumann edge.
inline Solve sphere_cells() {
  Domain dom;
  dom.system = 5;
  dom.X = stretched(1.0, 2.0, 23, 1.02);
  dom.Y = stretched(0.15, 3.0, 71, 1.01);
  dom.isplit = {0, 22};
  dom.jsplit = {0, 70};
  dom.exact = [](double r, double t) { return r * r - 0.5 * t + 0.25 * r * t; };
  dom.cell_eps = [](double r, double t) { return r + t < 2.5 ? 1.0f : 3.0f; };
  dom.electrode = [](int gi, int gj) { return gi == 0 || gi == 22 || gj == 70; };
  Solve sv = dom.build();
  sv.add_neumann(2, sv.mx[0] - 1, 1, 2, 1);
  sv.tolerance = 1e-6f;
  sv.maxit = 200;
  return sv;
}

// --- Blocks standing alone beside others ------------------------------------

// Three blocks side by side along x: the first two joined by a seam, the
// third standing alone, 41 lines high, so that its passes may read its
// coupling lines.  A quadratic potential on every block's edge.
inline Domain pair_and_lone(bool cells) {
  Domain dom;
  dom.X = stretched(0.0, 1.5, 70, 1.01);
  dom.Y = stretched(0.0, 0.8, 43, 0.99);
  dom.isplit = {0, 17, 37, 69};
  dom.jsplit = {0, 42};
  dom.exact = [](double x, double y) { return x * x - 0.5 * y * y + 0.2 * x * y; };
  dom.lap = [](double, double) { return 1.0; };
  dom.electrode = [](int gi, int gj) {
    return gi == 0 || gi == 37 || gi == 69 || gj == 0 || gj == 42;
  };
  if (cells) dom.cell_eps = [](double x, double y) { return x + 0.5 * y < 1.1 ? 1.0f : 2.5f; };
  return dom;
}
inline Solve lone_beside_seamed_pair(bool cells) {
  Solve sv = pair_and_lone(cells).build();
  sv.c(2, 3) = sv.c(3, 2) = 0;
  for (int k = 1; k <= 2; ++k)
    sv.ss(k, 2, 3) = sv.ss(k, 3, 2) = sv.se(k, 2, 3) = sv.se(k, 3, 2) = 0;
  sv.tolerance = 1e-7f;
  sv.maxit = 120;
  return sv;
}

// A polar annulus in one block closed on itself by a patch, beside a block
// standing alone further out; both meet the electrode circle r = 2.
inline Solve periodic_beside_lone() {
  Domain dom;
  dom.system = 3;
  dom.X = uniform(1.0, 3.0, 31);
  dom.Y = uniform(0.0, 2.0 * kPi, 38);
  dom.isplit = {0, 15, 30};
  dom.jsplit = {0, 37};
  dom.exact = [](double r, double t) { return (r + 1.0 / r) * pfn::cos(t) + 0.1 * r; };
  dom.electrode = [](int gi, int gj) {
    return gi == 0 || gi == 15 || gi == 30 || (gi > 15 && (gj == 0 || gj == 37));
  };
  Solve sv = dom.build();
  unjoin(sv);
  sv.patches = {1, sv.mx[0], 1, 2, 1, 1, sv.mx[0], sv.my[0], 2, 1};
  sv.npatch = 1;
  sv.maxit = 80;
  return sv;
}

// Twenty blocks no seam joins, five by four, of several sizes: blocks past
// the sixteenth stand alone as the first do.
inline Solve twenty_lone_blocks() {
  Domain dom;
  dom.X = stretched(0.0, 2.0, 101, 1.005);
  dom.Y = uniform(0.0, 1.6, 81);
  dom.isplit = {0, 19, 40, 58, 79, 100};
  dom.jsplit = {0, 27, 40, 53, 80};
  dom.exact = [](double x, double y) { return x * y - 0.25 * x * x; };
  dom.electrode = [](int gi, int gj) {
    for (int s : {0, 19, 40, 58, 79, 100})
      if (gi == s) return true;
    for (int s : {0, 27, 40, 53, 80})
      if (gj == s) return true;
    return false;
  };
  Solve sv = dom.build();
  unjoin(sv);
  sv.maxit = 40;
  return sv;
}

}  // namespace p2dtest
