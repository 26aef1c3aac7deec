// libFuzzer target: the life of up to three VNF files, checked step by step
// against a model of what each file must hold.
//
// The input is a program of operations: create a file (by the file library
// in WRITE mode, or by the IDL layer, which leaves it READ/WRITE), append a
// dataset of any type in either precision, rewrite DEN d in place by a
// longer or shorter dataset, copy datasets from one open file to another,
// close, reopen (file library READ or READ/WRITE, or the IDL layer), repair
// (file library or IDL layer), flip one bit of a closed file or cut it
// short, rewrite DEN d by a longer dataset over the ones after it and then
// append, and put a fault under an open file's writes: a crash after its
// next n writes (every later write is dropped, as a process that died
// would leave the file) or the failure of one write, as on a full disk.
// The model keeps, for each DEN, the words of the dataset last
// written there: datasets hold no absolute address, so those words are the
// same in any file (each is taken from a file of its own, written the same
// way).  What is checked:
//
//  - every dataset read with status 0 holds the words last written at its
//    DEN, and a file the library closed with status 0 that no one damaged
//    since reopens with every dataset and its directory taken as it is (a
//    READ/WRITE open does not scan it; a repair changes nothing);
//  - a damaged file is refused, or read as the scan finds it: each dataset
//    it gives is one written to that file, or one that holds a damaged word;
//    what it gives is the model from then on (but for a frame's length
//    words that a READ open read damaged: a READ/WRITE open mends them);
//  - after a fault, every dataset of the model that lay whole on disk
//    when the file was let go is found where it lies, by the open or, where
//    the open refuses the file, by the repair; after a failed write every
//    later write of the file fails, and so does its close;
//  - a file opened for reading is never written;
//  - every write, close and copy of an undamaged file succeeds, and nothing
//    stays open between inputs.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/file_table.h"
#include "typed_datasets.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_idl_files.h"
#include "vnf_idl_settings.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace {

