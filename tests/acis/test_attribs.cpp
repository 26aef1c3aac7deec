// The persistent classes, the entity framework under them, and save files.
#include "helpers.h"
#include "drusk_attribs.h"

using namespace acis;
using acis_test::ScratchDir;

namespace {

// Args is the smallest METHOD_ARGS a call_method needs. type_name returns the stored text, which
// call_method compares against the METHOD_ID's argument type. The pointer is kept, not copied, so
// string literals are passed.
class Args : public METHOD_ARGS {
 public:
  explicit Args(const char* type) : type_(type) {}
  const char* type_name() const override { return type_; }

 private:
  const char* type_;
};

// answer_7 returns 7, a result that cannot be mistaken for the 0 that call_method gives when no
// method matches.
int answer_7(ENTITY*, const METHOD_ARGS&) {
  return 7;
}

}  // namespace

TEST(Attribs, NameAndOptionTexts) {
  BODY* b = new BODY();
  // A body without any name attribute answers null for both texts.
  EXPECT_EQ(get_name(b), nullptr);
  EXPECT_EQ(get_option(b), nullptr);
  set_name(b, "wheel");
  EXPECT_STREQ(get_name(b), "wheel");
  EXPECT_STREQ(get_option(b), "");  // a new attribute's other text is empty, not none
  set_option(b, "rim");
  EXPECT_STREQ(get_option(b), "rim");
  EXPECT_STREQ(get_name(b), "wheel");
  // Clearing the name keeps the attribute, because its option is still set. The name reads null
  // while "rim" survives.
  set_name(b, nullptr);
  EXPECT_EQ(get_name(b), nullptr);
  EXPECT_STREQ(get_option(b), "rim");
  int count = 0;
  for (ATTRIB* a = b->attrib(); a != nullptr; a = a->next()) ++count;
  EXPECT_EQ(count, 1);  // one name attribute, changed in place

  BODY* c = new BODY();
  set_option(c, "only");
  // An attribute created by setting only the option has an empty name, the mirror of the empty
  // option seen above.
  EXPECT_STREQ(get_name(c), "");
  delete_body(b);
  delete_body(c);
}

TEST(Attribs, IdentityAndTypeTests) {
  BODY* b = new BODY();
  auto* kvq = new ATTRIB_KVQ(b);
  auto* name = new ATTRIB_NAME(b, "n", "o");
  auto* xjr = new ATTRIB_XJR(b);
  auto* ent = new ENTITY_XJR();
  // A null entity is not of any kind.
  EXPECT_FALSE(is_ATTRIB_NAME(nullptr));
  EXPECT_FALSE(is_ATTRIB_NAME(kvq));
  EXPECT_TRUE(is_ATTRIB_NAME(name));
  // ATTRIB_NAME is a kind of ATTRIB_KVQ, so the KVQ test accepts it, while ATTRIB_XJR is not one.
  EXPECT_TRUE(is_ATTRIB_KVQ(name));
  EXPECT_TRUE(is_ATTRIB_XJR(xjr));
  EXPECT_FALSE(is_ATTRIB_KVQ(xjr));
  EXPECT_TRUE(is_ENTITY_XJR(ent));
  // Levels: 0 own, 1 ATTRIB, 2 KVQ, 3 NAME, -1 above.
  EXPECT_EQ(name->identity(0), ATTRIB_NAME_TYPE);
  EXPECT_EQ(name->identity(1), ATTRIB_TYPE);
  EXPECT_EQ(name->identity(2), ATTRIB_KVQ_TYPE);
  EXPECT_EQ(name->identity(3), ATTRIB_NAME_TYPE);
  // Asking past the deepest level gives -1. KVQ has nothing at level 3, and ENTITY_XJR has its own
  // type at level 1 and nothing at level 2.
  EXPECT_EQ(name->identity(4), -1);
  EXPECT_EQ(kvq->identity(3), -1);
  EXPECT_EQ(ent->identity(1), ENTITY_XJR_TYPE);
  EXPECT_EQ(ent->identity(2), -1);
  EXPECT_NE(ATTRIB_XJR_TYPE, ENTITY_XJR_TYPE);
  // find_attrib skips the other kinds.
  EXPECT_EQ(find_attrib(b, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE, -1, -1), name);
  // Asked only for the KVQ level, find_attrib returns kvq, not the name attribute that also passes
  // that test.
  EXPECT_EQ(find_attrib(b, ATTRIB_KVQ_TYPE), kvq);
  EXPECT_EQ(find_attrib(b, ATTRIB_XJR_TYPE), xjr);
  delete ent;
  delete_body(b);
}

