// The exception boundary of the exported routines: an allocation that throws
// inside one gives the allocation-failure status where the routine has a
// status, and never leaves the routine.  This program replaces the global
// operator new so that a test can make the next allocation throw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "quarn.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/vnf_data.h"
#include "vnf_image.h"
#include "vnf_signal.h"
#include "zunda.h"

namespace {

bool g_fail_next = false;
bool g_failed = false;

}  // namespace

void* operator new(std::size_t size) {
  if (g_fail_next) {
    g_fail_next = false;
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the
// matching release here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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

// Runs call with the next allocation made to throw; false when anything
// left the call.
template <typename Call>
bool survives_failed_allocation(Call&& call) {
  g_failed = false;
  g_fail_next = true;
  try {
    call();
  } catch (...) {
    g_fail_next = false;
    return false;
  }
  g_fail_next = false;
  return true;
}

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
// line first; with that allocation failing the entry still returns to IDL.
TEST(Boundary, EveryIdlEntryPointKeepsAFailedAllocationInside) {
  for (const EntryCase& e : kEntries) {
    SCOPED_TRACE(e.name);
    void* argv[1] = {nullptr};
    EXPECT_TRUE(survives_failed_allocation([&] { e.entry(-1, argv); }));
    EXPECT_TRUE(g_failed);
  }
}

// The by-reference routines with a status: with no file open each builds a
// message line before it has set a status, so the failure shows as the
// allocation-failure status (vnf_rsig's own failure status is that of a
// file it could not read).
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

  struct Case {
    const char* name;
    std::function<void()> call;
    int32_t failed = tivlo::kNoMemory;
  };
  const Case cases[] = {
      {"vnf_open", [&] { vnf_open_(name, &ufid, &count, &status, 23); }},
      {"vnf_set_fil", [&] { vnf_set_fil_(&one, &status); }},
      {"vnf_rsig", [&] { vnf_rsig_(signal, values, &two, &status, signal_name.size()); }, -4},
      {"vnf_create", [&] { vnf_create_(name, &ufid, &status, 23); }},
      {"vnf_close", [&] { vnf_close_(&one, &status); }},
      {"vnf_set", [&] { vnf_set_(&one, &status); }},
      {"vnf_rifl",
       [&] {
         vnf_rifl_(&one, &den, &one, &one, &one, &one, &nint, &nflt, &narr, &iatype, tlabel,
                   comment, &ints, &flts, &fexp, &arr, &arr_exp, &status, sizeof tlabel,
                   sizeof comment);
       }},
      {"vnf_wf1",
       [&] {
         vnf_wf1_(&one, &x, &one, &one, tlabel, comment, labels[0], labels[1], &zero, &zero,
                  &iatype, &status, sizeof tlabel, sizeof comment, 64, 64);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status = 0;
    EXPECT_TRUE(survives_failed_allocation(c.call));
    EXPECT_TRUE(g_failed);
    EXPECT_EQ(status, c.failed);
  }
  std::remove(signal_name.c_str());
}

// The routines without a status, with no file open: each builds a line or
// a name (a warning, a refusal) before anything else.
TEST(Boundary, RoutinesWithoutAStatusKeepAFailedAllocationInsideWithNoFileOpen) {
  int32_t twenty = 20, refused = -1, one = 1, four = 4, zero = 0, big = 9999, status = 0;
  char text[8] = {}, bytes[16] = {}, texts[2][8] = {};
  float image[4] = {}, grid[2] = {0, 1}, range[2] = {0, 1}, blend[2] = {};
  double c[1] = {};
  int32_t words[64] = {};
  void* zunda_args[45];
  for (void*& a : zunda_args) a = words;  // nnode 0: refused with a line

  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"vnf_get_ufid", [&] { vnf_get_ufid_(&twenty, &refused); }},
      {"print_offset", [&] { print_offset_("UF3 ", &one, &one, 4); }},
      {"byt2char", [&] { byt2char_(bytes, &big, text, sizeof text); }},
      {"char2byt", [&] { char2byt_(bytes, &big, text, sizeof text); }},
      {"bytarr2char", [&] { bytarr2char_(bytes, &four, &four, texts[0], &one, 8); }},
      {"chararr2byt", [&] { chararr2byt_(bytes, &one, &one, texts[0], 8); }},
      {"zunda", [&] { zunda_sl_(45, zunda_args); }},
      // A flag already set: the write's no-file line is built before
      // anything else (with the flag clear it is sent as it stands).
      {"unfold_regrid",
       [&] {
         int32_t flagged = 7;
         unfold_regrid_(image, grid, grid, &one, &one, &one, &one, range, range, range, &zero,
                        &zero, c, &zero, c, &zero, c, &zero, &one, blend, text, text, text, text,
                        text, text, &flagged, 8, 8, 8, 8, 8, 8);
       }},
      {"idl_main",
       [&] { idl_main_(&zero, &zero, "", &zero, &zero, &zero, text, &status, 0, sizeof text); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(survives_failed_allocation(c.call));
    EXPECT_TRUE(g_failed);
  }
  // vnf_get_ufid gave the free slot 20 an id; it names no open file.
  tivlo::vnf_data().ufid[20] = 0;
}

// vnf_init_ is called like an entry point but checks no count.
TEST(Boundary, InitKeepsAFailedAllocationInside) {
  EXPECT_TRUE(survives_failed_allocation([] { vnf_init_(0, nullptr); }));
  EXPECT_TRUE(g_failed);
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
  EXPECT_TRUE(survives_failed_allocation(
      [&] { vnf_show_(&current, ufids, names, &count, &names_length, &loud, sizeof names); }));
  EXPECT_TRUE(g_failed);
  EXPECT_TRUE(survives_failed_allocation(
      [&] { get_dset_(&ufid, &one, "x", &hit_count, hits, &max_hits, 1); }));

  // vnf_read_ on the new file: whatever line it builds first, a failure
  // there leaves the call and, before a status was set, shows as -12.
  char search[1] = {' '}, tlabel[256], comment[2048], labels[12][64];
  int32_t den = 1, zero = 0, iatype = 0, type = 0, spare = 0, nblk = 0, sizes[8] = {}, ndim = 0,
          natt = 0, nvert = 0, read_status = 0;
  EXPECT_TRUE(survives_failed_allocation([&] {
    vnf_read_(&ufid, &den, &zero, search, tlabel, comment, labels[0], labels[1], labels[2],
              labels[3], labels[4], labels[5], labels[6], labels[7], labels[8], labels[9],
              labels[10], labels[11], &iatype, &type, &spare, &nblk, sizes, &ndim, &natt, &nvert,
              &read_status, 1, sizeof tlabel, sizeof comment, 64, 64, 64, 64, 64, 64, 64, 64, 64,
              64, 64, 64);
  }));
  if (g_failed) {
    EXPECT_NE(read_status, 0);
  }
  vnf_close_(&ufid, &status);
  std::remove(made.c_str());
}

}  // namespace
