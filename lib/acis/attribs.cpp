// The module's persistent attribute and entity classes.  See drusk_attribs.h.
#include <memory>

#include "drusk_attribs.h"

using acis::alloc_tag;
using acis::ENTITY;
using acis::ENTITY_LIST;
using acis::pointer_map;
using acis::SCAN_TYPE;

// The restore_def records below are given the address of each type code.
int ATTRIB_KVQ_TYPE = 0;
int ATTRIB_NAME_TYPE = 0;
int ATTRIB_XJR_TYPE = 0;
int ENTITY_XJR_TYPE = 0;
acis::subclass_list ATTRIB_KVQ_subclasses;
acis::subclass_list ATTRIB_NAME_subclasses;
acis::subclass_list ATTRIB_XJR_subclasses;
acis::subclass_list ENTITY_XJR_subclasses;

// Registration records first, method tables after them, so that at unload
// each class's method table goes before its registration record.
namespace {
// Objects at namespace scope in one file are built in definition order, so each subclass list
// exists before a record registers into it. ATTRIB_NAME registers under ATTRIB_KVQ's list,
// ATTRIB_KVQ and ATTRIB_XJR under the modeller's ATTRIB list, and ENTITY_XJR under the ENTITY
// list.
acis::restore_def ATTRIB_KVQ_restore_def(acis::ATTRIB_subclasses, "kvq", &ATTRIB_KVQ_TYPE,
                                         ATTRIB_KVQ_restore_data, ATTRIB_KVQ_subclasses);
acis::restore_def ATTRIB_NAME_restore_def(ATTRIB_KVQ_subclasses, "name", &ATTRIB_NAME_TYPE,
                                          ATTRIB_NAME_restore_data, ATTRIB_NAME_subclasses);
acis::restore_def ATTRIB_XJR_restore_def(acis::ATTRIB_subclasses, "xjr", &ATTRIB_XJR_TYPE,
                                         ATTRIB_XJR_restore_data, ATTRIB_XJR_subclasses);
acis::restore_def ENTITY_XJR_restore_def(acis::ENTITY_subclasses, "xjr", &ENTITY_XJR_TYPE,
                                         ENTITY_XJR_restore_data, ENTITY_XJR_subclasses);
}  // namespace
acis::METHOD_TABLE ATTRIB_KVQ_METHODS;
acis::METHOD_TABLE ATTRIB_NAME_METHODS;
acis::METHOD_TABLE ATTRIB_XJR_METHODS;
acis::METHOD_TABLE ENTITY_XJR_METHODS;

namespace {

// A null text stays null rather than becoming empty, so name() and option() can tell an absent
// text from an empty one.
std::shared_ptr<const std::string> copy_text(const char* text) {
  return text != nullptr ? std::make_shared<const std::string>(text) : nullptr;
}

}  // namespace

bool is_ATTRIB_KVQ(const ENTITY* e) {
  // Each test checks identity at the level given in the class's facts: 2 for ATTRIB_KVQ and
  // ATTRIB_XJR, 3 for ATTRIB_NAME, 1 for ENTITY_XJR.
  return e != nullptr && e->identity(2) == ATTRIB_KVQ_TYPE;
}
bool is_ATTRIB_NAME(const ENTITY* e) {
  return e != nullptr && e->identity(3) == ATTRIB_NAME_TYPE;
}
bool is_ATTRIB_XJR(const ENTITY* e) {
  return e != nullptr && e->identity(2) == ATTRIB_XJR_TYPE;
}
bool is_ENTITY_XJR(const ENTITY* e) {
  return e != nullptr && e->identity(1) == ENTITY_XJR_TYPE;
}

TIVLO_API void ATTRIB_KVQ_FORCE_LINK(void) {}
TIVLO_API void ATTRIB_NAME_FORCE_LINK(void) {}
TIVLO_API void ATTRIB_XJR_FORCE_LINK(void) {}
TIVLO_API void ENTITY_XJR_FORCE_LINK(void) {}

// ---- restore routines ----------------------------------------------------------
ENTITY* ATTRIB_KVQ_restore_data() {
  // These are the routines the restore_def records hand to the modeller for each class.
  return ATTRIB_KVQ::restore_record();
}
ENTITY* ATTRIB_NAME_restore_data() {
  return ATTRIB_NAME::restore_record();
}
ENTITY* ATTRIB_XJR_restore_data() {
  return ATTRIB_XJR::restore_record();
}
ENTITY* ENTITY_XJR_restore_data() {
  return ENTITY_XJR::restore_record();
}

// ---- constructors and destructors ---------------------------------------------
// Out of line, so that each class's vtable and type information are the
// module's alone and a host's objects are made by the module's code.
ATTRIB_KVQ::ATTRIB_KVQ(ENTITY* owner) : persistent_class(owner) {}
ATTRIB_KVQ::~ATTRIB_KVQ() = default;
ATTRIB_XJR::ATTRIB_XJR(ENTITY* owner) : persistent_class(owner) {}
ATTRIB_XJR::~ATTRIB_XJR() = default;
ENTITY_XJR::ENTITY_XJR() = default;
ENTITY_XJR::~ENTITY_XJR() = default;

