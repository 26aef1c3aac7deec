// Numbered I/O units of the run time, one process-wide table.
//
// Units name open files as a Fortran run time does: VNF files on direct-
// access units of 4096-byte records, listings, signal and trace files on
// formatted sequential units.  Units 0, 5 and 6 are connected from the start
// to standard error, standard input and standard output.
//
// As in Fortran, a file connected to one unit cannot be opened on another
// (files are compared by device and inode, never by name), and a unit that is
// connected must be closed before it is opened again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tivlo_traits.h"

namespace fio {

inline constexpr int kStdErr = 0;
inline constexpr int kStdIn = 5;
inline constexpr int kStdOut = 6;
inline constexpr int kRecordBytes = 4096;
// Direct-access record lengths are counted in units of this many bytes, as
// the platform's run time counts them (1 byte, or a 4-byte word).
inline constexpr int kRecordLengthUnitBytes = TIVLO_RECL_UNIT_BYTES;
// The record length an open passes for a record of kRecordBytes bytes.
inline constexpr int kRecordLength = kRecordBytes / kRecordLengthUnitBytes;
static_assert(kRecordLengthUnitBytes == 1 || kRecordLengthUnitBytes == 4);

enum class OpenStatus { Old, New, Unknown, Replace, Scratch };

enum class IoStatus { Ok, End, Error };

// Open results: 0 on success, otherwise one of these.
enum OpenError : int {
  kOpenOk = 0,
  kUnitInUse = 1,        // the unit is already connected
  kFileInUse = 2,        // the file is connected to another unit
  kNoSuchFile = 3,       // status old and the file does not exist
  kFileExists = 4,       // status new and the file exists
  kSystemError = 5,      // the operating system refused
  kBadUnit = 6,          // a negative unit, or a preconnected one
  kBadRecordLength = 7,  // a direct-access record length below 1
};

bool connected(int unit);
// Unit connected to the file at path, or -1.
int unit_of(const std::string& path);
// True when path names an existing file of any kind.
bool exists(const std::string& path);
// True when path names an existing regular file.
bool is_regular_file(const std::string& path);
// Name the unit was opened with (empty when not connected).
std::string name_of(int unit);

// Direct-access files.  read_only opens for reading only.  record_length is
// counted in units of kRecordLengthUnitBytes, so a record holds
// record_length * kRecordLengthUnitBytes bytes; every buffer handed to the
// record routines of the unit holds whole records of that size.  An open
// throws only when memory runs out, and then leaves the unit free and no
// file open (as open_text does).
int open_direct(int unit, const std::string& path, OpenStatus status, bool read_only,
                int record_length = kRecordLength);
// The record length the unit was opened with, in the run time's units (0
// when the unit is not a direct-access unit).
int record_length(int unit);
// Reads record recno (1-based).  End when the record lies wholly beyond the end
// of the file; a partial last record is read with zeros after the data.
IoStatus read_record(int unit, int64_t recno, void* buffer);
bool write_record(int unit, int64_t recno, const void* buffer);
// Runs of n whole records from recno on, in one system call where the
// system allows.  read_records returns how many of the n records exist (a
// partial last one is read with zeros after the data), or -1 on an error.
int64_t read_records(int unit, int64_t recno, int64_t n, void* buffer);
bool write_records(int unit, int64_t recno, int64_t n, const void* buffer);
// Number of whole or partial records in the file.
int64_t record_count(int unit);
// Size of the file in bytes (0 when the unit is not a direct-access unit).
int64_t byte_count(int unit);
// False when a write since the last flush failed, or the data cannot be
// pushed to the operating system.
bool flush(int unit);
// Commits what the unit has handed to the operating system to the disk
// itself (fsync; the C run time's _commit on Windows).  False when the
// system refuses, as it does for a descriptor that cannot be synced (a pipe,
// a device), or when the unit is not connected.
bool commit(int unit);

// Where a buffer of `bytes` bytes that the system's reads and writes copy
// to and from over and over is best placed in `room` (room_bytes bytes):
// at room's first 2 MB boundary, with the system asked to back it with
// large pages (where it has them and room is large enough; else at room's
// start).  Each copy between the buffer and a file's pages then finds its
// addresses in one translation entry instead of one per 4 KB page, and a
// system without tagged address spaces loses those entries on every call.
// Asked before the buffer is first touched, so that its pages are large
// from the start.
void* large_page_place(void* room, size_t room_bytes, size_t bytes);

// Formatted sequential files.
int open_text(int unit, const std::string& path, OpenStatus status);
// Writes one record (the text and a newline).  Units 6 and 0 write to
// standard output and standard error.
bool write_line(int unit, std::string_view text);
// Writes the text into the current record, ending the record (a newline)
// only when end_record is set; an open record is continued by the next write.
bool write_text(int unit, std::string_view text, bool end_record);
// Reads one record without its newline; End at the end of the file.
IoStatus read_line(int unit, std::string& text);
bool rewind(int unit);

// Closes any unit; delete_file removes the file (scratch files always go).
bool close(int unit, bool delete_file = false);

// Test hook: closes every unit that is not preconnected.
void close_all_for_tests();

// Test hook under every write to a direct-access file: before the system
// is asked, `fate` (when not null) is told the unit, the byte offset and
// the length of the request and says what becomes of it.  Write lets it
// go to the system; Drop loses it while the caller is told it succeeded,
// as the writes of a process that has died are lost; Fail refuses it as
// a full disk would (errno ENOSPC, and the unit's next flush and close
// report it).  One request is one record, or one run of write_records.
enum class WriteFate { Write, Drop, Fail };
void set_write_fate_for_tests(WriteFate (*fate)(int unit, int64_t offset, size_t bytes));

}  // namespace fio
