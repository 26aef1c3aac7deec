// The difference coefficients of one free point and the Neumann factors of
// one segment, as the set-up forms them.  The problem check forms them too,
// before anything is written, so that a grid whose coefficients are not
// finite (a half cell that rounds to nothing in single precision) is refused
// rather than iterated into NaN.
#pragma once

#include <cstdint>

#include "lib/p2d/solver.h"
#include "p2d.h"

namespace p2d {

// The status with which the coefficient step refuses a free point of
// column x, and one of row y, of a system in 1..6 (0: it passes).  A point
// is refused when its column or its row is, the column looked at first.
inline int32_t singular_column(int32_t system, float x) {
  switch (system) {
    case 3:
      return x == 0.0f ? P2D_R_ZERO_POLAR : 0;
    case 4:
      return (x == 0.0f || x == kPiSingle) ? P2D_SIN_ZERO : 0;
    case 5:
    case 6:
      return x == 0.0f ? P2D_R_ZERO_SPHERE : 0;
    default:
      return 0;
  }
}
inline int32_t singular_row(int32_t system, float y) {
  return system == 5 && (y == 0.0f || y == kPiSingle) ? P2D_SIN_ZERO : 0;
}

// Coefficients of free point (i, j) of a block: the neighbour weights at
// i+1, i-1, j+1, j-1, and with one permittivity per cell the point's
// effective permittivity (otherwise 0).  dx, dy, x, y start at the block's
// line 0; eps is the uniform permittivity (eps[0]) or, per cell, the block's
// own permittivities with rows of `row` points.
struct PointCoefficients {
  double qa1, qc1, qa2, qc2, effective;
};
PointCoefficients point_coefficients(int32_t system, bool per_cell, const float* dx,
                                     const float* dy, const float* eps, int32_t row, const float* x,
                                     const float* y, int32_t i, int32_t j);

// Scale factors a Neumann segment on line l applies: f to the normal pair,
// g to the second-direction pair (1 unless a column of systems 3 to 6).
// column: a line of constant i; low: the segment's low edge.  h and c are
// the spacing and coordinate arrays of the segment's normal direction.
struct NeumannFactors {
  double f, g;
};
NeumannFactors neumann_factors(int32_t system, bool column, bool low, const float* h,
                               const float* c, int32_t l);

}  // namespace p2d
