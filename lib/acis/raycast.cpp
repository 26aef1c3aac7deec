// Grid-line ray casting for the voxelizer: ray2d for Cartesian rays and the
// radial and z rays of a cylindrical grid, ray2c for the theta rays (chords
// between neighbouring theta centres), set_start, nearest and
// edge_vertex_switch.
//
// Along a ray, the extended centre list e has n + 2 entries: the first centre
// reflected in the first boundary, the n centres, the last centre reflected
// in the last boundary.  Interval m (e[m] to e[m + 1]) holds boundary f[m];
// e[m + 1] is the centre of cell m, so material entered in interval a and
// left in interval b covers the centres of cells a to b - 1.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "lib/acis/reader.h"
#include "lib/acis/voxels.h"

using acis::SPAposition;
using acis::SPAresabs;
using acis::SPAunit_vector;

namespace {

// A ray axis of the grid: count, centres and boundaries.
struct Axis {
  int32_t n;
  const double* h;
  const double* f;
};

Axis axis_of(const Grid& g, Direction d) {
  switch (d) {
    case DIRX:
      return {g.nx, g.hx, g.fx};
    case DIRY:
      return {g.ny, g.hy, g.fy};
    default:
      return {g.nz, g.hz, g.fz};
  }
}

std::vector<double> extended_centres(const Axis& a) {
  std::vector<double> e(static_cast<std::size_t>(a.n) + 2);
  e[0] = 2.0 * a.f[0] - a.h[0];
  for (int32_t i = 0; i < a.n; ++i) e[static_cast<std::size_t>(i) + 1] = a.h[i];
  e[static_cast<std::size_t>(a.n) + 1] = 2.0 * a.f[a.n] - a.h[a.n - 1];
  return e;
}

double body_scale(acis::BODY* body) {
  const acis::TRANSFORM* t = body->transform();
  return t != nullptr ? t->transform().scaling() : 1.0;
}

// How a hit's entity acts on the ray: a face always switches, an edge or a
// vertex as edge_vertex_switch decides, anything else never.
enum class HitKind { face, edge_or_vertex, other };

HitKind kind_of(const char* type_name) {
  const char* t = type_name;
  if (std::strcmp(t, "tedge") == 0 || std::strcmp(t, "tvertex") == 0) ++t;
  if (std::strcmp(t, "face") == 0) return HitKind::face;
  if (std::strcmp(t, "edge") == 0 || std::strcmp(t, "vertex") == 0) return HitKind::edge_or_vertex;
  return HitKind::other;
}

// Classifies one hit, sending the edge/vertex note or the warning; returns
// whether it switches the ray's inside state.
bool switches(const acis::hit* h, bool inside, const SPAposition& at, const SPAunit_vector& dir,
              acis::BODY* body, int32_t idx, int32_t j, int32_t k, Direction d, bool& touch) {
  touch = false;
  const char* type = h->entity_hit != nullptr ? h->entity_hit->type_name() : "";
  const std::string where = std::to_string(idx) + " " + std::to_string(j) + " " +
                            std::to_string(k) + " " + std::to_string(static_cast<int>(d));
  switch (kind_of(type)) {
    case HitKind::face:
      return true;
    case HitKind::edge_or_vertex:
      ACIS_Reader::Message(std::string(type) + " hit type: " + where, 1);
      return edge_vertex_switch(type, inside, at, dir, body, h, touch);
    default:
      ACIS_Reader::Message(std::string("  Warning- hit type is ") + type + " - " + where, 0);
      return false;
  }
}

// Runs one ray test; null (after the failure is printed) when it fails.
// Memory running out is no miss: it throws std::bad_alloc, which ends the
// voxelizer's run with its failure status.  Hits farther than max_distance
// from the start may be left out.
acis::hit* cast(const SPAposition& start, const SPAunit_vector& dir, acis::BODY* body,
                double max_distance = std::numeric_limits<double>::infinity()) {
  acis::hit* hits = nullptr;
  const acis::outcome result =
      acis::api_raytest_body(start, dir, SPAresabs, 0, body, hits, max_distance);
  acis::check_memory(result);
  if (!handle_outcome(result)) return nullptr;
  return hits;
}

struct HitList {
  acis::hit* head;
  ~HitList() { acis::delete_hit_list(head); }
};

// A grid line whose offsets from the ray axis lie outside the part's box
// cannot meet the part: no ray test is spent on it.
constexpr double kBoxSlack = 1e3 * SPAresabs;
bool within(const acis::SPAinterval& r, double v) {
  return !r.empty() && v >= r.start_pt() - kBoxSlack && v <= r.end_pt() + kBoxSlack;
}

// Every chord of a circle of radius r lies between r * inner and r from the
// axis (inner the cosine of the widest chord's half angle).  A circle whose
// chords all keep away from the part's box in x and y cannot meet the part,
// so none of its chords is cast.
struct Annulus {
  double inner;
  bool meets(const acis::SPAbox& box, double r) const {
    const double xl = box.low().x() - kBoxSlack, xh = box.high().x() + kBoxSlack;
    const double yl = box.low().y() - kBoxSlack, yh = box.high().y() + kBoxSlack;
    if (!(xl <= xh) || !(yl <= yh)) return true;  // no usable box: cast as usual
    const double dx = std::fmax(std::fmax(xl, -xh), 0.0), dy = std::fmax(std::fmax(yl, -yh), 0.0);
    const double fx = std::fmax(std::fabs(xl), std::fabs(xh));
    const double fy = std::fmax(std::fabs(yl), std::fabs(yh));
    const double rr = std::fabs(r);
    return rr >= std::hypot(dx, dy) && rr * inner <= std::hypot(fx, fy);
  }
};

Annulus chord_reach(const Grid& g) {
  const int32_t ny = g.ny;
  double widest = 0.0;
  for (int32_t t = 0; t <= ny; ++t) {
    const double a0 = t == 0 ? 2.0 * g.fy[0] - g.hy[0] : g.hy[t - 1];
    const double a1 = t == ny ? 2.0 * g.fy[ny] - g.hy[ny - 1] : g.hy[t];
    widest = std::fmax(widest, std::fabs(a1 - a0) / 2);
  }
  return {widest < std::numbers::pi / 2 ? std::cos(widest) : 0.0};
}

}  // namespace

