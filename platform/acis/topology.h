// Topology of the modeller layer: a BODY holds one shape of the geometry
// kernel and an optional rigid TRANSFORM that places it in world space; its
// parts are reached through the classic walk
//
//   BODY::lump -> LUMP::next, LUMP::shell -> SHELL::next, SHELL::face,
//   SHELL::wire -> FACE::next, WIRE::coedge -> COEDGE::next, COEDGE::edge,
//   COEDGE::start/end -> VERTEX, EDGE::param_range, EDGE::geometry.
//
// The parts are views that the body creates on first use and owns; a
// pointer to one stays valid until the body's shape is replaced (a sweep,
// cover or boolean on it) or the body is deleted.  Geometry read through
// them (curve positions, vertex points) is in world space.  The owner chain
// of Part-style code is face -> shell -> lump -> body.
//
// A lump is a solid of the shape, or a free shell, free face or free wire
// (a wire body such as a slice has one lump per wire, each with one shell
// whose wire() is that wire).  An open wire's last coedge has no successor
// (next() is null); a closed wire's last coedge leads back to the first.
#pragma once

#include <memory>

#include "platform/acis/entity.h"
#include "platform/acis/spa.h"

namespace acis {

namespace detail {
struct BodyData;
struct ShapeHolder;
struct CurveData;
}  // namespace detail

class BODY;
class LUMP;
class SHELL;
class FACE;
class WIRE;
class COEDGE;
class EDGE;
class VERTEX;
class LOOP;      // never built; accepted as null
class SUBSHELL;  // never built; accepted as null

enum REVBIT { FORWARD = 0, REVERSED = 1 };

// Type codes of the layer's classes (all at level 1, under ENTITY).
extern TIVLO_EXPORT int BODY_TYPE;
extern TIVLO_EXPORT int LUMP_TYPE;
extern TIVLO_EXPORT int SHELL_TYPE;
extern TIVLO_EXPORT int FACE_TYPE;
extern TIVLO_EXPORT int WIRE_TYPE;
extern TIVLO_EXPORT int COEDGE_TYPE;
extern TIVLO_EXPORT int EDGE_TYPE;
extern TIVLO_EXPORT int VERTEX_TYPE;
extern TIVLO_EXPORT int TRANSFORM_TYPE;
extern TIVLO_EXPORT int PLANE_TYPE;
extern TIVLO_EXPORT int CURVE_TYPE;
extern TIVLO_EXPORT int APOINT_TYPE;

class TIVLO_EXPORT TRANSFORM : public ENTITY {
 public:
  explicit TRANSFORM(const SPAtransf& t) : t_(t) {}
  const SPAtransf& transform() const { return t_; }
  int identity(int level = 0) const override;
  const char* type_name() const override { return "transform"; }
  int size() const override { return static_cast<int>(sizeof(TRANSFORM)); }

 private:
  SPAtransf t_;
};

// Infinite plane through root with the given normal.
class TIVLO_EXPORT plane {
 public:
  plane(const SPAposition& root, const SPAunit_vector& normal) : root_(root), normal_(normal) {}
  const SPAposition& root_point() const { return root_; }
  const SPAunit_vector& normal() const { return normal_; }

 private:
  SPAposition root_;
  SPAunit_vector normal_;
};

// A surface entity (the kind of PLANE); its destructor is the layer's, so
// its vtable and type information are the layer's alone.
class TIVLO_EXPORT SURFACE : public ENTITY {
 public:
  ~SURFACE() override;
};
class TIVLO_EXPORT PLANE : public SURFACE {
 public:
  explicit PLANE(const plane& p) : p_(p) {}
  const plane& def() const { return p_; }
  int identity(int level = 0) const override;
  const char* type_name() const override { return "plane"; }

 private:
  plane p_;
};

// Curve kinds that callers test for (type() == straight_type).
inline constexpr int straight_type = 1;
inline constexpr int ellipse_type = 2;   // circles and ellipses
inline constexpr int intcurve_type = 3;  // every other curve

// An edge's curve in world space, evaluated in the edge's own parameter.
class TIVLO_EXPORT curve {
 public:
  explicit curve(std::unique_ptr<detail::CurveData> data);
  ~curve();
  curve(const curve&) = delete;
  curve& operator=(const curve&) = delete;
  int type() const;
  SPAposition eval_position(double t) const;

 private:
  std::unique_ptr<detail::CurveData> data_;
};

class TIVLO_EXPORT CURVE : public ENTITY {
 public:
  explicit CURVE(std::unique_ptr<curve> c) : c_(std::move(c)) {}
  const curve& equation() const { return *c_; }
  int identity(int level = 0) const override;
  const char* type_name() const override { return "curve"; }

 private:
  std::unique_ptr<curve> c_;
};

class TIVLO_EXPORT APOINT : public ENTITY {
 public:
  explicit APOINT(const SPAposition& p) : p_(p) {}
  const SPAposition& coords() const { return p_; }
  int identity(int level = 0) const override;
  const char* type_name() const override { return "point"; }

 private:
  SPAposition p_;
};

// Common base of the body's parts.
class TIVLO_EXPORT TOPOLOGY : public ENTITY {
 public:
  ~TOPOLOGY() override;
  // The body the part belongs to; null while a standalone part (made by a
  // constructor below or api_make_plface) waits to be adopted by a body.
  BODY* body() const { return body_; }
  ENTITY* top_entity() override;
  int subentity_key() const override { return body_ != nullptr ? key_ : -1; }
  void lose() override {}  // parts live and die with their body

