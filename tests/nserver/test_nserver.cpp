// Name server: handles, storage, reuse and the look-ups.  Every TEST runs in a
// fresh process, so handle numbers start at 1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nserver.h"

namespace {

// Passes the length explicitly, so the text needs no terminator and may hold NUL bytes; the handle
// comes back as the return value.
int32_t put(const std::string& s) {
  return ns_putname_(s.data(), s.size());
}

// The buffer is pre-filled with '#', so bytes the call leaves untouched stay visible; the handle
// is copied because the call takes it by pointer.
std::string get(int32_t handle, size_t len, int32_t* result) {
  std::string out(len, '#');
  *result = ns_getname_(&handle, out.data(), out.size());
  return out;
}

int32_t n_of(const std::vector<int32_t>& v) {
  return static_cast<int32_t>(v.size());
}

// ns_debug_ prints to stdout, so its output is captured and returned as one string.
std::string debug_dump() {
  testing::internal::CaptureStdout();
  ns_debug_();
  return testing::internal::GetCapturedStdout();
}

// The three trailing blanks are dropped, so 16 characters are stored; a 10-character read cuts the
// text but still reports 16, and a 20-character read pads with blanks.
TEST(NameServer, StoresWithoutTrailingBlanksAndCutsOnRead) {
  const std::string label = "Uniform 3D Float   ";  // 19 characters
  EXPECT_EQ(put(label), 1);
  int32_t r = 0;
  EXPECT_EQ(get(1, 10, &r), "Uniform 3D");
  EXPECT_EQ(r, 16);
  EXPECT_EQ(get(1, 20, &r), "Uniform 3D Float    ");
  EXPECT_EQ(r, 16);
}

// Thirty blanks store as an empty string: the read fills the whole buffer with blanks and reports
// length 0.
TEST(NameServer, BlankTextStoresEmptyString) {
  const int32_t h = put(std::string(30, ' '));
  ASSERT_EQ(h, 1);
  int32_t r = -9;
  EXPECT_EQ(get(h, 64, &r), std::string(64, ' '));
  EXPECT_EQ(r, 0);
}

// Handles 0 and 201 lie outside the table and give -1 without writing; handle 2 is inside the 200
// slots made by the first put but was never filled, so it gives -2.
TEST(NameServer, BadHandlesOnRead) {
  put("a");
  int32_t r = 0;
  EXPECT_EQ(get(0, 4, &r), "####");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(get(201, 4, &r), "####");
  EXPECT_EQ(r, -1);
  EXPECT_EQ(get(2, 4, &r), "####");  // in range, never used
  EXPECT_EQ(r, -2);
}

// The table grows in steps of 200, so the 201st string brings it to 400 slots with 199 free.
TEST(NameServer, GrowsBy200AndDumpShowsTable) {
  for (int i = 1; i <= 201; ++i) ASSERT_EQ(put("s" + std::to_string(i)), i);
  const std::string dump = debug_dump();
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "Strings allocated: 400   free: 199");
  EXPECT_NE(dump.find("\n    1  \"s1\"\n"), std::string::npos);
  EXPECT_NE(dump.find("\n  201  \"s201\"\n"), std::string::npos);
}

TEST(NameServer, DumpOfEmptyTable) {
  EXPECT_EQ(debug_dump(), "Strings allocated: 0   free: 0\n");
}

// Slot 7 is freed, then slot 3, and reuse runs in reverse order: 3, then 7, then the fresh slot
// 11.
TEST(NameServer, FreedSlotsReusedLastFreedFirst) {
  for (int i = 1; i <= 10; ++i) put("x");
  int32_t h7 = 7, h3 = 3;
  EXPECT_EQ(ns_freename_(&h7), 0);
  EXPECT_EQ(h7, 0);
  EXPECT_EQ(ns_freename_(&h3), 0);
  EXPECT_EQ(put("new"), 3);
  EXPECT_EQ(put("new"), 7);
  EXPECT_EQ(put("new"), 11);
}

// Freeing handle 0 is a no-op returning 0; a second free of 5 returns -2 and leaves the handle as
// it was; out-of-range or negative handles return -1.
TEST(NameServer, FreeResults) {
  for (int i = 1; i <= 5; ++i) put("x");
  int32_t zero = 0;
  EXPECT_EQ(ns_freename_(&zero), 0);
  int32_t h = 5;
  EXPECT_EQ(ns_freename_(&h), 0);
  EXPECT_EQ(h, 0);
  h = 5;
  EXPECT_EQ(ns_freename_(&h), -2);
  EXPECT_EQ(h, 5);
  int32_t out = 500;
  EXPECT_EQ(ns_freename_(&out), -1);
  int32_t neg = -3;
  EXPECT_EQ(ns_freename_(&neg), -1);
}

TEST(NameServer, ExactFind) {
  const std::vector<int32_t> list = {put("alpha"), put("beta"), put("gamma"), put("beta")};
  const int32_t n = n_of(list);
  // Trailing blanks in the key are ignored, and the first of the two "beta" entries wins.
  EXPECT_EQ(ns_find_("beta  ", list.data(), &n, 6), 2);
  EXPECT_EQ(ns_find_("bet", list.data(), &n, 3), 0);
  const int32_t zero = 0;
  EXPECT_EQ(ns_find_("beta", list.data(), &zero, 4), 0);
  const std::vector<int32_t> bad = {list[0], 99, list[1]};
  const int32_t nb = n_of(bad);
  // The search stops at the invalid handle with -1 before reaching "beta"; "alpha" is found first,
  // so it succeeds.
  EXPECT_EQ(ns_find_("beta", bad.data(), &nb, 4), -1);
  EXPECT_EQ(ns_find_("alpha", bad.data(), &nb, 5), 1);  // found before the bad handle
}

