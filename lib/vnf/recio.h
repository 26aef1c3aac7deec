// Machine-level record I/O, the C++ side: whole records of 2048 words move
// between memory and a unit's direct-access file.  Every call behaves as
// one vnmio (trace, error flag, reports under "VNMIO ").
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "lib/vnf/state.h"

namespace vnf {

using RecordWords = std::span<int32_t, kRecordWords>;
using ConstRecordWords = std::span<const int32_t, kRecordWords>;

// A word as it lies on disk: 16 bits, high byte first.
using DiskWord = uint16_t;

// Between a word's value and its disk form: a little-endian host swaps the
// two bytes, a big-endian host stores its own 16-bit value.
inline uint16_t swap_on_little_endian(uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap16(v);
  return v;
}
inline DiskWord to_disk(int32_t word) {
  return swap_on_little_endian(static_cast<uint16_t>(static_cast<uint32_t>(word)));
}
inline int32_t from_disk(DiskWord raw) {
  return static_cast<int16_t>(swap_on_little_endian(raw));
}

// Reads record recno into words (sign-extended); flag -1 without a report
// when the record lies beyond the end of the file, words then unchanged.
void read_record(int unit, int recno, RecordWords words, int32_t* ier);
// Writes the low 16 bits of each word as record recno.
void write_record(int unit, int recno, ConstRecordWords words, int32_t* ier);

// After a write to the unit failed, every later write to it fails with the
// same error (vnmio error 2) until the unit is closed, and so do its flushes
// (vnmflu error 1) and its close (vnmcls error 1).  True, with the error
// set, when the unit has lost a write: callers that keep words in memory
// for a later record write ask before they take them.
bool refuse_after_lost_write(int unit, int32_t* ier);

// Words the unit's file really holds: a short last record counts only as
// far as its data go (read_record pads it with zeros).
int64_t file_words(int unit);

// The `words` words of room that the system can best back with large pages,
// for a buffer that runs of records pass through (fio::large_page_place).
std::span<DiskWord> large_page_words(std::span<DiskWord> room, size_t words);

// Runs of whole records in their disk form (n * 2048 words in disk).
// read_disk_records returns how many of the n records exist (the others lie
// beyond the end of the file; no flag is set for them), or -1 after a read
// error (vnmio error 1).  write_disk_records returns how many records were
// written before the first that could not be (n when all were; fewer after
// a write error, vnmio error 2).

int read_disk_records(int unit, int first, int n, std::span<DiskWord> disk, int32_t* ier);
int write_disk_records(int unit, int first, int n, std::span<const DiskWord> disk, int32_t* ier);

}  // namespace vnf
