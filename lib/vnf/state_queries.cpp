// Layer: the base of the file library, beside state.cpp.
//
// The queries of the state that the IDL layer makes through vnf_layer.h.
// They read the state blocks only through their accessors, so a library
// that takes the blocks from a libtivlo loaded before it (tivlo_pdb_lnx32)
// compiles this file too and needs no copy of its own.
#include <string>
#include <string_view>

#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"

namespace vnf {
namespace {

// A library that takes the state blocks from a libtivlo loaded before it
// takes its files' units from there too: its own run time's units are not
// the files'.
#ifdef TIVLO_STATE_FROM_LIBTIVLO
constexpr bool kUnitsAreTheFiles = false;
#else
constexpr bool kUnitsAreTheFiles = true;
#endif

}  // namespace

int32_t verbose_unit() {
  return vnerrs().verbose_unit;
}
int32_t debug_unit() {
  return vnerrs().debug_unit;
}
bool file_closed(int fid) {
  return vnbufm().access[fid] == kClosed;
}

std::string opened_name(int fid) {
  if (!valid_fid(fid) || file_closed(fid)) return {};
  const auto& kept = vnfilc().name[fid];
  const std::string_view name = fstr::trim_right(std::string_view(kept.data(), kept.size()));
  if (name.size() < kept.size()) return std::string(name);
  // The kept name fills its field and may be cut: the unit's name is the
  // whole one.
  if (!kUnitsAreTheFiles) return {};
  std::string whole = fio::name_of(vnbufm().unit[fid]);
  return whole.starts_with(name) ? whole : std::string();
}

}  // namespace vnf
