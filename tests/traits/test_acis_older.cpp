// The older geometry module (TIVLO_ACIS_OLDER) against the current one, as
// IDL sees the library: its exported names, its messages (straight to IDL
// as first lines), the progress lines of acis_init, the wrong-count texts,
// the statuses of a bad grid (returned, never ending the process), the
// buffer rule and name line of acis_read, and the reader's reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "idl_recorder.h"
#include "tivlo_traits.h"
#include "traits_support.h"

namespace {

#ifdef DRUSK_LIB_PATH
constexpr const char* kDruskPath = DRUSK_LIB_PATH;
#else
constexpr const char* kDruskPath = nullptr;
#endif

constexpr bool kOlder = TIVLO_ACIS_OLDER != 0;
constexpr int kFirstLine = 0;
constexpr int kContinuation = 0x40000;
constexpr int kGeometry = 0x40004;
// The action of every message of the module.
constexpr int kAction = kOlder ? kFirstLine : kGeometry;

using Entry = int(int, void**);
using Lines = std::vector<std::pair<int, std::string>>;

Lines take_lines() {
  Lines out;
  for (const auto& l : idl_recorder::lines()) out.emplace_back(l.action, l.text);
  idl_recorder::clear();
  return out;
}

class AcisOlder : public testing::Test {
 protected:
  void SetUp() override {
    if (kDruskPath == nullptr) GTEST_SKIP() << "the geometry module is not built";
    // Loaded once: the modeller's libraries stay for the whole run.
    static traits_test::Library* lib = new traits_test::Library(kDruskPath);
    lib_ = lib;
    ASSERT_TRUE(lib_->loaded()) << dlerror();
    idl_recorder::clear();
  }
  Entry* entry(const char* name) const {
    Entry* e = lib_->find<Entry>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  traits_test::Library* lib_ = nullptr;
};

TEST_F(AcisOlder, ExportsOnlyTheEntryPointsOfItsBuild) {
  struct Name {
    const char* name;
    bool in_current;
    bool in_older;
  };
  const Name names[] = {
      {"acis_init", true, true},
      {"acis_read", true, true},
      {"acis_2_qem", true, true},
      {"acis_bounding_box", true, true},
      {"acis_end_", true, false},
      {"acis_end", false, true},
      {"acis_set_logging", true, false},
      {"acis_clear", true, false},
      {"get_part_box_", true, false},
      {"f_acis_init_", true, false},
      {"f_acis_read_", true, false},
      {"f_acis_2_qem_", true, false},
      {"f_acis_set_logging_", true, false},
      {"f_acis_clear_", true, false},
  };
  for (const Name& n : names)
    EXPECT_EQ(lib_->find<void>(n.name) != nullptr, kOlder ? n.in_older : n.in_current) << n.name;
}

TEST_F(AcisOlder, InitShowsFourProgressLinesOnlyInTheOlderModule) {
  EXPECT_EQ(entry("acis_init")(0, nullptr), 0);
  if constexpr (kOlder) {
    EXPECT_EQ(take_lines(), (Lines{{kFirstLine, "ACIS_INIT: before modeller "},
                                   {kFirstLine, "ACIS_INIT: before init_libs "},
                                   {kFirstLine, "ACIS_INIT: after init_libs "},
                                   {kFirstLine, "ACIS Initialization complete "}}));
  } else {
    EXPECT_TRUE(take_lines().empty());
  }
}

TEST_F(AcisOlder, WrongCountTextsAndStatuses) {
  struct Case {
    const char* entry;
    int argc;
    std::string text;
    int status;
  };
  const Case cases[] = {
      {"acis_cylinder", 5,
       std::string(kOlder ? "% " : "") + "ACIS_CYLINDER: Expected 4 arguments; 5 passed", 0},
      {"acis_sphere", 3, "ACIS_SPHERE: Expected 4 arguments; 3 passed", 0},
      {"acis_read", 5, "ACIS_READ: Expected 6 arguments; 5 passed", 0},
      {"acis_2_qem", 14, "ACIS_2_QEM: Expected 15 arguments; 14 passed", 1},
  };
  for (const Case& c : cases) {
    std::vector<void*> argv(static_cast<size_t>(c.argc), nullptr);
    EXPECT_EQ(entry(c.entry)(c.argc, argv.data()), c.status) << c.entry;
    EXPECT_EQ(take_lines(), (Lines{{kAction, c.text}})) << c.entry;
  }
}

// One call of acis_2_qem on an empty registry over a grid of nx by 2 by 2
// cells of unit size; the map starts at 5 everywhere.
struct Voxelize {
  int32_t cs = 0, nx = 2, ny = 2, nz = 2;
  std::vector<float> fx{0, 1, 2}, fy{0, 1, 2}, fz{0, 1, 2};
  std::vector<float> hx{0.5f, 1.5f}, hy{0.5f, 1.5f}, hz{0.5f, 1.5f};
  int32_t nparts = 0, nmats = 0;
  std::vector<int32_t> parts{0}, mats{0};
  std::vector<int32_t> map;

