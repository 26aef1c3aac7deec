// Strings, integer and float arrays, and the DO-list forms: exact words on
// disk, round trips, truncation and errors.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "lib/vnf/encode.h"
#include "vnf_test_file.h"

using namespace vnf_test;
using W = std::vector<int32_t>;

namespace {

// Every write goes to FID 1. Tests that read their data back do so on FID 2, which
// write_then_reopen opens.
constexpr int32_t kFid = 1;

// The words a write produced, read from the buffer of a WRITE file.
W written(int32_t from_address) {
  // Indexes the FID's buffer directly by file address, from the caller's start up to the current
  // position.
  const int32_t to = tell(kFid);
  const auto& buf = vnf::vnbufm().buffer[kFid];
  return W(buf.begin() + from_address, buf.begin() + to);
}

void write_string(const std::string& s, int32_t* ier) {
  // The string's length goes as the trailing hidden length argument.
  vnwchr_(&kFid, s.data(), ier, s.size());
}

void write_floats(const std::vector<float>& v, int32_t dexp, int32_t* ier) {
  const int32_t n = static_cast<int32_t>(v.size());
  vnwfa_(&kFid, &n, v.data(), &dexp, ier);
}

struct FloatRead {
  std::vector<float> values;
  // These start values are ones a read never returns, so a count or exponent the read did not set
  // shows up in a failure.
  int32_t count = -1, dexp = -99;
};

FloatRead read_floats(int32_t fid, int32_t dim, bool small, int32_t* ier) {
  FloatRead r;
  // Prefilled with -777 so entries a read did not reach can be told apart, as the cut-file test
  // does.
  r.values.assign(static_cast<size_t>(dim), -777.0f);
  std::vector<int32_t> scratch(static_cast<size_t>(dim));
  // small sends flag -1, which the very small array in
  // ValuesBeyondTheSingleRangeComeWithAnExponent is read with; otherwise the flag is 0.
  const int32_t flag = small ? -1 : 0;
  vnrfa_(&fid, &dim, &flag, &r.count, r.values.data(), &r.dexp, scratch.data(), ier);
  return r;
}

// Writes with fill(), closes, reopens for reading at word 16.
template <class Fill>
void write_then_reopen(const std::string& name, int32_t precision, Fill fill) {
  const std::string path = temp_path(name);
  create(kFid, path);
  // Precision -6 gives the full-precision form, whose first word is -6; the tests use -3 for the
  // reduced form.
  vnf::vnfils().precision[kFid] = precision;
  int32_t ier = 0;
  fill(&ier);
  // An ASSERT here leaves only this helper, so the calling test carries on after it fails.
  ASSERT_EQ(ier, 0);
  // vnuflu_ writes out the buffered words before the plain close.
  vnuflu_(&kFid, &ier);
  ASSERT_EQ(ier, 0);
  close_plain(kFid);
  open(2, path, 0, 1 << 30);
}

}  // namespace

