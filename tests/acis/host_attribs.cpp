// A C++ host of the geometry module: it links the modeller and libdrusk_lnx
// (not the module's sources), so every class and routine it names must come
// from the module's export table.  It names entities, reads the texts back
// and checks the type tests; exit status 0 when all holds, else the number
// of failed checks, each reported on standard error.
#include <cstdio>
#include <cstring>

#include "drusk_attribs.h"
#include "platform/acis/acis.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "host_attribs: failed: %s\n", what);
  ++failures;
}

bool same(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

int main() {
  ATTRIB_NAME_FORCE_LINK();

  // An entity of the module's own, named and given an option.
  ENTITY_XJR* marker = new ENTITY_XJR();
  check(is_ENTITY_XJR(marker) && std::strcmp(marker->type_name(), "xjr") == 0, "ENTITY_XJR made");
  check(get_name(marker) == nullptr && get_option(marker) == nullptr, "no name at first");
  set_name(marker, "wheel");
  check(same(get_name(marker), "wheel"), "the name is read back");
  check(same(get_option(marker), ""), "a new name attribute has the empty option");
  set_option(marker, "spin=3");
  check(same(get_option(marker), "spin=3"), "the option is read back");
  check(same(get_name(marker), "wheel"), "the name stays");
  acis::ATTRIB* a = marker->attrib();
  check(is_ATTRIB_NAME(a) && is_ATTRIB_KVQ(a) && !is_ATTRIB_XJR(a), "the attribute's types");
  check(a != nullptr && a->identity(3) == ATTRIB_NAME_TYPE && a->identity(2) == ATTRIB_KVQ_TYPE &&
            a->identity(4) == -1,
        "the attribute's identity by level");
  check(a != nullptr && a->next() == nullptr, "one name attribute");
  set_name(marker, nullptr);
  check(get_name(marker) == nullptr && same(get_option(marker), "spin=3"), "a name set to none");
  delete marker;  // with its attribute

  // A body of the modeller, named by the module.
  acis::BODY* body = nullptr;
  check(acis::api_make_cuboid(1, 2, 3, body).ok() && body != nullptr, "a cuboid");
  set_option(body, "steel");
  check(same(get_option(body), "steel") && same(get_name(body), ""), "a body's option");
  acis::delete_body(body);

  // The classes made directly.
  ENTITY_XJR* other = new ENTITY_XJR();
  auto* kvq = new ATTRIB_KVQ(other);
  auto* xjr = new ATTRIB_XJR(other);
  auto* named = new ATTRIB_NAME(other, "hub", "o");
  check(is_ATTRIB_KVQ(kvq) && !is_ATTRIB_NAME(kvq), "ATTRIB_KVQ is no ATTRIB_NAME");
  check(is_ATTRIB_XJR(xjr) && !is_ATTRIB_KVQ(xjr), "ATTRIB_XJR");
  check(same(named->name(), "hub") && same(named->option(), "o"), "ATTRIB_NAME's texts");
  check(same(get_name(other), "hub"), "found past the other attributes");
  named->set_name("rim");
  check(same(get_name(other), "rim"), "ATTRIB_NAME::set_name");
  check(!is_ATTRIB_NAME(nullptr) && !is_ENTITY_XJR(nullptr), "none is no class");
  delete other;

  if (failures == 0) std::puts("host_attribs: every check held");
  return failures;
}
