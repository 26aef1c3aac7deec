// Slot maps of the entry points that hand their argv slots to one worker:
// the nine typed readers, the eight writers, the regridding routine and the
// plain pass-through ones (the solver, zunda, charg_eq, put2uniform, whose
// rows have no texts).  Each entry point is one row: the worker it calls,
// which argv slots are texts that the worker gets from the string scratch
// instead, where their byte lengths and string counts sit, and which
// capacities are bounded by the 512 labels of the scratch.  run_entry does
// the count check, the converting in, the worker call and the copying back
// for all of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "srclib/vnf/idl_frame.h"

namespace tivlo::typed {

// The fixed-length texts a worker may be handed in place of an IDL byte
// array: the scratch TLABEL (256) and COMMENT (2048), the four scratch label
// arrays (512 labels of 64), and the six 240-character texts of vnf_slwrite.
enum class Text : uint8_t {
  Tlabel,
  Comment,
  Label0,
  Label1,
  Label2,
  Label3,
  Own0,
  Own1,
  Own2,
  Own3,
  Own4,
  Own5
};

// One text argument.  A single text has no count; a label array has the
// slot of its string count (writers: lowered to 512 in place by the
// conversion; readers: how many labels go back) and, for readers, the slot
// of the capacity that also bounds the copy back.  width is the slot of the
// byte length (per string for arrays); -1 means no conversion at all (the
// worker still gets the scratch text).
struct TextSlot {
  int8_t slot = -1;
  Text text = Text::Tlabel;
  int8_t width = -1;
  int8_t count = -1;
  int8_t capacity = -1;
};

// The worker of a row: a by-reference routine called with the argv slots
// (texts replaced by the scratch's) and the texts' fixed lengths
// (srclib/frame/entry_frame.h).
using frame::worker;
using frame::Worker;
// The most argv slots any entry point has (zunda_sl: 45).
inline constexpr int kMaxSlots = 48;

// Writers convert their texts before the call; readers copy theirs back
// after it, whatever the worker's status.
enum class Flow : uint8_t { In, Out };

struct SlotMap {
  Entry entry;
  int argc;
  Worker worker;
  Flow flow;
  std::array<TextSlot, 6> texts{};       // in slot order, unused ones with slot -1
  std::array<int8_t, 2> capped{-1, -1};  // capacity slots passed on as min(value, 512)
};

// A map is sound when every text and capped slot is one the worker takes,
// texts come in slot order (their lengths follow in that order), and every
// length, count and capacity slot lies inside argc.
constexpr bool well_formed(const SlotMap& m) {
  int last = -1;
  for (const TextSlot& t : m.texts) {
    if (t.slot < 0) continue;
    if (t.slot <= last || t.slot >= m.worker.args) return false;
    last = t.slot;
    if (t.width >= m.argc || t.count >= m.argc || t.capacity >= m.argc) return false;
    if (m.flow == Flow::Out && t.count >= 0 && t.capacity < 0) return false;
  }
  for (int8_t c : m.capped)
    if (c >= m.worker.args) return false;
  return m.worker.args <= m.argc && m.argc <= kMaxSlots && accepts(m.entry, m.argc);
}

// Every row is sound and accepted by its entry's counts in
// entry_points.def, and every count an entry of the table accepts has its
// row (a count without one would pass the check and do nothing).
template <size_t N>
constexpr bool well_formed(const SlotMap (&maps)[N]) {
  for (const SlotMap& m : maps) {
    if (!well_formed(m)) return false;
    const EntryCounts& c = kEntryCounts[static_cast<int>(m.entry)];
    for (int i = 0; i < c.n; ++i) {
      bool found = false;
      for (const SlotMap& other : maps)
        found = found || (other.entry == m.entry && other.argc == c.counts[static_cast<size_t>(i)]);
      if (!found) return false;
    }
  }
  return true;
}

// The whole entry point: count check with the entry's wrong-count line,
// then the row of `maps` for this entry and argc.  Never throws.
void run_entry(std::span<const SlotMap> maps, Entry entry, int argc, void** argv) noexcept;

}  // namespace tivlo::typed
