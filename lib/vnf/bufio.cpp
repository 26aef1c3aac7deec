// Layer 2, buffered words; calls record I/O (recio).
//
// Buffered word I/O: the current position of each open file, its record
// buffer, and when records go to and come from disk.  Whole records that a
// request covers completely move between the caller and the file in runs,
// without touching the buffer; only a request's first and last partial
// records use the buffer.  Below: record I/O on the file's unit (recio.h).
#include "lib/vnf/bufio.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/vnf/format_words.h"
#include "lib/vnf/recio.h"
#include "vnf_record.h"

namespace vnf {
namespace {

// Whole records on their way between a caller and the file, and the record
// vnuwbk patches outside the buffer.  A run (2 MB) is small enough to stay
// in the processor's outer cache between its conversion and the system's
// copy to or from the file's pages, and large enough that the calls, a
// microsecond or more each, cost little beside the copy.  Written runs are
// half as long (1 MB), so that more of a run is still in the inner cache
// when the system copies it out; they end where the file's offset is a
// multiple of their length: the system then keeps the file's pages in
// large blocks of its own cache, which are quicker to fill and to read back
// than the small ones an unaligned stream of writes leaves.  The run lies
// in twice its room, on the 2 MB boundary inside, where the system can
// give it large pages (large_page_words); the rest of the room is never
// touched and takes no memory.
struct BufioScratch {
  static constexpr int kRunRecords = 512;
  static constexpr int kWrittenRunRecords = 256;
  static constexpr size_t kRunWords = size_t{kRunRecords} * kRecordWords;
  std::array<DiskWord, 2 * kRunWords> room{};
  std::array<int32_t, kRecordWords> overwrite{};
};

BufioScratch& bufio_scratch() {
  static BufioScratch s;
  return s;
}

std::span<DiskWord> run_buffer() {
  static const std::span<DiskWord> run =
      large_page_words(bufio_scratch().room, BufioScratch::kRunWords);
  return run;
}

bool check_open(Call& call, int fid) {
  if (!valid_fid(fid)) return call.fail(1, fid, "Illegal File ID (FID)"), false;
  if (vnbufm().access[fid] == kClosed) return call.fail(2, fid, "File NOT Open"), false;
  return true;
}

// WRITE: the buffer holds record `record` + 1; otherwise record `record`.
int64_t current_address(const VnBufm& b, int fid) {
  const int64_t record = b.access[fid] == kWrite ? b.record[fid] : b.record[fid] - 1;
  return record * kRecordWords + b.buffer_offset[fid];
}

RecordWords buffer_of(int fid) {
  return RecordWords(vnbufm().buffer[fid]);
}

void fill_end_of_data(int fid, int64_t from) {
  auto& buf = vnbufm().buffer[fid];
  std::fill(buf.begin() + std::clamp<int64_t>(from, 0, kRecordWords), buf.end(), kEndOfDataMarker);
}

// After a successful write to a READ/WRITE file: keep the dirty and at-EOF
// flags, and when the data now reach past the end of data, note that the
// directory must be rewritten and cover the stale words with -2.
void after_read_write_write(int fid, int32_t* ier) {
  auto& b = vnbufm();
  b.at_eof[fid] = kFalse;
  b.dirty[fid] = b.buffer_offset[fid] > 0 ? kTrue : kFalse;
  const int64_t address = current_address(b, fid);
  if (address <= b.eod_address[fid]) return;
  mark_directory_changed(fid, ier);
  if (*ier != 0) return;
  b.eod_address[fid] = static_cast<int32_t>(address);
  const int32_t offset = b.buffer_offset[fid];
  if (b.buffer[fid][static_cast<size_t>(offset)] != kEndOfDataMarker) {
    fill_end_of_data(fid, offset);
    b.dirty[fid] = kTrue;
  }
}

}  // namespace

void mark_directory_changed(int fid, int32_t* ier) {
  auto& b = vnbufm();
  if (b.access[fid] != kReadWrite || flag(b.dir_flag[fid])) return;
  // Void the header's directory address: a file that is not closed after
  // the change is scanned when it is next opened, not read by a directory
  // that no longer fits it.
  b.dir_flag[fid] = kTrue;
  static constexpr int32_t kUnset[3] = {kUnsetWord, kUnsetWord, kUnsetWord};
  const int32_t f = fid, first = 1, count = 3;
  vnuwbk_(&f, &first, &count, kUnset, ier);
}

void write_buffer_before_overwrite(int fid, int64_t address, int32_t* ier) {
  if (*ier != 0 || !valid_fid(fid)) return;
  auto& b = vnbufm();
  if (b.access[fid] != kReadWrite || !flag(b.dirty[fid])) return;
  if (address / kRecordWords + 1 == b.record[fid]) return;
  write_record(b.unit[fid], b.record[fid], buffer_of(fid), ier);
  if (*ier == 0) b.dirty[fid] = kFalse;
}

void WordSource::disk(std::span<DiskWord> dst) {
  std::array<int32_t, kRecordWords> piece;
  for (size_t at = 0; at < dst.size(); at += piece.size()) {
    const size_t n = std::min(piece.size(), dst.size() - at);
    words(std::span(piece).first(n));
    for (size_t i = 0; i < n; ++i) dst[at + i] = to_disk(piece[i]);
  }
}

void WordSink::disk(std::span<const DiskWord> src) {
  std::array<int32_t, kRecordWords> piece;
  for (size_t at = 0; at < src.size(); at += piece.size()) {
    const size_t n = std::min(piece.size(), src.size() - at);
    for (size_t i = 0; i < n; ++i) piece[i] = from_disk(src[at + i]);
    words(std::span<const int32_t>(piece).first(n));
  }
}

void write_words(int fid, int64_t count, WordSource& source, int32_t* ier) {
  Call call("VNUSIO", ier);
  if (call.blocked() || count < 1) return;
  if (!check_open(call, fid)) return;
  auto& b = vnbufm();
  const int32_t mode = b.access[fid];
  if (mode != kWrite && mode != kReadWrite)
    return void(call.fail(6, fid, "Attempt to Write to File Open in READONLY Mode"));
  const int unit = b.unit[fid];
  if (refuse_after_lost_write(unit, ier)) return;

  const RecordWords buf = buffer_of(fid);
  const int64_t offset = b.buffer_offset[fid];
  const int64_t end = offset + count;
  source.words(buf.subspan(static_cast<size_t>(offset),
                           static_cast<size_t>(std::min<int64_t>(end, kRecordWords) - offset)));
  if (end < kRecordWords) {
    b.buffer_offset[fid] = static_cast<int32_t>(end);
  } else {
    if (mode == kWrite) ++b.record[fid];
    write_record(unit, b.record[fid], buf, ier);
    if (*ier != 0) return;
    // The records the request covers whole go straight to disk.
    const std::span<DiskWord> run = run_buffer();
    constexpr int kRun = BufioScratch::kWrittenRunRecords;
    for (int64_t whole = end / kRecordWords - 1; whole > 0;) {
      // Record r starts at byte (r - 1) * 4096 and this run at record[fid] + 1.
      const int n = static_cast<int>(std::min<int64_t>(whole, kRun - b.record[fid] % kRun));
      const auto words = run.first(static_cast<size_t>(n) * kRecordWords);
      source.disk(words);
      const int first = b.record[fid] + 1;
      const int written = write_disk_records(unit, first, n, words, ier);
      if (written < n) {
        // The record number stops at the record whose write failed, as it
        // does when records are written one by one: where the runs are cut
        // changes neither the position nor what later writes produce.
        b.record[fid] += written + 1;
        return;
      }
      b.record[fid] += n;
      whole -= n;
    }
    if (mode == kReadWrite) {
      // The record after the new data keeps its words beyond them.
      ++b.record[fid];
      read_record(unit, b.record[fid], buf, ier);
      if (*ier == -1) {
        *ier = 0;
      } else if (*ier != 0) {
        b.buffer_offset[fid] = 0;
        return void(call.fail(5, fid, "EOF Encountered While Trying to Read Data"));
      }
    }
    const auto rest = static_cast<size_t>(end % kRecordWords);
    if (rest > 0) source.words(buf.first(rest));
    b.buffer_offset[fid] = static_cast<int32_t>(rest);
  }
  if (mode == kReadWrite) after_read_write_write(fid, ier);
}

void read_words(int fid, int64_t count, WordSink& sink, int32_t* ier) {
  Call call("VNUSIO", ier);
  if (call.blocked() || count < 1) return;
  if (!check_open(call, fid)) return;
  auto& b = vnbufm();
  const int32_t mode = b.access[fid];
  if (mode == kWrite) return void(call.fail(3, fid, "Attempt to Read File Open in WRITE Mode"));
  if (flag(b.at_eof[fid])) return void(call.fail(4, fid, "Attempt to Read Past End-Of-File"));

  const RecordWords buf = buffer_of(fid);
  const int unit = b.unit[fid];
  const int64_t offset = b.buffer_offset[fid];
  const int64_t end = offset + count;
  sink.words(buf.subspan(static_cast<size_t>(offset),
                         static_cast<size_t>(std::min<int64_t>(end, kRecordWords) - offset)));
  if (end < kRecordWords) {
    b.buffer_offset[fid] = static_cast<int32_t>(end);
    return;
  }
  if (flag(b.dirty[fid])) {
    write_record(unit, b.record[fid], buf, ier);
    if (*ier != 0) return;
    b.dirty[fid] = kFalse;
  }
  auto eof_while_reading = [&] {
    b.at_eof[fid] = kTrue;
    b.buffer_offset[fid] = 0;
    call.fail(5, fid, "EOF Encountered While Trying to Read Data");
  };
  // The records the request covers whole come straight from disk, through
  // the run buffer.  Reading them into the caller's memory and converting
  // them there is slower: the system's copy into memory the cache does not
  // hold costs as much as the copy into the run buffer and the sink's pass
  // together, and the conversion then finds the words outside the cache.
  const std::span<DiskWord> run = run_buffer();
  for (int64_t whole = end / kRecordWords - 1; whole > 0;) {
    const int n = static_cast<int>(std::min<int64_t>(whole, BufioScratch::kRunRecords));
    const auto into = run.first(static_cast<size_t>(n) * kRecordWords);
    const int got = read_disk_records(unit, b.record[fid] + 1, n, into, ier);
    if (got < 0) return;
    if (got > 0) sink.disk(into.first(static_cast<size_t>(got) * kRecordWords));
    b.record[fid] += got;
    if (got < n) {  // the next record does not exist
      ++b.record[fid];
      return eof_while_reading();
    }
    whole -= n;
  }
  const auto rest = static_cast<size_t>(end % kRecordWords);
  ++b.record[fid];
  read_record(unit, b.record[fid], buf, ier);
  if (*ier == -1) {
    if (rest > 0) return eof_while_reading();
    // The request ended exactly at the end of the file.
    b.at_eof[fid] = kTrue;
    *ier = 0;
  } else if (*ier != 0) {
    return;
  }
  if (rest > 0) sink.words(buf.first(rest));
  b.buffer_offset[fid] = static_cast<int32_t>(rest);
}

namespace {

// Words copied from or to a caller's array.
struct ArraySource final : WordSource {
  explicit ArraySource(const int32_t* p) : next(p) {}
  void words(std::span<int32_t> dst) override {
    std::memcpy(dst.data(), next, dst.size_bytes());
    next += dst.size();
  }
  void disk(std::span<DiskWord> dst) override {
    for (DiskWord& w : dst) w = to_disk(*next++);
  }
  const int32_t* next;
};

struct ArraySink final : WordSink {
  explicit ArraySink(int32_t* p) : next(p) {}
  void words(std::span<const int32_t> src) override {
    std::memcpy(next, src.data(), src.size_bytes());
    next += src.size();
  }
  void disk(std::span<const DiskWord> src) override {
    for (const DiskWord w : src) *next++ = from_disk(w);
  }
  int32_t* next;
};

}  // namespace

void write_words(int fid, std::span<const int32_t> words, int32_t* ier) {
  ArraySource source(words.data());
  write_words(fid, static_cast<int64_t>(words.size()), source, ier);
}

void read_words(int fid, std::span<int32_t> words, int32_t* ier) {
  ArraySink sink(words.data());
  read_words(fid, static_cast<int64_t>(words.size()), sink, ier);
}

}  // namespace vnf