// A check that failed: the input is a fault.
#define REQUIRE(c)                                                                     \
  do {                                                                                 \
    if (!(c)) {                                                                        \
      std::fprintf(stderr, "%s:%d: model check failed: %s\n", __FILE__, __LINE__, #c); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

using typed_datasets::DatasetPlan;
using typed_datasets::pad;
using typed_datasets::Words;
using typed_datasets::write_dataset;
// What a DEN must read: the dataset's words, or nothing (its read fails).
using Image = std::optional<Words>;

constexpr int kFiles = 3;
constexpr int kMaxSteps = 48;

std::string path_of(int k) {
  return "/tmp/fuzz_vnf_life_" + std::to_string(::getpid()) + "_" + std::to_string(k) + ".vnf";
}

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  // A new file rather than a truncated one: some file systems write a
  // truncated file out at once.
  std::remove(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// ---- Datasets ------------------------------------------------------------

// The words of the dataset, written alone into a file of its own.
Words image_of(const DatasetPlan& s) {
  const std::optional<Words> image = typed_datasets::image_of(s, path_of(9));
  REQUIRE(image.has_value());
  return *image;
}

// ---- The model -------------------------------------------------------------

enum class Via { kLibrary, kIdl };

struct Model {
  bool exists = false;
  bool open = false;
  Via via = Via::kLibrary;
  int32_t fid = 0, ufid = 0, mode = vnf::kRead;
  std::vector<unsigned char> bytes_at_open;  // of a file opened for reading
  // What each DEN holds, and where it starts; exact when the model is
  // known to be the file's.
  std::vector<Image> dens;
  std::vector<int64_t> at;
  bool exact = true;
  // Closed by the library with status 0 (or repaired), not damaged since.
  bool sound = false;
  // No bit of it was ever flipped.  A flipped frame stays in the file: a
  // file closed whole may still have to be scanned at every open.
  bool pristine = true;
  // Every dataset ever written into the file, every word ever flipped, and
  // the first word a cut ever removed.  Damage stays in the file: a frame
  // the scan stepped over may come back with a later scan (after the
  // header's directory address is damaged, say), and one cut short claims
  // words that the library wrote afterwards.
  std::set<Words> written;
  std::set<int64_t> damaged_words;
  int64_t cut_from = std::numeric_limits<int64_t>::max();
  // Taken from the file by a READ open, which mends nothing: a frame's
  // length words that disagree with the length taken (damage) still read
  // as they are, until a READ/WRITE open or a repair mends them.
  bool unmended = false;
  // After a crash or a failed write: the datasets (address, words) that
  // were whole on disk when the file was let go.  The next open, or the
  // repair where the open refuses, must find each where it lies.
  std::vector<std::pair<int64_t, Words>> required;
};

std::array<Model, kFiles> models;

// A fault under the writes of one open file, until it is closed: after
// `writes_left` more writes, every write is dropped (a crash: the process
// is taken for dead from then on, and what it still does never reaches the
// disk), or the next one fails, once, as on a full disk.
struct LifeFault {
  int file = -1;
  int writes_left = 0;
  bool crash = false;
  bool fired = false;
};
LifeFault fault;

fio::WriteFate life_fate(int unit, int64_t /*offset*/, size_t /*bytes*/) {
  if (fault.file < 0 || fio::name_of(unit) != path_of(fault.file)) return fio::WriteFate::Write;
  if (fault.fired) return fault.crash ? fio::WriteFate::Drop : fio::WriteFate::Write;
  if (fault.writes_left-- > 0) return fio::WriteFate::Write;
  fault.fired = true;
  return fault.crash ? fio::WriteFate::Drop : fio::WriteFate::Fail;
}

bool struck(int k) {
  return fault.file == k && fault.fired;
}

// The outcome of an operation's call on file k: without a fault it must
// succeed; once a write of the file failed, every later write fails, so a
// call that writes must fail as well (positioning need not: it writes only
// to leave a changed record); after a crash anything goes.  True when the
// call took effect, for the model to follow.
bool took_effect(int k, int32_t ier, bool writes = true) {
  if (!struck(k)) {
    REQUIRE(ier == 0);
    return true;
  }
  if (!fault.crash && writes) REQUIRE(ier != 0);
  return ier == 0;
}

void reset_models() {
  fault = LifeFault{};
  for (int k = 0; k < kFiles; ++k) {
    models[static_cast<size_t>(k)] = Model{};
    std::remove(path_of(k).c_str());
  }
}

// Reads DEN d of an open file: its entry's words when the header reads.
Image read_den(int32_t fid, int32_t d, int64_t* address_out = nullptr) {
  int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0;
  char tl[16], cm[64];
  vndget_(&fid, &d, &type, &iatype, &length, &address, tl, cm, &ier, 16, 64);
  REQUIRE(ier == 0);
  if (address_out != nullptr) *address_out = address;
  vnsdsp_(&fid, &d, &ier);
  if (ier != 0) return std::nullopt;
  int32_t a = 0, t = 0, ia = 0, version = 0, l = 0, rfu = 0, tc = 0, tlost = 0, cc = 0, clost = 0;
  vnrhed_(&fid, &a, &t, &ia, &version, &l, &rfu, tl, &tc, &tlost, cm, &cc, &clost, &ier, 16, 64);
  if (ier != 0 || length < 1 || length > (1 << 22)) return std::nullopt;
  vnsdsp_(&fid, &d, &ier);
  Words w(static_cast<size_t>(length));
  const int32_t op = 0;
  vnusio_(&fid, &op, &length, w.data(), &ier);
  if (ier != 0) return std::nullopt;
  return w;
}

int32_t count_of(int32_t fid) {
  return vnf::vnbufm().dataset_count[fid];
}

int64_t address_of(int32_t fid, int32_t d) {
  int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0;
  char tl[16], cm[64];
  vndget_(&fid, &d, &type, &iatype, &length, &address, tl, cm, &ier, 16, 64);
  REQUIRE(ier == 0);
  return address;
}

// The dataset's words with its frame's length words (words 1..3, a long
// integer) holding its own length: what a READ/WRITE open or a repair
// mends a damaged length to, and what a copy writes.
Words with_own_length(Words w) {
  if (w.size() < 4) return w;
  const auto n = static_cast<int32_t>(w.size());
  w[1] = n / (32768 * 32768);
  w[2] = n / 32768 % 32768;
  w[3] = n % 32768;
  return w;
}

// Checks an open file against its model; a model that is not exact is
// checked for damage only and then taken from the file.
void check_open_file(Model& m) {
  const int32_t count = count_of(m.fid);
  if (m.exact) {
    REQUIRE(count == static_cast<int32_t>(m.dens.size()));
    m.at.clear();
    for (int32_t d = 1; d <= count; ++d) {
      int64_t address = 0;
      const Image got = read_den(m.fid, d, &address);
      Image& want = m.dens[static_cast<size_t>(d - 1)];
      if (m.unmended && m.mode != vnf::kRead && got && want && *got == with_own_length(*want))
        want = got;
      REQUIRE(got == want);
      m.at.push_back(address);
    }
    if (m.mode != vnf::kRead) m.unmended = false;
    return;
  }
  std::vector<Image> found;
  m.at.clear();
  for (int32_t d = 1; d <= count; ++d) {
    int64_t address = 0;
    Image image = read_den(m.fid, d, &address);
    m.at.push_back(address);
    if (image && m.written.count(*image) == 0) {
      // Not a dataset written here: it must hold a damaged word, or be
      // ended by one (a length that the data do not confirm, as after a
      // cut, ends at the next end-of-data marker, which damage may have
      // made), or reach past a cut.
      const int64_t end = address + static_cast<int64_t>(image->size());
      const auto it = m.damaged_words.lower_bound(address);
      REQUIRE((it != m.damaged_words.end() && *it <= end) || end > m.cut_from);
      m.written.insert(*image);
    }
    found.push_back(std::move(image));
  }
  // What a crash or a failed write left whole is there.
  for (const auto& [address, words] : m.required) {
    bool there = false;
    for (size_t d = 0; d < found.size() && !there; ++d)
      there = m.at[d] == address && found[d] == words;
    REQUIRE(there);
  }
  m.required.clear();
  m.dens = std::move(found);
  m.exact = true;
  m.unmended = m.mode == vnf::kRead;
}

bool open_file(int k, int32_t status, Via via) {
  Model& m = models[static_cast<size_t>(k)];
  const std::string path = path_of(k);
  if (status == vnf::kRead) m.bytes_at_open = bytes_of(path);
  int32_t ier = 0, count = 0;
  if (via == Via::kIdl) {
    std::string name = path;
    int32_t ufid = 0, length = static_cast<int32_t>(name.size()), st = -1;
    void* argv[5] = {name.data(), &ufid, &length, &count, &st};
    vnf_slopen_(5, argv);
    m.ufid = st == 0 ? ufid : 0;
    m.fid = st == 0 ? tivlo::fid_of_ufid(ufid) : 0;
    status = vnf::kReadWrite;
  } else {
    m.fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  }
  if (m.fid <= 0) {
    // Only a damaged file may be refused.
    REQUIRE(!m.sound && !m.exact);
    return false;
  }
  m.open = true;
  m.via = via;
  m.mode = status;
  // A sound file is taken as it is: its directory is read, not rebuilt.
  if (m.sound && m.pristine) REQUIRE(!vnf::flag(vnf::vnbufm().dir_flag[m.fid]));
  check_open_file(m);
  return true;
}

// After a crash or a failed write the file is what reached the disk: the
// datasets of the model that lie whole there are what it must keep.
void take_what_reached_the_disk(Model& m, int k) {
  m.required.clear();
  if (m.exact) {
    const std::vector<unsigned char> bytes = bytes_of(path_of(k));
    for (size_t d = 0; d < m.dens.size(); ++d) {
      if (!m.dens[d]) continue;
      const Words& w = *m.dens[d];
      const auto from = static_cast<size_t>(m.at[d]);
      bool whole = 2 * (from + w.size()) <= bytes.size();
      for (size_t i = 0; whole && i < w.size(); ++i)
        whole =
            static_cast<int16_t>((bytes[2 * (from + i)] << 8) | bytes[2 * (from + i) + 1]) == w[i];
      if (whole) m.required.emplace_back(m.at[d], w);
    }
  }
  m.exact = false;
  m.sound = false;
}

void close_file(int k) {
  Model& m = models[static_cast<size_t>(k)];
  int32_t status = 0;
  if (m.via == Via::kIdl) {
    void* argv[2] = {&m.ufid, &status};
    vnf_slclose_(2, argv);
  } else {
    vnucls_(&m.fid, &status);
  }
  const bool faulted = struck(k);  // perhaps by one of the close's own writes
  if (fault.file == k) {
    // A failed write is the close's error too.
    if (faulted && !fault.crash) REQUIRE(status != 0);
    fault = LifeFault{};
  } else {
    REQUIRE(status == 0);
  }
  m.open = false;
  if (m.mode == vnf::kRead) {
    REQUIRE(bytes_of(path_of(k)) == m.bytes_at_open);  // never written
  } else if (faulted) {
    take_what_reached_the_disk(m, k);
  } else {
    m.sound = m.exact;
  }
}

void repair(int k, Via via);

// Opens a closed file for reading, checks it and closes it again.  A file
// that a fault left with datasets to keep is repaired when the open
// refuses it, and the repair must keep them.
void check_closed_file(int k) {
  if (open_file(k, vnf::kRead, Via::kLibrary)) return close_file(k);
  Model& m = models[static_cast<size_t>(k)];
  if (m.required.empty()) return;
  repair(k, Via::kLibrary);
  REQUIRE(m.required.empty());
}

// ---- Operations ----------------------------------------------------------------

// The program's bytes, read from the front; 0 once they run out.
class Program {
 public:
  Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  int byte() { return at_ < size_ ? data_[at_++] : 0; }
  int word() { return byte() * 256 + byte(); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Three bytes: the type (1..8) and the precision, the size, the values.
DatasetPlan plan_from(Program& in) {
  DatasetPlan s;
  const int t = in.byte();
  s.type = 1 + t % 8;
  s.full = (t / 8) % 2 == 1;
  const int n = in.byte();
  s.size = n < 192 ? 1 + n % 64 : 1 + (n % 64) * 7;
  s.seed = in.byte();
  return s;
}

void create(int k, Via via) {
  Model& m = models[static_cast<size_t>(k)];
  if (m.open) return;
  const std::string path = path_of(k);
  std::remove(path.c_str());
  m = Model{};
  m.exists = true;
  if (via == Via::kIdl) {
    std::string name = path;
    int32_t ufid = 0, st = -1, length = static_cast<int32_t>(name.size());
    void* argv[4] = {name.data(), &ufid, &st, &length};
    vnf_slcreate_(4, argv);
    REQUIRE(st == 0);
    m.ufid = ufid;
    m.fid = tivlo::fid_of_ufid(ufid);
    m.mode = vnf::kReadWrite;
  } else {
    int32_t ier = 0, status = vnf::kWrite, count = 0;
    m.fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
    m.mode = vnf::kWrite;
  }
  REQUIRE(m.fid > 0);
  m.open = true;
  m.via = via;
}

// Writes go only to files whose model is exact: after a dataset was
// rewritten over the ones behind it, their entries are stale until the file
// is closed, and writing where they point would write over the data (the
// caller's doing, not the library's).
void append(int k, const DatasetPlan& s) {
  Model& m = models[static_cast<size_t>(k)];
  if (!m.open || m.mode == vnf::kRead || !m.exact) return;
  int32_t ier = 0;
  if (m.mode == vnf::kReadWrite) {
    int32_t end = count_of(m.fid) + 1;
    vnsdsp_(&m.fid, &end, &ier);
    if (!took_effect(k, ier, false)) return;
  }
  const Words image = image_of(s);
  m.written.insert(image);
  if (!took_effect(k, write_dataset(m.fid, s))) return;
  m.dens.push_back(image);
  m.at.push_back(address_of(m.fid, count_of(m.fid)));
}

// A dataset longer than its room is written over the datasets after it
// that it reaches.  With `overrun` the directory must drop those and the
// file keep the rest as it is (and the model stays exact); without it, what
// they hold is the scan's to find once the file is closed.
void replace(int k, int which, const DatasetPlan& s, bool overrun = false) {
  Model& m = models[static_cast<size_t>(k)];
  const int32_t count = m.open ? count_of(m.fid) : 0;
  if (!m.open || m.mode != vnf::kReadWrite || count < 1 || !m.exact) return;
  const int32_t d = 1 + which % count;
  int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0, next = 0;
  char tl[16], cm[64];
  vndget_(&m.fid, &d, &type, &iatype, &length, &address, tl, cm, &ier, 16, 64);
  int64_t room = int64_t{1} << 40;
  if (d < count) {
    const int32_t after = d + 1;
    vndget_(&m.fid, &after, &type, &iatype, &length, &next, tl, cm, &ier, 16, 64);
    room = int64_t{next} - address;
  }
  REQUIRE(ier == 0);
  const Words image = image_of(s);
  vnsdsp_(&m.fid, &d, &ier);
  if (!took_effect(k, ier, false)) return;
  m.written.insert(image);
  if (!took_effect(k, write_dataset(m.fid, s))) return;
  const auto end = static_cast<int64_t>(address) + static_cast<int64_t>(image.size());
  if (static_cast<int64_t>(image.size()) > room && !overrun) {
    m.exact = false;
    return;
  }
  m.dens[static_cast<size_t>(d - 1)] = image;
  auto last = static_cast<size_t>(d);
  while (last < m.dens.size() && m.at[last] < end) ++last;
  m.dens.erase(m.dens.begin() + d, m.dens.begin() + static_cast<std::ptrdiff_t>(last));
  m.at.erase(m.at.begin() + d, m.at.begin() + static_cast<std::ptrdiff_t>(last));
  REQUIRE(count_of(m.fid) == static_cast<int32_t>(m.dens.size()));
}

void copy(int from, int to, int first, int last, int stride) {
  Model& a = models[static_cast<size_t>(from)];
  Model& b = models[static_cast<size_t>(to)];
  // A file under a fault is read no more: what it holds on disk is not
  // what its writes said.
  if (from == to || !a.open || !b.open || a.mode == vnf::kWrite || b.mode == vnf::kRead ||
      !a.exact || !b.exact || fault.file == from)
    return;
  const int32_t count = count_of(a.fid);
  if (count < 1) return;
  int32_t ier = 0;
  if (b.mode == vnf::kReadWrite) {
    int32_t end = count_of(b.fid) + 1;
    vnsdsp_(&b.fid, &end, &ier);
    if (!took_effect(to, ier, false)) return;
  }
  const int32_t f = 1 + first % count, l = last % (count + 1), s = 1 + stride % 3;
  // Unreadable datasets are copied word for word as well; the copy holds
  // what their entries describe.
  std::vector<Image> copied;
  for (int32_t d = f; d <= (l == 0 ? count : l); d += s) {
    Image image = read_den(a.fid, d);
    REQUIRE(image == a.dens[static_cast<size_t>(d - 1)]);
    copied.push_back(image);
  }
  bool all_readable = true;
  for (const Image& i : copied) all_readable = all_readable && i.has_value();
  if (!all_readable) return;  // an unreadable entry's words are not known here
  // The copy's frames hold the lengths the entries give (a READ open
  // leaves a damaged length word as it is).
  for (Image& i : copied) i = with_own_length(*i);
  for (const Image& i : copied) b.written.insert(*i);
  const int32_t before = count_of(b.fid);
  vnucpy_(&a.fid, &b.fid, &f, &l, &s, &ier);
  // A copy whose range selects no dataset writes nothing, so after a failed
  // write it need not fail.
  if (!took_effect(to, ier, !copied.empty())) return;
  for (size_t i = 0; i < copied.size(); ++i) {
    b.dens.push_back(copied[i]);
    b.at.push_back(address_of(b.fid, before + 1 + static_cast<int32_t>(i)));
  }
}

void repair(int k, Via via) {
  Model& m = models[static_cast<size_t>(k)];
  if (m.open || !m.exists) return;
  const std::string path = path_of(k);
  const std::vector<unsigned char> before = bytes_of(path);
  int32_t outcome = 0, count = -1;
  if (via == Via::kIdl) {
    std::string name = path;
    int32_t length = static_cast<int32_t>(name.size());
    void* argv[4] = {name.data(), &length, &count, &outcome};
    vnf_slrepair_(4, argv);
  } else {
    vnurep_(path.data(), &outcome, &count, path.size());
  }
  if (m.sound && m.pristine) {
    // Nothing to repair in a file the library closed.
    REQUIRE(outcome == 0);
    REQUIRE(count == static_cast<int32_t>(m.dens.size()));
    REQUIRE(bytes_of(path) == before);
    return;
  }
  if (outcome > 0) {
    m.exact = false;
    return;
  }
  // The repaired file opens with what the repair kept.
  m.exact = false;
  m.sound = false;
  REQUIRE(open_file(k, vnf::kRead, Via::kLibrary));
  REQUIRE(count_of(m.fid) == count);
  close_file(k);
  m.sound = true;
  m.unmended = false;  // the repair mended what it found
}

void damage(int k, Program& in, bool cut) {
  Model& m = models[static_cast<size_t>(k)];
  if (m.open || !m.exists) return;
  const std::string path = path_of(k);
  std::vector<unsigned char> bytes = bytes_of(path);
  if (bytes.empty()) return;
  // A place in the file: the high byte picks one of 256 slices, the low
  // byte a place in it (or in the first 256 bytes, where the header and
  // small files' data lie, when the high byte is 0).
  const int hi = in.byte(), lo = in.byte();
  const size_t place =
      (hi == 0 ? static_cast<size_t>(lo)
               : bytes.size() * static_cast<size_t>(hi) / 256 + static_cast<size_t>(lo)) %
      bytes.size();
  if (cut) {
    bytes.resize(place);
    m.cut_from = std::min<int64_t>(m.cut_from, static_cast<int64_t>(place / 2));
  } else {
    const size_t at = place;
    bytes[at] ^= static_cast<unsigned char>(1u << (in.byte() % 8));
    m.damaged_words.insert(static_cast<int64_t>(at / 2));
    m.pristine = false;
  }
  put_bytes(path, bytes);
  m.exact = false;
  m.sound = false;
  m.required.clear();  // damage may take what a fault left
}

void check_nothing_left() {
  int32_t ier = 0;
  REQUIRE(vngnof_(&ier) == 0);
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid)
    REQUIRE(vnf::vnbufm().access[fid] == vnf::kClosed);
  for (int unit = vnf::kFirstUnit; unit <= vnf::kLastUnit; ++unit) REQUIRE(!fio::connected(unit));
}

// Makes sure the file exists and is open for writing: operations that need
// it so do that first, so that most steps of a program do something.
void open_for_writing(int k) {
  Model& m = models[static_cast<size_t>(k)];
  if (!m.exists) create(k, Via::kLibrary);
  if (!m.open) open_file(k, vnf::kReadWrite, Via::kLibrary);
}

void close_if_open(int k) {
  if (models[static_cast<size_t>(k)].open) {
    close_file(k);
    check_closed_file(k);
  }
}

}  // namespace

// The program: steps of an operation byte, a file byte and the operation's
// bytes.  Operations: 0 create (file library), 1 create (IDL layer),
// 2 append, 3 rewrite DEN d, 4 close, 5 open READ, 6 open READ/WRITE,
// 7 open by the IDL layer, 8 repair, 9 repair by the IDL layer, 10 copy,
// 11 flip a bit, 12 cut, 13 crash after the next n writes, 14 fail the
// write after the next n, 15 rewrite DEN d by a longer dataset over the
// ones after it, then append.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Program in(data, size);
  fio::set_write_fate_for_tests(life_fate);
  reset_models();
  for (int step = 0; step < kMaxSteps && !in.done(); ++step) {
    const int op = in.byte() % 16;
    const int k = in.byte() % kFiles;
    Model& m = models[static_cast<size_t>(k)];
    // LIFE_TRACE=1 shows the program as it runs, to read a finding by.
    static const bool trace = std::getenv("LIFE_TRACE") != nullptr;
    if (trace)
      std::fprintf(stderr,
                   "step %d: op %d file %d (open %d, mode %d, exact %d, sound %d, %zu DENs)\n",
                   step, op, k, m.open, m.mode, m.exact, m.sound, m.dens.size());
    switch (op) {
      case 0:
      case 1:
        create(k, op == 1 ? Via::kIdl : Via::kLibrary);
        break;
      case 2: {
        const DatasetPlan s = plan_from(in);
        open_for_writing(k);
        append(k, s);
        break;
      }
      case 3: {
        const int which = in.byte();
        const DatasetPlan s = plan_from(in);
        open_for_writing(k);
        if (m.open && m.mode == vnf::kWrite) {
          close_if_open(k);
          open_file(k, vnf::kReadWrite, Via::kLibrary);
        }
        replace(k, which, s);
        break;
      }
      case 4:
        close_if_open(k);
        break;
      case 5:
      case 6:
      case 7:
        if (!m.open && m.exists)
          open_file(k, op == 5 ? vnf::kRead : vnf::kReadWrite, op == 7 ? Via::kIdl : Via::kLibrary);
        break;
      case 8:
      case 9:
        close_if_open(k);
        repair(k, op == 9 ? Via::kIdl : Via::kLibrary);
        break;
      case 10: {
        const int to = in.byte() % kFiles;
        const int first = in.byte(), last = in.byte(), stride = in.byte();
        copy(k, to, first, last, stride);
        break;
      }
      case 11:
      case 12:
        close_if_open(k);
        damage(k, in, op == 12);
        break;
      case 13:
      case 14: {
        const int writes = in.byte() % 24;
        open_for_writing(k);
        if (fault.file < 0 && m.open && m.mode != vnf::kRead && m.exact)
          fault = LifeFault{k, writes, op == 13, false};
        break;
      }
      default: {
        // A longer dataset over DEN d and the ones after it, then an append.
        const int which = in.byte();
        DatasetPlan s = plan_from(in), next = plan_from(in);
        s.type = 6;
        s.size = 1 + (s.size % 64) * 7;
        s.full = true;
        open_for_writing(k);
        if (m.open && m.mode == vnf::kWrite) {
          close_if_open(k);
          open_file(k, vnf::kReadWrite, Via::kLibrary);
        }
        replace(k, which, s, true);
        append(k, next);
        break;
      }
    }
  }
  // Close what is open; each file closed whole reopens whole.
  for (int k = 0; k < kFiles; ++k) {
    if (models[static_cast<size_t>(k)].open) {
      close_file(k);
      check_closed_file(k);
    }
  }
  vnf_end_(0, nullptr);
  check_nothing_left();
  REQUIRE(fault.file < 0);
  for (int k = 0; k < kFiles; ++k) std::remove(path_of(k).c_str());
  return 0;
}
