// The module's persistent attribute and entity classes.  See attribs.h.
//
// Save records (the layer joins identifiers with "-"):
//   ATTRIB_KVQ   -<n> kvq-attrib <owner> #
//   ATTRIB_NAME  -<n> name-kvq-attrib <owner> @<len> <name> @<len> <option> #
//   ATTRIB_XJR   -<n> xjr-attrib <owner> #
//   ENTITY_XJR   -<n> xjr #
// A none text is written "@-1 " and comes back as none.
#include "lib/acis/attribs.h"

#include <memory>

using acis::alloc_tag;
using acis::ENTITY;
using acis::ENTITY_LIST;
using acis::METHOD_ARGS;
using acis::METHOD_FN;
using acis::METHOD_ID;
using acis::pointer_map;
using acis::SCAN_TYPE;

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

// The identity rule: own code at level 0 and at the own level, -1 above it,
// the parent's answer below it and (one level up) for negative levels.
template <class Parent>
int identity_at(const Parent* self, int level, int own_level, int own_type) {
  if (level == 0) return own_type;
  if (level < 0) return self->Parent::identity(level + 1);
  if (level > own_level) return -1;
  if (level == own_level) return own_type;
  return self->Parent::identity(level);
}

std::shared_ptr<const std::string> copy_text(const char* text) {
  return text != nullptr ? std::make_shared<const std::string>(text) : nullptr;
}

}  // namespace

bool is_ATTRIB_KVQ(const ENTITY* e) {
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

// ---- ATTRIB_KVQ ------------------------------------------------------------------
ENTITY* ATTRIB_KVQ_restore_data() {
  std::unique_ptr<ATTRIB_KVQ> a(new (alloc_tag{"attrib_kvq"}) ATTRIB_KVQ());
  a->restore_common();
  return a.release();
}

void ATTRIB_KVQ::add_method(const METHOD_ID& id, METHOD_FN fn) {
  ATTRIB_KVQ_METHODS.add(id, fn);
}

ENTITY* ATTRIB_KVQ::make_copy() const {
  auto* copy = new (alloc_tag{"attrib_kvq"}) ATTRIB_KVQ();
  copy->ENTITY::operator=(*this);
  fixup_copy(copy);
  return copy;
}

int ATTRIB_KVQ::identity(int level) const {
  return identity_at<ATTRIB>(this, level, 2, ATTRIB_KVQ_TYPE);
}

void ATTRIB_KVQ::debug_ent(FILE* fp) const {
  ATTRIB::debug_ent(fp);
}

void ATTRIB_KVQ::save() const {
  save_begin();
  save_common();
  save_end();
}

void ATTRIB_KVQ::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, bool dpcpy_skip) const {
  ATTRIB::copy_scan(list, reason, dpcpy_skip);
}

ENTITY* ATTRIB_KVQ::copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                              SCAN_TYPE reason) const {
  auto* a = new (alloc_tag{"attrib_kvq"}) ATTRIB_KVQ();
  a->copy_common(list, this, pm, dpcpy_skip, reason);
  return a;
}

void ATTRIB_KVQ::fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  fix_common(array, reason);
}

int ATTRIB_KVQ::call_method(const METHOD_ID& id, const METHOD_ARGS& args) {
  return acis::dispatch_method<ATTRIB>(this, ATTRIB_KVQ_METHODS, id, args);
}

void ATTRIB_KVQ::save_common() const {
  acis::write_id_level("kvq", 2);
  ATTRIB::save_common();
}

void ATTRIB_KVQ::restore_common() {
  ATTRIB::restore_common();
}

void ATTRIB_KVQ::copy_common(ENTITY_LIST& list, const ATTRIB_KVQ* from, pointer_map* pm,
                             bool dpcpy_skip, SCAN_TYPE reason) {
  ATTRIB::copy_common(list, from, pm, dpcpy_skip, reason);
}

void ATTRIB_KVQ::fix_common(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  ATTRIB::fix_common(array, reason);
}

void ATTRIB_KVQ::fixup_copy(ATTRIB_KVQ* copy) const {
  ATTRIB::fixup_copy(copy);
}

// ---- ATTRIB_NAME -----------------------------------------------------------------
ENTITY* ATTRIB_NAME_restore_data() {
  std::unique_ptr<ATTRIB_NAME> a(new (alloc_tag{"attrib_name"}) ATTRIB_NAME());
  a->restore_common();
  return a.release();
}

ATTRIB_NAME::ATTRIB_NAME(ENTITY* owner, const char* name, const char* option) : ATTRIB_KVQ(owner) {
  set_name(name);
  set_option(option);
}

