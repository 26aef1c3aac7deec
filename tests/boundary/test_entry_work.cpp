// libtivlo's IDL entry points swept through their work: each call runs on
// the state it needs (a file of every dataset type open, a new file for a
// writer, a second file for a copy, a file to repair) with valid
// arguments, and each of its allocations fails in turn (boundary_sweep.h).
// A failure gives the entry's out-of-memory status (or the file library's
// own error where the failure came inside it), leaks nothing, and the same
// call after it gives what it gives when nothing fails.  The entry points
// whose work allocates nothing are run through it once with every
// allocation counted, and the guard below holds every name libtivlo's IDL
// layer exports to one of these lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../idl_datasets/fixture.h"
#include "../p2d/grid.h"
#include "../zunda/zunda_fixture.h"
#include "boundary_sweep.h"
#include "failing_new.h"
#include "p2d.h"
#include "pdb.h"
#include "platform/fio/fstring.h"
#include "srclib/vnf/vnf_data.h"
#include "stopping.h"
#include "vnf_files.h"
#include "vnf_idl_datasets.h"
#include "vnf_idl_files.h"
#include "vnf_idl_settings.h"
#include "vnf_image.h"
#include "vnf_layer.h"
#include "vnf_record.h"
#include "vnf_signal.h"
#include "vnf_state.h"
#include "zunda.h"

// PACT's routines for the PDB entry points, found by name in the program
// as the real ones are in IDL's process.  They answer at once from fixed
// values and allocate nothing, so every allocation a PDB call makes is the
// entry point's own.
#define PACT_ROUTINE extern "C" __attribute__((visibility("default"))) int32_t
namespace {
void pact_text(char* to, size_t len, std::string_view text) {
  std::memset(to, ' ', len);
  std::memcpy(to, text.data(), std::min(len, text.size()));
}
}  // namespace
PACT_ROUTINE pfopen_(int32_t*, char*, char*, size_t, size_t) {
  return 7;
}
PACT_ROUTINE pfclos_(int32_t*) {
  return 1;
}
PACT_ROUTINE pfvart_(int32_t*, int32_t*, int32_t* count) {
  *count = 3;
  return 1;
}
PACT_ROUTINE pfgvar_(int32_t* n, int32_t* length, char* name, size_t name_len) {
  if (*n > 3) return 0;
  pact_text(name, name_len, "density");
  *length = 7;
  return 1;
}
PACT_ROUTINE pfdvar_() {
  return 1;
}
PACT_ROUTINE pfivar_(int32_t*, int32_t*, char*, int32_t* type_len, char* type, int32_t* count,
                     int32_t* ndims, int32_t* dims, size_t, size_t type_room) {
  pact_text(type, type_room, "float");
  *type_len = 5;
  *count = 3;
  *ndims = 1;
  dims[0] = 1;
  dims[1] = 3;
  return 1;
}
PACT_ROUTINE pfread_(int32_t*, int32_t*, char*, void* data, size_t) {
  const float values[3] = {1.5f, 2.5f, 3.5f};
  std::memcpy(data, values, sizeof values);
  return 1;
}
PACT_ROUTINE pfrdad_(int32_t*, int32_t*, char*, int32_t*, char*, void*, void* data, size_t,
                     size_t) {
  const float value = 2.5f;
  std::memcpy(data, &value, sizeof value);
  return 1;
}
PACT_ROUTINE pfwrtd_(int32_t*, int32_t*, char*, int32_t*, char*, void*, int32_t*, int32_t*, size_t,
                     size_t) {
  return 1;
}
PACT_ROUTINE pfflsh_(int32_t*) {
  return 1;
}
PACT_ROUTINE pfgerr_(int32_t* length, char* text, size_t text_len) {
  pact_text(text, text_len, "PFGVAR: NO SUCH VARIABLE");
  *length = 24;
  return 1;
}
#undef PACT_ROUTINE

namespace {

using boundary::Sweep;
using EntryFn = void (*)(int, void**);

constexpr int32_t kNoMemory = -12;

// ---- Arguments as IDL passes them -------------------------------------------

// An argument vector whose every slot points at storage of its own, zeroed
// unless set: the values a call starts from, and, after it, every word the
// call left in its slots (the outputs the sweep compares).
class Args {
 public:
  explicit Args(int argc) : init_(static_cast<size_t>(argc), std::vector<int32_t>(kWords, 0)) {}

  Args& ints(int slot, std::initializer_list<int32_t> v) {
    std::vector<int32_t>& s = room(slot, v.size());
    std::copy(v.begin(), v.end(), s.begin());
    return *this;
  }
  Args& ints(int slot, const std::vector<int32_t>& v) {
    std::copy(v.begin(), v.end(), room(slot, v.size()).begin());
    return *this;
  }
  Args& floats(int slot, std::initializer_list<float> v) {
    std::memcpy(room(slot, v.size()).data(), std::data(v), v.size() * sizeof(float));
    return *this;
  }
  Args& floats(int slot, const std::vector<float>& v) {
    std::memcpy(room(slot, v.size()).data(), v.data(), v.size() * sizeof(float));
    return *this;
  }
  Args& doubles(int slot, std::initializer_list<double> v) {
    std::memcpy(room(slot, 2 * v.size()).data(), std::data(v), v.size() * sizeof(double));
    return *this;
  }
  // Bytes of an IDL byte array (a string or strings of fixed width).
  Args& text(int slot, std::string_view t) {
    std::vector<int32_t>& s = room(slot, (t.size() + 3) / 4);
    std::memcpy(s.data(), t.data(), t.size());
    return *this;
  }
  Args& words(int slot, size_t n) {
    room(slot, n);
    return *this;
  }
  Args& null(int slot) {
    nulls_.insert(slot);
    return *this;
  }

  void reset() {
    work_ = init_;
    argv_.assign(work_.size(), nullptr);
    for (size_t i = 0; i < work_.size(); ++i)
      if (nulls_.count(static_cast<int>(i)) == 0) argv_[i] = work_[i].data();
  }
  int argc() const { return static_cast<int>(init_.size()); }
  void** argv() { return argv_.data(); }
  int32_t at(int slot) const { return work_[static_cast<size_t>(slot)][0]; }
  std::vector<double> outputs() const {
    std::vector<double> out;
    for (const auto& s : work_) out.insert(out.end(), s.begin(), s.end());
    return out;
  }

