// Layer 1, record I/O on a unit; calls the run time's units (platform/fio) only.
//
// Machine-level record I/O: the only code that touches the operating
// system's files for VNF data.  A record is 4096 bytes on disk, 2048 16-bit
// words stored high byte first on every host; in memory a word is a 32-bit
// integer, sign-extended on read, cut to its low 16 bits on write.  Single
// records pass through one conversion scratch, one pass per record.
//
// Runs of whole records move through the unit in one request each: a
// system call per 4 KB record would cost more than the data.
#include "lib/vnf/recio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "tivlo_traits.h"
#include "vnf_record.h"

namespace vnf {
namespace {

constexpr size_t kRecordBytes = fio::kRecordBytes;

// The conversion scratch, one record in its disk form; and the units of
// the library's range whose file has lost a write since it was connected.
struct RecioScratch {
  std::array<DiskWord, kRecordWords> disk{};
  std::array<bool, kLastUnit + 1> write_lost{};
};

RecioScratch& recio_scratch() {
  static RecioScratch s;
  return s;
}

// A write that failed is the file's for good: the words it held are not on
// disk, and a later record written after them would make a file whose
// frames and directory describe words it does not hold.  Every later write
// and flush of the unit fails with the same error, and the close reports
// it; what went out before stays as it was.
bool write_lost(int unit) {
  return unit >= 0 && unit <= kLastUnit && recio_scratch().write_lost[unit];
}

void set_write_lost(int unit, bool lost) {
  if (unit >= 0 && unit <= kLastUnit) recio_scratch().write_lost[unit] = lost;
}

void fail_write(Call& call, int unit) {
  set_write_lost(unit, true);
  call.fail(2, unit, "I/O Error on Write");
}

// The run time's open status for the new-file status word ("new", "old",
// "unknown", "replace", "scratch"; letter case does not matter).
bool status_from_word(std::string_view word, fio::OpenStatus& status) {
  std::string w(fstr::trim_right(word));
  for (char& c : w) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  if (w == "new")
    status = fio::OpenStatus::New;
  else if (w == "old")
    status = fio::OpenStatus::Old;
  else if (w == "unknown")
    status = fio::OpenStatus::Unknown;
  else if (w == "replace")
    status = fio::OpenStatus::Replace;
  else if (w == "scratch")
    status = fio::OpenStatus::Scratch;
  else
    return false;
  return true;
}

// Direct-access open as the run time does it without an ACTION: read and
// write when allowed, else read only.  The record length is that of a
// 4096-byte record in the run time's units (1024 where it counts 4-byte
// words); the records on disk are the same either way.
int open_direct_any(int unit, const std::string& path, fio::OpenStatus status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fio::kSystemError;
  const int rc = fio::open_direct(unit, path, status, false, fio::kRecordLength);
  if (rc != fio::kSystemError || status == fio::OpenStatus::Scratch) return rc;
  return fio::open_direct(unit, path, status, true, fio::kRecordLength);
}

void open_file(Call& call, int unit, int status, std::string_view name) {
  const std::string path(fstr::trim_right(name));
  if (status == 0 || status == 2) {
    if (!fio::exists(path)) return void(call.fail(3, unit, "File Does Not Exist"));
    if (fio::unit_of(path) >= 0) return void(call.fail(4, unit, "File Already Open"));
    if (open_direct_any(unit, path, fio::OpenStatus::Old) != fio::kOpenOk)
      return void(call.fail(1, unit, "Error Opening File"));
    return;
  }
  if (status != 1) return void(call.fail(2, 0, "Invalid Status"));

  const auto& word = vnfilc().new_status;
  const std::string_view status_word(word.data(), word.size());
  if (!path.empty() && fio::exists(path)) {
    if (fstr::trim_right(status_word) == "new")
      return void(call.fail(1, unit, "Error Opening File"));
    // Empty the old file: one formatted record holding the character of
    // code 1 replaces whatever it held.
    if (fio::open_text(unit, path, fio::OpenStatus::Old) != fio::kOpenOk)
      return void(call.fail(1, unit, "Error Opening File"));
    const bool wrote = fio::write_line(unit, std::string_view("\x01", 1));
    fio::close(unit);
    if (!wrote) return void(call.fail(1, unit, "Error Opening File"));
  }
  fio::OpenStatus open_status{};
  if (!status_from_word(status_word, open_status) ||
      open_direct_any(unit, path, open_status) != fio::kOpenOk)
    return void(call.fail(1, unit, "Error Opening File"));
}

}  // namespace

bool refuse_after_lost_write(int unit, int32_t* ier) {
  if (!write_lost(unit)) return false;
  Call call("VNMIO ", ier);
  if (!call.blocked()) fail_write(call, unit);
  return true;
}

void read_record(int unit, int recno, RecordWords words, int32_t* ier) {
  Call call("VNMIO ", ier);
  if (call.blocked()) return;
  auto& disk = recio_scratch().disk;
  switch (fio::read_record(unit, recno, disk.data())) {
    case fio::IoStatus::End:
      call.end_of_data();
      return;
    case fio::IoStatus::Error:
      call.fail(1, unit, "I/O Error on Read");
      return;
    case fio::IoStatus::Ok:
      break;
  }
  for (int i = 0; i < kRecordWords; ++i) words[i] = from_disk(disk[i]);
}

void write_record(int unit, int recno, ConstRecordWords words, int32_t* ier) {
  Call call("VNMIO ", ier);
  if (call.blocked()) return;
  if (write_lost(unit)) return fail_write(call, unit);
  auto& disk = recio_scratch().disk;
  for (int i = 0; i < kRecordWords; ++i) disk[i] = to_disk(words[i]);
  if (!fio::write_record(unit, recno, disk.data())) fail_write(call, unit);
}

int64_t file_words(int unit) {
  return fio::byte_count(unit) / 2;
}

std::span<DiskWord> large_page_words(std::span<DiskWord> room, size_t words) {
  void* at = fio::large_page_place(room.data(), room.size_bytes(), words * sizeof(DiskWord));
  return {static_cast<DiskWord*>(at), words};
}

int read_disk_records(int unit, int first, int n, std::span<DiskWord> disk, int32_t* ier) {
  Call call("VNMIO ", ier);
  if (call.blocked()) return -1;
  const int64_t got = fio::read_records(unit, first, n, disk.data());
  if (got < 0) return call.fail(1, unit, "I/O Error on Read"), -1;
  return static_cast<int>(got);
}

int write_disk_records(int unit, int first, int n, std::span<const DiskWord> disk, int32_t* ier) {
  Call call("VNMIO ", ier);
  if (call.blocked()) return 0;
  if (write_lost(unit)) return fail_write(call, unit), 0;
  if (fio::write_records(unit, first, n, disk.data())) return n;
  // The run failed somewhere: write it again one record at a time, so that
  // the record whose write fails is known whatever the run's length.  The
  // records before it go out again with the same words.
  int written = 0;
  while (written < n &&
         fio::write_records(unit, first + written, 1, disk.data() + size_t(written) * kRecordWords))
    ++written;
  // A record that went out only on the second try still leaves the unit
  // marked as failed; the failure is the run's.
  fail_write(call, unit);
  return std::min(written, n - 1);
}

}  // namespace vnf

