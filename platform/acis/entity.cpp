// The persistent object framework.  See entity.h.
#include "platform/acis/entity.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/acis/state.h"

namespace acis {

subclass_list ENTITY_subclasses;
subclass_list ATTRIB_subclasses;
int ATTRIB_TYPE = 0;

namespace detail {

// The state is created on first use and never deleted, so every caller shares one instance for the
// life of the process.
ModellerState& modeller_state() {
  static ModellerState* state = new ModellerState;
  return *state;
}

void block_enter() {
  ++modeller_state().block_depth;
}

// Only the outermost block's end drops the copies that backup() made; nested leaves just lower the
// depth. Clearing backed_up lets the next outermost block copy each entity again.
void block_leave() {
  ModellerState& s = modeller_state();
  if (--s.block_depth > 0) return;
  // The roll-back copies have served their purpose once the outermost block
  // ends: there is no roll-back history to keep them for.
  std::vector<ENTITY*> copies;
  copies.swap(s.backups);
  s.backed_up.clear();
  for (ENTITY* e : copies) delete e;
}

}  // namespace detail

bool in_error_block() {
  return detail::modeller_state().block_depth > 0;
}

// ---- allocator -------------------------------------------------------------
namespace {
// Each block carries its size in front, so any delete path can account it.
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

// The size is stored in a header of alignof(max_align_t) bytes in front of the block, so the
// pointer handed out keeps malloc's alignment. If kHeader is 16, a request for 40 bytes mallocs 56
// and returns raw + 16. live_bytes rises by the requested size only.
void* acis_allocate(std::size_t size, const char* /*tag*/) {
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(raw) = size;
  detail::modeller_state().live_bytes += size;
  return static_cast<char*>(raw) + kHeader;
}

// The size argument is ignored; the header written by acis_allocate gives the count, so p must
// come from acis_allocate. This is why the tagged delete can pass 0 and still keep live_bytes
// right.
void acis_discard(void* p, std::size_t /*size*/) {
  if (p == nullptr) return;
  void* raw = static_cast<char*>(p) - kHeader;
  detail::modeller_state().live_bytes -= *static_cast<std::size_t*>(raw);
  std::free(raw);
}

std::size_t acis_live_bytes() {
  return detail::modeller_state().live_bytes;
}

void* ENTITY::operator new(std::size_t size) {
  return acis_allocate(size, "entity");
}
void* ENTITY::operator new(std::size_t size, alloc_tag tag) {
  return acis_allocate(size, tag.name);
}
void ENTITY::operator delete(void* p, std::size_t size) {
  acis_discard(p, size);
}
// Runs only when a constructor throws inside a tagged new expression.
void ENTITY::operator delete(void* p, alloc_tag) {
  acis_discard(p, 0);
}

// ---- restore table ---------------------------------------------------------
restore_def::restore_def(subclass_list& parent, const char* id, int* type_code, restore_fn fn,
                         subclass_list& own)
    : id_(id), type_code_(type_code), fn_(fn), parent_(&parent), own_(&own) {
  *type_code_ = detail::modeller_state().next_type_code++;
  // Appended, so lookups meet classes in registration order.
  restore_def** link = &parent_->head;
  while (*link != nullptr) link = &(*link)->next_;
  *link = this;
}

// Unlinks this definition from its parent's list; if it is not there, the list is left as it is.
restore_def::~restore_def() {
  for (restore_def** link = &parent_->head; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}

// Each matched identifier moves the search into that class's own subclass list, and depth counts
// the matches. For the chain {"x", "attrib"}, "attrib" matches in ENTITY_subclasses (depth 1); if
// "x" is not in ATTRIB_subclasses the walk stops and returns the attrib definition, with depth 1
// below the chain's size of 2. An empty chain or an unknown base gives nullptr and depth 0.
const restore_def* find_restore_def(std::span<const std::string> chain, int& depth) {
  depth = 0;
  const restore_def* found = nullptr;
  const subclass_list* list = &ENTITY_subclasses;
  // The chain is most derived first; the walk starts at its base end.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const restore_def* match = nullptr;
    for (const restore_def* d = list->head; d != nullptr; d = d->next()) {
      if (*it == d->id()) {
        match = d;
        break;
      }
    }
    if (match == nullptr) break;
    found = match;
    ++depth;
    list = &match->subclasses();
  }
  return found;
}

// ---- methods and debug lists -----------------------------------------------
METHOD_ARGS::~METHOD_ARGS() = default;

// A duplicate id replaces the stored function rather than adding a second entry.
void METHOD_TABLE::add(const METHOD_ID& id, METHOD_FN fn) {
  for (auto& e : entries_) {
    if (e.first == id) {
      e.second = fn;
      return;
    }
  }
  entries_.emplace_back(id, fn);
}

METHOD_FN METHOD_TABLE::find(const METHOD_ID& id) const {
  for (const auto& e : entries_)
    if (e.first == id) return e.second;
  return nullptr;
}

// Returns the index of the entity's first entry; with add false an unknown entity gives -1 and the
// list is unchanged.
int DEBUG_LIST::lookup(const ENTITY* e, bool add) {
  auto it = std::find(entries_.begin(), entries_.end(), e);
  if (it != entries_.end()) return static_cast<int>(it - entries_.begin());
  if (!add) return -1;
  entries_.push_back(e);
  return count() - 1;
}

DEBUG_LIST* find_debug_list(int type_code) {
  auto& lists = detail::modeller_state().debug_lists;
  auto it = lists.find(type_code);
  return it == lists.end() ? nullptr : it->second.get();
}

// A list for the type code is created only when add is true, and the label is used only at that
// creation.
int debug_lookup(const ENTITY* e, int type_code, const char* label, bool add) {
  DEBUG_LIST* list = find_debug_list(type_code);
  if (list == nullptr) {
    if (!add) return -1;
    auto made = std::make_unique<DEBUG_LIST>(label);
    list = made.get();
    detail::modeller_state().debug_lists.emplace(type_code, std::move(made));
  }
  return list->lookup(e, add);
}

void clear_debug_lists() {
  detail::modeller_state().debug_lists.clear();
}

// The label is padded to 20 columns but never cut short; a null text prints "(none)".
void debug_string(const char* label, const char* text, FILE* fp) {
  if (fp == nullptr) return;
  std::string line = label != nullptr ? label : "";
  if (line.size() < 20) line.resize(20, ' ');
  line += text != nullptr ? text : "(none)";
  line += '\n';
  std::fputs(line.c_str(), fp);
}

// ---- ENTITY ------------------------------------------------------------------
ENTITY::~ENTITY() {
  while (attrib_ != nullptr) attrib_->lose();
}

// The base class has no copy, so backup() records nothing for a plain ENTITY.
ENTITY* ENTITY::make_copy() const {
  return nullptr;
}

int ENTITY::identity(int level) const {
  return level == 0 ? ENTITY_TYPE : -1;
}

void ENTITY::debug_ent(FILE* fp) const {
  debug_string("type", type_name(), fp);
}

// The order matters: save_begin writes the record number and opens the identifier chain,
// save_common adds identifiers and data, and save_end closes the record with "#".
void ENTITY::save() const {
  save_begin();
  save_common();
  save_end();
}

void ENTITY::copy_scan(ENTITY_LIST&, SCAN_TYPE, bool) const {}

ENTITY* ENTITY::copy_data(ENTITY_LIST&, pointer_map*, bool, SCAN_TYPE) const {
  return nullptr;
}

void ENTITY::fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  fix_common(array, reason);
}

int ENTITY::call_method(const METHOD_ID&, const METHOD_ARGS&) {
  return 0;
}

void ENTITY::lose() {
  delete this;
}

// The type code from identity(0) keys the debug list, so each type keeps its own numbering.
int ENTITY::lookup(bool add) const {
  return debug_lookup(this, identity(0), type_name(), add);
}

// Copies are made only inside an error block and at most once per entity until the outermost block
// ends, when block_leave clears backed_up.
void ENTITY::backup() {
  detail::ModellerState& s = detail::modeller_state();
  if (s.block_depth == 0 || !s.backed_up.insert(this).second) return;
  if (ENTITY* copy = make_copy()) s.backups.push_back(copy);
}

// ---- ATTRIB ------------------------------------------------------------------
namespace {
// Static construction registers "attrib" under the entity list and assigns ATTRIB_TYPE its code.
restore_def ATTRIB_restore_def(ENTITY_subclasses, "attrib", &ATTRIB_TYPE, ATTRIB::restore_data,
                               ATTRIB_subclasses);
}  // namespace

ATTRIB::ATTRIB(ENTITY* owner) {
  attach(owner);
}

ATTRIB::~ATTRIB() {
  unhook();
}

// The new attribute goes at the tail of the owner's chain. The links are overwritten without
// unhooking, so an attribute that is already hooked must be unhooked first, as move() does.
void ATTRIB::attach(ENTITY* owner) {
  if (owner == nullptr) return;
  owner_ = owner;
  prev_ = nullptr;
  next_ = nullptr;
  if (owner->attrib_ == nullptr) {
    owner->attrib_ = this;
    return;
  }
  ATTRIB* last = owner->attrib_;
  while (last->next_ != nullptr) last = last->next_;
  last->next_ = this;
  prev_ = last;
}

// If this is the chain's head, the owner's head moves to the next attribute. Clearing owner_ makes
// a second call, such as the one in the destructor, do nothing.
void ATTRIB::unhook() {
  if (owner_ == nullptr) return;
  if (prev_ != nullptr)
    prev_->next_ = next_;
  else
    owner_->attrib_ = next_;
  if (next_ != nullptr) next_->prev_ = prev_;
  owner_ = nullptr;
  next_ = prev_ = nullptr;
}

void ATTRIB::move(ENTITY* new_owner) {
  unhook();
  attach(new_owner);
}

// Only the ENTITY part is assigned; fixup_copy then adjusts the copy.
ENTITY* ATTRIB::make_copy() const {
  auto* copy = new (alloc_tag{"attrib"}) ATTRIB();
  copy->ENTITY::operator=(*this);
  fixup_copy(copy);
  return copy;
}

// Levels 0 and 1 give ATTRIB_TYPE. A negative level is passed down as level + 1, so -1 gives
// ENTITY_TYPE. Any level above 1 gives -1.
int ATTRIB::identity(int level) const {
  if (level == 0) return ATTRIB_TYPE;
  if (level < 0) return ENTITY::identity(level + 1);
  if (level > 1) return -1;
  return ATTRIB_TYPE;
}

void ATTRIB::debug_ent(FILE* fp) const {
  ENTITY::debug_ent(fp);
  debug_string("owner", owner_ != nullptr ? owner_->type_name() : nullptr, fp);
}

void ATTRIB::save() const {
  save_begin();
  save_common();
  save_end();
}

// "attrib" enters the chain before ENTITY::save_common writes data, so identifiers written by a
// derived class come before it, most derived first.
void ATTRIB::save_common() const {
  write_id_level("attrib", 1);
  ENTITY::save_common();
  write_owner_ref(owner_);
}

// The owner reference cannot be resolved until every record exists, so it is kept until
// fix_common.
void ATTRIB::restore_common() {
  ENTITY::restore_common();
  auto [record, key] = read_owner_ref();
  pending_owner_ = record;
  pending_key_ = key;
}

// The unique_ptr frees the attribute if reading its data raises an error.
ENTITY* ATTRIB::restore_data() {
  std::unique_ptr<ATTRIB> a(new (alloc_tag{"attrib"}) ATTRIB());
  a->restore_common();
  return a.release();
}

ENTITY* ATTRIB::copy_data(ENTITY_LIST& list, pointer_map* pm, bool dpcpy_skip,
                          SCAN_TYPE reason) const {
  auto* a = new (alloc_tag{"attrib"}) ATTRIB();
  a->copy_common(list, this, pm, dpcpy_skip, reason);
  return a;
}

void ATTRIB::copy_common(ENTITY_LIST& list, const ATTRIB* from, pointer_map* pm, bool dpcpy_skip,
                         SCAN_TYPE reason) {
  ENTITY::copy_common(list, from, pm, dpcpy_skip, reason);
  // The owner's index in the copy list is kept, or -1 if the owner is not in the list, which
  // leaves the copy without an owner.
  pending_owner_ = list.lookup(from->owner_);
  pending_key_ = -1;
}

void ATTRIB::fix_pointers(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  fix_common(array, reason);
}

// The pending fields are reset before use, so a second call does not move the attribute again. For
// the reference "$2 17" the owner becomes array[2]->subentity(17); a record of -1 leaves the
// attribute where it is.
void ATTRIB::fix_common(std::span<ENTITY* const> array, SCAN_TYPE reason) {
  ENTITY::fix_common(array, reason);
  const int record = pending_owner_;
  const int key = pending_key_;
  pending_owner_ = pending_key_ = -1;
  if (record < 0) return;
  if (static_cast<std::size_t>(record) >= array.size() || array[record] == nullptr)
    sys_error(kDamagedSave);
  ENTITY* owner = array[record];
  if (key >= 0) owner = owner->subentity(key);
  // Attributes describe entities, not other attributes (nor themselves).
  if (owner == nullptr || dynamic_cast<ATTRIB*>(owner) != nullptr) sys_error(kDamagedSave);
  move(owner);
}

// Unhooks before the delete; the destructor's own unhook then finds no owner.
void ATTRIB::lose() {
  unhook();
  ENTITY::lose();
}

// A type argument of -1 matches anything; the first matching attribute in chain order is returned.
ATTRIB* find_attrib(const ENTITY* owner, int t2, int t3, int t4, int t5) {
  if (owner == nullptr) return nullptr;
  for (ATTRIB* a = owner->attrib(); a != nullptr; a = a->next()) {
    if ((t2 == -1 || a->identity(2) == t2) && (t3 == -1 || a->identity(3) == t3) &&
        (t4 == -1 || a->identity(4) == t4) && (t5 == -1 || a->identity(5) == t5))
      return a;
  }
  return nullptr;
}

// ---- ENTITY_LIST ---------------------------------------------------------------
int ENTITY_LIST::add(ENTITY* e) {
  // A null entity is never stored.
  if (e == nullptr) return -1;
  // A duplicate keeps its first index and is not appended again.
  auto [it, inserted] = index_.emplace(e, count());
  if (inserted) items_.push_back(e);
  return it->second;
}

int ENTITY_LIST::lookup(const ENTITY* e) const {
  auto it = index_.find(e);
  return it == index_.end() ? -1 : it->second;
}

// The cursor is reset along with the contents.
void ENTITY_LIST::clear() {
  items_.clear();
  index_.clear();
  cursor_ = 0;
}

// ---- save and restore primitives -------------------------------------------
namespace {

// Raises an error when no save is in progress.
detail::SaveContext& writer() {
  detail::SaveContext* c = detail::modeller_state().save;
  if (c == nullptr) sys_error(kKernelFailure);  // not inside a save
  return *c;
}

detail::RestoreContext& reader() {
  detail::RestoreContext* c = detail::modeller_state().restore;
  if (c == nullptr) sys_error(kKernelFailure);  // not inside a restore
  return *c;
}

// The chain is written only when the first data token arrives, so every write_id_level call before
// it joins one token such as "x-attrib".
void flush_chain(detail::SaveContext& c) {
  if (!c.chain_open) return;
  c.out += c.chain;
  c.out += ' ';
  c.chain_open = false;
}

void put_token(const std::string& token) {
  detail::SaveContext& c = writer();
  flush_chain(c);
  c.out += token;
  c.out += ' ';
}

// The whole token must parse; an empty token or any trailing character is a damaged save.
template <class T>
T parse_number(const std::string& token) {
  T value{};
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || ptr != token.data() + token.size()) sys_error(kDamagedSave);
  return value;
}

}  // namespace

