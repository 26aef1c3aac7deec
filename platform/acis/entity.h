// The modeller's persistent object framework: entities and attributes with
// type codes by level, the restore table that finds a class by the
// identifier chain of a save record, method tables, debug lists, the
// allocator, entity lists, and the readers and writers that a class's
// save_common and restore_common use.  Topology (BODY and its parts) builds
// on it in topology.h; save files are read and written by api.h.
//
// How a class joins the framework (see the module's attribute classes):
//   - a restore_def, built by a static initialiser, with its save
//     identifier, the address of its type code (filled in here), its restore
//     routine, the parent's subclass list and its own subclass list;
//   - identity(level) answering its own type code at level 0 and at its own
//     level, -1 above it, and the parent's answer below it;
//   - save_common: write_id_level(own id, own level), then the parent's
//     save_common, then its own data; restore_common: the parent's, then its
//     own data, read back in the same order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tivlo_export.h"

namespace acis {

class ENTITY;
class ATTRIB;
class ENTITY_LIST;
class pointer_map;  // reserved for deep copies; always passed as null

enum SCAN_TYPE { SCAN_COPY, SCAN_DELETE, SCAN_DISTRIBUTE, SCAN_RESTORE };

// ---- allocator -------------------------------------------------------------
// Every entity lives in memory from here.  The tag names the source that
// allocated it (for example "attrib_name"); live_bytes lets tests see leaks.
struct alloc_tag {
  const char* name;
};
TIVLO_EXPORT void* acis_allocate(std::size_t size, const char* tag);
TIVLO_EXPORT void acis_discard(void* p, std::size_t size);
TIVLO_EXPORT std::size_t acis_live_bytes();

// ---- restore table ---------------------------------------------------------
class restore_def;
// Head of the list in which a class's derived classes register.  Constant-
// initialised, so registrations from static initialisers in any order work.
struct subclass_list {
  restore_def* head = nullptr;
};
using restore_fn = ENTITY* (*)();

class TIVLO_EXPORT restore_def {
 public:
  // Assigns *type_code a fresh code and links this record into parent.
  restore_def(subclass_list& parent, const char* id, int* type_code, restore_fn fn,
              subclass_list& own);
  ~restore_def();  // unlinks from parent
  restore_def(const restore_def&) = delete;
  restore_def& operator=(const restore_def&) = delete;
  const char* id() const { return id_; }
  int type_code() const { return *type_code_; }
  restore_fn function() const { return fn_; }
  subclass_list& subclasses() const { return *own_; }
  restore_def* next() const { return next_; }

 private:
  const char* id_;
  int* type_code_;
  restore_fn fn_;
  subclass_list* parent_;
  subclass_list* own_;
  restore_def* next_ = nullptr;
};

// Finds the deepest registered class for an identifier chain given most
// derived first ("name", "kvq", "attrib"); `depth` receives how many of the
// chain's identifiers it matched (0: none, result null).
TIVLO_EXPORT const restore_def* find_restore_def(std::span<const std::string> chain, int& depth);

inline constexpr int ENTITY_TYPE = 1;
extern TIVLO_EXPORT subclass_list ENTITY_subclasses;
extern TIVLO_EXPORT subclass_list ATTRIB_subclasses;
extern TIVLO_EXPORT int ATTRIB_TYPE;

// ---- run-time methods ------------------------------------------------------
// Its destructor is the layer's, so its vtable and type information are the
// layer's alone (not copied into every library that uses them).
class TIVLO_EXPORT METHOD_ARGS {
 public:
  virtual ~METHOD_ARGS();
  virtual const char* type_name() const = 0;
};

// A method's name and the type name of the arguments it expects.
class TIVLO_EXPORT METHOD_ID {
 public:
  METHOD_ID(const char* name, const char* arg_type) : name_(name), arg_type_(arg_type) {}
  const std::string& name() const { return name_; }
  const std::string& arg_type() const { return arg_type_; }
  bool operator==(const METHOD_ID&) const = default;

 private:
  std::string name_;
  std::string arg_type_;
};

using METHOD_FN = int (*)(ENTITY* self, const METHOD_ARGS& args);

class TIVLO_EXPORT METHOD_TABLE {
 public:
  void add(const METHOD_ID& id, METHOD_FN fn);  // replaces an earlier entry
  METHOD_FN find(const METHOD_ID& id) const;    // null when none