 private:
  static constexpr size_t kWords = 64;
  std::vector<int32_t>& room(int slot, size_t n) {
    std::vector<int32_t>& s = init_[static_cast<size_t>(slot)];
    if (s.size() < n) s.resize(n, 0);
    return s;
  }
  std::vector<std::vector<int32_t>> init_, work_;
  std::vector<void*> argv_;
  std::set<int> nulls_;
};

using idl_datasets::texts;  // strings of one width, blank-padded, one after another
std::string text(std::string_view s, size_t width) {
  return fstr::padded(s, width);
}

// ---- The files the calls run on -----------------------------------------------

std::string pid_path(const std::string& tag) {
  return "boundary-work-" + std::to_string(getpid()) + "-" + tag;
}

void close_all() {
  for (int fid = 1; fid <= 20; ++fid) {
    int32_t id = tivlo::vnf_data().ufid[fid], closed = 0;
    if (id != 0) vnf_close_(&id, &closed);
  }
}

// What a file holds: its size and a hash of its bytes.
std::vector<double> digest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return {double(bytes.size()), double(h >> 32), double(h & 0xffffffffu)};
}

constexpr int32_t kW = 16;   // bytes per label in these calls
constexpr int32_t kCw = 64;  // bytes of a comment

// ---- The writers, one call per dataset type, to the file of user id 1 ---------

struct Call {
  const char* name;  // the entry point, then what the call does
  EntryFn entry;
  Args args;
  int status = -1;  // the status slot, -1 for none
};

Call write_ifl() {
  Args a(12);
  a.ints(0, {1}).ints(1, {2}).text(2, text("ifl", kCw)).text(3, text("ifl data", kCw));
  a.ints(4, {3}).ints(5, {2}).ints(6, {2}).ints(7, {1, -5, 70000}).floats(8, {1.5f, -2.0f});
  a.floats(9, {3.0f, 4.0f}).ints(11, {kCw});
  return {"vnf_slwifl IFL", vnf_slwifl_, a, 10};
}

// Two blocks of 3 and 2 points through vnf_slwf1: uniform (origins, steps,
// data) or not (the x grids, then the data).
Call write_f1(bool uniform) {
  Args a(16);
  a.ints(0, {1});
  if (uniform)
    a.floats(1, {0, 10, 1, 0.25f, 7, 8, 9, 20, 21});
  else
    a.floats(1, {0, 1, 2, 10, 11, 7, 8, 9, 20, 21});
  a.ints(2, {3, 2}).ints(3, {2}).text(4, text("f1", kW)).text(5, text("f1 data", kCw));
  a.text(6, texts({"t1", "t2"}, kW)).text(7, texts({"b1", "b2"}, kW)).ints(8, {uniform ? 1 : 0});
  a.ints(10, {3}).ints(12, {kW}).ints(13, {kCw}).ints(14, {kW}).ints(15, {kW});
  return {uniform ? "vnf_slwf1 UF1" : "vnf_slwf1 NF3", vnf_slwf1_, a, 11};
}

