// The assembly model: an element is a part (one body) or an assembly (an
// ordered list of child elements); every element computes its world box on
// first request and keeps it.  Beside it, DLList, the circular doubly linked
// list of untyped pointers with a cursor that holds an assembly's children,
// and the box helpers get_box and loosen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/acis/acis.h"

// Model length below which two things count as touching.
inline constexpr double maximum_interesting_distance = 1e-06;

// One link of a DLList; the list makes and frees them.
struct DLLink {
  DLLink* next_link = nullptr;
  DLLink* prev_link = nullptr;
  void* data = nullptr;
};

// Circular doubly linked list of pointers it does not own (unless owns_data
// is set, when cleanOut and changeTo free, as raw memory, each data pointer
// they drop).  Every operation on an empty list does nothing or gives null.
class DLList {
 public:
  DLList() = default;
  ~DLList() { cleanOut(); }
  DLList(const DLList&) = delete;
  DLList& operator=(const DLList&) = delete;

  int insertLink(void* d);  // after the cursor; the cursor moves onto it; 0
  void* cutLink();          // the cursor's link; the cursor moves to the next
  void cleanOut();
  void* get() const;
  void* next() const;
  void* prev() const;
  void* next(int n) const;  // n links forward, wrapping; n <= 0: the cursor's
  void* prev(int n) const;
  void* getAndStep();
  void* getAndBack();
  void moveTo(void* d);  // at most one round forward; unmoved when absent
  void changeTo(void* d);
  void reset() { current = head; }
  void back();
  void step();
  int size() const { return count; }

  DLLink* head = nullptr;
  DLLink* current = nullptr;
  int32_t count = 0;
  int owns_data = 0;

 private:
  bool empty() const { return head == nullptr || count == 0; }
};

enum Assembly_Element_Type : int { PART_TYPE = 0, ASSEMBLY_TYPE = 1 };

class Assembly_Element {
 public:
  virtual void compute_box() = 0;
  virtual int type() const = 0;
  // Destroys the element by its kind (a part with its body, an assembly
  // with its children).
  virtual ~Assembly_Element() = default;

  const acis::SPAbox& element_box();
  const char* get_name() const { return name.c_str(); }
  int get_id() const { return id; }

  int box_valid = 0;
  acis::SPAbox box;
  int32_t id = 0;
  std::string name;

 protected:
  explicit Assembly_Element(int element_id) : id(element_id) {}
};

class Part : public Assembly_Element {
 public:
  Part();
  Part(const char* part_name, int part_id, int part_number, const char* original_name);
  ~Part() override;  // deletes the body
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;

  int type() const override { return PART_TYPE; }
  void compute_box() override;

  const char* get_orig_name() const { return orig_name.c_str(); }
  acis::BODY* get_body() const { return body; }
  void set_body(acis::BODY* b) { body = b; }
  void set_color(int c) { color = c; }
  int get_number() const { return number; }

  int32_t number = 0;
  std::string orig_name;
  int32_t color = 0;
  acis::BODY* body = nullptr;
};

// A DLList of Assembly_Element pointers.
class Assembly_Element_List : public DLList {
 public:
  int insert(Assembly_Element* e) { return insertLink(e); }
  Assembly_Element* getAndStep() { return static_cast<Assembly_Element*>(DLList::getAndStep()); }
};

class Assembly : public Assembly_Element {
 public:
  Assembly();
  Assembly(const char* assembly_name, int assembly_id);
  ~Assembly() override;  // destroys every child, from head on
  Assembly(const Assembly&) = delete;
  Assembly& operator=(const Assembly&) = delete;

  int type() const override { return ASSEMBLY_TYPE; }
  void compute_box() override;
  Assembly_Element_List* get_elements() { return &elements; }
  void add_element(Assembly_Element* e);

  Assembly_Element_List elements;
};

// World boxes: a body under its own transform (identity when it has none);
// a part's body, computed anew; a shell or face under its body's transform.
acis::SPAbox get_box(acis::BODY* body);
acis::SPAbox get_box(Part* part);
acis::SPAbox get_box(acis::SHELL* shell);
acis::SPAbox get_box(acis::FACE* face);
// b grown by maximum_interesting_distance on all six sides.
acis::SPAbox loosen(acis::SPAbox b);
