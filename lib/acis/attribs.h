// The module's persistent classes: the attributes ATTRIB_KVQ (save
// identifier "kvq", level 2), ATTRIB_NAME ("name", level 3, under
// ATTRIB_KVQ; an entity's name and option texts), ATTRIB_XJR ("xjr", level 2)
// and the entity ENTITY_XJR ("xjr", level 1).  They register with the
// modeller's restore table when the library loads, so save files holding
// them restore with their data, and travel with their owners through saves,
// copies, splits and merges.
#pragma once

#include <memory>
#include <string>

#include "platform/acis/entity.h"
#include "tivlo_export.h"

extern int ATTRIB_KVQ_TYPE;
extern int ATTRIB_NAME_TYPE;
extern int ATTRIB_XJR_TYPE;
extern int ENTITY_XJR_TYPE;
extern acis::subclass_list ATTRIB_KVQ_subclasses;
extern acis::subclass_list ATTRIB_NAME_subclasses;
extern acis::subclass_list ATTRIB_XJR_subclasses;
extern acis::subclass_list ENTITY_XJR_subclasses;
extern acis::METHOD_TABLE ATTRIB_KVQ_METHODS;
extern acis::METHOD_TABLE ATTRIB_NAME_METHODS;
extern acis::METHOD_TABLE ATTRIB_XJR_METHODS;
extern acis::METHOD_TABLE ENTITY_XJR_METHODS;

acis::ENTITY* ATTRIB_KVQ_restore_data();
acis::ENTITY* ATTRIB_NAME_restore_data();
acis::ENTITY* ATTRIB_XJR_restore_data();
acis::ENTITY* ENTITY_XJR_restore_data();

// Type tests: entity given and identity(own level) equal to the class's code.
bool is_ATTRIB_KVQ(const acis::ENTITY* e);
bool is_ATTRIB_NAME(const acis::ENTITY* e);
bool is_ATTRIB_XJR(const acis::ENTITY* e);
bool is_ENTITY_XJR(const acis::ENTITY* e);

class ATTRIB_KVQ : public acis::ATTRIB {
 public:
  explicit ATTRIB_KVQ(acis::ENTITY* owner = nullptr) : ATTRIB(owner) {}
  static void add_method(const acis::METHOD_ID& id, acis::METHOD_FN fn);

  acis::ENTITY* make_copy() const override;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "kvq"; }
  int size() const override { return static_cast<int>(sizeof(ATTRIB_KVQ)); }
  void debug_ent(FILE* fp) const override;
  void save() const override;
  void copy_scan(acis::ENTITY_LIST& list, acis::SCAN_TYPE reason, bool dpcpy_skip) const override;
  bool is_deepcopyable() const override { return ATTRIB::is_deepcopyable(); }
  acis::ENTITY* copy_data(acis::ENTITY_LIST& list, acis::pointer_map* pm, bool dpcpy_skip,
                          acis::SCAN_TYPE reason) const override;
  void fix_pointers(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason) override;
  int call_method(const acis::METHOD_ID& id, const acis::METHOD_ARGS& args) override;
  void lose() override { ATTRIB::lose(); }

  void save_common() const;
  void restore_common();
  void copy_common(acis::ENTITY_LIST& list, const ATTRIB_KVQ* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason);
  void fix_common(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason);
  void fixup_copy(ATTRIB_KVQ* copy) const;
};

class ATTRIB_NAME : public ATTRIB_KVQ {
 public:
  // Attaches to owner (none: detached) with copies of both texts (none stays none).
  ATTRIB_NAME(acis::ENTITY* owner = nullptr, const char* name = nullptr,
              const char* option = nullptr);
  static void add_method(const acis::METHOD_ID& id, acis::METHOD_FN fn);

  // Record a roll-back copy, then keep a copy of text (none: none).
  void set_name(const char* text);
  void set_option(const char* text);
  const char* name() const { return name_data ? name_data->c_str() : nullptr; }
  const char* option() const { return option_data ? option_data->c_str() : nullptr; }

