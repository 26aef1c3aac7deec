// Primitive part builders.  The modeller makes its solids about the origin
// (frusta and tori along z); rotate_transf turns them toward a wanted axis
// and a translation puts them in place.  Every modeller call's outcome goes
// to handle_outcome; after a refusal the half-built body is deleted and no
// part is registered.
#include "lib/acis/builders.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "lib/acis/assembly.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

using namespace acis;

namespace {

// Owns a body under construction until it is registered.
struct Building {
  BODY* body = nullptr;
  bool ok = true;
  ~Building() {
    if (body != nullptr) delete_body(body);
  }
  // Records a step's outcome; later steps are skipped after a failure.
  bool step(const outcome& o) {
    if (ok && handle_outcome(o) == 0) ok = false;
    return ok;
  }
  bool move(const SPAtransf& t) { return ok && body != nullptr && step(api_apply_transf(body, t)); }
  int32_t finish(const char* name, const char* material) {
    if (!ok || body == nullptr) return 0;
    // The part owns the body, and the registry node the part once made: a
    // failed allocation on the way releases what is held.
    std::unique_ptr<Part> part(new Part(name, 0, 0, nullptr));
    part->set_body(body);
    body = nullptr;
    part->compute_box();
    new tevpart(part.get(), material);
    part.release();
    return tevpart::count();
  }
};

}  // namespace

SPAtransf rotate_transf(const SPAunit_vector& a, const SPAunit_vector& b) {
  const double c = std::fmax(-1.0, std::fmin(1.0, dot(a, b)));
  const double angle = std::acos(c);
  if (std::fabs(angle) > SPAresnor && angle < std::numbers::pi - SPAresabs)
    return acis::rotate_transf(angle, normalise(cross(a, b)));
  if (std::fabs(a.x()) < SPAresabs && std::fabs(a.y()) < SPAresabs)
    return a.z() * b.z() > 0 ? scale_transf(1.0) : acis::rotate_transf(std::numbers::pi, x_axis);
  const SPAtransf r = rotate_transf(a, z_axis);
  const SPAvector rb = SPAvector(b) * r;
  if (rb.z() > 0) return scale_transf(1.0);
  return acis::rotate_transf(std::numbers::pi, SPAvector(x_axis) * r.inverse());
}

int32_t sphere(double cx, double cy, double cz, double radius, const char* name,
               const char* material) {
  Building b;
  b.step(api_make_sphere(radius, b.body));
  b.move(translate_transf(SPAvector(cx, cy, cz)));
  return b.finish(name, material);
}

int32_t make_cylinder(double x0, double y0, double z0, double x1, double y1, double z1, double r0,
                      double r1, const char* name, const char* material) {
  const SPAvector axis(x1 - x0, y1 - y0, z1 - z0);
  const double h = axis.len();
  Building b;
  b.step(api_make_frustum(h, r0, r0, r1, b.body));
  b.move(translate_transf(SPAvector(0, 0, h / 2)));
  if (h > 0) b.move(rotate_transf(z_axis, normalise(axis)));
  b.move(translate_transf(SPAvector(x0, y0, z0)));
  return b.finish(name, material);
}

int32_t conformal(double xlo, double ylo, double zlo, double xhi, double yhi, double zhi,
                  const char* name, const char* material) {
  Building b;
  b.step(api_make_cuboid(xhi - xlo, yhi - ylo, zhi - zlo, b.body));
  b.move(translate_transf(SPAvector((xlo + xhi) / 2, (ylo + yhi) / 2, (zlo + zhi) / 2)));
  return b.finish(name, material);
}

int32_t box(const double v[12], const char* name, const char* material) {
  const SPAposition p1(v[0], v[1], v[2]), p2(v[3], v[4], v[5]), p3(v[6], v[7], v[8]),
      p4(v[9], v[10], v[11]);
  Building b;
  FACE* face = nullptr;
  if (b.step(api_make_plface(p1, p2, p3, face))) {
    FACE* faces[] = {face};
    if (!b.step(api_mk_by_faces(nullptr, 1, faces, b.body))) delete face;
  }
  if (b.ok) b.step(api_sw_face_vec(face, p4 - p1, 0.0, false, 2));
  ENTITY_LIST covers;
  if (b.ok) b.step(api_cover_sheet(b.body, nullptr, covers, false));
  return b.finish(name, material);
}

int32_t poly(int32_t axis, int32_t n, const double* u, const double* v, double lo, double hi,
             const char* name, const char* material) {
  if (axis < 1 || axis > 3) {
    ACIS_Reader::Message(
        "% POLY: Z-Axis flag must be 1,2,or 3; " + std::to_string(axis) + " passed", 0);
    return 0;
  }
  std::vector<SPAposition> pts;
  const int32_t count = n > 0 && u != nullptr && v != nullptr ? n : 0;
  for (int32_t i = 0; i <= count && count > 0; ++i) {
    const double a = u[i % count], c = v[i % count];
    pts.push_back(axis == 1   ? SPAposition(0, a, c)
                  : axis == 2 ? SPAposition(c, 0, a)
                              : SPAposition(a, c, 0));
  }
  Building b;
  b.step(api_make_wire(nullptr, static_cast<int>(pts.size()), pts.data(), b.body));
  ENTITY_LIST faces;
  if (b.ok) b.step(api_cover_wires(b.body, nullptr, faces));
  if (b.ok)
    b.step(api_sw_face_norm(static_cast<FACE*>(faces[0]), std::fabs(hi - lo), 0.0, false, 2));
  ENTITY_LIST covers;
  if (b.ok) b.step(api_cover_sheet(b.body, nullptr, covers, false));
  // The sweep follows the covered face's normal, which the vertex order
  // decides; the prism is moved so that it spans min(lo, hi) to max(lo, hi)
  // whichever way it went.
  if (b.ok) {
    const int ax = axis - 1;
    const double low_end = get_box(b.body).low().coordinate(ax);
    SPAvector shift;
    shift.set_component(ax, std::fmin(lo, hi) - low_end);
    b.move(translate_transf(shift));
  }
  return b.finish(name, material);
}

int32_t torus(double cx, double cy, double cz, double ax, double ay, double az, double major,
              double minor, double angle, const char* name, const char* material) {
  Building b;
  b.step(api_make_torus(major, minor, b.body));
  if (b.ok && std::fabs(angle) < 2 * std::numbers::pi) {
    Building wedge;
    FACE* face = nullptr;
    const double R = major, r = minor;
    if (wedge.step(api_make_plface(SPAposition(0, 0, -2 * r), SPAposition(0, 0, 2 * r),
                                   SPAposition(R + 2 * r, 0, -2 * r), face))) {
      FACE* faces[] = {face};
      if (!wedge.step(api_mk_by_faces(nullptr, 1, faces, wedge.body))) delete face;
    }
    if (wedge.ok)
      wedge.step(api_sw_face_axis(face, SPAposition(0, 0, 0), z_axis, angle - 2 * std::numbers::pi,
                                  0.0, false, 2));
    ENTITY_LIST covers;
    if (wedge.ok) wedge.step(api_cover_sheet(wedge.body, nullptr, covers, false));
    if (wedge.ok && b.step(api_subtract(wedge.body, b.body)))
      wedge.body = nullptr;  // the tool is consumed
    else if (!wedge.ok)
      b.ok = false;
  }
  const SPAvector axis(ax, ay, az);
  if (axis.len() > 0) b.move(rotate_transf(z_axis, normalise(axis)));
  b.move(translate_transf(SPAvector(cx, cy, cz)));
  return b.finish(name, material);
}
