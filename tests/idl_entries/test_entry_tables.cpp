// Every IDL entry point of entry_points.def is declared in include/, and the
// argv slot tables written under the declarations agree with the counts the
// entries accept.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "p2d.h"
#include "pdb.h"
#include "srclib/vnf/idl_frame.h"
#include "stopping.h"
#include "vnf_idl_datasets.h"
#include "vnf_idl_files.h"
#include "vnf_idl_settings.h"
#include "vnf_image.h"
#include "vnf_signal.h"
#include "zunda.h"

namespace {

using EntryFn = void (*)(int, void**);

struct Declared {
  const char* name;
  EntryFn fn;
  tivlo::Entry entry;
};

// Fails to compile when an entry of the table has no declaration in the
// headers above, and to link when it has no definition.
constexpr Declared kDeclared[] = {
#define ENTRY(id, ...) {#id, &id##_, tivlo::Entry::id},
#include "srclib/vnf/entry_points.def"
#undef ENTRY
};

int highest_count(tivlo::Entry e) {
  const tivlo::EntryCounts& c = tivlo::kEntryCounts[static_cast<int>(e)];
  int most = 0;
  for (int i = 0; i < c.n; ++i) most = std::max(most, c.counts[static_cast<size_t>(i)]);
  return most;
}

struct Row {
  int first, last;
  std::string type, dir;
};

// The slot tables of one header: for each entry declared after a table,
// its rows.
std::map<std::string, std::vector<Row>> slot_tables(const std::string& header) {
  std::ifstream in(std::string(TIVLO_INCLUDE_DIR) + "/" + header);
  std::map<std::string, std::vector<Row>> tables;
  std::vector<Row> rows;
  const std::regex row(
      R"(^ \*   (\d+)(?:-(\d+))?\s+(LONG|FLOAT|DOUBLE|BYTE|ANY)( array)?\s+(in|out|in/out)\s+\S.*$)");
  const std::regex decl(R"(^TIVLO_API void ([a-z0-9_]+)_\(int argc, void\*\* argv\);)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, row)) {
      const int first = std::stoi(m[1]);
      rows.push_back(
          {first, m[2].matched ? std::stoi(m[2]) : first, m[3].str() + m[4].str(), m[5]});
    } else if (std::regex_search(line, m, decl)) {
      if (!rows.empty()) tables[m[1]] = rows;
      rows.clear();
    }
  }
  return tables;
}

TEST(EntryTables, EveryEntryIsDeclaredAndDefined) {
  std::set<std::string> names;
  for (const Declared& d : kDeclared) {
    EXPECT_NE(d.fn, nullptr) << d.name;
    names.insert(d.name);
  }
  EXPECT_EQ(names.size(), std::size(kDeclared));
}

// The slot tables under the declarations: one row per slot, 0 up to the
// highest count the entry accepts, in order; a string is a BYTE array, and
// ANY (an array of whatever type the caller's data has) is always an array.
TEST(EntryTables, SlotTablesMatchTheEntryCounts) {
  std::map<std::string, std::vector<Row>> tables;
  for (const char* header : {"vnf_idl_files.h", "vnf_signal.h", "stopping.h", "vnf_image.h",
                             "vnf_idl_datasets.h", "vnf_idl_settings.h", "pdb.h", "p2d.h"})
    tables.merge(slot_tables(header));
  const std::set<std::string> expected = {
      "vnf_slopen",       "vnf_slcreate", "vnf_slclose",   "vnf_slset",       "vnf_slshow",
      "vnf_slgetinfo",    "vnf_slread",   "read_slarrays", "slgetdset",       "vnf_slsig",
      "sl_put2uniform",   "slcharg_eq",   "vnf_slrifl",    "vnf_slrnf3",      "vnf_slrng3",
      "vnf_slrngd",       "vnf_slrni3",   "vnf_slrnv3",    "vnf_slruf1",      "vnf_slruf3",
      "vnf_slrvtx",       "vnf_slwrite",  "vnf_slwf1",     "vnf_slwifl",      "vnf_slwnf3",
      "vnf_slwng3",       "vnf_slwni3",   "vnf_slwvtx",    "vnf_slwstr",      "vnf_slsetdir",
      "vnf_slprecision",  "vnf_slsvrb",   "vnf_slcopy",    "vnf_slrepair",    "vnf_slgethdr",
      "vnf_sldir",        "vnf_sldirp",   "vnf_dscrol",    "pdb_init",        "pdb_open",
      "pdb_close",        "pdb_read",     "pdb_write",     "pdb_inquire_var", "pdb_get_name",
      "pdb_delete_table", "p2d_sl"};
  std::set<std::string> found;
  for (const auto& [name, rows] : tables) found.insert(name);
  EXPECT_EQ(found, expected);
  for (const Declared& d : kDeclared) {
    const auto t = tables.find(d.name);
    if (t == tables.end()) continue;
    SCOPED_TRACE(d.name);
    int next = 0;
    for (const Row& r : t->second) {
      EXPECT_EQ(r.first, next);
      EXPECT_LE(r.first, r.last);
      if (r.type == "BYTE") ADD_FAILURE() << "slot " << r.first << ": a BYTE is a BYTE array";
      if (r.type == "ANY") ADD_FAILURE() << "slot " << r.first << ": ANY is always an array";
      next = r.last + 1;
    }
    EXPECT_EQ(next, highest_count(d.entry));
  }
}

}  // namespace