using vnf::Call;
using vnf::kRecordWords;

TIVLO_API void vnusio_(const int32_t* fid, const int32_t* op, const int32_t* count, int32_t* words,
                       int32_t* ier) {
  // A count below 1 is checked inside, after the error-flag rule.
  if (*op == 0) {
    vnf::ArraySink sink(words);
    vnf::read_words(*fid, *count, sink, ier);
  } else {
    vnf::ArraySource source(words);
    vnf::write_words(*fid, *count, source, ier);
  }
}

TIVLO_API void vnusek_(const int32_t* fid, const int32_t* address, int32_t* ier) {
  Call call("VNUSEK", ier);
  if (call.blocked()) return;
  if (!vnf::check_open(call, *fid)) return;
  if (*address < 0) return void(call.fail(3, *fid, "Illegal file address (negative)"));
  auto& b = vnf::vnbufm();
  const int f = *fid;
  if (b.access[f] == vnf::kWrite) return void(call.fail(4, f, "Unit in NOT in READ mode"));

  const int32_t record = *address / kRecordWords + 1;
  const int32_t offset = *address % kRecordWords;
  const int unit = b.unit[f];
  const vnf::RecordWords buf = vnf::buffer_of(f);
  if (record != b.record[f]) {
    if (vnf::flag(b.dirty[f])) {
      vnf::write_record(unit, b.record[f], buf, ier);
      if (*ier != 0) return;
      b.dirty[f] = vnf::kFalse;
    }
    vnf::read_record(unit, record, buf, ier);
    if (*ier == -1) {
      *ier = 0;
      // Only the address just past the last record may be reached: the
      // buffer then holds that last record and reads are refused.
      if (offset > 0 || record < 2)
        return void(call.fail(5, f, "Attempt to position file beyond EOF"));
      vnf::read_record(unit, record - 1, buf, ier);
      if (*ier != 0) return void(call.fail(5, f, "Attempt to position file beyond EOF"));
      b.at_eof[f] = vnf::kTrue;
    } else if (*ier != 0) {
      return;
    } else {
      b.at_eof[f] = vnf::kFalse;
    }
  } else if (vnf::flag(b.at_eof[f]) && offset > 0) {
    return void(call.fail(5, f, "Attempt to position file beyond EOF"));
  }
  b.record[f] = record;
  b.buffer_offset[f] = offset;
}

