// A C++ host of the geometry module: built against the headers a host is
// given and linked with the built module and libacis_layer (not the
// module's sources), so every class and routine it names comes from the
// module's export table and the modeller from the layer the module uses
// too.  It names entities, reads the texts back and checks the type tests,
// registers classes of its own, and saves and restores a named body that
// carries its attribute as well; exit status 0 when all holds, else the
// number of failed checks, each reported on standard error.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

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

// The host's own classes, made with the module's persistent_class as the
// header describes: a tag at level 2 under ATTRIB, and a note with a text at
// level 3 under the tag, each registered with the modeller's restore table.
int HOST_TAG_TYPE = 0;
int HOST_NOTE_TYPE = 0;
acis::subclass_list HOST_TAG_subclasses;
acis::subclass_list HOST_NOTE_subclasses;
acis::METHOD_TABLE HOST_TAG_METHODS;
acis::METHOD_TABLE HOST_NOTE_METHODS;
constexpr drusk::persistent_facts HOST_TAG_facts{"htag", 2, "host_tag", &HOST_TAG_TYPE,
                                                 &HOST_TAG_METHODS};
constexpr drusk::persistent_facts HOST_NOTE_facts{"hnote", 3, "host_note", &HOST_NOTE_TYPE,
                                                  &HOST_NOTE_METHODS};

class HOST_TAG : public drusk::persistent_class<HOST_TAG, acis::ATTRIB, HOST_TAG_facts> {
 public:
  explicit HOST_TAG(acis::ENTITY* owner = nullptr) : persistent_class(owner) {}
};

class HOST_NOTE : public drusk::persistent_class<HOST_NOTE, HOST_TAG, HOST_NOTE_facts> {
 public:
  explicit HOST_NOTE(acis::ENTITY* owner = nullptr, const char* text = "")
      : persistent_class(owner), text_(text) {}
  const std::string& text() const { return text_; }
  void save_common() const {
    persistent_class::save_common();
    acis::write_string(text_.c_str());
  }
  void restore_common() {
    persistent_class::restore_common();
    text_ = acis::read_string().value_or("");
  }

 private:
  std::string text_;
};

acis::restore_def HOST_TAG_restore_def(acis::ATTRIB_subclasses, "htag", &HOST_TAG_TYPE,
                                       HOST_TAG::restore_record, HOST_TAG_subclasses);
acis::restore_def HOST_NOTE_restore_def(HOST_TAG_subclasses, "hnote", &HOST_NOTE_TYPE,
                                        HOST_NOTE::restore_record, HOST_NOTE_subclasses);

const HOST_NOTE* note_of(const acis::ENTITY* e) {
  return static_cast<const HOST_NOTE*>(acis::find_attrib(e, HOST_TAG_TYPE, HOST_NOTE_TYPE));
}

bool ok(const acis::outcome& o, const char* what) {
  if (!o.ok())
    std::fprintf(stderr, "host_attribs: %s: error %d '%s'\n", what, o.error_number(),
                 acis::find_err_mess(o.error_number()));
  return o.ok();
}

// The host's classes beside the module's: codes of their own, and type
// tests that answer by a class's identity at its level.
void check_classes() {
  const std::set<int> codes{acis::ENTITY_TYPE, acis::ATTRIB_TYPE, acis::BODY_TYPE,  acis::FACE_TYPE,
                            acis::VERTEX_TYPE, ATTRIB_KVQ_TYPE,   ATTRIB_NAME_TYPE, ATTRIB_XJR_TYPE,
                            ENTITY_XJR_TYPE,   HOST_TAG_TYPE,     HOST_NOTE_TYPE};
  check(codes.size() == 11 && *codes.begin() == acis::ENTITY_TYPE,
        "the host's type codes collide with none of the modeller's and the module's");

  ENTITY_XJR* owner = new ENTITY_XJR();
  auto* tag = new HOST_TAG(owner);
  auto* note = new HOST_NOTE(owner, "memo");
  check(tag->identity(2) == HOST_TAG_TYPE && note->identity(2) == HOST_TAG_TYPE &&
            note->identity(3) == HOST_NOTE_TYPE && note->identity(1) == acis::ATTRIB_TYPE,
        "the host's classes' identity by level");
  check(!is_ATTRIB_KVQ(tag) && !is_ATTRIB_XJR(tag) && !is_ATTRIB_NAME(tag),
        "the host's level-2 class is none of the module's");
  check(
      !is_ATTRIB_KVQ(note) && !is_ATTRIB_XJR(note) && !is_ATTRIB_NAME(note) && !is_ENTITY_XJR(note),
      "the host's level-3 class is none of the module's");
  check(get_name(owner) == nullptr && get_option(owner) == nullptr,
        "an entity carrying only the host's attributes has no name");
  set_name(owner, "buoy");
  check(same(get_name(owner), "buoy") && same(get_option(owner), "") && note_of(owner) == note &&
            note->text() == "memo",
        "a name attribute beside the host's");
  check(acis::find_attrib(owner, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE) != note &&
            acis::find_attrib(owner, HOST_TAG_TYPE) == tag,
        "find_attrib tells the host's classes from the module's");
  delete owner;  // with its attributes
}

// A named body with the host's note, saved and restored through the host.
void check_save_and_restore() {
  acis::BODY* body = nullptr;
  if (!ok(acis::api_make_cuboid(1, 2, 3, body), "cuboid")) return check(false, "a cuboid");
  set_name(body, "hull");
  set_option(body, "steel");
  new HOST_NOTE(body, "tow point aft");

  std::FILE* fp = std::tmpfile();
  acis::ENTITY_LIST saved;
  saved.add(body);
  check(fp != nullptr && ok(acis::api_save_entity_list(fp, true, saved), "save"),
        "the named body saves");
  std::string text;
  if (fp != nullptr) {
    std::rewind(fp);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) text.append(buf, n);
  }
  check(text.find("name-kvq-attrib") != std::string::npos &&
            text.find("@4 hull @5 steel") != std::string::npos &&
            text.find("hnote-htag-attrib") != std::string::npos,
        "the save file holds the name record and the host's");

  acis::ENTITY_LIST back;
  if (fp != nullptr) std::rewind(fp);
  check(fp != nullptr && ok(acis::api_restore_entity_list(fp, true, back), "restore"),
        "the save file restores");
  if (fp != nullptr) std::fclose(fp);
  acis::ENTITY* restored = back[0];
  check(back.count() == 1 && restored != nullptr && restored->identity() == acis::BODY_TYPE,
        "one body back");
  check(same(get_name(restored), "hull") && same(get_option(restored), "steel"),
        "the restored body's name and option");
  check(is_ATTRIB_NAME(acis::find_attrib(restored, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE)),
        "the restored name attribute is an ATTRIB_NAME");
  const HOST_NOTE* note = note_of(restored);
  check(note != nullptr && note->text() == "tow point aft" && !is_ATTRIB_NAME(note),
        "the restored host note");

  acis::delete_body(body);
  if (restored != nullptr && restored->identity() == acis::BODY_TYPE)
    acis::delete_body(static_cast<acis::BODY*>(restored));
}

}  // namespace

int main() {
  ATTRIB_NAME_FORCE_LINK();
  // Everything the host and the module make comes from the one allocator.
  const std::size_t live_at_start = acis::acis_live_bytes();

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

  check_classes();
  check_save_and_restore();
  check(acis::acis_live_bytes() == live_at_start, "every entity is returned to the allocator");

  if (failures == 0) std::puts("host_attribs: every check held");
  return failures;
}
