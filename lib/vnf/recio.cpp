// Machine-level record I/O: the only code that touches the operating
// system's files for VNF data.  A record is 4096 bytes on disk, 2048 16-bit
// words stored high byte first on every host; in memory a word is a 32-bit
// integer, sign-extended on read, cut to its low 16 bits on write.  Single
// records pass through one conversion scratch, one pass per record.
//
// Runs of whole records: the run time's units move one record per call,
// and a system call per 4 KB costs more than the data.  For runs, recio
// keeps a second descriptor on each unit's file, opened when vnmopn
// connects the unit and checked before every use to be the very file the
// unit holds (same device and inode, unit still connected under that name).
// A run then costs one system call.  Without it (a scratch file, a failed
// check) a run goes record by record through the unit.
#include "vnf/recio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "fio/fstring.h"
#include "fio/units.h"
#include "vnf_record.h"

namespace vnf {
namespace {

constexpr size_t kRecordBytes = fio::kRecordBytes;

// The conversion scratch: one record in its disk form.
struct RecioScratch {
  std::array<DiskWord, kRecordWords> disk{};
};

RecioScratch& recio_scratch() {
  static RecioScratch s;
  return s;
}

// The second descriptors for runs of records, by unit.
struct RunChannel {
  int fd = -1;
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  bool write_failed = false;  // a run write failed since the last flush
};

struct RecioChannels {
  std::map<int, RunChannel> by_unit;
  // The channel checked at the start of the current request (RunScope).
  int checked_unit = -1;
  RunChannel* checked = nullptr;
  ~RecioChannels() {
    for (auto& [unit, c] : by_unit) ::close(c.fd);
  }
};

RecioChannels& channels() {
  static RecioChannels c;
  return c;
}

// Forgets the unit's channel; returns false when a run write had failed.
bool drop_channel(int unit) {
  channels().checked_unit = -1;
  channels().checked = nullptr;
  auto& map = channels().by_unit;
  const auto it = map.find(unit);
  if (it == map.end()) return true;
  const bool ok = !it->second.write_failed;
  ::close(it->second.fd);
  map.erase(it);
  return ok;
}

void open_channel(int unit, const std::string& path) {
  drop_channel(unit);
  if (path.empty()) return;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fio::unit_of(path) != unit) {
    ::close(fd);
    return;
  }
  channels().by_unit[unit] = RunChannel{fd, path, st.st_dev, st.st_ino, false};
}

// The unit's channel when it still names the unit's file, else null.
RunChannel* channel_of(int unit) noexcept try {
  if (channels().checked_unit == unit) return channels().checked;
  auto& map = channels().by_unit;
  const auto it = map.find(unit);
  if (it == map.end()) return nullptr;
  RunChannel& c = it->second;
  struct stat st {};
  const bool same = fio::connected(unit) && fio::name_of(unit) == c.path &&
                    fio::unit_of(c.path) == unit && ::stat(c.path.c_str(), &st) == 0 &&
                    st.st_dev == c.dev && st.st_ino == c.ino;
  if (same) return &c;
  drop_channel(unit);
  return nullptr;
} catch (...) {
  return nullptr;  // the run then goes record by record
}

// Reads bytes at offset until done or the end of the file; -1 on error.
int64_t read_fully(int fd, unsigned char* out, size_t bytes, off_t offset) {
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::pread(fd, out + got, bytes - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

bool write_fully(int fd, const unsigned char* in, size_t bytes, off_t offset) {
  size_t put = 0;
  while (put < bytes) {
    const ssize_t n = ::pwrite(fd, in + put, bytes - put, offset + static_cast<off_t>(put));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    put += static_cast<size_t>(n);
  }
  return true;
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
// write when allowed, else read only.
int open_direct_any(int unit, const std::string& path, fio::OpenStatus status) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fio::kSystemError;
  const int rc = fio::open_direct(unit, path, status, false);
  if (rc != fio::kSystemError || status == fio::OpenStatus::Scratch) return rc;
  return fio::open_direct(unit, path, status, true);
}

void open_file(Call& call, int unit, int status, std::string_view name) {
  const std::string path(fstr::trim_right(name));
  if (status == 0 || status == 2) {
    if (!fio::exists(path)) return void(call.fail(3, unit, "File Does Not Exist"));
    if (fio::unit_of(path) >= 0) return void(call.fail(4, unit, "File Already Open"));
    if (open_direct_any(unit, path, fio::OpenStatus::Old) != fio::kOpenOk)
      return void(call.fail(1, unit, "Error Opening File"));
    open_channel(unit, path);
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
  open_channel(unit, path);
}

}  // namespace

RunScope::RunScope(int unit) {
  RecioChannels& c = channels();
  c.checked_unit = -1;
  c.checked = channel_of(unit);
  c.checked_unit = unit;
}

RunScope::~RunScope() {
  channels().checked_unit = -1;
  channels().checked = nullptr;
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
  auto& disk = recio_scratch().disk;
  for (int i = 0; i < kRecordWords; ++i) disk[i] = to_disk(words[i]);
  if (!fio::write_record(unit, recno, disk.data())) call.fail(2, unit, "I/O Error on Write");
}

int read_disk_records(int unit, int first, int n, std::span<DiskWord> disk, int32_t* ier) {
  Call call("VNMIO ", ier);
  if (call.blocked()) return -1;
  auto* out = reinterpret_cast<unsigned char*>(disk.data());
  if (RunChannel* c = first >= 1 ? channel_of(unit) : nullptr) {
    const size_t bytes = static_cast<size_t>(n) * kRecordBytes;
    const int64_t got = read_fully(c->fd, out, bytes, static_cast<off_t>(first - 1) * kRecordBytes);
    if (got < 0) return call.fail(1, unit, "I/O Error on Read"), -1;
    // A partial last record reads as zeros after the data.
    const auto records = static_cast<int>((got + kRecordBytes - 1) / kRecordBytes);
    std::memset(out + got, 0,
                static_cast<size_t>(records) * kRecordBytes - static_cast<size_t>(got));
    return records;
  }
  for (int r = 0; r < n; ++r) {
    switch (fio::read_record(unit, first + r, out + static_cast<size_t>(r) * kRecordBytes)) {
      case fio::IoStatus::End:
        return r;
      case fio::IoStatus::Error:
        return call.fail(1, unit, "I/O Error on Read"), -1;
      case fio::IoStatus::Ok:
        break;
    }
  }
  return n;
}

bool write_disk_records(int unit, int first, int n, std::span<const DiskWord> disk, int32_t* ier) {
  Call call("VNMIO ", ier);
  if (call.blocked()) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(disk.data());
  bool ok = true;
  if (RunChannel* c = first >= 1 ? channel_of(unit) : nullptr) {
    ok = write_fully(c->fd, in, static_cast<size_t>(n) * kRecordBytes,
                     static_cast<off_t>(first - 1) * kRecordBytes);
    if (!ok) c->write_failed = true;
  } else {
    for (int r = 0; r < n && ok; ++r)
      ok = fio::write_record(unit, first + r, in + static_cast<size_t>(r) * kRecordBytes);
  }
  if (!ok) call.fail(2, unit, "I/O Error on Write");
  return ok;
}

}  // namespace vnf

using vnf::Call;

TIVLO_API void vnmopn_(const int32_t* /*fid*/, const int32_t* unit, const int32_t* status,
                       const char* name, int32_t* ier, size_t name_len) {
  Call call("VNMOPN", ier);
  if (call.blocked()) return;
  try {
    vnf::open_file(call, *unit, *status, fstr::view(name, name_len));
  } catch (...) {
    vnf::drop_channel(*unit);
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
  const bool runs_ok = vnf::drop_channel(*unit);
  if (!fio::close(*unit) || !runs_ok) call.fail(1, *unit, "Error Closing File");
}

TIVLO_API void vnmflu_(const int32_t* unit, int32_t* ier) {
  Call call("VNMFLU", ier);
  if (call.blocked()) return;
  // A flush that cannot push the data out (a failed write, a full disk) is
  // an error on every host.
  bool runs_ok = true;
  auto& map = vnf::channels().by_unit;
  if (const auto it = map.find(*unit); it != map.end()) {
    runs_ok = !it->second.write_failed;
    it->second.write_failed = false;
  }
  if (!fio::flush(*unit) || !runs_ok) call.fail(1, *unit, "Machine-Dependent Flush Error");
}