// ---- ATTRIB_NAME -----------------------------------------------------------------
ATTRIB_NAME::ATTRIB_NAME(ENTITY* owner, const char* name, const char* option)
    : persistent_class(owner) {
  set_name(name);
  set_option(option);
}
ATTRIB_NAME::~ATTRIB_NAME() = default;

// A detached attribute (being made, copied or restored) is in no model yet
// and has nothing to roll back.
void ATTRIB_NAME::set_name(const char* text) {
  if (entity() != nullptr) backup();
  name_data = copy_text(text);
}

void ATTRIB_NAME::set_option(const char* text) {
  if (entity() != nullptr) backup();
  option_data = copy_text(text);
}

ENTITY* ATTRIB_NAME::make_copy() const {
  auto* copy = new (alloc_tag{"attrib_name"}) ATTRIB_NAME();
  // Only the ENTITY base state is assigned here. A later set_name on the original swaps in a new
  // pointer, so the copy keeps its old string.
  copy->ENTITY::operator=(*this);
  // The roll-back copy shares the texts.
  copy->name_data = name_data;
  copy->option_data = option_data;
  fixup_copy(copy);
  return copy;
}

void ATTRIB_NAME::debug_ent(FILE* fp) const {
  persistent_class::debug_ent(fp);
  acis::debug_string("name_data", name(), fp);
  acis::debug_string("option_data", option(), fp);
}

int ATTRIB_NAME::lookup(bool add) const {
  return acis::debug_lookup(this, ATTRIB_NAME_TYPE, "name", add);
}

void ATTRIB_NAME::split_owner(ENTITY* new_entity) {
  // The constructor attaches the new attribute to new_entity with fresh copies of both texts.
  new (alloc_tag{"attrib_name"}) ATTRIB_NAME(new_entity, name(), option());
}

void ATTRIB_NAME::merge_owner(ENTITY* other, bool delete_owner) {
  // The attribute moves to other only when its owner is being deleted and other has no ATTRIB_NAME
  // of its own. Otherwise other keeps its name.
  if (delete_owner &&
      acis::find_attrib(other, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE, -1, -1) == nullptr)
    move(other);
}

void ATTRIB_NAME::save_common() const {
  persistent_class::save_common();
  // Name comes before option, and restore_common must read the two texts in the same order.
  acis::write_string(name());
  acis::write_string(option());
}

void ATTRIB_NAME::restore_common() {
  persistent_class::restore_common();
  const std::optional<std::string> n = acis::read_string();
  // A missing string restores as a null text.
  set_name(n ? n->c_str() : nullptr);
  const std::optional<std::string> o = acis::read_string();
  set_option(o ? o->c_str() : nullptr);
}

void ATTRIB_NAME::copy_common(ENTITY_LIST& list, const ATTRIB_NAME* from, pointer_map* pm,
                              bool dpcpy_skip, SCAN_TYPE reason) {
  persistent_class::copy_common(list, from, pm, dpcpy_skip, reason);
  // The texts go through the setters, so an attached attribute records a roll-back copy first.
  set_name(from->name());
  set_option(from->option());
}

// ---- ENTITY_XJR ------------------------------------------------------------------
int ENTITY_XJR::lookup(bool add) const {
  return acis::debug_lookup(this, ENTITY_XJR_TYPE, "xjr", add);
}

// ---- free functions ----------------------------------------------------------------
namespace {
ATTRIB_NAME* name_attrib(const ENTITY* entity) {
  // The cast holds because only an ATTRIB_NAME is looked up.
  return static_cast<ATTRIB_NAME*>(
      acis::find_attrib(entity, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE, -1, -1));
}
}  // namespace

void set_name(ENTITY* entity, const char* text) {
  // With a null entity no attribute is found or made, and the call does nothing.
  if (ATTRIB_NAME* a = name_attrib(entity)) {
    a->backup();
    a->set_name(text);
  } else if (entity != nullptr) {
    new (alloc_tag{"attrib_name"}) ATTRIB_NAME(entity, text, "");
  }
}

void set_option(ENTITY* entity, const char* text) {
  if (ATTRIB_NAME* a = name_attrib(entity)) {
    a->backup();
    a->set_option(text);
  } else if (entity != nullptr) {
    new (alloc_tag{"attrib_name"}) ATTRIB_NAME(entity, "", text);
  }
}

const char* get_name(const ENTITY* entity) {
  const ATTRIB_NAME* a = name_attrib(entity);
  // A null entity or an entity without a name attribute gives null.
  return a != nullptr ? a->name() : nullptr;
}

const char* get_option(const ENTITY* entity) {
  const ATTRIB_NAME* a = name_attrib(entity);
  return a != nullptr ? a->option() : nullptr;
}
