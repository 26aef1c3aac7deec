// IDL entry point of the field solver: checks the argument count and hands
// the 39 variables to p2d unchanged.
#include <cstdint>

#include "p2d.h"
#include "srclib/vnf/idl_frame.h"

namespace {

template <typename T>
T* arg(void** argv, int k) {
  return static_cast<T*>(argv[k]);
}

}  // namespace

IDL_ENTRY(p2d_sl) {
  if (!tivlo::check_argc(tivlo::Entry::p2d_sl, argc)) return;
  using I = int32_t;
  using R = float;
  p2d_(arg<I>(argv, 0), arg<I>(argv, 1), arg<I>(argv, 2), arg<I>(argv, 3), arg<I>(argv, 4),
       arg<I>(argv, 5), arg<I>(argv, 6), arg<I>(argv, 7), arg<I>(argv, 8), arg<R>(argv, 9),
       arg<R>(argv, 10), arg<R>(argv, 11), arg<R>(argv, 12), arg<R>(argv, 13), arg<I>(argv, 14),
       arg<I>(argv, 15), arg<I>(argv, 16), arg<I>(argv, 17), arg<I>(argv, 18), arg<I>(argv, 19),
       arg<I>(argv, 20), arg<I>(argv, 21), arg<I>(argv, 22), arg<I>(argv, 23), arg<I>(argv, 24),
       arg<I>(argv, 25), arg<I>(argv, 26), arg<I>(argv, 27), arg<I>(argv, 28), arg<R>(argv, 29),
       arg<I>(argv, 30), arg<R>(argv, 31), arg<R>(argv, 32), arg<R>(argv, 33), arg<R>(argv, 34),
       arg<R>(argv, 35), arg<R>(argv, 36), arg<I>(argv, 37), arg<I>(argv, 38));
}
