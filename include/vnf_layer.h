/* VNF file library: what the layers above it (the IDL file interface and
 * the routines built on it) take from the library besides its by-reference
 * routines.  C++ only, and not exported: these are the library's limits and
 * codes, three read-only queries of its state, the hook through which the
 * error reporter shows its lines, and the accessors of the state blocks it
 * shares by name.
 *
 * The file library's own internal headers stay inside lib/vnf; a layer
 * above that needs a fact about the library finds it here.
 */
#ifndef VNF_LAYER_H
#define VNF_LAYER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vnf {

inline constexpr int kMaxFiles = 20;     // FIDs are 1..kMaxFiles
inline constexpr int kNameLen = 64;      // a file name as the library keeps it
inline constexpr int kUnitOff = -100;    // debug or verbose unit switched off
inline constexpr int kPrecReduced = -3;  // float precision codes (vngfpr_, vnsfpr_)
inline constexpr int kPrecFull = -6;

inline bool valid_fid(int fid) {
  return fid >= 1 && fid <= kMaxFiles;
}

/* A table indexed by FID (1..kMaxFiles), not by position. */
template <typename T>
struct PerFid {
  std::array<T, kMaxFiles> v{};
  T& operator[](int fid) { return v[static_cast<size_t>(fid - 1)]; }
  const T& operator[](int fid) const { return v[static_cast<size_t>(fid - 1)]; }
  void fill(const T& x) { v.fill(x); }
};

/* The verbose and debug units as vnsvrb_ and vnsdbg_ left them (kUnitOff
   when off). */
int32_t verbose_unit();
int32_t debug_unit();

/* True when fid (1..kMaxFiles) has no file open on it. */
bool file_closed(int fid);

/* The error reporter shows each of its lines (already built, trailing
   blanks dropped) through the display as an IDL continuation line.  Until a
   layer installs one, the lines go to the IDL message service directly, the
   same way the IDL layer's message channel sends them.  Passing nullptr
   restores that.  Not thread-safe: install before the first file call. */
using ErrorDisplay = void (*)(std::string_view line);
void set_error_display(ErrorDisplay display);

/* The state blocks the library shares by name (vnbufm_, vnerrc_, vnerrs_
   and vnfilc_ give their addresses), and their accessors.  The layout of
   the blocks is the library's own.  A layer built without a file library
   of its own defines the accessors over the blocks of the library loaded
   before it. */
struct VnBufm;
struct VnErrc;
struct VnErrs;
struct VnFilc;
VnBufm& vnbufm();
VnErrc& vnerrc();
VnErrs& vnerrs();
VnFilc& vnfilc();

}  // namespace vnf

#endif
