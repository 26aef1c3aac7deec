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
#include <string_view>
#include <vector>

#include "lib/vnf/directory.h"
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

constexpr int32_t kFramingWord = -1;
constexpr int32_t kEndOfDataMarker = -2;
constexpr int32_t kUnsetWord = -3;
constexpr int32_t kHeaderMarker = -4;
constexpr int32_t kSkipMarker = -5;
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

// Writes an entry's length into its dataset when the dataset's first length
// word is still -3.  False on any failure.
bool repair_length(int32_t fid, int32_t address, int32_t length, bool* repaired, int32_t* ier) {
  const int32_t length_at = clamp_address(int64_t{address} + 1);
  int32_t first_word = 0;
  const int32_t one = 1;
  vnusek_(&fid, &length_at, ier);
  if (*ier != 0) return false;
  vnusio_(&fid, &kOpRead, &one, &first_word, ier);
  if (*ier != 0) return false;
  if (first_word == kUnsetWord) {
    std::array<int32_t, 3> words{};
    const int32_t three = 3;
    vnul2i_(&length, words.data(), ier);
    if (*ier != 0) return false;
    vnuwbk_(&fid, &length_at, &three, words.data(), ier);
    if (*ier != 0) return false;
    *repaired = true;
  }
  return true;
}

// Whether a dataset the directory does not list starts at address: a framing
// word with a length, or a skip marker that may lead to one.  What else can
// lie between the listed datasets and the directory is no dataset: one that
// a failed writer left without a length (-3 where the length belongs),
// words written without a dataset frame, the tail of a longer dataset that
// was rewritten in place.  A word that cannot be read counts as a dataset.
bool unlisted_dataset_at(int32_t fid, int32_t address) {
  int32_t ier = 0;
  std::array<int32_t, 4> words{};
  const int32_t four = 4;
  vnusek_(&fid, &address, &ier);
  if (ier == 0) vnusio_(&fid, &kOpRead, &four, words.data(), &ier);
  if (ier != 0) return true;
  if (words[0] == kSkipMarker) return true;
  const auto encoded = [](int32_t w) { return w >= 0 && w <= 32767; };
  return words[0] == kFramingWord && encoded(words[1]) && encoded(words[2]) && encoded(words[3]);
}

struct ListedEntry {
  int32_t type = 0, iatype = 0, length = 0, address = 0;
  Label tlabel;
  Comment comment;
};

// Reads the directory datasets from dir_address to the end-of-data marker
// into the in-memory directory.  With repair set, a dataset whose length was
// never back-filled (-3 in its first length word) gets the entry's length.
//
// A directory is taken only as a whole.  The datasets it lists follow one
// another from word 16 without a gap, and the directory lies past them: at
// the end of the last one, behind its end-of-data marker, or behind words
// that hold no further dataset.  A directory address changed on disk breaks
// that (it points into the end-of-data fill, at the marker, at a later
// directory dataset), and the datasets are then scanned instead of being
// hidden behind a short or empty directory.
DirectoryRead read_directory(int32_t fid, int32_t dir_address, bool repair, bool* repaired,
                             int32_t* ier) {
  vnusek_(&fid, &dir_address, ier);
  if (*ier != 0) return DirectoryRead::kFallBack;
  std::vector<ListedEntry> entries;
  int64_t end_of_data = kFirstDatasetAddress;
  int32_t position = dir_address;
  for (;;) {
    ListedEntry e;
    vnrdir_(&fid, &e.type, &e.iatype, e.tlabel.data(), e.comment.data(), &e.length, &e.address, ier,
            e.tlabel.size(), e.comment.size());
    if (*ier == -1) {
      *ier = 0;
      break;
    }
    if (*ier != 0) return DirectoryRead::kFallBack;
    // A skip marker may point backwards; a directory that does not move on
    // would be read round and round.
    const int32_t after = vnutel_(&fid, ier);
    if (*ier != 0 || after <= position) return DirectoryRead::kFallBack;
    position = after;
    if (e.address != end_of_data || e.length < 1) return DirectoryRead::kFallBack;
    end_of_data += e.length;
    entries.push_back(e);
  }
  const int64_t marker = int64_t{dir_address} - 1;
  if (end_of_data > marker) return DirectoryRead::kFallBack;
  if (end_of_data < marker && unlisted_dataset_at(fid, static_cast<int32_t>(end_of_data)))
    return DirectoryRead::kFallBack;

  for (ListedEntry& e : entries) {
    if (repair && !repair_length(fid, e.address, e.length, repaired, ier))
      return DirectoryRead::kFallBack;
    vndput_(&fid, &e.type, &e.iatype, &e.length, &e.address, e.tlabel.data(), e.comment.data(), ier,
            e.tlabel.size(), e.comment.size());
    if (*ier != 0) return repair ? DirectoryRead::kFallBack : DirectoryRead::kPutFailed;
  }
  return DirectoryRead::kDone;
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
  int32_t end;  // where the scan stopped: the end-of-data marker's address
};

