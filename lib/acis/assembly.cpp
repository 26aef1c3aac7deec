// The assembly model and DLList.  See assembly.h.
#include "lib/acis/assembly.h"

#include <cstdlib>

#include "lib/acis/reader.h"

// ---- DLList ----------------------------------------------------------------------
int DLList::insertLink(void* d) {
  // A lone first link points to itself both ways, so the ring rules hold from the start. Later
  // inserts never move head.
  auto* link = new DLLink;
  link->data = d;
  if (empty()) {
    link->next_link = link->prev_link = link;
    head = current = link;
    count = 1;
    return 0;
  }
  // The new link is spliced in after the cursor. With the ring A<->B and the cursor on A,
  // inserting C gives A->C->B->A, and the cursor ends on C.
  link->prev_link = current;
  link->next_link = current->next_link;
  current->next_link->prev_link = link;
  current->next_link = link;
  current = link;
  ++count;
  return 0;
}

void* DLList::cutLink() {
  if (empty()) return nullptr;
  DLLink* gone = current;
  void* d = gone->data;
  // A single link's neighbours are itself, so the list is cleared instead of unlinked.
  if (count == 1) {
    head = current = nullptr;
    count = 0;
  } else {
    gone->prev_link->next_link = gone->next_link;
    gone->next_link->prev_link = gone->prev_link;
    current = gone->next_link;
    // Head moves forward with the cursor, so it never points at the freed link.
    if (gone == head) head = current;
    --count;
  }
  delete gone;
  return d;
}

void DLList::cleanOut() {
  if (head != nullptr) {
    DLLink* l = head;
    // The ring has no null end, so exactly count links are walked from head. Data is freed only
    // when owns_data is set.
    for (int32_t i = 0; i < count; ++i) {
      DLLink* next = l->next_link;
      if (owns_data != 0) std::free(l->data);
      delete l;
      l = next;
    }
  }
  head = current = nullptr;
  count = 0;
}

void* DLList::get() const {
  return empty() ? nullptr : current->data;
}
void* DLList::next() const {
  return empty() ? nullptr : current->next_link->data;
}
void* DLList::prev() const {
  return empty() ? nullptr : current->prev_link->data;
}

void* DLList::next(int n) const {
  if (empty()) return nullptr;
  const DLLink* l = current;
  // n % count keeps the walk under one round: with count 3, n = 7 takes one step. For n <= 0 the
  // loop does not run, and the cursor's own data comes back.
  for (int i = 0; i < n % count; ++i) l = l->next_link;
  return l->data;
}

void* DLList::prev(int n) const {
  if (empty()) return nullptr;
  const DLLink* l = current;
  for (int i = 0; i < n % count; ++i) l = l->prev_link;
  return l->data;
}

void* DLList::getAndStep() {
  if (empty()) return nullptr;
  void* d = current->data;
  current = current->next_link;
  return d;
}

void* DLList::getAndBack() {
  if (empty()) return nullptr;
  void* d = current->data;
  current = current->prev_link;
  return d;
}

void DLList::moveTo(void* d) {
  if (empty()) return;
  DLLink* l = current;
  // The search starts at the cursor and stops after count links. If d is held more than once, the
  // first match forward of the cursor wins.
  for (int32_t i = 0; i < count; ++i, l = l->next_link) {
    if (l->data == d) {
      current = l;
      return;
    }
  }
}

void DLList::changeTo(void* d) {
  if (empty()) return;
  // d is stored either way; the old data is freed only when the list owns it.
  if (owns_data != 0) std::free(current->data);
  current->data = d;
}

void DLList::back() {
  if (!empty()) current = current->prev_link;
}

void DLList::step() {
  if (!empty()) current = current->next_link;
}

// ---- elements ----------------------------------------------------------------------
const acis::SPAbox& Assembly_Element::element_box() {
  // The box is computed on the first call only. Later calls return the stored box while box_valid
  // stays 1.
  if (box_valid == 0) compute_box();
  return box;
}

