// Top layer, whole files; calls the directory and the record engine (record I/O, buffered words,
// framing) directly.
//
// Whole files: open, close, rewind, repair and copy.
//
// This layer gives a file its FID slot, checks the file header, builds the
// in-memory directory (directory.cpp) from the directory datasets or by
// walking the datasets, writes the directory back at close and releases the
// slot.  It works through the record I/O, the buffered words and the dataset
// framing below it (vnf_record.h), and touches the record buffer directly
// only where the file's frame is laid down: the header of a new file and the
// end-of-data markers written at close.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/vnf/bufio.h"
#include "lib/vnf/dataset_io.h"
#include "lib/vnf/directory.h"
#include "lib/vnf/format_words.h"
#include "lib/vnf/recio.h"
#include "lib/vnf/state.h"
#include "nserver.h"
#include "platform/fio/fstring.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace vnf {
namespace {

constexpr int32_t kOpRead = 0;
constexpr int32_t kOpWrite = 1;
constexpr int32_t kCopyChunk = 512;

using Label = std::array<char, kTlabelLen>;
using Comment = std::array<char, kCommentLen>;

int32_t lowest_free_fid() {
  for (int fid = 1; fid <= kMaxFiles; ++fid)
    if (vnbufm().access[fid] == kClosed) return fid;
  return 0;
}

void store_name(int fid, std::string_view name) {
  auto& slot = vnfilc().name[fid];
  fstr::store(slot.data(), slot.size(), name);
}

// The closed values of a slot (the precision stays).
void reset_slot(int fid) {
  VnBufm& b = vnbufm();
  b.at_eof[fid] = kFalse;
  b.dir_flag[fid] = kFalse;
  b.dirty[fid] = kFalse;
  b.eod_address[fid] = 0;
  b.buffer_offset[fid] = 0;
  b.record[fid] = 0;
  b.access[fid] = kClosed;
  b.unit[fid] = -1;
  b.last_record[fid] = 0;
  b.current_den[fid] = 0;
  b.dataset_count[fid] = 0;
  store_name(fid, "");
}

// Fields of a freshly opened slot.
void set_up_slot(int fid, int32_t unit, int32_t status) {
  VnBufm& b = vnbufm();
  b.access[fid] = status;
  b.unit[fid] = unit;
  b.record[fid] = status == kWrite ? 0 : 1;
  b.buffer_offset[fid] = kFirstDatasetAddress;
  b.at_eof[fid] = kFalse;
  b.dirty[fid] = kFalse;
  b.last_record[fid] = 0;
  b.dataset_count[fid] = 0;
  b.current_den[fid] = 1;
  vnfils().precision[fid] = vnfils().default_precision;
}

// Gives up a file after it was opened: the unit is closed without writing
// anything, the directory built so far is freed and the slot is closed.
void abandon(int32_t fid, int32_t unit) {
  int32_t ier = 0;
  const int32_t size = 0;
  if (unit >= 0) vnmcls_(&fid, &unit, &size, &ier);
  ier = 0;
  release_directory(fid, &ier);
  reset_slot(fid);
}

// Frees the directory built so far, so that a scan can start over.
void discard_directory(int32_t fid) {
  int32_t ier = 0;
  release_directory(fid, &ier);
  vnbufm().dataset_count[fid] = 0;
  vnbufm().current_den[fid] = 1;
}

void fill_with_end_markers(std::array<int32_t, kRecordWords>& buffer, int32_t from) {
  std::fill(buffer.begin() + std::clamp(from, 0, kRecordWords), buffer.end(), kEndOfDataMarker);
}

int32_t clamp_address(int64_t a) {
  return static_cast<int32_t>(std::clamp<int64_t>(a, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t position_of(int32_t fid) {
  const auto& f = vnfils();
  for (int32_t i = 0; i < f.open_count; ++i)
    if (f.open_list[static_cast<size_t>(i)] == fid) return i + 1;
  return 0;
}

// Removes the FID from the open-file list; false when it is not there.  The
// later entries move up; the current entry moves back when the removed one
// stood before it, or was both the last entry and the current one.
bool remove_from_open_list(int32_t fid) {
  VnFils& f = vnfils();
  const int32_t pos = position_of(fid);
  if (pos == 0) return false;
  for (int32_t i = pos; i < f.open_count; ++i)
    f.open_list[static_cast<size_t>(i - 1)] = f.open_list[static_cast<size_t>(i)];
  f.open_list[static_cast<size_t>(f.open_count - 1)] = 0;
  if (pos < f.current_entry || (pos == f.open_count && pos == f.current_entry)) --f.current_entry;
  --f.open_count;
  return true;
}

void append_to_open_list(int32_t fid, bool make_current) {
  VnFils& f = vnfils();
  f.open_list[static_cast<size_t>(f.open_count)] = fid;
  ++f.open_count;
  if (make_current) f.current_entry = f.open_count;
}

// ---- Building the directory ----------------------------------------------

enum class DirectoryRead { kDone, kFallBack, kPutFailed };

// ---- Frames on disk -----------------------------------------------------------
//
// The open and the repair look at a dataset's frame without reading its
// header through vnrhed: what they look at may be leftovers (the tail of a
// dataset an older writer rewrote in place by a shorter one, a failed
// writer's dataset, raw words), and finding so is no error to report.

// The smallest dataset: 17 header words and two empty strings.
constexpr int32_t kSmallestDataset = 19;
// The length of a frame whose length words are still -3, -3, -3.
constexpr int32_t kNoLength = -1;

struct Frame {
  int32_t address = 0;  // its framing word
  int32_t length = 0;   // its own length, or kNoLength
  int32_t type = 0;
  int32_t header_end = 0;  // the word after its COMMENT (with a length only)
};

// The words of the data read ahead while the directory check looks at the
// frames: in address order, through the buffered reader, in chunks of many
// records, so that a file of many small datasets (many frames to a record)
// costs few reads and no record is read twice.  The window keeps the words
// in their disk form (only the few a frame check looks at are converted).
// Reading on, it keeps the words from the lowest address the check may still
// look at (at most one chunk of them) and drops those before; words before
// the window are read where they lie.
struct FrameWindow {
  static constexpr int32_t kChunk = 32 * kRecordWords;
  std::array<DiskWord, 2 * kChunk> words{};
  int32_t fid = 0;            // 0: no window
  int64_t base = 0, end = 0;  // words[0] is word `base`; [base, end) is held
  int64_t limit = 0;          // no word at or after it is read
  int64_t keep = 0;           // the words from here on are kept when reading on
};

// Takes the words of a read in their disk form: whole records as they come
// from the file, the words of the record buffer converted back.
struct DiskWordSink final : WordSink {
  explicit DiskWordSink(DiskWord* p) : next(p) {}
  void words(std::span<const int32_t> src) override {
    next = std::transform(src.begin(), src.end(), next, to_disk);
  }
  void disk(std::span<const DiskWord> src) override {
    next = std::copy(src.begin(), src.end(), next);
  }
  DiskWord* next;
};

FrameWindow& frame_window() {
  static FrameWindow w;
  return w;
}

// Reads the data ahead from `from` up to limit for the window's life.
class ReadAhead {
 public:
  ReadAhead(int32_t fid, int64_t from, int64_t limit) {
    FrameWindow& w = frame_window();
    w.fid = fid;
    w.base = w.end = w.keep = from;
    w.limit = limit;
  }
  ~ReadAhead() { frame_window().fid = 0; }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // The check looks at no word before `from` any more (but for the
  // landmarks of a directory that does not fit, read where they lie).
  void keep_from(int64_t from) { frame_window().keep = from; }
};

// Reads on from the window's end until it holds the words before `to`.
bool read_on(FrameWindow& w, int64_t at, int64_t to) {
  // The words between the window's end and both `at` and the lowest
  // address still looked at (the body of a large dataset, say) are not
  // needed: the window starts afresh there instead of reading through them.
  if (const int64_t from = std::min({w.keep, at, w.limit}); from > w.end) w.base = w.end = from;
  while (to > w.end && w.end < w.limit) {
    if (w.end - w.base > FrameWindow::kChunk) {
      // Keep the words from the lowest address still looked at (and `at`),
      // at most one chunk of them.
      const int64_t from = std::clamp(std::min(w.keep, at), w.end - FrameWindow::kChunk, w.end);
      if (from > w.base) {
        std::copy(w.words.begin() + (from - w.base), w.words.begin() + (w.end - w.base),
                  w.words.begin());
        w.base = from;
      }
    }
    int32_t ier = 0, fid = w.fid;
    const auto next = static_cast<int32_t>(w.end);
    const auto count = static_cast<int32_t>(std::min<int64_t>(
        {FrameWindow::kChunk, w.limit - w.end, 2 * FrameWindow::kChunk - (w.end - w.base)}));
    vnusek_(&fid, &next, &ier);
    DiskWordSink sink(w.words.data() + (w.end - w.base));
    if (ier == 0) read_words(fid, count, sink, &ier);
    if (ier != 0) {
      w.fid = 0;
      return false;
    }
    w.end += count;
  }
  return true;
}

// The n words at `at` from the window, reading chunks on as far as they
// reach; false when they are not there to be had (before the window, past
// its limit, or a read failed, which ends the window).
bool from_window(int32_t fid, int64_t at, int32_t n, int32_t* out) {
  FrameWindow& w = frame_window();
  if (w.fid != fid || at < w.base) return false;
  if (at + n > w.end && (!read_on(w, at, at + n) || at < w.base || at + n > w.end)) return false;
  std::transform(w.words.begin() + (at - w.base), w.words.begin() + (at - w.base) + n, out,
                 from_disk);
  return true;
}

// Reads the n words at `at` when they all lie below limit (which lies
// within the file, so that the reads cannot fail).
bool words_below(int32_t fid, int64_t at, int32_t n, int64_t limit, int32_t* out) {
  if (at < 0 || at + n > limit) return false;
  if (from_window(fid, at, n, out)) return true;
  // Most frames lie in the record the buffer holds (READ and READ/WRITE:
  // record *record number*): taken from there, it is not read again.
  const VnBufm& b = vnbufm();
  const int64_t first = (int64_t{b.record[fid]} - 1) * kRecordWords;
  if (b.access[fid] != kWrite && !flag(b.at_eof[fid]) && at >= first &&
      at + n <= first + kRecordWords) {
    std::copy_n(b.buffer[fid].begin() + (at - first), n, out);
    return true;
  }
  int32_t ier = 0;
  const auto address = static_cast<int32_t>(at);
  vnusek_(&fid, &address, &ier);
  if (ier == 0) vnusio_(&fid, &kOpRead, &n, out, &ier);
  return ier == 0;
}

// A long integer as vnui2l decodes it (three 15-bit words, the first with
// the sign as 16384), or nothing when the words hold none; quietly, since
// the words may be leftovers.
std::optional<int32_t> decode_long(const int32_t* w) {
  for (int i = 0; i < 3; ++i)
    if (w[i] < 0 || w[i] > 32767) return std::nullopt;
  int64_t w0 = w[0];
  const bool negative = w0 >= 16384;
  if (negative) w0 -= 16384;
  int64_t v = (w0 * 32768 + w[1]) * 32768 + w[2];
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(v);
}

// What a reader that expects a dataset at `at` finds there, after a skip
// marker as vnrdfw follows it: the end-of-data marker, a dataset frame, or
// neither (words that frame nothing: leftovers, damage, a skip that does
// not lead forward to a framing word or marker).  Every word looked at lies
// below limit.
struct Landing {
  enum Kind { kNothing, kEndOfData, kFrame };
  Kind kind = kNothing;
  int32_t target = -1;  // the framing word or end-of-data marker reached
  Frame frame;          // kFrame: the frame there
};

Landing land_at(int32_t fid, int32_t at, int64_t limit) {
  Landing l;
  // The words at `at`: a framing word and the first words of its header
  // (length, type, version, IATYPE, the RFU words and the TLABEL's word
  // count), in one read where they lie below limit (a frame without them
  // can only be one without a length), else the one word.
  std::array<int32_t, 18> w{};
  const bool whole_at = int64_t{at} + 18 <= limit;
  if (!words_below(fid, at, whole_at ? 18 : 1, limit, w.data())) return l;
  int32_t framing = at;
  bool have_head = whole_at;  // w[1..17] hold the header words after the framing word
  if (w[0] == kSkipMarker) {
    if (!whole_at && !words_below(fid, int64_t{at} + 1, 3, limit, w.data() + 1)) return l;
    have_head = false;
    if (w[1] >= 0) {
      const std::optional<int32_t> distance = decode_long(w.data() + 1);
      if (!distance || *distance <= 0 || int64_t{at} + *distance >= limit) return l;
      framing = at + *distance;
      if (!words_below(fid, framing, 1, limit, w.data())) return l;
    } else {
      int i = 0;
      while (i < 3 && w[static_cast<size_t>(1 + i)] != kFramingWord &&
             w[static_cast<size_t>(1 + i)] != kEndOfDataMarker)
        ++i;
      if (i == 3) return l;
      framing = at + 1 + i;
      w[0] = w[static_cast<size_t>(1 + i)];
    }
  }
  if (w[0] == kEndOfDataMarker) {
    l.kind = Landing::kEndOfData;
    l.target = framing;
    return l;
  }
  if (w[0] != kFramingWord) return l;
  const bool whole_head = int64_t{framing} + 18 <= limit;
  const int32_t* head = w.data() + 1;
  if (!have_head &&
      !words_below(fid, int64_t{framing} + 1, whole_head ? 17 : 4, limit, w.data() + 1))
    return l;
  Frame f{framing, kNoLength, head[3], 0};
  if (head[0] != kUnsetWord || head[1] != kUnsetWord || head[2] != kUnsetWord) {
    const std::optional<int32_t> length = decode_long(head);
    if (!length || *length < kSmallestDataset || !whole_head) return l;
    // The header must lie within the dataset: 17 words, then TLABEL and
    // COMMENT, each a word count and that many words.  A damaged count would
    // make a reader take its strings from the words after the dataset.
    const int64_t end = std::min(int64_t{framing} + *length, limit);
    int32_t comment_words = 0;
    const int32_t label_words = head[16];
    if (label_words < 0) return l;
    const int64_t comment_at = int64_t{framing} + 18 + label_words;
    if (!words_below(fid, comment_at, 1, end, &comment_words) || comment_words < 0 ||
        comment_at + 1 + comment_words > end)
      return l;
    f.length = *length;
    f.header_end = static_cast<int32_t>(comment_at + 1 + comment_words);
  }
  l.kind = Landing::kFrame;
  l.target = framing;
  l.frame = f;
  return l;
}

// Whether a whole dataset starts at `at`: a frame with a length, whose
// header lies within that length, ending by limit; vnrhed reads such a
// header without error.  The directory check and the scan take datasets by
// this one test.
std::optional<Frame> whole_dataset_at(int32_t fid, int32_t at, int64_t limit) {
  const Landing l = land_at(fid, at, limit);
  if (l.kind != Landing::kFrame || l.frame.length == kNoLength ||
      int64_t{l.frame.address} + l.frame.length > limit)
    return std::nullopt;
  return l.frame;
}

// Where the data go on from `from` on, below limit: the first end-of-data
// marker, or the first whole dataset (reached directly or through a skip
// marker).  Nothing when the words up to limit hold neither.
std::optional<int32_t> next_boundary(int32_t fid, int64_t from, int64_t limit) {
  for (int64_t q = from; q < limit; ++q) {
    int32_t w = 0;
    if (!words_below(fid, q, 1, limit, &w)) return std::nullopt;
    if (w == kEndOfDataMarker) return static_cast<int32_t>(q);
    if (w != kFramingWord && w != kSkipMarker) continue;
    const Landing l = land_at(fid, static_cast<int32_t>(q), limit);
    if (l.kind == Landing::kEndOfData ||
        (l.kind == Landing::kFrame && l.frame.length != kNoLength &&
         int64_t{l.frame.address} + l.frame.length <= limit))
      return static_cast<int32_t>(q);
  }
  return std::nullopt;
}

// What the open or the repair found wrong and, in READ/WRITE mode, mends on
// disk: frames whose length words disagree with the length taken, and runs
// of words between datasets that frame nothing.
struct Mends {
  std::vector<std::pair<int32_t, int32_t>> lengths;  // framing word, length
  std::vector<std::pair<int32_t, int32_t>> gaps;     // [from, to)
  bool entries_changed = false;                      // an entry took its frame's length
  bool any() const { return !lengths.empty() || !gaps.empty() || entries_changed; }
};

// Addresses of the datasets the directory lists whose frames agree with
// their entries, in file order: where a scan of a damaged file may go on
// when it meets words it cannot frame.
using Landmarks = std::vector<int32_t>;

// Reads the directory datasets from dir_address to the end-of-data marker
// into the in-memory directory, and keeps them when they fit the data (on
// kFallBack the caller discards them).
//
// The directory is taken by what each entry says, not by where the entries
// lie.  Each listed dataset lies at or after the end of the one before (word
// 16 for the first) and ends by the end-of-data marker (directory address
// - 1), and its frame has the entry's type.  An entry and its frame are two
// copies of the dataset's length: where they differ, the one the data
// confirm is taken (the next listed dataset, or the marker, lies where it
// says, directly or through a skip marker) and the other is noted in *mends;
// with repair set, a frame whose length was never back-filled takes the
// entry's.  The words between one dataset's end and the next listed one (or
// the marker) are a skip marker leading there, or, in files of older
// writers, leftovers: the tail of a dataset rewritten in place by a shorter
// one, a failed writer's dataset without a length, words written without a
// frame.  But a whole dataset that starts right at such an end and fits
// before the next is one the directory lost.  Anything else is damage (a
// changed directory address, entry or frame), and the datasets are scanned;
// the entries whose frames agree are left in *landmarks for that scan.
// *old_marker is the end-of-data marker before the directory when
// directory datasets were read whole behind it (the words from there on hold
// no data), else -1.
DirectoryRead read_directory(int32_t fid, int32_t dir_address, bool repair, Mends* mends,
                             Landmarks* landmarks, int32_t* old_marker, int32_t* ier) {
  landmarks->clear();
  *old_marker = -1;
  vnusek_(&fid, &dir_address, ier);
  if (*ier != 0) return DirectoryRead::kFallBack;
  bool whole = true;
  int32_t position = dir_address;
  for (;;) {
    int32_t type = 0, iatype = 0, length = 0, address = 0;
    Label tlabel;
    Comment comment;
    vnrdir_(&fid, &type, &iatype, tlabel.data(), comment.data(), &length, &address, ier,
            tlabel.size(), comment.size());
    if (*ier == -1) {
      *ier = 0;
      break;
    }
    if (*ier != 0) {
      whole = false;
      break;
    }
    // A skip marker may point backwards; a directory that does not move on
    // would be read round and round.
    const int32_t after = vnutel_(&fid, ier);
    if (*ier != 0 || after <= position) {
      whole = false;
      break;
    }
    position = after;
    add_found_entry(fid, type, iatype, length, address, tlabel.data(), comment.data(), ier,
                    tlabel.size(), comment.size());
    if (*ier != 0) return repair ? DirectoryRead::kFallBack : DirectoryRead::kPutFailed;
  }
  *ier = 0;

  // The frames, in address order (the order of the entries of a directory
  // that fits): each record of the data is read once.
  const int32_t count = vnbufm().dataset_count[fid];
  const int32_t marker = dir_address - 1;
  const int64_t limit = int64_t{marker} + 1;  // the marker is looked at, nothing after it
  ReadAhead ahead(fid, kFirstDatasetAddress, count > 0 ? limit : kFirstDatasetAddress);
  // Whether the data go on at `end` where the next listed dataset (or the
  // marker) is: directly or through a skip marker.
  auto goes_on_at = [&](int64_t end, int32_t next) {
    if (end == next) return true;
    if (end > marker) return false;
    const Landing l = land_at(fid, static_cast<int32_t>(end), limit);
    return l.kind != Landing::kNothing && l.target == next;
  };
  // Whether the word before the directory is the end-of-data marker that
  // every close writes there.  Asked only where the answer counts, so that
  // the reopen of a sound file reads no record out of address order.
  auto marker_before_directory = [&] {
    int32_t w = 0;
    return words_below(fid, marker, 1, dir_address, &w) && w == kEndOfDataMarker;
  };
  // The entries are mended as they are checked (a dataset reached through
  // a skip marker keeps its own address, so that the next one is appended
  // at its end; a length is the one the data confirm); nothing is written
  // before the whole directory is found to fit.
  // The entries whose frames agree are landmarks for the scan of a
  // directory that does not fit; they are collected from the first entry
  // found wrong on (those before it are looked at again).
  // A directory that lists nothing says nothing of where the data end
  // (a directory address changed on disk may point at the end-of-data
  // marker itself): it fits only behind an end-of-data marker.
  bool fits = whole && (count > 0 || marker_before_directory());
  auto does_not_fit = [&](int32_t den) {
    if (!fits && den > 1) return;
    fits = false;
    for (int32_t k = 1; k < den; ++k) {
      const DirEntry* v = directory_entry(fid, k);
      const Landing l = land_at(fid, v->address, limit);
      if (l.kind == Landing::kFrame && l.frame.length != kNoLength)
        landmarks->push_back(v->address);
    }
  };
  if (!whole) does_not_fit(1);
  // The entries in DEN order, a block at a time.
  DirBlock* block = nullptr;
  int32_t block_index = -1;
  auto entry_of = [&](int32_t d) -> DirEntry* {
    if (block_of(d) != block_index) {
      block_index = block_of(d);
      block = find_block(block_index, fid);
    }
    return block == nullptr ? nullptr : &block->entries[static_cast<size_t>(slot_of(d) - 1)];
  };
  int32_t end = kFirstDatasetAddress;
  int64_t last_listed_end = -1;  // where the last entry's dataset ends, its frame agreeing
  DirEntry* e = count > 0 ? entry_of(1) : nullptr;
  for (int32_t d = 1; d <= count && e != nullptr; ++d) {
    DirEntry* following = d < count ? entry_of(d + 1) : nullptr;
    if (d < count && following == nullptr) return DirectoryRead::kFallBack;
    const int32_t next = following != nullptr ? following->address : marker;
    DirEntry& entry = *e;
    e = following;
    // What follows looks at the words from the end of the one before on.
    ahead.keep_from(std::min(end, entry.address));
    if (entry.address < kFirstDatasetAddress || entry.address >= marker ||
        entry.length < kSmallestDataset) {
      does_not_fit(d);
      continue;
    }
    const Landing l = land_at(fid, entry.address, limit);
    if (l.kind != Landing::kFrame || l.frame.type != entry.type) {
      does_not_fit(d);
      continue;
    }
    const int32_t address = l.frame.address, own = l.frame.length;
    auto confirmed = [&](int32_t length) {
      return length >= kSmallestDataset && int64_t{address} + length <= marker &&
             goes_on_at(int64_t{address} + length, next);
    };
    int32_t length = 0;
    if (own == entry.length) {
      length = own;
    } else if (own == kNoLength) {
      length = repair ? entry.length : 0;
    } else if (confirmed(entry.length) && !confirmed(own)) {
      length = entry.length;
    } else if (confirmed(own) && !confirmed(entry.length)) {
      length = own;
      mends->entries_changed = true;
    }
    if (length == 0 || int64_t{address} + length > marker) {
      does_not_fit(d);
      continue;
    }
    if (own != length) mends->lengths.emplace_back(address, length);
    if (d == count && own == length) last_listed_end = int64_t{address} + length;
    entry.address = address;
    entry.length = length;
    if (!fits) {
      if (own != kNoLength) landmarks->push_back(address);
      continue;
    }
    // The words between the datasets: a frame leading to this one, or
    // leftovers that begin with no whole dataset.
    if (address < end || !(goes_on_at(end, address) || !whole_dataset_at(fid, end, address))) {
      does_not_fit(d);
      if (own != kNoLength) landmarks->push_back(address);
    }
    end = address + length;
  }
  ahead.keep_from(end);
  if (fits && !goes_on_at(end, marker) && whole_dataset_at(fid, end, marker))
    does_not_fit(count + 1);
  // A directory address changed on disk may point at end-of-data fill,
  // which reads as an empty directory: only one that lists something, behind
  // an end-of-data marker, tells where the data end.  With that marker
  // damaged, the last listed dataset, its frame agreeing with its entry,
  // ending right before the directory tells it as well.
  if (whole && count > 0 && (marker_before_directory() || last_listed_end == marker))
    *old_marker = marker;
  if (fits) return DirectoryRead::kDone;
  std::sort(landmarks->begin(), landmarks->end());
  landmarks->erase(std::unique(landmarks->begin(), landmarks->end()), landmarks->end());
  return DirectoryRead::kFallBack;
}

enum class ScanStop {
  kEndOfData,       // the end-of-data marker was reached
  kUnreadable,      // a dataset header could not be read
  kPositionFailed,  // the previous dataset's length runs past the file
  kPutFailed,       // an entry could not be stored
  kFraming,         // a dataset is shorter than its own header
};

struct ScanResult {
  ScanStop stop;
  int32_t end;           // where the scan stopped: the end-of-data marker's address
  bool gave_up = false;  // a damaged dataset's words were stepped over
};

// The first landmark after `after`, or -1.
int32_t landmark_after(const Landmarks& landmarks, int64_t after) {
  const auto it = std::upper_bound(landmarks.begin(), landmarks.end(), after);
  return it == landmarks.end() ? -1 : *it;
}

// Where the walk may go on after words it cannot take as a dataset (an
// unfinished frame, or one damaged), with no landmark ahead: the next whole
// dataset, where the data go on before any end-of-data marker, and one that
// is not a directory dataset (the directory a header pointed to before it
// was voided is no data).  Nothing when the data end first.
std::optional<int32_t> resume_after(int32_t fid, int64_t from, int64_t file_end) {
  const std::optional<int32_t> q = next_boundary(fid, from, file_end);
  if (!q) return std::nullopt;
  const Landing at_q = land_at(fid, *q, file_end);
  if (at_q.kind != Landing::kFrame || at_q.frame.type == kDirectoryType) return std::nullopt;
  return q;
}

// Whether the words from `at` to the file's end are a directory as the
// close leaves it: directory datasets one after the other (type 0, the
// header and the seven words of one entry, which lists a dataset before
// `at`), then nothing but end-of-data fill.  A scan that meets such a
// directory has reached the end of the data, though the marker before it
// was lost.
bool final_directory_at(int32_t fid, int32_t at, int64_t file_end) {
  constexpr int kEntryWords = DirectoryBody::kWords;
  int64_t p = at;
  int datasets = 0;
  for (;;) {
    const Landing l = land_at(fid, static_cast<int32_t>(p), file_end);
    if (l.kind != Landing::kFrame || l.frame.address != p) break;
    const Frame& f = l.frame;
    std::array<int32_t, kEntryWords> entry{};
    if (f.type != kDirectoryType || f.length == kNoLength ||
        int64_t{f.header_end} + kEntryWords != p + f.length ||
        !words_below(fid, f.header_end, kEntryWords, file_end, entry.data()))
      return false;
    const std::optional<int32_t> listed = decode_long(entry.data() + DirectoryBody::kAddress);
    if (!listed || *listed < kFirstDatasetAddress || *listed >= at) return false;
    p += f.length;
    ++datasets;
  }
  if (datasets == 0) return false;
  for (; p < file_end; ++p) {
    int32_t w = 0;
    if (!words_below(fid, p, 1, file_end, &w) || w != kEndOfDataMarker) return false;
  }
  return true;
}

// Walks the datasets from word 16, each at the end of the one before, adding
// one entry per dataset header, until the end-of-data marker (or, with no
// landmark ahead, the file's final directory) or the first failure (left in
// *ier).
//
// A dataset's length is taken when the data go on where it ends (a framing
// word, a skip marker, the end-of-data marker); otherwise it is damaged, and the
// dataset ends where the next whole dataset (or the marker) is found after
// its header.  Where the walk meets words that frame nothing, it goes on at
// the next landmark (a dataset the damaged directory still describes), or,
// with none ahead, at the next whole dataset found, so that no intact
// dataset is given up.  A damaged frame (one that does not read, or whose
// length would step back) with no landmark ahead ends the walk for an open;
// for a repair (`repair`) the walk steps over its words to the next whole
// dataset, noted in the result's gave_up, and stops only where none
// follows.  A length that runs over a listed dataset ends there.  With
// `marker` (the end-of-data marker before an old directory read whole, or
// -1) the data end there: a length that runs past it is damaged, and the
// walk goes on at the marker rather than take the old directory's datasets
// for data.  The lengths taken from elsewhere than the frame and the words
// stepped over are left in *mends.
ScanResult scan_datasets(int32_t fid, const Landmarks& landmarks, int32_t marker, bool repair,
                         Mends* mends, int32_t* ier) {
  int32_t next = kFirstDatasetAddress;
  bool gave_up = false;
  // The record layer reads a short last record with zeros after its data;
  // a dataset that runs into them runs past the end of the file.
  const int64_t file_end = file_words(vnbufm().unit[fid]);
  for (;;) {
    // Each step goes forward: to a landmark past `next`, or past a dataset
    // that starts at or after it.
    // Behind the last landmark, the end-of-data marker before the old
    // directory is one too: words before it that hold no dataset are
    // leftovers, as they are to the directory check.
    if (marker >= 0 && next >= marker) return {ScanStop::kEndOfData, marker, gave_up};
    int32_t beyond = landmark_after(landmarks, next);
    if (beyond < 0 && marker > next) beyond = marker;
    if (next < file_end) {
      const Landing l = land_at(fid, next, file_end);
      if (beyond < 0 && l.kind == Landing::kFrame && l.frame.type == kDirectoryType &&
          final_directory_at(fid, next, file_end))
        return {ScanStop::kEndOfData, next, gave_up};
      if (l.kind == Landing::kNothing ||
          (l.kind == Landing::kFrame && l.frame.length == kNoLength)) {
        if (beyond >= 0) {
          next = beyond;
          continue;
        }
        // Words that frame nothing at all are leftovers, and so is the frame
        // of a writer that died before it back-filled the length, with the
        // words after it; a framing word or skip marker that leads nowhere
        // is a damaged frame.
        int32_t w = 0;
        const bool no_length = l.kind == Landing::kFrame;
        if (no_length ||
            (words_below(fid, next, 1, file_end, &w) && w != kFramingWord && w != kSkipMarker)) {
          // After a lengthless frame the walk goes on only at a whole
          // dataset (one the dying writer left intact); after leftovers also
          // at the end of data.
          const std::optional<int32_t> q = no_length
                                               ? resume_after(fid, int64_t{next} + 1, file_end)
                                               : next_boundary(fid, int64_t{next} + 1, file_end);
          if (q) {
            mends->gaps.emplace_back(next, *q);
            next = *q;
            continue;
          }
        }
      }
    }
    // A repair steps over a damaged frame at `next` to the next whole
    // dataset, if one follows.
    const auto step_over_damage = [&] {
      if (!repair || next >= file_end) return false;
      const std::optional<int32_t> q = resume_after(fid, int64_t{next} + 1, file_end);
      if (!q) return false;
      mends->gaps.emplace_back(next, *q);
      next = *q;
      gave_up = true;
      return true;
    };
    if (next > file_end) {
      *ier = 5;
      report("VNUSEK", 5, fid, "Attempt to position file beyond EOF");
      return {ScanStop::kPositionFailed, next, gave_up};
    }
    vnusek_(&fid, &next, ier);
    if (*ier != 0) return {ScanStop::kPositionFailed, next, gave_up};
    int32_t address = 0, length = 0, type = 0, iatype = 0, version = 0, rfu_count = 0;
    int32_t tchars = 0, tlost = 0, cchars = 0, clost = 0;
    Label tlabel;
    Comment comment;
    vnrhed_(&fid, &address, &type, &iatype, &version, &length, &rfu_count, tlabel.data(), &tchars,
            &tlost, comment.data(), &cchars, &clost, ier, tlabel.size(), comment.size());
    if (*ier == -1) return {ScanStop::kEndOfData, next, gave_up};
    if (*ier != 0) {
      if (beyond >= 0) {
        next = beyond;
      } else if (!step_over_damage()) {
        return {ScanStop::kUnreadable, next, gave_up};
      }
      *ier = 0;
      continue;
    }
    // Each dataset must lie after the place the walk reached (a skip marker
    // may point backwards) and at least hold its own header (a length of 0
    // or below would stay put or step back); otherwise the walk would go
    // over datasets already seen, without end.
    const int32_t body = vnutel_(&fid, ier);
    if (*ier != 0) return {ScanStop::kUnreadable, next, gave_up};
    if (marker >= 0 && address >= marker) return {ScanStop::kEndOfData, next, gave_up};
    if (address < next || int64_t{length} < int64_t{body} - address) {
      if (beyond >= 0) {
        next = beyond;
        continue;
      }
      if (step_over_damage()) continue;
      *ier = 1;
      report("VNRDFW", 1, fid, "File Framing Error");
      return {ScanStop::kFraming, address, gave_up};
    }
    // A length that runs over a listed dataset or past the end of data is
    // damaged: the dataset is taken as ending there, so that the one listed
    // there is kept and an append goes after it, not past the file's end.
    int64_t end = int64_t{address} + length;
    const int32_t inside = landmark_after(landmarks, address);
    if (inside >= 0 && inside < end) end = inside;
    if (marker >= 0 && end > marker) end = marker;
    int32_t following = 0;
    if (end == int64_t{address} + length &&
        !(words_below(fid, end, 1, file_end, &following) &&
          (following == kFramingWord || following == kSkipMarker ||
           following == kEndOfDataMarker))) {
      if (const std::optional<int32_t> q = next_boundary(fid, body, file_end)) end = *q;
      if (marker >= 0 && end > marker) end = marker;
    }
    if (end != int64_t{address} + length) {
      if (end < body) {  // not even its header fits: no dataset
        next = static_cast<int32_t>(end);
        continue;
      }
      length = static_cast<int32_t>(end - address);
      mends->lengths.emplace_back(address, length);
    }
    add_found_entry(fid, type, iatype, length, address, tlabel.data(), comment.data(), ier,
                    tlabel.size(), comment.size());
    if (*ier != 0) return {ScanStop::kPutFailed, address, gave_up};
    next = clamp_address(int64_t{address} + length);
  }
}

// End of the datasets the directory holds: last entry's address + length.
int32_t end_of_entries(int32_t fid) {
  const int32_t count = vnbufm().dataset_count[fid];
  if (count < 1) return kFirstDatasetAddress;
  const DirEntry* e = directory_entry(fid, count);
  if (e == nullptr) return kFirstDatasetAddress;
  return clamp_address(int64_t{e->address} + e->length);
}

// Where the file's final run of end-of-data markers begins (the words
// after the last word that is not -2); the file's end when it ends in data.
int32_t start_of_final_fill(int32_t fid) {
  const int64_t file_end = file_words(vnbufm().unit[fid]);
  std::array<int32_t, kRecordWords> words{};
  int64_t end = std::min<int64_t>(file_end, std::numeric_limits<int32_t>::max());
  while (end > kFirstDatasetAddress) {
    const int64_t from = std::max<int64_t>(kFirstDatasetAddress, end - kRecordWords);
    const auto n = static_cast<int32_t>(end - from);
    if (!words_below(fid, from, n, file_end, words.data())) return static_cast<int32_t>(end);
    for (int32_t i = n - 1; i >= 0; --i)
      if (words[static_cast<size_t>(i)] != kEndOfDataMarker)
        return static_cast<int32_t>(from + i + 1);
    end = from;
  }
  return kFirstDatasetAddress;
}

// Writes what the open or the repair found wrong into the file (READ/WRITE
// mode): the lengths taken into the frames, skip markers over the words
// stepped over, and, when an entry took its frame's length, marks the
// directory on disk stale.
bool apply_mends(int32_t fid, const Mends& mends, int32_t* ier) {
  for (const auto& [address, length] : mends.lengths) overwrite_length(fid, address, length, ier);
  for (const auto& [from, to] : mends.gaps) write_skip_marker(fid, from, to, ier);
  if (mends.entries_changed) mark_directory_changed(fid, ier);
  return *ier == 0;
}

enum class Purpose { kRead, kReadWrite, kRepair };

struct Built {
  bool from_directory = false;
  bool put_failed = false;  // the open cannot go on
  ScanStop stop = ScanStop::kEndOfData;
  bool mended = false;   // the directory read needed mending
  bool gave_up = false;  // the scan stepped over a damaged dataset
};

// Builds the in-memory directory of a file just opened (its slot set up,
// record 1 in the buffer): from its directory datasets when they fit the
// data, else by a scan; the open and the repair share it.  After a scan the
// EOD address and the directory flag are set, as the purpose asks: the
// repair gives up the data from an unreadable dataset on, behind a skip
// marker, and writes its directory behind every word that may still hold
// data.  In READ/WRITE mode what was found wrong is mended on disk.
Built build_directory(int32_t fid, bool has_directory, int32_t dir_address, bool header_has_address,
                      Purpose purpose, int32_t* ier) {
  VnBufm& b = vnbufm();
  const bool repair = purpose == Purpose::kRepair;
  Built built;
  Mends mends;
  Landmarks landmarks;
  int32_t old_marker = -1;
  if (has_directory) {
    switch (read_directory(fid, dir_address, repair, &mends, &landmarks, &old_marker, ier)) {
      case DirectoryRead::kDone:
        built.from_directory = true;
        built.mended = mends.any();
        break;
      case DirectoryRead::kFallBack:
        *ier = 0;
        mends = Mends{};
        discard_directory(fid);
        break;
      case DirectoryRead::kPutFailed:
        built.put_failed = true;
        return built;
    }
  }
  if (!built.from_directory) {
    const ScanResult scan = scan_datasets(fid, landmarks, old_marker, repair, &mends, ier);
    built.stop = scan.stop;
    built.gave_up = scan.gave_up;
    if (!repair && scan.stop != ScanStop::kEndOfData) return built;
    if (scan.stop == ScanStop::kPutFailed) {
      // No room to hold an entry is no damage: the repair ends with that
      // error and writes nothing, rather than give up the data from there.
      built.put_failed = true;
      return built;
    }
    *ier = 0;
    switch (scan.stop) {
      case ScanStop::kEndOfData:
        b.eod_address[fid] = scan.end;
        break;
      case ScanStop::kPositionFailed:
      case ScanStop::kPutFailed:
        // The length that led here (or the dataset that could not be entered
        // after it) cannot be trusted: the dataset before goes too.
        drop_last_entry(fid);
        [[fallthrough]];
      case ScanStop::kUnreadable:
      case ScanStop::kFraming: {
        // The new directory goes behind every word that may still hold
        // data: datasets past the place the scan stopped are not listed,
        // but they are not written over either; a skip marker frames them,
        // so that no later open takes them for datasets the directory lost.
        // (Where an old directory was read whole the scan went on to the
        // marker before it.)
        const int32_t entries_end = end_of_entries(fid);
        b.eod_address[fid] = std::max(entries_end, start_of_final_fill(fid));
        mends.gaps.emplace_back(entries_end, b.eod_address[fid]);
        // A dataset dropped after its length was noted is not mended.
        std::erase_if(mends.lengths, [&](const auto& m) { return m.first >= entries_end; });
        break;
      }
    }
    if (purpose == Purpose::kReadWrite && header_has_address) {
      // Voided at once: should the program die before the close, the next
      // open scans again rather than read the directory that did not fit.
      mark_directory_changed(fid, ier);
      if (*ier != 0) return built.put_failed = true, built;
    }
    if (purpose == Purpose::kRead) return built;
    b.dir_flag[fid] = kTrue;
  }
  if (purpose != Purpose::kRead && mends.any() && !apply_mends(fid, mends, ier) && !repair)
    built.put_failed = true;
  return built;
}

// Verbose output is switched off while a file is repaired and put back on
// every way out.  The unit is put back as it was, without the connection
// check of vnsvrb (the unit may since have been closed).
class QuietVerbose {
 public:
  QuietVerbose() : saved_(vnerrs().verbose_unit) { set(kUnitOff); }
  ~QuietVerbose() { set(saved_); }
  QuietVerbose(const QuietVerbose&) = delete;
  QuietVerbose& operator=(const QuietVerbose&) = delete;

 private:
  static void set(int32_t unit) {
    VnErrs& e = vnerrs();
    e.verbose_unit = unit;
    const bool debug_on = e.debug_unit != kUnitOff;
    e.output_flag = (debug_on || unit != kUnitOff) ? kTrue : kFalse;
    e.debug_separate = (debug_on && e.debug_unit != unit) ? kTrue : kFalse;
  }
  int32_t saved_;
};

// ---- Closing ----------------------------------------------------------------

// Writes the buffer as record *record number* of the file.
bool write_buffer(int32_t fid, int32_t* ier) {
  VnBufm& b = vnbufm();
  vnmio_(&kOpWrite, &b.unit[fid], &b.record[fid], b.buffer[fid].data(), ier);
  return *ier == 0;
}

// Stores one end-of-data marker at the buffer offset and advances, writing
// the buffer out when that was its last word.
bool put_end_marker(int32_t fid, int32_t* ier) {
  VnBufm& b = vnbufm();
  b.buffer[fid][static_cast<size_t>(b.buffer_offset[fid])] = kEndOfDataMarker;
  if (++b.buffer_offset[fid] < kRecordWords) return true;
  if (b.access[fid] == kWrite) ++b.record[fid];
  if (!write_buffer(fid, ier)) return false;
  if (b.access[fid] == kReadWrite) ++b.record[fid];
  b.dirty[fid] = kFalse;
  b.buffer_offset[fid] = 0;
  return true;
}

// Points header words 1..3 at the directory (a long integer, as a frame's
// length is stored after its framing word).
bool point_header_at(int32_t fid, int32_t dir_address, int32_t* ier) {
  overwrite_length(fid, 0, dir_address, ier);
  return *ier == 0;
}

// The directory after the data: -2 at the end of the data, one directory
// dataset per entry, -2 to the end of the record; the directory address goes
// into header words 1..3.  The header points at the directory only once all
// of it is on disk (in the same write when the header's record is the last
// one): a crash or a failed write before then leaves the header voided, and
// the file is scanned, rather than read by the older directory still there.
bool write_directory(int32_t fid, Call& call) {
  int32_t* ier = call.flag();
  VnBufm& b = vnbufm();
  if (b.access[fid] == kReadWrite) {
    vnusek_(&fid, &b.eod_address[fid], ier);
    if (*ier != 0) return false;
  }
  if (!put_end_marker(fid, ier)) return false;
  const int32_t dir_address = vnutel_(&fid, ier);
  if (*ier != 0) return false;
  const int32_t count = b.dataset_count[fid];
  for (int32_t d = 1; d <= count; ++d) {
    const DirEntry* e = directory_entry(fid, d);
    Label tlabel;
    Comment comment;
    if (e == nullptr || !get_entry_text(*e, EntryText::kComment, comment.data(), comment.size()) ||
        !get_entry_text(*e, EntryText::kLabel, tlabel.data(), tlabel.size())) {
      call.fail(4, fid, "Error retrieving string from NAME SERVER");
      return false;
    }
    // "Unknown" is what a blank label of an unknown type became; on disk it
    // is blank again.
    if (fstr::trim_right(std::string_view(tlabel.data(), tlabel.size())) == type_name(kUnknownType))
      tlabel.fill(' ');
    vnwdir_(&fid, &e->type, &e->iatype, tlabel.data(), comment.data(), &e->length, &e->address, ier,
            tlabel.size(), comment.size());
    if (*ier != 0) return false;
  }
  fill_with_end_markers(b.buffer[fid], b.buffer_offset[fid]);
  // WRITE: the buffer holds record *record number* + 1.
  const bool header_in_buffer = (b.access[fid] == kWrite ? b.record[fid] + 1 : b.record[fid]) == 1;
  if (header_in_buffer && !point_header_at(fid, dir_address, ier)) return false;
  if (b.access[fid] == kWrite) ++b.record[fid];
  if (!write_buffer(fid, ier)) return false;
  b.dirty[fid] = kFalse;
  if (!header_in_buffer && !point_header_at(fid, dir_address, ier)) return false;
  b.last_record[fid] = b.record[fid];
  return true;
}

// Closes one open file.  The first failure (the end of the file or its
// directory could not be written: a full disk, a file that cannot be written)
// is the call's error, but the file is let go all the same: its unit, its
// directory and its slot are released, so that it can be repaired and opened
// again.  Steps after a failure run on a flag of their own and still report
// what goes wrong with them.
bool close_one(int32_t fid, Call& call) {
  int32_t* ier = call.flag();
  VnBufm& b = vnbufm();
  if (flag(b.dir_flag[fid])) {
    write_directory(fid, call);
  } else if (flag(b.dirty[fid])) {
    if (write_buffer(fid, ier)) b.dirty[fid] = kFalse;
  }
  int32_t own = 0;
  auto step_flag = [&]() {
    own = 0;
    return *ier == 0 ? ier : &own;
  };
  auto fail = [&](int32_t number, std::string_view text) {
    if (*ier == 0)
      call.fail(number, fid, text);
    else
      report(call.name(), number, fid, text);
  };
  // The size is not used by the close; it is passed for the record.
  const int32_t size = clamp_address(int64_t{b.last_record[fid]} * 4096);
  vnmcls_(&fid, &b.unit[fid], &size, step_flag());
  int32_t* release_flag = step_flag();
  if (release_directory(fid, release_flag) == ReleaseResult::kStringNotFreed)
    fail(5, "Error freeing string to NAME SERVER");
  reset_slot(fid);
  if (!remove_from_open_list(fid)) fail(3, "File not on FID map");
  return *ier == 0;
}

}  // namespace
}  // namespace vnf

using vnf::Call;

TIVLO_API int32_t vnuopn_(const char* name, const int32_t* status, int32_t* ier, int32_t* count,
                          size_t name_len) {
  Call call("VNUOPN", ier);
  if (call.blocked()) return 0;
  const int32_t fid = vnf::lowest_free_fid();
  if (fid == 0) return -call.fail(1, 0, "No Available VNF File ID's");
  const int32_t first = vnf::kFirstUnit, last = vnf::kLastUnit;
  const int32_t unit = vng1lu_(&first, &last, ier);
  if (*ier != 0) return -call.fail(2, 0, "No Available Logical Units");
  if (*status != vnf::kRead && *status != vnf::kWrite && *status != vnf::kReadWrite)
    return -call.fail(4, 0, "Invalid Status");

  vnf::store_name(fid, fstr::view(name, name_len));
  vnmopn_(&fid, &unit, status, name, ier, name_len);
  if (*ier != 0) {
    vnf::store_name(fid, "");
    *ier = 3;
    return -3;
  }

  vnf::VnBufm& b = vnf::vnbufm();
  auto& buffer = b.buffer[fid];
  const bool existing = *status != vnf::kWrite;
  int32_t dir_address = 0;
  bool has_directory = false;
  if (existing) {
    const int32_t record = 1;
    vnmio_(&vnf::kOpRead, &unit, &record, buffer.data(), ier);
    if (*ier == -1) {
      vnf::abandon(fid, unit);
      return -call.fail(5, 0, "File opened for read is empty");
    }
    if (*ier != 0) return vnf::abandon(fid, unit), 0;
    if (buffer[0] != vnf::kHeaderMarker) {
      vnf::abandon(fid, unit);
      return -call.fail(6, 0, "File has no VNF header");
    }
    if (buffer[1] != vnf::kUnsetWord) {
      vnui2l_(&buffer[1], &dir_address, ier);
      if (*ier != 0) return vnf::abandon(fid, unit), 0;
      // A directory can only start after the file header; any other
      // address is damage, and the datasets are scanned instead.
      has_directory = dir_address > vnf::kFirstDatasetAddress;
    }
  } else {
    // A new file's header: -4 and fifteen words of -3.
    buffer.fill(vnf::kEndOfDataMarker);
    std::fill(buffer.begin(), buffer.begin() + vnf::kFirstDatasetAddress, vnf::kUnsetWord);
    buffer[0] = vnf::kHeaderMarker;
  }
  vnf::set_up_slot(fid, unit, *status);
  b.dir_flag[fid] = existing ? vnf::kFalse : vnf::kTrue;
  b.eod_address[fid] = existing && has_directory ? dir_address - 1 : vnf::kFirstDatasetAddress;

  if (existing) {
    const vnf::Built built = vnf::build_directory(
        fid, has_directory, dir_address, buffer[1] != vnf::kUnsetWord,
        *status == vnf::kReadWrite ? vnf::Purpose::kReadWrite : vnf::Purpose::kRead, ier);
    if (built.put_failed || (!built.from_directory && built.stop != vnf::ScanStop::kEndOfData))
      return vnf::abandon(fid, unit), 0;
    *ier = 0;
    b.last_record[fid] = b.record[fid];
    const int32_t start = vnf::kFirstDatasetAddress;
    vnusek_(&fid, &start, ier);
    if (*ier != 0) return vnf::abandon(fid, unit), 0;
    b.current_den[fid] = 1;
  }
  *count = b.dataset_count[fid];
  vnf::append_to_open_list(fid, true);
  return fid;
}

TIVLO_API void vnucls_(const int32_t* fid, int32_t* ier) {
  Call call("VNUCLS", ier);
  if (call.blocked()) return;
  const int32_t named = *fid;
  if (named != 0 && !vnf::valid_fid(named)) return (void)call.fail(1, named, "Illegal VNF File ID");
  if (named != 0) {
    if (vnf::vnbufm().access[named] == vnf::kClosed)
      return (void)call.fail(2, named, "File Not Open");
    vnf::close_one(named, call);
    return;
  }
  for (int32_t f = 1; f <= vnf::kMaxFiles; ++f) {
    if (vnf::vnbufm().access[f] == vnf::kClosed) continue;
    if (!vnf::close_one(f, call)) return;
  }
}

TIVLO_API void vnurwd_(const int32_t* fid, int32_t* ier) {
  Call call("VNURWD", ier);
  if (call.blocked()) return;
  const int32_t f = *fid;
  if (!vnf::valid_fid(f)) return (void)call.fail(1, f, "Illegal VNF File ID");
  vnf::VnBufm& b = vnf::vnbufm();
  if (b.access[f] == vnf::kClosed) return (void)call.fail(2, f, "File Not Open");
  if (b.access[f] == vnf::kWrite) {
    // In WRITE mode the buffer holds record *record number* + 1; in
    // READ/WRITE mode it holds record *record number*, so the word address
    // stays the same.
    b.eod_address[f] = b.record[f] * vnf::kRecordWords + b.buffer_offset[f];
    b.access[f] = vnf::kReadWrite;
    ++b.record[f];
    vnf::fill_with_end_markers(b.buffer[f], b.buffer_offset[f]);
    b.dirty[f] = vnf::kTrue;
  }
  const int32_t first = 1;
  vnsdsp_(&f, &first, ier);
}

TIVLO_API void vnurep_(const char* name, int32_t* ier, int32_t* count, size_t name_len) {
  Call call("VNUREP", ier);
  if (call.blocked()) return;
  const int32_t fid = vnf::lowest_free_fid();
  if (fid == 0) return (void)call.fail(1, 0, "No Available VNF File ID's");
  const int32_t first = vnf::kFirstUnit, last = vnf::kLastUnit;
  const int32_t unit = vng1lu_(&first, &last, ier);
  if (*ier != 0) return (void)call.fail(2, 0, "No Available Logical Units");

  vnf::store_name(fid, fstr::view(name, name_len));
  const int32_t rw = vnf::kReadWrite;
  vnmopn_(&fid, &unit, &rw, name, ier, name_len);
  if (*ier != 0) {
    vnf::store_name(fid, "");
    *ier = 3;
    return;
  }
  vnf::VnBufm& b = vnf::vnbufm();
  auto& buffer = b.buffer[fid];
  const int32_t record = 1;
  vnmio_(&vnf::kOpRead, &unit, &record, buffer.data(), ier);
  if (*ier == -1) {
    vnf::abandon(fid, unit);
    return (void)call.fail(4, 0, "File opened for read is empty");
  }
  if (*ier != 0) return vnf::abandon(fid, unit);
  if (buffer[0] != vnf::kHeaderMarker) {
    vnf::abandon(fid, unit);
    return (void)call.fail(5, 0, "File has no VNF header");
  }

  vnf::QuietVerbose quiet;
  int32_t dir_address = 0;
  bool has_directory = false;
  if (buffer[1] != vnf::kUnsetWord) {
    vnui2l_(&buffer[1], &dir_address, ier);
    has_directory = *ier == 0 && dir_address > vnf::kFirstDatasetAddress;
    *ier = 0;
  }
  vnf::set_up_slot(fid, unit, vnf::kReadWrite);
  b.dir_flag[fid] = vnf::kFalse;
  b.eod_address[fid] = has_directory ? dir_address - 1 : vnf::kFirstDatasetAddress;

  const vnf::Built built =
      vnf::build_directory(fid, has_directory, dir_address, true, vnf::Purpose::kRepair, ier);
  if (built.put_failed) {
    const int32_t failure = *ier;
    vnf::abandon(fid, unit);
    *ier = failure;
    return;
  }
  *ier = 0;
  int32_t outcome = 0;
  if (built.from_directory)
    outcome = built.mended ? -1 : 0;
  else
    outcome = built.stop == vnf::ScanStop::kEndOfData && !built.gave_up ? -1 : -2;
  b.last_record[fid] = b.record[fid];
  const int32_t start = vnf::kFirstDatasetAddress;
  vnusek_(&fid, &start, ier);
  if (*ier != 0) return vnf::abandon(fid, unit);
  b.current_den[fid] = 1;
  *count = b.dataset_count[fid];

  vnf::append_to_open_list(fid, false);
  int32_t close_ier = 0;
  vnucls_(&fid, &close_ier);
  if (close_ier != 0) {
    // The file could not be closed with its directory: it is closed without
    // it, and the failure is the repair's outcome.
    if (b.access[fid] != vnf::kClosed) {
      vnf::abandon(fid, unit);
      vnf::remove_from_open_list(fid);
    }
    outcome = close_ier;
  }
  *ier = outcome;
}

TIVLO_API void vnucpy_(const int32_t* in, const int32_t* out, const int32_t* first,
                       const int32_t* last, const int32_t* stride, int32_t* ier) {
  Call call("VNUCPY", ier);
  if (call.blocked()) return;
  const int32_t fi = *in, fo = *out;
  if (!vnf::valid_fid(fi)) return (void)call.fail(1, fi, "Illegal Input File ID (FID)");
  if (!vnf::valid_fid(fo)) return (void)call.fail(1, fo, "Illegal Output File ID (FID)");
  vnf::VnBufm& b = vnf::vnbufm();
  if (b.access[fi] == vnf::kClosed) return (void)call.fail(2, fi, "Input File NOT Open");
  if (b.access[fo] == vnf::kClosed) return (void)call.fail(2, fo, "Output File NOT Open");
  if (b.access[fi] == vnf::kWrite)
    return (void)call.fail(3, fi, "Input File not in READ mode for copy operation");
  if (b.access[fo] == vnf::kRead)
    return (void)call.fail(3, fo, "Output File not in WRITE mode for copy operation");
  // Copying a file onto itself would write each dataset over the data still
  // to be copied.
  if (fi == fo) return (void)call.fail(4, fi, "Input and Output Files are the same");

  const int32_t count = b.dataset_count[fi];
  const int32_t to = *last <= 0 ? count : std::min(*last, count);
  const int32_t step = std::max(*stride, 1);
  const int32_t from = std::max(*first, 1);
  auto& scratch = vnf::vnbufp().words;
  for (int64_t d64 = from; d64 <= to; d64 += step) {
    const int32_t d = static_cast<int32_t>(d64);
    int32_t type = 0, iatype = 0, length = 0, address = 0;
    vnf::Label tlabel;
    vnf::Comment comment;
    vndget_(&fi, &d, &type, &iatype, &length, &address, tlabel.data(), comment.data(), ier,
            tlabel.size(), comment.size());
    if (*ier != 0) return;
    vnusek_(&fi, &address, ier);
    if (*ier != 0) return;
    const int32_t new_address = vnutel_(&fo, ier);
    if (*ier != 0) return;
    // As a dataset writer does: the output's directory on disk is voided
    // before the dataset's first word, the frame goes out without its
    // length, and finish_dataset frames the words a copy over a longer
    // dataset leaves behind before it back-fills the length, so that no
    // length on disk claims words not yet copied.
    vnf::mark_directory_changed(fo, ier);
    if (*ier != 0) return;
    // An entry too short to hold a frame's length words (one a caller put
    // with vndput) is copied as its words stand.
    const bool framed = length >= 4;
    for (int32_t done = 0; done < length;) {
      const int32_t n = std::min(vnf::kCopyChunk, length - done);
      vnusio_(&fi, &vnf::kOpRead, &n, scratch.data(), ier);
      if (*ier != 0) return;
      if (done == 0 && framed) std::fill_n(scratch.begin() + 1, 3, vnf::kUnsetWord);
      vnusio_(&fo, &vnf::kOpWrite, &n, scratch.data(), ier);
      if (*ier != 0) return;
      done += n;
    }
    // The back-filled length is the number of words copied: the one the
    // entry holds, which the open took (a frame of the input may hold a
    // damaged one).
    if (framed)
      vnf::finish_dataset(fo, new_address, type, iatype, vnf::Text{tlabel.data(), tlabel.size()},
                          vnf::Text{comment.data(), comment.size()}, ier);
    else
      vndput_(&fo, &type, &iatype, &length, &new_address, tlabel.data(), comment.data(), ier,
              tlabel.size(), comment.size());
    if (*ier != 0) return;
    b.current_den[fi] = d + 1;
  }
}
