// Layer-internal: how a BODY sits on the geometry kernel (Open CASCADE).
// Only the layer's own sources include this header.
//
// A body keeps its shape in local coordinates and its TRANSFORM apart; the
// world shape is the local one moved by the transform's location.  Every
// sub-shape is known by its index in TopExp::MapShapes order, the same for
// the local and the world shape and across a save and restore, and a part
// view by key = index * 8 + role (the role tells a lump view of a shell from
// the shell itself).  Coedges are kept apart, by wire index and position.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/acis/topology.h"

namespace acis::detail {

enum Role : int { kLump = 1, kShell = 2, kFace = 3, kWire = 4, kEdge = 5, kVertex = 6 };
inline int make_key(int index, Role r) {
  return index * 8 + r;
}

struct ShapeHolder {
  TopoDS_Shape shape;
};

struct CurveData {
  BRepAdaptor_Curve adaptor;
};

// A wire's edges in chain order, each oriented as the chain runs.
struct OrderedWire {
  std::vector<TopoDS_Edge> edges;
  bool closed = false;
};

// Containment of one solid, loaded once.
struct SolidTester {
  std::unique_ptr<BRepClass3d_SolidClassifier> classifier;
  Bnd_Box box;
};

struct BodyData {
  explicit BodyData(BODY* b) : self(b) {}
  BODY* self;
  TopoDS_Shape local;
  std::unique_ptr<TRANSFORM> transform;

  // Derived from local (rebuilt when the shape changes).
  bool topology_valid = false;
  TopTools_IndexedMapOfShape local_map;
  std::vector<int> lump_keys;
  std::unordered_map<int, std::vector<int>> lump_shells;  // lump key -> shell keys
  std::unordered_map<int, int> shell_lump;                // shell key -> lump key
  std::unordered_map<int, std::vector<int>> shell_faces;  // shell key -> face indices
  std::unordered_map<int, int> face_shell;                // face index -> shell key
  std::unordered_map<int, int> shell_wire;                // shell key -> wire index
  std::unordered_map<int, int> wire_shell;                // wire index -> shell key
  std::unordered_map<int, OrderedWire> wires;

  // Derived from the world shape (rebuilt when the shape or transform changes).
  bool world_valid = false;
  TopoDS_Shape world;
  TopTools_IndexedMapOfShape world_map;
  // One line intersector per world face with the face's box, so that a ray
  // pays only for the faces whose box it meets.
  struct FaceRay {
    std::unique_ptr<IntCurvesFace_Intersector> intersector;
    Bnd_Box box;  // enlarged by the loading tolerance
    // The face's surface when it is a plane, a sphere, a cylinder or a
    // cone, which lets a short ray that cannot reach it pass the face over.
    enum class Surface { other, plane, sphere, cylinder, cone } surface = Surface::other;
    gp_Ax1 axis;             // a point and the normal of the plane; the sphere's
                             // centre; the axis of the cylinder or cone
    double radius = 0.0;     // of the sphere, the cylinder, the cone at axis' point
    double slope = 0.0;      // the cone's radius gained per unit along its axis
    double cos_angle = 1.0;  // the cosine of the cone's half angle
  };
  bool rays_loaded = false;
  std::vector<FaceRay> face_rays;
  Bnd_Box ray_box;  // the world box, enlarged by the loading tolerance
  bool solids_loaded = false;
  std::vector<SolidTester> solids;
  std::vector<TopoDS_Shape> sheet_faces;  // faces outside every solid
  bool ancestors_loaded = false;
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;    // of the world shape
  TopTools_IndexedDataMapOfShapeListOfShape vertex_edges;  // of the world shape

  std::map<int, std::unique_ptr<TOPOLOGY>> parts;
  std::map<std::pair<int, int>, std::unique_ptr<COEDGE>> coedges;

  void build_topology();
  void build_world();
  gp_Trsf trsf() const;  // the transform as a kernel transform (identity: none)
  int index_of(const TopoDS_Shape& world_sub);  // 0 when not a sub-shape
  TopoDS_Shape world_sub(int index);
  TopoDS_Shape local_sub(int index);
  TOPOLOGY* part(int key);  // the view for key, made on first use; null if invalid
  COEDGE* coedge(int wire_index, int position);
  const OrderedWire* ordered_wire(int wire_index);
  // Replaces the shape: every part view (and its attributes) goes.
  void set_shape(const TopoDS_Shape& s);
  void set_transform(std::unique_ptr<TRANSFORM> t);
  void drop_world();
};

gp_Pnt to_gp(const SPAposition& p);
gp_Vec to_gp(const SPAvector& v);
SPAposition from_gp(const gp_Pnt& p);
SPAvector from_gp(const gp_Vec& v);
// The kernel transform of a rigid transform (p -> p M + t as column form).
gp_Trsf to_trsf(const SPAtransf& t);
// Tight world box of a shape; empty for a null shape, huge for an infinite one.
SPAbox shape_box(const TopoDS_Shape& s);

// A new sheet body of standalone faces, which it takes over.
BODY* body_from_faces(const std::vector<FACE*>& faces);
// A new body holding shape (no transform).
BODY* new_body(const TopoDS_Shape& shape);

// The body a part belongs to, or the part's standalone shape.
TopoDS_Shape part_world_shape(const TOPOLOGY* part);
TopoDS_Shape part_local_shape(const TOPOLOGY* part);

}  // namespace acis::detail