TEST(NameServer, FindOrPut) {
  const std::vector<int32_t> list = {put("a"), put("b"), put("c")};
  const int32_t n = n_of(list);
  EXPECT_EQ(ns_findorput_("c", list.data(), &n, 1), 3);
  // "d" is missing, so it is stored under the new handle 4 and returned negated; its stored text
  // keeps no blanks, so the read reports length 1.
  const int32_t r = ns_findorput_("d   ", list.data(), &n, 4);
  EXPECT_EQ(r, -4);
  int32_t got = 0;
  EXPECT_EQ(get(4, 2, &got), "d ");
  EXPECT_EQ(got, 1);
  const int32_t zero = 0;
  EXPECT_EQ(ns_findorput_("a", list.data(), &zero, 1), -5);  // empty list: stored again
  const std::vector<int32_t> bad = {list[0], 0};
  const int32_t nb = n_of(bad);
  EXPECT_EQ(ns_findorput_("zz", bad.data(), &nb, 2), nb + 2);
}

TEST(NameServer, PrefixMatch) {
  const std::vector<int32_t> types = {put("Non-Unif. 3D FLT"), put("NonUn. MxN Float")};
  const int32_t n = n_of(types);
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {{"NonUn", 2}, {"Non", -1}, {"Non-", 1}, {"X", 0}, {"NonUn. MxN Float  ", 2}};
  for (const auto& c : cases)
    EXPECT_EQ(ns_find_match_(c.text, types.data(), &n, std::char_traits<char>::length(c.text)),
              c.want)
        << c.text;

  const std::vector<int32_t> v = {put("Vertex"), put("Vertex2")};
  const int32_t nv = n_of(v);
  // An exact match beats "Vertex2", which the key only prefixes.
  EXPECT_EQ(ns_find_match_("Vertex", v.data(), &nv, 6), 1);
  const std::vector<int32_t> twice = {put("Vertex"), put("Vertex2"), put("Vertex")};
  const int32_t nt = n_of(twice);
  EXPECT_EQ(ns_find_match_("Vertex", twice.data(), &nt, 6), -1);  // two exact matches
  const std::vector<int32_t> bad = {v[0], -7};
  const int32_t nb = n_of(bad);
  EXPECT_EQ(ns_find_match_("Vertex", bad.data(), &nb, 6), -2);
}

TEST(NameServer, Locate) {
  const std::vector<int32_t> list = {put("one"), put("two"), put("three")};
  const int32_t n = n_of(list);
  const int32_t same = put("two");
  EXPECT_EQ(ns_locate_(&list[2], list.data(), &n), 3);  // the handle itself
  EXPECT_EQ(ns_locate_(&same, list.data(), &n), 2);     // an equal string
  const int32_t other = put("four");
  EXPECT_EQ(ns_locate_(&other, list.data(), &n), 0);
  const int32_t zero = 0;
  EXPECT_EQ(ns_locate_(&other, list.data(), &zero), 0);
  const int32_t invalid = 77;
  // An invalid key gives -(n + 1), here -4, and -1 on an empty list.
  EXPECT_EQ(ns_locate_(&invalid, list.data(), &n), -(n + 1));
  EXPECT_EQ(ns_locate_(&invalid, list.data(), &zero), -1);
  const std::vector<int32_t> bad = {list[0], 0, list[1]};
  const int32_t nb = n_of(bad);
  // The zero handle at position 2 is reported as -2.
  EXPECT_EQ(ns_locate_(&same, bad.data(), &nb), -2);
}

TEST(NameServer, LocateMatch) {
  const std::vector<int32_t> list = {put("Vertex List"), put("Uniform 3D Float"),
                                     put("Uniform 1D Float")};
  const int32_t n = n_of(list);
  const int32_t ver = put("Vert");
  const int32_t uni = put("Uniform");
  const int32_t none = put("Zebra");
  EXPECT_EQ(ns_locate_match_(&ver, list.data(), &n), 1);
  EXPECT_EQ(ns_locate_match_(&uni, list.data(), &n), -1);
  EXPECT_EQ(ns_locate_match_(&none, list.data(), &n), 0);
  int32_t freed = none;
  ns_freename_(&freed);
  // Once the key's own handle is freed, the look-up returns -2.
  EXPECT_EQ(ns_locate_match_(&none, list.data(), &n), -2);
}

// The nsu_ calls take the length first and trim nothing, so "ab  " is stored as 4 characters; "ab"
// then misses as an exact key but hits as a prefix.
TEST(NameServer, WorkersUseTextAsGiven) {
  EXPECT_EQ(nsu_lastchr(6, "ab c  "), 4);
  EXPECT_EQ(nsu_lastchr(3, "   "), 0);
  const int h = nsu_putname(4, "ab  ");  // the worker keeps the blanks
  char out[6];
  EXPECT_EQ(nsu_getname(h, 6, out), 4);
  EXPECT_EQ(std::string(out, 6), "ab    ");
  const int32_t list[] = {h};
  EXPECT_EQ(nsu_find(4, "ab  ", list, 1), 1);
  EXPECT_EQ(nsu_find(2, "ab", list, 1), 0);
  EXPECT_EQ(nsu_find_match(2, "ab", list, 1), 1);
  EXPECT_EQ(nsu_findorput(4, "ab  ", list, 1), 1);
}

// Bytes above 127 and an embedded NUL are stored and returned unchanged, with all 5 characters
// counted.
TEST(NameServer, CharactersAbove127AndNulSurvive) {
  const std::string s = std::string("a\xe9\xff", 3) + std::string(1, '\0') + "z";
  const int32_t h = put(s);
  int32_t r = 0;
  EXPECT_EQ(get(h, 5, &r), s);
  EXPECT_EQ(r, 5);
}

}  // namespace
