// Questions put to bodies: boxes, ray tests and point containment.
//
// Ray tests start from the kernel's raw line-face intersections (one
// intersector per face, loaded once per body and asked only when the ray can
// meet the face) and clean them: raw hits closer than the ray radius along
// the ray form one crossing; a crossing within the ray radius of a vertex or
// an edge (other than a seam or a degenerate pole edge) names that vertex or
// edge once, whichever faces reported it; other crossings name their face,
// once per face; a face touched only tangentially is dropped.
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <algorithm>
#include <cmath>
#include <gp.hxx>
#include <gp_Lin.hxx>

#include "platform/acis/api.h"
#include "platform/acis/occt.h"

namespace acis {

using detail::from_gp;
using detail::shape_box;
using detail::to_gp;

// ---- boxes -------------------------------------------------------------------
namespace {

SPAbox placed_box(const TopoDS_Shape& local, const SPAtransf* t) {
  if (local.IsNull()) return SPAbox();
  if (t == nullptr || t->identity()) return shape_box(local);
  if (t->is_rigid()) return shape_box(local.Moved(TopLoc_Location(detail::to_trsf(*t))));
  // A general transform: the box of the moved corners of the local box.
  const SPAbox b = shape_box(local);
  if (b.empty()) return b;
  SPAbox out;
  for (int i = 0; i < 8; ++i) {
    const SPAposition c((i & 1) ? b.high().x() : b.low().x(), (i & 2) ? b.high().y() : b.low().y(),
                        (i & 4) ? b.high().z() : b.low().z());
    const SPAposition m = c * *t;
    out |= SPAbox(m, m);
  }
  return out;
}

}  // namespace

SPAbox get_body_box(const BODY* body, const SPAtransf* t, bool /*tight*/) {
  return body != nullptr ? placed_box(body->data().local, t) : SPAbox();
}

SPAbox get_shell_box(const SHELL* shell, const SPAtransf* t, bool /*tight*/,
                     SPAbox* untransformed) {
  const TopoDS_Shape s = detail::part_local_shape(shell);
  if (untransformed != nullptr) *untransformed = placed_box(s, nullptr);
  return placed_box(s, t);
}

SPAbox get_face_box(const FACE* face, const SPAtransf* t, bool /*tight*/, SPAbox* untransformed) {
  const TopoDS_Shape s = detail::part_local_shape(face);
  if (untransformed != nullptr) *untransformed = placed_box(s, nullptr);
  return placed_box(s, t);
}

outcome api_get_entity_box(const ENTITY_LIST& list, WCS* wcs, SPAposition& low, SPAposition& high,
                           bool /*tight*/) {
  if (wcs != nullptr) return outcome(kUnsupported);
  SPAbox all;
  const outcome result = api_block([&] {
    for (int i = 0; i < list.count(); ++i) {
      ENTITY* e = list[i];
      if (auto* b = dynamic_cast<BODY*>(e)) {
        b->data().build_world();
        all |= shape_box(b->data().world);
      } else if (auto* p = dynamic_cast<TOPOLOGY*>(e)) {
        all |= shape_box(detail::part_world_shape(p));
      }
    }
  });
  if (!result.ok()) return result;
  if (all.empty()) return outcome(kNullEntity);
  low = all.low();
  high = all.high();
  return outcome();
}

namespace {

void load_solids(detail::BodyData& d) {
  if (d.solids_loaded) return;
  for (TopExp_Explorer s(d.world, TopAbs_SOLID); s.More(); s.Next()) {
    detail::SolidTester t;
    t.classifier = std::make_unique<BRepClass3d_SolidClassifier>(s.Current());
    BRepBndLib::AddOptimal(s.Current(), t.box, false, false);
    t.box.Enlarge(SPAresabs);
    d.solids.push_back(std::move(t));
  }
  for (TopExp_Explorer f(d.world, TopAbs_FACE, TopAbs_SOLID); f.More(); f.Next())
    d.sheet_faces.push_back(f.Current());
  d.solids_loaded = true;
}

// Containment of p in the world shape (whose caches are built).
point_containment classify(detail::BodyData& d, const gp_Pnt& p, bool use_boxes) {
  load_solids(d);
  bool boundary = false, unknown = false;
  for (auto& t : d.solids) {
    if (use_boxes && t.box.IsOut(p)) continue;
    t.classifier->Perform(p, SPAresabs);
    switch (t.classifier->State()) {
      case TopAbs_IN:
        return point_inside;
      case TopAbs_ON:
        boundary = true;
        break;
      case TopAbs_OUT:
        break;
      default:
        unknown = true;
        break;
    }
  }
  if (!boundary && !d.sheet_faces.empty()) {
    const TopoDS_Vertex v = BRepBuilderAPI_MakeVertex(p).Vertex();
    for (const auto& f : d.sheet_faces) {
      BRepExtrema_DistShapeShape dist(v, f);
      if (dist.IsDone() && dist.Value() <= SPAresabs) {
        boundary = true;
        break;
      }
    }
  }
  return boundary ? point_boundary : unknown ? point_unknown : point_outside;
}

}  // namespace

// ---- ray tests -------------------------------------------------------------------
void delete_hit_list(hit* list) {
  while (list != nullptr) {
    hit* next = list->next;
    delete list;
    list = next;
  }
}

namespace {

struct RawHit {
  double w;
  TopoDS_Face face;
  TopAbs_State state;
  IntCurveSurface_TransitionOnCurve transition;
  gp_Pnt point;
};

bool finite(const SPAposition& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Distance from c to the segment a-b.
double segment_distance(const gp_XYZ& a, const gp_XYZ& b, const gp_XYZ& c) {
  const gp_XYZ ab = b - a;
  const double len2 = ab.SquareModulus();
  const double t = len2 > 0.0 ? std::clamp((c - a).Dot(ab) / len2, 0.0, 1.0) : 0.0;
  return (a + ab * t - c).Modulus();
}

// True when the segment a-b cannot come within tol of the face's surface.
// A plane: both ends lie on one side of it.  A sphere or a cylinder: the
// segment stays inside it (both ends inside; the solid is convex) or keeps
// farther than tol from it.  A cone: g(p) = (distance from the axis) - (the
// cone's radius at p's place along the axis) is 0 on the cone's sheet that
// bounds the face and changes by at most 1 / cos(half angle) per unit of
// distance; the segment stays inside the solid cone g <= 0 (convex) or, by
// the bound from its middle, keeps away from the sheet.
bool segment_misses(const detail::BodyData::FaceRay& r, const gp_Pnt& a, const gp_Pnt& b,
                    double tol) {
  using Surface = detail::BodyData::FaceRay::Surface;
  const gp_XYZ c = r.axis.Location().XYZ();
  const gp_XYZ dir = r.axis.Direction().XYZ();
  gp_XYZ pa = a.XYZ() - c, pb = b.XYZ() - c;
  switch (r.surface) {
    case Surface::other:
      return false;
    case Surface::plane: {
      const double da = pa.Dot(dir), db = pb.Dot(dir);
      return (da > tol && db > tol) || (da < -tol && db < -tol);
    }
    case Surface::cone: {
      auto g = [&](const gp_XYZ& p) {
        const double along = p.Dot(dir);
        return (p - dir * along).Modulus() - (r.radius + along * r.slope);
      };
      if (g(pa) * r.cos_angle < -tol && g(pb) * r.cos_angle < -tol) return true;
      const double half = 0.5 * (pb - pa).Modulus();
      return std::fabs(g(0.5 * (pa + pb))) * r.cos_angle - half > tol;
    }
    case Surface::cylinder:  // distances from the axis: drop the axial part
      pa -= dir * pa.Dot(dir);
      pb -= dir * pb.Dot(dir);
      break;
    case Surface::sphere:
      break;
  }
  const double inner = r.radius - tol;
  if (pa.Modulus() < inner && pb.Modulus() < inner) return true;
  return segment_distance(pa, pb, gp_XYZ(0, 0, 0)) > r.radius + tol;
}

void load_ancestors(detail::BodyData& d) {
  if (d.ancestors_loaded) return;
  TopExp::MapShapesAndAncestors(d.world, TopAbs_EDGE, TopAbs_FACE, d.edge_faces);
  TopExp::MapShapesAndAncestors(d.world, TopAbs_VERTEX, TopAbs_EDGE, d.vertex_edges);
  d.ancestors_loaded = true;
}

// An edge that bounds material: not a pole and not the seam of a closed
// surface (whose crossing is a plain face crossing).
bool real_edge(detail::BodyData& d, const TopoDS_Edge& e) {
  if (BRep_Tool::Degenerated(e)) return false;
  const int i = d.edge_faces.FindIndex(e);
  if (i == 0) return true;
  for (const TopoDS_Shape& f : d.edge_faces(i))
    if (BRep_Tool::IsClosed(e, TopoDS::Face(f))) return false;
  return true;
}

bool vertex_on_real_edge(detail::BodyData& d, const TopoDS_Vertex& v) {
  const int i = d.vertex_edges.FindIndex(v);
  if (i == 0) return false;
  for (const TopoDS_Shape& e : d.vertex_edges(i))
    if (real_edge(d, TopoDS::Edge(e))) return true;
  return false;
}

// The vertex or edge of the faces that lies within tol of p, vertices first.
TopoDS_Shape boundary_entity(detail::BodyData& d, const std::vector<TopoDS_Face>& faces,
                             const gp_Pnt& p, double tol) {
  load_ancestors(d);
  TopoDS_Shape best;
  double best_dist = Precision::Infinite();
  for (const auto& f : faces) {
    for (TopExp_Explorer x(f, TopAbs_VERTEX); x.More(); x.Next()) {
      const TopoDS_Vertex v = TopoDS::Vertex(x.Current());
      const double dist = p.Distance(BRep_Tool::Pnt(v));
      if (dist <= std::fmax(tol, BRep_Tool::Tolerance(v)) && dist < best_dist &&
          vertex_on_real_edge(d, v)) {
        best = v;
        best_dist = dist;
      }
    }
  }
  if (!best.IsNull()) return best;
  ShapeAnalysis_Curve projector;
  for (const auto& f : faces) {
    for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
      const TopoDS_Edge e = TopoDS::Edge(x.Current());
      if (!real_edge(d, e)) continue;
      const double etol = std::fmax(tol, BRep_Tool::Tolerance(e));
      Bnd_Box eb;
      BRepBndLib::Add(e, eb);
      eb.Enlarge(etol);
      if (eb.IsOut(p)) continue;
      gp_Pnt proj;
      double param = 0.0;
      const double dist = projector.Project(BRepAdaptor_Curve(e), p, etol, proj, param);
      if (dist <= etol && dist < best_dist) {
        best = e;
        best_dist = dist;
      }
    }
  }
  return best;
}

}  // namespace

outcome api_raytest_body(const SPAposition& ray_point, const SPAunit_vector& ray_direction,
                         double ray_radius, int hits_wanted, BODY* body, hit*& hits,
                         double max_distance) {
  hits = nullptr;
  if (body == nullptr) return outcome(kNullEntity);
  if (!(ray_direction.len() > 0.5)) return outcome(kZeroDirection);
  // The kernel's classifiers do not come back from infinite coordinates.
  if (!finite(ray_point) || !std::isfinite(ray_direction.len())) return outcome(kNotFinite);
  hit* head = nullptr;
  const outcome result = api_block([&] {
    detail::BodyData& d = body->data();
    d.build_world();
    if (d.world.IsNull()) return;
    const double tol =
        std::fmax(std::isfinite(ray_radius) ? ray_radius : 0.0, Precision::Confusion());
    const double slack = std::fmax(tol, 10 * SPAresabs);
    if (!d.rays_loaded) {
      for (TopExp_Explorer f(d.world, TopAbs_FACE); f.More(); f.Next()) {
        detail::BodyData::FaceRay r;
        r.intersector =
            std::make_unique<IntCurvesFace_Intersector>(TopoDS::Face(f.Current()), SPAresabs);
        BRepBndLib::Add(f.Current(), r.box, false);
        r.box.Enlarge(slack);
        const BRepAdaptor_Surface surface(TopoDS::Face(f.Current()));
        using Surface = detail::BodyData::FaceRay::Surface;
        if (surface.GetType() == GeomAbs_Plane) {
          r.surface = Surface::plane;
          r.axis = surface.Plane().Axis();
        } else if (surface.GetType() == GeomAbs_Sphere) {
          r.surface = Surface::sphere;
          r.axis = gp_Ax1(surface.Sphere().Location(), gp::DZ());
          r.radius = surface.Sphere().Radius();
        } else if (surface.GetType() == GeomAbs_Cylinder) {
          r.surface = Surface::cylinder;
          r.axis = surface.Cylinder().Axis();
          r.radius = surface.Cylinder().Radius();
        } else if (surface.GetType() == GeomAbs_Cone) {
          r.surface = Surface::cone;
          r.axis = surface.Cone().Axis();
          r.radius = surface.Cone().RefRadius();
          r.slope = std::tan(surface.Cone().SemiAngle());
          r.cos_angle = std::cos(surface.Cone().SemiAngle());
        }
        d.face_rays.push_back(std::move(r));
      }
      BRepBndLib::Add(d.world, d.ray_box, false);
      d.ray_box.Enlarge(slack);
      d.rays_loaded = true;
    }
    const gp_Lin line(to_gp(ray_point),
                      gp_Dir(ray_direction.x(), ray_direction.y(), ray_direction.z()));
    // Raw hits a little past max_distance still join the crossings that end
    // within it.
    const double reach = std::isnan(max_distance) || max_distance >= Precision::Infinite()
                             ? Precision::Infinite()
                             : max_distance + 10 * tol;
    // A bounded ray also passes over the faces whose box its segment misses
    // and those whose surface it cannot reach.  Boxes are compared first:
    // that is the cheapest test, and most short rays fail it.
    Bnd_Box segment;
    const gp_Pnt seg_a = line.Location().Translated(gp_Vec(line.Direction()) * -tol);
    const gp_Pnt seg_b = line.Location().Translated(gp_Vec(line.Direction()) * reach);
    if (reach < Precision::Infinite()) {
      segment.Add(seg_a);
      segment.Add(seg_b);
      segment.Enlarge(tol);
    }
    const bool bounded = !segment.IsVoid();
    // A ray that misses the body's box meets none of its faces.
    if ((bounded && d.ray_box.IsOut(segment)) || d.ray_box.IsOut(line)) return;
    load_solids(d);
    std::vector<RawHit> raw;
    for (auto& r : d.face_rays) {
      if ((bounded && r.box.IsOut(segment)) || r.box.IsOut(line)) continue;
      if (bounded && segment_misses(r, seg_a, seg_b, slack)) continue;
      IntCurvesFace_Intersector& x = *r.intersector;
      x.Perform(line, -tol, reach);
      if (!x.IsDone()) sys_error(kKernelFailure);
      for (int i = 1; i <= x.NbPnt(); ++i)
        raw.push_back({x.WParameter(i), x.Face(), x.State(i), x.Transition(i), x.Pnt(i)});
    }
    std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) { return a.w < b.w; });

    const double scale =
        body->transform() != nullptr ? body->transform()->transform().scaling() : 1.0;
    hit* tail = nullptr;
    int count = 0;
    auto emit = [&](const TopoDS_Shape& s, double w, hit_type type) {
      const TopAbs_ShapeEnum kind = s.ShapeType();
      const detail::Role role = kind == TopAbs_FACE   ? detail::kFace
                                : kind == TopAbs_EDGE ? detail::kEdge
                                                      : detail::kVertex;
      ENTITY* e = d.part(detail::make_key(d.index_of(s), role));
      if (e == nullptr) return;
      hit* h = new hit;
      h->entity_hit = e;
      h->ray_param = std::fmax(w, 0.0) / scale;
      h->type_of_hit = type;
      (tail != nullptr ? tail->next : head) = h;
      tail = h;
      ++count;
    };

    for (std::size_t i = 0; i < raw.size();) {
      std::size_t j = i + 1;
      while (j < raw.size() && raw[j].w - raw[j - 1].w <= tol) ++j;
      // Hits i .. j-1 form one crossing.
      std::vector<TopoDS_Face> faces;
      bool on_boundary = false, crossing = false;
      for (std::size_t k = i; k < j; ++k) {
        if (std::none_of(faces.begin(), faces.end(),
                         [&](const TopoDS_Face& f) { return f.IsSame(raw[k].face); }))
          faces.push_back(raw[k].face);
        on_boundary |= raw[k].state == TopAbs_ON;
        crossing |= raw[k].transition != IntCurveSurface_Tangent;
      }
      const double w = raw[i].w;
      if (hits_wanted > 0 && count >= hits_wanted) break;
      TopoDS_Shape edge_or_vertex;
      if (on_boundary || faces.size() > 1)
        edge_or_vertex = boundary_entity(d, faces, raw[i].point, tol);
      if (!edge_or_vertex.IsNull()) {
        emit(edge_or_vertex, w, hit_unknown);
        i = j;
        continue;
      }
      // The kernel's transition is unreliable where the surface normal
      // degenerates (poles) or on a seam: a solid's own containment just
      // before and after the hit settles whether the ray crosses there.
      if ((on_boundary || !crossing) && !d.solids.empty()) {
        const gp_Vec step = gp_Vec(line.Direction()) * std::fmax(10.0 * tol, 1e-5);
        const point_containment before = classify(d, raw[i].point.Translated(-step), true);
        const point_containment after = classify(d, raw[i].point.Translated(step), true);
        crossing = (before == point_inside) != (after == point_inside);
      }
      if (crossing)
        for (const auto& f : faces) emit(f, w, hit_thru);
      i = j;
    }
    if (hits_wanted > 0) {
      // emit may overshoot by the faces of one coincident crossing.
      hit* h = head;
      for (int k = 1; h != nullptr && k < hits_wanted; ++k) h = h->next;
      if (h != nullptr) {
        delete_hit_list(h->next);
        h->next = nullptr;
      }
    }
  });
  if (!result.ok()) {
    delete_hit_list(head);
    return result;
  }
  hits = head;
  return result;
}

// ---- containment -------------------------------------------------------------------
outcome api_point_in_body(const SPAposition& point, BODY* body, point_containment& answer,
                          bool use_boxes) {
  if (body == nullptr) return outcome(kNullEntity);
  if (!finite(point)) return outcome(kNotFinite);
  point_containment found = point_outside;
  const outcome result = api_block([&] {
    detail::BodyData& d = body->data();
    d.build_world();
    if (d.world.IsNull()) return;
    found = classify(d, to_gp(point), use_boxes);
  });
  if (result.ok()) answer = found;
  return result;
}

}  // namespace acis
