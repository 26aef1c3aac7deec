// Layer: the base of the file library; every other file of lib/vnf calls it.
//
// File-library state blocks, the call guard with its trace lines, and the
// small routines that query and set the state.
#include "lib/vnf/state.h"

#include <array>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "tivlo_export.h"
#include "vnf_state.h"

namespace vnf {
namespace {

// All the file-library blocks sit in one object, so every accessor below returns a member of the
// same instance and the blocks keep their relative layout.
struct Blocks {
  VnErrs errs;
  VnErrc errc;
  VnFils fils;
  VnFilc filc;
  VnBufm bufm;
  VnBufp bufp;
  VnBufd bufd;
  VnHrfu hrfu;
};

// Being a function-local static, the object is built on first use. A caller in another file's
// static initialiser therefore still finds constructed blocks with their initial values.
Blocks& blocks() {
  static Blocks b;
  return b;
}

// The type labels by type code, and "Unknown" after them for any other code.
constexpr std::array<std::string_view, kDatasetTypeCount + 1> kTypeNames = {
#define DATASET_TYPE(code, id, short_name, long_name, grid, data, int_spares, reader) long_name,
#include "vnf_dataset_types.def"
#undef DATASET_TYPE
    "Unknown"};

// Must run after any change to debug_unit or verbose_unit. For example, with debug 6 and verbose
// 6, output_flag becomes -1 and debug_separate becomes 0. With debug 6 and verbose off, both
// become -1.
void recompute_output_flags() {
  VnErrs& e = vnerrs();
  const bool debug_on = e.debug_unit != kUnitOff;
  const bool verbose_on = e.verbose_unit != kUnitOff;
  e.output_flag = (debug_on || verbose_on) ? kTrue : kFalse;
  e.debug_separate = (debug_on && e.debug_unit != e.verbose_unit) ? kTrue : kFalse;
}

}  // namespace

VnErrs& vnerrs() {
  return blocks().errs;
}
VnErrc& vnerrc() {
  return blocks().errc;
}
VnFils& vnfils() {
  return blocks().fils;
}
VnFilc& vnfilc() {
  return blocks().filc;
}
VnBufm& vnbufm() {
  return blocks().bufm;
}
VnBufp& vnbufp() {
  return blocks().bufp;
}
VnBufd& vnbufd() {
  return blocks().bufd;
}
VnHrfu& vnhrfu() {
  return blocks().hrfu;
}

// Any code that is_dataset_type rejects, negative ones included, is mapped to kUnknownType before
// indexing. That index is the array's last slot, so it yields "Unknown".
std::string_view type_name(int code) {
  if (!is_dataset_type(code)) code = kUnknownType;
  return kTypeNames[static_cast<size_t>(code)];
}

namespace {

// The trace line itself, apart from trace(): every call of the library
// passes through trace() twice, and with tracing off (the usual case) it
// then costs no more than the test of the unit.
[[gnu::noinline]] void write_trace(int unit, std::string_view report_name, bool entry,
                                   int32_t ier) noexcept {
  // Building the string can throw, and the function is noexcept, so an escaping exception would
  // end the process. For VNGNOF on entry with ier 0, the line reads " %VNF-VNGNOF-DBG:  Entry
  // Error Status = " followed by the status in a width of 5.
  try {
    fio::write_line(unit, " %VNF-" + fstr::padded(report_name, 6) + "-DBG:  " +
                              (entry ? "Entry" : "Exit") + " Error Status = " + ftn::I(ier, 5));
  } catch (...) {
    // A trace line that cannot be built is dropped; the call goes on.
  }
}

}  // namespace

// The debug unit is read on every call, so a change made by vnsdbg_ applies from the next trace
// on.
void trace(std::string_view report_name, bool entry, int32_t ier) noexcept {
  const int unit = vnerrs().debug_unit;
  if (unit != kUnitOff) write_trace(unit, report_name, entry, ier);
}

// The entry trace shows the flag as passed in. A non-zero flag blocks the call and is reported
// with number 0.
Call::Call(std::string_view report_name, int32_t* ier) : name_(report_name), ier_(ier) {
  trace(name_, true, *ier_);
  if (*ier_ != 0) {
    blocked_ = true;
    report(name_, 0, 0, "Error Flag Non-zero on Entry");
  }
}

// Runs on every return path, so the exit line shows the flag after fail(), end_of_data() or a
// blocked entry.
Call::~Call() {
  trace(name_, false, *ier_);
}

// Returns number so callers can write "return call.fail(...), -1" and return a value other than
// the error number.
int32_t Call::fail(int32_t number, int fid, std::string_view text) {
  *ier_ = number;
  report(name_, number, fid, text);
  return number;
}

}  // namespace vnf

