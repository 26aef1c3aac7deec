// Bodies and their part views over kernel shapes.  See topology.h, occt.h.
#include "platform/acis/topology.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Vertex.hxx>
#include <algorithm>
#include <gp_Pln.hxx>
#include <gp_Quaternion.hxx>
#include <set>
#include <sstream>

#include "platform/acis/occt.h"
#include "platform/acis/outcome.h"

namespace acis {

// Type codes for the part classes. Each one's address is handed to its restore_def below, and the
// identity methods return them.
int BODY_TYPE, LUMP_TYPE, SHELL_TYPE, FACE_TYPE, WIRE_TYPE, COEDGE_TYPE, EDGE_TYPE, VERTEX_TYPE,
    TRANSFORM_TYPE, PLANE_TYPE, CURVE_TYPE, APOINT_TYPE;

namespace {

// One subclass list per class, each given to that class's restore_def.
subclass_list BODY_subclasses, LUMP_subclasses, SHELL_subclasses, FACE_subclasses, WIRE_subclasses,
    COEDGE_subclasses, EDGE_subclasses, VERTEX_subclasses, TRANSFORM_subclasses, PLANE_subclasses,
    CURVE_subclasses, APOINT_subclasses;

// Only bodies are saved as records of their own; the other classes register
// for their type codes.
restore_def BODY_restore_def(ENTITY_subclasses, "body", &BODY_TYPE, BODY::restore_data,
                             BODY_subclasses);
restore_def LUMP_restore_def(ENTITY_subclasses, "lump", &LUMP_TYPE, nullptr, LUMP_subclasses);
restore_def SHELL_restore_def(ENTITY_subclasses, "shell", &SHELL_TYPE, nullptr, SHELL_subclasses);
restore_def FACE_restore_def(ENTITY_subclasses, "face", &FACE_TYPE, nullptr, FACE_subclasses);
restore_def WIRE_restore_def(ENTITY_subclasses, "wire", &WIRE_TYPE, nullptr, WIRE_subclasses);
restore_def COEDGE_restore_def(ENTITY_subclasses, "coedge", &COEDGE_TYPE, nullptr,
                               COEDGE_subclasses);
restore_def EDGE_restore_def(ENTITY_subclasses, "edge", &EDGE_TYPE, nullptr, EDGE_subclasses);
restore_def VERTEX_restore_def(ENTITY_subclasses, "vertex", &VERTEX_TYPE, nullptr,
                               VERTEX_subclasses);
restore_def TRANSFORM_restore_def(ENTITY_subclasses, "transform", &TRANSFORM_TYPE, nullptr,
                                  TRANSFORM_subclasses);
restore_def PLANE_restore_def(ENTITY_subclasses, "plane", &PLANE_TYPE, nullptr, PLANE_subclasses);
restore_def CURVE_restore_def(ENTITY_subclasses, "curve", &CURVE_TYPE, nullptr, CURVE_subclasses);
restore_def APOINT_restore_def(ENTITY_subclasses, "point", &APOINT_TYPE, nullptr,
                               APOINT_subclasses);

// Shared identity rule for the single-level classes: level 0 or 1 gives the class's own code, -1
// gives ENTITY_TYPE, and any other level gives -1. For a face, identity(1) is FACE_TYPE and
// identity(2) is -1.
int level1_identity(int level, int own) {
  if (level == 0 || level == 1) return own;
  if (level < 0) return level == -1 ? ENTITY_TYPE : -1;
  return -1;
}

// FNV-1a over the bytes of a body's shape text.
unsigned long long text_checksum(const std::string& text) {
  // Each byte is XORed in and then the hash is multiplied. The unsigned type makes the product
  // wrap modulo 2^64, and an empty text hashes to the starting value.
  unsigned long long h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Linear search that returns the position of x, or -1 when x is absent.
int find_in(const std::vector<int>& v, int x) {
  auto it = std::find(v.begin(), v.end(), x);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

}  // namespace

// Defines identity(level) for each part class through level1_identity with that class's code.
#define LEVEL1(Class, CODE)              \
  int Class::identity(int level) const { \
    return level1_identity(level, CODE); \
  }
LEVEL1(TRANSFORM, TRANSFORM_TYPE)
LEVEL1(PLANE, PLANE_TYPE)
LEVEL1(CURVE, CURVE_TYPE)
LEVEL1(APOINT, APOINT_TYPE)
LEVEL1(BODY, BODY_TYPE)
LEVEL1(LUMP, LUMP_TYPE)
LEVEL1(SHELL, SHELL_TYPE)
LEVEL1(FACE, FACE_TYPE)
LEVEL1(WIRE, WIRE_TYPE)
LEVEL1(COEDGE, COEDGE_TYPE)
LEVEL1(EDGE, EDGE_TYPE)
LEVEL1(VERTEX, VERTEX_TYPE)
#undef LEVEL1

SURFACE::~SURFACE() = default;

// ---- conversions -------------------------------------------------------------
namespace detail {

// Plain component copies between the layer's value types and the kernel's points and vectors.
gp_Pnt to_gp(const SPAposition& p) {
  return gp_Pnt(p.x(), p.y(), p.z());
}
gp_Vec to_gp(const SPAvector& v) {
  return gp_Vec(v.x(), v.y(), v.z());
}
SPAposition from_gp(const gp_Pnt& p) {
  return {p.X(), p.Y(), p.Z()};
}
SPAvector from_gp(const gp_Vec& v) {
  return {v.X(), v.Y(), v.Z()};
}

// An identity transform gives the default gp_Trsf. Otherwise only rotation and translation reach
// the kernel and the scale is not read; body transforms pass is_rigid on restore, which holds the
// scale to 1 within 1e-6.
gp_Trsf to_trsf(const SPAtransf& t) {
  gp_Trsf r;
  if (t.identity()) return r;
  // Row-vector p M + t is column-vector M^T p + t: the columns of the
  // kernel's matrix are the rows of M.
  const SPAmatrix& m = t.affine();
  const gp_Mat mat(gp_XYZ(m.element(0, 0), m.element(0, 1), m.element(0, 2)),
                   gp_XYZ(m.element(1, 0), m.element(1, 1), m.element(1, 2)),
                   gp_XYZ(m.element(2, 0), m.element(2, 1), m.element(2, 2)));
  gp_Quaternion q(mat);  // orthonormalises a matrix that is rigid within 1e-6
  // Unit length makes the quaternion describe a pure rotation.
  q.Normalize();
  r.SetTransformation(q, to_gp(t.translation()));
  return r;
}

// Box from the exact geometry, without triangulation or tolerance enlargement. A null or void
// shape gives an empty box. An open side, as on an unbounded planar face, is set to
// Precision::Infinite so the box stays finite.
SPAbox shape_box(const TopoDS_Shape& s) {
  if (s.IsNull()) return SPAbox();
  Bnd_Box b;
  BRepBndLib::AddOptimal(s, b, false, false);
  if (b.IsVoid()) return SPAbox();
  if (b.IsOpen()) {
    const double big = Precision::Infinite();
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    if (b.IsOpenXmin()) x0 = -big;
    if (b.IsOpenYmin()) y0 = -big;
    if (b.IsOpenZmin()) z0 = -big;
    if (b.IsOpenXmax()) x1 = big;
    if (b.IsOpenYmax()) y1 = big;
    if (b.IsOpenZmax()) z1 = big;
    return SPAbox(SPAposition(x0, y0, z0), SPAposition(x1, y1, z1));
  }
  double x0, y0, z0, x1, y1, z1;
  b.Get(x0, y0, z0, x1, y1, z1);
  return SPAbox(SPAposition(x0, y0, z0), SPAposition(x1, y1, z1));
}

// A part owned by a body is looked up by index in the body's transformed map. A standalone part
// has only its own shape, which no transform has moved.
TopoDS_Shape part_world_shape(const TOPOLOGY* part) {
  if (part == nullptr) return {};
  if (part->body() != nullptr) return part->body()->data().world_sub(part->index());
  return part->standalone() != nullptr ? part->standalone()->shape : TopoDS_Shape();
}

// Same as part_world_shape, but in the body's untransformed map; used for topology and orientation
// queries.
TopoDS_Shape part_local_shape(const TOPOLOGY* part) {
  if (part == nullptr) return {};
  if (part->body() != nullptr) return part->body()->data().local_sub(part->index());
  return part->standalone() != nullptr ? part->standalone()->shape : TopoDS_Shape();
}

// ---- BodyData ------------------------------------------------------------------
gp_Trsf BodyData::trsf() const {
  return transform != nullptr ? to_trsf(transform->transform()) : gp_Trsf();
}

// Rebuilds the local map and the lump, shell, face and wire tables only when topology_valid is
// false. Solids come first, then shells outside solids, faces outside shells and wires outside
// faces. Each loose item becomes a lump and a shell of its own, keyed by its own index under
// different roles. The seen set stops a shape reached twice from making a second lump.
void BodyData::build_topology() {
  if (topology_valid) return;
  local_map.Clear();
  lump_keys.clear();
  lump_shells.clear();
  shell_lump.clear();
  shell_faces.clear();
  face_shell.clear();
  shell_wire.clear();
  wire_shell.clear();
  wires.clear();
  // Set before the null test, so an empty body keeps empty tables instead of rebuilding on every
  // call.
  topology_valid = true;
  if (local.IsNull()) return;
  TopExp::MapShapes(local, local_map);
  std::set<int> seen;
  auto add_lump = [&](int index) {
    const int lk = make_key(index, kLump);
    lump_keys.push_back(lk);
    return lk;
  };
  auto add_shell = [&](int lump_key, int shell_index) {
    const int sk = make_key(shell_index, kShell);
    // emplace reports whether the key was new, so a shell or face met again is listed once, under
    // its first owner.
    if (shell_lump.emplace(sk, lump_key).second) lump_shells[lump_key].push_back(sk);
    for (TopExp_Explorer f(local_map(shell_index), TopAbs_FACE); f.More(); f.Next()) {
      const int fi = local_map.FindIndex(f.Current());
      if (face_shell.emplace(fi, sk).second) shell_faces[sk].push_back(fi);
    }
  };
  for (TopExp_Explorer e(local, TopAbs_SOLID); e.More(); e.Next()) {
    const int si = local_map.FindIndex(e.Current());
    if (!seen.insert(si).second) continue;
    const int lk = add_lump(si);
    for (TopoDS_Iterator it(e.Current()); it.More(); it.Next())
      if (it.Value().ShapeType() == TopAbs_SHELL) add_shell(lk, local_map.FindIndex(it.Value()));
  }
  for (TopExp_Explorer e(local, TopAbs_SHELL, TopAbs_SOLID); e.More(); e.Next()) {
    const int si = local_map.FindIndex(e.Current());
    if (!seen.insert(si).second) continue;
    add_shell(add_lump(si), si);
  }
  for (TopExp_Explorer e(local, TopAbs_FACE, TopAbs_SHELL); e.More(); e.Next()) {
    const int fi = local_map.FindIndex(e.Current());
    if (!seen.insert(fi).second) continue;
    const int lk = add_lump(fi);
    // A lone face gets a shell key from its own index, so shell and face navigation work as they
    // do for a real shell.
    const int sk = make_key(fi, kShell);
    shell_lump.emplace(sk, lk);
    lump_shells[lk].push_back(sk);
    face_shell.emplace(fi, sk);
    shell_faces[sk].push_back(fi);
  }
  for (TopExp_Explorer e(local, TopAbs_WIRE, TopAbs_FACE); e.More(); e.Next()) {
    const int wi = local_map.FindIndex(e.Current());
    if (!seen.insert(wi).second) continue;
    const int lk = add_lump(wi);
    const int sk = make_key(wi, kShell);
    shell_lump.emplace(sk, lk);
    lump_shells[lk].push_back(sk);
    // A loose wire takes the place of faces in its shell; SHELL::wire reads this table.
    shell_wire.emplace(sk, wi);
    wire_shell.emplace(wi, sk);
  }
}

// Moves the local shape by the body transform and maps it. The map is built by the same traversal
// as local_map, and parts use one index in both maps. Caches derived from the world shape are
// reset here as well.
void BodyData::build_world() {
  if (world_valid) return;
  world_map.Clear();
  face_rays.clear();
  rays_loaded = false;
  ray_box.SetVoid();
  solids.clear();
  sheet_faces.clear();
  solids_loaded = false;
  world = local;
  const gp_Trsf t = trsf();
  // The move is skipped when the transform is the identity, leaving world equal to local.
  if (!local.IsNull() && t.Form() != gp_Identity) world = local.Moved(TopLoc_Location(t));
  if (!world.IsNull()) TopExp::MapShapes(world, world_map);
  world_valid = true;
}

int BodyData::index_of(const TopoDS_Shape& s) {
  build_world();
  // FindIndex returns 0 for a shape that is not in the map.
  return world_map.FindIndex(s);
}

TopoDS_Shape BodyData::world_sub(int index) {
  build_world();
  // Map indices run from 1 to Extent(); any other index gives a null shape.
  return index >= 1 && index <= world_map.Extent() ? world_map(index) : TopoDS_Shape();
}

TopoDS_Shape BodyData::local_sub(int index) {
  build_topology();
  return index >= 1 && index <= local_map.Extent() ? local_map(index) : TopoDS_Shape();
}

// A key carries index = key / 8 and role = key % 8, so key 43 names index 5 with role 3. Keys
// below 8 have index 0, which no map holds. A view is made on first request and kept in parts, so
// later calls return the same pointer until set_shape clears the map. Lumps and shells must appear
// in build_topology's tables; other roles need the indexed shape to have the matching type.
TOPOLOGY* BodyData::part(int key) {
  if (key < 8) return nullptr;
  auto found = parts.find(key);
  if (found != parts.end()) return found->second.get();
  build_topology();
  const int index = key / 8;
  if (index > local_map.Extent()) return nullptr;
  const TopAbs_ShapeEnum type = local_map(index).ShapeType();
  std::unique_ptr<TOPOLOGY> made;
  switch (key % 8) {
    case kLump:
      if (find_in(lump_keys, key) >= 0) made.reset(new LUMP());
      break;
    case kShell:
      if (shell_lump.count(key) != 0) made.reset(new SHELL());
      break;
    case kFace:
      if (type == TopAbs_FACE) made.reset(new FACE());
      break;
    case kWire:
      if (type == TopAbs_WIRE) made.reset(new WIRE());
      break;
    case kEdge:
      if (type == TopAbs_EDGE) made.reset(new EDGE());
      break;
    case kVertex:
      if (type == TopAbs_VERTEX) made.reset(new VERTEX());
      break;
    default:
      break;
  }
  if (made == nullptr) return nullptr;
  // adopt ties the view to this body under its key before the map takes ownership of it.
  made->adopt(self, key);
  TOPOLOGY* raw = made.get();
  parts.emplace(key, std::move(made));
  return raw;
}

// Results are cached per wire, and std::map nodes do not move on insertion, so the returned
// pointer stays valid while the cache lives. The wire explorer gives the edges in connected order.
// If it reaches a different number of edges than the wire holds, the stored order is used instead.
const OrderedWire* BodyData::ordered_wire(int wire_index) {
  build_topology();
  auto it = wires.find(wire_index);
  if (it != wires.end()) return &it->second;
  const TopoDS_Shape w = local_sub(wire_index);
  if (w.IsNull() || w.ShapeType() != TopAbs_WIRE) return nullptr;
  OrderedWire ow;
  const TopoDS_Wire wire = TopoDS::Wire(w);
  int total = 0;
  for (TopoDS_Iterator i(wire); i.More(); i.Next()) ++total;
  for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) ow.edges.push_back(x.Current());
  if (static_cast<int>(ow.edges.size()) != total) {
    // Not a chain the explorer can follow: keep the stored order.
    ow.edges.clear();
    for (TopoDS_Iterator i(wire); i.More(); i.Next()) ow.edges.push_back(TopoDS::Edge(i.Value()));
  }
  if (!ow.edges.empty()) {
    const TopoDS_Vertex first = TopExp::FirstVertex(ow.edges.front(), true);
    const TopoDS_Vertex last = TopExp::LastVertex(ow.edges.back(), true);
    // The wire is closed when the first edge's start vertex, taken with its orientation, is the
    // same as the last edge's end vertex. Three edges around a triangle give a closed wire; a
    // single open segment does not.
    ow.closed = !first.IsNull() && first.IsSame(last);
  }
  return &wires.emplace(wire_index, std::move(ow)).first->second;
}

// One COEDGE per wire and position, made on demand. Each is adopted under the wire's own key and
// keeps its position, which COEDGE::next and COEDGE::previous use to step along the ordered wire.
COEDGE* BodyData::coedge(int wire_index, int position) {
  const OrderedWire* ow = ordered_wire(wire_index);
  if (ow == nullptr || position < 0 || position >= static_cast<int>(ow->edges.size()))
    return nullptr;
  auto key = std::make_pair(wire_index, position);
  auto it = coedges.find(key);
  if (it != coedges.end()) return it->second.get();
  std::unique_ptr<COEDGE> c(new COEDGE());
  c->adopt(self, wire_index * 8 + kWire);
  c->set_position(position);
  return coedges.emplace(key, std::move(c)).first->second.get();
}

// Every part view and coedge handed out before is destroyed, since their keys index the old shape.
// Topology and world data are marked stale and rebuilt on next use.
void BodyData::set_shape(const TopoDS_Shape& s) {
  coedges.clear();
  parts.clear();
  local = s;
  topology_valid = false;
  drop_world();
}

// The local shape is unchanged, so part views and their keys survive; only the world shape and the
// geometry built from it are dropped.
void BodyData::set_transform(std::unique_ptr<TRANSFORM> t) {
  transform = std::move(t);
  drop_world();
}

void BodyData::drop_world() {
  world_valid = false;
  face_rays.clear();
  rays_loaded = false;
  ray_box.SetVoid();
  solids.clear();
  sheet_faces.clear();
  solids_loaded = false;
  ancestors_loaded = false;
  edge_faces.Clear();
  vertex_edges.Clear();
  // Each part frees the geometry it built from the world shape, such as an edge's curve or a
  // vertex's point.
  for (auto& p : parts) p.second->drop_geometry();
}

BODY* new_body(const TopoDS_Shape& shape) {
  auto* b = new (alloc_tag{"body"}) BODY();
  b->data().set_shape(shape);
  return b;
}

// Every non-null face in the list is consumed. Faces found in the new shell are adopted as parts
// under their face key, and the rest are deleted. Faces without a standalone shape add nothing to
// the shell and end up deleted.
BODY* body_from_faces(const std::vector<FACE*>& faces) {
  TopoDS_Shell shell;
  BRep_Builder builder;
  builder.MakeShell(shell);
  for (FACE* f : faces)
    if (f != nullptr && f->standalone() != nullptr) builder.Add(shell, f->standalone()->shape);
  BODY* body = new_body(shell);
  BodyData& d = body->data();
  d.build_topology();
  for (FACE* f : faces) {
    if (f == nullptr) continue;
    const int index =
        f->standalone() != nullptr ? d.local_map.FindIndex(f->standalone()->shape) : 0;
    const int key = make_key(index, kFace);
    // The standalone shape is dropped first, so an adopted face is reached only through the body's
    // maps.
    f->drop_standalone();
    if (index == 0 || d.parts.count(key) != 0) {
      delete f;
      continue;
    }
    f->adopt(body, key);
    d.parts.emplace(key, std::unique_ptr<TOPOLOGY>(f));
  }
  return body;
}

}  // namespace detail

using detail::make_key;

// ---- curve -----------------------------------------------------------------------
curve::curve(std::unique_ptr<detail::CurveData> data) : data_(std::move(data)) {}
curve::~curve() = default;

// Lines map to straight_type, circles and ellipses to ellipse_type, and every other kernel curve
// type to intcurve_type.
int curve::type() const {
  switch (data_->adaptor.GetType()) {
    case GeomAbs_Line:
      return straight_type;
    case GeomAbs_Circle:
    case GeomAbs_Ellipse:
      return ellipse_type;
    default:
      return intcurve_type;
  }
}

// t is the kernel curve's own parameter. EDGE::geometry builds the adaptor from the world edge, so
// positions are in world coordinates.
SPAposition curve::eval_position(double t) const {
  return detail::from_gp(data_->adaptor.Value(t));
}

// ---- TOPOLOGY --------------------------------------------------------------------
TOPOLOGY::~TOPOLOGY() = default;

// A part owned by a body reports the body; a standalone part is its own top entity.
ENTITY* TOPOLOGY::top_entity() {
  return body_ != nullptr ? static_cast<ENTITY*>(body_) : this;
}

void TOPOLOGY::set_standalone(std::unique_ptr<detail::ShapeHolder> s) {
  standalone_ = std::move(s);
}
void TOPOLOGY::drop_standalone() {
  standalone_.reset();
}

// ---- BODY --------------------------------------------------------------------------
BODY::BODY() : data_(std::make_unique<detail::BodyData>(this)) {}

BODY::BODY(LUMP* lumps) : BODY() {
  // Gather the standalone chain, build one shape, then hand each part view
  // to the body under its key.
  std::vector<TopoDS_Shape> pieces;
  for (LUMP* l = lumps; l != nullptr; l = l->standalone_next_)
    if (l->standalone_shell_ != nullptr && l->standalone_shell_->standalone() != nullptr)
      pieces.push_back(l->standalone_shell_->standalone()->shape);
  TopoDS_Shape shape;
  // One piece becomes the shape directly, several go into a compound, and none leaves a null
  // shape.
  if (pieces.size() == 1) {
    shape = pieces.front();
  } else if (!pieces.empty()) {
    TopoDS_Compound c;
    BRep_Builder b;
    b.MakeCompound(c);
    for (const auto& p : pieces) b.Add(c, p);
    shape = c;
  }
  data_->set_shape(shape);
  data_->build_topology();
  // The parts are taken in two steps, so that a failure (memory running out)
  // leaves every standalone part to the caller: first each part's place in
  // the body is found and reserved, which may allocate; then, with nothing
  // left that can fail, each part takes its place or is deleted.
  struct Taking {
    TOPOLOGY* part;
    int key;  // -1: the body has no place for it (or another part took it)
  };
  std::vector<Taking> taking;
  // Finds the part's shape in the new body and reserves its key with an empty slot. An absent
  // shape (index 0) or a key that is already reserved marks the part for deletion.
  const auto place = [&](TOPOLOGY* part, const TopoDS_Shape& s, detail::Role role) {
    const int index = data_->local_map.FindIndex(s);
    const int key = make_key(index, role);
    if (index == 0 || data_->parts.count(key) != 0) {
      taking.push_back({part, -1});
      return;
    }
    taking.push_back({part, key});
    data_->parts.emplace(key, nullptr);
  };
  try {
    for (LUMP* l = lumps; l != nullptr; l = l->standalone_next_) {
      SHELL* sh = l->standalone_shell_;
      if (sh != nullptr && sh->standalone() != nullptr) {
        const TopoDS_Shape shell_shape = sh->standalone()->shape;
        // Faces are placed before their shell, and the shell before its lump. Shell and lump are
        // both found by the shell's shape under different roles, which matches the keys
        // build_topology gives a shell outside any solid.
        for (FACE* f = sh->standalone_face_; f != nullptr; f = f->standalone_next_)
          place(f, f->standalone() != nullptr ? f->standalone()->shape : TopoDS_Shape(),
                detail::kFace);
        place(sh, shell_shape, detail::kShell);
        place(l, shell_shape, detail::kLump);
      } else {
        // A lump without a usable shell, and that shell if there is one, are deleted below; the
        // null check there covers a missing shell.
        taking.push_back({sh, -1});
        taking.push_back({l, -1});
      }
    }
  } catch (...) {
    // Only this call's reservations are removed, leaving the parts map as set_shape left it.
    for (const Taking& t : taking)
      if (t.key >= 0) data_->parts.erase(t.key);
    throw;
  }
  for (const Taking& t : taking) {
    if (t.part == nullptr) continue;
    t.part->drop_standalone();
    if (t.key < 0) {
      delete t.part;
      continue;
    }
    t.part->adopt(this, t.key);
    // Fills the reserved empty slot with the part.
    data_->parts[t.key].reset(t.part);
  }
}

BODY::~BODY() = default;

// The first lump in build_topology's order, with its view made on demand.
LUMP* BODY::lump() const {
  data_->build_topology();
  if (data_->lump_keys.empty()) return nullptr;
  return static_cast<LUMP*>(data_->part(data_->lump_keys.front()));
}

TRANSFORM* BODY::transform() const {
  return data_->transform.get();
}

ENTITY* BODY::subentity(int key) {
  return data_->part(key);
}

// Lists only the part views already made, not every sub-shape of the body.
void BODY::collect_subentities(std::vector<ENTITY*>& out) const {
  for (auto& p : data_->parts) out.push_back(p.second.get());
}

void BODY::save() const {
  save_begin();
  save_common();
  save_end();
}

// Writes, in order: the identity, the common entity data, a flag for a transform, the nine matrix
// elements by rows, the translation, the scale, the shape text and its checksum. restore_common
// reads the same order. The transform's flags are not written.
void BODY::save_common() const {
  write_id_level("body", 1);
  ENTITY::save_common();
  const TRANSFORM* t = transform();
  write_logical(t != nullptr);
  if (t != nullptr) {
    const SPAtransf& tr = t->transform();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) write_real(tr.affine().element(i, j));
    for (int i = 0; i < 3; ++i) write_real(tr.translation().component(i));
    write_real(tr.scaling());
  }
  std::string text;
  if (!data_->local.IsNull()) {
    std::ostringstream os;
    // Triangulation and normals are left out, so the text holds only the exact shape.
    BRepTools::Write(data_->local, os, false, false, TopTools_FormatVersion_CURRENT);
    // A stream that could not grow (memory ran out) stops writing without
    // a word: its text and checksum would make a sound-looking save of a
    // cut body.
    if (!os) sys_error(kWriteFailed);
    text = os.str();
  }
  write_string(text.c_str());
  // The checksum is stored as a signed integer; restore_common casts it back to unsigned before
  // comparing.
  write_int(static_cast<long long>(text_checksum(text)));
}

void BODY::restore_common() {
  ENTITY::restore_common();
  if (read_logical()) {
    double m[9], t[3];
    for (double& v : m) v = read_real();
    for (double& v : t) v = read_real();
    const double scale = read_real();
    // The flags are restored as rotation only, with no reflection or shear. is_rigid then rejects
    // any matrix that is not a proper rotation with unit scale.
    const SPAtransf tr =
        restore_transf(SPAmatrix(SPAvector(m[0], m[1], m[2]), SPAvector(m[3], m[4], m[5]),
                                 SPAvector(m[6], m[7], m[8])),
                       SPAvector(t[0], t[1], t[2]), scale, true, false, false);
    if (!tr.is_rigid()) sys_error(kDamagedSave);
    data_->set_transform(std::unique_ptr<TRANSFORM>(new TRANSFORM(tr)));
  }
  const std::optional<std::string> text = read_string();
  if (!text.has_value()) sys_error(kDamagedSave);
  // The kernel's BREP reader trusts its input (damaged numbers can make it
  // loop for ever), so a shape text must be the one that was written.
  if (static_cast<unsigned long long>(read_int()) != text_checksum(*text)) sys_error(kDamagedSave);
  // An empty text is a body saved with no shape; it restores with a null shape.
  if (text->empty()) return;
  // BREP text opens with this banner; anything else is not a shape.
  const std::size_t start = text->find_first_not_of(" \n\r\t");
  if (start == std::string::npos || text->compare(start, 16, "CASCADE Topology") != 0)
    sys_error(kDamagedSave);
  std::istringstream is(*text);
  TopoDS_Shape shape;
  BRep_Builder builder;
  BRepTools::Read(shape, is, builder);
  // A read that yields no shape also marks the save as damaged.
  if (shape.IsNull()) sys_error(kDamagedSave);
  data_->set_shape(shape);
}

ENTITY* BODY::restore_data() {
  // The unique_ptr frees the body if restore_common leaves by an exception, so only a complete
  // body is released to the caller.
  std::unique_ptr<BODY> b(new (alloc_tag{"body"}) BODY());
  b->restore_common();
  return b.release();
}

void delete_body(BODY* body) {
  delete body;
}

// ---- LUMP, SHELL, FACE ---------------------------------------------------------
LUMP::LUMP(SHELL* shells, LUMP* next) : standalone_next_(next), standalone_shell_(shells) {}

// Outside a body, the standalone chain given to the constructor is followed; inside one, the next
// key in lump_keys.
LUMP* LUMP::next() const {
  if (body_ == nullptr) return standalone_next_;
  auto& d = body_->data();
  d.build_topology();
  const int i = find_in(d.lump_keys, key_);
  if (i < 0 || i + 1 >= static_cast<int>(d.lump_keys.size())) return nullptr;
  return static_cast<LUMP*>(d.part(d.lump_keys[static_cast<std::size_t>(i) + 1]));
}

SHELL* LUMP::shell() const {
  if (body_ == nullptr) return standalone_shell_;
  auto& d = body_->data();
  d.build_topology();
  auto it = d.lump_shells.find(key_);
  if (it == d.lump_shells.end() || it->second.empty()) return nullptr;
  return static_cast<SHELL*>(d.part(it->second.front()));
}

// Builds a shell from the standalone shapes of the face chain, skipping faces without one. The
// subshell and next arguments are not used.
SHELL::SHELL(FACE* faces, SUBSHELL* /*subshells*/, SHELL* /*next*/) : standalone_face_(faces) {
  TopoDS_Shell shell;
  BRep_Builder b;
  b.MakeShell(shell);
  for (FACE* f = faces; f != nullptr; f = f->standalone_next_)
    if (f->standalone() != nullptr) b.Add(shell, f->standalone()->shape);
  auto holder = std::make_unique<detail::ShapeHolder>();
  holder->shape = shell;
  set_standalone(std::move(holder));
}

// The next shell in the list of the lump this shell belongs to; a standalone shell has no
// successor.
SHELL* SHELL::next() const {
  if (body_ == nullptr) return nullptr;
  auto& d = body_->data();
  d.build_topology();
  auto lump = d.shell_lump.find(key_);
  if (lump == d.shell_lump.end()) return nullptr;
  const auto& shells = d.lump_shells[lump->second];
  const int i = find_in(shells, key_);
  if (i < 0 || i + 1 >= static_cast<int>(shells.size())) return nullptr;
  return static_cast<SHELL*>(d.part(shells[static_cast<std::size_t>(i) + 1]));
}

FACE* SHELL::face() const {
  if (body_ == nullptr) return standalone_face_;
  auto& d = body_->data();
  d.build_topology();
  auto it = d.shell_faces.find(key_);
  if (it == d.shell_faces.end() || it->second.empty()) return nullptr;
  return static_cast<FACE*>(d.part(make_key(it->second.front(), detail::kFace)));
}

// Only shells made for a loose wire have an entry here.
WIRE* SHELL::wire() const {
  if (body_ == nullptr) return nullptr;
  auto& d = body_->data();
  d.build_topology();
  auto it = d.shell_wire.find(key_);
  if (it == d.shell_wire.end()) return nullptr;
  return static_cast<WIRE*>(d.part(make_key(it->second, detail::kWire)));
}

LUMP* SHELL::lump() const {
  if (body_ == nullptr) return nullptr;
  auto& d = body_->data();
  d.build_topology();
  auto it = d.shell_lump.find(key_);
  return it == d.shell_lump.end() ? nullptr : static_cast<LUMP*>(d.part(it->second));
}

// Only a PLANE gives a shape: an unbounded planar face through the root point with the plane's
// normal, reversed for REVERSED. Any other surface leaves the holder with a null shape. The
// surface object is deleted either way.
FACE::FACE(FACE* next, LOOP* /*loops*/, SURFACE* geometry, REVBIT sense) : standalone_next_(next) {
  auto holder = std::make_unique<detail::ShapeHolder>();
  if (auto* p = dynamic_cast<PLANE*>(geometry)) {
    const plane& pl = p->def();
    const gp_Pln gpl(detail::to_gp(pl.root_point()),
                     gp_Dir(pl.normal().x(), pl.normal().y(), pl.normal().z()));
    TopoDS_Shape f = BRepBuilderAPI_MakeFace(gpl).Face();
    if (sense == REVERSED) f.Reverse();
    holder->shape = f;
  }
  set_standalone(std::move(holder));
  delete geometry;  // the face takes over its surface
}

FACE* FACE::next() const {
  if (body_ == nullptr) return standalone_next_;
  auto& d = body_->data();
  d.build_topology();
  // The face tables hold shape indices, not keys, hence index() here and make_key for the result.
  auto shell = d.face_shell.find(index());
  if (shell == d.face_shell.end()) return nullptr;
  const auto& faces = d.shell_faces[shell->second];
  const int i = find_in(faces, index());
  if (i < 0 || i + 1 >= static_cast<int>(faces.size())) return nullptr;
  return static_cast<FACE*>(
      d.part(make_key(faces[static_cast<std::size_t>(i) + 1], detail::kFace)));
}

SHELL* FACE::shell() const {
  if (body_ == nullptr) return nullptr;
  auto& d = body_->data();
  d.build_topology();
  auto it = d.face_shell.find(index());
  return it == d.face_shell.end() ? nullptr : static_cast<SHELL*>(d.part(it->second));
}

// Orientation of the face as stored in the body's local shape, or of a standalone face's own
// shape.
REVBIT FACE::sense() const {
  const TopoDS_Shape s = detail::part_local_shape(this);
  return !s.IsNull() && s.Orientation() == TopAbs_REVERSED ? REVERSED : FORWARD;
}

// ---- WIRE, COEDGE, EDGE, VERTEX ------------------------------------------------
COEDGE* WIRE::coedge() const {
  return body_ != nullptr ? body_->data().coedge(index(), 0) : nullptr;
}

SHELL* WIRE::shell() const {
  if (body_ == nullptr) return nullptr;
  auto& d = body_->data();
  d.build_topology();
  auto it = d.wire_shell.find(index());
  return it == d.wire_shell.end() ? nullptr : static_cast<SHELL*>(d.part(it->second));
}

bool WIRE::closed() const {
  if (body_ == nullptr) return false;
  const detail::OrderedWire* ow = body_->data().ordered_wire(index());
  return ow != nullptr && ow->closed;
}

// Steps along the ordered wire, wrapping from the last position to 0 only when the wire is closed.
// With three edges, position 2 goes to 0 on a closed wire and to none on an open one.
COEDGE* COEDGE::next() const {
  const detail::OrderedWire* ow = body_->data().ordered_wire(index());
  if (ow == nullptr) return nullptr;
  const int n = static_cast<int>(ow->edges.size());
  if (pos_ + 1 < n) return body_->data().coedge(index(), pos_ + 1);
  return ow->closed ? body_->data().coedge(index(), 0) : nullptr;
}

// Mirror of next: position 0 wraps to the last position only on a closed wire.
COEDGE* COEDGE::previous() const {
  const detail::OrderedWire* ow = body_->data().ordered_wire(index());
  if (ow == nullptr) return nullptr;
  const int n = static_cast<int>(ow->edges.size());
  if (pos_ > 0) return body_->data().coedge(index(), pos_ - 1);
  return ow->closed ? body_->data().coedge(index(), n - 1) : nullptr;
}

EDGE* COEDGE::edge() const {
  const detail::OrderedWire* ow = body_->data().ordered_wire(index());
  if (ow == nullptr) return nullptr;
  auto& d = body_->data();
  // FindIndex matches the edge whatever its orientation, so every coedge using that edge shares
  // one EDGE view.
  const int ei = d.local_map.FindIndex(ow->edges[static_cast<std::size_t>(pos_)]);
  return static_cast<EDGE*>(d.part(make_key(ei, detail::kEdge)));
}

// REVERSED when the wire uses the edge against the edge's own direction.
REVBIT COEDGE::sense() const {
  const detail::OrderedWire* ow = body_->data().ordered_wire(index());
  if (ow == nullptr) return FORWARD;
  return ow->edges[static_cast<std::size_t>(pos_)].Orientation() == TopAbs_REVERSED ? REVERSED
                                                                                    : FORWARD;
}

// A reversed coedge runs from the edge's end vertex to its start vertex.
VERTEX* COEDGE::start() const {
  EDGE* e = edge();
  if (e == nullptr) return nullptr;
  return sense() == FORWARD ? e->start() : e->end();
}

VERTEX* COEDGE::end() const {
  EDGE* e = edge();
  if (e == nullptr) return nullptr;
  return sense() == FORWARD ? e->end() : e->start();
}

// key_ is the wire's key, set by BodyData::coedge.
WIRE* COEDGE::wire() const {
  return static_cast<WIRE*>(body_->data().part(key_));
}

namespace {
// The edge is taken FORWARD, so start and end follow the edge's own direction whatever its use in
// a wire; COEDGE applies its sense on top. A missing vertex gives null.
VERTEX* edge_vertex(const EDGE* e, bool first) {
  if (e->body() == nullptr) return nullptr;
  auto& d = e->body()->data();
  const TopoDS_Shape s = d.local_sub(e->index());
  if (s.IsNull()) return nullptr;
  TopoDS_Vertex v1, v2;
  TopExp::Vertices(TopoDS::Edge(s.Oriented(TopAbs_FORWARD)), v1, v2);
  const TopoDS_Vertex& v = first ? v1 : v2;
  if (v.IsNull()) return nullptr;
  return static_cast<VERTEX*>(d.part(make_key(d.local_map.FindIndex(v), detail::kVertex)));
}
}  // namespace

EDGE::~EDGE() {
  delete curve_;
}
VERTEX* EDGE::start() const {
  return edge_vertex(this, true);
}
VERTEX* EDGE::end() const {
  return edge_vertex(this, false);
}

// Parameter range of the edge's curve, taken from the local shape; SPAinterval puts the smaller
// end first.
SPAinterval EDGE::param_range() const {
  const TopoDS_Shape s = detail::part_local_shape(this);
  if (s.IsNull()) return {};
  double first = 0.0, last = 0.0;
  BRep_Tool::Range(TopoDS::Edge(s), first, last);
  return SPAinterval(first, last);
}

// Built once from the world shape and kept until drop_geometry, which drop_world calls when the
// shape or the transform changes. A degenerated edge has no curve and gives null.
CURVE* EDGE::geometry() const {
  if (curve_ != nullptr) return curve_;
  const TopoDS_Shape s = detail::part_world_shape(this);
  if (s.IsNull()) return nullptr;
  const TopoDS_Edge e = TopoDS::Edge(s.Oriented(TopAbs_FORWARD));
  if (BRep_Tool::Degenerated(e)) return nullptr;
  auto data = std::make_unique<detail::CurveData>();
  data->adaptor.Initialize(e);
  curve_ = new CURVE(std::make_unique<curve>(std::move(data)));
  return curve_;
}

void EDGE::drop_geometry() {
  delete curve_;
  curve_ = nullptr;
}

VERTEX::~VERTEX() {
  delete point_;
}

// The point is in world coordinates and is cached until drop_geometry.
APOINT* VERTEX::geometry() const {
  if (point_ != nullptr) return point_;
  const TopoDS_Shape s = detail::part_world_shape(this);
  if (s.IsNull()) return nullptr;
  point_ = new APOINT(detail::from_gp(BRep_Tool::Pnt(TopoDS::Vertex(s))));
  return point_;
}

void VERTEX::drop_geometry() {
  delete point_;
  point_ = nullptr;
}

}  // namespace acis
