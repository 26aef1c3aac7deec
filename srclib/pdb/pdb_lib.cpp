// IDL entry points for PDB files.
//
// Each entry checks its argument count, turns IDL's byte-array names into
// fixed texts, calls PACT's by-reference routines (found in the process at
// every call, pact.h) and puts PACT's results into the caller's slots.  PDB
// files are named by PACT's own integer file id, which IDL keeps; nothing of
// a PDB file is remembered here between calls.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pdb.h"
#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/pdb/pact.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"

namespace pdb {
namespace {

using tivlo::idl_write;

constexpr size_t kTextLen = 256;      // file, variable and type names read; texts returned
constexpr size_t kWriteNameLen = 64;  // variable name of pdb_write
constexpr size_t kWriteTypeLen = 8;   // type name of pdb_write

// The routines an entry may need; all are looked up before the first call,
// so a partly present PACT never leaves a file opened and not closed.
constexpr std::initializer_list<Routine> kAllRoutines = {
    Routine::pfopen, Routine::pfclos, Routine::pfvart, Routine::pfgvar,
    Routine::pfdvar, Routine::pfivar, Routine::pfread, Routine::pfrdad,
    Routine::pfwrtd, Routine::pfflsh, Routine::pfgerr};

// A name read from IDL: 256 blank-padded characters, trimmed to the front.
struct Name {
  std::array<char, kTextLen> text;
  int32_t len = 0;
  std::string_view trimmed() const { return {text.data(), static_cast<size_t>(len)}; }
};

Name read_name(const void* bytes, const int32_t* length) {
  Name n;
  tivlo::byt2char(bytes, length, n.text.data(), n.text.size());
  const int32_t room = static_cast<int32_t>(n.text.size());
  pdb_strtrim_(n.text.data(), &n.len, &room, n.text.size());
  return n;
}

// PACT's last error text as one message line.
void report_pact_error(const Pact& pact) {
  std::array<char, kTextLen> text;
  text.fill(' ');
  int32_t len = 0;
  pact.pfgerr(&len, text.data(), text.size());
  const size_t n = static_cast<size_t>(std::clamp<int32_t>(len, 0, kTextLen));
  idl_write(std::string_view(text.data(), n), 1);
}

// Where PACT is not in the process no entry can work: say so once and mark
// the status slot failed, by PACT's convention 0.
void not_loaded(std::string_view entry, int32_t* status) {
  // The status first: a line that cannot be built leaves it failed too.
  const int32_t failed = 0;
  pdb_set_error_(&failed, status);
  idl_write(std::string(entry) + ": PDB library (PACT) is not loaded", 1);
}

// A length handed to PACT for a text held in `room` characters.
int32_t clamp_length(int32_t length, size_t room) {
  return std::clamp<int32_t>(length, 0, static_cast<int32_t>(room));
}

}  // namespace
}  // namespace pdb

using pdb::Name;
using pdb::Pact;
using pdb::Routine;

TIVLO_API void pdb_set_error_(const int32_t* source, int32_t* target) {
  *target = *source;
}

TIVLO_API void pdb_strtrim_(char* text, int32_t* length, const int32_t* room, size_t text_len) {
  const size_t span =
      static_cast<size_t>(std::clamp<int64_t>(*room, 0, static_cast<int64_t>(text_len)));
  *length = tivlo::strtrim(text, span);
}

IDL_ENTRY(pdb_init) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_init, argc)) return;
  auto* status = tivlo::arg<int32_t>(argv, 0);
  Pact pact;
  if (!pact.find(pdb::kAllRoutines)) return pdb::not_loaded("PDB_INIT", status);
  const int32_t zero = 0;
  pdb_set_error_(&zero, status);
}