using vnf::Call;

TIVLO_API int32_t vngnof_(int32_t* ier) {
  Call call("VNGNOF", ier);
  if (call.blocked()) return 0;
  return vnf::vnfils().open_count;
}

// Positions are 1-based into open_list, and 0 means the current entry. With open_count 3 and
// current_entry 2, position 0 returns open_list[1]. A position of 4 sets the flag to 1 and returns
// -1.
TIVLO_API int32_t vngfid_(const int32_t* position, int32_t* ier) {
  Call call("VNGFID", ier);
  if (call.blocked()) return 0;
  const auto& f = vnf::vnfils();
  const int32_t pos = *position == 0 ? f.current_entry : *position;
  if (pos < 1 || pos > f.open_count) return call.fail(1, 0, "File not in open file list"), -1;
  return f.open_list[static_cast<size_t>(pos - 1)];
}

// For fid 0 it returns the FID at the current entry, or 0 when none is set. For any other fid it
// returns that fid's 1-based position, and 0 when the fid is absent, without setting an error.
TIVLO_API int32_t vngfen_(const int32_t* fid, int32_t* ier) {
  Call call("VNGFEN", ier);
  if (call.blocked()) return 0;
  const auto& f = vnf::vnfils();
  if (*fid == 0) {
    if (f.current_entry < 1 || f.current_entry > f.open_count) return 0;
    return f.open_list[static_cast<size_t>(f.current_entry - 1)];
  }
  for (int32_t i = 0; i < f.open_count; ++i)
    if (f.open_list[static_cast<size_t>(i)] == *fid) return i + 1;
  return 0;
}

// Returns the FID at the new current entry. Out of range, it leaves current_entry unchanged.
TIVLO_API int32_t vnsfil_(const int32_t* position, int32_t* ier) {
  Call call("VNSFIL", ier);
  if (call.blocked()) return 0;
  auto& f = vnf::vnfils();
  if (*position < 1 || *position > f.open_count)
    return call.fail(1, 0, "File not in open file list"), -1;
  f.current_entry = *position;
  return f.open_list[static_cast<size_t>(*position - 1)];
}

// name_len is the hidden length of the caller's character argument. valid_fid is checked before
// indexing the PerFid tables.
TIVLO_API void vngfin_(const int32_t* fid, int32_t* access, char* name, int32_t* count,
                       int32_t* den, int32_t* ier, size_t name_len) {
  Call call("VNGFIN", ier);
  if (call.blocked()) return;
  if (!vnf::valid_fid(*fid)) {
    call.fail(1, *fid, "Illegal File ID (FID)");
    return;
  }
  const auto& b = vnf::vnbufm();
  if (b.access[*fid] == vnf::kClosed) {
    call.fail(2, *fid, "Input File NOT Open");
    return;
  }
  *access = b.access[*fid];
  const auto& n = vnf::vnfilc().name[*fid];
  fstr::store(name, name_len, std::string_view(n.data(), n.size()));
  *count = b.dataset_count[*fid];
  *den = b.current_den[*fid];
}

// The check admits 0, which selects the default precision, before any table is indexed.
TIVLO_API int32_t vngfpr_(const int32_t* fid, int32_t* ier) {
  Call call("VNGFPR", ier);
  if (call.blocked()) return 0;
  if (*fid < 0 || *fid > vnf::kMaxFiles) return call.fail(1, *fid, "Illegal File ID (FID)"), 0;
  if (*fid == 0) return vnf::vnfils().default_precision;
  if (vnf::vnbufm().access[*fid] == vnf::kClosed) return call.fail(2, *fid, "File NOT Open"), 0;
  return vnf::vnfils().precision[*fid];
}