TEST(Strings, Words) {
  create(kFid, temp_path("str.vnf"));
  const struct {
    std::string text;
    W words;
  } cases[] = {{"", {0}},
               {"    ", {0}},
               {"AB", {1, 16706}},
               {"ABC  ", {2, 16706, 17184}},
               {" A", {1, 8257}}};
  for (const auto& c : cases) {
    int32_t ier = 0;
    const int32_t at = tell(kFid);
    write_string(c.text, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(written(at), c.words) << '"' << c.text << '"';
  }
}

TEST(Strings, ReadBackTruncatedAndHighCharacters) {
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  write_then_reopen("strs.vnf", -3, [&](int32_t* ier) {
    write_string("ABC", ier);
    write_string("0123456789ABCDEFGHIJ", ier);
    write_string(high, ier);
    write_string("", ier);
  });
  // stored gives the length on file and delivered how many characters reached the variable. The
  // rest of the variable is blank-filled.
  int32_t ier = 0, delivered = 0, stored = 0;
  const int32_t fid = 2;
  char buf[200];
  vnrchr_(&fid, buf, &delivered, &stored, &ier, 8);
  EXPECT_EQ(std::string(buf, 8), "ABC     ");
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(delivered, 3);
  vnrchr_(&fid, buf, &delivered, &stored, &ier, 16);
  // A 16-character variable takes the first 16 of 20 characters, and stored still reports 20.
  EXPECT_EQ(std::string(buf, 16), "0123456789ABCDEF");
  EXPECT_EQ(stored, 20);
  EXPECT_EQ(delivered, 16);
  vnrchr_(&fid, buf, &delivered, &stored, &ier, 200);
  // All 128 characters from 128 to 255 come back unchanged.
  EXPECT_EQ(std::string(buf, 128), high);
  EXPECT_EQ(stored, 128);
  vnrchr_(&fid, buf, &delivered, &stored, &ier, 4);  // the position moved past each string
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(std::string(buf, 4), "    ");
  EXPECT_EQ(ier, 0);
}

// A string longer than a record reaches the reader in pieces; each length
// of the caller's variable cuts it in a different place (within the first
// piece or the second, between a word's two characters or after them).
TEST(Strings, ReadBackAcrossRecords) {
  std::string text(5001, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('A' + (i * 7) % 26);
  // The file holds one copy of the 5001-character string per length, so each read below starts on
  // a fresh copy.
  const size_t lengths[] = {10, 4095, 4096, 4999, 5000, 5001, 5002, 5007};
  write_then_reopen("strlong.vnf", -3, [&](int32_t* ier) {
    for (size_t k = 0; k < std::size(lengths); ++k) write_string(text, ier);
  });
  for (const size_t n : lengths) {
    int32_t ier = 0, delivered = 0, stored = 0;
    const int32_t fid = 2;
    std::string buf(n, '?');
    vnrchr_(&fid, buf.data(), &delivered, &stored, &ier, n);
    // Variables longer than the string, 5002 and 5007, get all 5001 characters and then blanks.
    const size_t got = std::min(n, text.size());
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(stored, 5001);
    EXPECT_EQ(delivered, static_cast<int32_t>(got));
    EXPECT_EQ(buf, text.substr(0, got) + std::string(n - got, ' ')) << n;
  }
}

TEST(Strings, Errors) {
  create(kFid, temp_path("strerr.vnf"));
  int32_t ier = 0;
  const int32_t before = tell(kFid);
  // At 65535 characters the write is refused with 1, nothing is written (the position does not
  // move), and the error record names VNWCHR with 0 in its first information word.
  write_string(std::string(65535, 'x'), &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(tell(kFid), before);
  int32_t info[5] = {};
  EXPECT_EQ(last_error(info), (std::pair<std::string, int32_t>{"VNWCHR", 1}));
  EXPECT_EQ(info[0], 0);
  ier = 0;
  write_string(std::string(65534, 'x'), &ier);
  EXPECT_EQ(ier, 0);
  // 65534 characters fit: one count word plus 65534 / 2 = 32767 words of text.
  EXPECT_EQ(tell(kFid), before + 1 + 32767);

  const std::string path = temp_path("negstr.vnf");
  // A file built by hand: every word -2, except word 16, where reading starts, which holds a
  // negative character count that vnrchr_ refuses with 1.
  W file(2048, -2);
  file[16] = -7;
  write_disk_words(path, file);
  open(2, path, 0, 2048);
  const int32_t fid = 2;
  int32_t delivered = 0, stored = 0;
  char buf[4];
  ier = 0;
  vnrchr_(&fid, buf, &delivered, &stored, &ier, 4);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNRCHR", 1}));
}

TEST(IntArrays, NarrowAndWideForms) {
  create(kFid, temp_path("ints.vnf"));
  const struct {
    W values;
    W words;
  } cases[] = {{{32767, -32768, 0}, {0, 0, 3, 32767, -32768, 0}},
               {{32768, -1}, {-6, 0, 0, 2, 0, -32768, -1, -1}},
               {{}, {0, 0, 0}}};
  for (const auto& c : cases) {
    int32_t ier = 0;
    const int32_t at = tell(kFid);
    const int32_t n = static_cast<int32_t>(c.values.size());
    vnwia_(&kFid, &n, c.values.data(), &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(written(at), c.words);
  }
}

TEST(IntArrays, ReadBackAndTruncate) {
  W wide(3000), narrow(10);
  for (int i = 0; i < 3000; ++i) wide[static_cast<size_t>(i)] = i * 100003 - 7;
  for (int i = 0; i < 10; ++i) narrow[static_cast<size_t>(i)] = i - 5;
  write_then_reopen("intsrd.vnf", -3, [&](int32_t* ier) {
    write_string("ABC", ier);  // the pairs start at an odd address
    int32_t n = 3000;
    vnwia_(&kFid, &n, wide.data(), ier);
    n = 10;
    vnwia_(&kFid, &n, narrow.data(), ier);
    vnwia_(&kFid, &n, narrow.data(), ier);
  });
  const int32_t fid = 2;
  int32_t ier = 0, count = 0, dim = 3000, delivered = 0, stored = 0;
  char abc[3];
  vnrchr_(&fid, abc, &delivered, &stored, &ier, 3);
  W back(3000);
  vnria_(&fid, &dim, &count, back.data(), &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(back, wide);
  dim = 4;
  W four(4);
  vnria_(&fid, &dim, &count, four.data(), &ier);
  // A four-element variable for a ten-element array: error 1, the stored count 10, the first four
  // values delivered, and VNRIA named with a trailing blank.
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(four, (W{-5, -4, -3, -2}));
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNRIA ", 1}));
  ier = 0;
  dim = 10;
  vnria_(&fid, &dim, &count, back.data(), &ier);  // the file stood after the cut array
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(slice(back, 0, 10), narrow);
}

TEST(FloatArrays, ReducedPrecisionWords) {
  create(kFid, temp_path("red.vnf"));
  int32_t ier = 0;
  int32_t at = tell(kFid);
  write_floats({-1.0f, 1.0f, 0.0f, 0.5f}, 0, &ier);
  W w = written(at);
  ASSERT_EQ(w.size(), 13u);
  // The 13 words are three offset words, three more words, the header 0, 0 and the count 4, and
  // then one word per value.
  EXPECT_EQ(slice(w, 6, 3), (W{0, 0, 4}));
  // min to -32768, max to 32767, the rest to the nearest step.
  const float offset = -1.0f * 0.49999237060546875f + 1.0f * 0.5000076293945312f;
  const float scale = 1.0f / (2.0f * 1.5259021893143654e-05f);
  EXPECT_EQ(slice(w, 9, 4),
            (W{-32768, 32767, static_cast<int32_t>(std::lround((0.0f - offset) * scale)),
               static_cast<int32_t>(std::lround((0.5f - offset) * scale))}));
  int32_t d = 0;
  W off(3);
  float offset_copy = offset;
  // The first three words equal the offset turned into words by vnuf2i_ with exponent 0.
  vnuf2i_(&offset_copy, &d, off.data(), &ier);
  EXPECT_EQ(slice(w, 0, 3), off);

  // All values equal: step 0 and every word 0.
  at = tell(kFid);
  write_floats({2.5f, 2.5f, 2.5f}, 0, &ier);
  w = written(at);
  // With every value equal, the range is zero, so words 3 to 5 and all the value words are 0.
  EXPECT_EQ(slice(w, 3, 3), (W{0, 0, 0}));
  EXPECT_EQ(slice(w, 9, 3), (W{0, 0, 0}));
  EXPECT_EQ(ier, 0);
}

TEST(FloatArrays, FullPrecisionWords) {
  create(kFid, temp_path("full.vnf"));
  vnf::vnfils().precision[kFid] = -6;
  int32_t ier = 0;
  const int32_t at = tell(kFid);
  write_floats({1.0f, -2.5f}, 7, &ier);
  // Full precision stores each float as its 32 bits in two words, high half first, each read as a
  // signed 16-bit number. 1.0f is 0x3F800000, which gives 0x3F80 and 0. -2.5f is 0xC0200000, and
  // its high half 0xC020 is negative as an int16.
  EXPECT_EQ(written(at), (W{-6, 7, 0, 0, 2, 0x3F80, 0, static_cast<int16_t>(0xC020), 0}));
}

TEST(FloatArrays, RoundTripAndTruncateInBothPrecisions) {
  for (int32_t precision : {-3, -6}) {
    std::vector<float> big(5000), ten(10);
    for (int i = 0; i < 5000; ++i) big[static_cast<size_t>(i)] = std::sin(0.01f * i) * 300.0f;
    for (int i = 0; i < 10; ++i) ten[static_cast<size_t>(i)] = static_cast<float>(i);
    write_then_reopen("floats" + std::to_string(-precision) + ".vnf", precision, [&](int32_t* ier) {
      write_floats(big, 0, ier);
      write_floats(ten, 0, ier);
      write_floats({42.0f}, 3, ier);
    });
    int32_t ier = 0;
    FloatRead r = read_floats(2, 5000, false, &ier);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(r.count, 5000);
    EXPECT_EQ(r.dexp, 0);
    for (int i = 0; i < 5000; ++i) {
      if (precision == -6)
        ASSERT_EQ(r.values[static_cast<size_t>(i)], big[static_cast<size_t>(i)]);
      else
        ASSERT_NEAR(r.values[static_cast<size_t>(i)], big[static_cast<size_t>(i)], 600.0 / 65535);
    }
    r = read_floats(2, 4, false, &ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(r.count, 10);
    // The ten-element array read into four places reports error 1 and the full count, and the
    // values it delivers are still right.
    EXPECT_NEAR(r.values[3], 3.0f, 1e-3f);
    EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNRFA ", 1}));
    ier = 0;
    r = read_floats(2, 1, false, &ier);
    EXPECT_EQ(ier, 0);
    if (precision == -6) {
      EXPECT_EQ(r.dexp, 3);  // the writer's exponent comes back unchanged
      EXPECT_EQ(r.values[0], 42.0f);
    } else {
      // The reduced form may return 42 with exponent 3 under a different value and exponent; only
      // their product, 42000, is checked.
      EXPECT_NEAR(r.values[0] * std::pow(10.0f, static_cast<float>(r.dexp)), 42000.0f, 1.0f);
    }
    close_plain(2);
  }
}

TEST(FloatArrays, ValuesBeyondTheSingleRangeComeWithAnExponent) {
  const std::vector<float> v = {1.0f, 5.0f, 9.0f};
  write_then_reopen("beyond.vnf", -3, [&](int32_t* ier) {
    // These values lie beyond single precision, so the writer receives mantissas 1, 5 and 9 and
    // the exponent in dexp.
    write_floats(v, 40, ier);   // 1e40 .. 9e40
    write_floats(v, -45, ier);  // 1e-45 .. 9e-45
    write_floats(v, -45, ier);
  });
  int32_t ier = 0;
  FloatRead r = read_floats(2, 3, false, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_GT(r.dexp, 0);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(r.values[i] * std::pow(10.0, r.dexp - 40), v[i], 1e-3 * v[i]);
  // Flag -1 returns the tiny array with a negative exponent. Scaled back by 10 to the power dexp +
  // 45, it gives 1, 5 and 9 within 0.1%.
  r = read_floats(2, 3, true, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_LT(r.dexp, 0);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(r.values[i] * std::pow(10.0, r.dexp + 45), v[i], 1e-3 * v[i]);
  // The same array read with flag 0 comes back with exponent 0; its values are not checked.
  r = read_floats(2, 3, false, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(r.dexp, 0);
}

TEST(FloatArrays, NonFiniteValuesAreRefusedNotCut) {
  create(kFid, temp_path("inf.vnf"));
  int32_t ier = 0;
  const int32_t at = tell(kFid);
  write_floats({1.0f, std::numeric_limits<float>::infinity()}, 0, &ier);
  // Infinity is refused with 1, the error names VNUF2I, and the position shows that nothing was
  // written.
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error().first, "VNUF2I");
  EXPECT_EQ(tell(kFid), at);
  ier = 0;
  write_floats({1.0f, std::nanf(""), 3.0f}, 0, &ier);  // NaN takes no part in the range
  EXPECT_EQ(ier, 0);
  const W w = written(at);
  // The range is taken from 1 and 3 only, so 1 maps to -32768 and 3 to 32767, and the NaN's word
  // is 0.
  EXPECT_EQ(slice(w, 9, 3), (W{-32768, 0, 32767}));
}

TEST(DoLists, LegalityAndBounds) {
  create(kFid, temp_path("dolist.vnf"));
  std::vector<float> a(4 * 3 * 2, 1.0f);
  const int32_t lo = 1, hi1 = 4, hi2 = 3, hi3 = 2, dexp = 0;
  const int32_t all_j[3] = {1, 3, 1}, one_k[3] = {1, 1, 1};
  const struct {
    int32_t i[3];
    bool legal;
  } cases[] = {{{5, 1, -2}, false},  // 5 lies outside 1..4
               {{4, 1, -2}, true},  {{1, 5, 0}, false}, {{4, 1, 2}, false}, {{0, 4, 1}, false},
               {{1, 4, 1}, true},   {{1, 4, 4}, true},  {{1, 6, 4}, false},  // selects 1 and 5
               {{3, 3, -1}, true}};
  for (const auto& c : cases) {
    int32_t ier = 0;
    const int32_t at = tell(kFid);
    vnwfa3_(&kFid, &lo, &hi1, &hi2, &hi3, c.i, all_j, one_k, a.data(), &dexp, &ier);
    EXPECT_EQ(ier, c.legal ? 0 : 1) << c.i[0] << "," << c.i[1] << "," << c.i[2];
    if (!c.legal) {
      EXPECT_EQ(tell(kFid), at);
      EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNWFA3", 1}));
    }
  }
  const int32_t k_out[3] = {1, 3, 1}, ids[3] = {1, 4, 1};
  int32_t ier = 0;
  // A k list that runs to 3 against hi3 = 2 is refused by the float writer, the integer writer and
  // the reader alike. The reader leaves d at -9.
  vnwfa3_(&kFid, &lo, &hi1, &hi2, &hi3, ids, all_j, k_out, a.data(), &dexp, &ier);
  EXPECT_EQ(ier, 1);
  ier = 0;
  const int32_t zero = 0;
  std::vector<int32_t> ia(24);
  vnwia3_(&kFid, &lo, &hi1, &hi2, &hi3, ids, all_j, k_out, &zero, &zero, ia.data(), &ier);
  EXPECT_EQ(ier, 1);
  ier = 0;
  int32_t d = -9;
  vnrfa3_(&kFid, &zero, &lo, &hi1, &hi2, &hi3, ids, all_j, k_out, a.data(), &d, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(d, -9);
}

TEST(DoLists, SelectionOrderMatchesThePlainWriter) {
  // a(i, j, k) = 100 i + 10 j + k, bounds 1..4, 1..3, 1..2.
  std::vector<float> a(24);
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 4; ++i)
        a[static_cast<size_t>((i - 1) + 4 * (j - 1) + 12 * (k - 1))] = 100.0f * i + 10.0f * j + k;
  const int32_t lo = 1, hi1 = 4, hi2 = 3, hi3 = 2, dexp = 0;
  // i varies fastest, then j, then k. The first list selects (1,2,1), (2,2,1) and (3,2,1), i.e.
  // 121, 221 and 321. The reversed lists give i = 4, 1; j = 3, 1; k = 2, 1, which yields 432, 132,
  // 412, 112, 431, 131, 411, 111.
  const int32_t il[3] = {1, 3, 1}, jl[3] = {2, 2, 1}, kl[3] = {1, 1, 1};
  const int32_t il2[3] = {4, 1, -3}, jl2[3] = {3, 1, -2}, kl2[3] = {2, 1, -1};
  write_then_reopen("select.vnf", -6, [&](int32_t* ier) {
    vnwfa3_(&kFid, &lo, &hi1, &hi2, &hi3, il, jl, kl, a.data(), &dexp, ier);
    vnwfa3_(&kFid, &lo, &hi1, &hi2, &hi3, il2, jl2, kl2, a.data(), &dexp, ier);
    vnwfa3_(&kFid, &lo, &hi1, &hi2, &hi3, il, jl, kl, a.data(), &dexp, ier);
    vnwfa3_(&kFid, &lo, &hi1, &hi2, &hi3, il2, jl2, kl2, a.data(), &dexp, ier);
  });
  int32_t ier = 0;
  FloatRead r = read_floats(2, 3, false, &ier);
  EXPECT_EQ(r.values, (std::vector<float>{121.0f, 221.0f, 321.0f}));
  r = read_floats(2, 8, false, &ier);
  EXPECT_EQ(r.values, (std::vector<float>{432, 132, 412, 112, 431, 131, 411, 111}));
  ASSERT_EQ(ier, 0);

  // Into a selection with room for 2 of 3: error 2, the rest skipped; then
  // a selection of 12 for 8 stored: error 3, the others unchanged.
  std::vector<float> b(24, -1.0f);
  const int32_t two[3] = {2, 3, 1}, fid = 2, zero = 0;
  int32_t d = 0;
  // i = 2..3 with j = 2 and k = 1 picks slots (2 - 1) + 4 * (2 - 1) = 5 and 6, which take the
  // first two of the three stored values.
  vnrfa3_(&fid, &zero, &lo, &hi1, &hi2, &hi3, two, jl, kl, b.data(), &d, &ier);
  EXPECT_EQ(ier, 2);
  EXPECT_EQ(b[5], 121.0f);
  EXPECT_EQ(b[6], 221.0f);
  ier = 0;
  const int32_t all_i[3] = {1, 4, 1}, all_j[3] = {1, 3, 1};
  std::fill(b.begin(), b.end(), -1.0f);
  // Twelve slots, i = 1..4 and j = 1..3 with k = 1, are filled in selection order by the eight
  // stored values. Slot 0 gets 432 and slot 7 gets 111; slot 8 and the k = 2 slots from 12 on keep
  // -1.
  vnrfa3_(&fid, &zero, &lo, &hi1, &hi2, &hi3, all_i, all_j, kl, b.data(), &d, &ier);
  EXPECT_EQ(ier, 3);
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNRFA3", 3}));
  EXPECT_EQ(b[0], 432.0f);
  EXPECT_EQ(b[7], 111.0f);
  EXPECT_EQ(b[8], -1.0f);
  EXPECT_EQ(b[12], -1.0f);
}

TEST(DoLists, IntegerBitFields) {
  create(kFid, temp_path("bits.vnf"));
  std::vector<int32_t> a = {0x1234, -0x1234, 0x7F00, 100000};
  // Bounds 0..3 for a four-element array. nbits 4 with shift 8 takes the four bits above the low
  // byte: 0x1234 shifted by 8 is 0x12, which gives 2; 0x7F00 gives 0x7F, which gives 15. The test
  // expects -2 for -0x1234.
  const int32_t lo = 0, hi1 = 3, hi2 = 0, hi3 = 0, nbits = 4, shift = 8;
  const int32_t il[3] = {0, 2, 1}, jl[3] = {0, 0, 1}, kl[3] = {0, 0, 1};
  int32_t ier = 0;
  int32_t at = tell(kFid);
  vnwia3_(&kFid, &lo, &hi1, &hi2, &hi3, il, jl, kl, &nbits, &shift, a.data(), &ier);
  EXPECT_EQ(written(at), (W{0, 0, 3, 2, -2, 15}));
  // The form is decided on the values before the bit field is taken.
  const int32_t il4[3] = {0, 3, 1};
  at = tell(kFid);
  // All four values selected: 100000 does not fit the narrow form, so all are written as pairs
  // even though its field, 0x186A0 shifted by 8 = 0x186, gives 6: (0,2), (-1,-2), (0,15), (0,6).
  vnwia3_(&kFid, &lo, &hi1, &hi2, &hi3, il4, jl, kl, &nbits, &shift, a.data(), &ier);
  EXPECT_EQ(written(at), (W{-6, 0, 0, 4, 0, 2, -1, -2, 0, 15, 0, 6}));
  const int32_t no_bits = 0, big_shift = 40, big_bits = 40;
  at = tell(kFid);
  // nbits 0 leaves the values as they are; 40 bits at shift 40 makes every field 0.
  vnwia3_(&kFid, &lo, &hi1, &hi2, &hi3, il, jl, kl, &no_bits, &shift, a.data(), &ier);
  EXPECT_EQ(written(at), (W{0, 0, 3, 0x1234, -0x1234, 0x7F00}));
  at = tell(kFid);
  vnwia3_(&kFid, &lo, &hi1, &hi2, &hi3, il, jl, kl, &big_bits, &big_shift, a.data(), &ier);
  EXPECT_EQ(written(at), (W{0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(ier, 0);
}

TEST(FloatArrays, ReducedWordsOfALongArrayMatchTheFormula) {
  // Long enough for whole records; includes NaNs and exact min and max.
  std::vector<float> v(6000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = std::sin(0.37f * static_cast<float>(i)) * 7.25f;
  v[17] = std::nanf("");
  v[4001] = -7.5f;
  v[4002] = 7.5f;
  write_then_reopen("reduced-long.vnf", -3, [&](int32_t* ier) { write_floats(v, 0, ier); });
  const float offset = -7.5f * 0.49999237060546875f + 7.5f * 0.5000076293945312f;
  const float scale = 1.0f / ((7.5f - -7.5f) * 1.5259021893143654e-05f);
  int32_t ier = 0;
  // Reading nine words skips the three offset words and the three words after them and ends on the
  // header 0, 0, 6000.
  const W head = read(2, 9, &ier);
  EXPECT_EQ(slice(head, 6, 3), (W{0, 0, 6000}));
  const W words = read(2, 6000, &ier);
  ASSERT_EQ(ier, 0);
  for (size_t i = 0; i < v.size(); ++i) {
    float p = (v[i] - offset) * scale;
    // The reference keeps the writer's rules: a NaN goes to 0 and anything past the ends is
    // clamped to -32768 or 32767 before rounding.
    p = std::isnan(p) ? 0.0f : std::clamp(p, -32768.0f, 32767.0f);
    ASSERT_EQ(words[i], static_cast<int32_t>(std::lround(p))) << i;
  }
  EXPECT_EQ(words[4001], -32768);
  EXPECT_EQ(words[4002], 32767);
}

// Full-precision arrays long enough to move whole records between the file
// and the caller's memory, starting on either half of a pair of words, with
// every kind of bit pattern: the disk holds each value's four bytes high
// first, and the same bits come back, read in one request or in two.
TEST(FloatArrays, FullPrecisionRunsAtBothParitiesKeepEveryBit) {
  // A fixed seed makes every run draw the same bits, so a failing value can be found again.
  std::mt19937 random(20261215);
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(),
                            -0x1.fffffcp-127f,
                            -0.0f,
                            std::bit_cast<float>(0x7FA00001u)};  // signalling NaN, payload
  for (const int32_t lead : {0, 1}) {
    // The last length is an array of more than 4 MB, stored past the caches.
    for (const int32_t n : {2047, 2048, 4099, 9000, (1 << 20) + 3}) {
      SCOPED_TRACE(std::to_string(lead) + " words before " + std::to_string(n) + " values");
      std::vector<float> v(static_cast<size_t>(n));
      for (float& x : v) x = std::bit_cast<float>(static_cast<uint32_t>(random()));
      // Spreading the specials at k * 997 modulo the length puts each at a different place in
      // every array size.
      for (size_t k = 0; k < std::size(specials); ++k) v[k * 997 % v.size()] = specials[k];
      const std::string path = temp_path("full-runs.vnf");
      int32_t at = 0;
      write_then_reopen("full-runs.vnf", -6, [&](int32_t* ier) {
        // A string of lead + 1 words puts the values on one parity or the
        // other: 16 + 1 + 5 is even, 16 + 2 + 5 odd.
        write_string(lead == 0 ? "" : "ab", ier);
        // at is the first value word: the string's words, then the five header words.
        at = tell(kFid) + 5;  // -6, exponent, count
        write_floats(v, 0, ier);
      });
      const std::vector<int32_t> disk = disk_words(path);
      ASSERT_GE(disk.size(), static_cast<size_t>(at + 2 * n));
      for (int32_t i = 0; i < n; ++i) {
        int32_t pair[2];
        vnf::split_float(v[static_cast<size_t>(i)], pair);
        // Each value's two disk words must be exactly the pair split_float makes, high half first.
        ASSERT_EQ(disk[static_cast<size_t>(at + 2 * i)], pair[0]) << i;
        ASSERT_EQ(disk[static_cast<size_t>(at + 2 * i + 1)], pair[1]) << i;
      }
      int32_t ier = 0;
      // Skipping the string's lead + 1 words leaves the read on the array header.
      const W skipped = read(2, lead + 1, &ier);
      FloatRead r = read_floats(2, n, false, &ier);
      ASSERT_EQ(ier, 0);
      ASSERT_EQ(r.count, n);
      // memcmp compares the bits, so NaN payloads and -0.0 are checked, which == on floats would
      // not do.
      EXPECT_EQ(std::memcmp(r.values.data(), v.data(), v.size() * sizeof(float)), 0);
      close_plain(2);
    }
  }
}

namespace {

uint32_t pair_bits(const std::vector<int32_t>& words, size_t at) {
  return vnf::join_word_pair(words.data() + at);
}

std::vector<float> random_floats(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<float> v(n);
  for (float& x : v) x = std::bit_cast<float>(static_cast<uint32_t>(random()));
  return v;
}

}  // namespace

// A long full-precision array read from a file cut inside it, or read only
// in part: every value whose two words the file holds (its last record
// padded with zeros) comes back, the rest of the caller's array is left as
// it was, and the read fails at the end of the file unless the cut lies in
// the record that holds the array's last word.
TEST(FloatArrays, FullPrecisionArrayInACutFileOrReadInPart) {
  constexpr int32_t n = 200000;  // 400000 words, past a run of records
  const std::vector<float> v = random_floats(n, 7);
  const std::string path = temp_path("cut.vnf");
  for (const int32_t lead : {0, 1}) {
    int32_t at = 0;
    write_then_reopen("cut.vnf", -6, [&](int32_t* ier) {
      write_string(lead == 0 ? "" : "ab", ier);
      at = tell(kFid) + 5;
      write_floats(v, 0, ier);
    });
    int32_t ier = 0;
    read(2, lead + 1, &ier);
    // Both lengths are shorter than the array. Each read reports 1 and fills the variable with the
    // array's first values. The seek back to the header at at - 5 gives the next length the same
    // start.
    for (const int32_t dim : {n - 777, 2500}) {
      const FloatRead part = read_floats(2, dim, false, &ier);
      EXPECT_EQ(ier, 1);
      EXPECT_EQ(std::memcmp(part.values.data(), v.data(), part.values.size() * 4), 0) << dim;
      ier = 0;
      seek(2, at - 5, &ier);
    }
    close_plain(2);

    const W whole = disk_words(path);
    const int32_t end = at + 2 * n;
    for (const int32_t cut :
         {at + 2001, 2048 * 60, 2048 * 60 + 1, 2048 * 150 + 777, end / 2048 * 2048, end - 1}) {
      SCOPED_TRACE(std::to_string(lead) + " words before, cut at " + std::to_string(cut));
      write_disk_words(path, slice(whole, 0, static_cast<size_t>(cut)));
      open(2, path, 0, 1 << 30);
      ier = 0;
      read(2, lead + 1, &ier);
      const FloatRead r = read_floats(2, n, false, &ier);
      W padded = slice(whole, 0, static_cast<size_t>(cut));
      // The expected words pad the cut file with zeros to whole 2048-word records, the last record
      // as the reader is taken to see it.
      padded.resize((padded.size() + 2047) / 2048 * 2048, 0);
      // Only when the padded file still ends before the array does the read fail with 5 and set
      // at_eof. A cut at end - 1 is padded past end, so that read succeeds.
      const bool short_file = static_cast<int32_t>(padded.size()) < end;
      EXPECT_EQ(ier, short_file ? 5 : 0);
      EXPECT_EQ(r.count, n);
      EXPECT_EQ(vnf::flag(vnf::vnbufm().at_eof[2]), short_file);
      // Values whose two words the padded file holds. With lead 0, at is 22, so a cut at at + 2001
      // = 2023 pads to 2048 and gives (2048 - 22) / 2 = 1013 values; the rest keep -777.
      const int64_t got = std::min<int64_t>(static_cast<int64_t>(padded.size()) - at, 2 * n) / 2;
      for (int64_t i = 0; i < n; ++i) {
        const uint32_t want = i < got ? pair_bits(padded, static_cast<size_t>(at + 2 * i))
                                      : std::bit_cast<uint32_t>(-777.0f);
        ASSERT_EQ(std::bit_cast<uint32_t>(r.values[static_cast<size_t>(i)]), want) << i;
      }
      close_plain(2);
    }
  }
}

// Values changed in a READ/WRITE file come back from a later read of the
// array, whether they still sit in the record buffer or went to disk.
TEST(FloatArrays, FullPrecisionReadSeesWordsNotYetOnDisk) {
  // With at = 23, the 12000 value words run to word 12022, across six 2048-word records.
  constexpr int32_t n = 6000;  // six records
  std::vector<float> v = random_floats(n, 11);
  const std::string path = temp_path("patched.vnf");
  int32_t at = 0;
  write_then_reopen("patched.vnf", -6, [&](int32_t* ier) {
    write_string("ab", ier);  // the values start at an odd address
    at = tell(kFid) + 5;
    write_floats(v, 0, ier);
  });
  close_plain(2);
  open(2, path, 2, 1 << 30);
  // overwrite writes the pair with vnuwbk_ at its address; otherwise it seeks and writes through
  // the record buffer. Either way v is updated so it stays the expected array.
  auto patch = [&](int32_t i, float value, bool overwrite) {
    int32_t pair[2], ier = 0;
    vnf::split_float(value, pair);
    const int32_t fid = 2, address = at + 2 * i, two = 2;
    if (overwrite) {
      vnuwbk_(&fid, &address, &two, pair, &ier);
    } else {
      seek(2, address, &ier);
      write(2, W(pair, pair + 2), &ier);
    }
    ASSERT_EQ(ier, 0);
    v[static_cast<size_t>(i)] = value;
  };
  // In the buffer, on disk behind it, across a record boundary.
  patch(10, 1.5f, false);
  patch(3000, -2.5f, true);
  // (4096 - 23) / 2 = 2036 puts the pair at words 4095 and 4096, one on each side of the record
  // boundary.
  patch((2 * 2048 - at) / 2, 3.25f, true);
  int32_t ier = 0;
  for (const int32_t later : {4500, 5999}) {
    seek(2, at - 5, &ier);
    const FloatRead r = read_floats(2, n, false, &ier);
    ASSERT_EQ(ier, 0);
    EXPECT_EQ(std::memcmp(r.values.data(), v.data(), v.size() * 4), 0);
    // A value changed in a later record, which then goes to disk when the
    // read starts from the first.
    patch(later, 0.125f, false);
    EXPECT_TRUE(vnf::flag(vnf::vnbufm().dirty[2]));
  }
  seek(2, at - 5, &ier);
  const FloatRead r = read_floats(2, n, false, &ier);
  ASSERT_EQ(ier, 0);
  EXPECT_EQ(std::memcmp(r.values.data(), v.data(), v.size() * 4), 0);
  close_plain(2);
}
