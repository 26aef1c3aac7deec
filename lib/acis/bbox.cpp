// The box around every registered part, for sizing a grid, and a body's
// box diagonal.
#include <cmath>

#include "drusk.h"
#include "lib/acis/assembly.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

double diameter(acis::BODY* body) {
  const acis::SPAbox b = get_box(body);
  return (b.high() - b.low()).len();
}

// Status 0 with the six values stored; 1 when there is no part or the
// modeller could not give the box (the outputs are then left untouched).
DRUSK_IDL_ENTRY(acis_bounding_box) {
  int status = 0;
  if (!drusk::check_argc(drusk::Entry::acis_bounding_box, argc, status)) return status;
  const acis::outcome block = acis::api_block([&] {
    acis::ENTITY_LIST bodies;
    for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet())
      if (t->get_body() != nullptr) bodies.add(t->get_body());
    acis::SPAposition low, high;
    if (bodies.count() == 0) {
      status = 1;
      return;
    }
    if (!handle_outcome(acis::api_get_entity_box(bodies, nullptr, low, high, false))) {
      status = 1;
      return;
    }
    const double v[6] = {low.x(), low.y(), low.z(), high.x(), high.y(), high.z()};
    for (int i = 0; i < 6; ++i) *frame::arg<double>(argv, i) = v[i];
  });
  return block.ok() ? status : 1;
}
