// The part registry, part property files, the IDL lists, saving, and the
// read, write and clear entry points.
#include <cstring>

#include "drusk.h"
#include "helpers.h"
#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

using acis_test::ScratchDir;

namespace {

// Clears the registry after each test, because tevpart's list lives beyond a single test.
class Registry : public ScratchDir {
 protected:
  void TearDown() override {
    f_acis_clear_();
    ScratchDir::TearDown();
  }
  // x0 shifts the whole row of cubes, so bodies from different files do not overlap.
  static void cubes(const std::string& file, int n, double x0 = 0) {
    std::vector<acis::BODY*> bodies;
    for (int i = 0; i < n; ++i)
      bodies.push_back(acis_test::cuboid_at(x0 + 2 * i, 0, 0, x0 + 2 * i + 1, 1, 1));
    acis_test::save_bodies(file, bodies);
  }
  // tevpart::reset and stepAndGet share one cursor over the registry, so one walk must not be
  // nested in another.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet())
      out.push_back(t->get_name());
    return out;
  }
  static std::vector<std::string> materials() {
    std::vector<std::string> out;
    for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet())
      out.push_back(t->get_material());
    return out;
  }
};

// acis_read through its IDL argument vector.
struct IdlRead {
  int32_t count = -7;
  char names[64];
  char materials[64];
  int32_t length;
  int32_t needed = -7;
  int call(const char* file, int32_t buffer_length) {
    std::memset(names, '#', sizeof names);
    std::memset(materials, '#', sizeof materials);
    length = buffer_length;
    void* argv[] = {const_cast<char*>(file), &count, names, materials, &length, &needed};
    return acis_read(6, argv);
  }
};

}  // namespace

// read_pro_file returns the registry's total after the read, 3 and then 5, not the parts that file
// added.
TEST_F(Registry, PartsAreNumberedInReadingOrder) {
  cubes("three.sat", 3);
  cubes("two.sat", 2, 10);
  char** n = nullptr;
  char** m = nullptr;
  EXPECT_EQ(read_pro_file("three.sat", &n, &m), 3);
  free_parts_list(n, 3);
  free_parts_list(m, 3);
  EXPECT_EQ(read_pro_file("two.sat", nullptr, nullptr), 5);
  EXPECT_EQ(names(), (std::vector<std::string>{"three_001", "three_002", "three_003", "two_001",
                                               "two_002"}));
  EXPECT_EQ(tevpart::count(), 5);
  EXPECT_EQ(tevpart::reset()->get_part()->box_valid, 1);  // boxes computed on registration
  delete tevpart::reset();                                // the second node becomes part 1
  EXPECT_EQ(names().front(), "three_002");
  EXPECT_EQ(tevpart::count(), 4);
  // A missing file returns -1 and leaves the four registered parts in place.
  EXPECT_EQ(read_pro_file("missing.sat", nullptr, nullptr), -1);
  EXPECT_EQ(tevpart::count(), 4);
}

