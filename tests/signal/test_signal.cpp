// Signal files (vnf_rsig, vnf_slsig), their Fortran input rules, and the
// three-point smoothing vnf_smo3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "long_path.h"
#include "platform/fio/units.h"
#include "srclib/vnf/signal/fortran_input.h"
#include "tivlo_traits.h"
#include "vnf_signal.h"

namespace {

using signal_input::Field;

const std::string kDir = std::string(TEST_DATA_DIR) + "/signal/";

struct Read {
  std::vector<float> values;
  int32_t n;
  int32_t ier = 99;
};

// Reads `file` into an array of `room` elements preset to -1.
Read rsig(const std::string& path, int32_t room) {
  Read r{std::vector<float>(static_cast<size_t>(std::max(room, 1)), -1.0f), room};
  vnf_rsig_(path.data(), r.values.data(), &r.n, &r.ier, path.size());
  return r;
}

bool any_unit_open() {
  for (int u = 10; u <= 90; ++u)
    if (fio::connected(u)) return true;
  return false;
}

TEST(SignalInput, EFieldWithImpliedPointAndExponentForms) {
  struct Row {
    const char* field;
    float want;
  };
  const Row rows[] = {
      {"  0.12345678E+03", 123.45678f},
      {"       123456789", 1.23456789f},  // no point: 8 digits of fraction
      {"            12E1", 12e-8f * 10},
      {"           1.5D2", 150.0f},
      {"           1.5d2", 150.0f},
      {"           1.5-2", 0.015f},  // bare-sign exponent
      {"          -2.5+1", -25.0f},
      {"      1 5 . 0   ", 15.0f},  // blanks are ignored
      {"            -.5 ", -0.5f},
      {"                ", 0.0f},
      {"         1.0Q003", 1000.0f},
  };
  for (const Row& r : rows) {
    float v = -7;
    EXPECT_EQ(signal_input::read_e(r.field, 8, v), Field::Value) << r.field;
    EXPECT_FLOAT_EQ(v, r.want) << r.field;
  }
  float inf = 0;
  EXPECT_EQ(signal_input::read_e("       -Infinity", 8, inf), Field::Value);
  EXPECT_TRUE(std::isinf(inf) && inf < 0);
  for (const char* bad :
       {"not a number    ", "        1.5E    ", "          --1.0 ", "     1.0.0      ",
        "     .          ", "        1e99    ", "     1.0E+2x    "}) {
    float v = -7;
    EXPECT_EQ(signal_input::read_e(bad, 8, v), Field::Bad) << bad;
    EXPECT_EQ(v, -7) << bad;
  }
}

TEST(SignalInput, ListDirectedFirstValueOfALine) {
  struct Row {
    const char* line;
    Field want;
    float value;
  };
  const Row rows[] = {
      {"1.5 2.5", Field::Value, 1.5f},  {"1.5,2.5", Field::Value, 1.5f},
      {"  3.0/", Field::Value, 3.0f},   {"\t7", Field::Value, 7.0f},
      {"12", Field::Value, 12.0f},  // no implied point in list-directed input
      {"1.0d3", Field::Value, 1000.0f}, {"1.0-3", Field::Value, 0.001f},
      {"2*4.5 9", Field::Value, 4.5f},  {"-nan", Field::Value, NAN},
      {",5", Field::Null, -7},          {" / 5", Field::Null, -7},
      {"3*", Field::Null, -7},          {"", Field::Empty, -7},
      {"   \t ", Field::Empty, -7},     {"abc", Field::Bad, -7},
      {"'1.0'", Field::Bad, -7},        {"0*1.0", Field::Bad, -7},
      {"*1.0", Field::Bad, -7},         {"1.0x", Field::Bad, -7},
  };
  for (const Row& r : rows) {
    float v = -7;
    EXPECT_EQ(signal_input::read_list_real(r.line, v), r.want) << r.line;
    if (std::isnan(r.value)) {
      EXPECT_TRUE(std::isnan(v)) << r.line;
    } else {
      EXPECT_FLOAT_EQ(v, r.value) << r.line;
    }
  }
}

TEST(Rsig, FiveValuesWithRoomToSpareExactRoomAndTooLittle) {
  const std::string five = kDir + "five.sig";
  Read big = rsig(five, 10);
  EXPECT_EQ(big.ier, 0);
  EXPECT_EQ(big.n, 7);
  EXPECT_FLOAT_EQ(big.values[0], 123.45678f);
  EXPECT_FLOAT_EQ(big.values[1], 0.25f);  // "      25000000": implied point
  EXPECT_EQ(std::vector<float>(big.values.begin() + 2, big.values.begin() + 8),
            (std::vector<float>{1, 2, 3, 4, 5, -1}));

  Read exact = rsig(five, 7);
  EXPECT_EQ(exact.ier, 0);
  EXPECT_EQ(exact.n, 7);
  EXPECT_EQ(exact.values[6], 5.0f);

  Read small = rsig(five, 5);
  EXPECT_EQ(small.ier, 7);
  EXPECT_EQ(small.n, 7);
  EXPECT_EQ(std::vector<float>(small.values.begin() + 2, small.values.end()),
            (std::vector<float>{1, 2, 3}));
  EXPECT_FALSE(any_unit_open());
}

TEST(Rsig, MessyDataFollowsListDirectedRulesAndStopsAtText) {
  Read r = rsig(kDir + "messy.sig", 20);
  // Header 1.5D1 and -2.5-1; a blank title; 1.5 of "1.5 2.5"; 20 of
  // "2.0d1, 9.0"; 7.25 of "3*7.25"; "," leaves element 6 as it was; -4; the
  // text line ends the data although numbers follow it.
  EXPECT_EQ(r.ier, 0);
  EXPECT_EQ(r.n, 7);
  EXPECT_EQ(std::vector<float>(r.values.begin(), r.values.begin() + 8),
            (std::vector<float>{15.0f, -0.25f, 1.5f, 20.0f, 7.25f, -1.0f, -4.0f, -1.0f}));
  // Full array: the scratch read meets the text line, which ends the file.
  Read full = rsig(kDir + "messy.sig", 7);
  EXPECT_EQ(full.ier, 0);
  EXPECT_EQ(full.n, 7);
}

TEST(Rsig, CountOfAnOverfullFileIncludesBlankLines) {
  // Data 1, 2, blank, 3, blank: with room for 4 the scratch read finds 3.0
  // (count 5) and one line is left.
  Read r = rsig(kDir + "blanks.sig", 4);
  EXPECT_EQ(r.ier, 6);
  EXPECT_EQ(r.n, 6);
  EXPECT_EQ(r.values, (std::vector<float>{1, 2, 1, 2}));
}

TEST(Rsig, Failures) {
  struct Row {
    std::string path;
    int32_t room;
    int32_t ier;
  };
  const Row rows[] = {
      {kDir + "five.sig", 1, -3},  // no room for the header: the file is never opened
      {kDir + "five.sig", 0, -3},     {kDir + "five.sig", -5, -3},
      {kDir + "missing.sig", 10, -1}, {kDir, 10, -1},  // a folder cannot be read
      {kDir + "short.sig", 10, -4},                    // two lines only
      {kDir + "badhead.sig", 10, -4},                  // header field is text
  };
  for (const Row& row : rows) {
    Read r = rsig(row.path, row.room);
    EXPECT_EQ(r.ier, row.ier) << row.path;
    EXPECT_EQ(r.n, row.room) << row.path;
    for (float v : r.values) EXPECT_EQ(v, -1.0f) << row.path;
    EXPECT_FALSE(any_unit_open()) << row.path;
  }
}

TEST(Rsig, NoFreeUnitGivesMinus2AndReadsOnFirstFreeUnit) {
  for (int u = 10; u <= 90; ++u) ASSERT_EQ(fio::open_text(u, "", fio::OpenStatus::Scratch), 0);
  Read none = rsig(kDir + "five.sig", 10);
  EXPECT_EQ(none.ier, -2);
  EXPECT_EQ(none.n, 10);
  // With unit 57 the only free one, the file is read there and it is closed after.
  fio::close(57);
  Read one = rsig(kDir + "five.sig", 10);
  EXPECT_EQ(one.ier, 0);
  EXPECT_FALSE(fio::connected(57));
  for (int u = 10; u <= 90; ++u) fio::close(u);
}

TEST(Slsig, EntryConvertsTheNameAndChecksItsCount) {
  const std::string path = kDir + "five.sig";
  std::vector<unsigned char> name(path.begin(), path.end());  // no NUL after it
  int32_t len = static_cast<int32_t>(name.size()), n = 10, ier = 99;
  std::vector<float> values(10, -1.0f);
  void* argv[5] = {name.data(), values.data(), &n, &ier, &len};
  idl_recorder::clear();
  vnf_slsig_(4, argv);
  EXPECT_EQ(idl_recorder::texts(),
            std::vector<std::string>{"VNF_SLSIG: Number of parameters =   4"});
  EXPECT_EQ(n, 10);
  EXPECT_EQ(ier, 99);
  vnf_slsig_(5, argv);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(values[6], 5.0f);
}

// A name longer than the entry's name text, or holding a NUL, reads no
// file, though its first part names a signal file; behind leading blanks a
// name is read as the blanks were not there, up to the full text.
TEST(Slsig, NamesAreTakenWholeNeverCut) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sig-names-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string field = path_of_length(dir, TIVLO_SIG_NAME_CHARS, 'f');
  const std::string shorter = (dir / "short.sig").string();
  for (const std::string& p : {field, shorter})
    std::filesystem::copy_file(kDir + "five.sig", p,
                               std::filesystem::copy_options::overwrite_existing);
  struct Row {
    const char* what;
    std::string bytes;
    int32_t ier, n;
  };
  const Row rows[] = {
      {"one byte over", field + "x", -1, 10},
      {"fifteen over", field + std::string(15, 'x'), -1, 10},
      {"embedded NUL", shorter + std::string(1, '\0') + "x", -1, 10},
      {"field behind blanks", "   " + field, 0, 7},
      {"trailing NULs", shorter + std::string(3, '\0'), 0, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string bytes = row.bytes;
    int32_t len = static_cast<int32_t>(bytes.size()), n = 10, ier = 99;
    std::vector<float> values(10, -1.0f);
    void* argv[5] = {bytes.data(), values.data(), &n, &ier, &len};
    vnf_slsig_(5, argv);
    EXPECT_EQ(ier, row.ier);
    EXPECT_EQ(n, row.n);
    EXPECT_EQ(values[6], row.ier == 0 ? 5.0f : -1.0f);  // the last value of five.sig
    EXPECT_FALSE(any_unit_open());
  }
  std::filesystem::remove_all(dir);
}

TEST(Smo3, WeightsAndRange) {
  struct Row {
    std::vector<float> in;
    int32_t k, n;
    std::vector<float> want;
  };
  const Row rows[] = {
      {{4, 8, 4, 8}, 1, 4, {5, 6, 6, 7}},
      {{4, 8, 4, 8}, 2, 4, {4, 7, 6, 7}},
      {{4, 8, 4, 8}, 3, 4, {4, 8, 4, 8}},  // k > n - 2
      {{4, 8, 4, 8}, 0, 4, {4, 8, 4, 8}},
      {{4, 8}, 1, 2, {4, 8}},
      {{1, 2, 3, 100}, 1, 3, {1.25f, 2, 2.75f, 100}},  // past n untouched
  };
  for (const Row& r : rows) {
    std::vector<float> v = r.in;
    vnf_smo3_(v.data(), &r.k, &r.n);
    EXPECT_EQ(v, r.want) << "k=" << r.k << " n=" << r.n;
  }
}

}  // namespace
