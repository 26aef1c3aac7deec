// Reading assembly and save files into assembly trees.
#include <filesystem>

#include "drusk.h"
#include "helpers.h"
#include "drusk_attribs.h"
#include "lib/acis/parse.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

using acis_test::ScratchDir;

namespace {

// Fixture for parse(): it writes save files of unit cubes and assembly records, and reads back the
// tree parse builds.
class Reader : public ScratchDir {
 protected:
  // One unit cube with its low corner at the origin per file, or n of them
  // side by side along x.
  static void cubes(const std::string& file, int n) {
    std::vector<acis::BODY*> bodies;
    // Cube i spans x from 2i to 2i+1, so each low corner shows its position in the file: the third
    // cube starts at x = 4.
    for (int i = 0; i < n; ++i)
      bodies.push_back(acis_test::cuboid_at(2 * i, 0, 0, 2 * i + 1, 1, 1));
    acis_test::save_bodies(file, bodies);
  }
  // An assembly record is a file name, an integer id, nine rotation entries (identity here) and
  // three translation values; std::to_string writes 5 as 5.000000.
  static std::string record(const std::string& file, int id, double tx, double ty, double tz) {
    return file + " " + std::to_string(id) + "  1 0 0  0 1 0  0 0 1  " + std::to_string(tx) + " " +
           std::to_string(ty) + " " + std::to_string(tz) + "\n";
  }
  // The element list is walked with its own cursor, reset first so that an earlier walk does not
  // move the start; results come in list order.
  static std::vector<Assembly_Element*> children(Assembly* a) {
    std::vector<Assembly_Element*> out;
    a->get_elements()->reset();
    for (int i = 0; i < a->get_elements()->size(); ++i)
      out.push_back(a->get_elements()->getAndStep());
    return out;
  }
  // Only valid for part elements, since the element is cast to Part unchecked.
  static acis::SPAposition low_corner(Assembly_Element* e) {
    return get_box(static_cast<Part*>(e)).low();
  }
};

}  // namespace

// "b.sa", "noext" and "dir.b/part" are each refused with the same message naming them; the last
// has a dot only in its directory.
TEST_F(Reader, FileNamesThatAreRefused) {
  for (const char* name : {"b.sa", "noext", "dir.b/part"}) {
    idl_recorder::clear();
    EXPECT_EQ(parse(name), nullptr) << name;
    EXPECT_EQ(idl_recorder::texts(),
              std::vector<std::string>{std::string("Bad filename in decide(): ") + name});
  }
  cubes("a.sat", 1);
  Assembly* a = parse("a.sat");  // five characters are enough
  ASSERT_NE(a, nullptr);
  delete a;
}

// Upper-case ".ASY" takes the save-file path: its message has the leading space of save files and
// "File does not exist", not the assembly file's "FAILED TO OPEN".
TEST_F(Reader, UpperCaseAsyIsASaveFile) {
  EXPECT_EQ(parse("TOP.ASY"), nullptr);
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{" parsing TOP.ASY", "File does not exist: TOP.ASY"}));
}

// A single-body save file yields an unnamed top assembly with one part named after the file stem,
// numbered 1.
TEST_F(Reader, SaveFileWithOneOrThreeBodies) {
  cubes("single.sat", 1);
  Assembly* one = parse("single.sat");
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->get_name(), "No name assigned");
  auto kids = children(one);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_STREQ(kids[0]->get_name(), "single");
  EXPECT_EQ(static_cast<Part*>(kids[0])->get_number(), 1);
  delete one;

  // The directory name holds a dot too; the directory is dropped, and of "wheel.v2.sat" only
  // ".sat" is dropped.
  std::filesystem::create_directory("dir.d");
  cubes("dir.d/wheel.v2.sat", 3);
  idl_recorder::clear();
  Assembly* three = parse("dir.d/wheel.v2.sat");
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{" parsing dir.d/wheel.v2.sat"});
  EXPECT_STREQ(three->get_name(), "wheel.v2");  // only the last extension goes
  kids = children(three);
  ASSERT_EQ(kids.size(), 3u);
  // With several bodies, each part gets the stem plus a three-digit index from 001, and keeps the
  // plain stem as its original name.
  const char* names[] = {"wheel.v2_001", "wheel.v2_002", "wheel.v2_003"};
  for (int i = 0; i < 3; ++i) {
    auto* p = static_cast<Part*>(kids[i]);
    EXPECT_STREQ(p->get_name(), names[i]);
    EXPECT_STREQ(p->get_orig_name(), "wheel.v2");
    EXPECT_EQ(p->get_number(), i + 1);
    EXPECT_NEAR(low_corner(p).x(), 2.0 * i, 1e-7);  // restore order is file order
  }
  delete three;
}