// pdb_open past its count check.
static void open_pdb_file(void** argv, int32_t* count, int32_t* file_id) {
  Pact pact;
  if (!pact.find({Routine::pfopen, Routine::pfvart, Routine::pfgerr, Routine::pfclos}))
    return pdb::not_loaded("PDB_OPEN", file_id);

  // The file name is taken whole as the file interface takes its names: one
  // longer than the name text, or holding a NUL, would open (or, written,
  // replace) the file its first part names, and is refused.
  const std::string text = tivlo::idl_name_text(argv[0], tivlo::arg<int32_t>(argv, 1));
  const std::optional<std::string> given = tivlo::file_name(text, pdb::kTextLen);
  const int32_t mode = *tivlo::arg<int32_t>(argv, 2);
  // Only read, write and append have a mode letter; anything else would
  // reach PACT as a letter of no meaning.
  if (mode < 1 || mode > 3) {
    pdb::idl_write("PDB_OPEN: Invalid mode =" + ftn::I(mode, 5) + " (1 read, 2 write, 3 append)",
                   1);
    *file_id = 0;
    return;
  }
  if (!given && mode == 2) {
    pdb::idl_write("PDB_OPEN: Unable to open file:", 1);
    pdb::idl_write(tivlo::shown_name(text), 0);
    *file_id = 0;
    return;
  }
  if (mode != 2 && (!given || !fio::exists(*given))) {
    pdb::idl_write("PDB_OPEN: PDB File does not exist:", 1);
    pdb::idl_write(given ? *given : tivlo::shown_name(text), 0);
    *file_id = -99;
    return;
  }
  Name name;
  fstr::store(name.text.data(), name.text.size(), *given);
  name.len = static_cast<int32_t>(given->size());
  char letter[1] = {"rwa"[mode - 1]};
  int32_t id = pact.pfopen(&name.len, name.text.data(), letter, name.text.size(), 1);
  *file_id = id;
  if (id == 0) {
    pdb::idl_write("PDB_OPEN: Unable to open file:", 1);
    pdb::idl_write(name.trimmed(), 0);
    pdb::report_pact_error(pact);
    return;
  }
  int32_t order = 1;  // table in PACT's order 1
  if (pact.pfvart(&id, &order, count) == 0) {
    *count = -1;
    pdb::idl_write("PDB_OPEN: Unable to generate a table of variables", 1);
    pdb::report_pact_error(pact);
    pact.pfclos(&id);
    // The file is closed: its id must not stay usable in IDL's hands.
    *file_id = 0;
  }
}

IDL_ENTRY(pdb_open) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_open, argc)) return;
  auto* count = tivlo::arg<int32_t>(argv, 3);
  auto* file_id = tivlo::arg<int32_t>(argv, 4);
  // The name's copy and the lines allocate: a failure there leaves the id
  // failed (0), never one the caller's variable held before.
  tivlo::no_throw(file_id, 0, [&] { open_pdb_file(argv, count, file_id); });
}

IDL_ENTRY(pdb_close) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_close, argc)) return;
  auto* status = tivlo::arg<int32_t>(argv, 1);
  Pact pact;
  if (!pact.find({Routine::pfclos})) return pdb::not_loaded("PDB_CLOSE", status);
  const int32_t result = pact.pfclos(tivlo::arg<int32_t>(argv, 0));
  pdb_set_error_(&result, status);
}

IDL_ENTRY(pdb_read) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_read, argc)) return;
  auto* status = tivlo::arg<int32_t>(argv, argc == 5 ? 4 : 7);
  Pact pact;
  if (!pact.find({argc == 5 ? Routine::pfread : Routine::pfrdad}))
    return pdb::not_loaded("PDB_READ", status);
  Name name = pdb::read_name(argv[1], tivlo::arg<int32_t>(argv, 2));
  int32_t result = 0;
  if (argc == 5) {
    // 0 file id, 1 name, 2 its length, 3 data, 4 status
    result = pact.pfread(tivlo::arg<int32_t>(argv, 0), &name.len, name.text.data(), argv[3],
                         name.text.size());
  } else {
    // 0 file id, 1 name, 2 its length, 3 type length, 4 type, 5 selection,
    // 6 data, 7 status
    Name type = pdb::read_name(argv[4], tivlo::arg<int32_t>(argv, 3));
    result = pact.pfrdad(tivlo::arg<int32_t>(argv, 0), &name.len, name.text.data(), &type.len,
                         type.text.data(), argv[5], argv[6], name.text.size(), type.text.size());
  }
  pdb_set_error_(&result, status);
}

