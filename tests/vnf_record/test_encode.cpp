// Number encodings: exact words, round trips at the limits, and errors.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "lib/math/portable_math.h"
#include "lib/vnf/encode.h"
#include "vnf_test_file.h"

using namespace vnf_test;
using Words = std::array<int32_t, 3>;

namespace {

// The -9 fill shows any word the call leaves unwritten.
Words long_words(int32_t v, int32_t* ier) {
  Words w{-9, -9, -9};
  vnul2i_(&v, w.data(), ier);
  return w;
}

Words float_words(float v, int32_t d, int32_t* ier) {
  Words w{-9, -9, -9};
  vnuf2i_(&v, &d, w.data(), ier);
  return w;
}

// flag -1 selects the small-value decoding. The -99 results show outputs the call leaves
// untouched.
std::pair<float, int32_t> decode(const Words& w, bool small, int32_t* ier) {
  const int32_t flag = small ? -1 : 0;
  float v = -99.0f;
  int32_t d = -99;
  vnui2f_(&flag, w.data(), &v, &d, ier);
  return {v, d};
}

}  // namespace

// The last two words carry 15 bits each, for example 100000 = 3 * 32768 + 1696, and 16384 in the
// first word marks a negative value. The largest value is 2^30 + 32767 * 32768 + 32767.
TEST(Encode, LongIntegerWords) {
  const struct {
    int32_t value;
    Words words;
  } cases[] = {{0, {0, 0, 0}},
               {5, {0, 0, 5}},
               {-5, {16384, 0, 5}},
               {100000, {0, 3, 1696}},
               {-100000, {16384, 3, 1696}},
               {2147483647, {1, 32767, 32767}},
               {-2147483647, {16385, 32767, 32767}}};
  for (const auto& c : cases) {
    int32_t ier = 0;
    EXPECT_EQ(long_words(c.value, &ier), c.words) << c.value;
    int32_t back = 0;
    vnui2l_(c.words.data(), &back, &ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(back, c.value);
  }
  // A negative sign with zero magnitude decodes as 0.
  const Words negative_zero{16384, 0, 0};
  int32_t ier = 0, back = 7;
  vnui2l_(negative_zero.data(), &back, &ier);
  EXPECT_EQ(back, 0);
}

TEST(Encode, LongIntegerErrors) {
  int32_t ier = 0;
  // INT32_MIN has a magnitude of 2^31, which has no encoding, so ier is 1.
  long_words(std::numeric_limits<int32_t>::min(), &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNUL2I", 1}));

  // A negative first word, a middle word over 15 bits, and a negative last word are each refused,
  // and the output is left at 42.
  for (const Words& w : {Words{-1, 0, 0}, Words{0, 32768, 0}, Words{0, 0, -3}}) {
    int32_t value = 42;
    ier = 0;
    vnui2l_(w.data(), &value, &ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(value, 42);
  }
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNUI2L", 1}));
  // 2^31 does not fit the result and is refused, not cut.
  int32_t value = 42;
  ier = 0;
  const Words too_big{2, 0, 0};
  vnui2l_(too_big.data(), &value, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(value, 42);
}

TEST(Encode, FloatWords) {
  const struct {
    float value;
    Words words;
  } cases[] = {{1.0f, {0, 0, 16386}},       {0.5f, {0, 0, 16384}}, {-3.0f, {16384, 0, 16389}},
               {100.0f, {18432, 0, 16398}}, {0.0f, {0, 0, 0}},     {-0.0f, {0, 0, 0}},
               {std::nanf(""), {0, 0, 0}}};
  for (const auto& c : cases) {
    int32_t ier = 0;
    EXPECT_EQ(float_words(c.value, 0, &ier), c.words) << c.value;
    EXPECT_EQ(ier, 0);
  }
}

// Every normal float with a binary exponent of at most 126 must come back bit for bit with decimal
// exponent 0. Exponent 127 is excluded because it decodes with a decimal exponent.
TEST(Encode, NormalFloatsRoundTripExactly) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFFu);
  int checked = 0;
  auto check = [&](float v) {
    int32_t ier = 0;
    const auto [back, d] = decode(float_words(v, 0, &ier), false, &ier);
    ASSERT_EQ(ier, 0);
    ASSERT_EQ(d, 0) << v;
    ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << v;
    ++checked;
  };
  for (float v : {std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
                  0x1.fffffep126f, 1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f),
                  std::nextafter(2.0f, 0.0f), 0.1f, 3.0e-38f})
    check(v);
  while (checked < 200000) {
    const float v = std::bit_cast<float>(bits(rng));
    const int exponent = std::ilogb(v);
    // Random bit patterns are drawn until 200000 of them qualify; subnormals, infinities, NaNs and
    // exponent 127 are skipped.
    if (std::isnormal(v) && exponent <= 126) check(v);
  }
}

TEST(Encode, DecimalExponentsBeyondTheSingleRange) {
  int32_t ier = 0;
  auto [v, d] = decode(float_words(5.0f, 40, &ier), false, &ier);
  EXPECT_EQ(d, 40);
  // The single-rounded log10 2 of the decoder costs a few parts in 10^6.
  EXPECT_NEAR(v, 5.0f, 5e-5f);

  // 5 * 10^-50 is below the single range. The plain decode gives 0 with exponent 0, while the
  // small decode gives 0.5 * 10^-49.
  const Words tiny = float_words(5.0f, -50, &ier);
  std::tie(v, d) = decode(tiny, false, &ier);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(d, 0);
  std::tie(v, d) = decode(tiny, true, &ier);
  EXPECT_EQ(d, -49);
  EXPECT_NEAR(v, 0.5f, 5e-6f);

  // Stored exponent e = 126 decodes directly; e = 127 already takes a
  // decimal exponent although the value would fit a single float.
  std::tie(v, d) = decode(Words{0, 0, 2 * (126 + 8193)}, false, &ier);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(v, 0x1p126f);
  std::tie(v, d) = decode(Words{0, 0, 2 * (127 + 8193)}, false, &ier);
  EXPECT_EQ(d, 38);
  EXPECT_NEAR(v * 1e38, 0x1p127, 1e33);
  // The largest stored exponent.
  std::tie(v, d) = decode(Words{32767, 32767, 32767}, false, &ier);
  EXPECT_EQ(ier, 0);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_LT(v, 0.0f);
  EXPECT_EQ(d, 2465);
}

TEST(Encode, ZeroUnderflowAndOutOfRange) {
  int32_t ier = 0;
  for (int32_t w2 : {0, 1}) {
    // With the small flag, a last word of 0 or 1 decodes to zero whatever the other words hold.
    auto [v, d] = decode(Words{12345, 678, w2}, true, &ier);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(d, 0);
  }
  EXPECT_EQ(float_words(1.0f, -2467, &ier), (Words{0, 0, 0}));  // log2 <= -8192
  // 10^-30 * 10^-2450 is also below the lowest binary exponent, so it encodes as zero without an
  // error.
  EXPECT_EQ(float_words(1.0e-30f, -2450, &ier), (Words{0, 0, 0}));
  EXPECT_EQ(ier, 0);

  for (float v :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0f}) {
    ier = 0;
    const int32_t d = v == 1.0f ? 2466 : 0;  // log2(10^2466) > 8191
    // Infinities and 10^2466 are refused with ier 1, and the -9 fill shows nothing was written.
    EXPECT_EQ(float_words(v, d, &ier), (Words{-9, -9, -9}));
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNUF2I", 1}));
  }
  ier = 0;
  // A negative middle word gives ier 1 and leaves both outputs at -99.
  const auto out = decode(Words{0, -1, 16386}, false, &ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(out, (std::pair<float, int32_t>{-99.0f, -99}));
}

TEST(Encode, SplitAndJoin) {
  int32_t ier = 0, split = 1, join = 0, n = 2;
  int32_t values[2] = {-1, 0x12345678};
  int32_t words[4] = {};
  vnmi4_(&split, &n, words, values, &ier);
  // Splitting gives the high and low 16 bits of each value as signed halves, so -1 gives two -1
  // halves.
  EXPECT_EQ((std::array<int32_t, 4>{words[0], words[1], words[2], words[3]}),
            (std::array<int32_t, 4>{-1, -1, 0x1234, 0x5678}));
  int32_t pair[2] = {1, -1}, joined = 0, one = 1;
  vnmi4_(&join, &one, pair, &joined, &ier);
  // Joining reads the low half as unsigned: 1 * 65536 + 65535 = 131071.
  EXPECT_EQ(joined, 131071);

  float f[2] = {-2.5f, std::numeric_limits<float>::denorm_min()}, g[2] = {};
  vnmf4_(&split, &n, words, f, &ier);
  // -2.5 has the high half 0xC020, stored sign-extended as a signed 16-bit value.
  EXPECT_EQ(words[0], static_cast<int16_t>(0xC020));
  vnmf4_(&join, &n, words, g, &ier);
  // Both values come back bit for bit after split and join, including the smallest subnormal.
  EXPECT_EQ(std::memcmp(f, g, sizeof f), 0);
  EXPECT_EQ(ier, 0);

  int32_t bad = 2;
  vnmi4_(&bad, &n, words, values, &ier);
  EXPECT_EQ(ier, 1);
  // An op other than 0 or 1 gives 1. The routine's name is recorded with a trailing space.
  EXPECT_EQ(last_error(), (std::pair<std::string, int32_t>{"VNMI4 ", 1}));
}

TEST(Encode, FloatLimits) {
  int32_t maxexp = 0, minexp = 0;
  float tiny = 0.0f;
  vn_flt_limits_(&maxexp, &minexp, &tiny);
  EXPECT_EQ(maxexp, 127);
  EXPECT_EQ(minexp, -125);
  // The smallest normal float, as a bit pattern.
  EXPECT_EQ(std::bit_cast<uint32_t>(tiny), 0x00800000u);
}

// Every vector form of the bulk byte reversal gives what the scalar form
// gives, for any length, any alignment of either side and in place.
TEST(Encode, BulkByteReversalFormsAgree) {
  // Each vector unit the machine offers is tested against the scalar form.
  std::vector<vnf::VectorUnit> units = {vnf::VectorUnit::kScalar};
  if (vnf::widest_vector_unit() >= vnf::VectorUnit::kSse2) units.push_back(vnf::VectorUnit::kSse2);
  if (vnf::widest_vector_unit() >= vnf::VectorUnit::kAvx2) units.push_back(vnf::VectorUnit::kAvx2);
  std::mt19937 random(7);
  std::vector<unsigned char> in(4 * 300 + 8), out(in.size()), inplace(in.size());
  for (int trial = 0; trial < 400; ++trial) {
    // Lengths 0..99 come first, then random lengths below 300. Input and output offsets of 0..3
    // bytes misalign both sides.
    const size_t n = trial < 100 ? static_cast<size_t>(trial) : random() % 300;
    const size_t from = random() % 4, to = random() % 4;
    for (unsigned char& b : in) b = static_cast<unsigned char>(random());
    std::vector<unsigned char> expected(4 * n);
    for (size_t i = 0; i < 4 * n; ++i) {
      const size_t byte = i % 4;
      // On little-endian, byte b of each value comes from byte 3 - b of the same input value; for
      // i = 5, this reads from + 6. On big-endian, the expected bytes are the input unchanged.
      expected[i] = std::endian::native == std::endian::little ? in[from + i - byte + 3 - byte]
                                                               : in[from + i];
    }
    for (const vnf::VectorUnit unit : units) {
      SCOPED_TRACE(static_cast<int>(unit));
      std::fill(out.begin(), out.end(), 0xEE);
      vnf::swap_bytes32(in.data() + from, out.data() + to, n, unit);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + to)) << n;
      // Nothing beyond the n values is touched.
      for (size_t i = 0; i < out.size(); ++i) {
        if (i < to || i >= to + 4 * n) {
          ASSERT_EQ(out[i], 0xEE) << i;
        }
      }
      inplace = in;
      // Input and output are the same pointer.
      vnf::swap_bytes32(inplace.data() + from, inplace.data() + from, n, unit);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), inplace.begin() + from)) << n;
    }
  }
}