  // Layer-internal: key = shape index * 8 + role.
  int index() const { return key_ / 8; }
  int role() const { return key_ % 8; }
  void adopt(BODY* body, int key) {
    body_ = body;
    key_ = key;
  }
  detail::ShapeHolder* standalone() const { return standalone_.get(); }
  void set_standalone(std::unique_ptr<detail::ShapeHolder> s);
  void drop_standalone();
  // Forgets world-space geometry made from an earlier transform.
  virtual void drop_geometry() {}

 protected:
  TOPOLOGY() = default;
  BODY* body_ = nullptr;
  int key_ = 0;
  std::unique_ptr<detail::ShapeHolder> standalone_;
};

class TIVLO_EXPORT BODY : public ENTITY {
 public:
  BODY();  // an empty body
  // A body made of standalone lumps (LUMP(SHELL(FACE(...)))); the body
  // takes over the parts.  When it fails (memory running out) it has taken
  // none of them: they are still the caller's to delete.
  explicit BODY(LUMP* lumps);
  ~BODY() override;

  LUMP* lump() const;
  TRANSFORM* transform() const;  // null: the body lies in world space as is

  int identity(int level = 0) const override;
  const char* type_name() const override { return "body"; }
  int size() const override { return static_cast<int>(sizeof(BODY)); }
  void save() const override;
  ENTITY* subentity(int key) override;
  void collect_subentities(std::vector<ENTITY*>& out) const override;
  static ENTITY* restore_data();

  detail::BodyData& data() const { return *data_; }  // layer-internal

 protected:
  void save_common() const;  // "body", transform, shape text
  void restore_common();

 private:
  std::unique_ptr<detail::BodyData> data_;
};

class TIVLO_EXPORT LUMP : public TOPOLOGY {
 public:
  LUMP() = default;
  LUMP(SHELL* shells, LUMP* next);  // standalone
  LUMP* next() const;
  SHELL* shell() const;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "lump"; }

 private:
  friend class BODY;
  LUMP* standalone_next_ = nullptr;
  SHELL* standalone_shell_ = nullptr;
};

class TIVLO_EXPORT SHELL : public TOPOLOGY {
 public:
  SHELL() = default;
  SHELL(FACE* faces, SUBSHELL* subshells, SHELL* next);  // standalone
  SHELL* next() const;
  FACE* face() const;
  WIRE* wire() const;
  LUMP* lump() const;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "shell"; }

 private:
  friend class BODY;
  friend class LUMP;
  FACE* standalone_face_ = nullptr;
};

class TIVLO_EXPORT FACE : public TOPOLOGY {
 public:
  FACE() = default;
  // Standalone face on a surface; with no loops a PLANE gives the whole,
  // unbounded plane.  The face takes over geometry once it is made; a face
  // that fails leaves it to the caller (as SHELL and LUMP leave their parts).
  FACE(FACE* next, LOOP* loops, SURFACE* geometry, REVBIT sense);
  FACE* next() const;  // the next face of its shell
  SHELL* shell() const;
  REVBIT sense() const;  // REVERSED when the face's normal opposes its surface's
  int identity(int level = 0) const override;
  const char* type_name() const override { return "face"; }

 private:
  friend class BODY;
  friend class SHELL;
  FACE* standalone_next_ = nullptr;
};

class TIVLO_EXPORT WIRE : public TOPOLOGY {
 public:
  COEDGE* coedge() const;  // first coedge in chain order
  SHELL* shell() const;
  bool closed() const;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "wire"; }
};

class TIVLO_EXPORT COEDGE : public TOPOLOGY {
 public:
  COEDGE* next() const;      // null after the last coedge of an open wire
  COEDGE* previous() const;  // null before the first coedge of an open wire
  EDGE* edge() const;
  REVBIT sense() const;  // REVERSED: the chain runs against the edge
  VERTEX* start() const;
  VERTEX* end() const;
  WIRE* wire() const;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "coedge"; }
  int subentity_key() const override { return -1; }  // coedges are not saved

  // Layer-internal: the coedge's place in its wire's chain.
  int position() const { return pos_; }
  void set_position(int p) { pos_ = p; }

 private:
  int pos_ = 0;
};

class TIVLO_EXPORT EDGE : public TOPOLOGY {
 public:
  ~EDGE() override;
  VERTEX* start() const;  // at param_range().start_pt()
  VERTEX* end() const;    // at param_range().end_pt()
  SPAinterval param_range() const;
  // The edge's curve, or null for a degenerate edge (a sphere's pole).
  CURVE* geometry() const;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "edge"; }
  void drop_geometry() override;

 private:
  mutable CURVE* curve_ = nullptr;
};

class TIVLO_EXPORT VERTEX : public TOPOLOGY {
 public:
  ~VERTEX() override;
  APOINT* geometry() const;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "vertex"; }
  void drop_geometry() override;

 private:
  mutable APOINT* point_ = nullptr;
};

// Destroys a body with all it owns (parts, attributes, transform).
TIVLO_EXPORT void delete_body(BODY* body);

}  // namespace acis