// Walks the datasets from word 16, each at the end of the one before, adding
// one entry per dataset header, until the end-of-data marker or the first
// failure (left in *ier).
ScanResult scan_datasets(int32_t fid, int32_t* ier) {
  int32_t address = kFirstDatasetAddress;
  int32_t length = 0;
  // The record layer reads a short last record with zeros after its data;
  // a dataset that runs into them runs past the end of the file.
  const int64_t file_end = file_words(vnbufm().unit[fid]);
  for (;;) {
    const int32_t next = clamp_address(int64_t{address} + length);
    if (next > file_end) {
      *ier = 5;
      report("VNUSEK", 5, fid, "Attempt to position file beyond EOF");
      return {ScanStop::kPositionFailed, next};
    }
    vnusek_(&fid, &next, ier);
    if (*ier != 0) return {ScanStop::kPositionFailed, next};
    int32_t type = 0, iatype = 0, version = 0, rfu_count = 0;
    int32_t tchars = 0, tlost = 0, cchars = 0, clost = 0;
    Label tlabel;
    Comment comment;
    vnrhed_(&fid, &address, &type, &iatype, &version, &length, &rfu_count, tlabel.data(), &tchars,
            &tlost, comment.data(), &cchars, &clost, ier, tlabel.size(), comment.size());
    if (*ier == -1) return {ScanStop::kEndOfData, next};
    if (*ier != 0) return {ScanStop::kUnreadable, next};
    // Each dataset must lie after the place the walk reached (a skip marker
    // may point backwards) and at least hold its own header (a length of 0
    // or below would stay put or step back); otherwise the walk would go
    // over datasets already seen, without end.
    const int32_t body = vnutel_(&fid, ier);
    if (*ier != 0) return {ScanStop::kUnreadable, next};
    if (address < next || int64_t{length} < int64_t{body} - address) {
      *ier = 1;
      report("VNRDFW", 1, fid, "File Framing Error");
      return {ScanStop::kFraming, address};
    }
    vndput_(&fid, &type, &iatype, &length, &address, tlabel.data(), comment.data(), ier,
            tlabel.size(), comment.size());
    if (*ier != 0) return {ScanStop::kPutFailed, address};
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

// The directory after the data: -2 at the end of the data, one directory
// dataset per entry, -2 to the end of the record; the directory address goes
// into header words 1..3.
bool write_directory(int32_t fid, Call& call) {
  int32_t* ier = call.flag();
  VnBufm& b = vnbufm();
  if (b.access[fid] == kReadWrite) {
    vnusek_(&fid, &b.eod_address[fid], ier);
    if (*ier != 0) return false;
  }
  if (!put_end_marker(fid, ier)) return false;
  const int32_t header = 0;
  int32_t dir_address = 0;
  vnwlds_(&fid, &header, &dir_address, ier);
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
    if (fstr::trim_right(std::string_view(tlabel.data(), tlabel.size())) == type_name(10))
      tlabel.fill(' ');
    vnwdir_(&fid, &e->type, &e->iatype, tlabel.data(), comment.data(), &e->length, &e->address, ier,
            tlabel.size(), comment.size());
    if (*ier != 0) return false;
  }
  fill_with_end_markers(b.buffer[fid], b.buffer_offset[fid]);
  if (b.access[fid] == kWrite) ++b.record[fid];
  if (!write_buffer(fid, ier)) return false;
  b.dirty[fid] = kFalse;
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
    bool directory_read = false;
    if (has_directory) {
      bool repaired = false;
      switch (vnf::read_directory(fid, dir_address, false, &repaired, ier)) {
        case vnf::DirectoryRead::kDone:
          directory_read = true;
          break;
        case vnf::DirectoryRead::kFallBack:
          *ier = 0;
          vnf::discard_directory(fid);
          break;
        case vnf::DirectoryRead::kPutFailed:
          return vnf::abandon(fid, unit), 0;
      }
    }
    if (!directory_read) {
      const vnf::ScanResult scan = vnf::scan_datasets(fid, ier);
      if (scan.stop != vnf::ScanStop::kEndOfData) return vnf::abandon(fid, unit), 0;
      *ier = 0;
      b.eod_address[fid] = scan.end;
      if (*status == vnf::kReadWrite) b.dir_flag[fid] = vnf::kTrue;
    } else {
      *ier = 0;
    }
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

  int32_t outcome = 0;
  bool directory_read = false;
  if (has_directory) {
    bool repaired = false;
    if (vnf::read_directory(fid, dir_address, true, &repaired, ier) == vnf::DirectoryRead::kDone) {
      directory_read = true;
      outcome = repaired ? -1 : 0;
    } else {
      vnf::discard_directory(fid);
    }
    *ier = 0;
  }
  if (!directory_read) {
    const vnf::ScanResult scan = vnf::scan_datasets(fid, ier);
    *ier = 0;
    switch (scan.stop) {
      case vnf::ScanStop::kEndOfData:
        outcome = -1;
        b.eod_address[fid] = scan.end;
        break;
      case vnf::ScanStop::kPositionFailed:
      case vnf::ScanStop::kPutFailed:
        // The length that led here (or the dataset that could not be entered
        // after it) cannot be trusted: the dataset before goes too.
        vnf::drop_last_entry(fid);
        [[fallthrough]];
      case vnf::ScanStop::kUnreadable:
      case vnf::ScanStop::kFraming:
        outcome = -2;
        b.eod_address[fid] = vnf::end_of_entries(fid);
        break;
    }
    b.dir_flag[fid] = vnf::kTrue;
  }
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
    for (int32_t done = 0; done < length;) {
      const int32_t n = std::min(vnf::kCopyChunk, length - done);
      vnusio_(&fi, &vnf::kOpRead, &n, scratch.data(), ier);
      if (*ier != 0) return;
      vnusio_(&fo, &vnf::kOpWrite, &n, scratch.data(), ier);
      if (*ier != 0) return;
      done += n;
    }
    vndput_(&fo, &type, &iatype, &length, &new_address, tlabel.data(), comment.data(), ier,
            tlabel.size(), comment.size());
    if (*ier != 0) return;
    b.current_den[fi] = d + 1;
  }
}
