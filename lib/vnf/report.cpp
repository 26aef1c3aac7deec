// Layer: the base, beside state.cpp; calls the error display and the debug unit only.
//
// The error reporter that the file library calls on every failure: it keeps
// the last-error record and shows the error through the error display (to
// IDL) and on the debug unit.
#include <string>

#include "lib/vnf/state.h"
#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "platform/idl/idl_message.h"
#include "tivlo_export.h"
#include "vnf_layer.h"
#include "vnf_state.h"

namespace vnf {

namespace {

void show(std::string_view name, int number, int fid, std::string_view text);

ErrorDisplay g_display = nullptr;

void display(std::string_view line) {
  if (g_display != nullptr) {
    g_display(line);
    return;
  }
  idl::write_line(idl::kActionContinue, line);
}

}  // namespace

void set_error_display(ErrorDisplay d) {
  g_display = d;
}

void report(std::string_view name, int number, int fid, std::string_view text) noexcept {
  VnErrs& e = vnerrs();
  VnErrc& c = vnerrc();
  const std::string_view shown = fstr::up_to_blank(name);
  if (shown.empty()) {
    e.number = e.fid = e.buffer_offset = e.record = e.access = 0;
    c.routine.fill(' ');
    c.file_name.fill(' ');
    return;
  }
  const bool file_known = valid_fid(fid);
  if (number > 0) {
    e.number = number;
    fstr::store(c.routine.data(), c.routine.size(), name.substr(0, 6));
    e.fid = fid;
    if (file_known) {
      const VnBufm& b = vnbufm();
      e.buffer_offset = b.buffer_offset[fid];
      e.record = b.record[fid];
      e.access = b.access[fid];
      e.unit = b.unit[fid];
      const auto& n = vnfilc().name[fid];
      c.file_name = n;
    } else {
      e.buffer_offset = e.record = e.access = e.unit = 0;
      c.file_name.fill(' ');
    }
  }
  if (!flag(e.output_flag)) return;
  try {
    show(name, number, fid, text);
  } catch (...) {
    // The error is recorded; a line that cannot be built is not shown.
  }
}

namespace {

void show(std::string_view name, int number, int fid, std::string_view text) {
  VnErrs& e = vnerrs();
  const std::string_view shown = fstr::up_to_blank(name);
  const bool file_known = valid_fid(fid);
  std::string lines[3];
  int count = 0;
  lines[count++] = " % VNF-" + std::string(shown.substr(0, 6)) + "-" + ftn::I(number, 3, 3) +
                   ":  " + std::string(text);
  if (file_known) {
    const auto& n = vnfilc().name[fid];
    const VnBufm& b = vnbufm();
    lines[count++] = " %%  File(" + ftn::I(fid, 3, 3) + ")=" + std::string(n.data(), n.size());
    lines[count++] =
        " %%  Status=" + ftn::I(b.access[fid], 3) + "  Rec. #=" + ftn::I(b.record[fid], 10) +
        "  Buf-Loc=" + ftn::I(b.buffer_offset[fid], 5) + "  Unit=" + ftn::I(b.unit[fid], 5);
  } else if (fid != 0) {
    lines[count++] = " %%  VNF File ID = " + ftn::I(fid, 3, 3);
  }
  if (e.verbose_unit != kUnitOff) {
    for (int i = 0; i < count; ++i) display(fstr::trim_right(lines[i]));
  }
  if (flag(e.debug_separate)) {
    for (int i = 0; i < count; ++i) fio::write_line(e.debug_unit, lines[i]);
  }
}

}  // namespace
}  // namespace vnf

TIVLO_API void vnserr_(const char* name, const int32_t* number, const int32_t* fid,
                       const char* text, size_t name_len, size_t text_len) {
  vnf::report(fstr::view(name, name_len), *number, *fid, fstr::view(text, text_len));
}
