// The IDL entry frame: wrong-count lines, string conversions, idl_write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "srclib/vnf/idl_frame.h"

namespace {

using idl_recorder::texts;

// Copies the captured texts before clearing the recorder, so the next expectation in the same test
// starts from an empty log.
std::vector<std::string> recorded() {
  auto t = texts();
  idl_recorder::clear();
  return t;
}

// Each entry keeps its own wording and count width. For vnf_slopen the count gets three columns,
// so 7 shows as "  7" and 1000 overflows to "***". Every failing check returns false and sends
// exactly one line.
TEST(EntryFrame, WrongCountLinesComeFromTheTable) {
  struct Case {
    tivlo::Entry entry;
    int argc;
    const char* line;
  } cases[] = {
      {tivlo::Entry::vnf_slcreate, 3, "VNF_SLCREATE: Number of parameters =   3"},
      {tivlo::Entry::vnf_slopen, 7, "VNF_SLOPEN: Number of parameters =  7"},
      {tivlo::Entry::vnf_slshow, 4, "VNF_SLSHOW: Expect 5, but number of variables is  4"},
      {tivlo::Entry::vnf_sldirp, 4, "VNF_SLDIRP: Wrong number of parameters:    4"},
      {tivlo::Entry::read_slarrays, 3, "READ_SLARRAYS: Wrong number of parameters"},
      {tivlo::Entry::p2d_sl, 38, "P2D_SL: Error ARGC =   38"},
      {tivlo::Entry::vnf_slopen, 1000, "VNF_SLOPEN: Number of parameters =***"},
  };
  for (const auto& c : cases) {
    // Cleared per case so that the single line checked belongs to this case alone.
    idl_recorder::clear();
    EXPECT_FALSE(tivlo::check_argc(c.entry, c.argc));
    ASSERT_EQ(idl_recorder::lines().size(), 1u);
    EXPECT_EQ(idl_recorder::lines()[0].text, c.line);
    EXPECT_EQ(idl_recorder::lines()[0].action, 0);  // first line: IDL's prefix
  }
  idl_recorder::clear();
  // vnf_sldir accepts both 10 and 11 arguments, and a passing check sends nothing to IDL.
  EXPECT_TRUE(tivlo::check_argc(tivlo::Entry::vnf_sldir, 10));
  EXPECT_TRUE(tivlo::check_argc(tivlo::Entry::vnf_sldir, 11));
  EXPECT_TRUE(tivlo::check_argc(tivlo::Entry::vnf_slwstr, 29));
  EXPECT_TRUE(idl_recorder::lines().empty());
}

// For these two entries the wrong-count message goes to standard output, each with its own prefix
// and count width, and the IDL recorder stays empty.
TEST(EntryFrame, StdoutLinesDoNotReachIdl) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(tivlo::check_argc(tivlo::Entry::vnf_dscrol, 2));
  EXPECT_FALSE(tivlo::check_argc(tivlo::Entry::sl_foil_stopping, 12));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            " Error in VNF_DSCROL\n %Error: SL_FOIL_STOPPING - # of parameters =          12\n");
  EXPECT_TRUE(idl_recorder::lines().empty());
}

// idl_write drops trailing blanks, tabs and NULs but keeps leading ones. An all-blank line keeps a
// single blank. A 600-character line is cut to 511. Text containing percent signs is never read as
// a format.
TEST(IdlWrite, TrimsTheEndOnlyAndCutsAt511) {
  tivlo::idl_write("   ", 1);
  tivlo::idl_write(std::string(600, 'x'), 0);
  tivlo::idl_write(std::string("a\tb \t", 5), 0);
  tivlo::idl_write(std::string("text\0", 5), 1);
  tivlo::idl_write("%s%n", 1);
  const auto& l = idl_recorder::lines();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].text, " ");
  EXPECT_EQ(l[1].text, std::string(511, 'x'));
  EXPECT_EQ(l[1].action, 0x40000);
  EXPECT_EQ(l[2].text, "a\tb");
  EXPECT_EQ(l[3].text, "text");
  EXPECT_EQ(l[4].text, "%s%n");  // passed through "%s", never as a format
  // The call with second argument 1 records code -1.
  EXPECT_EQ(l[4].code, -1);
}