TEST(Attribs, MethodsByName) {
  BODY* b = new BODY();
  auto* a = new ATTRIB_NAME(b, "n", "o");
  const METHOD_ID id("weight", "weight_args");
  EXPECT_EQ(a->call_method(id, Args("weight_args")), 0);  // none stored anywhere
  // The method is stored in ATTRIB_NAME's table under the name and argument-type pair.
  ATTRIB_NAME::add_method(id, answer_7);
  EXPECT_EQ(a->call_method(id, Args("weight_args")), 7);
  EXPECT_EQ(a->call_method(id, Args("other_args")), 0);  // wrong argument type
  const METHOD_ID parent_id("colour", "colour_args");
  ATTRIB_KVQ::add_method(parent_id, answer_7);
  EXPECT_EQ(a->call_method(parent_id, Args("colour_args")), 7);  // found in the parent's table
  delete_body(b);
}

TEST(Attribs, DebugListsAndListing) {
  BODY* b = new BODY();
  auto* a = new ATTRIB_NAME(b, "nm", nullptr);
  // lookup(false) only searches and gives -1 while no debug list exists for the type. lookup(true)
  // creates the list and returns index 0.
  EXPECT_EQ(a->lookup(false), -1);
  EXPECT_EQ(find_debug_list(ATTRIB_NAME_TYPE), nullptr);
  EXPECT_EQ(a->lookup(true), 0);
  ASSERT_NE(find_debug_list(ATTRIB_NAME_TYPE), nullptr);
  EXPECT_EQ(find_debug_list(ATTRIB_NAME_TYPE)->label(), "name");
  auto* e = new ENTITY_XJR();
  EXPECT_EQ(e->lookup(true), 0);
  EXPECT_EQ(find_debug_list(ENTITY_XJR_TYPE)->label(), "xjr");

  char* text = nullptr;
  std::size_t len = 0;
  // open_memstream collects debug_ent's output in a malloc'd buffer. fclose must come first, so
  // that text and len are final before they are copied; the buffer is then freed.
  FILE* mem = open_memstream(&text, &len);
  a->debug_ent(mem);
  std::fclose(mem);
  const std::string listing(text, len);
  std::free(text);
  // Labels are padded to 20 columns: "name_data" takes 9 plus 11 spaces. A null option is listed
  // as "(none)".
  EXPECT_NE(listing.find("name_data           nm\n"), std::string::npos);
  EXPECT_NE(listing.find("option_data         (none)\n"), std::string::npos);
  delete e;
  delete_body(b);
}

TEST(Attribs, SplitAndMerge) {
  BODY* named = new BODY();
  BODY* piece = new BODY();
  set_name(named, "hub");
  set_option(named, "steel");
  auto* a = static_cast<ATTRIB_NAME*>(find_attrib(named, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE));
  // split_owner gives the new piece a name attribute carrying both texts of the original.
  a->split_owner(piece);
  EXPECT_STREQ(get_name(piece), "hub");
  EXPECT_STREQ(get_option(piece), "steel");

  BODY* survivor = new BODY();
  a->merge_owner(survivor, false);  // the owner is not going: nothing happens
  EXPECT_EQ(get_name(survivor), nullptr);
  // When the owner is going away, the attribute moves to the survivor and the original owner is
  // left unnamed.
  a->merge_owner(survivor, true);
  EXPECT_STREQ(get_name(survivor), "hub");
  EXPECT_EQ(get_name(named), nullptr);
  // A survivor with a name of its own keeps it.
  auto* b = static_cast<ATTRIB_NAME*>(find_attrib(piece, ATTRIB_KVQ_TYPE, ATTRIB_NAME_TYPE));
  b->merge_owner(survivor, true);
  // Because survivor already has a name, nothing moves and piece keeps its own attribute.
  EXPECT_STREQ(get_name(piece), "hub");
  delete_body(named);
  delete_body(piece);
  delete_body(survivor);
}

