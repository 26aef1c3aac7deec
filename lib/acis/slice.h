// Plane slicing: one registered part cut by an unbounded plane, as
// polylines in world coordinates.  Straight pieces give their end points;
// curved ones are halved until the two half-chords of every piece turn by
// at most angle_incr (4 degrees).
#pragma once

#include <cstdint>

#include "platform/acis/acis.h"

extern const double angle_incr;

// Cuts part number part (1-based) with the plane through (px, py, pz) with
// normal (nx, ny, nz).  Result: the number of polylines n (0 when the plane
// misses the body; the holders stay null), -4 for a part number no
// registered part has, -1 for a normal of zero length (or not finite) or a
// point that is not finite.  On n > 0, *ends
// receives n + 1 ints (polyline l is points ends[l] .. ends[l + 1] - 1) and
// *x, *y, *z ends[n] doubles each; release them with free().  Memory
// running out (in a modeller call too) throws std::bad_alloc, with the
// holders null and nothing left allocated.
int32_t slice(int32_t part, double px, double py, double pz, double nx, double ny, double nz,
              int32_t** ends, double** x, double** y, double** z);

// Adds to count the points save_curve_points stores for the same range.
void count_curve_points(const acis::curve& c, int32_t& count, double t0, double t1);
// Stores the sample points strictly between t0 and t1, in order from t0.
void save_curve_points(const acis::curve& c, int32_t& index, double t0, double t1, double* x,
                       double* y, double* z);