// An entity that is not in the record list gets the number -1.
void ENTITY::save_begin() const {
  detail::SaveContext& c = writer();
  c.out += '-';
  c.out += std::to_string(c.records.lookup(this));
  c.out += ' ';
  c.chain.clear();
  c.chain_open = true;
}

void ENTITY::save_end() const {
  detail::SaveContext& c = writer();
  flush_chain(c);
  c.out += "#\n";
}

// Identifiers that come after the chain has been written are dropped.
void write_id_level(const char* id, int /*level*/) {
  detail::SaveContext& c = writer();
  if (!c.chain_open) return;  // identifiers belong at the start of a record
  if (!c.chain.empty()) c.chain += '-';
  c.chain += id;
}

void write_int(long long v) {
  put_token(std::to_string(v));
}

// If the conversion fails, "0" is written.
void write_real(double v) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);  // shortest exact form
  put_token(ec == std::errc() ? std::string(buf, ptr) : std::string("0"));
}

void write_logical(bool v) {
  put_token(v ? "T" : "F");
}

// The byte count lets the text hold blanks: "ab c" is written as "@4 ab c ". A null text is
// written as "@-1 ".
void write_string(const char* text) {
  detail::SaveContext& c = writer();
  flush_chain(c);
  if (text == nullptr) {
    c.out += "@-1 ";
    return;
  }
  const std::size_t n = std::strlen(text);
  c.out += '@';
  c.out += std::to_string(n);
  c.out += ' ';
  c.out.append(text, n);
  c.out += ' ';
}

