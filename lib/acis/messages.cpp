// Message routing, logging settings, modeller start and stop, and the
// wrong-count check of the geometry module's entry points.
#include <cstdio>
#include <exception>

#include "drusk.h"
#include "lib/acis/reader.h"
#include "platform/idl/idl_message.h"

// The state is a function-local static, built on first use and shared by the logging, debug trace,
// start-up and file-reading code.
DruskState& drusk_state() {
  static DruskState state;
  return state;
}

// The older module sends every message to IDL. Otherwise level 1 goes to the log file and is
// dropped when quiet is set; other levels go to the error file. With no file open, the text goes
// to IDL. Each line is flushed at once, so the file holds it even if the process ends early.
void ACIS_Reader::Message(const std::string& text, int level) {
  if constexpr (TIVLO_ACIS_OLDER) {
    idl::message(idl::kActionFirst, text.c_str());
    return;
  }
  DruskState& s = drusk_state();
  std::ofstream* stream = nullptr;
  if (level == 1) {
    if (s.quiet) return;
    stream = s.logout.get();
  } else {
    stream = s.logerr.get();
  }
  if (stream != nullptr) {
    *stream << text << '\n';
    stream->flush();
    return;
  }
  idl::message(idl::kActionGeometry, text.c_str());
}

std::ostream* ACIS_Reader::dout() {
  return drusk_state().dout.get();
}

// This returns 1 for success and 0 for failure, the reverse of the workers' status. The failure
// text is printed on standard output.
int handle_outcome(const acis::outcome& result) {
  if (result.ok()) return 1;
  std::fputs("ERROR: ", stdout);
  std::fputs(acis::find_err_mess(result.error_number()), stdout);
  std::fputs("\n", stdout);
  return 0;
}

void init_libs() {
  acis::api_initialize_blending();
  acis::api_initialize_booleans();
  acis::api_initialize_clearance();
  acis::api_initialize_constructors();
  acis::api_initialize_covering();
  acis::api_initialize_cellular_topology();
  acis::api_initialize_euler_ops();
  acis::api_initialize_faceter();
  acis::api_initialize_intersectors();
  acis::api_initialize_kernel();
  acis::api_initialize_offsetting();
  acis::api_initialize_local_ops();
  acis::api_initialize_part_manager();
  acis::api_initialize_persistent_ids();
  acis::api_initialize_skinning();
  acis::api_initialize_spline();
  acis::api_initialize_sweeping();
}

// The libraries are stopped in the same order init_libs starts them.
void term_libs() {
  acis::api_terminate_blending();
  acis::api_terminate_booleans();
  acis::api_terminate_clearance();
  acis::api_terminate_constructors();
  acis::api_terminate_covering();
  acis::api_terminate_cellular_topology();
  acis::api_terminate_euler_ops();
  acis::api_terminate_faceter();
  acis::api_terminate_intersectors();
  acis::api_terminate_kernel();
  acis::api_terminate_offsetting();
  acis::api_terminate_local_ops();
  acis::api_terminate_part_manager();
  acis::api_terminate_persistent_ids();
  acis::api_terminate_skinning();
  acis::api_terminate_spline();
  acis::api_terminate_sweeping();
}

namespace drusk {

namespace {
// count is the expected argument count, and a negative count accepts any. text opens the mismatch
// report, and status is what the entry then returns.
struct EntryRow {
  int count;
  const char* text;
  int status;
};
// check_argc indexes this table by Entry's integer value, so the rows in entry_points.def must
// follow Entry's order.
constexpr EntryRow kEntries[] = {
#define ENTRY(name, count, text, status) {count, text, status},
#include "lib/acis/entry_points.def"
#undef ENTRY
};
}  // namespace

bool check_argc(Entry entry, int argc, int& status) {
  const EntryRow& row = kEntries[static_cast<int>(entry)];
  if (row.count < 0 || row.count == argc) return true;
  // The older module's cylinder text carries IDL's "% " of its own.
  const bool percent = TIVLO_ACIS_OLDER && entry == Entry::acis_cylinder;
  // The report is the row's text, then the count actually given, then " passed". It goes at level
  // 0, to the error file or IDL.
  ACIS_Reader::Message((percent ? "% " : "") + (row.text + std::to_string(argc)) + " passed", 0);
  status = row.status;
  return false;
}

}  // namespace drusk

namespace {

// Opens name for writing (created or emptied); null when it cannot be.
std::unique_ptr<std::ofstream> open_text_file(const char* name) {
  auto f = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc);
  if (!f->is_open()) return nullptr;
  return f;
}