void ATTRIB_NAME::add_method(const METHOD_ID& id, METHOD_FN fn) {
  ATTRIB_NAME_METHODS.add(id, fn);
}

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
  copy->ENTITY::operator=(*this);
  // The roll-back copy shares the texts.
  copy->name_data = name_data;
  copy->option_data = option_data;
  fixup_copy(copy);
  return copy;
}

int ATTRIB_NAME::identity(int level) const {
  return identity_at<ATTRIB_KVQ>(this, level, 3, ATTRIB_NAME_TYPE);
}

void ATTRIB_NAME::debug_ent(FILE* fp) const {
  ATTRIB_KVQ::debug_ent(fp);
  acis::debug_string("name_data", name(), fp);
  acis::debug_string("option_data", option(), fp);
}

void ATTRIB_NAME::save() const {
  save_begin();
  save_common();
  save_end();
}

void ATTRIB_NAME::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, bool dpcpy_skip) const {
  ATTRIB_KVQ::copy_scan(list, reason, dpcpy_skip);
}

ENTITY* ATTRIB_NAME::copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                               SCAN_TYPE reason) const {
  auto* a = new (alloc_tag{"attrib_name"}) ATTRIB_NAME();
  a->copy_common(list, this, pm, dpcpy_skip, reason);
  return a;
}

void ATTRIB_NAME::fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  fix_common(array, reason);
}

int ATTRIB_NAME::call_method(const METHOD_ID& id, const METHOD_ARGS& args) {
  return acis::dispatch_method<ATTRIB_KVQ>(this, ATTRIB_NAME_METHODS, id, args);
}

int ATTRIB_NAME::lookup(bool add) const {
  return acis::debug_lookup(this, ATTRIB_NAME_TYPE, "name", add);
}

void ATTRIB_NAME::split_owner(ENTITY* new_entity) {
  new (alloc_tag{"attrib_name"}) ATTRIB_NAME(new_entity, name(), option());
}

void ATTRIB_NAME::merge_owner(ENTITY* other, bool delete_owner) {
  if (delete_owner &&
      acis::find_attrib(other, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE, -1, -1) == nullptr)
    move(other);
}

void ATTRIB_NAME::save_common() const {
  acis::write_id_level("name", 3);
  ATTRIB_KVQ::save_common();
  acis::write_string(name());
  acis::write_string(option());
}

void ATTRIB_NAME::restore_common() {
  ATTRIB_KVQ::restore_common();
  const std::optional<std::string> n = acis::read_string();
  set_name(n ? n->c_str() : nullptr);
  const std::optional<std::string> o = acis::read_string();
  set_option(o ? o->c_str() : nullptr);
}

void ATTRIB_NAME::copy_common(ENTITY_LIST& list, const ATTRIB_NAME* from, pointer_map* pm,
                              bool dpcpy_skip, SCAN_TYPE reason) {
  ATTRIB_KVQ::copy_common(list, from, pm, dpcpy_skip, reason);
  set_name(from->name());
  set_option(from->option());
}

void ATTRIB_NAME::fix_common(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  ATTRIB_KVQ::fix_common(array, reason);
}

void ATTRIB_NAME::fixup_copy(ATTRIB_NAME* copy) const {
  ATTRIB_KVQ::fixup_copy(copy);
}

// ---- ATTRIB_XJR ------------------------------------------------------------------
ENTITY* ATTRIB_XJR_restore_data() {
  std::unique_ptr<ATTRIB_XJR> a(new (alloc_tag{"attrib_xjr"}) ATTRIB_XJR());
  a->restore_common();
  return a.release();
}

void ATTRIB_XJR::add_method(const METHOD_ID& id, METHOD_FN fn) {
  ATTRIB_XJR_METHODS.add(id, fn);
}

ENTITY* ATTRIB_XJR::make_copy() const {
  auto* copy = new (alloc_tag{"attrib_xjr"}) ATTRIB_XJR();
  copy->ENTITY::operator=(*this);
  fixup_copy(copy);
  return copy;
}

int ATTRIB_XJR::identity(int level) const {
  return identity_at<ATTRIB>(this, level, 2, ATTRIB_XJR_TYPE);
}

void ATTRIB_XJR::debug_ent(FILE* fp) const {
  ATTRIB::debug_ent(fp);
}

void ATTRIB_XJR::save() const {
  save_begin();
  save_common();
  save_end();
}

void ATTRIB_XJR::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, bool dpcpy_skip) const {
  ATTRIB::copy_scan(list, reason, dpcpy_skip);
}

