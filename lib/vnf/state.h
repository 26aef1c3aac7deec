// Process-wide state of the VNF file library, and the call guard that every
// routine with an error flag stands behind.
//
// The layers of lib/vnf, bottom up: this state with the error reporter;
// record I/O on a unit (recio); buffered words (bufio); number encodings and
// arrays (encode, arrays); dataset framing (layout, dataset_io); the dataset
// types (grids, lists).  The directory (dirblk, directory, with search and
// listing over it) sits beside the dataset framing, not above it, and whole
// files (files) call the record engine directly as well as the directory.
// Each file says its place in its first lines.
//
// The blocks keep the names and the initial values the library has always
// had; tables indexed by file id (FID 1..20) are PerFid tables, indexed with
// the FID itself.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vnf_layer.h"

namespace vnf {

// kMaxFiles, kNameLen, kUnitOff, the precision codes, PerFid and valid_fid
// come from vnf_layer.h, the face the layers above see.
inline constexpr int kRecordWords = 2048;
inline constexpr int kFirstUnit = 20;
inline constexpr int kLastUnit = 90;

enum AccessMode : int32_t { kClosed = -1, kRead = 0, kWrite = 1, kReadWrite = 2 };

// Flags are true when -1 and false when 0; only the low bit counts.
inline bool flag(int32_t v) {
  return (v & 1) != 0;
}
inline constexpr int32_t kTrue = -1;
inline constexpr int32_t kFalse = 0;

// Last error and output settings.
struct VnErrs {
  int32_t fid = 0;
  int32_t buffer_offset = 0;
  int32_t unit = 0;
  int32_t number = 0;
  int32_t record = 0;
  int32_t access = 0;
  int32_t debug_unit = kUnitOff;
  int32_t verbose_unit = kUnitOff;
  int32_t output_flag = kFalse;
  int32_t debug_separate = kFalse;
};

struct VnErrc {
  std::array<char, kNameLen> file_name;
  std::array<char, 6> routine;
  VnErrc() {
    file_name.fill(' ');
    routine.fill(' ');
  }
};

// Open-file list and float precisions.
struct VnFils {
  int32_t open_count = 0;
  int32_t current_entry = 0;
  std::array<int32_t, kMaxFiles> open_list{};  // FIDs in opening order
  int32_t default_precision = kPrecReduced;
  PerFid<int32_t> precision;
  VnFils() { precision.fill(kPrecReduced); }
};

// New-file status word and the file names.
struct VnFilc {
  std::array<char, 8> new_status;
  PerFid<std::array<char, kNameLen>> name;
  VnFilc() {
    new_status.fill(' ');
    new_status[0] = 'n';
    new_status[1] = 'e';
    new_status[2] = 'w';
    for (auto& n : name.v) n.fill(' ');
  }
};

// Per-file record-buffer tables and the record buffers (words as 32-bit
// integers of -32768..32767).
struct VnBufm {
  PerFid<int32_t> at_eof;
  PerFid<int32_t> dir_flag;
  PerFid<int32_t> dirty;
  PerFid<int32_t> eod_address;
  PerFid<int32_t> buffer_offset;
  PerFid<int32_t> record;
  PerFid<int32_t> access;
  PerFid<int32_t> unused;
  PerFid<int32_t> unit;
  PerFid<int32_t> last_record;
  PerFid<int32_t> current_den;
  PerFid<int32_t> dataset_count;
  PerFid<std::array<int32_t, kRecordWords>> buffer;
  VnBufm() {
    access.fill(kClosed);
    unit.fill(-1);
  }
};

// Packing scratch for strings, arrays and copies.
struct VnBufp {
  std::array<int32_t, 512> words{};
};

// RFU words of the last dataset header read.
struct VnHrfu {
  int32_t leading_set = 0;
  std::array<int32_t, 10> rfu;
  VnHrfu() { rfu.fill(-3); }
};

struct DirBlock;  // the in-memory directory's block of 50 entries

struct VnBufd {
  DirBlock* current = nullptr;
};

// The process-wide blocks.  Each is a single object for the life of the
// process; nothing reinitialises them.  vnerrs, vnerrc, vnfilc and vnbufm,
// the blocks shared by name, are declared in vnf_layer.h.
VnFils& vnfils();
VnBufp& vnbufp();
VnBufd& vnbufd();
VnHrfu& vnhrfu();

// The name every code that is no dataset type takes: the one after the
// last type's.
inline constexpr int kUnknownType = kDatasetTypeCount;

// Dataset type names by type code; "Unknown" (type_name(kUnknownType)) for
// any code that is no dataset type.
std::string_view type_name(int code);

// Records an error and shows it through the error display (the C++ side of
// vnserr; see vnf_layer.h for the display).
void report(std::string_view name, int number, int fid, std::string_view text) noexcept;

// The call guard.  Constructed first thing in every routine with an error
// flag: it writes the entry trace line, and when the flag is non-zero on entry
// it reports "Error Flag Non-zero on Entry" and marks the call blocked, so the
// routine returns at once.  Its destructor writes the exit trace line with the
// flag's final value.
//
//   int32_t vngnof_(int32_t* ier) {
//     vnf::Call call("VNGNOF", ier);
//     if (call.blocked()) return 0;
//     ...
//     if (bad) return call.fail(1, fid, "File not in open file list"), -1;
//   }
class Call {
 public:
  Call(std::string_view report_name, int32_t* ier);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  bool blocked() const { return blocked_; }
  // Sets the flag to number and reports the error; returns number.
  int32_t fail(int32_t number, int fid, std::string_view text);
  // Sets the flag to -1 (end of data) without a report.
  void end_of_data() { *ier_ = -1; }
  int32_t* flag() const { return ier_; }
  std::string_view name() const { return name_; }

 private:
  std::string_view name_;
  int32_t* ier_;
  bool blocked_ = false;
};

// Writes a trace line to the debug unit when one is set.
void trace(std::string_view report_name, bool entry, int32_t ier) noexcept;

}  // namespace vnf
