// The modeller's api_ routines: save files, transforms, solids and sheets,
// booleans, ray tests, containment, boxes and slicing.  Every api_ routine
// catches its own failures and reports them in its outcome (see outcome.h);
// on failure its output arguments and the entities it was given are left as
// they were, unless said otherwise.  Lengths are in the model's unit, angles
// in radians, everything in world space unless said otherwise.
#pragma once

#include <cstdio>
#include <limits>
#include <string>

#include "platform/acis/entity.h"
#include "platform/acis/outcome.h"
#include "platform/acis/spa.h"
#include "platform/acis/topology.h"

namespace acis {

// ---- save files ------------------------------------------------------------
// Save files are text: a header line, the file information, then one record
// per top-level entity in list order, then one per attribute of those
// entities and of their parts (owners named by record and part key), then an
// end line.  A body's record carries its transform and its shape as kernel
// BREP text with a checksum (a damaged shape is refused before the kernel
// reads it).
class TIVLO_EXPORT FileInfo {
 public:
  void set_product_id(const char* id) { product_id_ = id != nullptr ? id : ""; }
  void set_units(double units) { units_ = units; }
  const std::string& product_id() const { return product_id_; }
  double units() const { return units_; }

 private:
  std::string product_id_;
  double units_ = 1.0;
};

inline constexpr unsigned kFileInfoProductId = 1;
inline constexpr unsigned kFileInfoUnits = 2;

// Sets the parts of the file information named by mask (1 product id,
// 2 units) that later saves write.
TIVLO_EXPORT outcome api_set_file_info(unsigned mask, const FileInfo& info);
// The file information of the last restore (or as set).
TIVLO_EXPORT outcome api_get_file_info(FileInfo& info);

// Writes every entity of list (with its attributes) to fp, text mode only
// (text_mode false: kUnsupported).  Nothing is written on failure.
TIVLO_EXPORT outcome api_save_entity_list(FILE* fp, bool text_mode, const ENTITY_LIST& list);
// Reads a save file from fp's current position and appends its top-level
// entities to list in file order.  A file that is not a save file of this
// layer (kNotSaveFile) or is truncated or damaged (kDamagedSave) adds
// nothing; entities restored before the fault are deleted.
TIVLO_EXPORT outcome api_restore_entity_list(FILE* fp, bool text_mode, ENTITY_LIST& list);

// ---- transforms --------------------------------------------------------------
// Moves a body by t (its transform becomes old * t).  A transform that is not
// a rigid motion (rotation and translation) is refused with kNotRigid.
TIVLO_EXPORT outcome api_apply_transf(ENTITY* entity, const SPAtransf& t);
// new_transform null: folds the body's transform into its shape, leaving the
// body in place with no transform.  Otherwise the body takes a copy of
// new_transform (negate: its inverse) as its transform.
TIVLO_EXPORT outcome api_change_body_trans(BODY* body, const TRANSFORM* new_transform, bool negate);

// ---- solids, sheets, wires -------------------------------------------------
// Primitives about the origin; each gives a new body.  Dimensions must be
// positive (kBadDimension).
TIVLO_EXPORT outcome api_make_sphere(double radius, BODY*& body);
// Frustum along z, base at z = -height/2 with radius r1 (r2 the second base
// radius, which must equal r1), top at +height/2 with radius top (0: a cone).
TIVLO_EXPORT outcome api_make_frustum(double height, double r1, double r2, double top, BODY*& body);
TIVLO_EXPORT outcome api_make_cuboid(double x, double y, double z, BODY*& body);
TIVLO_EXPORT outcome api_make_torus(double major, double minor, BODY*& body);
// Standalone planar parallelogram face with corner p1 and neighbouring
// corners p2, p3; its normal is (p2 - p1) x (p3 - p1).
TIVLO_EXPORT outcome api_make_plface(const SPAposition& p1, const SPAposition& p2,
                                     const SPAposition& p3, FACE*& face);
// A sheet body of standalone faces (into null: a new body).
TIVLO_EXPORT outcome api_mk_by_faces(BODY* into, int nface, FACE* const faces[], BODY*& body);
// A wire body through the points (a repeated first point closes it).
TIVLO_EXPORT outcome api_make_wire(BODY* into, int npts, const SPAposition pts[], BODY*& body);
// Sweeps a body's face along path, along its normal by distance, or about the
// axis through root by angle (negative: the other way round).  The face's
// body becomes the swept solid: the sheet a sweep would leave open is closed
// at once (solid and gap_type are accepted for the callers' sake), so a later
// api_cover_sheet has nothing to do.  draft must be 0 (kUnsupported).
TIVLO_EXPORT outcome api_sw_face_vec(FACE* face, const SPAvector& path, double draft, bool solid,
                                     int gap_type);
TIVLO_EXPORT outcome api_sw_face_norm(FACE* face, double distance, double draft, bool solid,
                                      int gap_type);
TIVLO_EXPORT outcome api_sw_face_axis(FACE* face, const SPAposition& root, const SPAvector& axis,
                                      double angle, double draft, bool solid, int gap_type);
// Covers each wire of a wire body with a planar face (surf must be null: the
// layer chooses the plane); the body becomes a sheet, new_faces receives the
// faces in wire order.  A wire that is open or not planar: kCoverFailed.
class surface;
TIVLO_EXPORT outcome api_cover_wires(BODY* body, const surface* surf, ENTITY_LIST& new_faces);
// Closes a sheet body: every planar hole is covered and a closed sheet
// becomes a solid.  A solid body is left as it is.
TIVLO_EXPORT outcome api_cover_sheet(BODY* body, const surface* surf, ENTITY_LIST& new_faces,
                                     bool multiple_cover);
// blank = blank - tool, in world space; the tool body is deleted on success.
TIVLO_EXPORT outcome api_subtract(BODY* tool, BODY* blank);
// A copy of the body with its transform and its and its parts' attributes.
TIVLO_EXPORT outcome api_copy_body(BODY* body, BODY*& copy);
// Deletes an entity (a body with everything it owns).
TIVLO_EXPORT outcome api_delent(ENTITY* entity);

// ---- ray tests and containment ----------------------------------------------
enum hit_type { hit_thru, hit_skim, hit_unknown };

// One crossing of a ray with a body: the face, edge or vertex hit and the
// ray parameter (distance from the ray point divided by the body's scale).
struct hit {
  hit* next = nullptr;
  ENTITY* entity_hit = nullptr;
  double ray_param = 0.0;
  hit_type type_of_hit = hit_unknown;
};
TIVLO_EXPORT void delete_hit_list(hit* list);

// Every hit at or ahead of the ray point, in increasing parameter, one per
// crossing (hits_wanted 0: all, else at most that many).  A hit within
// ray_radius of an edge or vertex names that edge or vertex once (hit_unknown:
// the caller probes whether it crosses); a face hit crosses (hit_thru);
// tangent touches of a face are dropped; seams and poles of closed surfaces
// are face hits.  The body's part views given as entity_hit stay valid until
// its shape changes.  A caller that needs only the hits within some distance
// of the ray point may say so with max_distance (in world units): hits well
// beyond it (more than ten ray radii) are then not looked for.
TIVLO_EXPORT outcome
api_raytest_body(const SPAposition& ray_point, const SPAunit_vector& ray_direction,
                 double ray_radius, int hits_wanted, BODY* body, hit*& hits,
                 double max_distance = std::numeric_limits<double>::infinity());

enum point_containment { point_unknown, point_inside, point_boundary, point_outside };
// Containment of a point in a body's solids (within SPAresabs of a face:
// boundary); a sheet body has no inside.  use_boxes skips solids whose box
// does not hold the point.
TIVLO_EXPORT outcome api_point_in_body(const SPAposition& point, BODY* body,
                                       point_containment& answer, bool use_boxes);

// ---- boxes -----------------------------------------------------------------
// Tight boxes.  t: the transform to place the entity with (null: none, the
// entity's own coordinates); the tight flag is accepted, boxes are always
// tight.
TIVLO_EXPORT SPAbox get_body_box(const BODY* body, const SPAtransf* t, bool tight);
TIVLO_EXPORT SPAbox get_shell_box(const SHELL* shell, const SPAtransf* t, bool tight,
                                  SPAbox* untransformed);
TIVLO_EXPORT SPAbox get_face_box(const FACE* face, const SPAtransf* t, bool tight,
                                 SPAbox* untransformed);
// World box of every body (or part) in list; wcs must be null.  An empty
// list gives kNullEntity and leaves low and high unchanged.
class WCS;
TIVLO_EXPORT outcome api_get_entity_box(const ENTITY_LIST& list, WCS* wcs, SPAposition& low,
                                        SPAposition& high, bool tight);

// ---- slicing -----------------------------------------------------------------
// The intersection of blank with the sheet body tool, as a new wire body
// (one lump per chain of edges), in world space; graph is null when they do
// not meet.  normal is the tool plane's normal (accepted, not needed).
TIVLO_EXPORT outcome api_slice(BODY* tool, BODY* blank, const SPAunit_vector& normal, BODY*& graph);
// Orders each wire's edges into one chain (a slice's wires already are).
TIVLO_EXPORT outcome api_clean_wire(BODY* wire_body);

}  // namespace acis