// byt2char copies exactly len bytes and fills the rest of the 10-character text with blanks. With
// len 0 the whole text is blank, and neither call warns.
TEST(Byt2Char, CopiesLengthBytesAndPads) {
  const char bytes[8] = {'a', 'b', 'c', 'd', 'e', 'X', 'X', 'X'};
  char text[10];
  int32_t len = 5;
  tivlo::byt2char(bytes, &len, text, sizeof text);
  EXPECT_EQ(std::string(text, 10), "abcde     ");
  len = 0;
  tivlo::byt2char(bytes, &len, text, sizeof text);
  EXPECT_EQ(std::string(text, 10), std::string(10, ' '));
  EXPECT_TRUE(idl_recorder::lines().empty());
}

// A length above 2048 copies only the first 2048 bytes and blanks the next one. It leaves len at
// 2049 and sends two warning lines naming both numbers.
TEST(Byt2Char, OverlongLengthWarnsAndKeeps2048Bytes) {
  std::vector<char> bytes(2049, 'q');
  std::vector<char> text(2100, '?');
  int32_t len = 2049;
  tivlo::byt2char(bytes.data(), &len, text.data(), text.size());
  EXPECT_EQ(len, 2049);
  EXPECT_EQ(std::string(text.data(), 2048), std::string(2048, 'q'));
  EXPECT_EQ(text[2048], ' ');
  EXPECT_EQ(recorded(),
            (std::vector<std::string>{"BYT2CHAR: Warning -- Error in converting character string",
                                      "           Maximum length =2048, Length =  2049"}));
}

// char2byt fills exactly len bytes, so "abc" becomes "abc" plus three blanks and bytes 6 and 7
// keep '#'. A length of 6000 is cut to 5120 and written back through len. Byte 5120 stays
// untouched.
TEST(Char2Byt, WritesExactlyLengthBytesAndCapsAt5120) {
  char bytes[8];
  std::memset(bytes, '#', sizeof bytes);
  int32_t len = 6;
  tivlo::char2byt(bytes, &len, "abc", 3);
  EXPECT_EQ(std::string(bytes, 8), "abc   ##");
  std::vector<char> big(6000, '#');
  len = 6000;
  tivlo::char2byt(big.data(), &len, "z", 1);
  EXPECT_EQ(len, 5120);
  EXPECT_EQ(big[5119], ' ');
  EXPECT_EQ(big[5120], '#');
  EXPECT_EQ(recorded(), (std::vector<std::string>{
                            "CHAR2BYT: Warning--Possible error in converting character string",
                            "      String Length- 6000, Buffer Length- 5120"}));
}

TEST(BytArr2Char, TakesEachStringAtTheArraysRealStride) {
  // Two strings of 6 bytes each in an IDL array of 8 bytes per string would
  // be wrong; bytes per string 8 (a whole number of words) is the stride.
  const char bytes[] = "alpha   beta    gamma   ";
  char texts[3][64];
  int32_t count = 3, per = 8, maximum = 512;
  // Three strings at a stride of 8, each copied into its own 64-character row and padded with
  // blanks to the row's end.
  tivlo::bytarr2char(bytes, &count, &per, &texts[0][0], &maximum, 64);
  EXPECT_EQ(std::string(texts[1], 8), "beta    ");
  EXPECT_EQ(std::string(texts[2], 5), "gamma");
  EXPECT_EQ(texts[2][63], ' ');
}

