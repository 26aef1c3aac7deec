// The exception boundary of libtivlo's exported routines: every allocation
// a call makes is failed in turn (failing_new.h).  Each failure gives the
// allocation-failure status or the routine's own failure where the routine
// has a status (or the call ends as if nothing had failed), never leaves the
// routine, leaks nothing (the sanitizer build checks at exit), and leaves
// the library usable: the same call right after gives what it gives when
// nothing fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "boundary_sweep.h"
#include "quarn.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/vnf_data.h"
#include "vnf_image.h"
#include "vnf_layer.h"
#include "vnf_signal.h"
#include "zunda.h"

extern "C" {
#define ENTRY(id, ...) void id##_(int argc, void** argv);
#include "srclib/vnf/entry_points.def"
#undef ENTRY
void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status, size_t name_len);
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
void vnf_set_(const int32_t* ufid, int32_t* status);
void vnf_set_fil_(const int32_t* fid, int32_t* status);
void vnf_get_ufid_(const int32_t* fid, int32_t* ufid);
void print_offset_(const char* type_name, const int32_t* block, const int32_t* exponent,
                   size_t type_len);
void byt2char_(const void* bytes, const int32_t* length, char* text, size_t text_len);
void char2byt_(void* bytes, int32_t* length, const char* text, size_t text_len);
void bytarr2char_(const void* bytes, int32_t* count, const int32_t* bytes_per_string, char* texts,
                  const int32_t* maximum, size_t text_len);
void chararr2byt_(void* bytes, const int32_t* bytes_per_string, const int32_t* count,
                  const char* texts, size_t text_len);
void vnf_init_(int argc, void** argv);
void vnf_show_(int32_t* current_ufid, int32_t* ufids, char* names, int32_t* count,
               int32_t* names_length, const int32_t* quiet, size_t names_len);
void vnf_read_(const int32_t* ufid, int32_t* dataset, int32_t* block, char* search, char* tlabel,
               char* comment, char* l7, char* l8, char* l9, char* l10, char* l11, char* l12,
               char* l13, char* l14, char* l15, char* l16, char* l17, char* fname, int32_t* iatype,
               int32_t* type, int32_t* spare, int32_t* nblk, int32_t* sizes, int32_t* ndim,
               int32_t* natt, int32_t* nvert, int32_t* status, size_t, size_t, size_t, size_t,
               size_t, size_t, size_t, size_t, size_t, size_t, size_t, size_t, size_t, size_t,
               size_t);
void get_dset_(const int32_t* ufid, const int32_t* pattern_length, const char* pattern,
               int32_t* hit_count, int32_t* hits, const int32_t* max_hits, size_t pattern_len);
void vnf_rifl_(const int32_t* ufid, int32_t* den, const int32_t* int_cap, const int32_t* flt_cap,
               const int32_t* arr_cap, const int32_t* exp_cap, int32_t* nint, int32_t* nflt,
               int32_t* narr, int32_t* iatype, char* tlabel, char* comment, int32_t* ints,
               float* flts, int32_t* fexp, float* arr, int32_t* arr_exp, int32_t* ier,
               size_t tlabel_len, size_t comment_len);
void vnf_wf1_(const int32_t* ufid, const float* f, const int32_t* lengths, const int32_t* nblk,
              const char* tlabel, const char* comment, const char* xlabs, const char* blabs,
              const int32_t* uniform, const int32_t* ispare, const int32_t* iatype, int32_t* ier,
              size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t blab_len);
}

