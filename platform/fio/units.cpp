// Numbered I/O units.  See units.h.
#include "platform/fio/units.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/os/os_io.h"

namespace fio {
namespace {

// Direct units are read and written by record through fd with pread/pwrite. Text units go through
// the FILE* stream. Preconnected units are the three standard streams.
enum class Kind { Direct, Text, Preconnected };

struct Unit {
  Kind kind = Kind::Direct;
  int fd = -1;
  std::FILE* text = nullptr;
  std::string path;
  os::FileId id;
  bool scratch = false;
  bool write_failed = false;
  bool wrote = false;     // a sequential write cuts the file after the last record
  int record_length = 0;  // direct access: as passed to the open
  // Record size in bytes: record_length times kRecordLengthUnitBytes, fixed at open.
  size_t record_bytes = 0;
};

struct UnitTable {
  // Keyed by unit number. A unit is connected exactly while it has an entry here.
  std::map<int, Unit> units;
  // A test's say over the writes to direct-access files (null: none).
  WriteFate (*write_fate)(int unit, int64_t offset, size_t bytes) = nullptr;
  // The standard streams are entered under their unit numbers with descriptors 2, 0 and 1.
  // check_open refuses those numbers, so they cannot be replaced.
  UnitTable() {
    units[kStdErr] = Unit{Kind::Preconnected, 2, stderr, "stderr", {}, false, false, false};
    units[kStdIn] = Unit{Kind::Preconnected, 0, stdin, "stdin", {}, false, false, false};
    units[kStdOut] = Unit{Kind::Preconnected, 1, stdout, "stdout", {}, false, false, false};
  }
};

UnitTable& table() {
  // Built on first use, so the preconnected units exist before any call reaches the map.
  static UnitTable t;
  return t;
}

Unit* find(int unit) {
  auto it = table().units.find(unit);
  // The pointer stays valid until close erases that entry, because std::map nodes do not move.
  return it == table().units.end() ? nullptr : &it->second;
}

// Checks the unit and the file before an open.
int check_open(int unit, const std::string& path, OpenStatus status, bool& file_exists) {
  if (unit < 0 || unit == kStdErr || unit == kStdIn || unit == kStdOut) return kBadUnit;
  if (find(unit) != nullptr) return kUnitInUse;
  file_exists = false;
  // A scratch file has no name to check.
  if (status == OpenStatus::Scratch) return kOpenOk;
  // The system takes a name up to its first NUL: a name holding one would
  // reach the file its first bytes name.  No file has such a name.
  if (path.find('\0') != std::string::npos) {
    return status == OpenStatus::Old ? kNoSuchFile : kSystemError;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    file_exists = true;
    // Files are compared by identity through unit_of, not by spelling. A second path to an already
    // connected file is refused as well.
    if (unit_of(path) >= 0) return kFileInUse;
  }
  if (status == OpenStatus::Old && !file_exists) return kNoSuchFile;
  if (status == OpenStatus::New && file_exists) return kFileExists;
  return kOpenOk;
}

void record_identity(Unit& u) {
  // Stored so that unit_of can match this file later.
  u.id = os::file_id(u.fd);
}

// Enters a file just opened in the table under its unit.  When the memory
// for its name or its entry cannot be had, the file is closed again and
// the unit stays free, so that nothing is left open that no unit names.
void connect(int unit, Unit& u, const std::string& path) {
  try {
    u.path = path;
    record_identity(u);
    // u is moved into the table, so the caller's Unit is empty afterwards.
    table().units.insert_or_assign(unit, std::move(u));
  } catch (...) {
    if (u.text != nullptr)
      std::fclose(u.text);
    else
      os::close(u.fd);
    // The exception goes on to the caller after the descriptor or stream is closed.
    throw;
  }
}

// Writes the bytes at the offset of a direct-access unit's file; false (and
// the unit marked as failed) when the system refuses.
bool put_bytes(int unit, Unit& u, const unsigned char* in, size_t bytes, int64_t offset) {
  if (const auto fate = table().write_fate; fate != nullptr) {
    // Drop reports success without touching the file. Fail behaves like a full disk: errno is
    // ENOSPC and the unit is marked failed.
    switch (fate(unit, offset, bytes)) {
      case WriteFate::Write:
        break;
      case WriteFate::Drop:
        return true;
      case WriteFate::Fail:
        errno = ENOSPC;
        u.write_failed = true;
        return false;
    }
  }
  size_t put = 0;
  // pwrite may write fewer bytes than asked. The loop resumes at the advanced offset, and EINTR is
  // retried.
  while (put < bytes) {
    int64_t r = os::pwrite(u.fd, in + put, bytes - put, offset + static_cast<int64_t>(put));
    if (r < 0) {
      if (errno == EINTR) continue;
      // The mark stays set until flush reports and clears it, or close reports it.
      u.write_failed = true;
      return false;
    }
    put += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

bool connected(int unit) {
  return find(unit) != nullptr;
}

int unit_of(const std::string& path) {
  const os::FileId id = os::path_id(path);
  if (!id.valid) return -1;
  for (const auto& [number, u] : table().units) {
    // Standard streams and scratch files never count as the connection of a named file.
    if (u.kind != Kind::Preconnected && !u.scratch && u.id == id) return number;
  }
  return -1;
}

bool exists(const std::string& path) {
  struct stat st {};
  // A name holding a NUL counts as absent, for the reason given in check_open.
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

std::string name_of(int unit) {
  const Unit* u = find(unit);
  return u == nullptr ? std::string() : u->path;
}

int open_direct(int unit, const std::string& path, OpenStatus status, bool read_only,
                int record_length) {
  if (record_length < 1) return kBadRecordLength;
  bool file_exists = false;
  if (int err = check_open(unit, path, status, file_exists); err != kOpenOk) return err;
  Unit u;
  u.kind = Kind::Direct;
  u.record_length = record_length;
  u.record_bytes = static_cast<size_t>(record_length) * kRecordLengthUnitBytes;
  if (status == OpenStatus::Scratch) {
    u.fd = os::open_scratch();
    u.scratch = true;
  } else {
    int flags = read_only ? O_RDONLY : O_RDWR;
    // A read-only open never creates or truncates. Old requires the file to exist already, and
    // Replace empties it.
    if (!read_only && status != OpenStatus::Old) flags |= O_CREAT;
    if (!read_only && status == OpenStatus::Replace) flags |= O_TRUNC;
    u.fd = os::open_file(path, flags);
  }
  // On failure nothing enters the table, so the unit stays free.
  if (u.fd < 0) return kSystemError;
  connect(unit, u, path);
  return kOpenOk;
}

int record_length(int unit) {
  const Unit* u = find(unit);
  return u == nullptr || u->kind != Kind::Direct ? 0 : u->record_length;
}

int64_t read_records(int unit, int64_t recno, int64_t n, void* buffer) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Kind::Direct || recno < 1 || n < 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  const size_t bytes = static_cast<size_t>(n) * u->record_bytes;
  // Records are numbered from 1. Record 3 with 512-byte records starts at byte 1024.
  const int64_t offset = (recno - 1) * static_cast<int64_t>(u->record_bytes);
  size_t got = 0;
  while (got < bytes) {
    int64_t r = os::pread(u->fd, out + got, bytes - got, offset + static_cast<int64_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // A zero-byte read means end of file and ends the loop.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  // A partial last record counts as a whole and its missing bytes are zeroed. With 512-byte
  // records, 700 bytes read gives 2 records and 324 zero bytes. Nothing read gives 0 and zeroes
  // nothing.
  const size_t records = (got + u->record_bytes - 1) / u->record_bytes;
  std::memset(out + got, 0, records * u->record_bytes - got);
  return static_cast<int64_t>(records);
}

bool write_records(int unit, int64_t recno, int64_t n, const void* buffer) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Kind::Direct || recno < 1 || n < 0) return false;
  const int64_t offset = (recno - 1) * static_cast<int64_t>(u->record_bytes);
  return put_bytes(unit, *u, static_cast<const unsigned char*>(buffer),
                   static_cast<size_t>(n) * u->record_bytes, offset);
}

IoStatus read_record(int unit, int64_t recno, void* buffer) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Kind::Direct || recno < 1) return IoStatus::Error;
  auto* out = static_cast<unsigned char*>(buffer);
  const int64_t offset = (recno - 1) * static_cast<int64_t>(u->record_bytes);
  size_t got = 0;
  while (got < u->record_bytes) {
    int64_t n =
        os::pread(u->fd, out + got, u->record_bytes - got, offset + static_cast<int64_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoStatus::Error;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // End is reported only when the record lies wholly past the end of the file. A short record is
  // zero-filled and counts as Ok.
  if (got == 0) return IoStatus::End;
  if (got < u->record_bytes) std::memset(out + got, 0, u->record_bytes - got);
  return IoStatus::Ok;
}

bool write_record(int unit, int64_t recno, const void* buffer) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Kind::Direct || recno < 1) return false;
  const int64_t offset = (recno - 1) * static_cast<int64_t>(u->record_bytes);
  return put_bytes(unit, *u, static_cast<const unsigned char*>(buffer), u->record_bytes, offset);
}

int64_t record_count(int unit) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Kind::Direct) return 0;
  struct stat st {};
  if (::fstat(u->fd, &st) != 0) return 0;
  const auto rb = static_cast<int64_t>(u->record_bytes);
  // Rounds up, so a partial last record is counted.
  return (static_cast<int64_t>(st.st_size) + rb - 1) / rb;
}

