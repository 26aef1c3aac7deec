// The solid-modeller layer of the geometry module, over Open CASCADE.
//
//   spa.h       value types (positions, vectors, transforms, boxes, intervals)
//   outcome.h   outcomes, error texts, the error block, modeller start/stop
//   entity.h    entities, attributes, restore table, methods, debug lists
//   topology.h  BODY and its parts (lumps, shells, faces, wires, coedges,
//               edges, vertices)
//   api.h       save files, primitives, sweeps, covers, booleans,
//               transforms, ray tests, containment, boxes, slicing
//
// All names live in namespace acis.  Only the layer's own sources see the
// kernel (occt.h); its users see none of it.
//
// Typical uses:
//
//   Work that may fail, as one block (nothing escapes it):
//     outcome o = api_block([&] { check_outcome(api_make_sphere(r, body)); ... });
//   Routines outside a block report through their outcome only:
//     if (!api_subtract(tool, blank).ok()) ...
//
//   Placing a body: api_apply_transf(body, translate_transf(v)) composes a
//   rigid transform into body->transform(); api_change_body_trans(body,
//   nullptr, false) folds it into the shape.  Queries (boxes, ray tests,
//   containment, slicing) always see the body where it lies in world space.
//
//   A swept solid: api_make_plface(p1, p2, p3, face); api_mk_by_faces(
//   nullptr, 1, &face, body); api_sw_face_vec(face, v, 0.0, false, 2);
//   api_cover_sheet(body, nullptr, faces, false).  After a sweep, cover or
//   boolean the body's earlier part pointers (face above) are gone.
//
//   A polygon face: api_make_wire(nullptr, n, points, body) (repeat the
//   first point to close it); api_cover_wires(body, nullptr, faces); the
//   new face is faces[0].
//
//   Ray tests: api_raytest_body(point, direction, SPAresabs, 0, body, hits)
//   lists the crossings in ray order; hit::entity_hit->type_name() is
//   "face", "edge" or "vertex"; ray_param times the body's scale
//   (body->transform()->transform().scaling(), 1 without a transform) is the
//   distance from the point.  Edge and vertex hits are hit_unknown: probe
//   with api_point_in_body to learn whether the ray crosses there.  Release
//   the list with delete_hit_list.
//
//   An unbounded cutting sheet for api_slice:
//     new BODY(new LUMP(new SHELL(new FACE(nullptr, nullptr,
//         new PLANE(plane(point, normal)), FORWARD), nullptr, nullptr), nullptr))
//   and the cut's walk: for each lump l of the wire body, l->shell()->wire()
//   ->coedge(), then next() until it returns null or the first coedge again;
//   per coedge edge(), sense(), start()/end()->geometry()->coords(), and
//   edge()->param_range() with edge()->geometry()->equation() (type() ==
//   straight_type, eval_position(t)).
#pragma once

#include "platform/acis/api.h"
#include "platform/acis/entity.h"
#include "platform/acis/outcome.h"
#include "platform/acis/spa.h"
#include "platform/acis/topology.h"