int32_t nearest(const double* a, int32_t n, double x) {
  if (x < a[0]) return -1;
  if (x > a[n - 1]) return -2;
  int32_t lo = 0, hi = n - 1;
  while (hi - 1 > lo) {
    const int32_t mid = (lo + hi) / 2;
    if (a[mid] > x)
      hi = mid;
    else if (x > a[mid])
      lo = mid;
    else
      return mid;
  }
  return lo;
}

bool edge_vertex_switch(const char* /*type*/, bool inside, const SPAposition& at,
                        const SPAunit_vector& dir, acis::BODY* body, const acis::hit* /*hit*/,
                        bool& touch) {
  if (std::ostream* dout = ACIS_Reader::dout()) *dout << "Found Non-face entity\n";
  auto containment = [&](const SPAposition& p) {
    acis::point_containment c = acis::point_unknown;
    const acis::outcome result = acis::api_point_in_body(p, body, c, true);
    acis::check_memory(result);
    if (!result.ok()) c = acis::point_unknown;
    return c;
  };
  const acis::point_containment c0 = containment(at);
  acis::point_containment c = c0;
  // Unknown answers do not count against the 20 probes, but at most
  // kUnknownLimit of them are spent before the hit is taken as not crossing.
  constexpr int kProbes = 20, kUnknownLimit = 200;
  int probes = 0, unknowns = 0;
  for (int s = 1;; ++s) {
    c = containment(at + dir * (s * SPAresabs));
    if (c == acis::point_unknown) {
      if (++unknowns >= kUnknownLimit) break;
      continue;
    }
    ++probes;
    const bool more = c0 == acis::point_boundary ? c == acis::point_boundary
                                                 : c == c0 || c == acis::point_boundary;
    if (!more || probes >= kProbes) break;
  }
  touch = false;
  if (inside) return c == acis::point_outside;
  if (c == acis::point_inside) return true;
  touch = true;
  return false;
}

