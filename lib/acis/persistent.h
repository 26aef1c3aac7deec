// The overrides every persistent class of the module writes alike, once.
// A class derives from persistent_class<itself, its parent, its facts> and
// declares only what it adds or does differently; the template passes each
// operation to the parent the way the modeller's framework asks (see
// acis/entity.h) and takes the class's identifier, level, type code,
// method table and allocator tag from its facts.
//
// The non-virtual members (save_common, restore_common, copy_common,
// fix_common, fixup_copy) are reached through the class itself, so a class
// that hides one with its own (calling this one first) is the one that runs
// from save, copy_data, fix_pointers and the restore routine.
#pragma once

#include <cstdio>
#include <memory>
#include <span>

#include "platform/acis/entity.h"

namespace drusk {

// What tells one persistent class from its siblings.
struct persistent_facts {
  const char* save_id;          // its identifier in save records; also its type name
  int level;                    // its level in the class tree (ENTITY's children: 1)
  const char* alloc_name;       // the allocator tag of the objects it makes
  int* type_code;               // assigned by its restore_def when the library loads
  acis::METHOD_TABLE* methods;  // the methods added to it by name
};

template <class Self, class Parent, const persistent_facts& Facts>
class persistent_class : public Parent {
 public:
  using Parent::Parent;

  static void add_method(const acis::METHOD_ID& id, acis::METHOD_FN fn) {
    Facts.methods->add(id, fn);
  }

  // A detached object whose data is read from the save record being restored.
  static acis::ENTITY* restore_record() {
    std::unique_ptr<Self> e(new (acis::alloc_tag{Facts.alloc_name}) Self());
    e->restore_common();
    return e.release();
  }

  // The roll-back copy: the entity part (which copies nothing that ties it
  // to other entities), then fixup_copy.
  acis::ENTITY* make_copy() const override {
    auto* copy = new (acis::alloc_tag{Facts.alloc_name}) Self();
    copy->acis::ENTITY::operator=(*this);
    self().fixup_copy(copy);
    return copy;
  }

  // Own code at level 0 and at the own level, -1 above it, the parent's
  // answer below it and (one level up) for negative levels.
  int identity(int level = 0) const override {
    if (level == 0) return *Facts.type_code;
    if (level < 0) return Parent::identity(level + 1);
    if (level > Facts.level) return -1;
    if (level == Facts.level) return *Facts.type_code;
    return Parent::identity(level);
  }

  const char* type_name() const override { return Facts.save_id; }
  int size() const override { return static_cast<int>(sizeof(Self)); }
  void debug_ent(FILE* fp) const override { Parent::debug_ent(fp); }

  void save() const override {
    this->save_begin();
    self().save_common();
    this->save_end();
  }

  void copy_scan(acis::ENTITY_LIST& list, acis::SCAN_TYPE reason, bool dpcpy_skip) const override {
    Parent::copy_scan(list, reason, dpcpy_skip);
  }
  bool is_deepcopyable() const override { return Parent::is_deepcopyable(); }

  acis::ENTITY* copy_data(acis::ENTITY_LIST& list, acis::pointer_map* pm, bool dpcpy_skip,
                          acis::SCAN_TYPE reason) const override {
    auto* copy = new (acis::alloc_tag{Facts.alloc_name}) Self();
    copy->copy_common(list, &self(), pm, dpcpy_skip, reason);
    return copy;
  }

  void fix_pointers(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason) override {
    self().fix_common(array, reason);
  }

  int call_method(const acis::METHOD_ID& id, const acis::METHOD_ARGS& args) override {
    return acis::dispatch_method<Parent>(this, *Facts.methods, id, args);
  }

  void lose() override { Parent::lose(); }

  // Identifier and level first: the record names its levels most derived first.
  void save_common() const {
    acis::write_id_level(Facts.save_id, Facts.level);
    Parent::save_common();
  }
  void restore_common() { Parent::restore_common(); }
  void copy_common(acis::ENTITY_LIST& list, const Self* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason) {
    Parent::copy_common(list, from, pm, dpcpy_skip, reason);
  }
  void fix_common(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason) {
    Parent::fix_common(array, reason);
  }
  void fixup_copy(Self* copy) const { Parent::fixup_copy(copy); }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace drusk
