// drusk_attribs: the geometry module's persistent attribute and entity
// classes, for C++ hosts that link the module, libdrusk_lnx (or the older
// libdrusk), and its modeller layer, libacis_layer.
//
// The module does not carry the modeller: it links libacis_layer.so, found
// by that name beside the module (its RUNPATH is $ORIGIN), and a host links
// the same library, so the host and the module share one modeller: one
// restore table (a class the host registers with a restore_def gets a type
// code of its own, colliding with none of the module's), one save or
// restore in progress and one allocator.  A host includes this header and
// "platform/acis/acis.h" for the modeller's routines; the headers it needs
// are installed under include/ by
//   cmake --install <build> --component drusk --prefix <dir>
// (the modules and libacis_layer.so under lib/), and are in the build tree
// under <build>/include_roots/drusk_host.  Then, for example (one line):
//   c++ -std=c++20 -I<dir>/include host.cpp -o host
//       -L<dir>/lib -ldrusk_lnx -lacis_layer -Wl,-rpath,<dir>/lib
// Without the rpath it runs with <dir>/lib on its library path
// (LD_LIBRARY_PATH).  A host of the older module links libdrusk.so and the
// libacis_layer.so delivered beside it (-L<their folder> -ldrusk
// -lacis_layer) and compiles with -DTIVLO_ACIS_OLDER=1 (see drusk.h).
//
//   class        base         save identifier  level  own data
//   ATTRIB_KVQ   ATTRIB       "kvq"            2      none
//   ATTRIB_NAME  ATTRIB_KVQ   "name"           3      a name and an option text
//   ATTRIB_XJR   ATTRIB       "xjr"            2      none
//   ENTITY_XJR   ENTITY       "xjr"            1      none
//
// The module registers the four with the modeller's restore table when it
// is loaded (and withdraws them when it is unloaded), so save files holding
// them restore with their data; they travel with their owners through
// saves, copies, splits and merges.  An entity's name and option live in
// its ATTRIB_NAME; the four free functions at the end set and read them.
//
// Save records (the modeller joins the identifiers with "-"):
//   ATTRIB_KVQ   -<n> kvq-attrib <owner> #
//   ATTRIB_NAME  -<n> name-kvq-attrib <owner> @<len> <name> @<len> <option> #
//   ATTRIB_XJR   -<n> xjr-attrib <owner> #
//   ENTITY_XJR   -<n> xjr #
// A none text is written "@-1 " and comes back as none.
//
// Nothing here reports an error: errors inside the modeller's framework are
// the modeller's.  Single-threaded, as the modeller is.
#ifndef DRUSK_ATTRIBS_H
#define DRUSK_ATTRIBS_H

#ifndef __cplusplus
#error "drusk_attribs.h declares C++ classes; C programs use drusk.h"
#endif

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/acis/entity.h"
#include "tivlo_export.h"

// ---- the classes' process-wide items ------------------------------------------
// Type codes, assigned by the modeller when the module is loaded.
extern TIVLO_EXPORT int ATTRIB_KVQ_TYPE;
extern TIVLO_EXPORT int ATTRIB_NAME_TYPE;
extern TIVLO_EXPORT int ATTRIB_XJR_TYPE;
extern TIVLO_EXPORT int ENTITY_XJR_TYPE;
// Heads of the lists in which classes derived from each register.
extern TIVLO_EXPORT acis::subclass_list ATTRIB_KVQ_subclasses;
extern TIVLO_EXPORT acis::subclass_list ATTRIB_NAME_subclasses;
extern TIVLO_EXPORT acis::subclass_list ATTRIB_XJR_subclasses;
extern TIVLO_EXPORT acis::subclass_list ENTITY_XJR_subclasses;
// Methods added to each class by name (add_method, call_method).
extern TIVLO_EXPORT acis::METHOD_TABLE ATTRIB_KVQ_METHODS;
extern TIVLO_EXPORT acis::METHOD_TABLE ATTRIB_NAME_METHODS;
extern TIVLO_EXPORT acis::METHOD_TABLE ATTRIB_XJR_METHODS;
extern TIVLO_EXPORT acis::METHOD_TABLE ENTITY_XJR_METHODS;

