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
#pragma once

#include "acis/api.h"
#include "acis/entity.h"
#include "acis/outcome.h"
#include "acis/spa.h"
#include "acis/topology.h"