  acis::ENTITY* make_copy() const override;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "name"; }
  int size() const override { return static_cast<int>(sizeof(ATTRIB_NAME)); }
  void debug_ent(FILE* fp) const override;
  void save() const override;
  void copy_scan(acis::ENTITY_LIST& list, acis::SCAN_TYPE reason, bool dpcpy_skip) const override;
  bool is_deepcopyable() const override { return false; }
  acis::ENTITY* copy_data(acis::ENTITY_LIST& list, acis::pointer_map* pm, bool dpcpy_skip,
                          acis::SCAN_TYPE reason) const override;
  void fix_pointers(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason) override;
  int call_method(const acis::METHOD_ID& id, const acis::METHOD_ARGS& args) override;
  void lose() override { ATTRIB_KVQ::lose(); }
  int lookup(bool add) const override;
  void split_owner(acis::ENTITY* new_entity) override;
  void merge_owner(acis::ENTITY* other, bool delete_owner) override;

  void save_common() const;
  void restore_common();
  void copy_common(acis::ENTITY_LIST& list, const ATTRIB_NAME* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason);
  void fix_common(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason);
  void fixup_copy(ATTRIB_NAME* copy) const;

 private:
  // Shared with roll-back copies; released with the last holder.
  std::shared_ptr<const std::string> name_data;
  std::shared_ptr<const std::string> option_data;
};

class ATTRIB_XJR : public acis::ATTRIB {
 public:
  explicit ATTRIB_XJR(acis::ENTITY* owner = nullptr) : ATTRIB(owner) {}
  static void add_method(const acis::METHOD_ID& id, acis::METHOD_FN fn);

  acis::ENTITY* make_copy() const override;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "xjr"; }
  int size() const override { return static_cast<int>(sizeof(ATTRIB_XJR)); }
  void debug_ent(FILE* fp) const override;
  void save() const override;
  void copy_scan(acis::ENTITY_LIST& list, acis::SCAN_TYPE reason, bool dpcpy_skip) const override;
  bool is_deepcopyable() const override { return ATTRIB::is_deepcopyable(); }
  acis::ENTITY* copy_data(acis::ENTITY_LIST& list, acis::pointer_map* pm, bool dpcpy_skip,
                          acis::SCAN_TYPE reason) const override;
  void fix_pointers(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason) override;
  int call_method(const acis::METHOD_ID& id, const acis::METHOD_ARGS& args) override;
  void lose() override { ATTRIB::lose(); }

  void save_common() const;
  void restore_common();
  void copy_common(acis::ENTITY_LIST& list, const ATTRIB_XJR* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason);
  void fix_common(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason);
  void fixup_copy(ATTRIB_XJR* copy) const;
};

class ENTITY_XJR : public acis::ENTITY {
 public:
  ENTITY_XJR() = default;
  static void add_method(const acis::METHOD_ID& id, acis::METHOD_FN fn);

  acis::ENTITY* make_copy() const override;
  int identity(int level = 0) const override;
  const char* type_name() const override { return "xjr"; }
  int size() const override { return static_cast<int>(sizeof(ENTITY_XJR)); }
  void debug_ent(FILE* fp) const override;
  void save() const override;
  void copy_scan(acis::ENTITY_LIST& list, acis::SCAN_TYPE reason, bool dpcpy_skip) const override;
  bool is_deepcopyable() const override { return ENTITY::is_deepcopyable(); }
  acis::ENTITY* copy_data(acis::ENTITY_LIST& list, acis::pointer_map* pm, bool dpcpy_skip,
                          acis::SCAN_TYPE reason) const override;
  void fix_pointers(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason) override;
  int call_method(const acis::METHOD_ID& id, const acis::METHOD_ARGS& args) override;
  void lose() override { ENTITY::lose(); }
  int lookup(bool add) const override;

  void save_common() const;
  void restore_common();
  void copy_common(acis::ENTITY_LIST& list, const ENTITY_XJR* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason);
  void fix_common(std::span<acis::ENTITY* const> array, acis::SCAN_TYPE reason);
  void fixup_copy(ENTITY_XJR* copy) const;
};

// An entity's name and option texts, kept in its ATTRIB_NAME.  The setters
// change an existing name attribute (with a roll-back copy) or attach a new
// one whose other text is empty (""); the getters give null when the entity
// has no name attribute (or the text is none).
void set_name(acis::ENTITY* entity, const char* text);
void set_option(acis::ENTITY* entity, const char* text);
const char* get_name(const acis::ENTITY* entity);
const char* get_option(const acis::ENTITY* entity);

// Empty routines a host references to force each class into its link.
TIVLO_API void ATTRIB_KVQ_FORCE_LINK(void);
TIVLO_API void ATTRIB_NAME_FORCE_LINK(void);
TIVLO_API void ATTRIB_XJR_FORCE_LINK(void);
TIVLO_API void ENTITY_XJR_FORCE_LINK(void);