int64_t byte_count(int unit) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind != Kind::Direct) return 0;
  struct stat st {};
  if (::fstat(u->fd, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

void* large_page_place(void* room, size_t room_bytes, size_t bytes) {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const auto start = reinterpret_cast<uintptr_t>(room);
  // This is the distance to the next 2 MiB boundary, and 0 when room is already aligned. A start
  // at 0x1FF000 gives skip = 0x1000.
  const uintptr_t skip = (kLargePage - start % kLargePage) % kLargePage;
  // When the aligned block would not fit, room is returned unchanged and no advice is given.
  if (room_bytes < bytes || room_bytes - bytes < skip) return room;
  void* at = static_cast<unsigned char*>(room) + skip;
  os::advise_large_pages(at, bytes);
  return at;
}

bool flush(int unit) {
  Unit* u = find(unit);
  if (u == nullptr) return false;
  // The failure is reported once: the mark is cleared, so the next flush succeeds unless another
  // write fails.
  if (u->kind == Kind::Direct) {
    // pwrite hands every record to the system at once; what is left to
    // report is a write that failed since the last flush.
    const bool ok = !u->write_failed;
    u->write_failed = false;
    return ok;
  }
  return std::fflush(u->text) == 0 && !std::ferror(u->text);
}

bool commit(int unit) {
  Unit* u = find(unit);
  if (u == nullptr) return false;
  // Buffered text must reach the descriptor before fsync can make it durable.
  if (u->text != nullptr && std::fflush(u->text) != 0) return false;
#ifdef _WIN32
  return ::_commit(u->fd) == 0;
#else
  return ::fsync(u->fd) == 0;
#endif
}

int open_text(int unit, const std::string& path, OpenStatus status) {
  bool file_exists = false;
  if (int err = check_open(unit, path, status, file_exists); err != kOpenOk) return err;
  Unit u;
  u.kind = Kind::Text;
  if (status == OpenStatus::Scratch) {
    u.text = std::tmpfile();
    u.scratch = true;
  } else if (status == OpenStatus::Replace || (status != OpenStatus::Old && !file_exists)) {
    u.text = std::fopen(path.c_str(), os::kTextCreate);
  } else {
    u.text = std::fopen(path.c_str(), os::kTextUpdate);
    // A file that cannot be written is still opened for reading.
    if (u.text == nullptr) u.text = std::fopen(path.c_str(), os::kTextRead);
  }
  if (u.text == nullptr) return kSystemError;
  // The descriptor is needed by truncate in write_text and by commit.
  u.fd = ::fileno(u.text);
  connect(unit, u, path);
  return kOpenOk;
}

bool write_line(int unit, std::string_view text) {
  return write_text(unit, text, true);
}

bool write_text(int unit, std::string_view text, bool end_record) {
  Unit* u = find(unit);
  // Direct units and stdin cannot take text.
  if (u == nullptr || u->kind == Kind::Direct || unit == kStdIn) return false;
  if (u->kind == Kind::Text && !u->wrote) {
    // The first write after opening or rewinding ends the file at this record.
    const long pos = std::ftell(u->text);
    std::fflush(u->text);
    if (pos >= 0 && !os::truncate(u->fd, pos)) return false;
    std::fseek(u->text, pos, SEEK_SET);
    u->wrote = true;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), u->text) == text.size() &&
                  (!end_record || std::fputc('\n', u->text) != EOF);
  // Standard streams are flushed after each write so messages appear at once.
  if (u->kind == Kind::Preconnected) std::fflush(u->text);
  return ok;
}

IoStatus read_line(int unit, std::string& text) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind == Kind::Direct || unit == kStdOut || unit == kStdErr)
    return IoStatus::Error;
  if (u->wrote) {
    // Reading after writing: Fortran would position at the end of the file.
    return IoStatus::End;
  }
  text.clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(u->text)) != EOF) {
    any = true;
    if (c == '\n') break;
    text += static_cast<char>(c);
  }
  // When nothing was read, a stream error means Error and anything else means end of file.
  if (!any) return std::ferror(u->text) ? IoStatus::Error : IoStatus::End;
  // A line ending in CR LF loses its CR too.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return IoStatus::Ok;
}