// The streaming form gives the same bytes for any length and any output
// address: values before the first aligned one, the aligned lines, the
// values after them, and outputs no whole value brings to alignment.
TEST(Encode, StreamingByteReversalAgrees) {
  std::vector<vnf::VectorUnit> units = {vnf::VectorUnit::kScalar};
  if (vnf::widest_vector_unit() >= vnf::VectorUnit::kSse2) units.push_back(vnf::VectorUnit::kSse2);
  if (vnf::widest_vector_unit() >= vnf::VectorUnit::kAvx2) units.push_back(vnf::VectorUnit::kAvx2);
  std::mt19937 random(11);
  std::vector<unsigned char> in(4 * 300 + 8), out(4 * 300 + 64);
  for (int trial = 0; trial < 400; ++trial) {
    const size_t n = trial < 100 ? static_cast<size_t>(trial) : random() % 300;
    // Output offsets up to 63 place the start anywhere within a 64-byte span. The scalar
    // non-streaming form gives the expected bytes.
    const size_t from = random() % 4, to = random() % 64;
    for (unsigned char& b : in) b = static_cast<unsigned char>(random());
    std::vector<unsigned char> expected(4 * n);
    vnf::swap_bytes32(in.data() + from, expected.data(), n, vnf::VectorUnit::kScalar);
    for (const vnf::VectorUnit unit : units) {
      SCOPED_TRACE(static_cast<int>(unit));
      std::fill(out.begin(), out.end(), 0xEE);
      vnf::swap_bytes32_streaming(in.data() + from, out.data() + to, n, unit);
      // The fence is issued before the comparison reads the output.
      vnf::streaming_fence();
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + to)) << n << " " << to;
      for (size_t i = 0; i < out.size(); ++i) {
        if (i < to || i >= to + 4 * n) {
          ASSERT_EQ(out[i], 0xEE) << i;
        }
      }
    }
  }
}