// The slot is chosen before validation, so the old value is returned even on failure. The
// precision is checked first, so a bad value on a closed file gives error 3, not 2.
TIVLO_API int32_t vnsfpr_(const int32_t* fid, const int32_t* precision, int32_t* ier) {
  Call call("VNSFPR", ier);
  if (call.blocked()) return 0;
  if (*fid < 0 || *fid > vnf::kMaxFiles) return call.fail(1, *fid, "Illegal File ID (FID)"), 0;
  auto& f = vnf::vnfils();
  int32_t& slot = *fid == 0 ? f.default_precision : f.precision[*fid];
  const int32_t previous = slot;
  if (*precision != vnf::kPrecReduced && *precision != vnf::kPrecFull) {
    call.fail(3, *fid, "Illegal precision value");
    return previous;
  }
  if (*fid != 0 && vnf::vnbufm().access[*fid] == vnf::kClosed) {
    call.fail(2, *fid, "File NOT Open");
    return previous;
  }
  slot = *precision;
  return previous;
}

// Returns the first unconnected unit in first..last, skipping negative units. If first > last or
// every unit is taken, it sets flag 1 and returns -1.
TIVLO_API int32_t vng1lu_(const int32_t* first, const int32_t* last, int32_t* ier) {
  Call call("VNG1LU", ier);
  if (call.blocked()) return 0;
  for (int32_t unit = *first; unit <= *last; ++unit)
    if (unit >= 0 && !fio::connected(unit)) return unit;
  return call.fail(1, 0, "No Available Logical Unit #'s"), -1;
}

// There is no Call guard here, so this routine neither traces nor refuses a non-zero flag. When
// the recorded fid is positive, info must hold at least five words.
TIVLO_API_IF(TIVLO_HAS_VNGERR)
void vngerr_(char* name, int32_t* number, int32_t* info, char* file_name, const int32_t* reset,
             size_t name_len, size_t file_name_len) {
  auto& e = vnf::vnerrs();
  auto& c = vnf::vnerrc();
  fstr::store(name, name_len, std::string_view(c.routine.data(), c.routine.size()));
  *number = e.number;
  info[0] = e.fid;
  if (e.fid > 0) {
    info[1] = e.buffer_offset;
    info[2] = e.unit;
    info[3] = e.record;
    info[4] = e.access;
    fstr::store(file_name, file_name_len, std::string_view(c.file_name.data(), c.file_name.size()));
  }
  if (vnf::flag(*reset)) {
    e.number = e.fid = e.buffer_offset = e.unit = e.record = e.access = 0;
    c.routine.fill(' ');
    c.file_name.fill(' ');
  }
}

// A banner is written only when debugging turns on or off. Moving from one open unit to another
// checks and writes nothing. On failure, debug_unit keeps its old value.
TIVLO_API void vnsdbg_(const int32_t* unit, int32_t* ier) {
  Call call("VNSDBG", ier);
  if (call.blocked()) return;
  auto& e = vnf::vnerrs();
  const int32_t now = e.debug_unit;
  if (*unit != vnf::kUnitOff && now == vnf::kUnitOff) {
    if (!fio::connected(*unit)) {
      call.fail(1, 0, "DEBUG File NOT Open");
      return;
    }
    if (!fio::write_line(*unit, " %VNF-VNSDBG-DBG:  DEBUG Mode ON -- Unit =" + ftn::I(*unit, 5))) {
      call.fail(2, 0, "Error Writing to DEBUG File");
      return;
    }
  } else if (*unit == vnf::kUnitOff && now != vnf::kUnitOff) {
    if (!fio::connected(now)) {
      call.fail(1, 0, "DEBUG File NOT Open");
      return;
    }
    if (!fio::write_line(now, " %VNF-VNSDBG-DBG:  DEBUG Mode OFF")) {
      call.fail(2, 0, "Error Writing to DEBUG File");
      return;
    }
  }
  e.debug_unit = *unit;
  vnf::recompute_output_flags();
}

TIVLO_API void vnsvrb_(const int32_t* unit, int32_t* ier) {
  Call call("VNSVRB", ier);
  if (call.blocked()) return;
  auto& e = vnf::vnerrs();
  // A connection check is made only when verbose output is off and a unit is requested.
  if (*unit != vnf::kUnitOff && e.verbose_unit == vnf::kUnitOff && !fio::connected(*unit)) {
    // Recorded directly: no message, the other fields of the record stay.
    *ier = 1;
    e.number = 1;
    // Only the routine field is overwritten, with exactly 6 characters.
    fstr::store(vnf::vnerrc().routine.data(), 6, "VNSVRB");
    return;
  }
  e.verbose_unit = *unit;
  vnf::recompute_output_flags();
}