// Record ids (7, 8) are kept as element ids, while part numbers run 1, 2 in reading order.
TEST_F(Reader, AssemblyFilePlacesAndNumbersItsParts) {
  cubes("left.sat", 1);
  cubes("right.sat", 1);
  acis_test::write_text("pair.asy",
                        record("left.sat", 7, 0, 0, 0) + record("right.sat", 8, 5, 0, 0));
  Assembly* pair = parse("pair.asy");
  ASSERT_NE(pair, nullptr);
  EXPECT_STREQ(pair->get_name(), "pair");
  auto kids = children(pair);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->get_id(), 7);
  EXPECT_EQ(kids[1]->get_id(), 8);
  EXPECT_EQ(static_cast<Part*>(kids[0])->get_number(), 1);
  EXPECT_EQ(static_cast<Part*>(kids[1])->get_number(), 2);
  // The right cube was translated by 5 in x, and the translation is folded into its geometry,
  // leaving the body with no transform.
  EXPECT_NEAR(low_corner(kids[1]).x(), 5.0, 1e-7);
  EXPECT_EQ(static_cast<Part*>(kids[1])->get_body()->transform(), nullptr);  // folded in
  delete pair;
}

TEST_F(Reader, NestedPlacementsCompose) {
  cubes("block.sat", 1);
  // The child turns a quarter about z and moves by (1,0,0); its parent
  // moves by (0,2,0): the child's own transform acts first.
  acis_test::write_text("inner.asy", "block.sat 1  0 1 0  -1 0 0  0 0 1  1 0 0\n");
  // outer.asy places inner.asy by (0,2,0); with identity rotation this adds to the child's own
  // move of (1,0,0).
  acis_test::write_text("outer.asy", record("inner.asy", 2, 0, 2, 0));
  Assembly* outer = parse("outer.asy");
  ASSERT_NE(outer, nullptr);
  auto inner = children(outer);
  ASSERT_EQ(inner.size(), 1u);
  ASSERT_EQ(inner[0]->type(), ASSEMBLY_TYPE);
  auto parts = children(static_cast<Assembly*>(inner[0]));
  ASSERT_EQ(parts.size(), 1u);
  // The cube [0,1]^3 turned to [-1,0]x[0,1], then (1,2,0) on: [0,1]x[2,3].
  const acis::SPAbox box = get_box(static_cast<Part*>(parts[0]));
  EXPECT_NEAR(box.low().x(), 0.0, 1e-7);
  EXPECT_NEAR(box.low().y(), 2.0, 1e-7);
  EXPECT_NEAR(box.high().y(), 3.0, 1e-7);
  // Each level keeps its own record's id: 1 for the part, 2 for the inner assembly.
  EXPECT_EQ(parts[0]->get_id(), 1);
  EXPECT_EQ(inner[0]->get_id(), 2);
  delete outer;
}