TIVLO_API int32_t vnutel_(const int32_t* fid, int32_t* ier) {
  Call call("VNUTEL", ier);
  if (call.blocked()) return 0;
  if (!vnf::check_open(call, *fid)) return 0;
  return static_cast<int32_t>(vnf::current_address(vnf::vnbufm(), *fid));
}

TIVLO_API void vnuwbk_(const int32_t* fid, const int32_t* address, const int32_t* count,
                       const int32_t* words, int32_t* ier) {
  Call call("VNUWBK", ier);
  if (call.blocked() || *count < 1) return;
  if (!vnf::check_open(call, *fid)) return;
  auto& b = vnf::vnbufm();
  const int f = *fid;
  const int32_t mode = b.access[f];
  if (mode == vnf::kRead)
    return void(call.fail(3, f, "Attempt to Overwrite File Open in READONLY Mode"));
  // Only words already produced may be overwritten.
  const int64_t extent = mode == vnf::kWrite ? vnf::current_address(b, f) : b.eod_address[f];
  const int64_t buffer_record = mode == vnf::kWrite ? int64_t{b.record[f]} + 1 : b.record[f];
  if (*address < 0 || int64_t{*address} + *count > extent)
    return void(call.fail(4, f, "Attempt to Overwrite File Outside Its Extent"));
  const int unit = b.unit[f];
  if (vnf::refuse_after_lost_write(unit, ier)) return;
  auto& patch = vnf::bufio_scratch().overwrite;
  int64_t position = *address;
  const int32_t* src = words;
  int64_t remaining = *count;
  while (remaining > 0) {
    const auto record = static_cast<int32_t>(position / kRecordWords + 1);
    const auto offset = static_cast<size_t>(position % kRecordWords);
    const auto n = static_cast<size_t>(std::min<int64_t>(remaining, kRecordWords - offset));
    if (record == buffer_record) {
      std::memcpy(b.buffer[f].data() + offset, src, n * sizeof(int32_t));
      if (mode == vnf::kReadWrite) b.dirty[f] = vnf::kTrue;
    } else if (n == kRecordWords) {
      vnf::write_record(unit, record, vnf::ConstRecordWords(src, kRecordWords), ier);
      if (*ier != 0) return;
    } else {
      vnf::read_record(unit, record, patch, ier);
      if (*ier == -1)
        return void(call.fail(5, f, "EOF Encountered While Trying to Overwrite Data"));
      if (*ier != 0) return;
      std::memcpy(patch.data() + offset, src, n * sizeof(int32_t));
      vnf::write_record(unit, record, patch, ier);
      if (*ier != 0) return;
    }
    position += static_cast<int64_t>(n);
    src += n;
    remaining -= static_cast<int64_t>(n);
  }
}

