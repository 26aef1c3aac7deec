// Comment search: a table of patterns and options against a dozen comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list_fixture.h"
#include "vnf_list.h"

namespace {

const std::vector<std::string> kComments = {
    "Shot 12 run A",             // 1
    "shot 13 RUN B",             // 2
    "calibration *star* frame",  // 3
    "run",                       // 4
    "  leading blanks run   ",   // 5
    "abxabc",                    // 6
    "a\\b literal backslash",    // 7
    "cost $5",                   // 8
    "ends with run",             // 9
    "XYrun trailing",            // 10
    "axxb axb",                  // 11
    "price? unknown",            // 12
};

struct Search {
  const char* pattern;
  bool keep;
  bool exact_case;
  std::vector<int32_t> hits;
  int c1 = 1, c2 = 64;
};

std::vector<int32_t> run(const Search& s, int32_t* ier_out = nullptr, int32_t max_hits = 64,
                         int32_t first = 1, int32_t last = 0, int32_t stride = 1) {
  int32_t fid = 3, count = -1, ier = 0;
  const std::string pat = s.pattern;
  int32_t plen = static_cast<int32_t>(pat.size());
  int32_t keep = s.keep ? 1 : 0, cs = s.exact_case ? 1 : 0, c1 = s.c1, c2 = s.c2;
  std::vector<int32_t> hits(64, 0);
  vnuscn_(&fid, &first, &last, &stride, &c1, &c2, pat.data(), &plen, &max_hits, &keep, &cs,
          hits.data(), &count, &ier, pat.size());
  if (ier_out) *ier_out = ier;
  hits.resize(static_cast<size_t>(std::max(count, 0)));
  return hits;
}

TEST(Search, PatternTable) {
  open_in_memory(3, "search.vnf", kComments);
  const Search cases[] = {
      {"run", true, true, {1, 4, 5, 9, 10}},
      {"run", true, false, {1, 2, 4, 5, 9, 10}},
      {"run", false, true, {2, 3, 6, 7, 8, 11, 12}},
      {"^run", true, true, {4}},
      {"run$", true, true, {4, 5, 9}},
      {"^run$", true, true, {4}},
      {"??*run", true, true, {1, 5, 9, 10}},  // a leading "?" run keeps its "*"
      {"*?run", true, true, {1, 5, 9, 10}},
      {"^?*run", true, true, {1, 5, 9, 10}},
      {"??run", true, true, {10}},   // tied to the first column
      {"a?b", true, true, {7, 11}},  // first "a" not followed by ?b, a later one is
      {"a*b", true, true, {3, 5, 6, 7, 11}},
      {"x?b", true, true, {6, 11}},
      {"\\*star\\*", true, true, {3}},  // escaped stars are literal
      {"a\\b", true, true, {7}},        // backslash before a letter is literal
      {"$5", true, true, {8}},          // "$" not at the end is literal
      {"price\\?", true, true, {12}},
      {"*", true, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"*", false, true, {}},
      {"", true, true, {}},  // no pattern selects nothing
      {"", false, true, {}},
      {"nomatch", true, true, {}},
      {"run*zzz", true, true, {}},  // a missing piece ends the match
  };
  for (const auto& c : cases) EXPECT_EQ(run(c), c.hits) << "pattern " << c.pattern;
}

TEST(Search, ColumnWindowLimitsTheMatch) {
  open_in_memory(3, "search.vnf", kComments);
  // "run" lies in columns 9..11 of comment 1; a window of 10..20 cuts it.
  EXPECT_EQ(run({"run", true, true, {}, 10, 20}), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(run({"^run", true, true, {}, 9, 20}), (std::vector<int32_t>{1}));
  EXPECT_EQ(run({"run A$", true, true, {}, 1, 13}), (std::vector<int32_t>{1}));
}

TEST(Search, FullHitListEndsWithMinusTheDen) {
  open_in_memory(3, "search.vnf", kComments);
  int32_t ier = 0;
  EXPECT_EQ(run({"run", true, true, {}}, &ier, 2), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(ier, -5);
  EXPECT_EQ(run({"run", true, true, {}}, &ier, 64, 2, 9, 3), (std::vector<int32_t>{5}));
  EXPECT_EQ(ier, 0);
}

TEST(Search, RefusesBadFiles) {
  int32_t fid = 21, one = 1, zero = 0, count = 0, ier = 0, hits[4];
  vnuscn_(&fid, &one, &zero, &one, &one, &zero, "a", &one, &one, &one, &one, hits, &count, &ier, 1);
  EXPECT_EQ(ier, 1);
  fid = 4;
  ier = 0;
  vnuscn_(&fid, &one, &zero, &one, &one, &zero, "a", &one, &one, &one, &one, hits, &count, &ier, 1);
  EXPECT_EQ(ier, 2);
}

// A pattern length of 0 or less gives no hits whatever keep is; a pattern
// that leaves no literal character selects the whole range when matching
// comments are kept, and nothing when non-matching ones are.
TEST(Search, EmptyAndWildcardOnlyPatterns) {
  open_in_memory(3, "search.vnf", kComments);
  const struct {
    const char* pattern;
    int32_t length;
    bool keep;
    std::vector<int32_t> hits;
  } cases[] = {
      {"run", 0, true, {}},      {"run", 0, false, {}},     {"run", -5, true, {}},
      {"run", -5, false, {}},    {"*", 1, true, {2, 5, 8}}, {"^", 1, true, {2, 5, 8}},
      {"$", 1, true, {2, 5, 8}}, {"*", 1, false, {}},       {"^", 1, false, {}},
      {"$", 1, false, {}},
  };
  for (const auto& c : cases) {
    int32_t fid = 3, first = 2, last = 9, stride = 3, one = 1, zero = 0, max = 64, count = -1,
            ier = 0, keep = c.keep ? 1 : 0;
    std::vector<int32_t> hits(64, 0);
    vnuscn_(&fid, &first, &last, &stride, &one, &zero, c.pattern, &c.length, &max, &keep, &one,
            hits.data(), &count, &ier, std::string(c.pattern).size());
    EXPECT_EQ(ier, 0) << c.pattern << " " << c.length << " " << c.keep;
    hits.resize(static_cast<size_t>(std::max(count, 0)));
    EXPECT_EQ(hits, c.hits) << c.pattern << " " << c.length << " " << c.keep;
  }
}

// A stride near the integer limit ends the walk after the first DEN.
TEST(Search, HugeStrideStopsAfterFirstDen) {
  open_in_memory(3, "search.vnf", kComments);
  int32_t ier = 0;
  EXPECT_EQ(run({"*", true, true, {}}, &ier, 64, 4, 0, 2147483647), (std::vector<int32_t>{4}));
  EXPECT_EQ(run({"run", true, true, {}}, &ier, 64, 4, 0, 2147483647), (std::vector<int32_t>{4}));
  EXPECT_EQ(ier, 0);
}

TEST(ParseSstring, CompiledLayout) {
  int32_t len = 8, sa = 0, ea = 0, istr[65], lenstr[65], np = 0, maxp = 64;
  char tmp[64];
  parse_sstring_("^ab??*c$", &len, &sa, &ea, istr, lenstr, tmp, &np, &maxp, 8, 64);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(sa, 1);
  EXPECT_EQ(ea, 1);
  ASSERT_EQ(np, 3);
  EXPECT_EQ(std::string(tmp, 3), "abc");
  EXPECT_EQ(istr[0], 1);
  EXPECT_EQ(lenstr[0], 2);
  EXPECT_EQ(istr[1], -3);  // "??" followed by "*"
  EXPECT_EQ(lenstr[1], -2);
  EXPECT_EQ(istr[2], 3);
  EXPECT_EQ(lenstr[2], 1);
  EXPECT_EQ(istr[3], 4);  // sentinel
  len = 3;
  parse_sstring_("???", &len, &sa, &ea, istr, lenstr, tmp, &np, &maxp, 3, 64);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(np, 1);
  int32_t result = -7, c1 = 1, c2 = 64;
  const std::string comment = fstr::padded("ab", 64);
  match_sstring_(&result, comment.data(), &c1, &c2, &sa, &ea, istr, lenstr, tmp, &np, 64, 64);
  EXPECT_EQ(result, 0);  // three characters needed, two present
}

}  // namespace
