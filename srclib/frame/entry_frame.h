// The frame every exported routine of libtivlo, libdrusk and libquarn stands
// in: the exception boundary, IDL's argument vector, and the type-erased call
// of a by-reference worker with the addresses of that vector.  Each library
// keeps its own argument-count table and wrong-count lines (they differ in
// wording, channel and status); what they share is here, and nothing here
// allocates, sends a message or keeps state.
//
// An IDL entry point is written as
//
//   IDL_ENTRY(vnf_slclose) { ... }              // void vnf_slclose_(argc, argv)
//   IDL_STATUS_ENTRY(TIVLO_API, acis_box, 1) { ... return status; }
//                                               // int acis_box(argc, argv)
//
// and the macro runs the body inside the boundary, so nothing thrown in it
// (only allocations throw in these libraries) reaches the caller.  A
// by-reference routine runs its body inside no_throw or no_throw_value
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "tivlo_export.h"

namespace frame {

// Status of a call whose memory ran out (for a message line, a name or a
// table) before it had set a status of its own.
inline constexpr int32_t kNoMemory = -12;

// Runs body and lets nothing it throws out.  A failure before the routine
// set *status (still 0) shows as kNoMemory; a status already set stays.
// status may be null for a routine without one.
template <typename Body>
void no_throw(int32_t* status, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    if (status != nullptr && *status == 0) *status = kNoMemory;
  }
}

// The boundary of a routine whose allocation failure has a status of its
// own: a failure sets *status to failed, whatever it held.
template <typename Body>
void no_throw(int32_t* status, int32_t failed, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    *status = failed;
  }
}

// The boundary of a routine that returns its status (or a result): body's
// result, or failed when anything was thrown.
template <typename R, typename Body>
R no_throw_value(R failed, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

// IDL's argument k as a T*.
template <typename T>
T* arg(void* const* argv, int k) {
  return static_cast<T*>(argv[k]);
}

// A by-reference worker behind a type-erased call: its pointer arguments
// come from args in order (argv slots, or what the entry put in their
// place), its hidden character lengths from lengths in order.  The call
// gives the worker's int result, 0 for a worker without one.
using Invoker = int (*)(void* const* args, const size_t* lengths);

struct Worker {
  Invoker call = nullptr;
  int args = 0;  // number of pointer arguments (argv slots 0..args-1)
};

template <auto F>
struct WorkerCall;

template <typename R, typename... Ts, R (*F)(Ts...)>
struct WorkerCall<F> {
  static_assert(std::is_void_v<R> || std::is_same_v<R, int>, "a worker returns int or nothing");
  static constexpr int kPointers = (0 + ... + (std::is_pointer_v<Ts> ? 1 : 0));

  template <typename T, size_t I>
  static T pick(void* const* args, const size_t* lengths) {
    if constexpr (std::is_pointer_v<T>)
      return static_cast<T>(args[I]);
    else
      return lengths[I - kPointers];
  }

  static int call(void* const* args, const size_t* lengths) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
      if constexpr (std::is_void_v<R>) {
        F(pick<Ts, I>(args, lengths)...);
        return 0;
      } else {
        return F(pick<Ts, I>(args, lengths)...);
      }
    }
    (std::make_index_sequence<sizeof...(Ts)>{});
  }
};

template <auto F>
constexpr Worker worker() {
  return Worker{&WorkerCall<F>::call, WorkerCall<F>::kPointers};
}

}  // namespace frame

// IDL's external call as libtivlo exports it: argument count by value, array
// of argument addresses, no result, the name with a trailing underscore.
// The body after the macro is the entry point's own; the exported routine
// runs it inside the boundary.
#define IDL_ENTRY(name)                                                  \
  static void name##_body(int argc, void** argv);                        \
  TIVLO_API void name##_(int argc, void** argv) {                        \
    frame::no_throw(nullptr, [argc, argv] { name##_body(argc, argv); }); \
  }                                                                      \
  static void name##_body([[maybe_unused]] int argc, [[maybe_unused]] void** argv)

// IDL's external call as the geometry module exports it: the same arguments,
// a 32-bit status as result, the name as given, exported through `api` (the
// module's export macro).  A failure the body lets out gives `failed`.
#define IDL_STATUS_ENTRY(api, name, failed)                                                 \
  static int name##_body(int argc, void** argv);                                            \
  api int name(int argc, void* argv[]) {                                                    \
    return frame::no_throw_value(failed, [argc, argv] { return name##_body(argc, argv); }); \
  }                                                                                         \
  static int name##_body([[maybe_unused]] int argc, [[maybe_unused]] void** argv)
