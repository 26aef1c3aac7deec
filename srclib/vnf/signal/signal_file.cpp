// Signal text files read into a REAL array: vnf_rsig and its IDL entry
// vnf_slsig.
//
// A signal file is a short header and a column of values:
//   line 1, 2   4 characters of any kind, then a number in an E16.8 field
//   line 3      a title, skipped
//   line 4 on   one value per line, read list-directed (only the first value
//               of a line counts; blank lines are passed over)
// The file is read on the first free I/O unit from 10 to 90 and closed
// before returning.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/signal/fortran_input.h"
#include "tivlo_traits.h"
#include "vnf_signal.h"
#include "vnf_state.h"

namespace {

using signal_input::Field;

constexpr int32_t kNoFile = -1;
constexpr int32_t kNoUnit = -2;
constexpr int32_t kArrayTooSmall = -3;
constexpr int32_t kBadHeader = -4;

constexpr size_t kHeaderSkip = 4;    // the 4X of (4X,1E16.8)
constexpr size_t kHeaderField = 16;  // E16.8
constexpr int kHeaderDigits = 8;

// The unit stays connected only for the length of one call.
class OpenUnit {
 public:
  explicit OpenUnit(int unit) : unit_(unit) {}
  ~OpenUnit() { fio::close(unit_); }
  OpenUnit(const OpenUnit&) = delete;
  OpenUnit& operator=(const OpenUnit&) = delete;
  int unit() const { return unit_; }

 private:
  int unit_;
};

// One header line: (4X,1E16.8).  A line shorter than the field reads as if
// padded with blanks, as the run time pads a short record.
bool read_header_value(int unit, float& value) {
  std::string line;
  if (fio::read_line(unit, line) != fio::IoStatus::Ok) return false;
  std::string field = fstr::padded(
      kHeaderSkip < line.size() ? std::string_view(line).substr(kHeaderSkip) : std::string_view(),
      kHeaderField);
  return signal_input::read_e(field, kHeaderDigits, value) == Field::Value;
}

// One list-directed read of a REAL: the first value of the next line that
// holds one (Value, or Null when the item keeps its value).  Bad stands for
// the end of the data: the file ended, or a line is not a number or cannot
// be read.
Field read_data_value(int unit, float& value) {
  std::string line;
  for (;;) {
    if (fio::read_line(unit, line) != fio::IoStatus::Ok) return Field::Bad;
    const Field f = signal_input::read_list_real(line, value);
    if (f != Field::Empty) return f;
  }
}

void read_signal(std::string_view name, float* values, int32_t* n, int32_t* ier) {
  // Elements 1 and 2 take the header, so a smaller array cannot be filled.
  if (*n < 2) {
    *ier = kArrayTooSmall;
    return;
  }
  // Only a regular file holds lines to read; a folder of that name is as
  // good as no file, and so is a name file_name refuses (a cut name could
  // read another file).
  const std::optional<std::string> given = tivlo::file_name(name, TIVLO_SIG_NAME_CHARS);
  const std::string path = given.value_or(std::string());
  if (!given || !fio::is_regular_file(path)) {
    *ier = kNoFile;
    return;
  }
  const int32_t first = 10, last = 90;
  int32_t flag = 0;
  const int32_t unit = vng1lu_(&first, &last, &flag);
  if (flag != 0 || unit < 0) {
    *ier = kNoUnit;
    return;
  }
  // The file exists, so opening it "unknown" is opening it "old", which
  // also serves a file that may only be read.  A file that cannot be opened
  // (no permission, or connected to another unit) is as good as absent.
  if (fio::open_text(unit, path, fio::OpenStatus::Old) != fio::kOpenOk) {
    *ier = kNoFile;
    return;
  }
  OpenUnit file(unit);

  float header[2];
  std::string title;
  if (!read_header_value(unit, header[0]) || !read_header_value(unit, header[1]) ||
      fio::read_line(unit, title) != fio::IoStatus::Ok) {
    *ier = kBadHeader;
    return;
  }
  values[0] = header[0];
  values[1] = header[1];

  const int64_t room = *n;
  for (int64_t i = 3; i <= room; ++i) {
    const Field f = read_data_value(unit, values[i - 1]);
    if (f == Field::Bad) {
      *n = static_cast<int32_t>(i - 1);
      *ier = 0;
      return;
    }
  }
  float scratch = 0.0f;
  if (read_data_value(unit, scratch) == Field::Bad) {
    *ier = 0;
    return;
  }
  // More data than room: count the lines that are left, so the caller
  // learns the size the whole file needs.
  int64_t count = int64_t{*n} + 1;
  std::string line;
  while (fio::read_line(unit, line) == fio::IoStatus::Ok) ++count;
  const auto size =
      static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
  *n = size;
  *ier = size;
}

}  // namespace

TIVLO_API void vnf_rsig_(const char* name, float* values, int32_t* n, int32_t* ier,
                         size_t name_len) {
  // Only an allocation can fail here; a failure means the file was not read.
  tivlo::no_throw(ier, kBadHeader,
                  [&] { read_signal(fstr::view(name, name_len), values, n, ier); });
}

IDL_ENTRY(vnf_slsig) {
  if (!tivlo::check_argc(tivlo::Entry::vnf_slsig, argc)) return;
  // The name comes in whole, so that vnf_rsig refuses one longer than its
  // name text (TIVLO_SIG_NAME_CHARS, which differs from the file table's
  // in some builds) rather than read the file its first part names.
  // The name's copy is the entry's own allocation; its failure means the
  // file was not read, as vnf_rsig's own.
  int32_t* ier = tivlo::arg<int32_t>(argv, 3);
  tivlo::no_throw(ier, kBadHeader, [&] {
    const std::string name = tivlo::idl_name_text(argv[0], tivlo::arg<const int32_t>(argv, 4));
    vnf_rsig_(name.data(), tivlo::arg<float>(argv, 1), tivlo::arg<int32_t>(argv, 2), ier,
              name.size());
  });
}
