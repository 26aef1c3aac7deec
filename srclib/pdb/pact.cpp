// Run-time lookup of PACT's routines.  See pact.h.
#include "srclib/pdb/pact.h"

#include "platform/os/os_io.h"

namespace pdb {

// Each routine named in needed is looked up even after one is missing, so all such members are
// set; all becomes false once any lookup gives null.
bool Pact::find(std::initializer_list<Routine> needed) {
  bool all = true;
  for (Routine r : needed) {
    switch (r) {
// The external name is the routine's name plus a trailing underscore.
#define PDB_PACT_FIND(name, type)                                                     \
  case Routine::name:                                                                 \
    name = reinterpret_cast<std::add_pointer_t<type>>(os::process_symbol(#name "_")); \
    all = all && name != nullptr;                                                     \
    break;
      PDB_PACT_ROUTINES(PDB_PACT_FIND)
#undef PDB_PACT_FIND
    }
  }
  return all;
}

}  // namespace pdb