TEST(BytArr2Char, StringIStartsIWidthsInForEveryWidth) {
  // "abcdefghijkl..." cut at each width: string i is bytes i*w .. i*w+w-1,
  // never a whole-word stride that slides back into the previous string.
  const char bytes[] = "abcdefghijklmnopqrstu";
  struct Case {
    int32_t width;
    std::vector<std::string> strings;
  } cases[] = {
      {4, {"abcd", "efgh", "ijkl"}},
      {6, {"abcdef", "ghijkl", "mnopqr"}},
      {7, {"abcdefg", "hijklmn", "opqrstu"}},
  };
  // Widths 6 and 7 are not multiples of 4, yet each string still starts at i times the width, and
  // per comes back unchanged.
  for (const auto& c : cases) {
    char texts[3][64];
    // Rows start as '#' so any byte the call does not fill as text or padding would show.
    std::memset(texts, '#', sizeof texts);
    int32_t count = 3, per = c.width, maximum = 512;
    tivlo::bytarr2char(bytes, &count, &per, &texts[0][0], &maximum, 64);
    for (size_t i = 0; i < 3; ++i) {
      const std::string want = c.strings[i] + std::string(64 - c.strings[i].size(), ' ');
      EXPECT_EQ(std::string(texts[i], 64), want) << "width " << c.width << " string " << i;
    }
    EXPECT_EQ(per, c.width);
  }
  EXPECT_TRUE(idl_recorder::lines().empty());
}

// A count above maximum is lowered in place to 512, with one warning line. texts is sized for 512
// rows only.
TEST(BytArr2Char, CountAboveMaximumIsReduced) {
  std::vector<char> bytes(600 * 4, 'a');
  std::vector<char> texts(512 * 64);
  int32_t count = 600, per = 4, maximum = 512;
  tivlo::bytarr2char(bytes.data(), &count, &per, texts.data(), &maximum, 64);
  EXPECT_EQ(count, 512);
  EXPECT_EQ(recorded(),
            std::vector<std::string>{"BYTARR2CHAR: Present version can only write512 values"});
}

// chararr2byt packs each string at whole words. With per 8, the strings' first 8 bytes sit side by
// side. With per 6, only 4 bytes of each are written ("firs", "seco"), byte 8 keeps '#', and a
// warning shows 6 against 4.
TEST(CharArr2Byt, WholeWordsPerStringAndWarningForOddWidths) {
  char texts[2][16];
  std::memcpy(texts[0], "first           ", 16);
  std::memcpy(texts[1], "second          ", 16);
  char out[16];
  std::memset(out, '#', sizeof out);
  int32_t per = 8, count = 2;
  tivlo::chararr2byt(out, &per, &count, &texts[0][0], 16);
  EXPECT_EQ(std::string(out, 16), "first   second  ");
  EXPECT_TRUE(idl_recorder::lines().empty());
  std::memset(out, '#', sizeof out);
  per = 6;
  tivlo::chararr2byt(out, &per, &count, &texts[0][0], 16);
  EXPECT_EQ(std::string(out, 9), "firsseco#");
  EXPECT_EQ(recorded(),
            (std::vector<std::string>{"% CHARARR2BYT: Warning-- Error in converting array",
                                      "      String Length-    6, Buffer Length-    4"}));
}

TEST(StringUtilities, TrimAndCase) {
  char t[8] = {' ', ' ', 'a', 'b', ' ', 'c', ' ', ' '};
  // strtrim shifts the text left past leading blanks, fills the end with blanks and returns the
  // length without blanks at either end: "  ab c  " gives "ab c" and 4.
  EXPECT_EQ(tivlo::strtrim(t, 8), 4);
  EXPECT_EQ(std::string(t, 8), "ab c    ");
  char blank[4] = {' ', ' ', '\t', ' '};
  // A tab counts as blank; an all-blank buffer returns 0 and is left as it was.
  EXPECT_EQ(tivlo::strtrim(blank, 4), 0);
  EXPECT_EQ(std::string(blank, 4), "  \t ");
  // UTF-8 letters at either end are text.
  std::string utf = " \xc3\xa9t\xc3\xa9 ";
  // Each é is two bytes, so "été" is 5 bytes of text and the two blanks move to the end.
  EXPECT_EQ(tivlo::strtrim(utf.data(), utf.size()), 5);
  EXPECT_EQ(utf, "\xc3\xa9t\xc3\xa9  ");
  char c[6] = {'a', 'B', '1', 'z', '{', 'Z'};
  // Only a to z and A to Z change case; '1' and '{' stay as they are.
  tivlo::upcase(c, 6);
  EXPECT_EQ(std::string(c, 6), "AB1Z{Z");
  tivlo::lowcase(c, 6);
  EXPECT_EQ(std::string(c, 6), "ab1z{z");
}

}  // namespace
