// The geometry module's common layer: its process-wide state, the message
// router ACIS_Reader::Message with the log, error and debug streams, the
// IDL entry-point frame with the wrong-count table, handle_outcome, and the
// modeller's component start and stop.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "drusk.h"
#include "platform/acis/outcome.h"
#include "tivlo_export.h"

class tevpart;

// Process-wide state of the module; everything empty at load.
struct DruskState {
  std::unique_ptr<std::ofstream> logout;     // informational messages; none: to IDL
  std::unique_ptr<std::ofstream> logerr;     // error messages; none: to IDL
  std::unique_ptr<std::ofstream> dout;       // debug trace; none: no trace
  bool quiet = false;                        // drops informational messages
  tevpart* registry_head = nullptr;          // tevpart::head
  int registry_count = 0;                    // tevpart::cnt
  std::vector<std::string> open_assemblies;  // ".asy" files being read, outermost first
  // Bounds of one read, far above any real assembly: deeper nesting would
  // run the reader out of stack and a file that places its children many
  // times over out of memory.  Tests and fuzzing lower them to reach them
  // with small trees.
  int max_assembly_depth = 256;
  int64_t max_parts_per_read = 1000000;
  // What the bodies of one read may take, estimated from the save files
  // (parse.h): 1 GB keeps a read well inside a 32-bit address space.
  int64_t max_read_bytes = int64_t{1} << 30;
};
DruskState& drusk_state();

// Message levels: 1 informational, anything else an error (the module uses 0).
struct ACIS_Reader {
  // Sends text unchanged (inner and trailing line ends included): level 1 to
  // the log stream or, without one, to IDL, unless quiet; other levels to the
  // error stream or, without one, to IDL.  Streams get a line end and a flush.
  // The older module has no streams and no quiet mode: every message goes to
  // IDL as a first line (action 0, with IDL's prefix).
  static void Message(const std::string& text, int level);
  // The debug trace stream, or null.
  static std::ostream* dout();
};

// 1 when the outcome reports success; else prints "ERROR: <text>\n" on
// standard output and gives 0.
int handle_outcome(const acis::outcome& result);

// The modeller's seventeen components, initialised and terminated in order.
void init_libs();
void term_libs();

namespace drusk {

enum class Entry {
#define ENTRY(name, count, text, status) name,
#include "lib/acis/entry_points.def"
#undef ENTRY
};

// True when argc suits the entry.  Otherwise the entry's wrong-count
// message goes out at error level and status receives its wrong-count
// status; the caller returns it at once.
bool check_argc(Entry entry, int argc, int& status);

// IDL's external-call string descriptor.
struct IdlString {
  int32_t slen;
  int16_t stype;
  char* s;
};

}  // namespace drusk

// IDL's external call: argument count by value, argument addresses, status.
#define DRUSK_IDL_ENTRY(name) TIVLO_API int name(int argc, void* argv[])
// An entry point the older module does not export (see DRUSK_WORKER).
#define DRUSK_CURRENT_IDL_ENTRY(name) DRUSK_WORKER int name(int argc, void* argv[])