// Modes 1 and 2: replace one of the two message streams.
int set_stream(std::unique_ptr<std::ofstream>& stream, const char* name, const char* failure) {
  // The old stream is closed first. An empty name therefore just switches that stream off, and
  // messages fall back to IDL. A failed open also leaves it off and returns 1.
  stream.reset();
  if (name == nullptr || *name == '\0') return 0;
  stream = open_text_file(name);
  if (stream != nullptr) return 0;
  ACIS_Reader::Message(std::string(failure) + name + "\n", 0);
  return 1;
}

}  // namespace

DRUSK_WORKER int f_acis_set_logging_(const int32_t* mode, const void* arg) {
  // Anything thrown inside gives 1. A null mode is treated as 0, an illegal mode.
  return frame::no_throw_value(1, [&] {
    DruskState& s = drusk_state();
    switch (mode != nullptr ? *mode : 0) {
      case 1:
        return set_stream(s.logout, static_cast<const char*>(arg), "Error opening log file ");
      case 2:
        return set_stream(s.logerr, static_cast<const char*>(arg), "Error opening error file ");
      case 3:
        if (arg == nullptr) return 1;
        // Quiet silences only level 1 messages, those meant for the log file.
        s.quiet = *static_cast<const int32_t*>(arg) != 0;
        return 0;
      default:
        std::fputs("F_ACIS_SET_LOGGING: illegal mode: \n", stderr);
        return 1;
    }
  });
}

namespace {

// The older module's start: no debug trace, and a progress line before and
// after each step.
void start_older_module() {
  // These progress lines are level 1, so quiet drops them.
  ACIS_Reader::Message("ACIS_INIT: before modeller ", 1);
  acis::api_start_modeller(0);
  ACIS_Reader::Message("ACIS_INIT: before init_libs ", 1);
  init_libs();
  ACIS_Reader::Message("ACIS_INIT: after init_libs ", 1);
  ACIS_Reader::Message("ACIS Initialization complete ", 1);
}

}  // namespace

// This always returns 0, even when starting the modeller throws, because no_throw swallows it.
// Without a name, any earlier debug stream stays open.
DRUSK_WORKER int f_acis_init_(const char* name) {
  frame::no_throw(nullptr, [&] {
    if constexpr (TIVLO_ACIS_OLDER) {
      start_older_module();
      return;
    }
    DruskState& s = drusk_state();
    if (name != nullptr && *name != '\0') {
      // The debug file is opened before the modeller starts, so it is in place for later voxels
      // traces.
      s.dout = open_text_file(name);  // an earlier debug stream is closed
      if (s.dout == nullptr)
        ACIS_Reader::Message(std::string("Error opening debug file ") + name + "\n", 0);
    }
    acis::api_start_modeller(0);
    init_libs();
  });
  return 0;
}

// The debug stream is closed before the modeller stops. A modeller error while stopping ends the
// block quietly, and the status is always 0.
DRUSK_WORKER int acis_end_(void) {
  frame::no_throw(nullptr, [] {
    drusk_state().dout.reset();
    acis::api_block([] {
      term_libs();
      acis::api_stop_modeller();
    });
  });
  return 0;
}

#if TIVLO_ACIS_OLDER
TIVLO_API int acis_end(void) {
  return acis_end_();
}
#endif

DRUSK_IDL_ENTRY(acis_init) {
  // With no arguments, name stays null, and no debug file is opened.
  const char* name = nullptr;
  if (argc >= 1 && argv != nullptr && argv[0] != nullptr)
    name = frame::arg<const drusk::IdlString>(argv, 0)->s;
  return f_acis_init_(name);
}

DRUSK_CURRENT_IDL_ENTRY(acis_set_logging) {
  int status = 0;
  if (!drusk::check_argc(drusk::Entry::acis_set_logging, argc, status)) return status;
  const int32_t mode = *frame::arg<const int32_t>(argv, 0);
  switch (mode) {
    case 1:
    case 2: {
      const auto* text = frame::arg<const drusk::IdlString>(argv, 1);
      return f_acis_set_logging_(&mode, text != nullptr ? text->s : nullptr);
    }
    case 3:
      // Mode 3 passes argv[1] on as is, and the worker reads it as a 32-bit integer flag.
      return f_acis_set_logging_(&mode, argv[1]);
    default:
      // An illegal mode is reported here with its value through Message. The worker's own report
      // goes to standard error instead.
      ACIS_Reader::Message("ACIS_SET_LOGGING: illegal mode: " + std::to_string(mode), 0);
      return 1;
  }
}
