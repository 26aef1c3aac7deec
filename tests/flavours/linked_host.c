/* A host linked against one deliverable, as a program that links the
 * library rather than loading it: the dynamic loader finds the library by
 * the name the linker recorded (the library's SONAME) on the library path,
 * or the program does not start.  Once started, it checks that the routine
 * it links came from the deliverable's own file and not from another
 * library of that name elsewhere.
 *   linked_host <deliverable file>
 * HOST_SYMBOL (set when compiled) is a routine the deliverable exports; it
 * is referenced, never called. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern void HOST_SYMBOL(void);

#define TEXT(x) #x
#define NAME(x) TEXT(x)

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: linked_host deliverable\n");
    return 2;
  }
  if (argc > 2) HOST_SYMBOL(); /* keeps the reference; never runs */
  void* routine = dlsym(RTLD_DEFAULT, NAME(HOST_SYMBOL));
  Dl_info info;
  char found[PATH_MAX], wanted[PATH_MAX];
  if (routine == NULL || dladdr(routine, &info) == 0 || info.dli_fname == NULL ||
      realpath(info.dli_fname, found) == NULL) {
    printf("FAILED: %s is not found in the process\n", NAME(HOST_SYMBOL));
    return 1;
  }
  if (realpath(argv[1], wanted) == NULL || strcmp(found, wanted) != 0) {
    printf("FAILED: %s comes from %s, not %s\n", NAME(HOST_SYMBOL), found, argv[1]);
    return 1;
  }
  printf("ok: %s bound to %s\n", NAME(HOST_SYMBOL), found);
  return 0;
}
