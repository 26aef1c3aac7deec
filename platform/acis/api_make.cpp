// Making and changing bodies: primitives, faces, wires, sweeps, covers,
// booleans, copies and transforms.
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Solid.hxx>
#include <cmath>
#include <numbers>

#include "platform/acis/api.h"
#include "platform/acis/occt.h"

namespace acis {

using detail::from_gp;
using detail::new_body;
using detail::to_gp;

namespace {

// NaN and infinities fail the finiteness test, so a dimension of zero, below zero, NaN or infinite
// is refused.
bool positive(double v) {
  return std::isfinite(v) && v > 0.0;
}

// The face to sweep, in its body's local coordinates.
TopoDS_Face local_face(FACE* face) {
  // Failures here go through sys_error; every caller runs this inside api_block, which turns them
  // into the outcome.
  if (face == nullptr) sys_error(kNullEntity);
  if (face->body() == nullptr) sys_error(kNotInBody);
  // The shape is in the body's local coordinates, before its transform, so sweep paths and axes
  // must be brought into the same frame with to_local.
  const TopoDS_Shape s = detail::part_local_shape(face);
  if (s.IsNull() || s.ShapeType() != TopAbs_FACE) sys_error(kNotInBody);
  return TopoDS::Face(s);
}

// A world-space vector in the body's local coordinates.
gp_Vec to_local(const BODY* body, const SPAvector& v) {
  gp_Vec g = to_gp(v);
  // The inverted transform maps world to local; a gp_Vec ignores translation, so only the rotation
  // acts: for a body turned +90° about z, world (1,0,0) becomes local (0,-1,0).
  if (body->transform() != nullptr) g.Transform(body->data().trsf().Inverted());
  return g;
}

gp_Pnt to_local(const BODY* body, const SPAposition& p) {
  gp_Pnt g = to_gp(p);
  // Unlike the vector form, a point also takes the inverse translation.
  if (body->transform() != nullptr) g.Transform(body->data().trsf().Inverted());
  return g;
}

// A closed shell of the faces as a correctly oriented solid, or null.
TopoDS_Shape solid_from_faces(const std::vector<TopoDS_Shape>& faces) {
  // Faces whose edges lie within SPAresabs of each other are joined along them.
  BRepBuilderAPI_Sewing sew(SPAresabs);
  for (const auto& f : faces) sew.Add(f);
  sew.Perform();
  const TopoDS_Shape sewn = sew.SewedShape();
  TopExp_Explorer shells(sewn, TopAbs_SHELL);
  if (!shells.More()) return {};
  const TopoDS_Shell shell = TopoDS::Shell(shells.Current());
  shells.Next();
  // Only a single closed shell becomes a solid; no shell, a second shell or an open shell gives
  // the null shape.
  if (shells.More() || !BRep_Tool::IsClosed(shell)) return {};
  BRepBuilderAPI_MakeSolid make(shell);
  if (!make.IsDone()) return {};
  TopoDS_Solid solid = make.Solid();
  // Sewing may leave the shell facing inward; this turns it so the material lies inside.
  BRepLib::OrientClosedSolid(solid);
  return solid;
}

}  // namespace

// ---- primitives ----------------------------------------------------------------
outcome api_make_sphere(double radius, BODY*& body) {
  // Checking before api_block means nothing is built and body is left alone on a bad radius.
  if (!positive(radius)) return outcome(kBadDimension);
  return api_block([&] { body = new_body(BRepPrimAPI_MakeSphere(radius).Shape()); });
}

outcome api_make_frustum(double height, double r1, double r2, double top, BODY*& body) {
  // The negated comparisons also refuse NaN; one of r1 and top may be 0, but not both.
  if (!positive(height) || !(r1 >= 0.0) || !(top >= 0.0) || !std::isfinite(r1) ||
      !std::isfinite(top) || (r1 == 0.0 && top == 0.0))
    return outcome(kBadDimension);
  if (r2 != r1) return outcome(kUnsupported);  // elliptical bases
  return api_block([&] {
    // Placing the base at -height/2 centres the frustum: height 4 runs from z = -2 to z = 2.
    const gp_Ax2 axis(gp_Pnt(0, 0, -height / 2), gp_Dir(0, 0, 1));
    // The kernel's cone maker refuses equal radii: those are cylinders.
    const TopoDS_Shape s = r1 == top ? BRepPrimAPI_MakeCylinder(axis, r1, height).Shape()
                                     : BRepPrimAPI_MakeCone(axis, r1, top, height).Shape();
    body = new_body(s);
  });
}

outcome api_make_cuboid(double x, double y, double z, BODY*& body) {
  if (!positive(x) || !positive(y) || !positive(z)) return outcome(kBadDimension);
  return api_block([&] {
    // The corner at minus half of each size centres the box: 2, 4, 6 spans (-1,-2,-3) to (1,2,3).
    body = new_body(BRepPrimAPI_MakeBox(gp_Pnt(-x / 2, -y / 2, -z / 2), x, y, z).Shape());
  });
}

outcome api_make_torus(double major, double minor, BODY*& body) {
  if (!positive(major) || !positive(minor)) return outcome(kBadDimension);
  return api_block([&] { body = new_body(BRepPrimAPI_MakeTorus(major, minor).Shape()); });
}

outcome api_make_plface(const SPAposition& p1, const SPAposition& p2, const SPAposition& p3,
                        FACE*& face) {
  const SPAvector u = p2 - p1, v = p3 - p1;
  // Collinear or coincident corners give a zero cross product: p1 (0,0,0), p2 (1,0,0), p3 (2,0,0)
  // is refused with kBadDimension.
  if (!(cross(u, v).len() > SPAresabs * SPAresabs)) return outcome(kBadDimension);
  return api_block([&] {
    // Corners in turn p1, p2, p4, p3 run counter-clockwise about u x v.
    BRepBuilderAPI_MakePolygon poly(to_gp(p1), to_gp(p2), to_gp(p2 + v), to_gp(p3), true);
    BRepBuilderAPI_MakeFace make(poly.Wire(), true);
    if (!make.IsDone()) sys_error(kCoverFailed);
    // The standalone face owns its shape through the holder; it belongs to no body until
    // api_mk_by_faces takes it.
    auto holder = std::make_unique<detail::ShapeHolder>();
    holder->shape = make.Face();
    auto* f = new (alloc_tag{"face"}) FACE();
    f->set_standalone(std::move(holder));
    face = f;
  });
}

outcome api_mk_by_faces(BODY* into, int nface, FACE* const faces[], BODY*& body) {
  if (into != nullptr) return outcome(kUnsupported);
  if (nface < 1 || faces == nullptr) return outcome(kNullEntity);
  // Any null face, face already in a body or face without a standalone shape fails the whole call
  // before anything is built.
  for (int i = 0; i < nface; ++i)
    if (faces[i] == nullptr || faces[i]->body() != nullptr || faces[i]->standalone() == nullptr)
      return outcome(kNullEntity);
  return api_block([&] { body = detail::body_from_faces({faces, faces + nface}); });
}

outcome api_make_wire(BODY* into, int npts, const SPAposition pts[], BODY*& body) {
  if (into != nullptr) return outcome(kUnsupported);
  if (npts < 2 || pts == nullptr) return outcome(kTooFewPoints);
  std::vector<SPAposition> kept;
  for (int i = 0; i < npts; ++i)
    if (kept.empty() || (pts[i] - kept.back()).len() > SPAresabs) kept.push_back(pts[i]);
  bool closed = false;
  // Only with three or more kept points does a repeated first point close the wire: (0,0,0),
  // (1,0,0), (0,1,0), (0,0,0) becomes a closed triangle of three points.
  if (kept.size() > 2 && (kept.back() - kept.front()).len() <= SPAresabs) {
    kept.pop_back();
    closed = true;
  }
  // Points that all coincide collapse to one kept point and are refused here.
  if (kept.size() < 2) return outcome(kTooFewPoints);
  return api_block([&] {
    BRepBuilderAPI_MakePolygon poly;
    for (const auto& p : kept) poly.Add(to_gp(p));
    if (closed) poly.Close();
    if (!poly.IsDone()) sys_error(kTooFewPoints);
    body = new_body(poly.Wire());
  });
}

// ---- sweeps ----------------------------------------------------------------------
namespace {

outcome sweep_along(FACE* face, const gp_Vec& local_path) {
  return api_block([&] {
    const TopoDS_Face f = local_face(face);
    // The path is measured in local coordinates, after to_local.
    if (local_path.Magnitude() <= SPAresabs) sys_error(kZeroDirection);
    BRepPrimAPI_MakePrism prism(f, local_path, true);
    if (!prism.IsDone()) sys_error(kSweepFailed);
    // The body's whole shape is replaced by the prism of this one face.
    face->body()->data().set_shape(prism.Shape());
  });
}

}  // namespace

outcome api_sw_face_vec(FACE* face, const SPAvector& path, double draft, bool /*solid*/,
                        int /*gap_type*/) {
  if (draft != 0.0) return outcome(kUnsupported);
  if (face == nullptr) return outcome(kNullEntity);
  // Checked before to_local, which reads the face's body.
  if (face->body() == nullptr) return outcome(kNotInBody);
  return sweep_along(face, to_local(face->body(), path));
}

outcome api_sw_face_norm(FACE* face, double distance, double draft, bool /*solid*/,
                         int /*gap_type*/) {
  if (draft != 0.0) return outcome(kUnsupported);
  // A negative distance sweeps against the face's normal.
  if (!std::isfinite(distance) || distance == 0.0) return outcome(kBadDimension);
  gp_Vec path;
  // This block only finds the path; a face that is not planar returns its failure here and no
  // sweep is made.
  const outcome normal = api_block([&] {
    const TopoDS_Face f = local_face(face);
    BRepAdaptor_Surface surf(f, false);
    if (surf.GetType() != GeomAbs_Plane) sys_error(kUnsupported);
    gp_Dir n = surf.Plane().Axis().Direction();
    // A reversed face points against its plane's axis, so the normal is flipped to follow the
    // face.
    if (f.Orientation() == TopAbs_REVERSED) n.Reverse();
    // The face is already local, so this path needs no to_local.
    path = gp_Vec(n) * distance;
  });
  if (!normal.ok()) return normal;
  return sweep_along(face, path);
}

outcome api_sw_face_axis(FACE* face, const SPAposition& root, const SPAvector& axis, double angle,
                         double draft, bool /*solid*/, int /*gap_type*/) {
  if (draft != 0.0) return outcome(kUnsupported);
  if (!std::isfinite(angle) || angle == 0.0) return outcome(kBadDimension);
  if (!(axis.len() > SPAresabs)) return outcome(kZeroDirection);
  return api_block([&] {
    const TopoDS_Face f = local_face(face);
    const BODY* body = face->body();
    gp_Vec dir = to_local(body, axis);
    if (angle < 0.0) dir.Reverse();
    // The sign is carried by the axis direction and the turn is the magnitude, clamped to a full
    // turn: angle -7 reverses the axis and turns 2π.
    const double turn = std::fmin(std::fabs(angle), 2.0 * std::numbers::pi);
    // The root is converted as a point (with translation), the axis as a vector (rotation only).
    BRepPrimAPI_MakeRevol revol(f, gp_Ax1(to_local(body, root), gp_Dir(dir)), turn, true);
    if (!revol.IsDone()) sys_error(kSweepFailed);
    face->body()->data().set_shape(revol.Shape());
  });
}

// ---- covers ----------------------------------------------------------------------
namespace {

void list_faces(BODY* body, const std::vector<TopoDS_Shape>& faces, ENTITY_LIST& out) {
  auto& d = body->data();
  // The map is rebuilt from the new shape first; FindIndex gives 0 for a face it does not hold,
  // and such a face is skipped.
  d.build_topology();
  for (const auto& f : faces) {
    const int index = d.local_map.FindIndex(f);
    if (index > 0) out.add(d.part(detail::make_key(index, detail::kFace)));
  }
}

}  // namespace

outcome api_cover_wires(BODY* body, const surface* surf, ENTITY_LIST& new_faces) {
  if (body == nullptr) return outcome(kNullEntity);
  if (surf != nullptr) return outcome(kUnsupported);
  return api_block([&] {
    const TopoDS_Shape shape = body->data().local;
    std::vector<TopoDS_Shape> faces;
    // Wires that bound faces are skipped, so only free wires of a wire body are covered.
    for (TopExp_Explorer w(shape, TopAbs_WIRE, TopAbs_FACE); w.More(); w.Next()) {
      const TopoDS_Wire wire = TopoDS::Wire(w.Current());
      // Any open wire fails the whole call; the body is changed only after every wire has been
      // covered.
      if (!BRep_Tool::IsClosed(wire)) sys_error(kCoverFailed);
      BRepBuilderAPI_MakeFace make(wire, true);
      if (!make.IsDone()) sys_error(kCoverFailed);
      // A wire whose points are collinear bounds no area: no face to cover.
      GProp_GProps props;
      BRepGProp::SurfaceProperties(make.Face(), props);
      // Mass is the face's area; its sign follows orientation, hence fabs before comparing with
      // SPAresabs squared.
      if (!(std::fabs(props.Mass()) > SPAresabs * SPAresabs)) sys_error(kCoverFailed);
      faces.push_back(make.Face());
    }
    // A body without free wires has nothing to cover.
    if (faces.empty()) sys_error(kCoverFailed);
    TopoDS_Shell shell;
    BRep_Builder b;
    b.MakeShell(shell);
    for (const auto& f : faces) b.Add(shell, f);
    body->data().set_shape(shell);
    // Listing after set_shape makes the keys refer to the new shell.
    list_faces(body, faces, new_faces);
  });
}

outcome api_cover_sheet(BODY* body, const surface* surf, ENTITY_LIST& new_faces,
                        bool /*multiple_cover*/) {
  if (body == nullptr) return outcome(kNullEntity);
  if (surf != nullptr) return outcome(kUnsupported);
  return api_block([&] {
    const TopoDS_Shape shape = body->data().local;
    if (shape.IsNull()) sys_error(kCoverFailed);
    // A body that is all solids is closed already.
    if (TopExp_Explorer(shape, TopAbs_SOLID).More() &&
        !TopExp_Explorer(shape, TopAbs_FACE, TopAbs_SOLID).More())
      return;
    std::vector<TopoDS_Shape> faces;
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) faces.push_back(f.Current());
    if (faces.empty()) sys_error(kCoverFailed);
    // Free edges are gathered into closed and open wires; an open one is a hole that no planar cap
    // can fill.
    ShapeAnalysis_FreeBounds bounds(shape, SPAresabs, false, false);
    if (TopExp_Explorer(bounds.GetOpenWires(), TopAbs_EDGE).More()) sys_error(kCoverFailed);
    std::vector<TopoDS_Shape> caps;
    for (TopExp_Explorer w(bounds.GetClosedWires(), TopAbs_WIRE); w.More(); w.Next()) {
      // The planar-only flag makes a hole that is not flat fail here.
      BRepBuilderAPI_MakeFace make(TopoDS::Wire(w.Current()), true);
      if (!make.IsDone()) sys_error(kCoverFailed);
      caps.push_back(make.Face());
      faces.push_back(make.Face());
    }
    // With no caps, an already closed sheet is still sewn into a solid.
    const TopoDS_Shape solid = solid_from_faces(faces);
    if (solid.IsNull()) sys_error(kCoverFailed);
    body->data().set_shape(solid);
    // The caps were sewn into the solid: report the solid's faces that
    // share a cap's surface.
    auto& d = body->data();
    d.build_topology();
    for (TopExp_Explorer f(solid, TopAbs_FACE); f.More(); f.Next()) {
      const Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(f.Current()));
      for (const auto& c : caps) {
        // Faces are matched to caps by the identity of their surface handles; they go to new_faces
        // in the solid's face order.
        if (BRep_Tool::Surface(TopoDS::Face(c)) == s) {
          new_faces.add(
              d.part(detail::make_key(d.local_map.FindIndex(f.Current()), detail::kFace)));
          break;
        }
      }
    }
  });
}

