// Directory listing: exact lines of the framed table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "platform/fio/units.h"
#include "vnf_list.h"

namespace {

// Prints FID 2's directory to unit 30 with vndprt_, then rewinds the unit and reads every line
// back, so each test can compare exact text; ier_out receives the status vndprt_ returned.
std::vector<std::string> listing(int32_t width, int32_t first, std::vector<int32_t> last,
                                 int32_t marks = 0, std::vector<int32_t> marked = {},
                                 std::string mark_strings = "", int32_t* ier_out = nullptr) {
  // The process id keeps test processes that run side by side from writing to the same file.
  const std::string path =
      std::filesystem::temp_directory_path() / ("listing-" + std::to_string(getpid()));
  fio::open_text(30, path, fio::OpenStatus::Replace);
  int32_t unit = 30, fid = 2, ier = 0;
  // An empty mark list still gets one element, so marked.data() points at real storage.
  if (marked.empty()) marked.push_back(0);
  // The last argument is the length of one mark string: the whole string split evenly over the
  // marks, so "A * " with two marks gives "A " and "* ", two characters each.
  vndprt_(&unit, &fid, &width, &first, last.data(), &marks, marked.data(), mark_strings.data(),
          &ier,
          mark_strings.empty() ? 0 : mark_strings.size() / std::max<size_t>(marked.size(), 1));
  if (ier_out) *ier_out = ier;
  fio::rewind(30);
  std::vector<std::string> lines;
  std::string line;
  while (fio::read_line(30, line) == fio::IoStatus::Ok) lines.push_back(line);
  fio::close(30, true);
  return lines;
}

// One blank, a 34-character frame head, 60 dashes and the closing "+" make 96 columns, the width
// every framed line is checked against.
const std::string kSep96 = " +-------+------------------+------" + std::string(60, '-') + "+";

// A lead such as "|->   1" is seven characters, so 1 + 7 + 3 + 16 + 3 + 64 + 2 = 96 columns.
std::string row96(const std::string& lead, const std::string& type, const std::string& comment) {
  return " " + lead + " | " + fstr::padded(type, 16) + " | " + fstr::padded(comment, 64) + " |";
}

// A width of 200 still gives 96-column lines. DEN 1 carries "->" because open_in_memory sets the
// current DEN to 1.
TEST(Listing, EmptyFileShowsTheEndOfDataRowMarked) {
  open_in_memory(2, "empty.vnf", {});
  const auto lines = listing(200, 1, {0});
  const std::vector<std::string> want = {
      "",     std::string(30, ' ') + "DIRECTORY LISTING of File:  empty.vnf",
      kSep96, " |     # | Data Type        | Title" + std::string(60, ' ') + "|",
      kSep96, row96("|->   1", "END-OF-DATA", ""),
      kSep96,
  };
  EXPECT_EQ(lines, want);
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 96u);
}

// Last 1000 runs past the three datasets, and the listing stops at the END-OF-DATA row, DEN 4.
// That makes ten lines: blank, title, separator, header, separator, four rows and a closing
// separator.
TEST(Listing, RangeWithEndOfDataAndCurrentMark) {
  open_in_memory(2, "three.vnf", {"first", "second", "third"});
  vnf::vnbufm().current_den[2] = 2;
  const auto lines = listing(96, 0, {1000});
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[5], row96("|     1", "Label 1", "first"));
  EXPECT_EQ(lines[6], row96("|->   2", "Label 2", "second"));
  EXPECT_EQ(lines[7], row96("|     3", "Non-Unif. 3D FLT", "third"));  // no label: the type name
  EXPECT_EQ(lines[8], row96("|     4", "END-OF-DATA", ""));
  EXPECT_EQ(lines[9], kSep96);
  // With marks -1 the "->" on DEN 2 goes away, and the five header lines, one row and a separator
  // make seven lines.
  const auto only2 = listing(96, 2, {2}, -1);
  ASSERT_EQ(only2.size(), 7u);
  EXPECT_EQ(only2[5], row96("|     2", "Label 2", "second"));
}

// With first -2, last is read as a list of two DENs and printed in list order, 3 then 1; "* " goes
// with DEN 3 and "A " with DEN 1.
TEST(Listing, ListModeWithMarkStrings) {
  open_in_memory(2, "three.vnf", {"first", "second", "third"});
  const auto lines = listing(96, -2, {3, 1}, 2, {1, 3}, "A * ");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5], row96("|*    3", "Non-Unif. 3D FLT", "third"));
  EXPECT_EQ(lines[6], row96("|A    1", "Label 1", "first"));
}

// Width 80 is 16 under 96, so the comment column shrinks from 64 to 48 characters and the comment
// is cut at 48.
TEST(Listing, NarrowWidthsShrinkTheCommentColumn) {
  open_in_memory(2, "abcdefghijklmnopqrst",
                 {"a comment that is rather longer than forty-eight characters!"});
  auto lines = listing(80, 1, {1}, -1);
  ASSERT_EQ(lines.size(), 7u);
  for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 80u);
  EXPECT_EQ(lines[5], " |     1 | Label 1          | " +
                          std::string("a comment that is rather longer than forty-eight") + " |");
  // At width 40 the title loses its 30-column indent and the file name is cut to its first ten
  // characters.
  lines = listing(40, 1, {1}, -1);
  EXPECT_EQ(lines[1], " DIRECTORY LISTING of File:  abcdefghij");
}

TEST(Listing, LargeDensKeepFourDigitsWhenMarked) {
  open_in_memory(2, "x.vnf", {"c"});
  vnf::vnbufm().dataset_count[2] = 1;
  // Marked rows show the last four digits of a DEN above 9999.
  const auto lines = listing(96, -1, {12345}, 1, {12345}, "=>");
  // The two-character mark "=>" takes the first two of the six lead columns, which leaves four for
  // the number.
  EXPECT_EQ(lines[5].substr(0, 8), " |=>2345");
  const auto plain = listing(96, -1, {12345}, -1);
  // Unmarked, DEN 12345 shows all five digits, even though the dataset count is 1.
  EXPECT_EQ(plain[5].substr(0, 8), " | 12345");
}

TEST(Listing, Errors) {
  int32_t ier = 0;
  // Here vndprt_ returns 2 and puts no line on the unit, so the read-back is empty.
  EXPECT_TRUE(listing(96, 1, {0}, 0, {}, "", &ier).empty());
  EXPECT_EQ(ier, 2);
}

}  // namespace