TIVLO_API void vnuflu_(const int32_t* fid, int32_t* ier) {
  Call call("VNUFLU", ier);
  if (call.blocked()) return;
  if (!vnf::check_open(call, *fid)) return;
  auto& b = vnf::vnbufm();
  const int f = *fid;
  const int32_t mode = b.access[f];
  if (mode == vnf::kRead) return void(call.fail(3, f, "Unit in NOT in WRITE mode"));
  if (vnf::refuse_after_lost_write(b.unit[f], ier)) return;
  const int32_t offset = b.buffer_offset[f];
  const bool at_end_of_data = b.buffer[f][static_cast<size_t>(offset)] == vnf::kEndOfDataMarker;
  int32_t target = 0;
  if (mode == vnf::kReadWrite) {
    if (!vnf::flag(b.dirty[f])) return;
    target = b.record[f];
    // Past the end of data lie the directory datasets that the header still
    // points to, unless the file has grown (directory flag set): only then
    // may the rest of the record be covered with end-of-data markers.
    const int32_t eod = b.eod_address[f];
    if (vnf::flag(b.dir_flag[f]) && target == eod / kRecordWords + 1 && !at_end_of_data)
      vnf::fill_end_of_data(f, eod % kRecordWords);
  } else {
    if (offset == 0) return;
    target = b.record[f] + 1;
    if (!at_end_of_data) vnf::fill_end_of_data(f, offset);
  }
  vnf::write_record(b.unit[f], target, vnf::buffer_of(f), ier);
  if (*ier != 0) return;
  b.dirty[f] = vnf::kFalse;
  const int32_t unit = b.unit[f];
  vnmflu_(&unit, ier);
}