// ---- booleans, copies, deletion ---------------------------------------------------
outcome api_subtract(BODY* tool, BODY* blank) {
  // A body cannot be cut from itself.
  if (tool == nullptr || blank == nullptr || tool == blank) return outcome(kNullEntity);
  return api_block([&] {
    tool->data().build_world();
    blank->data().build_world();
    // Both shapes are in world space, so bodies with different transforms are cut correctly.
    BRepAlgoAPI_Cut cut(blank->data().world, tool->data().world);
    if (!cut.IsDone() || cut.HasErrors()) sys_error(kBooleanFailed);
    TopoDS_Shape result = cut.Shape();
    if (blank->transform() != nullptr)
      result = result.Moved(TopLoc_Location(blank->data().trsf().Inverted()));
    blank->data().set_shape(result);
    // The tool is deleted only after the blank has taken the result; an earlier failure leaves it.
    delete_body(tool);
  });
}

outcome api_copy_body(BODY* body, BODY*& copy) {
  if (body == nullptr) return outcome(kNullEntity);
  return api_block([&] {
    // A body with no shape gives a copy with no shape.
    const TopoDS_Shape s = body->data().local.IsNull()
                               ? TopoDS_Shape()
                               : BRepBuilderAPI_Copy(body->data().local).Shape();
    // Until release, an exception deletes the half-made copy.
    std::unique_ptr<BODY> made(new_body(s));
    if (body->transform() != nullptr)
      made->data().set_transform(
          std::unique_ptr<TRANSFORM>(new TRANSFORM(body->transform()->transform())));
    // Attributes of the body and of its parts, owners mended through the
    // copy's parts of the same keys (a copy keeps the MapShapes order).
    ENTITY_LIST sources;
    sources.add(body);
    std::vector<ENTITY*> subs;
    body->collect_subentities(subs);
    std::vector<ENTITY*> targets{made.get()};
    for (ENTITY* sub : subs) {
      // A sub-entity with a negative key has no counterpart in the copy and is skipped.
      if (sub->subentity_key() < 0) continue;
      sources.add(sub);
      targets.push_back(made->subentity(sub->subentity_key()));
    }
    for (int i = 0; i < sources.count(); ++i) {
      for (ATTRIB* a = sources[i]->attrib(); a != nullptr; a = a->next()) {
        ENTITY* c = a->copy_data(sources, nullptr, false, SCAN_COPY);
        if (c == nullptr) continue;
        // The guard deletes the copied attribute if fix_pointers fails.
        std::unique_ptr<ENTITY> guard(c);
        c->fix_pointers(targets, SCAN_COPY);
        guard.release();  // now owned by its new owner
      }
    }
    copy = made.release();
  });
}

