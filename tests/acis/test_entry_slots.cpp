// The geometry module's IDL entry points have their argv slot tables in
// drusk.h, and the tables agree with the counts the entries expect and with
// their workers' arguments.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "drusk.h"
#include "slot_tables.h"

namespace {

struct Entry {
  const char* name;
  int count;  // -1: any
};

constexpr Entry kEntries[] = {
#define ENTRY(name, count, ...) {#name, count},
#include "lib/acis/entry_points.def"
#undef ENTRY
};

slot_tables::Tables drusk_tables() {
  return slot_tables::read(
      std::string(TIVLO_INCLUDE_DIR) + "/drusk.h",
      std::regex(R"(^(?:TIVLO_API|DRUSK_WORKER) int ([a-z0-9_]+)\(int argc, void\* argv\[\]\);)"));
}

// Slots 0 up to the expected count, in order; an entry that takes any
// count has a table only for the slots it reads, or none.
TEST(EntrySlots, TablesMatchTheExpectedCounts) {
  const slot_tables::Tables tables = drusk_tables();
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.name);
    const auto t = tables.find(e.name);
    if (t == tables.end()) {
      EXPECT_EQ(e.count, -1) << "no slot table";
      continue;
    }
    int next = 0;
    for (const slot_tables::Row& r : t->second) {
      EXPECT_EQ(r.first, next);
      EXPECT_LE(r.first, r.last);
      next = r.last + 1;
    }
    if (e.count >= 0) {
      EXPECT_EQ(next, e.count);
    }
  }
}

TEST(EntrySlots, TablesMatchTheWorkerArguments) {
  struct Worker {
    const char* entry;
    std::vector<slot_tables::Param> params;
  };
  const Worker workers[] = {
      {"acis_2_qem", slot_tables::params_of(&f_acis_2_qem_)},
      {"acis_cylinder", slot_tables::params_of(&f_acis_cylinder_)},
      {"acis_sphere", slot_tables::params_of(&f_acis_sphere_)},
      {"acis_poly", slot_tables::params_of(&f_acis_poly_)},
      {"acis_box", slot_tables::params_of(&f_acis_box_)},
      {"acis_slice", slot_tables::params_of(&f_acis_slice_)},
  };
  const slot_tables::Tables tables = drusk_tables();
  for (const Worker& w : workers) {
    SCOPED_TRACE(w.entry);
    const auto t = tables.find(w.entry);
    ASSERT_NE(t, tables.end());
    for (const slot_tables::Row& r : t->second)
      for (int slot = r.first; slot <= r.last; ++slot) {
        ASSERT_LT(static_cast<size_t>(slot), w.params.size());
        const slot_tables::Param& p = w.params[static_cast<size_t>(slot)];
        EXPECT_EQ(r.type.substr(0, p.type.size()), p.type) << "slot " << slot;
        if (p.read_only) {
          EXPECT_EQ(r.dir, "in") << "slot " << slot;
        }
      }
  }
}

}  // namespace
