// Primitive part builders: each makes a solid, places it in world space,
// wraps it in a new Part named name and registers it with its material.
// Each returns the registry's count after the registration (the new part's
// number), or 0 when the modeller refused a step: the failure is printed
// ("ERROR: <text>") and nothing is registered.
#pragma once

#include <cstdint>

#include "platform/acis/acis.h"

int32_t sphere(double cx, double cy, double cz, double radius, const char* name,
               const char* material);
// Frustum from base centre p0 (radius r0) to top centre p1 (radius r1).
int32_t make_cylinder(double x0, double y0, double z0, double x1, double y1, double z1, double r0,
                      double r1, const char* name, const char* material);
// The axis-aligned box with the two opposite corners.
int32_t conformal(double xlo, double ylo, double zlo, double xhi, double yhi, double zhi,
                  const char* name, const char* material);
// Parallelepiped: corner P1 = v[0..2], base edges to P2 = v[3..5] and
// P3 = v[6..8], side edge to P4 = v[9..11].
int32_t box(const double v[12], const char* name, const char* material);
// Prism: the polygon (u[i], v[i]) on the two axes after axis (1 x, 2 y,
// 3 z, cyclic) extruded along axis from min(lo, hi) to max(lo, hi).  An
// axis other than 1, 2, 3: "% POLY: Z-Axis flag must be 1,2,or 3; <axis>
// passed" at error level, 0.
int32_t poly(int32_t axis, int32_t n, const double* u, const double* v, double lo, double hi,
             const char* name, const char* material);
// Torus (or, with |angle| < 2 pi, a section of angle) about the axis through
// the centre.
int32_t torus(double cx, double cy, double cz, double ax, double ay, double az, double major,
              double minor, double angle, const char* name, const char* material);
// The rotation taking unit vector a onto unit vector b.
acis::SPAtransf rotate_transf(const acis::SPAunit_vector& a, const acis::SPAunit_vector& b);