bool rewind(int unit) {
  Unit* u = find(unit);
  if (u == nullptr || u->kind == Kind::Preconnected) return false;
  if (u->kind == Kind::Text) {
    std::fflush(u->text);
    std::rewind(u->text);
    // Clearing wrote makes the next write cut the file again, from the rewound position.
    u->wrote = false;
  }
  // Direct units have no position, so rewind only reports success.
  return true;
}

bool close(int unit, bool delete_file) {
  Unit* u = find(unit);
  if (u == nullptr) return false;
  // A standard stream stays connected. Closing it does nothing and succeeds.
  if (u->kind == Kind::Preconnected) return true;
  bool ok = true;
  if (u->kind == Kind::Text) {
    ok = std::fclose(u->text) == 0;
  } else {
    // The descriptor goes whatever happened to the writes before.
    const bool closed = os::close(u->fd) == 0;
    ok = !u->write_failed && closed;
  }
  // Scratch files are not unlinked by name here.
  if (delete_file && !u->scratch && !u->path.empty()) os::unlink(u->path.c_str());
  // After erase, u no longer points to a live entry.
  table().units.erase(unit);
  return ok;
}

void set_write_fate_for_tests(WriteFate (*fate)(int unit, int64_t offset, size_t bytes)) {
  table().write_fate = fate;
}

void close_all_for_tests() {
  for (auto it = table().units.begin(); it != table().units.end();) {
    if (it->second.kind == Kind::Preconnected) {
      ++it;
      continue;
    }
    const int unit = it->first;
    // The iterator is advanced before close, because close erases the entry it points to.
    ++it;
    close(unit);
  }
}

}  // namespace fio