namespace {

// Closes every file that has a user id.
void close_all() {
  for (int fid = 1; fid <= 20; ++fid) {
    int32_t id = tivlo::vnf_data().ufid[fid], closed = 0;
    if (id != 0) vnf_close_(&id, &closed);
  }
}

using boundary::Sweep;
using boundary::sweep;
using boundary::sweep_all;

struct EntryCase {
  const char* name;
  void (*entry)(int, void**);
};

constexpr EntryCase kEntries[] = {
#define ENTRY(id, ...) {#id, &id##_},
#include "srclib/vnf/entry_points.def"
#undef ENTRY
};

// A wrong argument count makes every IDL entry point build its wrong-count
// line; with each of its allocations failing the entry still returns to
// IDL, and the next call shows the whole line.
TEST(Boundary, EveryIdlEntryPointKeepsAFailedAllocationInside) {
  std::vector<Sweep> sweeps;
  for (const EntryCase& e : kEntries) {
    sweeps.push_back({e.name,
                      [e] {
                        void* argv[1] = {nullptr};
                        e.entry(-1, argv);
                        return 0;
                      },
                      {0}});
  }
  sweep_all(sweeps);
}

// The by-reference routines with a status: with no file open each builds a
// message line before it has set a status, so a failure shows as the
// allocation-failure status (vnf_rsig's own failure status is that of a
// file it could not read).  vnf_create makes and opens its file.
TEST(Boundary, ByReferenceRoutinesGiveTheAllocationFailureStatus) {
  char name[300];
  std::string("no-such-file-at-all.vnf").copy(name, sizeof name);
  int32_t ufid = 0, count = 0, status = 0, den = 0, zero = 0, nint = 0, nflt = 0, narr = 0,
          iatype = 0, ints = 0, fexp = 0, arr_exp = 0, one = 1;
  float flts = 0, arr = 0, x = 0;
  char tlabel[256], comment[2048], labels[14][64];
  // A signal file whose title line is longer than a string holds in place.
  const std::string signal_name = "boundary-signal-" + std::to_string(getpid()) + ".txt";
  char signal[64];
  signal_name.copy(signal, sizeof signal);
  if (FILE* f = std::fopen(signal_name.c_str(), "w")) {
    std::fputs("1.0\n2.0\nthe title line of a signal file\n", f);
    std::fclose(f);
  }
  float values[2];
  int32_t two = 2;
  // Closes and removes what vnf_create made: a create that fails after its
  // open keeps the file open under the id it gave back.
  const auto remove_created = [&] {
    for (int fid = 1; fid <= 20; ++fid) {
      int32_t id = tivlo::vnf_data().ufid[fid], closed = 0;
      if (id != 0) vnf_close_(&id, &closed);
    }
    ufid = 0;
    std::remove("no-such-file-at-all.vnf");
  };
  const auto with_status = [&](std::function<void()> call) {
    return [&status, call] {
      status = 0;
      call();
      return status;
    };
  };

  sweep_all({
      {"vnf_open", with_status([&] { vnf_open_(name, &ufid, &count, &status, 23); })},
      {"vnf_set_fil", with_status([&] { vnf_set_fil_(&one, &status); })},
      {"vnf_rsig",
       with_status([&] { vnf_rsig_(signal, values, &two, &status, signal_name.size()); }),
       {-4}},
      // A failure inside the file library's open shows as its error 3.
      {"vnf_create",
       with_status([&] { vnf_create_(name, &ufid, &status, 23); }),
       {tivlo::kNoMemory, 3},
       remove_created},
      {"vnf_close", with_status([&] { vnf_close_(&one, &status); })},
      {"vnf_set", with_status([&] { vnf_set_(&one, &status); })},
      {"vnf_rifl", with_status([&] {
         vnf_rifl_(&one, &den, &one, &one, &one, &one, &nint, &nflt, &narr, &iatype, tlabel,
                   comment, &ints, &flts, &fexp, &arr, &arr_exp, &status, sizeof tlabel,
                   sizeof comment);
       })},
      {"vnf_wf1", with_status([&] {
         vnf_wf1_(&one, &x, &one, &one, tlabel, comment, labels[0], labels[1], &zero, &zero,
                  &iatype, &status, sizeof tlabel, sizeof comment, 64, 64);
       })},
  });
  remove_created();
  std::remove(signal_name.c_str());
}

// The routines without a status, with no file open: each builds a line or
// a name (a warning, a refusal) before anything else.
TEST(Boundary, RoutinesWithoutAStatusKeepAFailedAllocationInsideWithNoFileOpen) {
  int32_t twenty = 20, refused = -1, one = 1, four = 4, zero = 0, big = 9999, status = 0;
  // char2byt writes as far as its reduced length (5120), byt2char reads
  // up to its 2048-byte buffer.
  char text[8] = {}, bytes[5120] = {}, texts[2][8] = {};
  float image[4] = {}, grid[2] = {0, 1}, range[2] = {0, 1}, blend[2] = {};
  double c[1] = {};
  int32_t words[64] = {};
  void* zunda_args[45];
  for (void*& a : zunda_args) a = words;  // nnode 0: refused with a line
  const auto none = [](std::function<void()> call) {
    return [call] {
      call();
      return 0;
    };
  };
  // vnf_get_ufid gives the free slot 20 an id (and writes it over the
  // refused one); it names no open file.
  const auto free_slot = [&] {
    tivlo::vnf_data().ufid[20] = 0;
    refused = -1;
  };

  std::vector<Sweep> sweeps = {
      {"vnf_get_ufid", none([&] { vnf_get_ufid_(&twenty, &refused); }), {}, free_slot},
      {"print_offset", none([&] { print_offset_("UF3 ", &one, &one, 4); })},
      {"byt2char", none([&] { byt2char_(bytes, &big, text, sizeof text); })},
      {"char2byt", none([&] {
         int32_t length = big;
         char2byt_(bytes, &length, text, sizeof text);
       })},
      {"bytarr2char", none([&] {
         int32_t count = four;
         bytarr2char_(bytes, &count, &four, texts[0], &one, 8);
       })},
      {"chararr2byt", none([&] { chararr2byt_(bytes, &one, &one, texts[0], 8); })},
      {"zunda", none([&] { zunda_sl_(45, zunda_args); })},
      // A flag already set: the write's no-file line is built before
      // anything else (with the flag clear it is sent as it stands).
      {"unfold_regrid", none([&] {
         int32_t flagged = 7;
         unfold_regrid_(image, grid, grid, &one, &one, &one, &one, range, range, range, &zero,
                        &zero, c, &zero, c, &zero, c, &zero, &one, blend, text, text, text, text,
                        text, text, &flagged, 8, 8, 8, 8, 8, 8);
       })},
      {"idl_main", none([&] {
         idl_main_(&zero, &zero, "", &zero, &zero, &zero, text, &status, 0, sizeof text);
       })},
  };
  for (Sweep& s : sweeps) s.failed = {0};
  sweep_all(sweeps);
  free_slot();
}

// vnf_init_ is called like an entry point but checks no count.
TEST(Boundary, InitKeepsAFailedAllocationInside) {
  sweep({"vnf_init",
         [] {
           vnf_init_(0, nullptr);
           return 0;
         },
         {0}});
}

// The routines without a status keep the failure inside too.  With a file
// open (a new one) each builds a line or a name before anything else.
TEST(Boundary, RoutinesWithoutAStatusKeepAFailedAllocationInside) {
  char path[64];
  const std::string made = "boundary-" + std::to_string(getpid()) + ".vnf";
  made.copy(path, sizeof path);
  int32_t ufid = 0, status = 0;
  vnf_create_(path, &ufid, &status, made.size());
  ASSERT_EQ(status, 0);
  int32_t current = 0, ufids[20] = {}, count = 0, names_length = 0, loud = 0, one = 1, hits[4],
          hit_count = 0, max_hits = 4;
  char names[20 * 256];
  // vnf_read_ on the new file: whatever it allocates first, a failure there
  // ends the call and, before a status was set, shows as -12.
  char search[1] = {' '}, tlabel[256], comment[2048], labels[12][64];
  int32_t den = 1, zero = 0, iatype = 0, type = 0, spare = 0, nblk = 0, sizes[8] = {}, ndim = 0,
          natt = 0, nvert = 0, read_status = 0;
  sweep_all({
      {"vnf_show",
       [&] {
         vnf_show_(&current, ufids, names, &count, &names_length, &loud, sizeof names);
         return 0;
       },
       {0}},
      {"get_dset",
       [&] {
         get_dset_(&ufid, &one, "x", &hit_count, hits, &max_hits, 1);
         return 0;
       },
       {0},
       [] {},
       false},
      {"vnf_read",
       [&] {
         read_status = 0;
         vnf_read_(&ufid, &den, &zero, search, tlabel, comment, labels[0], labels[1], labels[2],
                   labels[3], labels[4], labels[5], labels[6], labels[7], labels[8], labels[9],
                   labels[10], labels[11], &iatype, &type, &spare, &nblk, sizes, &ndim, &natt,
                   &nvert, &read_status, 1, sizeof tlabel, sizeof comment, 64, 64, 64, 64, 64, 64,
                   64, 64, 64, 64, 64, 64);
         return read_status;
       }},
  });
  vnf_close_(&ufid, &status);
  std::remove(made.c_str());
}

// Entry points that do work, each on a state its reset makes: a new file
// created, an existing one opened, an open one closed.  A failure gives
// the allocation-failure status or the file library's own error, and
// leaves no file open that the next call would find.
TEST(Boundary, IdlEntryPointsThatOpenAndCloseFiles) {
  const std::string made = "boundary-entry-" + std::to_string(getpid()) + ".vnf";
  char name[64];
  made.copy(name, sizeof name);
  int32_t name_len = static_cast<int32_t>(made.size()), ufid = 0, status = 0, count = 0, zero = 0;
  const auto fresh = [&] {
    close_all();
    std::remove(made.c_str());
  };
  const auto existing = [&] {
    fresh();
    int32_t id = 0, st = 0;
    vnf_create_(name, &id, &st, made.size());
    vnf_close_(&id, &st);
  };
  const auto open = [&] {
    existing();
    int32_t id = 0, st = 0, n = 0;
    vnf_open_(name, &id, &n, &st, made.size());
  };
  const auto results = [&] { return std::vector<double>{double(ufid), double(count)}; };

  sweep_all({
      {"vnf_slcreate",
       [&] {
         status = 0;
         void* argv[] = {name, &ufid, &status, &name_len};
         vnf_slcreate_(4, argv);
         return status;
       },
       {tivlo::kNoMemory, 3},
       fresh,
       true,
       results},
      {"vnf_slopen",
       [&] {
         status = 0;
         void* argv[] = {name, &ufid, &name_len, &count, &status};
         vnf_slopen_(5, argv);
         return status;
       },
       {tivlo::kNoMemory, 3},
       existing,
       true,
       results},
      {"vnf_slclose",
       [&] {
         status = 0;
         void* argv[] = {&zero, &status};
         vnf_slclose_(2, argv);
         return status;
       },
       {tivlo::kNoMemory},
       open,
       false},
  });
  fresh();
}

// A create or an open whose memory runs out after the file library opened
// the file closes it again: the -12 its caller sees leaves no file open.
TEST(Boundary, AFailedCreateOrOpenLeavesNoFileOpen) {
  const std::string made = "boundary-left-" + std::to_string(getpid()) + ".vnf";
  std::string name = made;
  struct Case {
    const char* what;
    std::function<int32_t()> call;
  };
  const Case cases[] = {
      {"vnf_create",
       [&] {
         int32_t id = 0, status = 0;
         vnf_create_(name.data(), &id, &status, name.size());
         return status;
       }},
      {"vnf_open",
       [&] {
         int32_t id = 0, status = 0, count = 0;
         vnf_open_(name.data(), &id, &count, &status, name.size());
         return status;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    long failures = 0;
    failing_new::sweep<int32_t>(
        [&] {
          close_all();
          std::remove(made.c_str());
          if (std::string(c.what) == "vnf_open") {
            int32_t id = 0, status = 0;
            vnf_create_(name.data(), &id, &status, name.size());
            vnf_close_(&id, &status);
          }
        },
        c.call,
        [&](long at, const int32_t& status) {
          SCOPED_TRACE("allocation " + std::to_string(at));
          if (status == 0) return;
          ++failures;
          // The file library's own failure to open (3), or -12 after it.
          EXPECT_THAT(status, ::testing::AnyOf(tivlo::kNoMemory, 3));
          for (int fid = 1; fid <= 20; ++fid) EXPECT_TRUE(vnf::file_closed(fid)) << fid;
        });
    EXPECT_GT(failures, 0);
  }
  close_all();
  std::remove(made.c_str());
}

// A dataset written and read through the typed entry points, on a file the
// reset creates: a failure gives the allocation-failure status or the file
// library's own error, and a write that says it succeeded reads back
// whole.
TEST(Boundary, IdlEntryPointsThatWriteAndReadADataset) {
  const std::string made = "boundary-dataset-" + std::to_string(getpid()) + ".vnf";
  char name[64];
  made.copy(name, sizeof name);
  int32_t ufid = 0;
  const auto created = [&] {
    close_all();
    std::remove(made.c_str());
    int32_t st = 0;
    vnf_create_(name, &ufid, &st, made.size());
  };

  int32_t iatype = 2, ier = 0, nint = 3, nflt = 2, narr = 2, len = 64;
  int32_t ints[3] = {1, -5, 70000};
  float flts[2] = {1.5f, -2.0f}, arr[2] = {3.0f, 4.0f};
  char tl[64], cm[64];
  std::memset(tl, ' ', sizeof tl);
  std::memset(cm, ' ', sizeof cm);
  std::memcpy(tl, "ifl", 3);
  std::memcpy(cm, "list", 4);
  const auto write = [&] {
    ier = 0;
    void* argv[] = {&ufid, &iatype, tl, cm, &nint, &nflt, &narr, ints, flts, arr, &ier, &len};
    vnf_slwifl_(12, argv);
    return ier;
  };
  // What the file holds: the first dataset read back, or its status.
  const auto read_back = [&] {
    int32_t den = 1, cap = 5, rn[3] = {}, ia = 0, unused = 0, rints[5] = {}, fexp[5] = {}, aexp = 0,
            rier = 0;
    float rflts[5] = {}, rarr[5] = {};
    char rtl[64], rcm[64];
    void* argv[] = {&ufid, &den, &cap,  &cap,  &cap, &cap, &rn[0], &rn[1], &rn[2], &ia,
                    rtl,   rcm,  rints, rflts, fexp, rarr, &aexp,  &rier,  &unused};
    vnf_slrifl_(19, argv);
    failing_new::Pause pause;  // the test's own memory
    std::vector<double> out = {double(rier), double(rn[0]), double(rn[1]), double(rn[2])};
    out.insert(out.end(), rints, rints + 5);
    out.insert(out.end(), rflts, rflts + 5);
    out.insert(out.end(), rarr, rarr + 5);
    return out;
  };
  const auto written = [&] {
    created();
    write();
  };

  Sweep writing{"vnf_slwifl", write, {tivlo::kNoMemory, 3}, created};
  writing.outputs = read_back;
  Sweep reading{"vnf_slrifl",
                [&] {
                  const std::vector<double> r = read_back();
                  return static_cast<int32_t>(r[0]);
                },
                {tivlo::kNoMemory, 3},
                written};
  reading.outputs = read_back;
  sweep_all({writing, reading});
  close_all();
  std::remove(made.c_str());
}

// A call with thousands of allocations is tried at each of its first 300
// and then at about 200 more spread to its last, so the sweeps stay short.
TEST(Boundary, SweepsTryEveryAllocationOfAShortCallAndABoundedNumberOfALongOne) {
  const std::vector<long> short_call = failing_new::points(250);
  ASSERT_EQ(short_call.size(), 250u);
  EXPECT_EQ(short_call.back(), 250);
  for (long total : {301L, 1000L, 123456L}) {
    const std::vector<long> at = failing_new::points(total);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(std::adjacent_find(at.begin(), at.end()), at.end());
    EXPECT_EQ(at[299], 300);
    EXPECT_EQ(at.back(), total);
    EXPECT_LE(at.size(), 300u + 202u) << total;
  }
}

}  // namespace