TEST(Attribs, RollBackCopiesShareTextsAndGoWithTheBlock) {
  const std::size_t before = acis_live_bytes();
  BODY* b = new BODY();
  set_name(b, "first");
  // api_block runs the lambda and turns the sys_error into the returned outcome instead of letting
  // it escape.
  const outcome o = api_block([&] {
    set_name(b, "second");  // backs up once
    set_name(b, "third");
    sys_error(kSliceFailed);
  });
  EXPECT_EQ(o.error_number(), kSliceFailed);
  EXPECT_STREQ(get_name(b), "third");  // no roll-back history is kept
  delete_body(b);
  // The live byte count returns to its start after the body is deleted, so any backup texts made
  // inside the block were freed.
  EXPECT_EQ(acis_live_bytes(), before);
}

TEST(Attribs, CopiedWithTheirBody) {
  BODY* b = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  set_name(b, "block");
  // face()->next() is the shell's second face, and the copy is looked up by the same position.
  FACE* f = b->lump()->shell()->face()->next();
  set_name(f, "top");
  BODY* c = nullptr;
  ASSERT_TRUE(api_copy_body(b, c).ok());
  EXPECT_STREQ(get_name(c), "block");
  FACE* cf = c->lump()->shell()->face()->next();
  EXPECT_STREQ(get_name(cf), "top");
  // Only the named face carries an attribute on the copy; the first face stays unnamed.
  EXPECT_EQ(get_name(c->lump()->shell()->face()), nullptr);
  set_name(cf, "changed");
  EXPECT_STREQ(get_name(f), "top");  // fresh copies of the texts
  delete_body(b);
  delete_body(c);
}

class SaveFiles : public ScratchDir {};

TEST_F(SaveFiles, RoundTripKeepsOrderShapesAndAttributes) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  BODY* ball = acis_test::sphere_at(5, 0, 0, 2);
  set_name(cube, "cube");  // empty option
  set_option(ball, "opt");
  FACE* face = cube->lump()->shell()->face()->next()->next();
  // The face box is taken in the body's transform before saving, so it can be compared with the
  // restored face's box.
  const SPAbox face_box = get_face_box(face, &cube->transform()->transform(), false, nullptr);
  set_name(face, "marked");
  auto* marker = new ENTITY_XJR();
  // An attribute on a non-body entity shows that entities other than bodies are saved with their
  // attributes.
  new ATTRIB_XJR(marker);
  // Entities are saved in the order cube, marker, ball, and the restored list must keep that
  // order.
  acis_test::save("two.sat", {cube, marker, ball});
  delete_body(cube);
  delete_body(ball);
  delete marker;

  ENTITY_LIST list;
  ASSERT_TRUE(acis_test::restore("two.sat", list).ok());
  ASSERT_EQ(list.count(), 3);
  auto* c = dynamic_cast<BODY*>(list[0]);
  auto* m = dynamic_cast<ENTITY_XJR*>(list[1]);
  auto* s = dynamic_cast<BODY*>(list[2]);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(acis_test::volume(c), 1.0, 1e-9);
  // Volume of the radius 2 sphere: 4/3·π·2³ ≈ 33.51.
  EXPECT_NEAR(acis_test::volume(s), 4.0 / 3.0 * 3.141592653589793 * 8, 1e-6);
  EXPECT_STREQ(get_name(c), "cube");
  EXPECT_STREQ(get_option(c), "");
  // The ball got only an option, so its name reads back empty.
  EXPECT_STREQ(get_name(s), "");
  EXPECT_STREQ(get_option(s), "opt");
  EXPECT_TRUE(is_ATTRIB_XJR(m->attrib()));
  FACE* rf = c->lump()->shell()->face()->next()->next();
  EXPECT_STREQ(get_name(rf), "marked");
  const SPAbox rb = get_face_box(rf, &c->transform()->transform(), false, nullptr);
  EXPECT_NEAR(rb.low().x(), face_box.low().x(), 1e-9);
  EXPECT_NEAR(rb.high().z(), face_box.high().z(), 1e-9);
  FileInfo info;
  api_get_file_info(info);
  // Restored entities belong to the caller and are deleted one by one.
  for (int i = 0; i < list.count(); ++i) delete list[i];
}