IDL_ENTRY(pdb_write) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_write, argc)) return;
  // 0 name, 1 type, 2 name byte length, 3 file id, 4 data, 5 name length
  // for PACT, 6 type length for PACT, 7 dimensions, 8 dimension list, 9 status
  auto* status = tivlo::arg<int32_t>(argv, 9);
  Pact pact;
  if (!pact.find({Routine::pfwrtd, Routine::pfflsh})) return pdb::not_loaded("PDB_WRITE", status);
  std::array<char, pdb::kWriteNameLen> name;
  std::array<char, pdb::kWriteTypeLen> type;
  tivlo::byt2char(argv[0], tivlo::arg<int32_t>(argv, 2), name.data(), name.size());
  // PACT reads as many characters as the lengths say, so they may not run
  // past the 64- and 8-character texts; the type bytes read from IDL are
  // no more than the length the caller gave for them.
  int32_t name_len = pdb::clamp_length(*tivlo::arg<int32_t>(argv, 5), name.size());
  int32_t type_len = pdb::clamp_length(*tivlo::arg<int32_t>(argv, 6), type.size());
  tivlo::byt2char(argv[1], &type_len, type.data(), type.size());
  int32_t* file_id = tivlo::arg<int32_t>(argv, 3);
  int32_t result = pact.pfwrtd(file_id, &name_len, name.data(), &type_len, type.data(), argv[4],
                               tivlo::arg<int32_t>(argv, 7), tivlo::arg<int32_t>(argv, 8),
                               name.size(), type.size());
  const int32_t flushed = pact.pfflsh(file_id);
  if (result != 0) result = flushed;
  pdb_set_error_(&result, status);
}

IDL_ENTRY(pdb_inquire_var) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_inquire_var, argc)) return;
  // 0 file id, 1 name, 2 its length, 3 type length (in: room of 4), 4 type,
  // 5 element count, 6 dimensions, 7 dimension list, 8 status
  auto* status = tivlo::arg<int32_t>(argv, 8);
  Pact pact;
  if (!pact.find({Routine::pfivar})) return pdb::not_loaded("PDB_INQUIRE_VAR", status);
  Name name = pdb::read_name(argv[1], tivlo::arg<int32_t>(argv, 2));
  int32_t room = 0;
  pdb_set_error_(tivlo::arg<int32_t>(argv, 3), &room);
  std::array<char, pdb::kTextLen> type;
  type.fill(' ');
  const int32_t result = pact.pfivar(tivlo::arg<int32_t>(argv, 0), &name.len, name.text.data(),
                                     tivlo::arg<int32_t>(argv, 3), type.data(),
                                     tivlo::arg<int32_t>(argv, 5), tivlo::arg<int32_t>(argv, 6),
                                     tivlo::arg<int32_t>(argv, 7), name.text.size(), type.size());
  if (result != 0) tivlo::char2byt(argv[4], &room, type.data(), type.size());
  pdb_set_error_(&result, status);
}

IDL_ENTRY(pdb_get_name) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_get_name, argc)) return;
  // 0 position, 1 name length (in: room of 2), 2 name, 3 status
  auto* status = tivlo::arg<int32_t>(argv, 3);
  Pact pact;
  if (!pact.find({Routine::pfgvar, Routine::pfgerr}))
    return pdb::not_loaded("PDB_GET_NAME", status);
  int32_t room = 0;
  pdb_set_error_(tivlo::arg<int32_t>(argv, 1), &room);
  std::array<char, pdb::kTextLen> name;
  name.fill(' ');
  const int32_t result = pact.pfgvar(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1),
                                     name.data(), name.size());
  if (result == 0) pdb::report_pact_error(pact);
  if (result >= 1) tivlo::char2byt(argv[2], &room, name.data(), name.size());
  pdb_set_error_(&result, status);
}

IDL_ENTRY(pdb_delete_table) {
  if (!tivlo::check_argc(tivlo::Entry::pdb_delete_table, argc)) return;
  auto* status = tivlo::arg<int32_t>(argv, 0);
  Pact pact;
  if (!pact.find({Routine::pfdvar})) return pdb::not_loaded("PDB_DELETE_TABLE", status);
  const int32_t result = pact.pfdvar();
  pdb_set_error_(&result, status);
}