// The material is the word after the first "material" keyword in the part's .pnf file, and it is
// empty when there is no such word.
TEST_F(Registry, MaterialsFromPartPropertyFiles) {
  struct Case {
    const char* pnf;
    const char* material;
  };
  const Case cases[] = {
      {"color red material copper density 8.9\n", "copper"},
      {"material\tcopper", "copper"},  // no line end after the last word
      {"Material copper\n", ""},       // the keyword is case-sensitive
      {"density 1 material\n", ""},    // "material" as the last word
      {"material aluminium material lead", "aluminium"},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "part_" + std::to_string(i++);
    cubes(name + ".sat", 1);
    acis_test::write_text(name + ".pnf", c.pnf);
    ASSERT_GE(read_pro_file((name + ".sat").c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(materials().back(), c.material) << c.pnf;
  }
  // Words past 63 characters are refused, never copied past the buffer.
  cubes("long_a.sat", 1);
  acis_test::write_text("long_a.pnf", "material " + std::string(200, 'w') + "\n");
  cubes("long_b.sat", 1);
  acis_test::write_text("long_b.pnf", std::string(300, 'm') + " material " + std::string(63, 'k'));
  cubes("no_file.sat", 1);
  read_pro_file("long_a.sat", nullptr, nullptr);
  read_pro_file("long_b.sat", nullptr, nullptr);
  read_pro_file("no_file.sat", nullptr, nullptr);
  const auto m = materials();
  EXPECT_EQ(m[m.size() - 3], "");
  EXPECT_EQ(m[m.size() - 2], std::string(63, 'k'));
  EXPECT_EQ(m.back(), "");
}

// Parts register depth first in record order; a save file with one body is named by its stem
// alone, and one with two gets indexed names.
TEST_F(Registry, AssemblyPartsRegisterDepthFirst) {
  cubes("a1.sat", 1);
  cubes("b2.sat", 2, 5);
  cubes("c3.sat", 1, 20);
  acis_test::write_text("sub.asy", "b2.sat 4 1 0 0 0 1 0 0 0 1 0 0 0\n");
  acis_test::write_text("top.asy",
                        "a1.sat 1 1 0 0 0 1 0 0 0 1 0 0 0\n"
                        "sub.asy 2 1 0 0 0 1 0 0 0 1 0 0 0\n"
                        "c3.sat 3 1 0 0 0 1 0 0 0 1 0 0 0\n");
  EXPECT_EQ(read_pro_file("top.asy", nullptr, nullptr), 4);
  EXPECT_EQ(names(), (std::vector<std::string>{"a1", "b2_001", "b2_002", "c3"}));
  std::vector<int> numbers;
  for (tevpart* t = tevpart::reset(); t != nullptr; t = t->stepAndGet())
    numbers.push_back(t->get_part()->get_number());
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
}

// bld_parts_list returns the registry count and fills the names list only when given a pointer;
// read_pro_file with an empty name only builds the lists.
TEST_F(Registry, ListsForIdl) {
  cubes("x.sat", 1);
  acis_test::write_text("x.pnf", "material iron");
  read_pro_file("x.sat", nullptr, nullptr);
  char** n = nullptr;
  EXPECT_EQ(bld_parts_list(&n, nullptr), 1);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n[0], "x");
  free_parts_list(n, 1);
  EXPECT_EQ(bld_parts_list(nullptr, nullptr), 1);
  char** m = nullptr;
  EXPECT_EQ(read_pro_file("", nullptr, &m), 1);  // lists only
  EXPECT_STREQ(m[0], "iron");
  free_parts_list(m, 1);
}

// Names and materials are packed as NUL-ended strings up to the buffer length; bytes needed is the
// full names size when that does not fit, and 0 when it does.
TEST_F(Registry, AcisReadPacksWhatFits) {
  cubes("p.sat", 1);
  cubes("qq.sat", 1);
  acis_test::write_text("p.pnf", "material a");
  acis_test::write_text("qq.pnf", "material b");
  IdlRead r;
  // Empty name, empty registry: count 0, buffers and slot 5 untouched.
  EXPECT_EQ(r.call("", 4), 0);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.needed, -7);
  EXPECT_EQ(r.names[0], '#');

  EXPECT_EQ(r.call("p.sat", 64), 0);
  EXPECT_EQ(r.call("qq.sat", 4), 0);
  EXPECT_EQ(r.count, 2);
  // With length 4, "p\0" takes bytes 0 to 1 and "qq\0" would take bytes 2 to 4, so it is left out;
  // "a\0b\0" fits exactly, and needed is 5.
  EXPECT_EQ(std::string(r.names, 2), std::string("p\0", 2));  // "qq" would end at byte 5
  EXPECT_EQ(r.names[2], '#');
  EXPECT_EQ(std::string(r.materials, 4), std::string("a\0b\0", 4));
  EXPECT_EQ(r.needed, 5);
  EXPECT_EQ(r.call("", 64), 0);
  EXPECT_EQ(r.needed, 0);
  EXPECT_EQ(std::string(r.names, 5), std::string("p\0qq\0", 5));
  EXPECT_EQ(idl_recorder::texts().front(), " Reading file: p.sat");
  // An unreadable file: status 1, count 0, buffers untouched.
  r.needed = -7;
  // An unreadable file returns 1 and count 0, and leaves every output as it was.
  EXPECT_EQ(r.call("nothing.sat", 64), 1);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.needed, -7);
  EXPECT_EQ(r.names[0], '#');
}

TEST_F(Registry, WriteClearReadRoundTrip) {
  cubes("model_in.sat", 2);
  ASSERT_EQ(read_pro_file("model_in.sat", nullptr, nullptr), 2);
  void* argv[] = {const_cast<char*>("model")};
  // acis_write appends ".sat" to the name it is given.
  EXPECT_EQ(acis_write(1, argv), 0);
  EXPECT_EQ(idl_recorder::texts().back(), " Writing file: model");
  ASSERT_TRUE(std::filesystem::exists("model.sat"));
  EXPECT_EQ(acis_clear(0, nullptr), 0);
  EXPECT_EQ(tevpart::count(), 0);
  ASSERT_EQ(read_pro_file("model.sat", nullptr, nullptr), 2);
  // Read back, the second part keeps its x = 2 position from the original save file.
  EXPECT_NEAR(get_box(tevpart::reset()->stepAndGet()->get_part()).low().x(), 2.0, 1e-7);
  acis::FileInfo info;
  acis::api_get_file_info(info);
  EXPECT_EQ(info.product_id(), "TIVLO");
  EXPECT_EQ(info.units(), 1000.0);

  // An empty registry still writes a save file, with no entities.
  f_acis_clear_();
  // Writing an empty registry still writes a save file that restores to no entities.
  EXPECT_EQ(f_acis_write_("empty"), 0);
  acis::ENTITY_LIST list;
  EXPECT_TRUE(acis_test::restore("empty.sat", list).ok());
  EXPECT_EQ(list.count(), 0);
}

TEST_F(Registry, WriteRefusals) {
  idl_recorder::clear();
  // An empty or null name returns 0 without writing a file or printing anything.
  EXPECT_EQ(f_acis_write_(""), 0);
  EXPECT_EQ(f_acis_write_(nullptr), 0);
  EXPECT_TRUE(idl_recorder::texts().empty());
  EXPECT_FALSE(std::filesystem::exists(".sat"));
  // A file that cannot be created is a failure, not a success.
  EXPECT_EQ(f_acis_write_("no_such_dir/model"), 1);
  EXPECT_EQ(idl_recorder::texts().back(), "Error opening save file no_such_dir/model.sat\n");
  int32_t status = -1;
  EXPECT_FALSE(drusk::check_argc(drusk::Entry::acis_write, 2, status));
  EXPECT_EQ(status, 0);
}