TEST_F(SaveFiles, ForeignTruncatedAndDamagedFilesAreRefused) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  set_name(cube, "cube");
  acis_test::save_bodies("good.sat", {cube});
  const std::string good = acis_test::read_text("good.sat");
  // The byte count is taken after the good save, so every failed restore below must free all it
  // allocated.
  const std::size_t before = acis_live_bytes();

  // Text that is not in this save format is refused outright, as is an empty file.
  acis_test::write_text("foreign.sat", "400 0 1 0\n@8 something else\n");
  ENTITY_LIST list;
  EXPECT_EQ(acis_test::restore("foreign.sat", list).error_number(), kNotSaveFile);
  acis_test::write_text("empty.sat", "");
  EXPECT_EQ(acis_test::restore("empty.sat", list).error_number(), kNotSaveFile);

  // Every cut of a good file fails cleanly.
  for (std::size_t cut :
       {good.size() / 8, good.size() / 3, good.size() / 2, good.size() - 20, good.size() - 3}) {
    acis_test::write_text("cut.sat", good.substr(0, cut));
    // Cuts fall at 1/8, 1/3 and 1/2 of the file and at 20 and 3 bytes before its end. The streamed
    // cut names the failing case.
    EXPECT_EQ(acis_test::restore("cut.sat", list).error_number(), kDamagedSave) << cut;
  }
  // A damaged shape text and a huge string length.
  std::string bad = good;
  // Renaming a shape keyword makes its record unreadable.
  bad.replace(bad.find("Curve2ds"), 8, "Curve2dz");
  acis_test::write_text("bad.sat", bad);
  EXPECT_EQ(acis_test::restore("bad.sat", list).error_number(), kDamagedSave);
  std::string huge = good;
  // The first length token after "body" is replaced by an enormous length, which must be refused
  // as damaged.
  const std::size_t at = huge.find("@", huge.find("body"));
  huge.replace(at, huge.find(' ', at) - at, "@99999999999");
  acis_test::write_text("huge.sat", huge);
  EXPECT_EQ(acis_test::restore("huge.sat", list).error_number(), kDamagedSave);
  // Failed restores add nothing to the list and leave no allocation behind.
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(acis_live_bytes(), before);
}

TEST_F(SaveFiles, UnknownSubclassRestoresAsItsBase) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  acis_test::save_bodies("one.sat", {cube});
  std::string text = acis_test::read_text("one.sat");
  // Add an attribute record of a class derived from "name" that this
  // library does not know, with data of its own after the name's.
  const std::size_t header_counts = text.find("1 1\n");
  ASSERT_NE(header_counts, std::string::npos);
  text.replace(header_counts, 4, "1 2\n");
  // The record is placed just before the end marker. It restores as a plain name attribute "gear"
  // with a null option, and the extra data after the name's fields is not taken in.
  text.insert(text.find("End-of-save"), "-1 fancy-name-kvq-attrib $0 -1 @4 gear @-1 @3 x y 42 #\n");
  acis_test::write_text("derived.sat", text);
  ENTITY_LIST list;
  ASSERT_TRUE(acis_test::restore("derived.sat", list).ok());
  ASSERT_EQ(list.count(), 1);
  EXPECT_STREQ(get_name(list[0]), "gear");
  EXPECT_EQ(get_option(list[0]), nullptr);
  delete list[0];
}

TEST_F(SaveFiles, DamagedBytesNeverCrash) {
  BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  BODY* ball = acis_test::sphere_at(3, 0, 0, 1);
  set_name(cube, "cube");
  acis_test::save_bodies("good.sat", {cube, ball});
  const std::string good = acis_test::read_text("good.sat");
  const std::size_t before = acis_live_bytes();
  unsigned seed = 12345;
  // A linear congruential generator with a fixed seed makes every round's damage repeat from run
  // to run.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  const char replacements[] = {'0', '9', '-', ' ', '\n', '#', '@', '$', 'x', '.'};
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    // Rounds damage 1, 2 or 3 bytes in turn, each replaced by a character meaningful to the save
    // syntax.
    for (int k = 0; k < 1 + round % 3; ++k)
      bad[next() % bad.size()] = replacements[next() % sizeof replacements];
    acis_test::write_text("bad.sat", bad);
    ENTITY_LIST list;
    const outcome o = acis_test::restore("bad.sat", list);
    // A restore may succeed on harmless damage, and its entities are then deleted. On failure the
    // list must stay empty. Either way, no bytes may leak over the 300 rounds.
    if (o.ok()) {
      for (int i = 0; i < list.count(); ++i) delete list[i];
    } else {
      EXPECT_EQ(list.count(), 0);
    }
  }
  EXPECT_EQ(acis_live_bytes(), before);
}
