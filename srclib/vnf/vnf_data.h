// The IDL layer's table of user file ids, indexed by FID.
#pragma once

#include <array>
#include <cstdint>

#include "tivlo_traits.h"
#include "vnf_layer.h"

namespace tivlo {

// Length of the layer's file-name texts: 256 characters, or 160 in the
// builds that keep the older, shorter names.  A longer name is refused,
// never cut.
inline constexpr int kUfidNameLen = TIVLO_NAME_CHARS;
static_assert(kUfidNameLen > 0);

// User file id, open mode and the name the file was opened under, per FID.
// A slot with ufid 0 is free; mode and name are not cleared on close.
struct VnfData {
  vnf::PerFid<int32_t> ufid;
  vnf::PerFid<int32_t> open_mode;
  vnf::PerFid<std::array<char, kUfidNameLen>> name;
  VnfData() {
    for (auto& n : name.v) n.fill(' ');
  }
};

VnfData& vnf_data();

}  // namespace tivlo
