// Outcomes, error texts, modeller errors and modeller start and stop.
#include "platform/acis/outcome.h"

#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <array>
#include <exception>
#include <new>

#include "platform/acis/state.h"

namespace acis {

namespace {

// Thrown by sys_error; caught by api_block and by every api_ routine.
struct modeller_error {
  // The error number given to sys_error; current_exception_outcome turns a zero here into
  // kKernelFailure so that a raised error never reads as success.
  int number;
};

// Indexed by err_mess_type, so entry n is the text of error number n (0 to 18); a new error number
// needs its text appended here in the same position.
constexpr std::array<const char*, 19> kErrorTexts = {
    "no error",
    "geometry kernel failure",
    "no entity given",
    "not a save file of this modeller",
    "save file truncated or damaged",
    "transform is not a rigid motion",
    "dimension must be positive",
    "face cannot be swept",
    "wire or sheet cannot be covered",
    "boolean operation failed",
    "slice failed",
    "cannot write save file",
    "not enough memory",
    "entity is not part of a body",
    "direction has zero length",
    "too few points",
    "shape not supported",
    "interrupted",
    "coordinate is not a finite number",
};

}  // namespace

const char* find_err_mess(int error_number) {
  // Numbers outside the table, such as -1 or 19, get the fallback text instead of an out-of-range
  // read.
  if (error_number < 0 || error_number >= static_cast<int>(kErrorTexts.size()))
    return "unknown error";
  return kErrorTexts[static_cast<std::size_t>(error_number)];
}

void sys_error(int error_number) {
  // Unwinds to the nearest api_block or api_ routine handler, where current_exception_outcome
  // turns it back into an outcome.
  throw modeller_error{error_number};
}

void check_outcome(const outcome& result) {
  if (!result.ok()) sys_error(result.error_number());
}

void check_memory(const outcome& result) {
  // Only exhausted memory throws; any other failure returns normally, so the caller may still take
  // it for a miss.
  if (result.error_number() == kNoMemory) throw std::bad_alloc();
}

namespace detail {

outcome current_exception_outcome() {
  try {
    // Rethrows the exception being handled, so this must run inside a catch handler; the handlers
    // below classify it by type.
    throw;
  } catch (const modeller_error& e) {
    return outcome(e.number != 0 ? e.number : kKernelFailure);
  } catch (const Standard_OutOfMemory&) {
    // The kernel's allocator found no room: the same as our own.
    return outcome(kNoMemory);
  } catch (const Standard_Failure&) {
    // Any other kernel exception counts as a generic kernel failure.
    return outcome(kKernelFailure);
  } catch (const std::bad_alloc&) {
    return outcome(kNoMemory);
  } catch (...) {
    return outcome(kKernelFailure);
  }
}

}  // namespace detail

// ---- start and stop ----------------------------------------------------------
outcome api_start_modeller(int /*memory_size*/) {
  // The memory size is ignored; starting only records the flag.
  detail::modeller_state().started = true;
  return outcome();
}

outcome api_stop_modeller() {
  detail::ModellerState& s = detail::modeller_state();
  s.started = false;
  // Stopping also marks every component as uninitialised.
  s.components.fill(false);
  return outcome();
}

bool modeller_started() {
  return detail::modeller_state().started;
}

outcome api_initialize(Component c) {
  detail::modeller_state().components.at(static_cast<std::size_t>(c)) = true;
  return outcome();
}

outcome api_terminate(Component c) {
  detail::modeller_state().components.at(static_cast<std::size_t>(c)) = false;
  return outcome();
}

bool component_initialized(Component c) {
  return detail::modeller_state().components.at(static_cast<std::size_t>(c));
}

// Defines api_initialize_X and api_terminate_X for a component name, each forwarding to the
// generic call with Component::X.
#define ACIS_COMPONENT(name)                \
  outcome api_initialize_##name() {         \
    return api_initialize(Component::name); \
  }                                         \
  outcome api_terminate_##name() {          \
    return api_terminate(Component::name);  \
  }
ACIS_COMPONENT(blending)
ACIS_COMPONENT(booleans)
ACIS_COMPONENT(clearance)
ACIS_COMPONENT(constructors)
ACIS_COMPONENT(covering)
ACIS_COMPONENT(cellular_topology)
ACIS_COMPONENT(euler_ops)
ACIS_COMPONENT(faceter)
ACIS_COMPONENT(intersectors)
ACIS_COMPONENT(kernel)
ACIS_COMPONENT(offsetting)
ACIS_COMPONENT(local_ops)
ACIS_COMPONENT(part_manager)
ACIS_COMPONENT(persistent_ids)
ACIS_COMPONENT(skinning)
ACIS_COMPONENT(spline)
ACIS_COMPONENT(sweeping)
#undef ACIS_COMPONENT

}  // namespace acis
