// File-name lengths of the IDL layer at their limits: names of the file
// table (open, create, show, getinfo) hold TIVLO_NAME_CHARS characters and
// vnf_slsig's name TIVLO_SIG_NAME_CHARS (256, or 160 in the builds with the
// older names).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "tivlo_traits.h"
#include "traits_support.h"

extern "C" {
void vnf_slopen_(int argc, void** argv);
void vnf_slcreate_(int argc, void** argv);
void vnf_slclose_(int argc, void** argv);
void vnf_slshow_(int argc, void** argv);
void vnf_slgetinfo_(int argc, void** argv);
void vnf_slsig_(int argc, void** argv);
void vnf_end_(int argc, void** argv);
}

namespace {

namespace fs = std::filesystem;

constexpr size_t kNameChars = TIVLO_NAME_CHARS;
constexpr size_t kSigNameChars = TIVLO_SIG_NAME_CHARS;
static_assert(kNameChars == 256 || kNameChars == 160);
static_assert(kSigNameChars == 256 || kSigNameChars == 160);

// A path of exactly `length` characters in a directory of its own: the
// directory name takes what a single file name cannot.
std::string path_of_length(const std::string& tag, size_t length) {
  const std::string dir = traits_test::temp_path(tag);
  fs::create_directories(dir);
  std::string p = dir + "/";
  EXPECT_LT(p.size() + 1, length);
  p.append(length - p.size(), 'n');
  return p;
}

std::vector<unsigned char> bytes_of(const std::string& s, size_t size) {
  std::vector<unsigned char> b(size, ' ');
  std::copy(s.begin(), s.end(), b.begin());
  return b;
}

std::string text_of(const std::vector<unsigned char>& b, size_t n) {
  return std::string(b.begin(), b.begin() + static_cast<long>(n));
}

struct Opened {
  int32_t ufid = 0;
  int32_t status = 0;
  std::string name;  // as the entry hands it back
};

Opened slcreate(const std::string& name) {
  std::vector<unsigned char> bytes = bytes_of(name, name.size());
  Opened o;
  int32_t length = static_cast<int32_t>(name.size());
  void* argv[] = {bytes.data(), &o.ufid, &o.status, &length};
  vnf_slcreate_(4, argv);
  return o;
}

Opened slopen(const std::string& name) {
  // Room for the resolved name to come back.
  std::vector<unsigned char> bytes = bytes_of(name, name.size());
  Opened o;
  int32_t length = static_cast<int32_t>(name.size()), count = 0;
  void* argv[] = {bytes.data(), &o.ufid, &length, &count, &o.status};
  vnf_slopen_(5, argv);
  o.name = text_of(bytes, bytes.size());
  return o;
}

void slclose(int32_t ufid) {
  int32_t status = 0;
  void* argv[] = {&ufid, &status};
  vnf_slclose_(2, argv);
}

class NameLengths : public testing::Test {
 protected:
  void SetUp() override { idl_recorder::clear(); }
  void TearDown() override { vnf_end_(0, nullptr); }
};

TEST_F(NameLengths, FileTableNameOfTheFullLengthIsKeptWhole) {
  const std::string name = path_of_length("full", kNameChars);
  const Opened created = slcreate(name);
  ASSERT_EQ(created.status, 0);
  ASSERT_TRUE(fs::exists(name));

  // getinfo hands the whole name back.
  std::vector<unsigned char> info(kNameChars + 8, 0xEE);
  int32_t ufid = created.ufid, count = 0, current = 0, flag = 0, index = 0, open = 0, status = 0,
          length = static_cast<int32_t>(info.size());
  void* gargv[] = {&ufid, info.data(), &count, &current, &flag, &index, &open, &status, &length};
  vnf_slgetinfo_(9, gargv);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text_of(info, kNameChars), name);

  // show fills one field of the name length per file and nothing beyond it.
  std::vector<unsigned char> names(3 * kNameChars, 0xEE);
  std::vector<int32_t> ufids(20, 0);
  int32_t shown = 0, capacity = static_cast<int32_t>(names.size()), quiet = 1;
  void* sargv[] = {&shown, ufids.data(), names.data(), &capacity, &quiet};
  vnf_slshow_(5, sargv);
  EXPECT_EQ(capacity, 1);
  EXPECT_EQ(text_of(names, kNameChars), name);
  EXPECT_EQ(names[kNameChars], 0xEE);
  slclose(created.ufid);

  const Opened opened = slopen(name);
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.name, name);
  slclose(opened.ufid);
}

TEST_F(NameLengths, OpenRefusesANameOneCharacterOverTheLength) {
  const std::string name = path_of_length("over", kNameChars + 1);
  { std::ofstream(name) << "x"; }
  ASSERT_TRUE(fs::exists(name));
  const Opened opened = slopen(name);
  EXPECT_EQ(opened.status, -99);
  EXPECT_EQ(opened.ufid, 0);
}

// A signal file: two header lines (4 characters and an E16.8 number), a
// text line, then one value per line.
void write_signal(const std::string& path) {
  std::ofstream out(path);
  out << "T0  "
      << "  1.50000000E+00\n"
      << "DT  "
      << "  2.50000000E-01\n"
      << "data\n"
      << "3.0\n"
      << "4.0\n";
}

int32_t slsig(const std::string& name, std::vector<float>& values) {
  std::vector<unsigned char> bytes = bytes_of(name, name.size());
  int32_t n = static_cast<int32_t>(values.size()), ier = 99;
  int32_t length = static_cast<int32_t>(name.size());
  void* argv[] = {bytes.data(), values.data(), &n, &ier, &length};
  vnf_slsig_(5, argv);
  return ier;
}

TEST_F(NameLengths, SignalNameOfTheFullLengthIsReadAndALongerOneIsCut) {
  const std::string full = path_of_length("sigfull", kSigNameChars);
  write_signal(full);
  std::vector<float> values(8, 0.0f);
  EXPECT_EQ(slsig(full, values), 0);
  EXPECT_EQ(values[0], 1.5f);
  EXPECT_EQ(values[3], 4.0f);

  // One character more: the name is refused whole, and the file of that
  // full name is not read either.
  const std::string longer = path_of_length("sigover", kSigNameChars + 1);
  write_signal(longer);
  EXPECT_EQ(slsig(longer, values), -1);
}

}  // namespace