 private:
  std::vector<std::pair<METHOD_ID, METHOD_FN>> entries_;
};

// The call_method rule of every class: 0 when the arguments' type name is
// not the one id expects, else the table's function, else the parent's.
// ---- debug lists -----------------------------------------------------------
// Numbers the entities of one kind for debug listings, in order of lookup.
class TIVLO_EXPORT DEBUG_LIST {
 public:
  explicit DEBUG_LIST(const char* label) : label_(label) {}
  const std::string& label() const { return label_; }
  int count() const { return static_cast<int>(entries_.size()); }
  // Index of e, appending it when add is true; -1 when absent and not added.
  int lookup(const ENTITY* e, bool add);

 private:
  std::string label_;
  std::vector<const ENTITY*> entries_;
};
// The debug map: one list per type code.
TIVLO_EXPORT DEBUG_LIST* find_debug_list(int type_code);
// The lookup rule of ENTITY::lookup: the list of type_code, created under
// label and registered only when add is true.
TIVLO_EXPORT int debug_lookup(const ENTITY* e, int type_code, const char* label, bool add);
TIVLO_EXPORT void clear_debug_lists();
// One debug line: the label padded to 20 columns, then the text ("(none)"
// for a null text).
TIVLO_EXPORT void debug_string(const char* label, const char* text, FILE* fp);

// ---- entities --------------------------------------------------------------
class TIVLO_EXPORT ENTITY {
 public:
  ENTITY() = default;
  virtual ~ENTITY();  // loses every attribute still attached
  ENTITY(const ENTITY&) = delete;

  // Roll-back copy: the entity's own data, tied to no other entity.
  virtual ENTITY* make_copy() const;
  virtual int identity(int level = 0) const;
  virtual const char* type_name() const { return "entity"; }
  virtual int size() const { return static_cast<int>(sizeof(ENTITY)); }
  virtual void debug_ent(FILE* fp) const;
  // Writes one save record: save_begin, save_common, save_end.
  virtual void save() const;
  virtual void copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, bool dpcpy_skip) const;
  virtual bool is_deepcopyable() const { return true; }
  // A copy without links; references to other entities are kept as their
  // index in list and mended by fix_pointers.
  virtual ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                            SCAN_TYPE reason) const;
  virtual void fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason);
  virtual int call_method(const METHOD_ID& id, const METHOD_ARGS& args);
  // Deletes the entity (and with it its attributes).
  virtual void lose();
  virtual int lookup(bool add) const;

  // Sub-entity addressing for save files and copies: a sub-entity of a body
  // names the body and a key; others are their own top entity.
  virtual ENTITY* top_entity() { return this; }
  virtual int subentity_key() const { return -1; }
  virtual ENTITY* subentity(int /*key*/) { return nullptr; }
  // Entities whose attributes are saved and copied with this one.
  virtual void collect_subentities(std::vector<ENTITY*>& /*out*/) const {}

  // Records a roll-back copy once per open error block (no-op outside).
  void backup();
  ATTRIB* attrib() const { return attrib_; }

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, alloc_tag tag);
  static void operator delete(void* p, std::size_t size);
  static void operator delete(void* p, alloc_tag tag);

 protected:
  // "ENTITY assignment": copies nothing that ties an entity to others.
  ENTITY& operator=(const ENTITY&) { return *this; }
  void save_begin() const;
  void save_end() const;
  void save_common() const {}
  void restore_common() {}
  void copy_common(ENTITY_LIST&, const ENTITY*, pointer_map*, bool, SCAN_TYPE) {}
  void fix_common(std::span<ENTITY* const>, SCAN_TYPE) {}
  void fixup_copy(ENTITY*) const {}

 private:
  friend class ATTRIB;
  ATTRIB* attrib_ = nullptr;
};

class TIVLO_EXPORT ATTRIB : public ENTITY {
 public:
  // Attaches the new attribute at the end of owner's chain (none: detached).
  explicit ATTRIB(ENTITY* owner = nullptr);
  ~ATTRIB() override;  // unhooks from the owner

  ENTITY* entity() const { return owner_; }
  ATTRIB* next() const { return next_; }
  ATTRIB* previous() const { return prev_; }
  void unhook();
  void move(ENTITY* new_owner);  // unhook, then attach to new_owner

