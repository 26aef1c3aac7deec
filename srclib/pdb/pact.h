// PACT's by-reference PDB routines, found by name in the process.
//
// libtivlo does not link PACT.  Each PDB entry looks up the routines it may
// call with dlsym(RTLD_DEFAULT) at every call, so a host that loads PACT
// after libtivlo is served as well as one that loaded it first.  The routines
// take every explicit argument by reference and the length of each text
// argument by value after all explicit arguments, in text order; integers
// are 4 bytes, as IDL's are.  By PACT's convention a result of 0 is failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace pdb {

// X(name, result and arguments) for every PACT routine the entries call.
#define PDB_PACT_ROUTINES(X)                                                                       \
  /* file id = pfopen(name length, name, mode letter) */                                           \
  X(pfopen, int32_t(int32_t*, char*, char*, size_t, size_t))                                       \
  /* pfclos(file id) */                                                                            \
  X(pfclos, int32_t(int32_t*))                                                                     \
  /* pfvart(file id, order, variable count out): builds the table of variables */                  \
  X(pfvart, int32_t(int32_t*, int32_t*, int32_t*))                                                 \
  /* pfgvar(position, name length out, name out) */                                                \
  X(pfgvar, int32_t(int32_t*, int32_t*, char*, size_t))                                            \
  /* pfdvar(): frees the table of variables */                                                     \
  X(pfdvar, int32_t())                                                                             \
  /* pfivar(file id, name length, name, type length out, type out, element count out,        */    \
  /*        number of dimensions out, dimension list out)                                    */    \
  X(pfivar, int32_t(int32_t*, int32_t*, char*, int32_t*, char*, int32_t*, int32_t*, int32_t*,      \
                    size_t, size_t))                                                               \
  /* pfread(file id, name length, name, data out) */                                               \
  X(pfread, int32_t(int32_t*, int32_t*, char*, void*, size_t))                                     \
  /* pfrdad(file id, name length, name, type length, type, selection, data out) */                 \
  X(pfrdad, int32_t(int32_t*, int32_t*, char*, int32_t*, char*, void*, void*, size_t, size_t))     \
  /* pfwrtd(file id, name length, name, type length, type, data, dimensions, dimension list) */    \
  X(pfwrtd, int32_t(int32_t*, int32_t*, char*, int32_t*, char*, void*, int32_t*, int32_t*, size_t, \
                    size_t))                                                                       \
  /* pfflsh(file id) */                                                                            \
  X(pfflsh, int32_t(int32_t*))                                                                     \
  /* pfgerr(text length out, text out): PACT's last error */                                       \
  X(pfgerr, int32_t(int32_t*, char*, size_t))

enum class Routine {
#define PDB_PACT_ENUM(name, type) name,
  PDB_PACT_ROUTINES(PDB_PACT_ENUM)
#undef PDB_PACT_ENUM
};

// The routines one call needs, looked up afresh for that call.
struct Pact {
#define PDB_PACT_MEMBER(name, type) std::add_pointer_t<type> name = nullptr;
  PDB_PACT_ROUTINES(PDB_PACT_MEMBER)
#undef PDB_PACT_MEMBER

  // Looks up every routine in `needed` under its external name (lower case
  // and a trailing underscore); true when all of them are in the process.
  bool find(std::initializer_list<Routine> needed);
};

}  // namespace pdb