// Two NF3 blocks (x of block 1 = 0, 1 and of block 2 = 2, 10, 11); with 30
// arguments the three components of an NV3 dataset.
Call write_nf3(const char* name, EntryFn entry, int argc) {
  Args a(argc);
  a.ints(0, {1}).ints(1, {7}).text(2, text("grid", kW)).text(3, text("nf3 data", kCw));
  a.ints(4, {2}).ints(5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).floats(6, {0, 1, 2, 10, 11});
  a.floats(7, {0, 1, 5, 6, 7}).floats(8, {3, 4}).text(9, texts({"x1", "x2"}, kW));
  a.text(10, texts({"y1", "y2"}, kW)).text(11, texts({"z1", "z2"}, kW));
  a.text(12, texts({"first", "second"}, kW)).ints(13, {1, 3}).ints(14, {1, 3}).ints(15, {1, 2});
  a.ints(16, {1, 5}).ints(17, {1}).ints(18, {2, 3}).ints(19, {2, 3}).ints(20, {1, 1});
  a.ints(21, {1, 2, 1, 1, 3, 1}).ints(22, {1, 2, 1, 1, 3, 1}).ints(23, {1, 1, 1, 1, 1, 1});
  for (int c = 0; c < (argc == 30 ? 3 : 1); ++c)
    a.floats(24 + c, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  a.ints(argc - 2, {kW}).ints(argc - 1, {kCw});
  return {name, entry, a, argc - 3};
}

// One UF3 block of 2 x 2 x 1 through the dispatcher's 29 arguments.
Call write_uf3() {
  Args a(29);
  a.ints(0, {1}).ints(1, {3}).text(2, text("uf3", kW)).text(3, text("uf3 data", kCw));
  a.ints(4, {1}).ints(5, {5, 4, 3, 2, 1}).floats(6, {1}).floats(7, {0.5f}).floats(8, {-1});
  a.floats(9, {2}).floats(10, {0}).floats(11, {1});
  for (int s = 12; s <= 14; ++s) a.text(s, text("x", kW));
  a.text(15, text("&shared", kW)).ints(16, {1}).ints(17, {1}).ints(18, {2}).ints(19, {2});
  a.ints(20, {1}).ints(21, {1, 2, 1}).ints(22, {1, 2, 1}).ints(23, {1, 1, 1});
  a.floats(24, {1, 2, 3, 4}).ints(27, {kW}).ints(28, {kCw});
  return {"vnf_slwstr UF3", vnf_slwstr_, a, 25};
}

// The 2 x 3 x 1 grid of NG3 (28 arguments) or, with its 6 values, NI3 (32).
Call write_grid(bool with_values) {
  Args a(with_values ? 32 : 28);
  a.ints(0, {1}).ints(1, {0}).text(2, text("", kW)).text(3, text("grid data", kCw));
  a.ints(4, {1}).ints(5, {3}).ints(6, {2}).ints(7, {41, 42, 43}).floats(8, {0, 1});
  a.floats(9, {5, 6, 7}).floats(10, {9});
  for (int s = 11; s <= 14; ++s) a.text(s, text("blk", kW));
  a.ints(15, {1}).ints(16, {1}).ints(17, {1});
  int next = 18;
  if (with_values) a.ints(next++, {1});
  a.ints(next, {1}).ints(next + 1, {2}).ints(next + 2, {3}).ints(next + 3, {1});
  a.ints(next + 4, {1, 2, 1}).ints(next + 5, {1, 3, 1}).ints(next + 6, {1, 1, 1});
  next += 7;
  if (with_values) {
    a.ints(next, {0}).ints(next + 1, {0}).ints(next + 2, {1, -2, 3, 70000, 5, 6});
    next += 3;
  }
  a.ints(next + 1, {kW}).ints(next + 2, {kCw});
  if (with_values) return {"vnf_slwni3 NI3", vnf_slwni3_, a, next};
  return {"vnf_slwng3 NG3", vnf_slwng3_, a, next};
}

// 3 vertices of 2 dimensions and 2 attributes: vnf_slwvtx with its own
// attribute label width, or the dispatcher with 16 or 18 arguments.
Call write_vtx(const char* name, EntryFn entry, int argc) {
  Args a(argc);
  a.ints(0, {1}).ints(1, {2}).text(2, text("vtx", kW)).text(3, text("vtx data", kCw));
  a.ints(4, {2}).ints(5, {2}).ints(6, {3}).text(8, texts({"x", "y"}, kW));
  a.text(9, texts({"p", "q"}, argc == 17 ? 8 : kW)).ints(10, {3}).floats(11, {0, 1, 2, 3, 4, 5});
  a.floats(12, {10, 11, 12, 20, 21, 22});
  if (argc == 17) {
    a.ints(14, {kW}).ints(15, {8}).ints(16, {kCw});
  } else if (argc == 16) {
    a.ints(14, {kW}).ints(15, {kCw});
  } else {
    a.ints(14, {kW}).ints(15, {kW}).ints(16, {kW}).ints(17, {kCw});
  }
  return {name, entry, a, 13};
}

// A 2 x 3 grid of 6 values through the dispatcher's 17 arguments.
Call write_ngd() {
  Args a(17);
  a.ints(0, {1}).ints(1, {2}).text(2, text("ngd", kW)).text(3, text("ngd data", kCw));
  a.ints(4, {2}).ints(5, {1}).ints(6, {2, 3}).ints(7, {6}).ints(8, {0});
  a.text(10, texts({"u", "v"}, kW)).text(11, texts({"w"}, kW)).floats(12, {0, 1, 5, 6, 7});
  a.floats(13, {1, 2, 3, 4, 5, 6}).ints(15, {kW}).ints(16, {kCw});
  return {"vnf_slwstr NGD", vnf_slwstr_, a, 14};
}

// vnf_slwrite chooses the type: UF1 for uniform points of one dimension,
// UF3 for a uniform 2 x 2 x 1 grid, NF3 for a grid of uneven steps.
Call write_chosen(const char* name, std::initializer_list<float> grid, int32_t nx, int32_t ny,
                  int32_t one_d) {
  Args a(18);
  a.ints(0, {3}).ints(1, {1}).floats(2, {1, 2, 3, 4}).ints(3, {nx}).ints(4, {ny}).ints(5, {1});
  a.floats(6, grid).ints(7, {4}).ints(8, {1, 2, 3, 4, 5});
  const char* labels[6] = {"write", "write data", "block", "x", "y", "z"};
  for (int k = 0; k < 6; ++k) a.text(9 + k, text(labels[k], kW));
  a.ints(15, {one_d}).ints(17, {kW});
  return {name, vnf_slwrite_, a, 16};
}

std::vector<Call> writers() {
  return {write_ifl(),
          write_f1(true),
          write_f1(false),
          write_nf3("vnf_slwnf3 NF3", vnf_slwnf3_, 28),
          write_nf3("vnf_slwnf3 NV3", vnf_slwnf3_, 30),
          write_nf3("vnf_slwstr NF3", vnf_slwstr_, 28),
          write_nf3("vnf_slwstr NV3", vnf_slwstr_, 30),
          write_uf3(),
          write_grid(false),
          write_grid(true),
          write_vtx("vnf_slwvtx VTX", vnf_slwvtx_, 17),
          write_vtx("vnf_slwstr VTX16", vnf_slwstr_, 16),
          write_vtx("vnf_slwstr VTX18", vnf_slwstr_, 18),
          write_ngd(),
          write_chosen("vnf_slwrite UF1", {0, 1, 2}, 3, 1, 1),
          write_chosen("vnf_slwrite UF3", {0, 1, 0, 2, 5}, 2, 2, 0),
          write_chosen("vnf_slwrite NF3", {0, 1, 0, 3, 5}, 2, 2, 0)};
}

// The datasets of the file every reader reads, by DEN.
enum Den : int32_t { kIfl = 1, kUf1, kNf3, kNv3, kUf3, kNg3, kNi3, kVtx, kNgd, kDatasets = kNgd };

// ---- The readers, one call per dataset type --------------------------------------

// NF3 (33 arguments) or NV3 (35).
Call read_nf3(int argc) {
  Args a(argc);
  a.ints(0, {1}).ints(1, {argc == 33 ? kNf3 : kNv3}).ints(2, {3});
  a.ints(3, {8}).ints(4, {8}).ints(5, {8}).ints(6, {20}).ints(argc - 2, {kW});
  if (argc == 33) return {"vnf_slrnf3 NF3", vnf_slrnf3_, a, 30};
  return {"vnf_slrnv3 NV3", vnf_slrnv3_, a, 32};
}
Call read_grid(bool with_values) {
  const int argc = with_values ? 34 : 30;
  Args a(argc);
  a.ints(0, {1}).ints(1, {with_values ? kNi3 : kNg3}).ints(2, {1}).ints(3, {4}).ints(4, {4});
  a.ints(5, {4}).ints(6, {3}).ints(argc - 2, {kW});
  if (with_values) {
    a.ints(7, {6});
    return {"vnf_slrni3 NI3", vnf_slrni3_, a, 31};
  }
  return {"vnf_slrng3 NG3", vnf_slrng3_, a, 27};
}
Call read_uf3() {
  Args a(30);
  a.ints(0, {1}).ints(1, {kUf3}).ints(2, {2}).ints(3, {10}).ints(28, {kW});
  return {"vnf_slruf3 UF3", vnf_slruf3_, a, 27};
}
Call read_uf1() {
  Args a(21);
  a.ints(0, {1}).ints(1, {kUf1}).ints(2, {2}).ints(3, {10}).ints(19, {kW});
  return {"vnf_slruf1 UF1", vnf_slruf1_, a, 18};
}
Call read_vtx() {
  Args a(24);
  a.ints(0, {1}).ints(1, {kVtx}).ints(2, {2}).ints(3, {2}).ints(4, {6}).ints(5, {6});
  a.ints(21, {20}).ints(22, {kW}).ints(23, {4});
  return {"vnf_slrvtx VTX", vnf_slrvtx_, a, 20};
}
Call read_ngd() {
  Args a(27);
  a.ints(0, {1}).ints(1, {kNgd}).ints(2, {4}).ints(3, {2}).ints(4, {10}).ints(5, {6});
  a.ints(6, {2}).ints(24, {kW}).ints(25, {kW}).ints(26, {kW});
  return {"vnf_slrngd NGD", vnf_slrngd_, a, 23};
}

// vnf_slread of one dataset, 14 texts of 96 bytes.
Call read_any(const char* name, int32_t den) {
  Args a(29);
  a.ints(0, {1}).ints(1, {den}).ints(2, {1}).text(3, text("", 60));
  for (int s = 4; s < 18; ++s) a.words(s, 24);
  a.ints(27, {60}).ints(28, {96});
  return {name, vnf_slread_, a, 26};
}

// vnf_slgethdr's 18 arguments for one dataset.
Call header(const char* name, int32_t den) {
  Args a(18);
  a.ints(0, {den}).ints(1, {1}).ints(15, {3}).ints(16, {9}).ints(17, {8});
  return {name, vnf_slgethdr_, a, 2};
}

// zunda_sl's 45 arguments for a line, in zunda's order.
Args zunda_args(ZundaLine& l) {
  l.prepare();
  Args a(45);
  a.ints(0, {l.n}).floats(1, {l.tcell}).ints(2, {l.nsamp}).floats(3, {l.dt}).ints(4, {l.nsub});
  a.ints(5, {int32_t(l.vdrive.size())}).floats(6, l.vdrive).floats(7, l.tdrive);
  a.floats(8, {l.gsrc}).ints(15, {l.nload}).floats(16, l.pload).floats(17, l.tload);
  a.ints(18, {l.ltype}).ints(19, {l.iemit});
  const std::vector<float>* arrays[] = {
      &l.z,   &l.alpha, &l.zhalf, &l.zf,  &l.qem, &l.zfhalf, &l.pzi, &l.pv,
      &l.pfl, &l.pem,   &l.hist,  &l.gl,  &l.zi,  &l.v,      &l.fl,  &l.em,
      &l.zih, &l.vh,    &l.flh,   &l.emh, &l.zd,  &l.zs,     &l.zdh, &l.zsh,
      &l.alh, &l.qeh,   &l.cn,    &l.cp,  &l.cnh, &l.cph,    &l.pgl};
  const int slots[] = {9,  10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                       30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44};
  for (size_t k = 0; k < std::size(slots); ++k) a.floats(slots[k], *arrays[k]);
  return a;
}

// ---- The sweeps ------------------------------------------------------------------

// The files and settings every sweep starts from, made once per test: a
// file with one dataset of every type, a copy of it left unclosed (for the
// repair), and the names of the new files the calls make.
class World {
 public:
  World() {
    close_all();
    std::filesystem::remove(data_);
    int32_t ufid = 1;
    create(data_, ufid);
    // IFL, UF1, NF3, NV3, UF3, NG3, NI3, VTX and NGD, in the order of Den.
    std::vector<Call> all = writers();
    for (size_t k : {0, 1, 2, 4, 7, 8, 9, 10, 13}) {
      Call& c = all[k];
      c.args.reset();
      c.entry(c.args.argc(), c.args.argv());
      EXPECT_EQ(c.args.at(c.status), 0) << c.name;
    }
    int32_t fid = 1, ier = 0;
    vnuflu_(&fid, &ier);
    std::filesystem::copy_file(data_, unclosed_, std::filesystem::copy_options::overwrite_existing);
    close_all();
  }
  ~World() {
    close_all();
    for (const std::string& p : {data_, unclosed_, fresh_, repaired_, listing_, debug_})
      std::filesystem::remove(p);
  }

  const std::string& data() const { return data_; }
  const std::string& fresh() const { return fresh_; }
  const std::string& listing() const { return listing_; }
  const std::string& debug() const { return debug_; }
  const std::string& repaired() const { return repaired_; }

  // The file of every type open under user id 1, at its first dataset.
  void data_open() const {
    close_all();
    open(data_, 1);
  }
  // A new file under user id 1.
  void fresh_open() const {
    close_all();
    std::filesystem::remove(fresh_);
    int32_t ufid = 1;
    create(fresh_, ufid);
  }
  // The file of every type as user id 1 and a new one as user id 2.
  void both_open() const {
    data_open();
    std::filesystem::remove(fresh_);
    int32_t ufid = 2;
    create(fresh_, ufid);
  }
  // An unclosed copy of the file of every type, to repair.
  void damaged() const {
    close_all();
    std::filesystem::copy_file(unclosed_, repaired_,
                               std::filesystem::copy_options::overwrite_existing);
  }

  // A file's bytes after closing every file.
  std::vector<double> closed(const std::string& path) const {
    close_all();
    return digest(path);
  }

 private:
  static void create(const std::string& path, int32_t& ufid) {
    std::string name = text(path, 256);
    int32_t status = 0;
    vnf_create_(name.data(), &ufid, &status, name.size());
    ASSERT_EQ(status, 0) << path;
  }
  static void open(const std::string& path, int32_t ufid) {
    std::string name = text(path, 256);
    int32_t count = 0, status = 0;
    vnf_open_(name.data(), &ufid, &count, &status, name.size());
    ASSERT_EQ(status, 0) << path;
  }

  std::string data_ = pid_path("data.vnf"), unclosed_ = pid_path("unclosed.vnf"),
              fresh_ = pid_path("fresh.vnf"), repaired_ = pid_path("repaired.vnf"),
              listing_ = pid_path("listing.txt"), debug_ = pid_path("debug.txt");
};

// A call's sweep: the state it runs on, its statuses after a failure, and
// what else it leaves behind (a file it wrote).
Sweep sweep_of(Call c, std::vector<int32_t> failed, std::function<void()> state,
               std::function<std::vector<double>()> left = nullptr) {
  auto args = std::make_shared<Args>(c.args);
  const int status = c.status;
  const EntryFn entry = c.entry;
  Sweep s{c.name,
          [args, status, entry] {
            entry(args->argc(), args->argv());
            return status < 0 ? 0 : args->at(status);
          },
          status < 0 ? std::vector<int32_t>{0} : std::move(failed),
          [args, state] {
            state();
            args->reset();
          }};
  s.outputs = [args, left] {
    std::vector<double> out = args->outputs();
    if (left) {
      const std::vector<double> more = left();
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  };
  return s;
}

// The writers' statuses after a failure: the allocation-failure status, or
// the file library's writer giving up with vndput's error 3 (the name
// server could not store a label), which the writer's line reports.
const std::vector<int32_t> kWriterFailed = {kNoMemory, 3};

std::vector<Sweep> file_sweeps(const World& w) {
  Args a(5);
  a.words(1, 20).words(2, 128).ints(3, {512});
  return {sweep_of({"vnf_slshow", vnf_slshow_, a}, {}, [&w] { w.both_open(); })};
}

std::vector<Sweep> setting_sweeps(const World& w) {
  std::vector<Sweep> out;
  {
    // Both verbose output and the debug file switched on.
    Args a(6);
    a.ints(0, {3}).text(3, w.debug()).ints(4, {int32_t(w.debug().size())});
    const auto off = [&w] {
      int32_t verbose = 0, debug = 0, status = 0, which = 0;
      if (vnf::verbose_unit() > 0) which += 1;
      if (vnf::debug_unit() > 0) which += 2;
      if (which != 0) vnf_svrb_(&which, &verbose, &debug, "", &status, 0);
      std::filesystem::remove(w.debug());
    };
    out.push_back(sweep_of({"vnf_slsvrb", vnf_slsvrb_, a, 5}, {kNoMemory}, off, [off] {
      std::vector<double> on = {double(vnf::verbose_unit() > 0), double(vnf::debug_unit() > 0)};
      off();
      return on;
    }));
  }
  {
    // Every dataset of the file of every type onto the new file.
    Args a(7);
    a.ints(0, {1}).ints(1, {2}).ints(2, {1}).ints(3, {1}).ints(4, {kDatasets}).ints(5, {1});
    // The copy's own failure (-5, "Error in VNUCPY") where the file
    // library's copy could not enter a dataset in the output's directory.
    out.push_back(sweep_of(
        {"vnf_slcopy", vnf_slcopy_, a, 6}, {kNoMemory, -5}, [&w] { w.both_open(); },
        [&w] { return w.closed(w.fresh()); }));
  }
  {
    Args a(4);
    a.text(0, w.repaired()).ints(1, {int32_t(w.repaired().size())});
    // The file library's error 3 where its scan could not store an entry
    // (the name server out of memory): the repair then writes nothing.
    out.push_back(sweep_of(
        {"vnf_slrepair", vnf_slrepair_, a, 3}, {kNoMemory, 3}, [&w] { w.damaged(); },
        [&w] { return digest(w.repaired()); }));
  }
  return out;
}

std::vector<Sweep> listing_sweeps(const World& w) {
  std::vector<Sweep> out;
  const auto data_open = [&w] { w.data_open(); };
  {
    Args a(10);
    a.text(3, text("", 64)).ints(4, {64}).ints(7, {80}).ints(9, {40});
    out.push_back(sweep_of({"vnf_sldir range", vnf_sldir_, a}, {}, data_open));
  }
  {
    // The datasets whose comment holds "data" (all of them) in file 1.
    Args a(10);
    a.ints(0, {1}).ints(1, {1}).ints(2, {4}).text(3, text("data", 64)).ints(4, {64});
    a.ints(7, {80}).ints(9, {40});
    out.push_back(sweep_of({"vnf_sldir pattern", vnf_sldir_, a}, {}, data_open));
  }
  {
    Args a(11);
    a.text(3, text("", 64)).ints(4, {64}).text(5, w.listing()).ints(8, {80});
    a.words(9, 64).ints(10, {int32_t(w.listing().size())});
    out.push_back(sweep_of({"vnf_sldir file", vnf_sldir_, a}, {}, data_open, [&w] {
      std::vector<double> d = digest(w.listing());
      std::filesystem::remove(w.listing());
      return d;
    }));
  }
  {
    Args a(3);
    a.ints(0, {3}).ints(1, {1}).ints(2, {6});
    out.push_back(sweep_of({"vnf_sldirp page", vnf_sldirp_, a}, {}, data_open));
  }
  {
    Args a(5);
    a.ints(0, {3}).ints(1, {1}).ints(2, {6}).text(3, w.listing());
    a.ints(4, {int32_t(w.listing().size())});
    out.push_back(sweep_of({"vnf_sldirp file", vnf_sldirp_, a}, {}, data_open, [&w] {
      std::vector<double> d = digest(w.listing());
      std::filesystem::remove(w.listing());
      return d;
    }));
  }
  {
    Args a(3);
    a.ints(0, {1}).ints(1, {2}).ints(2, {5});
    out.push_back(sweep_of({"vnf_dscrol", vnf_dscrol_, a}, {}, data_open));
  }
  return out;
}

std::vector<Sweep> reading_sweeps(const World& w) {
  std::vector<Sweep> out;
  const auto data_open = [&w] { w.data_open(); };
  const char* reads[kDatasets] = {"vnf_slread IFL", "vnf_slread UF1", "vnf_slread NF3",
                                  "vnf_slread NV3", "vnf_slread UF3", "vnf_slread NG3",
                                  "vnf_slread NI3", "vnf_slread VTX", "vnf_slread NGD"};
  for (int32_t den = 1; den <= kDatasets; ++den)
    out.push_back(sweep_of(read_any(reads[den - 1], den), {kNoMemory}, data_open));
  for (Call c : {read_uf1(), read_nf3(33), read_nf3(35), read_uf3(), read_grid(false),
                 read_grid(true), read_vtx(), read_ngd()})
    out.push_back(sweep_of(c, {kNoMemory}, data_open));
  return out;
}

std::vector<Sweep> writing_sweeps(const World& w) {
  std::vector<Sweep> out;
  for (const Call& c : writers()) {
    // vnf_slwifl's sweep is in test_boundary.cpp.
    if (std::string_view(c.name).starts_with("vnf_slwifl")) continue;
    out.push_back(sweep_of(
        c, kWriterFailed, [&w] { w.fresh_open(); }, [&w] { return w.closed(w.fresh()); }));
  }
  return out;
}

// The entry points whose work allocates nothing, refused by a user file id
// no file has: their lines allocate, and a failure
// there gives the allocation-failure status, never 0.
std::vector<Sweep> refusal_sweeps(const World& w) {
  std::vector<Sweep> out;
  const auto data_open = [&w] { w.data_open(); };
  {
    Args a(2);
    a.ints(0, {9});
    out.push_back(sweep_of({"vnf_slset refused", vnf_slset_, a, 1}, {kNoMemory}, data_open));
  }
  {
    Args a(3);
    a.ints(0, {4}).ints(1, {9});
    out.push_back(sweep_of({"vnf_slsetdir refused", vnf_slsetdir_, a, 2}, {kNoMemory}, data_open));
  }
  {
    Call h = header("vnf_slgethdr refused", kUf1);
    h.args.ints(1, {9});
    out.push_back(sweep_of(h, {kNoMemory}, data_open));
  }
  {
    Args a(7);
    a.ints(0, {9}).ints(1, {4}).text(2, text("GRID", 128)).ints(5, {8}).ints(6, {128});
    out.push_back(sweep_of({"slgetdset refused", slgetdset_, a}, {}, data_open));
  }
  return out;
}

std::vector<Sweep> other_sweeps(const World& w) {
  std::vector<Sweep> out;
  const auto none = [] {};
  {
    const std::string name = std::string(TEST_DATA_DIR) + "/signal/five.sig";
    Args a(5);
    a.text(0, name).ints(2, {8}).ints(4, {int32_t(name.size())});
    out.push_back(sweep_of({"vnf_slsig", vnf_slsig_, a, 3}, {-4}, none));
  }
  {
    // A material of no atomic number: the refusal's lines, all statuses -1.
    Args a(13);
    a.floats(0, {2, 3}).floats(1, {1, 1}).ints(4, {2}).ints(6, {200}).ints(7, {2});
    a.ints(11, {0, 0}).ints(12, {14});
    out.push_back(sweep_of({"sl_foil_stopping refused", sl_foil_stopping_, a, 11}, {-1}, none));
  }
  {
    // A short line whose run sends its progress lines.
    ZundaLine line;
    line.n = 4;
    line.nsamp = 3;
    line.nsub = 2;
    out.push_back(sweep_of({"zunda_sl", zunda_sl_, zunda_args(line)}, {}, none));
  }
  {
    // pdb_open of an existing file, with a stale id in the id slot.
    Args a(5);
    a.text(0, w.data()).ints(1, {int32_t(w.data().size())}).ints(2, {1}).ints(4, {99});
    out.push_back(sweep_of({"pdb_open", pdb_open_, a, 4}, {0}, none));
  }
  return out;
}

// p2d_sl's 39 arguments for a problem, the work array sized by lwork.
Args p2d_args(p2dtest::Solve& sv) {
  if (sv.lwork == 0) sv.size_work(sv.needed());
  Args a(39);
  a.ints(0, sv.conn).ints(1, sv.seam_start).ints(2, sv.seam_end).ints(3, {sv.n});
  a.ints(4, {sv.eps_mode}).ints(7, {sv.s}).ints(8, sv.map).floats(9, {sv.tolerance});
  a.floats(10, sv.dx).floats(11, sv.dy).floats(12, sv.eps).floats(13, sv.source);
  a.ints(14, sv.mx).ints(15, {sv.maxit}).ints(16, sv.my).ints(17, sv.off).ints(18, sv.xoff);
  a.ints(19, sv.yoff).ints(20, {sv.unit}).ints(21, {sv.lwork}).ints(22, {sv.mwachs});
  a.ints(23, {sv.nb}).ints(26, {sv.nneumann}).ints(27, {sv.npatch}).floats(29, sv.potentials);
  a.ints(30, {sv.system}).floats(31, sv.x).floats(32, sv.y);
  a.words(33, static_cast<size_t>(sv.lwork) + 2);
  a.floats(34, sv.field1).floats(35, sv.field2).floats(36, sv.phi);
  return a;
}

// Two blocks side by side, 9 x 7 lines, of a quadratic potential.
p2dtest::Solve two_blocks() {
  p2dtest::Domain dom;
  dom.X = p2dtest::uniform(0.0, 1.0, 9);
  dom.Y = p2dtest::uniform(0.0, 0.75, 7);
  dom.isplit = {0, 4, 8};
  dom.jsplit = {0, 6};
  dom.exact = [](double x, double y) { return x * x - y * y; };
  return dom.build();
}

constexpr int32_t kP2dUnit = 71;

// The solver's warning of a work array one word short, written to a unit
// (the lines are lost to a failure, the status never).
Sweep p2d_warning() {
  p2dtest::Solve sv = two_blocks();
  sv.unit = kP2dUnit;
  sv.size_work(sv.needed() - 1);
  return sweep_of({"p2d_sl short work", p2d_sl_, p2d_args(sv), 38}, {-99}, [] {});
}

// vnserr_, the file library's reporter, with verbose output on: its lines
// to IDL.
Sweep reporter() {
  Sweep s{"vnserr",
          [] {
            const int32_t number = 3, fid = 0;
            vnserr_("VNUOPN", &number, &fid, "cannot open", 6, 11);
            return 0;
          },
          {0},
          [] {
            int32_t unit = 9, ier = 0;
            vnsvrb_(&unit, &ier);
          }};
  return s;
}

std::vector<Sweep> all_sweeps(const World& w) {
  std::vector<Sweep> out;
  for (auto part : {file_sweeps, setting_sweeps, listing_sweeps, reading_sweeps, writing_sweeps,
                    refusal_sweeps, other_sweeps}) {
    std::vector<Sweep> more = part(w);
    out.insert(out.end(), more.begin(), more.end());
  }
  out.push_back(p2d_warning());
  out.push_back(reporter());
  return out;
}

// ---- The entry points whose work allocates nothing ----------------------------

struct Quiet {
  Call call;
  std::function<void()> state;
  int32_t status = 0;  // what the status slot holds after the call
};

std::vector<Quiet> quiet_calls(const World& w) {
  std::vector<Quiet> out;
  const auto data_open = [&w] { w.data_open(); };
  const auto none = [] {};
  const auto both_open = [&w] { w.both_open(); };
  {
    Args a(2);
    a.ints(0, {2});
    out.push_back({{"vnf_slset", vnf_slset_, a, 1}, both_open});
  }
  {
    Args a(9);
    a.words(1, 75).ints(0, {1}).ints(5, {-1}).ints(8, {300});
    out.push_back({{"vnf_slgetinfo", vnf_slgetinfo_, a, 7}, data_open});
  }
  out.push_back({{"vnf_end", vnf_end_, Args(0)}, both_open});
  {
    Args a(3);
    a.ints(0, {4}).ints(1, {1});
    out.push_back({{"vnf_slsetdir", vnf_slsetdir_, a, 2}, data_open});
  }
  // The header walk of each dataset type: the file library's word reads.
  const char* headers[kDatasets] = {"vnf_slgethdr IFL", "vnf_slgethdr UF1", "vnf_slgethdr NF3",
                                    "vnf_slgethdr NV3", "vnf_slgethdr UF3", "vnf_slgethdr NG3",
                                    "vnf_slgethdr NI3", "vnf_slgethdr VTX", "vnf_slgethdr NGD"};
  for (int32_t den = 1; den <= kDatasets; ++den)
    out.push_back({header(headers[den - 1], den), data_open});
  {
    // The comments holding "GRID" in any case: those of NG3 and NI3.
    Args a(7);
    a.ints(0, {1}).ints(1, {4}).text(2, text("GRID", 128)).ints(5, {8}).ints(6, {128});
    out.push_back({{"slgetdset", slgetdset_, a, 3}, data_open, 2});
  }
  {
    // A 6 x 2 image mapped by 0.3 + 1.7 x, binned 2 x 1 and written as a
    // dataset of the current file: the file library's writer finds room in
    // the name server and the line is a fixed text.
    Args a(29);
    a.floats(0, {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f});
    a.floats(1, {0.5f, 2.0f}).floats(2, {-1.25f, 0.75f}).ints(3, {6}).ints(4, {2}).ints(5, {2});
    a.ints(6, {1}).floats(7, {0, 10}).ints(11, {2}).doubles(12, {0.3, 1.7}).null(14).null(16);
    a.ints(18, {1}).text(20, text("regrid", 8)).text(21, text("unfolded image", 20));
    for (int s = 22; s <= 25; ++s) a.text(s, text("axis", 8));
    a.ints(27, {8}).ints(28, {20});
    out.push_back({{"unfold_slregrid", unfold_slregrid_, a, 26}, [&w] { w.fresh_open(); }});
  }
  // The copy of each dataset type out of the buffers vnf_slread filled.
  for (int32_t den = 1; den <= kDatasets; ++den) {
    Args a(2);
    a.words(0, 64).words(1, 64);
    out.push_back({{"read_slarrays", read_slarrays_, a}, [&w, den] {
                     w.data_open();
                     Call r = read_any("", den);
                     r.args.reset();
                     vnf_slread_(29, r.args.argv());
                     // vnf_slread has no reader for NI3 (-11).
                     EXPECT_EQ(r.args.at(26), den == kNi3 ? -11 : 0) << den;
                   }});
  }
  {
    // The texts the 18-argument call kept, handed out again.
    Args a(4);
    a.ints(2, {6}).ints(3, {26});
    out.push_back({{"vnf_slgethdr kept", vnf_slgethdr_, a}, [&w] {
                     w.data_open();
                     Call h = header("", kUf1);
                     h.args.reset();
                     vnf_slgethdr_(18, h.args.argv());
                   }});
  }
  {
    // The precision of the default and of every file: fixed pairs.
    Args a(6);
    a.ints(0, {1}).ints(1, {-1}).ints(2, {3}).words(3, 40).ints(4, {20});
    out.push_back({{"vnf_slprecision", vnf_slprecision_, a}, data_open});
  }
  {
    Args a(8);
    a.floats(0, {0, 1}).floats(1, {1, 3}).ints(2, {2}).floats(3, {0.5f}).floats(4, {1});
    a.ints(5, {2}).ints(7, {1});
    out.push_back({{"sl_put2uniform", sl_put2uniform_, a}, none});
  }
  {
    Args a(6);
    a.ints(0, {6}).ints(1, {3}).floats(2, {1}).ints(4, {1}).ints(5, {5});
    out.push_back({{"slcharg_eq", slcharg_eq_, a, 5}, none});
  }
  {
    // Helium through Teflon: the integration and the names, in fixed texts.
    Args a(13);
    a.floats(0, {2, 3}).floats(1, {1, 1}).ints(4, {2}).ints(6, {104}).ints(7, {2});
    a.ints(12, {14});
    out.push_back({{"sl_foil_stopping", sl_foil_stopping_, a}, none});
  }
  {
    p2dtest::Solve sv = two_blocks();
    out.push_back({{"p2d_sl", p2d_sl_, p2d_args(sv), 38}, none});
  }
  // PACT's answers go straight into the caller's slots and fixed texts.
  {
    Args a(1);
    out.push_back({{"pdb_init", pdb_init_, a, 0}, none, 0});
  }
  {
    Args a(2);
    a.ints(0, {7});
    out.push_back({{"pdb_close", pdb_close_, a, 1}, none, 1});
  }
  {
    Args a(5);
    a.ints(0, {7}).text(1, "density").ints(2, {7});
    out.push_back({{"pdb_read whole", pdb_read_, a, 4}, none, 1});
  }
  {
    Args a(8);
    a.ints(0, {7}).text(1, "density").ints(2, {7}).ints(3, {5}).text(4, "float");
    a.ints(5, {1, 1, 1});
    out.push_back({{"pdb_read part", pdb_read_, a, 7}, none, 1});
  }
  {
    Args a(10);
    a.text(0, "density").text(1, "float").ints(2, {7}).ints(3, {7}).floats(4, {1, 2, 3});
    a.ints(5, {7}).ints(6, {5}).ints(7, {1}).ints(8, {1, 3});
    out.push_back({{"pdb_write", pdb_write_, a, 9}, none, 1});
  }
  {
    Args a(9);
    a.ints(0, {7}).text(1, "density").ints(2, {7}).ints(3, {8});
    out.push_back({{"pdb_inquire_var", pdb_inquire_var_, a, 8}, none, 1});
  }
  {
    Args a(4);
    a.ints(0, {1}).ints(1, {16});
    out.push_back({{"pdb_get_name", pdb_get_name_, a, 3}, none, 1});
  }
  {
    // A position past the table: PACT's error text as the line.
    Args a(4);
    a.ints(0, {9}).ints(1, {16});
    out.push_back({{"pdb_get_name refused", pdb_get_name_, a, 3}, none, 0});
  }
  {
    Args a(1);
    out.push_back({{"pdb_delete_table", pdb_delete_table_, a, 0}, none, 1});
  }
  return out;
}

// ---- What the guard holds every export to -------------------------------------

// The first word of a sweep's or a call's name: the routine.
std::string routine(std::string_view name) {
  return std::string(name.substr(0, name.find(' ')));
}

// Swept in test_boundary.cpp.
const std::set<std::string> kSweptThere = {
    // Entry points, through their work.
    "vnf_slcreate", "vnf_slopen", "vnf_slclose", "vnf_slwifl", "vnf_slrifl", "vnf_init",
    // By-reference routines on the paths that allocate: the refusal line of
    // vnf_set_fil, the default id vnf_get_ufid gives, the conversions'
    // warnings.
    "vnf_set_fil", "vnf_get_ufid", "print_offset", "byt2char", "char2byt", "bytarr2char",
    "chararr2byt"};

// Workers whose allocations the sweep of their entry point makes fail.
const std::map<std::string, std::string> kSweptThrough = {
    {"vnf_copy", "vnf_slcopy"},
    {"vnf_dir", "vnf_sldir"},
    {"vnf_dirp", "vnf_sldirp"},
    {"vnf_gethdr", "vnf_slgethdr"},
    {"vnf_getinfo", "vnf_slgetinfo"},
    {"vnf_precision", "vnf_slprecision"},
    {"vnf_rnf3", "vnf_slrnf3"},
    {"vnf_rng3", "vnf_slrng3"},
    {"vnf_rngd", "vnf_slrngd"},
    {"vnf_rni3", "vnf_slrni3"},
    {"vnf_rnv3", "vnf_slrnv3"},
    {"vnf_ruf1", "vnf_slruf1"},
    {"vnf_ruf3", "vnf_slruf3"},
    {"vnf_rvtx", "vnf_slrvtx"},
    {"vnf_setdir", "vnf_slsetdir"},
    {"vnf_svrb", "vnf_slsvrb"},
    {"vnf_wnf3", "vnf_slwnf3"},
    {"vnf_wnv3", "vnf_slwnf3"},
    {"vnf_wng3", "vnf_slwng3"},
    {"vnf_wni3", "vnf_slwni3"},
    {"vnf_wngd", "vnf_slwstr"},
    {"vnf_wuf3", "vnf_slwstr"},
    {"vnf_wvtx", "vnf_slwvtx"},
    {"vnf_wr_ifl", "vnf_slwifl"},
    {"vnf_write", "vnf_slwrite"},
    {"read_arrays", "read_slarrays"},
    {"put2uniform", "sl_put2uniform"},
    {"charg_eq", "slcharg_eq"},
    {"foil_stopping", "sl_foil_stopping"},
    // test_boundary.cpp sweeps these with no file open as well.
    {"vnf_open", "vnf_slopen"},
    {"vnf_create", "vnf_slcreate"},
    {"vnf_close", "vnf_slclose"},
    {"vnf_set", "vnf_slset"},
    {"vnf_rifl", "vnf_slrifl"},
    {"vnf_wf1", "vnf_slwf1"},
    {"vnf_rsig", "vnf_slsig"},
    {"vnf_read", "vnf_slread"},
    {"vnf_show", "vnf_slshow"},
    {"get_dset", "slgetdset"},
    {"zunda", "zunda_sl"},
    {"unfold_regrid", "unfold_slregrid"}};

// Routines that allocate nothing on any path: they work in place or in the
// caller's storage, and send no line (idl_write builds its line in a fixed
// buffer).
const std::set<std::string> kAllocateNothing = {
    "vnf_minvalu", "vnf_get_fid", "vnf_strtrim", "vnf_upcase",    "vnf_lowcase", "idl_write",
    "vnf_smo3",    "calcstop",    "coef_az",     "coef_ch",       "currents",    "dedx_az",
    "dedx_ch",     "finterpol",   "ie",          "input_data",    "invers",      "ionstop",
    "rkfde",       "rkfdx",       "stopping",    "pdb_set_error", "pdb_strtrim"};

// Every name the IDL layer and the PDB access export, without the trailing
// underscore.
std::vector<std::string> exported_names() {
  std::vector<std::string> names;
  for (const char* list : {"tivlo_idl_layer.names", "tivlo_pdb.names"}) {
    std::ifstream in(std::string(TIVLO_EXPORT_LISTS) + "/" + list);
    EXPECT_TRUE(in.is_open()) << list;
    for (std::string name; std::getline(in, name);) {
      if (name.empty() || name[0] == '#') continue;
      if (name.back() == '_') name.pop_back();
      names.push_back(name);
    }
  }
  return names;
}

// Every export is swept through its work, here or in test_boundary.cpp,
// swept through the entry point that calls it, or allocates nothing (run
// through its work below, or by its code); a new routine cannot go
// unswept, and every entry point of entry_points.def is an export.
TEST(EntryWork, EveryExportIsSweptOrAllocatesNothing) {
  World w;
  std::set<std::string> swept, quiet;
  for (const Sweep& s : all_sweeps(w)) swept.insert(routine(s.name));
  for (const Quiet& q : quiet_calls(w)) quiet.insert(routine(q.call.name));
  const auto in = [](const auto& set, const std::string& n) { return set.count(n) != 0; };
  const std::vector<std::string> names = exported_names();
  ASSERT_GT(names.size(), 100u);
  for (const std::string& n : names) {
    const auto through = kSweptThrough.find(n);
    const bool by_entry = through != kSweptThrough.end() &&
                          (in(swept, through->second) || in(kSweptThere, through->second) ||
                           in(quiet, through->second));
    // An entry point may be swept on one path and quiet on another.
    const bool run = in(swept, n) || in(kSweptThere, n) || in(quiet, n);
    const int kinds = run + by_entry + in(kAllocateNothing, n);
    EXPECT_EQ(kinds, 1) << n;
  }
  const char* entries[] = {
#define ENTRY(id, ...) #id,
#include "srclib/vnf/entry_points.def"
#undef ENTRY
      "vnf_init", "vnf_end"};
  for (const char* e : entries) {
    EXPECT_NE(std::find(names.begin(), names.end(), e), names.end()) << e;
    EXPECT_TRUE(in(swept, e) || in(kSweptThere, e) || in(quiet, e)) << e;
  }
}

TEST(EntryWork, EntryPointsKeepAFailedAllocationInside) {
  World w;
  // The solver's warning unit, a file of its own.
  const std::string warnings = pid_path("p2d.txt");
  ASSERT_EQ(fio::open_text(kP2dUnit, warnings, fio::OpenStatus::Replace), fio::kOpenOk);
  // What each call gives with nothing failing: its work done, or the
  // refusal or warning it was called for.
  const std::map<std::string, int32_t> worked = {{"vnf_slread NI3", -11},
                                                 {"vnf_slrepair", -1},
                                                 {"vnf_slset refused", -2},
                                                 {"vnf_slsetdir refused", -2},
                                                 {"vnf_slgethdr refused", -2},
                                                 {"sl_foil_stopping refused", -1},
                                                 {"pdb_open", 7},
                                                 {"p2d_sl short work", -99}};
  for (const Sweep& s : all_sweeps(w)) {
    s.reset();
    failing_new::fail_at(0);
    const int32_t status = s.call();
    const auto expected = worked.find(s.name);
    EXPECT_EQ(status, expected == worked.end() ? 0 : expected->second) << s.name;
    const long total = boundary::sweep(s);
    EXPECT_GT(total, 0) << s.name << ": its work allocates nothing; list it with quiet_calls";
  }
  fio::close(kP2dUnit);
  std::filesystem::remove(warnings);
}

TEST(EntryWork, EntryPointsOfNoAllocationAllocateNothing) {
  World w;
  for (Quiet& q : quiet_calls(w)) {
    SCOPED_TRACE(q.call.name);
    q.state();
    q.call.args.reset();
    failing_new::idl_lines().clear();
    failing_new::fail_at(0);
    q.call.entry(q.call.args.argc(), q.call.args.argv());
    EXPECT_EQ(failing_new::count(), 0);
    if (q.call.status >= 0) {
      EXPECT_EQ(q.call.args.at(q.call.status), q.status);
    }
  }
}

}  // namespace
