// libquarn's idl_main on fed input.
#include "quarn_loop_cases.h"

quarn_test::IdlMainFn quarn_test::loop_under_test() {
  return &idl_main_;
}
