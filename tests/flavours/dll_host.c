/* A host of one build of the library, as IDL uses it: loads the library,
 * finds every entry point under the names the build exports, and writes and
 * reads a VNF file through the entry points (create, two Uniform 1D Float
 * blocks, close, open, read back).  The file it writes is compared with the
 * other builds' files byte for byte.  Before that it starts the library as
 * an IDL session does (vnf_init, which switches the file library's own error
 * lines on) and ends it with vnf_end.  The lines the library sends to IDL
 * come to this program's IDL_Message, which IDL gives the libraries it loads
 * and which the library looks for in the process.
 *   dll_host <library> <lower|under|upper> <names file or -> <file.vnf>
 * lower: vnf_slopen, under: vnf_slopen_, upper: VNF_SLOPEN. */
#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
static void* open_library(const char* path) {
  return (void*)LoadLibraryA(path);
}
static void* find(void* lib, const char* name) {
  return (void*)GetProcAddress((HMODULE)lib, name);
}
#else
#include <dlfcn.h>
static void* open_library(const char* path) {
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static void* find(void* lib, const char* name) {
  return dlsym(lib, name);
}
#endif

#ifdef _WIN32
#define HOST_EXPORT __declspec(dllexport)
#else
#define HOST_EXPORT __attribute__((visibility("default")))
#endif

typedef void (*Entry)(int argc, void** argv);

/* The lines sent to IDL since the last forget_lines(), one after another. */
static char g_lines[8192];
static size_t g_used = 0;

HOST_EXPORT void IDL_Message(int code, int action, const char* format, ...) {
  char line[600];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  printf("IDL_Message(%d, 0x%x): %s\n", code, action, line);
  size_t n = strlen(line);
  if (g_used + n + 2 < sizeof g_lines) {
    memcpy(g_lines + g_used, line, n);
    g_lines[g_used + n] = '\n';
    g_used += n + 1;
    g_lines[g_used] = 0;
  }
}

static void forget_lines(void) {
  g_used = 0;
  g_lines[0] = 0;
}

/* A line sent since forget_lines() that begins with start. */
static int sent(const char* start) {
  for (const char* p = g_lines; *p != 0; p = strchr(p, '\n') + 1)
    if (strncmp(p, start, strlen(start)) == 0) return 1;
  return 0;
}

static int failures = 0;

static void check(int ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

static void* g_lib;
static const char* g_form;

static Entry entry(const char* id) {
  char name[64];
  size_t n = strlen(id);
  for (size_t i = 0; i <= n; ++i)
    name[i] = strcmp(g_form, "upper") == 0 ? (char)toupper((unsigned char)id[i]) : id[i];
  if (strcmp(g_form, "under") == 0) strcat(name, "_");
  Entry e = (Entry)find(g_lib, name);
  if (e == NULL) {
    printf("FAILED: %s is not exported\n", name);
    exit(1);
  }
  return e;
}

/* n blank-padded bytes of s. */
static void text(unsigned char* out, const char* s, size_t n) {
  memset(out, ' ', n);
  memcpy(out, s, strlen(s) < n ? strlen(s) : n);
}

static int close_to(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i)
    if (fabsf(a[i] - b[i]) > 1e-4f * fabsf(b[i]) + 1e-6f) return 0;
  return 1;
}

/* Every name of the list is found in the library. */
static void find_all(const char* list) {
  FILE* f = fopen(list, "r");
  char line[128];
  int found = 0, missing = 0;
  check(f != NULL, "the list of exported names is read");
  if (f == NULL) return;
  while (fgets(line, sizeof line, f) != NULL) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] == 0) continue;
    if (find(g_lib, line) != NULL) {
      ++found;
    } else {
      printf("FAILED: entry point %s not found\n", line);
      ++missing;
    }
  }
  fclose(f);
  printf("%d entry points found by their exported names\n", found);
  check(missing == 0 && found > 0, "every entry point is found");
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: dll_host library lower|under|upper names|- file.vnf\n");
    return 2;
  }
  g_lib = open_library(argv[1]);
  g_form = argv[2];
  check(g_lib != NULL, "the library loads");
  if (g_lib == NULL) return 1;
  if (strcmp(argv[3], "-") != 0) find_all(argv[3]);

  const char* file = argv[4];
  remove(file);
  unsigned char name[256];
  int32_t nlen, ufid = 0, st = -9;

  /* A file the system cannot create: the file library's error line reaches
     IDL only once vnf_init has switched its verbose output on. */
  const char* nowhere = "no_such_folder/dll_host.vnf";
  nlen = (int32_t)strlen(nowhere);
  for (int started = 0; started < 2; ++started) {
    if (started) {
      forget_lines();
      entry("vnf_init")(0, NULL);
      check(
          sent("VNF_INIT: VNF initiated with maximum of 20 files.") && sent("VNF Verbose Mode Set"),
          "vnf_init starts the library");
    }
    forget_lines();
    memcpy(name, nowhere, (size_t)nlen);
    void* a[] = {name, &ufid, &st, &nlen};
    entry("vnf_slcreate")(4, a);
    check(st > 0 && sent("VNF_CREATE: Error creating file - VNUOPN error status ="),
          "a file that cannot be created is refused");
    check(started ? sent(" % VNF-VNMOPN-001:  Error Opening File") : !sent(" % VNF-"),
          started ? "after vnf_init the file library's error shows its text"
                  : "before vnf_init the file library's error is silent");
  }

  nlen = (int32_t)strlen(file);
  memcpy(name, file, (size_t)nlen);
  {
    void* a[] = {name, &ufid, &st, &nlen};
    entry("vnf_slcreate")(4, a);
  }
  check(st == 0, "file created");

  /* Two Uniform 1D Float blocks: x0, dx and the values of each. */
  float f[9] = {0.0f, 10.0f, 1.0f, 0.25f, 7.0f, 8.0f, 9.0f, 20.0f, 21.0f};
  int32_t lens[2] = {3, 2}, two = 2, uniform = 1, sp2[10] = {0}, iatype = 4, ier = -9, w = 16,
          cw = 64;
  unsigned char tl[16], cm[64], xls[32], bls[32];
  text(tl, "TL", 16);
  text(cm, "a comment", 64);
  text(xls, "t1", 16);
  text(xls + 16, "t2", 16);
  text(bls, "b1", 16);
  text(bls + 16, "b2", 16);
  {
    void* a[] = {&ufid,    f,   lens,    &two, tl, cm,  xls, bls,
                 &uniform, sp2, &iatype, &ier, &w, &cw, &w,  &w};
    entry("vnf_slwf1")(16, a);
  }
  check(ier == 0, "UF1 written");
  {
    void* a[] = {&ufid, &st};
    entry("vnf_slclose")(2, a);
  }
  check(st == 0, "file closed");

  int32_t count = 0;
  ufid = 0;
  st = -9;
  {
    void* a[] = {name, &ufid, &nlen, &count, &st};
    entry("vnf_slopen")(5, a);
  }
  check(st == 0 && count == 1, "file reopened with one dataset");

  int32_t den = 0, bcap = 2, dcap = 20, ia = 0, nb = 0, nx[2] = {0}, rsp[10] = {0}, gexp[2] = {0},
          loc[2] = {0}, dexp[2] = {0}, unused = 0;
  float rx0[2] = {0}, rdx[2] = {0}, rdata[20] = {0};
  unsigned char rtl[16], rcm[64], l0[32], l3[32];
  ier = -9;
  {
    void* a[] = {&ufid, &den, &bcap, &dcap, &ia, rtl,   rcm,  &nb,  nx, rsp,    rx0,
                 rdx,   gexp, l0,    l3,    loc, rdata, dexp, &ier, &w, &unused};
    entry("vnf_slruf1")(21, a);
  }
  check(ier == 0 && den == 1 && nb == 2, "UF1 read");
  check(rx0[1] == 10.0f && rdx[1] == 0.25f && close_to(rdata, f + 4, 5), "UF1 values");
  check(memcmp(l0 + 16, "t2", 2) == 0 && memcmp(l3 + 16, "b2", 2) == 0, "UF1 labels");
  {
    void* a[] = {&ufid, &st};
    entry("vnf_slclose")(2, a);
  }
  check(st == 0, "file closed again");

  /* vnf_end closes what is still open. */
  {
    void* a[] = {name, &ufid, &nlen, &count, &st};
    entry("vnf_slopen")(5, a);
  }
  check(st == 0, "file opened a third time");
  forget_lines();
  entry("vnf_end")(0, NULL);
  int32_t current = -1, ufids[20] = {0}, room = 256, quiet = 1;
  unsigned char names[256];
  {
    void* a[] = {&current, ufids, names, &room, &quiet};
    entry("vnf_slshow")(5, a);
  }
  check(room == 0 && current == 0, "vnf_end closes every file");
  check(g_used == 0, "vnf_end and a quiet vnf_slshow send nothing");
  return failures == 0 ? 0 : 1;
}