using vnf::Call;

TIVLO_API void vnmopn_(const int32_t* /*fid*/, const int32_t* unit, const int32_t* status,
                       const char* name, int32_t* ier, size_t name_len) {
  Call call("VNMOPN", ier);
  if (call.blocked()) return;
  // A unit newly connected has lost nothing.
  if (!fio::connected(*unit)) vnf::set_write_lost(*unit, false);
  try {
    vnf::open_file(call, *unit, *status, fstr::view(name, name_len));
  } catch (...) {
    if (fio::connected(*unit)) fio::close(*unit);
    if (*ier == 0) call.fail(1, *unit, "Error Opening File");
  }
}

TIVLO_API void vnmio_(const int32_t* op, const int32_t* unit, const int32_t* recno, int32_t* words,
                      int32_t* ier) {
  if (*ier == 0 && (*op == 0 || *op == 1)) {
    const vnf::RecordWords record(words, vnf::kRecordWords);
    if (*op == 0)
      vnf::read_record(*unit, *recno, record, ier);
    else
      vnf::write_record(*unit, *recno, record, ier);
    return;
  }
  Call call("VNMIO ", ier);
  if (call.blocked()) return;
  call.fail(3, *unit, "Invalid OPcode");
}

TIVLO_API void vnmcls_(const int32_t* /*fid*/, const int32_t* unit, const int32_t* /*size*/,
                       int32_t* ier) {
  Call call("VNMCLS", ier);
  if (call.blocked()) return;
  const bool lost = vnf::write_lost(*unit);
  vnf::set_write_lost(*unit, false);
  if (!fio::close(*unit) || lost) call.fail(1, *unit, "Error Closing File");
}

TIVLO_API void vnmflu_(const int32_t* unit, int32_t* ier) {
  Call call("VNMFLU", ier);
  if (call.blocked()) return;
  // A flush that cannot push the data out (a failed write, a full disk) is
  // an error on every host.
  if (!fio::flush(*unit) || vnf::write_lost(*unit))
    return void(call.fail(1, *unit, "Machine-Dependent Flush Error"));
  // Where the build asks for it, the data must also reach the disk itself.
  if (TIVLO_COMMIT_ON_FLUSH && !fio::commit(*unit))
    call.fail(1, *unit, "Machine-Dependent Flush Error");
}
