// Save files: writing and restoring entity lists.
//
// Layout (text):
//   drusk save file 1
//   @<n> <product id> <units>
//   <top-level count> <record count>
//   -<record> <identifier chain> <data ...> #        one line per record
//   End-of-save
// A body's data: T and its transform (nine matrix elements by rows, the
// translation, the scale) or F, then its shape as kernel BREP text and the
// FNV-1a checksum of that text.
// Records 0 to top-level count - 1 are the listed entities in order; the
// attribute records follow.  An attribute names its owner as "$<record>
// <key>": the key -1 for the record's entity itself, else the part key of a
// body's face, edge, vertex and so on (its TopExp::MapShapes index * 8 + role).
#include <memory>
#include <string>
#include <vector>

#include "platform/acis/api.h"
#include "platform/acis/state.h"

namespace acis {

namespace {

constexpr const char* kMagic = "drusk save file 1";
constexpr const char* kEnd = "End-of-save";

// Sets the process-wide save or restore context for one call.
template <class Context>
struct ContextScope {
  Context*& slot;
  ContextScope(Context*& s, Context* c) : slot(s) { slot = c; }
  ~ContextScope() { slot = nullptr; }
};

// Deletes what a failed restore made: attributes first (they may hang on the
// other entities), then the rest.
struct RestoredEntities {
  std::vector<ENTITY*> items;
  bool committed = false;
  ~RestoredEntities() {
    if (committed) return;
    for (ENTITY*& e : items) {
      if (auto* a = dynamic_cast<ATTRIB*>(e)) {
        a->unhook();
        delete a;
        e = nullptr;
      }
    }
    for (ENTITY* e : items) delete e;
  }
};

int parse_count(const std::string& token, long long limit) {
  if (token.empty() || token.size() > 12) sys_error(kDamagedSave);
  long long v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') sys_error(kDamagedSave);
    v = v * 10 + (c - '0');
  }
  if (v > limit) sys_error(kDamagedSave);
  return static_cast<int>(v);
}

std::vector<std::string> split_chain(const std::string& chain) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dash = chain.find('-', start);
    out.push_back(chain.substr(start, dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  return out;
}

}  // namespace

outcome api_set_file_info(unsigned mask, const FileInfo& info) {
  FileInfo& kept = detail::modeller_state().file_info;
  if ((mask & kFileInfoProductId) != 0) kept.set_product_id(info.product_id().c_str());
  if ((mask & kFileInfoUnits) != 0) kept.set_units(info.units());
  return outcome();
}

outcome api_get_file_info(FileInfo& info) {
  info = detail::modeller_state().file_info;
  return outcome();
}

outcome api_save_entity_list(FILE* fp, bool text_mode, const ENTITY_LIST& list) {
  if (!text_mode) return outcome(kUnsupported);
  if (fp == nullptr) return outcome(kWriteFailed);
  return api_block([&] {
    detail::ModellerState& s = detail::modeller_state();
    detail::SaveContext ctx;
    for (int i = 0; i < list.count(); ++i) ctx.records.add(list[i]);
    const int ntop = ctx.records.count();
    for (int i = 0; i < ntop; ++i) {
      std::vector<ENTITY*> owners{ctx.records[i]};
      ctx.records[i]->collect_subentities(owners);
      for (ENTITY* o : owners) {
        if (o != ctx.records[i] && o->subentity_key() < 0) continue;  // not addressable
        for (ATTRIB* a = o->attrib(); a != nullptr; a = a->next()) ctx.records.add(a);
      }
    }
    ContextScope<detail::SaveContext> scope(s.save, &ctx);
    ctx.out += kMagic;
    ctx.out += '\n';
    write_string(s.file_info.product_id().c_str());
    write_real(s.file_info.units());
    ctx.out += '\n';
    ctx.out += std::to_string(ntop) + " " + std::to_string(ctx.records.count()) + "\n";
    for (int i = 0; i < ctx.records.count(); ++i) ctx.records[i]->save();
    ctx.out += kEnd;
    ctx.out += '\n';
    if (std::fwrite(ctx.out.data(), 1, ctx.out.size(), fp) != ctx.out.size() ||
        std::fflush(fp) != 0)
      sys_error(kWriteFailed);
  });
}

outcome api_restore_entity_list(FILE* fp, bool text_mode, ENTITY_LIST& list) {
  if (!text_mode) return outcome(kUnsupported);
  if (fp == nullptr) return outcome(kNullEntity);
  return api_block([&] {
    std::string text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) text.append(buf, n);
    if (text.compare(0, std::string(kMagic).size() + 1, std::string(kMagic) + "\n") != 0)
      sys_error(kNotSaveFile);

    detail::ModellerState& s = detail::modeller_state();
    detail::RestoreContext ctx;
    ctx.p = text.data() + std::string(kMagic).size() + 1;
    ctx.end = text.data() + text.size();
    ContextScope<detail::RestoreContext> scope(s.restore, &ctx);

    FileInfo info;
    const std::optional<std::string> product = read_string();
    info.set_product_id(product.value_or("").c_str());
    info.set_units(read_real());
    // Every record takes at least four bytes, which bounds the counts.
    const long long limit = static_cast<long long>(text.size() / 4);
    const int ntop = parse_count(ctx.next_token(), limit);
    const int nrec = parse_count(ctx.next_token(), limit);
    if (ntop > nrec) sys_error(kDamagedSave);

    RestoredEntities restored;
    restored.items.reserve(static_cast<std::size_t>(nrec));
    for (int r = 0; r < nrec; ++r) {
      if (ctx.next_token() != "-" + std::to_string(r)) sys_error(kDamagedSave);
      const std::vector<std::string> chain = split_chain(ctx.next_token());
      int depth = 0;
      const restore_def* def = find_restore_def(chain, depth);
      if (def == nullptr || def->function() == nullptr) sys_error(kDamagedSave);
      ENTITY* e = def->function()();
      restored.items.push_back(e);
      // Only attributes follow the listed entities.
      if (r >= ntop && dynamic_cast<ATTRIB*>(e) == nullptr) sys_error(kDamagedSave);
      if (depth < static_cast<int>(chain.size())) {
        ctx.skip_to_record_end();  // a class derived further than we know
      } else if (ctx.next_token() != "#") {
        sys_error(kDamagedSave);
      }
    }
    if (ctx.next_token() != kEnd) sys_error(kDamagedSave);
    for (ENTITY* e : restored.items) e->fix_pointers(restored.items, SCAN_RESTORE);

    // A listed entity belongs to the caller; an attribute with an owner
    // belongs to its owner and cannot be both.
    for (int i = 0; i < ntop; ++i) {
      auto* a = dynamic_cast<ATTRIB*>(restored.items[static_cast<std::size_t>(i)]);
      if (a != nullptr && a->entity() != nullptr) sys_error(kDamagedSave);
    }
    // Attributes left without an owner have nothing to describe.
    for (std::size_t i = static_cast<std::size_t>(ntop); i < restored.items.size(); ++i) {
      auto* a = dynamic_cast<ATTRIB*>(restored.items[i]);
      if (a != nullptr && a->entity() == nullptr) {
        delete a;
        restored.items[i] = nullptr;
      }
    }
    // The caller's list changes only once it holds them all, so that a
    // failed allocation leaves the restored entities to be deleted here.
    ENTITY_LIST merged = list;
    for (int i = 0; i < ntop; ++i) merged.add(restored.items[static_cast<std::size_t>(i)]);
    s.file_info = info;
    restored.committed = true;
    list = std::move(merged);
  });
}

}  // namespace acis
