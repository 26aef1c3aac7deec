/* VNF file library: what the layers above it (the IDL file interface and
 * the routines built on it) take from the library besides its by-reference
 * routines.  C++ only, and not exported: these are the library's limits and
 * codes, the dataset types and their body layouts, three read-only queries
 * of its state, the hook through which the error reporter shows its lines,
 * and the accessors of the state blocks it shares by name.
 *
 * The file library's own internal headers stay inside lib/vnf; a layer
 * above that needs a fact about the library finds it here.
 */
#ifndef VNF_LAYER_H
#define VNF_LAYER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

/* The dataset types, one per row of vnf_dataset_types.def: each type code
   by name (kUF3 is 1, kNGD 7, ...), and the body layout the file library
   writes and reads for it.  The layout of the block-structured types: the
   grid (Uniform3: origin and spacing per axis; Uniform1: one axis; Arrays:
   one coordinate array per axis; None for the other types), the data (one
   float array, three for Vector, one integer array, or None) and whether
   the spare values are an integer array rather than five words. */
enum DatasetType : int32_t {
#define DATASET_TYPE(code, id, short_name, long_name, grid, data, int_spares, reader) k##id = code,
#include "vnf_dataset_types.def"
#undef DATASET_TYPE
};

struct DatasetLayout {
  enum class Grid { None, Uniform3, Uniform1, Arrays };
  enum class Data { None, Float, Vector, Integer };
  int32_t type;
  Grid grid;
  Data data;
  bool integer_spares;

  constexpr int axes() const { return grid == Grid::Uniform1 ? 1 : 3; }
  /* Stored data arrays per block. */
  constexpr int components() const { return data == Data::Vector ? 3 : data == Data::None ? 0 : 1; }
};

/* By type code. */
inline constexpr DatasetLayout kDatasetLayouts[] = {
#define DATASET_TYPE(code, id, short_name, long_name, grid, data, int_spares, reader) \
  {code, DatasetLayout::Grid::grid, DatasetLayout::Data::data, int_spares != 0},
#include "vnf_dataset_types.def"
#undef DATASET_TYPE
};
inline constexpr int32_t kDatasetTypeCount =
    static_cast<int32_t>(sizeof kDatasetLayouts / sizeof kDatasetLayouts[0]);

inline constexpr bool is_dataset_type(int32_t code) {
  return code >= 0 && code < kDatasetTypeCount;
}

/* The layout of a type code; is_dataset_type(code) must hold. */
inline constexpr const DatasetLayout& dataset_layout(int32_t code) {
  return kDatasetLayouts[code];
}

/* The verbose and debug units as vnsvrb_ and vnsdbg_ left them (kUnitOff
   when off). */
int32_t verbose_unit();
int32_t debug_unit();

/* True when fid (1..kMaxFiles) has no file open on it. */
bool file_closed(int fid);

/* The whole name the open file fid was opened under, trailing blanks
   dropped; empty when fid is not an open file or its name is not known in
   full.  The library keeps kNameLen characters of a name; a name that
   fills them is taken from the file's unit, which a library that takes
   the file library from a libtivlo loaded before it (tivlo_pdb_lnx32)
   cannot ask: there such a name is not known. */
std::string opened_name(int fid);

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