void write_ptr(const ENTITY* e) {
  put_token("$" + std::to_string(e != nullptr ? writer().records.lookup(e) : -1));
}

// The owner is named by the record of its top entity plus a key: -1 when the owner is that top
// entity itself, else its part key.
void write_owner_ref(ENTITY* e) {
  if (e == nullptr) {
    put_token("$-1");
    put_token("-1");
    return;
  }
  ENTITY* top = e->top_entity();
  write_ptr(top);
  write_int(top == e ? -1 : e->subentity_key());
}

long long read_int() {
  return parse_number<long long>(reader().next_token());
}

double read_real() {
  const std::string t = reader().next_token();
  return parse_number<double>(t);
}

bool read_logical() {
  const std::string t = reader().next_token();
  if (t == "T") return true;
  if (t == "F") return false;
  sys_error(kDamagedSave);
}

// The text is taken by count, not by token, so blanks inside it are kept. "@-1" gives nullopt, and
// a count that runs past the end is a damaged save.
std::optional<std::string> read_string() {
  detail::RestoreContext& c = reader();
  const std::string t = c.next_token();
  if (t.size() < 2 || t[0] != '@') sys_error(kDamagedSave);
  const long long n = parse_number<long long>(t.substr(1));
  if (n == -1) return std::nullopt;
  // One blank separates the length from the bytes.
  if (n < 0 || c.p >= c.end || *c.p != ' ' || n > c.end - c.p - 1) sys_error(kDamagedSave);
  ++c.p;
  std::string s(c.p, static_cast<std::size_t>(n));
  c.p += n;
  return s;
}

// Only -1 and values that fit in an int are accepted.
int read_ptr() {
  const std::string t = reader().next_token();
  if (t.size() < 2 || t[0] != '$') sys_error(kDamagedSave);
  const long long v = parse_number<long long>(t.substr(1));
  if (v < -1 || v > 0x7fffffff) sys_error(kDamagedSave);
  return static_cast<int>(v);
}

std::pair<int, int> read_owner_ref() {
  const int record = read_ptr();
  const long long key = read_int();
  if (key < -1 || key > 0x7fffffff) sys_error(kDamagedSave);
  return {record, static_cast<int>(key)};
}

namespace detail {

// Returns an empty string once only blanks remain.
std::string RestoreContext::next_token() {
  while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
  const char* start = p;
  while (p < end && !(*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
  return std::string(start, p);
}

// A token starting with '@' is re-read as a whole string, so a "#" inside string text does not end
// the record. Reaching the end of the input is a damaged save.
void RestoreContext::skip_to_record_end() {
  for (;;) {
    const char* before = p;
    std::string t = next_token();
    if (t.empty()) sys_error(kDamagedSave);
    if (t == "#") return;
    if (t[0] == '@') {
      p = before;
      (void)read_string();
    }
  }
}

}  // namespace detail
}  // namespace acis