namespace {

// set_start once the segment's end points (x0, y0) and (x1, y1) are known.
double place_segment(Direction dir, double x0, double y0, double x1, double y1, double margin,
                     const acis::SPAbox& box, SPAposition& start, SPAunit_vector& direction,
                     double& length, int32_t keep, std::ostream* dout) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len = std::sqrt(dx * dx + dy * dy);
  // A segment of no length (a circle of radius 0) or of no finite length has
  // no direction: a miss.
  if (!acis::SPAinterval(x0, x1).overlaps(box.x_range()) ||
      !acis::SPAinterval(y0, y1).overlaps(box.y_range()) || !(len > 0.0) || !std::isfinite(len)) {
    length = -1.0;
    return 0.0;
  }
  direction = SPAunit_vector(dx / len, dy / len, 0.0);
  length = len;
  if (dout != nullptr) {
    *dout << "dx,dy,length: " << dx << ' ' << dy << ' ' << len << '\n';
    *dout << "uv_x,uv_y: " << direction.x() << ' ' << direction.y() << '\n';
    *dout << "xo,yo,x1,y1: " << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1 << '\n';
  }
  if (keep != 0) {
    start.set_x(x0);
    start.set_y(y0);
    return 0.0;
  }
  const double ux = direction.x(), uy = direction.y();
  double best = 3.4028234663852886e38, bx = x0, by = y0;
  auto trace = [&](const char* label, double slope, double plane, double along, double d2) {
    if (dout != nullptr)
      *dout << label << slope << ' ' << plane << ' ' << along << ' ' << d2 << ' ' << bx << ' ' << by
            << '\n';
  };
  auto try_x_plane = [&](const char* label, double X) {
    const double slope = uy / ux;
    const double d2 = (slope * slope + 1.0) * (X - x0) * (X - x0);
    if (d2 < best) best = d2, bx = X, by = y0 + slope * (X - x0);
    trace(label, slope, X, X - x0, d2);
  };
  auto try_y_plane = [&](const char* label, double Y) {
    const double slope = ux / uy;
    const double d2 = (slope * slope + 1.0) * (Y - y0) * (Y - y0);
    if (d2 < best) best = d2, by = Y, bx = x0 + slope * (Y - y0);
    trace(label, slope, Y, Y - y0, d2);
  };
  if (ux > 0.01) try_x_plane("uv_x > 0.01: ", box.low().x() - margin);
  if (ux < -0.01) try_x_plane("uv_x < -0.01: ", box.high().x() + margin);
  if (uy > 0.01) try_y_plane("uv_y > 0.01: ", box.low().y() - margin);
  if (uy < -0.01) try_y_plane("uv_y < -0.01: ", box.high().y() + margin);
  start.set_x(bx);
  start.set_y(by);
  const double result = dir == DIRX ? bx * ux + by * uy : (bx - x0) * ux + (by - y0) * uy;
  if (dout != nullptr) *dout << "Final: " << bx << ' ' << by << ' ' << result << '\n';
  return result;
}

}  // namespace

double set_start(int32_t cs, Direction dir, const double ends[2], double fixed,
                 const void* /*unused*/, double margin, const acis::SPAbox& box, SPAposition& start,
                 SPAunit_vector& direction, double& length, int32_t keep) {
  if (cs != CYLINDRICAL) return 0.0;
  double x0, y0, x1, y1;
  if (dir == DIRX) {
    x0 = ends[0] * std::cos(fixed), y0 = ends[0] * std::sin(fixed);
    x1 = ends[1] * std::cos(fixed), y1 = ends[1] * std::sin(fixed);
  } else {
    x0 = fixed * std::cos(ends[0]), y0 = fixed * std::sin(ends[0]);
    x1 = fixed * std::cos(ends[1]), y1 = fixed * std::sin(ends[1]);
  }
  std::ostream* dout = ACIS_Reader::dout();
  if (dout != nullptr) {
    *dout << "set_start cyl: " << fixed << ' ' << ends[0] << ' ' << ends[1] << ' '
          << static_cast<int>(dir) << '\n';
    *dout << (dir == DIRX ? "r1,r0: " : "phi1,phi0: ") << ends[1] << ' ' << ends[0] << '\n';
  }
  return place_segment(dir, x0, y0, x1, y1, margin, box, start, direction, length, keep, dout);
}