// Restore routines, called by the modeller's restore for a record of the
// class: a new detached object (from the modeller's allocator) whose data
// is read from the record.
TIVLO_EXPORT acis::ENTITY* ATTRIB_KVQ_restore_data();
TIVLO_EXPORT acis::ENTITY* ATTRIB_NAME_restore_data();
TIVLO_EXPORT acis::ENTITY* ATTRIB_XJR_restore_data();
TIVLO_EXPORT acis::ENTITY* ENTITY_XJR_restore_data();

// Type tests: true when e is given and its identity at the class's own
// level is the class's type code.  An ATTRIB_NAME is also an ATTRIB_KVQ;
// an ATTRIB_KVQ is not an ATTRIB_NAME; none is none of them.
TIVLO_EXPORT bool is_ATTRIB_KVQ(const acis::ENTITY* e);
TIVLO_EXPORT bool is_ATTRIB_NAME(const acis::ENTITY* e);
TIVLO_EXPORT bool is_ATTRIB_XJR(const acis::ENTITY* e);
TIVLO_EXPORT bool is_ENTITY_XJR(const acis::ENTITY* e);

// Empty routines a host references to force each class into its link.
TIVLO_API void ATTRIB_KVQ_FORCE_LINK(void);
TIVLO_API void ATTRIB_NAME_FORCE_LINK(void);
TIVLO_API void ATTRIB_XJR_FORCE_LINK(void);
TIVLO_API void ENTITY_XJR_FORCE_LINK(void);

namespace drusk {

// What tells one persistent class from its siblings.
struct persistent_facts {
  const char* save_id;          // its identifier in save records; also its type name
  int level;                    // its level in the class tree (ENTITY's children: 1)
  const char* alloc_name;       // the allocator tag of the objects it makes
  int* type_code;               // assigned by its restore_def when the module loads
  acis::METHOD_TABLE* methods;  // the methods added to it by name
};

// The operations every persistent class of the module does alike, once.  A
// class derives from persistent_class<itself, its parent, its facts> and
// declares only what it adds or does differently; each operation passes to
// the parent the way the modeller's framework asks (platform/acis/entity.h).
//
// The non-virtual members (save_common, restore_common, copy_common,
// fix_common, fixup_copy) are reached through the class itself, so a class
// that hides one with its own (calling this one first) is the one that runs
// from save, copy_data, fix_pointers and the restore routine.
template <class Self, class Parent, const persistent_facts& Facts>
class persistent_class : public Parent {
 public:
  using Parent::Parent;

