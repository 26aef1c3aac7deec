// IDL entry point of charg_eq: its six arguments, passed unchanged.
#include "srclib/vnf/idl_frame.h"
#include "stopping.h"

IDL_ENTRY(slcharg_eq) {
  if (!tivlo::check_argc(tivlo::Entry::slcharg_eq, argc)) return;
  charg_eq_(static_cast<const int32_t*>(argv[0]), static_cast<const int32_t*>(argv[1]),
            static_cast<const float*>(argv[2]), static_cast<float*>(argv[3]),
            static_cast<const int32_t*>(argv[4]), static_cast<int32_t*>(argv[5]));
}