// The fast paths against the portable one (log and exp throughout), word
// for word and in the outcome: float bit patterns spread over the whole
// range at decimal exponent 0, every power of two (where x may fall a hair
// short of an integer), random values with decimal exponents, on the
// decimal scales and by the estimate of e^y, the scales' ends, and values
// whose logarithm or fraction only the portable functions decide.
TEST(Encode, FastPathGivesThePortablePathsWords) {
  using vnf::FloatPath;
  // Fallback counts are kept only for the fast-path calls; the portable call is given no counter.
  vnf::FloatFallbacks fallbacks;
  int64_t compared = 0, wrong = 0;
  auto check = [&](float v, int32_t dexp, FloatPath path = FloatPath::kFast) {
    Words fast{-9, -9, -9}, portable{-9, -9, -9};
    const bool fast_ok = vnf::encode_float(v, dexp, fast.data(), path, &fallbacks);
    const bool portable_ok = vnf::encode_float(v, dexp, portable.data(), FloatPath::kPortable);
    ++compared;
    // All mismatches are counted in wrong, but only the first five are reported.
    if ((fast != portable || fast_ok != portable_ok) && ++wrong <= 5)
      ADD_FAILURE() << std::hexfloat << v << " dexp " << std::dec << dexp << ": " << fast[0] << " "
                    << fast[1] << " " << fast[2] << ", portable " << portable[0] << " "
                    << portable[1] << " " << portable[2];
  };
  // A step of 32749 visits about 131000 bit patterns across the whole 32-bit range, including NaNs
  // and infinities.
  for (uint64_t u = 0; u < (uint64_t{1} << 32); u += 32749)
    check(std::bit_cast<float>(uint32_t(u)), 0);
  // Every power of two of either sign, from the smallest subnormal to 2^127.
  for (int k = -149; k <= 127; ++k) {
    check(std::ldexp(1.0f, k), 0);
    check(-std::ldexp(1.0f, k), 0);
  }
  std::mt19937 g(41);
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFFu);
  std::uniform_int_distribution<int32_t> wide(-2500, 2500), narrow(-45, 45);
  for (int k = 0; k < 50000; ++k) {
    const float v = std::bit_cast<float>(bits(g));
    // Odd draws use the wide decimal range and even draws use the narrow one. Even draws are also
    // checked on the estimated path.
    const int32_t dexp = k % 2 ? wide(g) : narrow(g);
    check(v, dexp);
    if (k % 2 == 0) check(v, dexp, FloatPath::kEstimated);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(fallbacks.log, 0);

  // On the scales' table nearly every value settles without the estimate;
  // beyond it each takes the estimate.
  const int32_t ends[] = {-pmath::kDecimalScales, -pmath::kDecimalScales + 1,
                          pmath::kDecimalScales - 1, pmath::kDecimalScales};
  vnf::FloatFallbacks before = fallbacks;
  int64_t before_compared = compared;
  // Clearing bit 30 keeps the binary exponent field below its top half, which keeps magnitudes
  // below 2.
  for (int k = 0; k < 4000; ++k) check(std::bit_cast<float>(bits(g) & 0xBFFFFFFFu), ends[k % 4]);
  // Fewer than 1 in 100 of these values may take the estimate.
  EXPECT_LT((fallbacks.estimate - before.estimate) * 100, compared - before_compared);
  before = fallbacks;
  for (int32_t dexp : {-pmath::kDecimalScales - 1, pmath::kDecimalScales + 1}) check(1.5f, dexp);
  // Each of the two exponents just beyond the table takes the estimate exactly once.
  EXPECT_EQ(fallbacks.estimate - before.estimate, 2);
  EXPECT_EQ(wrong, 0);

  // Each takes the portable logarithm, or the portable exponential: near a
  // step by the estimate, and near one by the scales.
  before = fallbacks;
  // Each of these four values must take the portable logarithm.
  for (float v : {0x1.96af2ap+87f, 0x1.9b0b4p+18f, -0x1.886062p-98f, 0x1.669b6p-3f}) check(v, 0);
  EXPECT_EQ(fallbacks.log - before.log, 4);
  const std::pair<float, int32_t> near_steps[] = {{-0x1.bcd3ap-19f, -1},
                                                  {-0x1.c5f2a2p-3f, 2},
                                                  {0x1.34ce14p+74f, 3},
                                                  {0x1.4dbd56p-7f, 1},
                                                  {-0x1.d0296p+79f, 4}};
  // On the estimated path, each of these five values must take the portable exponential.
  for (const auto& [v, dexp] : near_steps) check(v, dexp, FloatPath::kEstimated);
  EXPECT_EQ(fallbacks.exp - before.exp, 5);
  // The same values on the default fast path must still match the portable words.
  for (const auto& [v, dexp] : near_steps) check(v, dexp);
  before = fallbacks;
  const std::pair<float, int32_t> near_scaled_steps[] = {
      {-0x1.5de308p+45f, 1}, {-0x1.5ffa78p-24f, 4}, {0x1.949284p-68f, 3}, {0x1.a571d6p-34f, 2}};
  // Near a step reached through the scales, each of these four values must take the portable
  // exponential.
  for (const auto& [v, dexp] : near_scaled_steps) check(v, dexp);
  EXPECT_EQ(fallbacks.exp - before.exp, 4);
  EXPECT_EQ(wrong, 0);
}