  // Stores fn for id in the class's method table (replacing an earlier one).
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

// Each class's identifier, level, allocator tag, type code and method table.
inline constexpr drusk::persistent_facts ATTRIB_KVQ_facts{"kvq", 2, "attrib_kvq", &ATTRIB_KVQ_TYPE,
                                                          &ATTRIB_KVQ_METHODS};
inline constexpr drusk::persistent_facts ATTRIB_NAME_facts{"name", 3, "attrib_name",
                                                           &ATTRIB_NAME_TYPE, &ATTRIB_NAME_METHODS};
inline constexpr drusk::persistent_facts ATTRIB_XJR_facts{"xjr", 2, "attrib_xjr", &ATTRIB_XJR_TYPE,
                                                          &ATTRIB_XJR_METHODS};
inline constexpr drusk::persistent_facts ENTITY_XJR_facts{"xjr", 1, "entity_xjr", &ENTITY_XJR_TYPE,
                                                          &ENTITY_XJR_METHODS};

// ---- the classes ----------------------------------------------------------------
// Each is exported whole: its constructors, destructor, own members, vtable
// and type information come from the module, so an object a host makes
// behaves as one the module restores.  Allocate them with new (the
// modeller's allocator); they are deleted by their owner or by lose().

// An attribute without data of its own, the parent of ATTRIB_NAME.
class TIVLO_EXPORT ATTRIB_KVQ
    : public drusk::persistent_class<ATTRIB_KVQ, acis::ATTRIB, ATTRIB_KVQ_facts> {
 public:
  // Attaches to owner at the end of its attributes (none: detached).
  explicit ATTRIB_KVQ(acis::ENTITY* owner = nullptr);
  ~ATTRIB_KVQ() override;
};

// An entity's name and option texts.
class TIVLO_EXPORT ATTRIB_NAME
    : public drusk::persistent_class<ATTRIB_NAME, ATTRIB_KVQ, ATTRIB_NAME_facts> {
 public:
  // Attaches to owner (none: detached) with copies of both texts (none
  // stays none).
  ATTRIB_NAME(acis::ENTITY* owner = nullptr, const char* name = nullptr,
              const char* option = nullptr);
  // The texts are shared with the roll-back copies and released with the
  // last holder.
  ~ATTRIB_NAME() override;

  // Record a roll-back copy (when attached), then keep a copy of text (none:
  // none).
  void set_name(const char* text);
  void set_option(const char* text);
  // The texts, or null for none; valid until the text is next set.
  const char* name() const { return name_data ? name_data->c_str() : nullptr; }
  const char* option() const { return option_data ? option_data->c_str() : nullptr; }

  // Shares both texts with the copy.
  acis::ENTITY* make_copy() const override;
  // The parent's lines, then "name_data" and "option_data".
  void debug_ent(FILE* fp) const override;
  bool is_deepcopyable() const override { return false; }
  // Its index in the debug list "name" (made and registered only when add).
  int lookup(bool add) const override;
  // The entity split off the owner gets a name attribute with copies of both texts.
  void split_owner(acis::ENTITY* new_entity) override;
  // When the owner is deleted into other and other has no name attribute,
  // this one moves to other; otherwise nothing happens.
  void merge_owner(acis::ENTITY* other, bool delete_owner) override;

  // The shared steps, then the two texts (name, then option).
  void save_common() const;
  void restore_common();
  void copy_common(acis::ENTITY_LIST& list, const ATTRIB_NAME* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason);

 private:
  std::shared_ptr<const std::string> name_data;
  std::shared_ptr<const std::string> option_data;
};

// An attribute without data of its own.
class TIVLO_EXPORT ATTRIB_XJR
    : public drusk::persistent_class<ATTRIB_XJR, acis::ATTRIB, ATTRIB_XJR_facts> {
 public:
  explicit ATTRIB_XJR(acis::ENTITY* owner = nullptr);
  ~ATTRIB_XJR() override;
};

// An entity without data of its own (debug list "xjr").
class TIVLO_EXPORT ENTITY_XJR
    : public drusk::persistent_class<ENTITY_XJR, acis::ENTITY, ENTITY_XJR_facts> {
 public:
  ENTITY_XJR();
  ~ENTITY_XJR() override;
  int lookup(bool add) const override;
};

// ---- an entity's name and option ----------------------------------------------
// set_name(entity, text), set_option(entity, text): entity's name attribute
// (the first ATTRIB_NAME among its attributes), when it has one, records a
// roll-back copy and keeps a copy of text (none: none) as its name (option);
// otherwise a new ATTRIB_NAME is attached with that text and an empty ("",
// not none) option (name).  A null entity is left alone.
TIVLO_EXPORT void set_name(acis::ENTITY* entity, const char* text);
TIVLO_EXPORT void set_option(acis::ENTITY* entity, const char* text);
// get_name(entity), get_option(entity): the name (option) text of entity's
// name attribute; null when the entity (or the text) is none or it has no
// name attribute.  Valid until the text is next set or the attribute goes.
TIVLO_EXPORT const char* get_name(const acis::ENTITY* entity);
TIVLO_EXPORT const char* get_option(const acis::ENTITY* entity);

#endif
