// The IDL layer's table of user file ids, indexed by FID.
#pragma once

#include <array>
#include <cstdint>

#include "vnf_layer.h"

namespace tivlo {

inline constexpr int kUfidNameLen = 256;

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
