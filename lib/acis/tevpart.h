// The part registry: every part read from a file or built as a primitive,
// in registration order, each with its material.  A part's number is its
// 1-based position.  The registry owns its parts (and their bodies) until a
// node is deleted.  Beside it: the walk that registers an assembly tree's
// parts with their materials from part property files ("<part name>.pnf",
// the word after the first word "material"), the name and material lists
// handed to IDL, read_pro_file and matsout.
#pragma once

#include <cstdint>
#include <string>

#include "lib/acis/assembly.h"

class tevpart {
 public:
  // Takes over part, keeps a copy of material, appends the node at the end.
  tevpart(Part* registered, const char* material_name);
  // Destroys the part (and its body), unlinks the node.
  ~tevpart();
  tevpart(const tevpart&) = delete;
  tevpart& operator=(const tevpart&) = delete;

  const char* get_material() const { return material.c_str(); }
  void set_material(const char* m) { material = m != nullptr ? m : ""; }
  tevpart* stepAndGet() const { return next; }
  Part* get_part() const { return part; }
  const char* get_name() const { return part->get_name(); }
  acis::BODY* get_body() const { return part->get_body(); }
  const acis::SPAbox& element_box() const { return part->element_box(); }

  static tevpart* reset();  // the first node (tevpart::head), or null
  static int count();       // the number of nodes (tevpart::cnt)

  Part* part;
  std::string material;
  tevpart* next = nullptr;
};

// Registers every part of the tree, depth first in list order; the node of
// the last part met directly in assembly's own list, or null.
tevpart* read_parts(Assembly* assembly);
// The number of registered parts; each given holder receives a new array
// (malloc) of that many new texts (malloc): the parts' names, the materials.
int32_t bld_parts_list(char*** names, char*** materials);
// Frees a list made by bld_parts_list.
void free_parts_list(char** list, int32_t count);
// Reads file (when not empty) and registers its parts, then lists all
// registered parts as bld_parts_list does; -1 when the file cannot be read.
int32_t read_pro_file(const char* file, char*** names, char*** materials);
// Saves every registered body, in registry order, to base_name + ".sat".
// 0 when saved; 1 when the file cannot be created (reported) or a save
// refused (raised as a modeller error for the caller's error block).
int matsout(const char* base_name);