ENTITY* ATTRIB_XJR::copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                              SCAN_TYPE reason) const {
  auto* a = new (alloc_tag{"attrib_xjr"}) ATTRIB_XJR();
  a->copy_common(list, this, pm, dpcpy_skip, reason);
  return a;
}

void ATTRIB_XJR::fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  fix_common(array, reason);
}

int ATTRIB_XJR::call_method(const METHOD_ID& id, const METHOD_ARGS& args) {
  return acis::dispatch_method<ATTRIB>(this, ATTRIB_XJR_METHODS, id, args);
}

void ATTRIB_XJR::save_common() const {
  acis::write_id_level("xjr", 2);
  ATTRIB::save_common();
}

void ATTRIB_XJR::restore_common() {
  ATTRIB::restore_common();
}

void ATTRIB_XJR::copy_common(ENTITY_LIST& list, const ATTRIB_XJR* from, pointer_map* pm,
                             bool dpcpy_skip, SCAN_TYPE reason) {
  ATTRIB::copy_common(list, from, pm, dpcpy_skip, reason);
}

void ATTRIB_XJR::fix_common(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  ATTRIB::fix_common(array, reason);
}

void ATTRIB_XJR::fixup_copy(ATTRIB_XJR* copy) const {
  ATTRIB::fixup_copy(copy);
}

// ---- ENTITY_XJR ------------------------------------------------------------------
ENTITY* ENTITY_XJR_restore_data() {
  std::unique_ptr<ENTITY_XJR> e(new (alloc_tag{"entity_xjr"}) ENTITY_XJR());
  e->restore_common();
  return e.release();
}

void ENTITY_XJR::add_method(const METHOD_ID& id, METHOD_FN fn) {
  ENTITY_XJR_METHODS.add(id, fn);
}

ENTITY* ENTITY_XJR::make_copy() const {
  auto* copy = new (alloc_tag{"entity_xjr"}) ENTITY_XJR();
  copy->ENTITY::operator=(*this);
  fixup_copy(copy);
  return copy;
}

int ENTITY_XJR::identity(int level) const {
  return identity_at<ENTITY>(this, level, 1, ENTITY_XJR_TYPE);
}

void ENTITY_XJR::debug_ent(FILE* fp) const {
  ENTITY::debug_ent(fp);
}

void ENTITY_XJR::save() const {
  save_begin();
  save_common();
  save_end();
}

void ENTITY_XJR::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason, bool dpcpy_skip) const {
  ENTITY::copy_scan(list, reason, dpcpy_skip);
}

ENTITY* ENTITY_XJR::copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                              SCAN_TYPE reason) const {
  auto* e = new (alloc_tag{"entity_xjr"}) ENTITY_XJR();
  e->copy_common(list, this, pm, dpcpy_skip, reason);
  return e;
}

void ENTITY_XJR::fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  fix_common(array, reason);
}

int ENTITY_XJR::call_method(const METHOD_ID& id, const METHOD_ARGS& args) {
  return acis::dispatch_method<ENTITY>(this, ENTITY_XJR_METHODS, id, args);
}

int ENTITY_XJR::lookup(bool add) const {
  return acis::debug_lookup(this, ENTITY_XJR_TYPE, "xjr", add);
}

void ENTITY_XJR::save_common() const {
  acis::write_id_level("xjr", 1);
  ENTITY::save_common();
}

void ENTITY_XJR::restore_common() {
  ENTITY::restore_common();
}

void ENTITY_XJR::copy_common(ENTITY_LIST& list, const ENTITY_XJR* from, pointer_map* pm,
                             bool dpcpy_skip, SCAN_TYPE reason) {
  ENTITY::copy_common(list, from, pm, dpcpy_skip, reason);
}

void ENTITY_XJR::fix_common(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  ENTITY::fix_common(array, reason);
}

void ENTITY_XJR::fixup_copy(ENTITY_XJR* copy) const {
  ENTITY::fixup_copy(copy);
}

// ---- free functions ----------------------------------------------------------------
namespace {
ATTRIB_NAME* name_attrib(const ENTITY* entity) {
  return static_cast<ATTRIB_NAME*>(
      acis::find_attrib(entity, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE, -1, -1));
}
}  // namespace

void set_name(ENTITY* entity, const char* text) {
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
  return a != nullptr ? a->name() : nullptr;
}

const char* get_option(const ENTITY* entity) {
  const ATTRIB_NAME* a = name_attrib(entity);
  return a != nullptr ? a->option() : nullptr;
}