Part::Part() : Assembly_Element(0) {
  name = "No name assigned";
}

Part::Part(const char* part_name, int part_id, int part_number, const char* original_name)
    : Assembly_Element(part_id), number(part_number) {
  name = part_name != nullptr ? part_name : "";
  // orig_name falls back to the name chosen just above, so a null original name with a null part
  // name gives an empty string.
  orig_name = original_name != nullptr ? original_name : name;
}

Part::~Part() {
  if (body != nullptr) acis::delete_body(body);
}

void Part::compute_box() {
  box = get_box(body);
  box_valid = 1;
}

Assembly::Assembly() : Assembly_Element(0) {
  name = "No name assigned";
}

Assembly::Assembly(const char* assembly_name, int assembly_id) : Assembly_Element(assembly_id) {
  name = assembly_name != nullptr ? assembly_name : "";
}

Assembly::~Assembly() {
  // n is read before the loop, and each getAndStep moves one link on, so every child from head
  // onward is deleted once through its virtual destructor. cleanOut then frees the links.
  elements.reset();
  const int n = elements.size();
  for (int i = 0; i < n; ++i) delete elements.getAndStep();
  elements.cleanOut();
}

void Assembly::add_element(Assembly_Element* e) {
  // Reset then back puts the cursor on the tail, so insert appends and the children keep the order
  // they were added in. On an empty list, insert makes the first link.
  if (elements.size() > 0) {
    elements.reset();
    elements.back();
  }
  elements.insert(e);
}

void Assembly::compute_box() {
  // box_valid stays 0 here, so every element_box call on an empty assembly reports again.
  if (elements.size() == 0) {
    ACIS_Reader::Message("Assembly with no elements in Assembly::compute_box()", 0);
    return;
  }
  elements.reset();
  // The first child's box seeds the result and the rest are united with |=. Each child computes
  // its own box on demand, which recurses into sub-assemblies.
  box = elements.getAndStep()->element_box();
  for (int i = 1; i < elements.size(); ++i) box |= elements.getAndStep()->element_box();
  box_valid = 1;
}

// ---- boxes -------------------------------------------------------------------------
acis::SPAbox get_box(acis::BODY* body) {
  if (body == nullptr) return acis::SPAbox();
  const acis::SPAtransf t =
      body->transform() != nullptr ? body->transform()->transform() : acis::scale_transf(1.0);
  return acis::get_body_box(body, &t, false);
}

acis::SPAbox get_box(Part* part) {
  return part != nullptr ? get_box(part->get_body()) : acis::SPAbox();
}

namespace {
acis::BODY* body_of(acis::SHELL* shell) {
  acis::LUMP* lump = shell != nullptr ? shell->lump() : nullptr;
  return lump != nullptr ? lump->body() : nullptr;
}
}  // namespace

acis::SPAbox get_box(acis::SHELL* shell) {
  acis::BODY* body = body_of(shell);
  // The body is reached through the shell's lump. Without a body or a transform, the box is taken
  // untransformed.
  if (body != nullptr && body->transform() != nullptr)
    return acis::get_shell_box(shell, &body->transform()->transform(), false, nullptr);
  return acis::get_shell_box(shell, nullptr, false, nullptr);
}

acis::SPAbox get_box(acis::FACE* face) {
  acis::BODY* body = body_of(face != nullptr ? face->shell() : nullptr);
  if (body != nullptr && body->transform() != nullptr)
    return acis::get_face_box(face, &body->transform()->transform(), false, nullptr);
  return acis::get_face_box(face, nullptr, false, nullptr);
}

acis::SPAbox loosen(acis::SPAbox b) {
  // Each side grows by maximum_interesting_distance: the box (0,0,0)-(1,1,1) becomes
  // (-1e-06,-1e-06,-1e-06)-(1.000001,1.000001,1.000001).
  const acis::SPAvector grow(maximum_interesting_distance, maximum_interesting_distance,
                             maximum_interesting_distance);
  return acis::SPAbox(b.low() - grow, b.high() + grow);
}
