// Outcomes, error texts, the modeller error block, and modeller start and
// stop.  Every api_ routine of the layer reports through an outcome and never
// throws; code that works with entities directly runs inside api_block, which
// turns a modeller error (sys_error, check_outcome, a geometry-kernel
// failure, exhausted memory) into the block's outcome.
#pragma once

#include <utility>

#include "tivlo_export.h"

namespace acis {

// Error numbers of the layer; find_err_mess gives each one's text.
enum err_mess_type : int {
  kNoError = 0,
  kKernelFailure = 1,   // "geometry kernel failure"
  kNullEntity = 2,      // "no entity given"
  kNotSaveFile = 3,     // "not a save file of this modeller"
  kDamagedSave = 4,     // "save file truncated or damaged"
  kNotRigid = 5,        // "transform is not a rigid motion"
  kBadDimension = 6,    // "dimension must be positive"
  kSweepFailed = 7,     // "face cannot be swept"
  kCoverFailed = 8,     // "wire or sheet cannot be covered"
  kBooleanFailed = 9,   // "boolean operation failed"
  kSliceFailed = 10,    // "slice failed"
  kWriteFailed = 11,    // "cannot write save file"
  kNoMemory = 12,       // "not enough memory" (ours or the kernel's allocator)
  kNotInBody = 13,      // "entity is not part of a body"
  kZeroDirection = 14,  // "direction has zero length"
  kTooFewPoints = 15,   // "too few points"
  kUnsupported = 16,    // "shape not supported"
  kInterrupted = 17,    // "interrupted"
  kNotFinite = 18,      // "coordinate is not a finite number"
};

class TIVLO_EXPORT outcome {
 public:
  outcome() = default;
  explicit outcome(int error_number) : error_(error_number) {}
  int error_number() const { return error_; }
  bool ok() const { return error_ == 0; }

 private:
  int error_ = 0;
};

// Text for an error number; unknown numbers give "unknown error".
TIVLO_EXPORT const char* find_err_mess(int error_number);

// Raises a modeller error: inside api_block it ends the block with that
// number as its outcome.  Outside a block it is caught by the enclosing
// api_ routine or must not be used.
[[noreturn]] TIVLO_EXPORT void sys_error(int error_number);
// sys_error(result.error_number()) when the outcome reports a failure.
TIVLO_EXPORT void check_outcome(const outcome& result);
// Throws std::bad_alloc when the outcome reports exhausted memory (ours or
// the kernel's allocator).  Code that takes a failed call for a miss (a ray
// that hits nothing, a point of unknown containment) calls this first, so
// that running out of memory ends the work instead of reading as a miss.
TIVLO_EXPORT void check_memory(const outcome& result);

namespace detail {
TIVLO_EXPORT void block_enter();
TIVLO_EXPORT void block_leave();
TIVLO_EXPORT outcome current_exception_outcome();  // inside a catch(...) handler
}  // namespace detail

// The modeller error block.  Runs work(); any modeller error raised inside
// (sys_error, check_outcome, a kernel exception, std::bad_alloc) ends it and
// becomes the outcome; success gives error number 0.  Roll-back copies
// recorded inside (ENTITY::backup) are released when the block ends; the
// layer keeps no roll-back history, so entities changed before a failure stay
// changed.  Nothing escapes.
template <class Work>
TIVLO_EXPORT outcome api_block(Work&& work) noexcept {
  struct Guard {
    Guard() { detail::block_enter(); }
    ~Guard() { detail::block_leave(); }
  } guard;
  try {
    std::forward<Work>(work)();
    return outcome();
  } catch (...) {
    return detail::current_exception_outcome();
  }
}

// True while api_block is running (the bulletin board is open).
TIVLO_EXPORT bool in_error_block();

// Modeller start and stop, and the components initialised one by one in the
// order of Component.  The geometry kernel needs none of them: the calls only
// record the state, so api_ routines work whether or not they were made.
enum class Component : int {
  blending,
  booleans,
  clearance,
  constructors,
  covering,
  cellular_topology,
  euler_ops,
  faceter,
  intersectors,
  kernel,
  offsetting,
  local_ops,
  part_manager,
  persistent_ids,
  skinning,
  spline,
  sweeping,
  count
};

TIVLO_EXPORT outcome api_start_modeller(int memory_size);
TIVLO_EXPORT outcome api_stop_modeller();
TIVLO_EXPORT bool modeller_started();
TIVLO_EXPORT outcome api_initialize(Component c);
TIVLO_EXPORT outcome api_terminate(Component c);
TIVLO_EXPORT bool component_initialized(Component c);

TIVLO_EXPORT outcome api_initialize_blending();
TIVLO_EXPORT outcome api_initialize_booleans();
TIVLO_EXPORT outcome api_initialize_clearance();
TIVLO_EXPORT outcome api_initialize_constructors();
TIVLO_EXPORT outcome api_initialize_covering();
TIVLO_EXPORT outcome api_initialize_cellular_topology();
TIVLO_EXPORT outcome api_initialize_euler_ops();
TIVLO_EXPORT outcome api_initialize_faceter();
TIVLO_EXPORT outcome api_initialize_intersectors();
TIVLO_EXPORT outcome api_initialize_kernel();
TIVLO_EXPORT outcome api_initialize_offsetting();
TIVLO_EXPORT outcome api_initialize_local_ops();
TIVLO_EXPORT outcome api_initialize_part_manager();
TIVLO_EXPORT outcome api_initialize_persistent_ids();
TIVLO_EXPORT outcome api_initialize_skinning();
TIVLO_EXPORT outcome api_initialize_spline();
TIVLO_EXPORT outcome api_initialize_sweeping();
TIVLO_EXPORT outcome api_terminate_blending();
TIVLO_EXPORT outcome api_terminate_booleans();
TIVLO_EXPORT outcome api_terminate_clearance();
TIVLO_EXPORT outcome api_terminate_constructors();
TIVLO_EXPORT outcome api_terminate_covering();
TIVLO_EXPORT outcome api_terminate_cellular_topology();
TIVLO_EXPORT outcome api_terminate_euler_ops();
TIVLO_EXPORT outcome api_terminate_faceter();
TIVLO_EXPORT outcome api_terminate_intersectors();
TIVLO_EXPORT outcome api_terminate_kernel();
TIVLO_EXPORT outcome api_terminate_offsetting();
TIVLO_EXPORT outcome api_terminate_local_ops();
TIVLO_EXPORT outcome api_terminate_part_manager();
TIVLO_EXPORT outcome api_terminate_persistent_ids();
TIVLO_EXPORT outcome api_terminate_skinning();
TIVLO_EXPORT outcome api_terminate_spline();
TIVLO_EXPORT outcome api_terminate_sweeping();

}  // namespace acis