int32_t ray2d(Votes& votes, const acis::SPAbox& box, acis::BODY* body, Direction dir, int32_t cs,
              const Grid& g) {
  if (dir == DIRY && cs != CARTESIAN) return ray2c(votes, box, body, dir, cs, g);
  const bool cyl = cs == CYLINDRICAL;
  const Axis a = axis_of(g, dir);
  const int32_t n = a.n;
  const double offset = 0.1 * (a.f[1] - a.f[0]);
  SPAposition start = box.low();
  start.set_coordinate(dir, start.coordinate(dir) - offset);
  double s0 = start.coordinate(dir);
  SPAunit_vector direction = acis::make_axis(dir);
  const double scale = body_scale(body);
  const std::vector<double> ext = extended_centres(a);
  std::vector<uint8_t> flag(static_cast<std::size_t>(n));
  std::ostream* dout = ACIS_Reader::dout();

  const int32_t nj = dir == DIRX ? g.ny : g.nx;
  const int32_t nk = dir == DIRZ ? g.ny : g.nz;
  for (int32_t j = 0; j < nj; ++j) {
    if (cyl && dir == DIRX) {
      const double ends[2] = {ext.front(), ext.back()};
      double length = 0.0;
      s0 = set_start(CYLINDRICAL, DIRX, ends, g.hy[j], nullptr, offset, box, start, direction,
                     length, 0);
      if (length < 0.0) continue;
      if (dout != nullptr) {
        *dout << "UV[j]: " << direction.x() << ' ' << direction.y() << ' ' << direction.z() << ' '
              << length << '\n';
        *dout << "START[j]: " << start.x() << ' ' << start.y() << ' ' << s0 << '\n';
      }
    }
    for (int32_t k = 0; k < nk; ++k) {
      if (!cyl) {
        const int other1 = dir == DIRX ? 1 : 0;
        const int other2 = dir == DIRZ ? 1 : 2;
        const double v1 = other1 == 0 ? g.hx[j] : g.hy[j];
        const double v2 = other2 == 1 ? g.hy[k] : g.hz[k];
        const acis::SPAinterval r1 = other1 == 0 ? box.x_range() : box.y_range();
        const acis::SPAinterval r2 = other2 == 1 ? box.y_range() : box.z_range();
        if (!within(r1, v1)) break;  // the whole line of j misses
        if (!within(r2, v2)) continue;
        start.set_coordinate(other1, v1);
        start.set_coordinate(other2, v2);
      } else if (dir == DIRX) {
        if (!within(box.z_range(), g.hz[k])) continue;
        start.set_z(g.hz[k]);
      } else {  // DIRZ: lines parallel to the axis at (r, theta)
        const double x = g.hx[j] * std::cos(g.hy[k]), y = g.hx[j] * std::sin(g.hy[k]);
        if (!within(box.x_range(), x) || !within(box.y_range(), y)) continue;
        start.set_x(x);
        start.set_y(y);
        if (dout != nullptr)
          *dout << "START[k]: " << start.x() << ' ' << start.y() << ' ' << start.z() << ' ' << s0
                << '\n';
      }
      if (dout != nullptr) *dout << static_cast<int>(dir) << ' ' << j << ' ' << k << " \n";
      HitList hits{cast(start, direction, body)};
      if (hits.head == nullptr) continue;

      // The flags are all clear between rays; a ray's flagged cells lie in
      // flo .. fhi, which its votes and the clearing after them visit.
      int32_t flo = n, fhi = -1;
      bool inside = false;
      int32_t iprev = -2;
      double pprev = 0.0;
      for (const acis::hit* h = hits.head; h != nullptr; h = h->next) {
        const double p = h->ray_param;
        const double pos = s0 + p * scale;
        int32_t idx = nearest(ext.data(), n + 2, pos);
        if (dout != nullptr)
          *dout << "return nearest: " << idx << ' ' << (idx >= 0 ? a.f[idx] : a.f[0]) << ' ' << pos
                << '\n';
        bool touch = false;
        const SPAposition at = start + direction * (p * scale);
        if (switches(h, inside, at, direction, body, idx, j, k, dir, touch)) {
          if (dout != nullptr) *dout << "Found face: " << (inside ? 1 : 0) << '\n';
          if (!inside) {
            inside = true;
          } else if (idx == -1) {
            inside = false;
          } else {
            int32_t e = idx == -2 ? n : idx;
            if (iprev == idx && idx >= 0) {
              const double mid = 0.5 * scale * (pprev + p) + s0;
              if (dout != nullptr) *dout << "iprev == iii " << iprev << ' ' << mid << '\n';
              if (a.f[idx] > mid) {
                if (iprev > 0) --iprev;
              } else if (idx < n) {
                e = idx + 1;
              }
              if (dout != nullptr) *dout << "iprev == iii: (new) " << iprev << ' ' << e << '\n';
              if (iprev < e && flag[static_cast<std::size_t>(iprev)] == 0)
                ThinObject::Add(dir, iprev, j, k);
            }
            const int32_t from = iprev < 0 ? 0 : iprev;
            if (dout != nullptr) *dout << "inside: " << from << ' ' << e - 1 << '\n';
            for (int32_t c = from; c < e; ++c) flag[static_cast<std::size_t>(c)] = 1;
            if (from < e) flo = std::min(flo, from), fhi = std::max(fhi, e - 1);
            inside = false;
          }
        } else if (touch) {
          if (idx > 0) {
            const int32_t c = a.f[idx] > pos ? idx - 1 : idx;
            if (c >= 0 && c < n && flag[static_cast<std::size_t>(c)] == 0) {
              flag[static_cast<std::size_t>(c)] = 1;
              flo = std::min(flo, c), fhi = std::max(fhi, c);
              ThinObject::Add(dir, c, j, k);
            }
          }
        } else {
          idx = iprev;
        }
        if (idx == -2) break;
        iprev = idx;
        pprev = p;
      }
      for (int32_t c = flo; c <= fhi; ++c) {
        if (flag[static_cast<std::size_t>(c)] == 0) continue;
        flag[static_cast<std::size_t>(c)] = 0;
        if (dir == DIRX)
          votes.add(c, j, k);
        else if (dir == DIRY)
          votes.add(j, c, k);
        else
          votes.add(j, k, c);
      }
    }
  }
  return 0;
}

