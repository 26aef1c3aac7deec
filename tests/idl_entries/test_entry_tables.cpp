// Every IDL entry point of entry_points.def is declared in include/, and the
// argv slot tables written under the declarations agree with the counts the
// entries accept.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "p2d.h"
#include "pdb.h"
#include "slot_tables.h"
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

using slot_tables::Param;
using slot_tables::params_of;
using slot_tables::Row;

// The slot tables of one header: for each entry declared after a table,
// its rows.
std::map<std::string, std::vector<Row>> slot_tables_of(const std::string& header) {
  return slot_tables::read(
      std::string(TIVLO_INCLUDE_DIR) + "/" + header,
      std::regex(R"(^TIVLO_API void ([a-z0-9_]+)_\(int argc, void\*\* argv\);)"));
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
// Every entry point of entry_points.def has its table.
std::map<std::string, std::vector<Row>> all_tables() {
  std::map<std::string, std::vector<Row>> tables;
  for (const char* header :
       {"vnf_idl_files.h", "vnf_signal.h", "stopping.h", "vnf_image.h", "vnf_idl_datasets.h",
        "vnf_idl_settings.h", "pdb.h", "p2d.h", "zunda.h"})
    tables.merge(slot_tables_of(header));
  return tables;
}

TEST(EntryTables, SlotTablesMatchTheEntryCounts) {
  const std::map<std::string, std::vector<Row>> tables = all_tables();
  std::set<std::string> expected;
  for (const Declared& d : kDeclared) expected.insert(d.name);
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

// The entry points whose argv slots are their worker's pointer arguments in
// order (for vnf_slwnf3 and vnf_slwstr the 30-argument form the tables
// give), followed by byte-length slots.  `lowered` are the label-count slots
// the writers' text conversion lowers to 512 in the caller's variable, so
// the entry writes them although the worker only reads them.
struct SlotWorker {
  const char* entry;
  std::vector<Param> params;
  std::set<int> lowered = {};
};

TEST(EntryTables, SlotTablesMatchTheWorkerArguments) {
  const SlotWorker workers[] = {
      {"vnf_slrifl", params_of(&vnf_rifl_)},
      {"vnf_slrnf3", params_of(&vnf_rnf3_)},
      {"vnf_slrng3", params_of(&vnf_rng3_)},
      {"vnf_slrngd", params_of(&vnf_rngd_)},
      {"vnf_slrni3", params_of(&vnf_rni3_)},
      {"vnf_slrnv3", params_of(&vnf_rnv3_)},
      {"vnf_slruf1", params_of(&vnf_ruf1_)},
      {"vnf_slruf3", params_of(&vnf_ruf3_)},
      {"vnf_slrvtx", params_of(&vnf_rvtx_)},
      {"vnf_slwrite", params_of(&vnf_write_)},
      {"vnf_slwf1", params_of(&vnf_wf1_), {3}},
      {"vnf_slwifl", params_of(&vnf_wr_ifl_)},
      {"vnf_slwnf3", params_of(&vnf_wnv3_), {4}},
      {"vnf_slwng3", params_of(&vnf_wng3_), {4}},
      {"vnf_slwni3", params_of(&vnf_wni3_), {4}},
      {"vnf_slwvtx", params_of(&vnf_wvtx_), {4, 5}},
      {"vnf_slwstr", params_of(&vnf_wnv3_), {4}},
      {"vnf_slsetdir", params_of(&vnf_setdir_)},
      {"vnf_slprecision", params_of(&vnf_precision_)},
      {"vnf_slcopy", params_of(&vnf_copy_)},
      {"vnf_slgethdr", params_of(&vnf_gethdr_)},
      {"p2d_sl", params_of(&p2d_)},
      {"zunda_sl", params_of(&zunda_)},
      {"unfold_slregrid", params_of(&unfold_regrid_)},
      {"sl_foil_stopping", params_of(&foil_stopping_)},
      {"sl_put2uniform", params_of(&put2uniform_)},
      {"slcharg_eq", params_of(&charg_eq_)},
  };
  const std::map<std::string, std::vector<Row>> tables = all_tables();
  for (const SlotWorker& w : workers) {
    SCOPED_TRACE(w.entry);
    const auto t = tables.find(w.entry);
    ASSERT_NE(t, tables.end());
    for (const Row& r : t->second)
      for (int slot = r.first; slot <= r.last; ++slot) {
        const auto i = static_cast<size_t>(slot);
        if (i >= w.params.size()) {
          EXPECT_EQ(r.type + " " + r.dir, "LONG in") << "slot " << slot << " after the worker's";
          continue;
        }
        const Param& p = w.params[i];
        EXPECT_EQ(r.type.substr(0, p.type.size()), p.type) << "slot " << slot;
        if (w.lowered.count(slot) != 0) {
          EXPECT_EQ(r.dir, "in/out") << "slot " << slot << " is lowered to 512";
        } else if (p.read_only) {
          EXPECT_EQ(r.dir, "in") << "slot " << slot << " is only read";
        }
      }
  }
}

}  // namespace
