// The boundary guard of the settings, header-walk and listing routines:
// nothing thrown inside (only message lines and names allocate) leaves an
// exported routine.  A failure before a status was set still shows as one.
#pragma once

#include <cstdint>

namespace tivlo {

// Status of a call whose memory for a message line or a name ran out.
inline constexpr int32_t kOutOfMemory = -12;

template <typename Body>
void no_throw(int32_t* status, Body&& body) noexcept {
  try {
    body();
  } catch (...) {
    if (status != nullptr && *status == 0) *status = kOutOfMemory;
  }
}

}  // namespace tivlo