  int run(Entry* qem) {
    map.assign(static_cast<size_t>(nx * ny * nz), 5);
    void* argv[] = {&cs,       &nx,          &ny,       &nz,         hx.data(),
                    hy.data(), hz.data(),    fx.data(), fy.data(),   fz.data(),
                    &nparts,   parts.data(), &nmats,    mats.data(), map.data()};
    return qem(15, argv);
  }
};

TEST_F(AcisOlder, BadGridsAndCoordinateSystemsReturnTheirStatus) {
  Entry* qem = entry("acis_2_qem");
  {
    Voxelize v;
    v.fy = {0, 0, 1};
    EXPECT_EQ(v.run(qem), 3);
    EXPECT_EQ(take_lines(), (Lines{{kAction, " Error- fy grid is bad"}}));
    EXPECT_EQ(v.map, std::vector<int32_t>(8, 5));
  }
  {
    Voxelize v;
    v.hz = {1.5f, 0.5f};
    EXPECT_EQ(v.run(qem), 3);
    EXPECT_EQ(take_lines(), (Lines{{kAction, " Error- hz grid is bad"}}));
  }
  {
    Voxelize v;
    v.cs = 2;
    EXPECT_EQ(v.run(qem), 1);
    EXPECT_EQ(take_lines(), (Lines{{kAction, "Spherical coordinates not yet supported"}}));
  }
  {
    // One cell along x: the older module refuses the axis.
    Voxelize v;
    v.nx = 1;
    v.fx = {0, 1};
    v.hx = {0.5f};
    if constexpr (kOlder) {
      EXPECT_EQ(v.run(qem), 3);
      EXPECT_EQ(take_lines(), (Lines{{kAction, "Error- fx grid is bad"}}));
    } else {
      EXPECT_EQ(v.run(qem), 0);
      EXPECT_TRUE(take_lines().empty());
    }
    EXPECT_EQ(v.map, std::vector<int32_t>(4, 5));
  }
}

// Registers two spheres, named "a" and "bb" with materials "m" and "n", and
// lists them into buffers of 4 bytes; then reads a file that is missing.
TEST_F(AcisOlder, ReadPacksTheListsAndShowsTheFileName) {
  Entry* sphere = entry("acis_sphere");
  for (const auto& [name, material, x] : {std::tuple{"a", "m", 0.0}, {"bb", "n", 5.0}}) {
    double values[4] = {x, 0.0, 0.0, 1.0};
    std::string n = name, m = material;
    int32_t count = 0;
    void* argv[] = {values, n.data(), m.data(), &count};
    EXPECT_EQ(sphere(4, argv), 0);
    EXPECT_GT(count, 0);
  }
  Entry* read = entry("acis_read");
  char empty[1] = {'\0'};
  int32_t count = -1, length = 4, needed = -1;
  std::vector<char> names(4, '#'), materials(4, '#');
  void* argv[] = {empty, &count, names.data(), materials.data(), &length, &needed};
  EXPECT_EQ(read(6, argv), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(needed, 5);
  // "a" and its zero byte fit either way; "bb" would end at byte 5.  "n"
  // ends at byte 4, the last one: the older module leaves it out.
  EXPECT_EQ(std::string(names.data(), 4), std::string("a\0##", 4));
  EXPECT_EQ(std::string(materials.data(), 4),
            kOlder ? std::string("m\0##", 4) : std::string("m\0n\0", 4));
  take_lines();

  std::string missing = traits_test::temp_path("missing.sat");
  count = -1;
  argv[0] = missing.data();
  testing::internal::CaptureStdout();
  EXPECT_EQ(read(6, argv), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count, 0);
  const std::string parsing = " parsing " + missing;
  const std::string absent = "File does not exist: " + missing;
  if constexpr (kOlder) {
    EXPECT_EQ(take_lines(), (Lines{{kFirstLine, " Reading file: "}, {kContinuation, missing}}));
    EXPECT_EQ(out, parsing + "\n" + absent + "\n");
  } else {
    EXPECT_EQ(take_lines(), (Lines{{kGeometry, " Reading file: " + missing},
                                   {kGeometry, parsing},
                                   {kGeometry, absent}}));
    EXPECT_EQ(out, "");
  }
}

// Registers two spheres, saves every registered body to wheel.sat and reads
// that file back: its bodies become parts named after the file, under
// their original name "wheel" in the older module (which then finds
// wheel.pnf) and as wheel_001, wheel_002, ... in the current one.
TEST_F(AcisOlder, PartsReadFromAFileAndTheSaveFile) {
  const std::filesystem::path dir = traits_test::temp_path("wheel");
  std::filesystem::create_directories(dir);
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream("wheel.pnf") << "colour red material copper\n";
  std::ofstream("wheel_001.pnf") << "material tin";

  // Two spheres at least, so that the file holds several bodies.
  int32_t count = 0;
  for (double z : {10.0, 20.0}) {
    double values[4] = {0.0, 0.0, z, 1.0};
    std::string name = "s", material = "m";
    void* sargv[] = {values, name.data(), material.data(), &count};
    EXPECT_EQ(entry("acis_sphere")(4, sargv), 0);
  }
  const int32_t saved = count;
  ASSERT_GE(saved, 2);
  std::string base = "wheel";
  void* wargv[] = {base.data()};
  EXPECT_EQ(entry("acis_write")(1, wargv), 0);
  std::ifstream in("wheel.sat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("TIVLO") != std::string::npos, !kOlder);

  std::string file = "wheel.sat";
  int32_t length = 4096, needed = -1;
  std::vector<char> names(4096), materials(4096);
  void* rargv[] = {file.data(), &count, names.data(), materials.data(), &length, &needed};
  testing::internal::CaptureStdout();
  const int status = entry("acis_read")(6, rargv);
  testing::internal::GetCapturedStdout();
  std::filesystem::current_path(old_dir);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(count, 2 * saved);
  EXPECT_EQ(needed, 0);

  auto split = [](const std::vector<char>& buffer, int32_t n) {
    std::vector<std::string> out;
    for (const char* p = buffer.data(); n-- > 0; p += out.back().size() + 1) out.emplace_back(p);
    return out;
  };
  const std::vector<std::string> all_names = split(names, count);
  const std::vector<std::string> all_materials = split(materials, count);
  for (int32_t i = 0; i < saved; ++i) {
    const size_t at = static_cast<size_t>(saved + i);
    char numbered[32];
    std::snprintf(numbered, sizeof numbered, "wheel_%03d", i + 1);
    EXPECT_EQ(all_names[at], kOlder ? std::string("wheel") : std::string(numbered)) << i;
    EXPECT_EQ(all_materials[at], kOlder ? "copper" : (i == 0 ? "tin" : "")) << i;
  }
}

}  // namespace
