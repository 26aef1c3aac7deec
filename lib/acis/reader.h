// The geometry module's common layer: its process-wide state, the message
// router ACIS_Reader::Message with the log, error and debug streams, the
// wrong-count table of its IDL entry points and their slot maps over the
// shared entry frame (srclib/frame/entry_frame.h), handle_outcome, and the
// modeller's component start and stop.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "drusk.h"
#include "platform/acis/outcome.h"
#include "srclib/frame/entry_frame.h"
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

// The count each entry expects (-1: any), for the compiler.
inline constexpr int kExpectedCounts[] = {
#define ENTRY(name, count, text, status) count,
#include "lib/acis/entry_points.def"
#undef ENTRY
};

// True when argc suits the entry.  Otherwise the entry's wrong-count
// message goes out at error level and status receives its wrong-count
// status; the caller returns it at once.
bool check_argc(Entry entry, int argc, int& status);

// An entry point that hands its argv slots unchanged to one worker and
// returns the worker's status: the entry and its worker.
struct SlotMap {
  Entry entry;
  frame::Worker worker;
};

// Sound when the worker takes exactly the slots the entry expects; an entry
// that takes any count hands its worker none.
constexpr bool well_formed(const SlotMap& m) {
  const int expected = kExpectedCounts[static_cast<int>(m.entry)];
  return m.worker.args == (expected < 0 ? 0 : expected);
}
// Every row is sound and names an entry no other row names.
template <size_t N>
constexpr bool well_formed(const SlotMap (&maps)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (!well_formed(maps[i])) return false;
    for (size_t j = 0; j < i; ++j)
      if (maps[j].entry == maps[i].entry) return false;
  }
  return true;
}

// The whole entry point: the count check with the entry's wrong-count
// message and status, then the worker of the entry's row of maps (an entry
// without a row, which no entry point is, gives 1).
int run_entry(std::span<const SlotMap> maps, Entry entry, int argc, void** argv);

// IDL's external-call string descriptor.
struct IdlString {
  int32_t slen;
  int16_t stype;
  char* s;
};

}  // namespace drusk

// IDL's external call: argument count by value, argument addresses, status.
// The entry runs inside the shared boundary: a failure it lets out (an
// allocation) gives status 1.
#define DRUSK_IDL_ENTRY(name) IDL_STATUS_ENTRY(TIVLO_API, name, 1)
// An entry point the older module does not export (see DRUSK_WORKER).
#define DRUSK_CURRENT_IDL_ENTRY(name) IDL_STATUS_ENTRY(DRUSK_WORKER, name, 1)
