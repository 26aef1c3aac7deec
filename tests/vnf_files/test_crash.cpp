// A file safe at every point of a crash or a failed write.  A layer under
// the file library's writes (the run time's units let a test decide what
// becomes of each write to a direct-access file) either drops every write
// after the k-th, leaving the file as a process that died at that moment
// would, or fails the k-th write once, as a full disk would.  Scripted
// sequences of the library's work run for every k from 1 to the number of
// writes they make; the file is then opened (repaired where the open
// refuses it) and held against a model:
//
//  - every dataset written whole before the fault and not replaced since is
//    found at its address with its words ("whole": its words lie on disk at
//    its address, as they do in a file of its own);
//  - no dataset is read with other words than a writer was asked to write;
//  - after a failed write every later write fails, and so does the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "files_fixture.h"
#include "platform/fio/units.h"
#include "typed_datasets.h"
#include "vnf_files.h"

namespace {

using namespace files_test;
using typed_datasets::DatasetPlan;
using typed_datasets::Words;

// ---- The fault ---------------------------------------------------------------

enum class Fault { kNone, kCrash, kFail };

// What becomes of the writes to the file under test.
struct Faults {
  std::string path;  // the file whose writes are counted; none when empty
  int writes = 0;    // counted so far
  int k = 0;
  Fault fault = Fault::kNone;
};

Faults& faults() {
  static Faults f;
  return f;
}

fio::WriteFate fate(int unit, int64_t /*offset*/, size_t /*bytes*/) {
  Faults& f = faults();
  if (f.path.empty() || fio::name_of(unit) != f.path) return fio::WriteFate::Write;
  const int n = ++f.writes;
  if (f.fault == Fault::kCrash && n > f.k) return fio::WriteFate::Drop;
  if (f.fault == Fault::kFail && n == f.k) return fio::WriteFate::Fail;
  return fio::WriteFate::Write;
}

// True once the failing write has happened.
bool failed_already() {
  const Faults& f = faults();
  return f.fault == Fault::kFail && f.writes >= f.k;
}

// ---- The model ---------------------------------------------------------------

struct Written {
  int64_t address = 0;
  Words image;
  bool replaced = false;  // a later dataset was written over its DEN or its words
};

// What one run of a sequence did to the file under test.
struct Life {
  explicit Life(std::string p) : path(std::move(p)) {}
  std::string path;
  int32_t fid = 0;
  std::vector<Written> datasets;    // every dataset whose writer succeeded
  std::set<Words> asked;            // every dataset a writer was asked to write
  std::vector<std::string> faults;  // what the model found wrong
  void fault(const std::string& what) { faults.push_back(what); }
};

// The words of each plan, from a file of its own, made once.
const Words& image_of(const DatasetPlan& p) {
  static std::map<std::tuple<int, int, int, bool>, Words> images;
  const auto key = std::make_tuple(p.type, p.size, p.seed, p.full);
  auto it = images.find(key);
  if (it == images.end()) {
    const std::string saved = faults().path;
    faults().path.clear();
    std::optional<Words> image = typed_datasets::image_of(p, temp_path("image.vnf"));
    faults().path = saved;
    EXPECT_TRUE(image.has_value());
    it = images.emplace(key, image.value_or(Words{})).first;
  }
  return it->second;
}

int32_t count_of(int32_t fid) {
  return vnf::vnbufm().dataset_count[fid];
}

// A call made after the failed write must fail as well.
void expect_refused_after_failure(Life& life, bool failed_before, int32_t ier,
                                  const std::string& what) {
  if (failed_before && ier == 0) life.fault(what + " gave 0 after a failed write");
}

void create(Life& life) {
  int32_t ier = 0;
  life.fid = open_file(life.path, vnf::kWrite, &ier);
  ASSERT_GT(life.fid, 0);
}

void open_for_update(Life& life) {
  int32_t ier = 0;
  life.fid = open_file(life.path, vnf::kReadWrite, &ier);
  ASSERT_GT(life.fid, 0);
}

// Where a dataset written over DEN `den` goes (nowhere for an append, den
// 0), and the room up to the next DEN.
struct Place {
  int64_t address = -1;
  int64_t room = int64_t{1} << 40;
};

// Positions the open file for a dataset over DEN `den`, or at the end of
// the data; false when the positioning failed.
bool place_for_writing(const Life& life, int32_t den, Place* place) {
  const int32_t fid = life.fid;
  if (den > 0) {
    place->address = entry(fid, den).address;
    if (den < count_of(fid)) place->room = entry(fid, den + 1).address - place->address;
  }
  if (vnf::vnbufm().access[fid] != vnf::kReadWrite) return true;
  // Positioning writes only to leave a changed record: after a failed
  // write it need not fail.
  int32_t ier = 0, at = den > 0 ? den : count_of(fid) + 1;
  vnsdsp_(&fid, &at, &ier);
  return ier == 0;
}

// The dataset at the place, and those one of `size` words ran over, are no
// longer the file's to keep, whatever became of the new one.
void forget_written_over(Life& life, const Place& place, int64_t size) {
  if (place.address < 0) return;
  const int64_t end = place.address + size;
  for (Written& w : life.datasets)
    if (w.address == place.address ||
        (size > place.room && w.address > place.address && w.address < end))
      w.replaced = true;
}

// Writes a dataset at the end of the data (append) or over DEN `den`.
void write(Life& life, const DatasetPlan& p, int32_t den = 0) {
  const Words& image = image_of(p);
  life.asked.insert(image);
  const int32_t fid = life.fid;
  const bool failed_before = failed_already();
  Place place;
  if (!place_for_writing(life, den, &place)) return;
  const int32_t before = count_of(fid);
  const int32_t ier = typed_datasets::write_dataset(fid, p);
  expect_refused_after_failure(life, failed_before, ier, "a writer");
  forget_written_over(life, place, static_cast<int64_t>(image.size()));
  if (ier != 0) return;
  const int32_t at = den > 0 ? den : before + 1;
  if (den == 0 && count_of(fid) != before + 1) life.fault("an append made no entry");
  life.datasets.push_back({entry(fid, at).address, image, false});
}

// Copies every dataset of the open file `from` (whose images are `images`)
// to the end of the data.
void copy(Life& life, int32_t from, const std::vector<Words>& images) {
  const int32_t fid = life.fid;
  const bool failed_before = failed_already();
  Place end;
  if (!place_for_writing(life, 0, &end)) return;
  for (const Words& w : images) life.asked.insert(w);
  int32_t ier = 0;
  const int32_t before = count_of(fid), first = 1, last = 0, stride = 1;
  vnucpy_(&from, &fid, &first, &last, &stride, &ier);
  expect_refused_after_failure(life, failed_before, ier, "vnucpy");
  // Each dataset copied whole has its entry.
  const int32_t copied = std::min<int32_t>(count_of(fid) - before, int32_t(images.size()));
  for (int32_t d = before + 1; d <= before + copied; ++d)
    life.datasets.push_back({entry(fid, d).address, images[static_cast<size_t>(d - before - 1)]});
}

// Copies DEN `which` of the open file `from` (whose images are `images`)
// over DEN `den`, in place.
void copy_over(Life& life, int32_t from, const std::vector<Words>& images, int32_t which,
               int32_t den) {
  const Words& image = images[static_cast<size_t>(which - 1)];
  life.asked.insert(image);
  const int32_t fid = life.fid;
  const bool failed_before = failed_already();
  Place place;
  if (!place_for_writing(life, den, &place)) return;
  int32_t ier = 0;
  const int32_t stride = 1;
  vnucpy_(&from, &fid, &which, &which, &stride, &ier);
  expect_refused_after_failure(life, failed_before, ier, "vnucpy");
  forget_written_over(life, place, static_cast<int64_t>(image.size()));
  if (ier == 0) life.datasets.push_back({entry(fid, den).address, image});
}

void close(Life& life) {
  const bool failed_before = failed_already();
  const int32_t ier = close_file(life.fid);
  if (faults().fault != Fault::kCrash && failed_already() && ier == 0)
    life.fault("the close gave 0 after a failed write");
  expect_refused_after_failure(life, failed_before, ier, "the close");
  if (faults().fault == Fault::kNone && ier != 0) life.fault("the close failed");
}

// The words of DEN d of an open file, by its entry, when its header reads.
std::optional<Words> read_den(int32_t fid, int32_t d, int64_t* address) {
  const Entry e = entry(fid, d);
  *address = e.address;
  int32_t ier = 0;
  vnsdsp_(&fid, &d, &ier);
  if (ier != 0) return std::nullopt;
  int32_t a = 0, t = 0, ia = 0, version = 0, l = 0, rfu = 0, tc = 0, tlost = 0, cc = 0, clost = 0;
  char tl[16], cm[64];
  vnrhed_(&fid, &a, &t, &ia, &version, &l, &rfu, tl, &tc, &tlost, cm, &cc, &clost, &ier, 16, 64);
  if (ier != 0 || e.length < 1 || e.length > (1 << 22)) return std::nullopt;
  vnsdsp_(&fid, &d, &ier);
  Words w(static_cast<size_t>(e.length));
  const int32_t op = 0, n = e.length;
  vnusio_(&fid, &op, &n, w.data(), &ier);
  if (ier != 0) return std::nullopt;
  return w;
}

// Opens the file after the run (repairing it where the open refuses) and
// holds it against the model.
void check(Life& life) {
  faults().path.clear();
  const std::vector<int32_t> disk = disk_words(life.path);
  auto whole_on_disk = [&](const Written& w) {
    return w.address >= 0 && static_cast<size_t>(w.address) + w.image.size() <= disk.size() &&
           std::equal(w.image.begin(), w.image.end(), disk.begin() + w.address);
  };
  std::vector<const Written*> kept;
  for (const Written& w : life.datasets) {
    if (w.replaced) continue;
    if (whole_on_disk(w))
      kept.push_back(&w);
    else if (faults().fault == Fault::kNone)
      life.fault("the dataset at " + std::to_string(w.address) + " was written over");
  }
  int32_t ier = 0, count = 0;
  int32_t fid = open_file(life.path, vnf::kRead, &ier, &count);
  if (fid <= 0) {
    if (faults().fault == Fault::kNone) life.fault("the file written without a fault is refused");
    const int32_t outcome = repair(life.path, &count);
    ier = 0;
    fid = open_file(life.path, vnf::kRead, &ier, &count);
    if (fid <= 0) {
      if (!kept.empty())
        life.fault("the file does not open after the repair (outcome " + std::to_string(outcome) +
                   "), " + std::to_string(kept.size()) + " datasets lost");
      return;
    }
  }
  std::set<std::pair<int64_t, Words>> found;
  for (int32_t d = 1; d <= count; ++d) {
    int64_t address = 0;
    std::optional<Words> w = read_den(fid, d, &address);
    if (!w) continue;
    if (life.asked.count(*w) == 0)
      life.fault("DEN " + std::to_string(d) + " at " + std::to_string(address) +
                 " reads words no writer wrote");
    found.emplace(address, std::move(*w));
  }
  for (const Written* w : kept)
    if (found.count({w->address, w->image}) == 0)
      life.fault("the dataset at " + std::to_string(w->address) + " is lost");
  EXPECT_EQ(close_file(fid), 0);
}

// ---- The sequences ----------------------------------------------------------

DatasetPlan plan(int type, int size, int seed, bool full) {
  DatasetPlan p;
  p.type = type;
  p.size = size;
  p.seed = seed;
  p.full = full;
  return p;
}

// A file of every dataset type in both precisions, some of them long enough
// to span records.
void write_every_type(Life& life, int seed) {
  for (int full = 0; full < 2; ++full)
    for (int type = 1; type <= 8; ++type)
      write(life,
            plan(type, type == 2 || type == 5 || type == 6 ? 400 : 7 + type, seed++, full == 1));
}

struct Sequence {
  const char* name;
  // Makes the files the sequence starts from, without faults.
  std::function<void(const std::string& path, const std::string& source)> prepare;
  std::function<void(Life& life, const std::string& source)> run;
};

// The datasets' words of a closed file, by its directory.
std::vector<Words> images_of_file(const std::string& path) {
  int32_t ier = 0, count = 0;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  std::vector<Words> images;
  for (int32_t d = 1; d <= count; ++d) {
    int64_t address = 0;
    images.push_back(read_den(fid, d, &address).value_or(Words{}));
  }
  close_file(fid);
  return images;
}

void make_typed_file(const std::string& path, int seed, int n) {
  std::filesystem::remove(path);
  Life life(path);
  create(life);
  // Types whose size grows with the plan's (UF1, vertex list, IFL) take
  // hundreds of values, so that datasets span records.
  for (int k = 0; k < n; ++k) {
    const int type = 1 + (seed + k) % 8;
    const bool long_one = type == 2 || type == 5 || type == 6;
    write(life, plan(type, long_one ? 300 + k : 5 + k, seed + k, k % 2 == 1));
  }
  EXPECT_EQ(close_file(life.fid), 0);
}

// Full-precision IFLs (about three words a value); a file of them.
DatasetPlan ifl(int values, int seed) {
  return plan(6, values, seed, true);
}

int64_t words_of(const DatasetPlan& p) {
  return static_cast<int64_t>(image_of(p).size());
}

void make_ifls(const std::string& path, int seed, const std::vector<int>& values) {
  std::filesystem::remove(path);
  Life life(path);
  create(life);
  for (size_t k = 0; k < values.size(); ++k)
    write(life, ifl(values[k], seed + static_cast<int>(k)));
  EXPECT_EQ(close_file(life.fid), 0);
}

// For the file make_ifls(path, 640, {400, 400, 400, 400}) (DEN 4 spans the
// second and third records): a shorter IFL for DEN 4 and one to append
// after it that ends one to three words before the second record's end.
std::pair<DatasetPlan, DatasetPlan> ending_before_record_end() {
  int64_t den4 = 16;
  for (int k = 0; k < 3; ++k) den4 += words_of(ifl(400, 640 + k));
  const int64_t record_end = 2 * int64_t{vnf::kRecordWords};
  for (int n4 = 60; n4 < 100; ++n4)
    for (int n5 = 1; n5 < 60; ++n5) {
      const int64_t end = den4 + words_of(ifl(n4, 650)) + words_of(ifl(n5, 651));
      if (end >= record_end - 3 && end < record_end) return {ifl(n4, 650), ifl(n5, 651)};
    }
  ADD_FAILURE() << "no IFLs end before the record's end";
  return {ifl(1, 650), ifl(1, 651)};
}

// A file of IFLs of `values` whose DEN 2 is rewritten by an IFL of
// `replacement` values, then an append and the close.
Sequence replace_den2_of_ifls(const char* name, int seed, std::vector<int> values,
                              int replacement) {
  return {name, [=](const std::string& path, const std::string&) { make_ifls(path, seed, values); },
          [=](Life& life, const std::string&) {
            open_for_update(life);
            write(life, ifl(replacement, seed + 10), 2);
            write(life, plan(1, 9, seed + 11, true));
            close(life);
          }};
}

const Sequence kSequences[] = {
    {"create, every type in both precisions, close", [](const std::string&, const std::string&) {},
     [](Life& life, const std::string&) {
       create(life);
       write_every_type(life, 100);
       close(life);
     }},
    {"replace shorter, append, replace longer over later datasets, append, close",
     [](const std::string& path, const std::string&) {
       Life base(path);
       std::filesystem::remove(path);
       create(base);
       write_every_type(base, 200);
       EXPECT_EQ(close_file(base.fid), 0);
     },
     [](Life& life, const std::string&) {
       open_for_update(life);
       write(life, plan(6, 3, 300, false), 3);
       write(life, plan(1, 9, 301, true));
       write(life, plan(6, 250, 302, true), 15);  // over DEN 16, the last
       write(life, plan(7, 5, 303, false));
       close(life);
     }},
    {"create, write, copy from another file, append, close",
     [](const std::string&, const std::string& source) { make_typed_file(source, 400, 16); },
     [](Life& life, const std::string& source) {
       create(life);
       write(life, plan(5, 40, 410, false));
       const std::vector<Words> images = images_of_file(source);
       int32_t ier = 0;
       const int32_t from = open_file(source, vnf::kRead, &ier);
       copy(life, from, images);
       write(life, plan(6, 60, 411, true));
       close(life);
       close_file(from);
     }},
    {"open for update, copy from another file, replace shorter, append, close",
     [](const std::string& path, const std::string& source) {
       make_typed_file(path, 500, 6);
       make_typed_file(source, 520, 8);
     },
     [](Life& life, const std::string& source) {
       open_for_update(life);
       const std::vector<Words> images = images_of_file(source);
       int32_t ier = 0;
       const int32_t from = open_file(source, vnf::kRead, &ier);
       copy(life, from, images);
       write(life, plan(2, 3, 530, false), 2);
       write(life, plan(8, 1, 531, true));
       close(life);
       close_file(from);
     }},
    // The length of a shorter replacement lies in the record before the
    // skip marker over the words it leaves: the marker reaches the disk
    // first.
    replace_den2_of_ifls("replace shorter across a record boundary, append, close", 600,
                         {400, 400, 400}, 386),
    // A longer replacement over part of the next dataset: that dataset's
    // tail is framed before the new length reaches the disk.
    replace_den2_of_ifls("replace longer over part of the next dataset, append, close", 620,
                         {400, 300, 400}, 400),
    // Copies in place: one of the same length over DEN 2 whose words run
    // into the next record (its first record, frame and all, goes out while
    // the rest is still to be copied, and the old words there end where a
    // whole dataset begins), a longer one over DEN 3 and part of DEN 4, and
    // a shorter one over DEN 1.
    {"open for update, copy over datasets of the same length, shorter and longer, append, close",
     [](const std::string& path, const std::string& source) {
       make_ifls(path, 700, {400, 400, 400, 400});
       make_ifls(source, 720, {400, 500, 100});
     },
     [](Life& life, const std::string& source) {
       open_for_update(life);
       const std::vector<Words> images = images_of_file(source);
       int32_t ier = 0;
       const int32_t from = open_file(source, vnf::kRead, &ier);
       copy_over(life, from, images, 1, 2);
       copy_over(life, from, images, 2, 3);
       copy_over(life, from, images, 3, 1);
       write(life, plan(1, 9, 730, true));
       close(life);
       close_file(from);
     }},
    // The last dataset rewritten shorter and an append that ends just
    // before a record's end: the skip marker after it runs into the next
    // record, which goes to disk while the append's record is still
    // buffered.  Then a longer replacement over the new datasets.
    {"replace the last shorter, append up to a record's end, replace longer, close",
     [](const std::string& path, const std::string&) {
       make_ifls(path, 640, {400, 400, 400, 400});
     },
     [](Life& life, const std::string&) {
       const auto [shorter, appended] = ending_before_record_end();
       open_for_update(life);
       write(life, shorter, 4);
       write(life, appended);
       write(life, ifl(398, 652), 3);
       close(life);
     }},
    // The last dataset rewritten shorter and an append inside the room it
    // left: the end of the data stays, so the new directory goes where the
    // old one lies, whose entry for the last dataset the data still seem to
    // confirm (the end of data lies where its old length ends).
    {"replace the last shorter, append inside its room, close",
     [](const std::string& path, const std::string&) {
       make_ifls(path, 660, {400, 400});
     },
     [](Life& life, const std::string&) {
       open_for_update(life);
       write(life, ifl(100, 670), 2);
       write(life, ifl(50, 671));
       close(life);
     }},
};

// Runs the sequence with the fault at write k (none when k is 0); what the
// model found wrong, and the number of writes to the file.
std::pair<std::vector<std::string>, int> run(const Sequence& s, Fault fault, int k) {
  const std::string path = temp_path("crash.vnf"), source = temp_path("crash-source.vnf");
  static std::map<const Sequence*, std::vector<unsigned char>> prepared;
  if (prepared.count(&s) == 0) {
    faults() = Faults{};
    std::filesystem::remove(path);
    s.prepare(path, source);
    prepared[&s] = std::filesystem::exists(path) ? disk_bytes(path) : std::vector<unsigned char>{};
  }
  std::filesystem::remove(path);
  if (!prepared[&s].empty()) write_bytes(path, prepared[&s]);
  Life life(path);
  const std::vector<Words> before =
      std::filesystem::exists(path) ? images_of_file(path) : std::vector<Words>{};
  if (!before.empty()) {
    // The datasets the file starts with, as the directory gives them.
    int32_t ier = 0, count = 0;
    const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
    for (int32_t d = 1; d <= count; ++d) {
      life.datasets.push_back({entry(fid, d).address, before[static_cast<size_t>(d - 1)]});
      life.asked.insert(before[static_cast<size_t>(d - 1)]);
    }
    close_file(fid);
  }
  faults() = Faults{path, 0, k, fault};
  s.run(life, source);
  const int writes = faults().writes;
  check(life);
  faults() = Faults{};
  fio::close_all_for_tests();
  return {life.faults, writes};
}

class CrashAndFailure : public ::testing::Test {
 protected:
  void SetUp() override { fio::set_write_fate_for_tests(fate); }
  void TearDown() override {
    fio::set_write_fate_for_tests(nullptr);
    faults() = Faults{};
  }
};

TEST_F(CrashAndFailure, EveryWriteOfEverySequence) {
  std::ostringstream summary;
  int runs = 0, failing = 0;
  for (const Sequence& s : kSequences) {
    const auto [clean, writes] = run(s, Fault::kNone, 0);
    for (const std::string& f : clean) ADD_FAILURE() << s.name << ", no fault: " << f;
    EXPECT_GT(writes, 2) << s.name;
    summary << s.name << ": " << writes << " writes\n";
    for (const Fault fault : {Fault::kCrash, Fault::kFail}) {
      for (int k = 1; k <= writes; ++k) {
        ++runs;
        const auto [found, n] = run(s, fault, k);
        if (found.empty()) continue;
        ++failing;
        summary << s.name << (fault == Fault::kCrash ? ", crash after write " : ", write failing ")
                << k << " of " << writes << ": " << found.front();
        if (found.size() > 1) summary << " (and " << found.size() - 1 << " more)";
        summary << "\n";
        if (std::getenv("CRASH_SUMMARY") != nullptr)
          for (const std::string& f : found) summary << "    " << f << "\n";
      }
    }
  }
  EXPECT_EQ(failing, 0) << failing << " of " << runs << " runs:\n" << summary.str();
  if (std::getenv("CRASH_SUMMARY") != nullptr) std::printf("%s", summary.str().c_str());
}

// After a failed write, in a new file and in one open for update: a copy
// whose range selects no dataset writes nothing and gives 0, one that
// selects a dataset fails with the write's error, and so does the close.
TEST_F(CrashAndFailure, CopyAfterAFailedWrite) {
  const std::string path = temp_path("sticky.vnf"), source = temp_path("sticky-source.vnf");
  make_file(source, 2);
  for (const int32_t mode : {vnf::kWrite, vnf::kReadWrite}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(path);
    if (mode == vnf::kReadWrite) make_file(path, 2);
    int32_t ier = 0, count = 0;
    const int32_t fid = open_file(path, mode, &ier, &count);
    if (mode == vnf::kReadWrite) {
      int32_t end = count + 1;
      vnsdsp_(&fid, &end, &ier);
    }
    faults() = Faults{path, 0, 1, Fault::kFail};
    // The dataset runs into the next record: its first record's write fails.
    const int32_t failure = append(fid, 1, "", "dataset 3", values_for(3, 3000));
    ASSERT_NE(failure, 0);
    const int writes = faults().writes;
    const int32_t in = open_file(source, vnf::kRead, &ier);
    const int32_t none_first = 2, none_last = 1, one = 1;
    vnucpy_(&in, &fid, &none_first, &none_last, &one, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(faults().writes, writes);
    vnucpy_(&in, &fid, &one, &one, &one, &ier);
    EXPECT_EQ(ier, failure);
    EXPECT_EQ(close_file(fid), failure);
    EXPECT_EQ(close_file(in), 0);
    faults() = Faults{};
  }
}

}  // namespace
