// The module's persistent classes: the attributes ATTRIB_KVQ (save
// identifier "kvq", level 2), ATTRIB_NAME ("name", level 3, under
// ATTRIB_KVQ; an entity's name and option texts), ATTRIB_XJR ("xjr", level 2)
// and the entity ENTITY_XJR ("xjr", level 1).  They register with the
// modeller's restore table when the library loads, so save files holding
// them restore with their data, and travel with their owners through saves,
// copies, splits and merges.  The operations the four share come from
// drusk::persistent_class (persistent.h); each class below declares only
// what it adds or does otherwise.
#pragma once

#include <memory>
#include <string>

#include "lib/acis/persistent.h"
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

// Each class's identifier, level, allocator tag, type code and method table.
inline constexpr drusk::persistent_facts ATTRIB_KVQ_facts{"kvq", 2, "attrib_kvq", &ATTRIB_KVQ_TYPE,
                                                          &ATTRIB_KVQ_METHODS};
inline constexpr drusk::persistent_facts ATTRIB_NAME_facts{"name", 3, "attrib_name",
                                                           &ATTRIB_NAME_TYPE, &ATTRIB_NAME_METHODS};
inline constexpr drusk::persistent_facts ATTRIB_XJR_facts{"xjr", 2, "attrib_xjr", &ATTRIB_XJR_TYPE,
                                                          &ATTRIB_XJR_METHODS};
inline constexpr drusk::persistent_facts ENTITY_XJR_facts{"xjr", 1, "entity_xjr", &ENTITY_XJR_TYPE,
                                                          &ENTITY_XJR_METHODS};

class ATTRIB_KVQ : public drusk::persistent_class<ATTRIB_KVQ, acis::ATTRIB, ATTRIB_KVQ_facts> {
 public:
  explicit ATTRIB_KVQ(acis::ENTITY* owner = nullptr) : persistent_class(owner) {}
};

class ATTRIB_NAME : public drusk::persistent_class<ATTRIB_NAME, ATTRIB_KVQ, ATTRIB_NAME_facts> {
 public:
  // Attaches to owner (none: detached) with copies of both texts (none stays none).
  ATTRIB_NAME(acis::ENTITY* owner = nullptr, const char* name = nullptr,
              const char* option = nullptr);

  // Record a roll-back copy, then keep a copy of text (none: none).
  void set_name(const char* text);
  void set_option(const char* text);
  const char* name() const { return name_data ? name_data->c_str() : nullptr; }
  const char* option() const { return option_data ? option_data->c_str() : nullptr; }

  acis::ENTITY* make_copy() const override;
  void debug_ent(FILE* fp) const override;
  bool is_deepcopyable() const override { return false; }
  int lookup(bool add) const override;
  void split_owner(acis::ENTITY* new_entity) override;
  void merge_owner(acis::ENTITY* other, bool delete_owner) override;

  // The shared steps, then the two texts.
  void save_common() const;
  void restore_common();
  void copy_common(acis::ENTITY_LIST& list, const ATTRIB_NAME* from, acis::pointer_map* pm,
                   bool dpcpy_skip, acis::SCAN_TYPE reason);

 private:
  // Shared with roll-back copies; released with the last holder.
  std::shared_ptr<const std::string> name_data;
  std::shared_ptr<const std::string> option_data;
};

class ATTRIB_XJR : public drusk::persistent_class<ATTRIB_XJR, acis::ATTRIB, ATTRIB_XJR_facts> {
 public:
  explicit ATTRIB_XJR(acis::ENTITY* owner = nullptr) : persistent_class(owner) {}
};

class ENTITY_XJR : public drusk::persistent_class<ENTITY_XJR, acis::ENTITY, ENTITY_XJR_facts> {
 public:
  ENTITY_XJR() = default;
  int lookup(bool add) const override;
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