outcome api_delent(ENTITY* entity) {
  if (entity == nullptr) return outcome(kNullEntity);
  return api_block([&] { entity->lose(); });
}

// ---- transforms --------------------------------------------------------------------
outcome api_apply_transf(ENTITY* entity, const SPAtransf& t) {
  auto* body = dynamic_cast<BODY*>(entity);
  // Only bodies can be moved; any other entity gives kUnsupported.
  if (body == nullptr) return outcome(entity == nullptr ? kNullEntity : kUnsupported);
  if (!t.is_rigid()) return outcome(kNotRigid);
  return api_block([&] {
    const SPAtransf combined =
        body->transform() != nullptr ? body->transform()->transform() * t : t;
    body->data().set_transform(std::unique_ptr<TRANSFORM>(new TRANSFORM(combined)));
  });
}

outcome api_change_body_trans(BODY* body, const TRANSFORM* new_transform, bool negate) {
  if (body == nullptr) return outcome(kNullEntity);
  if (new_transform != nullptr) {
    // The inverse is taken before the rigidity check, so the transform actually applied is the one
    // tested.
    const SPAtransf t = negate ? new_transform->transform().inverse() : new_transform->transform();
    if (!t.is_rigid()) return outcome(kNotRigid);
    return api_block(
        [&] { body->data().set_transform(std::unique_ptr<TRANSFORM>(new TRANSFORM(t))); });
  }
  return api_block([&] {
    auto& d = body->data();
    // A body without a transform has nothing to fold.
    if (d.transform == nullptr) return;
    // The world shape is built with the transform still in place, so it holds the shape where it
    // lies.
    d.build_world();
    // Moving the shape keeps its MapShapes order, so the part views (and
    // their attributes) stay valid.
    d.local = d.world;
    // The cached topology and wires described the old local shape and are dropped.
    d.topology_valid = false;
    d.wires.clear();
    // The transform goes last, after the world shape it produced has become the local shape.
    d.set_transform(nullptr);
  });
}

}  // namespace acis