// gone.sat is missing, so the whole tree is refused; here.sat was already parsed by then, as its
// message shows.
TEST_F(Reader, MissingFileFailsTheWholeAssembly) {
  cubes("here.sat", 1);
  acis_test::write_text("broken.asy",
                        record("here.sat", 1, 0, 0, 0) + record("gone.sat", 2, 0, 0, 0));
  EXPECT_EQ(parse("broken.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{"parsing broken.asy", " parsing here.sat",
                                      " parsing gone.sat", "File does not exist: gone.sat"}));
  idl_recorder::clear();
  // A missing .asy file gets its own message and no "parsing" line.
  EXPECT_EQ(parse("absent.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{"FAILED TO OPEN absent.asy"});
}

// Blank lines are skipped, so a file of only whitespace gives an empty assembly rather than a
// failure.
TEST_F(Reader, EmptyAssemblyFile) {
  acis_test::write_text("empty.asy", "  \n\n");
  Assembly* a = parse("empty.asy");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->get_elements()->size(), 0);
  EXPECT_EQ(idl_recorder::texts(), std::vector<std::string>{"parsing empty.asy"});
  delete a;
}

// A file reached again while it is still being read is a cycle; "./ping.asy" is caught although
// spelled unlike "ping.asy", and the message uses the record's spelling.
TEST_F(Reader, AssemblyThatIncludesItselfIsRefused) {
  acis_test::write_text("self.asy", record("self.asy", 1, 0, 0, 0));
  EXPECT_EQ(parse("self.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(), "Assembly file includes itself: self.asy");
  acis_test::write_text("ping.asy", record("pong.asy", 1, 0, 0, 0));
  acis_test::write_text("pong.asy", record("./ping.asy", 1, 0, 0, 0));
  idl_recorder::clear();
  EXPECT_EQ(parse("ping.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(), "Assembly file includes itself: ./ping.asy");
  // The same file twice side by side is no cycle.
  cubes("twice.sat", 1);
  // Sibling references to one save file are not on the same open path, so both are read.
  acis_test::write_text("both.asy",
                        record("twice.sat", 1, 0, 0, 0) + record("twice.sat", 2, 3, 0, 0));
  Assembly* both = parse("both.asy");
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->get_elements()->size(), 2);
  delete both;
}

TEST_F(Reader, UnreadableRecordsFailWithTheirLine) {
  cubes("ok.sat", 1);
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {record("ok.sat", 1, 0, 0, 0) + "ok.sat 2 1 0 0 0 1 0 0 0 1 0 zero 0\n",
       "Bad record at line 2 of rec.asy"},
      {record("ok.sat", 1, 0, 0, 0) + "\n\nok.sat 2 1 0 0\n", "Bad record at line 4 of rec.asy"},
      {"ok.sat 1.5 1 0 0 0 1 0 0 0 1 0 0 0\n", "Bad record at line 1 of rec.asy"},
      {std::string(1030, 'x') + ".sat 1 1 0 0 0 1 0 0 0 1 0 0 0\n",
       "File name longer than 1023 characters at line 1 of rec.asy"},
      {"ok.sat 1  2 0 0  0 1 0  0 0 1  0 0 0\n",
       "Placement is not a rotation at line 1 of rec.asy"},
      {"ok.sat 1  -1 0 0  0 1 0  0 0 1  0 0 0\n",
       "Placement is not a rotation at line 1 of rec.asy"},
  };
  for (const Case& c : cases) {
    acis_test::write_text("rec.asy", c.text);
    idl_recorder::clear();
    EXPECT_EQ(parse("rec.asy"), nullptr) << c.message;
    // ASSERT before back(), since back() on an empty vector would be undefined.
    ASSERT_FALSE(idl_recorder::texts().empty());
    EXPECT_EQ(idl_recorder::texts().back(), c.message);
  }
}

// A save file holding only an ENTITY_XJR has no body, and the read fails with a message.
TEST_F(Reader, SaveFileWithoutBodiesIsNoModel) {
  auto* marker = new ENTITY_XJR();
  acis_test::save("marker.sat", {marker});
  delete marker;
  EXPECT_EQ(parse("marker.sat"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(), "No bodies in ACIS file marker.sat");
  // Non-bodies beside a body are passed over.
  auto* other = new ENTITY_XJR();
  acis::BODY* cube = acis_test::cuboid_at(0, 0, 0, 1, 1, 1);
  acis_test::save("mixed.sat", {other, cube});
  delete other;
  acis::delete_body(cube);
  Assembly* a = parse("mixed.sat");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->get_elements()->size(), 1);
  // Only the cube counts, so the single part takes the plain file stem with no index.
  EXPECT_STREQ(static_cast<Assembly_Element*>(a->get_elements()->get())->get_name(), "mixed");
  delete a;
}

// A file the modeller cannot restore is reported with the modeller's own text on a second line,
// indented four spaces.
TEST_F(Reader, DamagedSaveFileReportsTheModellerText) {
  acis_test::write_text("junk.sat", "not a model\n");
  EXPECT_EQ(parse("junk.sat"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(),
            "Failed to load ACIS body from file junk.sat:\n    not a save file of this modeller");
}

namespace {

// Restores the read bounds a test has lowered.
class BoundedReader : public Reader {
 protected:
  // Puts back 256 levels, one million parts and 2^30 bytes, the values the other tests and their
  // messages assume.
  void TearDown() override {
    drusk_state().max_assembly_depth = 256;
    drusk_state().max_parts_per_read = 1000000;
    drusk_state().max_read_bytes = int64_t{1} << 30;
    Reader::TearDown();
  }
  // level0.asy places level1.asy and so on; the last level places leaf.sat.
  static void chain(int levels, int copies) {
    cubes("leaf.sat", 1);
    for (int i = 0; i < levels; ++i) {
      const std::string next =
          i + 1 < levels ? "level" + std::to_string(i + 1) + ".asy" : "leaf.sat";
      std::string text;
      // Each file places the next `copies` times at zero offset, so the leaves number
      // copies^levels: chain(3, 2) gives 8.
      for (int c = 0; c < copies; ++c) text += record(next, c, 0, 0, 0);
      acis_test::write_text("level" + std::to_string(i) + ".asy", text);
    }
  }
  // Counts parts through nested assemblies: every non-part element is treated as an assembly and
  // counted recursively.
  static int parts(Assembly* a) {
    int n = 0;
    for (Assembly_Element* e : children(a))
      n += e->type() == PART_TYPE ? 1 : parts(static_cast<Assembly*>(e));
    return n;
  }
};

}  // namespace

// level0.asy is at depth 1, so level256.asy is the first file past 256 levels and is named in the
// refusal.
TEST_F(BoundedReader, NestingDeeperThanTheBoundIsRefused) {
  chain(4000, 1);
  EXPECT_EQ(parse("level0.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(),
            "Assembly files nested deeper than 256 levels at level256.asy");
  // 256 levels are read.
  chain(256, 1);
  Assembly* deep = parse("level0.asy");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(parts(deep), 1);
  delete deep;
}

TEST_F(BoundedReader, ExplodingAssemblyIsRefusedBeforeAnythingIsRestored) {
  // 31 files, each placing the next twice: 2^31 parts asked for.
  chain(31, 2);
  // Only the refusal is recorded, with no "parsing" line, so the count is taken before any file is
  // restored.
  EXPECT_EQ(parse("level0.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"More than 1000000 parts in one read at level0.asy"});
  // Within the bound the tree is read; one part beyond it is refused, also
  // when the save file's bodies rather than its references are too many.
  drusk_state().max_parts_per_read = 8;
  chain(3, 2);
  Assembly* eight = parse("level0.asy");
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(parts(eight), 8);
  delete eight;
  // Four levels of 2 make 16 parts, over the bound of 8.
  chain(4, 2);
  idl_recorder::clear();
  EXPECT_EQ(parse("level0.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(), "More than 8 parts in one read at level0.asy");
  chain(2, 2);
  // leaf.sat now has 3 bodies, so 4 references ask for 12 parts, over the bound.
  cubes("leaf.sat", 3);  // 4 references of 3 bodies
  idl_recorder::clear();
  EXPECT_EQ(parse("level0.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts().back(), "More than 8 parts in one read at level0.asy");
  // After the refusal no assembly is left in the open set.
  EXPECT_EQ(drusk_state().open_assemblies.size(), 0u);
}

TEST_F(BoundedReader, RefusedReadRegistersNothing) {
  // 300 levels pass the depth bound; the read returns 1, reports a count of 0 and registers no
  // part.
  chain(300, 1);
  int32_t count = -1;
  EXPECT_EQ(f_acis_read_("level0.asy", &count, nullptr, nullptr), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tevpart::count(), 0);
}

// What a read's bodies take is told from its save files' sizes before
// anything is restored: 8 bytes per byte of save file and 2 KB per part.
TEST_F(BoundedReader, ReadWhoseBodiesWouldTakeTooMuchIsRefused) {
  cubes("leaf.sat", 1);
  // Cost of one reference: 8 bytes per save-file byte plus 2048; for a 1000-byte leaf.sat that is
  // 10048, and fit would be 1048576 / 10048 = 104.
  const int64_t cost = 8 * int64_t(std::filesystem::file_size("leaf.sat")) + 2048;
  const int64_t bound = int64_t{1} << 20;
  drusk_state().max_read_bytes = bound;
  const int fit = int(bound / cost);
  ASSERT_GT(fit, 2);
  auto flat = [](int references) {
    std::string text;
    for (int i = 0; i < references; ++i) text += record("leaf.sat", i, 0, 0, 0);
    acis_test::write_text("flat.asy", text);
  };
  flat(fit);
  int32_t count = -1;
  ASSERT_EQ(f_acis_read_("flat.asy", &count, nullptr, nullptr), 0);
  EXPECT_EQ(count, fit);
  // Cleared so that the next read starts from an empty registry and a count of 0 shows that it
  // added nothing.
  f_acis_clear_();
  // One more is refused before anything is restored, and registers nothing.
  flat(fit + 1);
  idl_recorder::clear();
  EXPECT_EQ(f_acis_read_("flat.asy", &count, nullptr, nullptr), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tevpart::count(), 0);
  // The read is announced first and then refused, with no save file parsed.
  EXPECT_EQ(idl_recorder::texts(),
            (std::vector<std::string>{" Reading file: flat.asy",
                                      "More than 1 MB of bodies in one read at flat.asy"}));
  // Through nested files the top file is named; a save file alone is its own top.
  chain(12, 2);
  idl_recorder::clear();
  EXPECT_EQ(parse("level0.asy"), nullptr);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"More than 1 MB of bodies in one read at level0.asy"});
  // A bound one byte below a single part's cost refuses leaf.sat read on its own, naming it as the
  // top.
  drusk_state().max_read_bytes = cost - 1;
  idl_recorder::clear();
  EXPECT_EQ(parse("leaf.sat"), nullptr);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"More than 1 MB of bodies in one read at leaf.sat"});
}

// A save file of several bodies was counted as one part before the read:
// once restored its parts are counted, and the read still refused whole.
TEST_F(BoundedReader, SeveralBodiesBeyondTheBoundAreRefusedOnceRestored) {
  cubes("three.sat", 3);
  const int64_t size = int64_t(std::filesystem::file_size("three.sat"));
  // The bound covers the file's bytes and two parts' share; before restore the file counts as one
  // part, and after restore its three parts overrun it.
  drusk_state().max_read_bytes = 8 * size + 2 * 2048;
  acis_test::write_text("top.asy", record("three.sat", 1, 0, 0, 0));
  int32_t count = -1;
  idl_recorder::clear();
  EXPECT_EQ(f_acis_read_("top.asy", &count, nullptr, nullptr), 1);
  EXPECT_EQ(tevpart::count(), 0);
  EXPECT_EQ(idl_recorder::texts().back(), "More than 1 MB of bodies in one read at top.asy");
  // Its own bodies' share is what tipped it.
  drusk_state().max_read_bytes = 8 * size + 3 * 2048;
  EXPECT_EQ(f_acis_read_("top.asy", &count, nullptr, nullptr), 0);
  EXPECT_EQ(count, 3);
  f_acis_clear_();
}
