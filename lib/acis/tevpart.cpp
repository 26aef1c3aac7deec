// The part registry, part property files, the lists for IDL and saving.
#include "lib/acis/tevpart.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lib/acis/parse.h"
#include "lib/acis/reader.h"
#include "tivlo_traits.h"

namespace {

constexpr std::size_t kMaxWord = 63;  // part property words, as the files were written

// Reads the next white-space separated word of fp into word.  A word longer
// than kMaxWord characters is consumed whole and comes back as too_long.
bool next_word(FILE* fp, std::string& word, bool& too_long) {
  word.clear();
  too_long = false;
  int c;
  while ((c = std::fgetc(fp)) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do {
    if (word.size() < kMaxWord)
      word.push_back(static_cast<char>(c));
    else
      too_long = true;
  } while ((c = std::fgetc(fp)) != EOF && !std::isspace(c));
  return true;
}

// The material word of a part property file; empty when there is none.
std::string read_material(const std::string& part_name) {
  FILE* fp = std::fopen((part_name + ".pnf").c_str(), "r");
  if (fp == nullptr) return {};
  std::string word, material;
  bool too_long = false;
  while (next_word(fp, word, too_long)) {
    if (too_long || word != "material") continue;
    if (next_word(fp, word, too_long) && !too_long) material = word;
    break;
  }
  std::fclose(fp);
  return material;
}

char* copy_text(const char* text) {
  const std::size_t n = std::strlen(text);
  char* c = static_cast<char*>(std::malloc(n + 1));
  if (c == nullptr) throw std::bad_alloc();
  std::memcpy(c, text, n + 1);
  return c;
}

// After its parts have gone to the registry, a read tree's assemblies are
// of no further use: they are freed without their parts.
void release_tree(Assembly* assembly) {
  Assembly_Element_List* children = assembly->get_elements();
  children->reset();
  const int n = children->size();
  for (int i = 0; i < n; ++i) {
    Assembly_Element* e = children->getAndStep();
    if (e->type() != PART_TYPE) release_tree(static_cast<Assembly*>(e));
  }
  children->cleanOut();
  delete assembly;
}

}  // namespace

tevpart::tevpart(Part* registered, const char* material_name)
    : part(registered), material(material_name != nullptr ? material_name : "") {
  DruskState& s = drusk_state();
  tevpart** link = &s.registry_head;
  while (*link != nullptr) link = &(*link)->next;
  *link = this;
  ++s.registry_count;
}

tevpart::~tevpart() {
  delete part;
  DruskState& s = drusk_state();
  for (tevpart** link = &s.registry_head; *link != nullptr; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  --s.registry_count;
}

tevpart* tevpart::reset() {
  return drusk_state().registry_head;
}
int tevpart::count() {
  return drusk_state().registry_count;
}

tevpart* read_parts(Assembly* assembly) {
  tevpart* last = nullptr;
  Assembly_Element_List* children = assembly->get_elements();
  children->reset();
  const int n = children->size();
  for (int i = 0; i < n; ++i) {
    Assembly_Element* e = children->getAndStep();
    if (e->type() != PART_TYPE) {
      read_parts(static_cast<Assembly*>(e));
      continue;
    }
    auto* part = static_cast<Part*>(e);
    // The older module registers a part read from a file under its
    // original name, and finds its property file by that name.
    if constexpr (TIVLO_ACIS_OLDER) part->name = part->orig_name;
    part->compute_box();
    last = new tevpart(part, "");
    last->set_material(read_material(part->get_name()).c_str());
  }
  return last;
}

int32_t bld_parts_list(char*** names, char*** materials) {
  const int32_t count = tevpart::count();
  auto make = [&](char*** holder, bool want_names) {
    if (holder == nullptr) return;
    // At least one slot, so an empty registry still gives an array.
    auto** list = static_cast<char**>(std::calloc(count > 0 ? count : 1, sizeof(char*)));
    if (list == nullptr) throw std::bad_alloc();
    int32_t i = 0;
    try {
      for (tevpart* t = tevpart::reset(); t != nullptr && i < count; t = t->stepAndGet(), ++i)
        list[i] = copy_text(want_names ? t->get_name() : t->get_material());
    } catch (...) {
      free_parts_list(list, i);
      throw;
    }
    *holder = list;
  };
  make(names, true);
  try {
    make(materials, false);
  } catch (...) {
    if (names != nullptr) {
      free_parts_list(*names, count);
      *names = nullptr;
    }
    throw;
  }
  return count;
}

void free_parts_list(char** list, int32_t count) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < count; ++i) std::free(list[i]);
  std::free(list);
}

namespace {

// Deletes the nodes registered after the first `keep`; with keep_parts
// their parts are left to whoever else holds them.  Nothing allocates.
void forget_nodes_after(int keep, bool keep_parts) {
  tevpart* t = tevpart::reset();
  for (int i = 0; t != nullptr && i < keep; ++i) t = t->stepAndGet();
  while (t != nullptr) {
    tevpart* next = t->stepAndGet();
    if (keep_parts) t->part = nullptr;
    delete t;
    t = next;
  }
}

}  // namespace

int32_t read_pro_file(const char* file, char*** names, char*** materials) {
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  if (file == nullptr || *file == '\0') return bld_parts_list(names, materials);
  Assembly* tree = parse(file);
  if (tree == nullptr) return -1;
  // A read that fails part way (memory ran out) registers nothing.
  const int before = tevpart::count();
  try {
    read_parts(tree);
  } catch (...) {
    // The tree still holds every part, registered or not.
    forget_nodes_after(before, true);
    delete tree;
    throw;
  }
  release_tree(tree);
  try {
    return bld_parts_list(names, materials);
  } catch (...) {
    forget_nodes_after(before, false);
    throw;
  }
}

int matsout(const char* base_name) {
  acis::ENTITY_LIST bodies;
  for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet()) bodies.add(t->get_body());
  // The older module leaves the modeller's file information as it is.
  if constexpr (!TIVLO_ACIS_OLDER) {
    acis::FileInfo info;
    info.set_product_id("TIVLO");
    info.set_units(1000.0);
    acis::api_set_file_info(acis::kFileInfoProductId | acis::kFileInfoUnits, info);
  }
  const std::string file = std::string(base_name != nullptr ? base_name : "") + ".sat";
  std::unique_ptr<FILE, int (*)(FILE*)> fp(std::fopen(file.c_str(), "w"), &std::fclose);
  if (fp == nullptr) {
    ACIS_Reader::Message("Error opening save file " + file + "\n", 0);
    return 1;
  }
  const acis::outcome saved = acis::api_save_entity_list(fp.get(), true, bodies);
  if (std::fclose(fp.release()) != 0) acis::sys_error(acis::kWriteFailed);
  acis::check_outcome(saved);
  return 0;
}