  // The owner was split: new_entity is the piece split off.  Default: none.
  virtual void split_owner(ENTITY* /*new_entity*/) {}
  // The owner is merged into other.  Default: nothing.
  virtual void merge_owner(ENTITY* /*other*/, bool /*delete_owner*/) {}

  ENTITY* make_copy() const override;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "attrib"; }
  int size() const override { return static_cast<int>(sizeof(ATTRIB)); }
  void debug_ent(FILE* fp) const override;
  void save() const override;
  ENTITY* copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                    SCAN_TYPE reason) const override;
  void fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) override;
  void lose() override;

  static ENTITY* restore_data();

 protected:
  void save_common() const;  // "attrib", then the owner reference
  void restore_common();
  void copy_common(ENTITY_LIST& list, const ATTRIB* from, pointer_map* pm, bool dpcpy_skip,
                   SCAN_TYPE reason);
  // Attaches to the owner recorded by restore_common or copy_common.
  void fix_common(std::span<ENTITY* const> array, SCAN_TYPE reason);
  void fixup_copy(ATTRIB*) const {}

 private:
  void attach(ENTITY* owner);
  ENTITY* owner_ = nullptr;
  ATTRIB* next_ = nullptr;
  ATTRIB* prev_ = nullptr;
  int pending_owner_ = -1;  // index into the fix-up array, -1 none
  int pending_key_ = -1;    // sub-entity key of that owner, -1 the owner itself
};

// First attribute of owner whose types at levels 2 to 5 match (-1: any).
TIVLO_EXPORT ATTRIB* find_attrib(const ENTITY* owner, int type2 = -1, int type3 = -1,
                                 int type4 = -1, int type5 = -1);

// ---- entity lists ----------------------------------------------------------
// Ordered set of entity pointers; adding an entity twice keeps it once.  The
// list never owns or deletes its entities.
class TIVLO_EXPORT ENTITY_LIST {
 public:
  int add(ENTITY* e);  // its index; -1 for null
  int lookup(const ENTITY* e) const;
  int count() const { return static_cast<int>(items_.size()); }
  int iteration_count() const { return count(); }
  ENTITY* operator[](int i) const {
    return i >= 0 && i < count() ? items_[static_cast<std::size_t>(i)] : nullptr;
  }
  void clear();
  void init() { cursor_ = 0; }
  ENTITY* next() { return (*this)[cursor_++]; }

 private:
  std::vector<ENTITY*> items_;
  std::unordered_map<const ENTITY*, int> index_;
  int cursor_ = 0;
};

// ---- save and restore primitives -------------------------------------------
// Used by save_common and restore_common while api_save_entity_list or
// api_restore_entity_list runs.  Texts are written "@<length> <bytes>", so
// any byte survives; none is "@-1 ".  A reader meeting the wrong token, the
// end of the file or a damaged length raises the damaged-save error.
TIVLO_EXPORT void write_id_level(const char* id, int level);
TIVLO_EXPORT void write_int(long long v);
TIVLO_EXPORT void write_real(double v);
TIVLO_EXPORT void write_logical(bool v);
TIVLO_EXPORT void write_string(const char* text);  // null: none
TIVLO_EXPORT void write_ptr(const ENTITY* e);      // "$<record>" of a saved entity, "$-1" for none
// Owner reference of an attribute: its top entity's record and the key.
TIVLO_EXPORT void write_owner_ref(ENTITY* e);
TIVLO_EXPORT long long read_int();
TIVLO_EXPORT double read_real();
TIVLO_EXPORT bool read_logical();
TIVLO_EXPORT std::optional<std::string> read_string();
TIVLO_EXPORT int read_ptr();  // record index, -1 none
TIVLO_EXPORT std::pair<int, int> read_owner_ref();

template <class Parent>
int dispatch_method(ENTITY* self, const METHOD_TABLE& table, const METHOD_ID& id,
                    const METHOD_ARGS& args) {
  if (id.arg_type() != args.type_name()) return 0;
  if (METHOD_FN fn = table.find(id)) return fn(self, args);
  return static_cast<Parent*>(self)->Parent::call_method(id, args);
}

}  // namespace acis