int32_t ray2c(Votes& votes, const acis::SPAbox& box, acis::BODY* body, Direction dir, int32_t cs,
              const Grid& g) {
  if (dir != DIRY) {
    ACIS_Reader::Message(dir == DIRX ? "RAY2C should never be called for DIRX case !!"
                                     : "RAY2C not yet implemented for DIRZ case !!",
                         0);
    return 1;
  }
  std::ostream* dout = ACIS_Reader::dout();
  if (dout != nullptr) *dout << "RAY2C: " << static_cast<int>(dir) << ' ' << cs << '\n';
  const int32_t ny = g.ny;
  const double scale = body_scale(body);
  std::vector<uint8_t> flag(static_cast<std::size_t>(ny));
  SPAposition start = box.low();
  SPAunit_vector direction;
  const Annulus reach = chord_reach(g);
  // The chord ends' angles: the first centre reflected in the first
  // boundary, the centres, the last centre reflected in the last boundary.
  std::vector<double> ends_cos(static_cast<std::size_t>(ny) + 2), ends_sin(ends_cos.size());
  for (int32_t t = 0; t <= ny + 1; ++t) {
    const double a = t == 0    ? 2.0 * g.fy[0] - g.hy[0]
                     : t <= ny ? g.hy[t - 1]
                               : 2.0 * g.fy[ny] - g.hy[ny - 1];
    ends_cos[static_cast<std::size_t>(t)] = std::cos(a);
    ends_sin[static_cast<std::size_t>(t)] = std::sin(a);
  }
  // A circle's chords are the same at every height, and every circle's
  // chords end at the same angles.  Without a trace, each circle's chords
  // are placed once, from cosines and sines worked out once (the products
  // set_start forms, so the same values), and reused for every height.
  struct Chord {
    double s = 0.0, length = -1.0, x = 0.0, y = 0.0;
    SPAunit_vector direction;
  };
  std::vector<Chord> chords(static_cast<std::size_t>(ny) + 1);
  for (int32_t i = 0; i < g.nx; ++i) {
    const double r = g.hx[i];
    const double margin = 0.1 * r * (g.fy[1] - g.fy[0]);
    if (!reach.meets(box, r)) continue;
    bool placed = false;
    for (int32_t k = 0; k < g.nz; ++k) {
      if (!box.z_range().contains(g.hz[k])) continue;
      if (dout == nullptr && !placed) {
        for (int32_t t = 0; t <= ny; ++t) {
          const std::size_t u = static_cast<std::size_t>(t);
          Chord& c = chords[u];
          SPAposition first;
          c.s = place_segment(DIRY, r * ends_cos[u], r * ends_sin[u], r * ends_cos[u + 1],
                              r * ends_sin[u + 1], margin, box, first, c.direction, c.length, t,
                              nullptr);
          c.x = first.x(), c.y = first.y();
        }
        placed = true;
      }
      start.set_z(g.hz[k]);
      std::fill(flag.begin(), flag.end(), uint8_t{0});
      bool inside = false, inside_before = false;
      const acis::ENTITY* remembered = nullptr;
      for (int32_t t = 0; t <= ny; ++t) {
        if (t < ny) flag[static_cast<std::size_t>(t)] = 0;
        double length = 0.0, s = 0.0;
        if (dout != nullptr) {
          const double ends[2] = {t == 0 ? 2.0 * g.fy[0] - g.hy[0] : g.hy[t - 1],
                                  t == ny ? 2.0 * g.fy[ny] - g.hy[ny - 1] : g.hy[t]};
          s = set_start(CYLINDRICAL, DIRY, ends, r, nullptr, margin, box, start, direction, length,
                        t);
        } else {
          const Chord& c = chords[static_cast<std::size_t>(t)];
          length = c.length;
          if (length >= 0.0) {
            s = c.s;
            start.set_x(c.x);
            start.set_y(c.y);
            direction = c.direction;
          }
        }
        if (length < 0.0) continue;
        if (dout != nullptr) *dout << t << ' ' << i << ' ' << k << ' ' << inside_before << '\n';
        // Hits past the chord's end (pos > length + SPAresabs) are dropped.
        HitList hits{cast(start, direction, body, length + SPAresabs - s)};
        bool entered = false, maybe = false;
        double entry = 0.0;
        auto thin_candidate = [&](double mid) {
          if (dout != nullptr) *dout << "Is Thin: " << t << ' ' << mid << ' ' << length << '\n';
          if (mid < length / 2) {
            if (t > 0 && flag[static_cast<std::size_t>(t) - 1] == 0) {
              flag[static_cast<std::size_t>(t) - 1] = 1;
              ThinObject::Add(DIRY, t - 1, i, k);
            }
          } else if (t < ny) {
            maybe = true;
            if (dout != nullptr) *dout << "  maybe: " << t << '\n';
          }
        };
        for (const acis::hit* h = hits.head; h != nullptr; h = h->next) {
          const double p = h->ray_param;
          const double pos = s + p * scale;
          bool touch = false;
          const SPAposition at = start + direction * (p * scale);
          const bool sw = switches(h, inside, at, direction, body, t, i, k, dir, touch);
          if (dout != nullptr) *dout << "hit specs: " << t << ' ' << pos << '\n';
          if (pos <= -SPAresabs) {
            if (dout != nullptr) *dout << "Found low overlap: " << t << ' ' << pos << '\n';
            if (sw) inside = !inside;
            continue;
          }
          if (pos > length + SPAresabs) {
            if (dout != nullptr) *dout << "Found high overlap: " << t << ' ' << pos << '\n';
            break;
          }
          if (sw && std::fabs(pos) < SPAresabs && remembered != nullptr &&
              h->entity_hit == remembered) {
            inside = inside_before;  // the crossing at the previous chord's end, again
            continue;
          }
          if (sw) {
            remembered = std::fabs(pos - length) < SPAresabs ? h->entity_hit : nullptr;
            inside = !inside;
            if (inside) {
              entered = true;
              entry = p * scale;
            } else if (entered) {
              entered = false;
              thin_candidate((entry + p * scale) / 2 + s);
            }
          } else if (touch) {
            thin_candidate(pos);
          }
        }
        if (inside && t < ny) {
          flag[static_cast<std::size_t>(t)] = 1;
        } else if (maybe) {
          flag[static_cast<std::size_t>(t)] = 1;
          ThinObject::Add(DIRY, t, i, k);
          if (dout != nullptr) *dout << "SET: " << t << "  Thin after all\n";
        }
        inside_before = inside;
      }
      for (int32_t t = 0; t < ny; ++t)
        if (flag[static_cast<std::size_t>(t)] != 0) votes.add(i, t, k);
    }
  }
  return 0;
}
