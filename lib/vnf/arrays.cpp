// Layer 3, strings and arrays; calls buffered words (bufio) and encodings.
//
// Strings and arrays at the current position of a file: the encodings that
// dataset headers and bodies are made of, and the DO-list forms that write
// or read a strided selection of a three-dimensional array.  Values are
// converted straight into and out of the record buffer, piece by piece
// (bufio.h); the layout on disk does not depend on the pieces.  The words
// of a reduced-precision array are made and undone in quantize.cpp.
//
//   string         nw; nw words of two characters (first * 256 + second)
//   integer array  [-6] count(3) values (one word each, two after -6)
//   float array    reduced: offset(3) step(3) count(3), one word per value
//                  full:    -6 exponent count(3), two words per value
#include "lib/vnf/arrays.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

#include "lib/vnf/bufio.h"
#include "lib/vnf/encode.h"
#include "lib/vnf/quantize.h"
#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "vnf_record.h"

namespace vnf {

void write_long(int fid, int32_t value, int32_t* ier) {
  std::array<int32_t, 3> w{};
  vnul2i_(&value, w.data(), ier);
  if (*ier == 0) write_words(fid, w, ier);
}

void read_long(int fid, int32_t& value, int32_t* ier) {
  std::array<int32_t, 3> w{};
  read_words(fid, w, ier);
  if (*ier == 0) vnui2l_(w.data(), &value, ier);
}

void skip_words(int fid, int64_t n, int32_t* ier) {
  const int32_t f = fid;
  const int64_t at = vnutel_(&f, ier);
  if (*ier != 0) return;
  // An address past the 32-bit range lies past the end of any file.
  const auto target =
      static_cast<int32_t>(std::min<int64_t>(at + n, std::numeric_limits<int32_t>::max()));
  vnusek_(&f, &target, ier);
}

namespace {

constexpr int32_t kWideMarker = -6;

int32_t precision_of(int fid) {
  return valid_fid(fid) ? vnfils().precision[fid] : kPrecReduced;
}

inline bool fits_word(int32_t v) {
  return v >= -32768 && v <= 32767;
}

inline int32_t as_word(uint32_t bits) {
  return static_cast<int16_t>(static_cast<uint16_t>(bits));
}

inline uint32_t swap32_on_little_endian(uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(v);
  return v;
}

// Produces the two-word form of a sequence of 32-bit values; a piece may
// begin or end in the middle of a pair.  On disk a pair is the value's four
// bytes, high byte first.
template <class NextBits>
struct PairSource final : WordSource {
  explicit PairSource(NextBits n) : next(n) {}
  NextBits next;
  bool half = false;
  uint32_t bits = 0;

  template <class Word, class Store, class StorePair>
  void fill(std::span<Word> dst, Store store, StorePair store_pair) {
    size_t k = 0;
    const size_t n = dst.size();
    if (half && n > 0) {
      dst[k++] = store(as_word(bits));
      half = false;
    }
    for (; k + 1 < n; k += 2) store_pair(&dst[k], next());
    if (k < n) {
      bits = next();
      dst[k] = store(as_word(bits >> 16));
      half = true;
    }
  }
  void words(std::span<int32_t> dst) override {
    fill(
        dst, [](int32_t w) { return w; }, [](int32_t* at, uint32_t v) { split_word_pair(v, at); });
  }
  void disk(std::span<DiskWord> dst) override {
    fill(dst, to_disk, [](DiskWord* at, uint32_t v) {
      const uint32_t be = swap32_on_little_endian(v);
      std::memcpy(at, &be, 4);
    });
  }
};

// Joins word pairs back into 32-bit values, across pieces.
template <class PutBits>
struct PairSink final : WordSink {
  explicit PairSink(PutBits p) : put(p) {}
  PutBits put;
  bool half = false;
  int32_t high = 0;

  template <class Word, class Load, class LoadPair>
  void take(std::span<const Word> src, Load load, LoadPair load_pair) {
    size_t k = 0;
    const size_t n = src.size();
    if (half && n > 0) {
      const int32_t pair[2] = {high, load(src[k++])};
      put(join_word_pair(pair));
      half = false;
    }
    for (; k + 1 < n; k += 2) put(load_pair(&src[k]));
    if (k < n) {
      high = load(src[k]);
      half = true;
    }
  }
  void words(std::span<const int32_t> src) override {
    take(
        src, [](int32_t w) { return w; }, [](const int32_t* at) { return join_word_pair(at); });
  }
  void disk(std::span<const DiskWord> src) override {
    take(src, from_disk, [](const DiskWord* at) {
      uint32_t be = 0;
      std::memcpy(&be, at, 4);
      return swap32_on_little_endian(be);
    });
  }
};

// The same for a contiguous array of 32-bit values (integers or float bit
// patterns), in tight loops over whole pairs.
struct ArrayPairSource final : WordSource {
  explicit ArrayPairSource(const void* values) : next(static_cast<const unsigned char*>(values)) {}
  const unsigned char* next;
  bool half = false;
  uint32_t bits = 0;

  uint32_t take() {
    uint32_t v = 0;
    std::memcpy(&v, next, 4);
    next += 4;
    return v;
  }
  void words(std::span<int32_t> dst) override {
    size_t k = 0;
    const size_t n = dst.size();
    if (half && n > 0) dst[k++] = as_word(bits), half = false;
    for (; k + 1 < n; k += 2) split_word_pair(take(), &dst[k]);
    if (k < n) bits = take(), dst[k] = as_word(bits >> 16), half = true;
  }
  void disk(std::span<DiskWord> dst) override {
    size_t k = 0;
    const size_t n = dst.size();
    if (half && n > 0) dst[k++] = to_disk(as_word(bits)), half = false;
    const size_t pairs = (n - k) / 2;
    swap_bytes32(next, dst.data() + k, pairs);
    next += 4 * pairs;
    k += 2 * pairs;
    if (k < n) bits = take(), dst[k] = to_disk(as_word(bits >> 16)), half = true;
  }
};

// Arrays of this many bytes or more are stored with non-temporal stores:
// such an array outgrows the caches, and storing past them spares the
// memory the fetch of every line the values overwrite.
constexpr int64_t kStreamingBytes = int64_t{4} << 20;

struct ArrayPairSink final : WordSink {
  // n: the number of values the request will deliver.
  ArrayPairSink(void* values, int64_t n)
      : next(static_cast<unsigned char*>(values)), streaming(4 * n >= kStreamingBytes) {}
  ArrayPairSink(const ArrayPairSink&) = delete;
  ArrayPairSink& operator=(const ArrayPairSink&) = delete;
  // The values are all in place once the request is done, however it ends.
  ~ArrayPairSink() {
    if (streaming) streaming_fence();
  }
  unsigned char* next;
  bool streaming;
  bool half = false;
  int32_t high = 0;

  void put(uint32_t v) {
    std::memcpy(next, &v, 4);
    next += 4;
  }
  void words(std::span<const int32_t> src) override {
    size_t k = 0;
    const size_t n = src.size();
    if (half && n > 0) {
      const int32_t pair[2] = {high, src[k++]};
      put(join_word_pair(pair));
      half = false;
    }
    for (; k + 1 < n; k += 2) put(join_word_pair(&src[k]));
    if (k < n) high = src[k], half = true;
  }
  // Runs of whole records arrive here in the run buffer, which stays in the
  // cache; each value is turned round on its way to the caller's array.
  void disk(std::span<const DiskWord> src) override {
    size_t k = 0;
    const size_t n = src.size();
    if (half && n > 0) {
      const int32_t pair[2] = {high, from_disk(src[k++])};
      put(join_word_pair(pair));
      half = false;
    }
    const size_t pairs = (n - k) / 2;
    if (streaming)
      swap_bytes32_streaming(src.data() + k, next, pairs);
    else
      swap_bytes32(src.data() + k, next, pairs);
    next += 4 * pairs;
    k += 2 * pairs;
    if (k < n) high = from_disk(src[k]), half = true;
  }
};

// ---- DO-lists ------------------------------------------------------------

// The elements a DO-list triple selects along one dimension of lo..hi.
struct DoList {
  int64_t start = 0, increment = 1, count = 0;
};

bool make_do_list(const int32_t* triple, int64_t lo, int64_t hi, DoList& out) {
  const int64_t start = triple[0], end = triple[1], increment = triple[2];
  if (increment == 0 || (end - start) * increment < 0) return false;
  const int64_t count = (end - start) / increment + 1;
  const int64_t last = start + (count - 1) * increment;
  // Every selected index must lie inside the caller's declared bounds.
  if (start < lo || start > hi || last < lo || last > hi) return false;
  out = {start, increment, count};
  return true;
}

// A selection of an array declared (lo:hi1, lo:hi2, lo:hi3), visited with
// the first index fastest.
struct Selection {
  DoList d[3];
  int64_t extent1 = 0, extent2 = 0, lo = 0;
  int64_t total = 0;
};

bool make_selection(const int32_t* lo, const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                    const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                    Selection& s) {
  s.lo = *lo;
  s.extent1 = int64_t{*hi1} - *lo + 1;
  s.extent2 = int64_t{*hi2} - *lo + 1;
  if (!make_do_list(idlist, *lo, *hi1, s.d[0]) || !make_do_list(jdlist, *lo, *hi2, s.d[1]) ||
      !make_do_list(kdlist, *lo, *hi3, s.d[2]))
    return false;
  s.total = s.d[0].count * s.d[1].count * s.d[2].count;
  return s.total <= std::numeric_limits<int32_t>::max();
}

// Linear indices of the selected elements, in visiting order.
class SelectionCursor {
 public:
  explicit SelectionCursor(const Selection& s)
      : count_i_(s.d[0].count),
        count_j_(s.d[1].count),
        step_i_(s.d[0].increment),
        step_j_(s.d[1].increment * s.extent1),
        step_k_(s.d[2].increment * s.extent1 * s.extent2) {
    plane_ = (s.d[0].start - s.lo) + (s.d[1].start - s.lo) * s.extent1 +
             (s.d[2].start - s.lo) * s.extent1 * s.extent2;
    row_ = position_ = plane_;
  }
  int64_t next() {
    const int64_t here = position_;
    if (++i_ < count_i_) {
      position_ += step_i_;
    } else {
      i_ = 0;
      if (++j_ < count_j_) {
        row_ += step_j_;
      } else {
        j_ = 0;
        plane_ += step_k_;
        row_ = plane_;
      }
      position_ = row_;
    }
    return here;
  }

 private:
  int64_t count_i_, count_j_, step_i_, step_j_, step_k_;
  int64_t i_ = 0, j_ = 0;
  int64_t plane_ = 0, row_ = 0, position_ = 0;
};

// ---- Float arrays --------------------------------------------------------

struct PlainFloats {
  const float* p;
  float next() { return *p++; }
};

struct SelectedFloats {
  const float* base;
  SelectionCursor cursor;
  float next() { return base[cursor.next()]; }
};

struct SelectedInts {
  const int32_t* base;
  SelectionCursor cursor;
  int32_t next() { return base[cursor.next()]; }
};

// The words of a reduced-precision array.
template <class Seq>
struct QuantizedSource final : WordSource {
  QuantizedSource(Seq& s, const Reduced& r) : values(s), offset(r.offset), scale(r.scale) {}
  void words(std::span<int32_t> dst) override {
    for (int32_t& w : dst) w = quantize(values.next(), offset, scale);
  }
  void disk(std::span<DiskWord> dst) override {
    if constexpr (std::is_same_v<Seq, PlainFloats>) {
      quantize_to_disk(values.p, dst.size(), offset, scale, dst.data());
      values.p += dst.size();
    } else {
      for (DiskWord& w : dst) w = to_disk(quantize(values.next(), offset, scale));
    }
  }
  Seq& values;
  float offset, scale;
};

// Writes a float array whose n values a sequence yields in order.  Seq is
// copyable and has float next().
template <class Seq>
void write_float_array(int fid, int64_t n, Seq values, int32_t dexp, int32_t* ier) {
  const bool full = precision_of(fid) == kPrecFull;
  Reduced r;
  if (full) {
    const std::array<int32_t, 2> head = {kWideMarker, as_word(static_cast<uint32_t>(dexp))};
    write_words(fid, head, ier);
  } else {
    // Min and max over the values; NaNs take no part.
    float min = std::numeric_limits<float>::infinity(), max = -min;
    if constexpr (std::is_same_v<Seq, PlainFloats>) {
      min_max(values.p, n, min, max);
    } else {
      Seq scan = values;
      for (int64_t i = 0; i < n; ++i) {
        const float v = scan.next();
        min = v < min ? v : min;
        max = v > max ? v : max;
      }
    }
    if (min > max) min = max = 0.0f;  // empty, or nothing but NaNs
    r = reduced_for(min, max);
    std::array<int32_t, 6> head{};
    vnuf2i_(&r.offset, &dexp, head.data(), ier);
    if (*ier == 0) vnuf2i_(&r.step, &dexp, head.data() + 3, ier);
    if (*ier == 0) write_words(fid, head, ier);
  }
  if (*ier == 0) write_long(fid, static_cast<int32_t>(n), ier);
  if (*ier != 0) return;
  if (full) {
    if constexpr (std::is_same_v<Seq, PlainFloats>) {
      ArrayPairSource source(values.p);
      write_words(fid, 2 * n, source, ier);
    } else {
      PairSource source([&] { return std::bit_cast<uint32_t>(values.next()); });
      write_words(fid, 2 * n, source, ier);
    }
  } else if (r.flat) {
    // 0 is the same word in memory and on disk.
    SourceFrom zeros([](std::span<int32_t> dst) { std::fill(dst.begin(), dst.end(), 0); });
    write_words(fid, n, zeros, ier);
  } else {
    QuantizedSource<Seq> source(values, r);
    write_words(fid, n, source, ier);
  }
}

// The head of a float array as read: its precision, the offset and step of
// a reduced array (rescaled to the common decimal exponent), the exponent
// and the stored count.
struct FloatHead {
  bool full = false;
  float offset = 0.0f, step = 0.0f;
  int32_t dexp = 0;
  int32_t stored = 0;
};

// One decimal exponent for the whole array, chosen in single precision so
// that the largest magnitude the array can hold stays in the float range.
void choose_exponent(bool small, float& o, int32_t io, float& s, int32_t is, int32_t& d) {
  int32_t max_exponent = 0, min_exponent = 0;
  float tiny = 0.0f;
  vn_flt_limits_(&max_exponent, &min_exponent, &tiny);
  const float max_log = static_cast<float>(max_exponent) * 0.30103f;
  const float min_log = static_cast<float>(min_exponent + 1) * 0.30103f;

  const float lo10 = o != 0.0f ? static_cast<float>(io) + std::log10(std::fabs(o)) : -1.0e8f;
  if (s == 0.0f) {
    d = io;
    return;
  }
  const float ls10 = static_cast<float>(is) + std::log10(s);
  const float t = ls10 + 4.51545f;  // log10 32768
  float big = 0.0f;
  int32_t candidate = 0;
  if (t >= lo10) {
    big = t + 0.30103f;
    candidate = is + 5;
  } else {
    big = lo10 + 0.30103f;
    candidate = io + 1;
  }
  d = (big >= max_log || (small && big <= min_log)) ? candidate : 0;
  if (is < 0) d = std::min(d, is);
  const float v = std::max(lo10, ls10);
  if (v - static_cast<float>(d) >= max_log) {
    const float y = v - max_log;
    d = static_cast<int32_t>(std::trunc(y >= 0.0f ? y + 1.0f : y + 0.0001f));
  }
  if (d != io && o != 0.0f) o = std::copysign(std::pow(10.0f, lo10 - static_cast<float>(d)), o);
  if (d != is && s != 0.0f) s = std::pow(10.0f, ls10 - static_cast<float>(d));
}

void read_float_head(int fid, bool small, FloatHead& h, int32_t* ier) {
  std::array<int32_t, 6> w{};
  read_words(fid, std::span(w).first(2), ier);
  if (*ier != 0) return;
  h.full = w[0] < 0;
  if (h.full) {
    h.dexp = w[1];
  } else {
    read_words(fid, std::span(w).subspan(2), ier);
    if (*ier != 0) return;
    const int32_t small_flag = small ? kTrue : kFalse;
    int32_t io = 0, is = 0;
    vnui2f_(&small_flag, w.data(), &h.offset, &io, ier);
    if (*ier == 0) vnui2f_(&small_flag, w.data() + 3, &h.step, &is, ier);
    if (*ier != 0) return;
    choose_exponent(small, h.offset, io, h.step, is, h.dexp);
  }
  read_long(fid, h.stored, ier);
}

// Reads n values of an array whose head was read, handing each to put.
template <class Put>
struct ScaledSink final : WordSink {
  ScaledSink(Put& p, float s, float o) : put(p), step(s), offset(o) {}
  void words(std::span<const int32_t> src) override {
    for (const int32_t w : src) put(dequantize(w, step, offset));
  }
  void disk(std::span<const DiskWord> src) override {
    for (const DiskWord w : src) put(dequantize(from_disk(w), step, offset));
  }
  Put& put;
  float step, offset;
};

// Reduced-precision words into a contiguous array.
struct PlainScaledSink final : WordSink {
  PlainScaledSink(float* o, float s, float off) : out(o), step(s), offset(off) {}
  void words(std::span<const int32_t> src) override {
    for (size_t i = 0; i < src.size(); ++i) out[i] = dequantize(src[i], step, offset);
    out += src.size();
  }
  void disk(std::span<const DiskWord> src) override {
    for (size_t i = 0; i < src.size(); ++i) out[i] = dequantize(from_disk(src[i]), step, offset);
    out += src.size();
  }
  float* out;
  float step, offset;
};

void read_float_values(int fid, const FloatHead& h, int64_t n, float* out, int32_t* ier) {
  if (h.full) {
    ArrayPairSink sink(out, n);
    read_words(fid, 2 * n, sink, ier);
  } else {
    PlainScaledSink sink(out, h.step, h.offset);
    read_words(fid, n, sink, ier);
  }
}

template <class Put>
void read_float_values(int fid, const FloatHead& h, int64_t n, Put put, int32_t* ier) {
  if (h.full) {
    PairSink sink([&](uint32_t bits) { put(std::bit_cast<float>(bits)); });
    read_words(fid, 2 * n, sink, ier);
  } else {
    ScaledSink<Put> sink(put, h.step, h.offset);
    read_words(fid, n, sink, ier);
  }
}

// (v div 2^|shift|) mod 2^nbits, truncating, remainder with v's sign.
inline int32_t bit_field(int32_t v, int64_t shift, int64_t nbits) {
  const int64_t q = int64_t{v} / (int64_t{1} << shift);
  return static_cast<int32_t>(q % (int64_t{1} << nbits));
}

}  // namespace
}  // namespace vnf

using vnf::Call;

TIVLO_API void vnwchr_(const int32_t* fid, const char* str, int32_t* ier, size_t str_len) {
  Call call("VNWCHR", ier);
  if (call.blocked()) return;
  const std::string_view text = fstr::trim_right(fstr::view(str, str_len));
  const size_t n = text.size();
  const size_t nw = (n + 1) / 2;
  if (nw >= 32768) return void(call.fail(1, 0, "Illegal string length"));
  const int32_t count = static_cast<int32_t>(nw);
  vnf::write_words(*fid, std::span(&count, 1), ier);
  if (*ier != 0) return;
  size_t next = 0;  // index of the next character
  vnf::SourceFrom source([&](std::span<int32_t> dst) {
    for (int32_t& w : dst) {
      const auto first = static_cast<unsigned char>(text[next]);
      const auto second = next + 1 < n ? static_cast<unsigned char>(text[next + 1]) : ' ';
      w = vnf::as_word(first * 256u + second);
      next += 2;
    }
  });
  vnf::write_words(*fid, count, source, ier);
}

TIVLO_API void vnrchr_(const int32_t* fid, char* str, int32_t* delivered, int32_t* stored,
                       int32_t* ier, size_t str_len) {
  Call call("VNRCHR", ier);
  if (call.blocked()) return;
  int32_t nw = 0;
  vnf::read_words(*fid, std::span(&nw, 1), ier);
  if (*ier != 0) return;
  if (nw < 0) return void(call.fail(1, 0, "Illegal string length"));
  fstr::store(str, str_len, "");
  size_t next = 0;
  int32_t last_second = 0;
  // Every stored word is consumed; characters beyond str_len are dropped.
  vnf::SinkFrom sink([&](std::span<const int32_t> src) {
    if (src.empty()) return;
    // The words whose two characters both fit, then the rest one by one.
    const size_t fit = next < str_len ? std::min(src.size(), (str_len - next) / 2) : 0;
    if (fit > 0) {
      char* const out = str + next;  // a local pointer: the stores cannot change it
      for (size_t i = 0; i < fit; ++i) {
        out[2 * i] = static_cast<char>((src[i] >> 8) & 0xFF);
        out[2 * i + 1] = static_cast<char>(src[i] & 0xFF);
      }
    }
    next += 2 * fit;
    for (const int32_t w : src.subspan(fit)) {
      if (next < str_len) str[next] = static_cast<char>((w >> 8) & 0xFF);
      if (next + 1 < str_len) str[next + 1] = static_cast<char>(w & 0xFF);
      next += 2;
    }
    last_second = src.back() & 0xFF;
  });
  vnf::read_words(*fid, nw, sink, ier);
  if (*ier != 0) return;
  const int32_t length = 2 * nw - (nw > 0 && last_second == ' ' ? 1 : 0);
  *stored = length;
  *delivered = static_cast<int32_t>(std::min<int64_t>(length, static_cast<int64_t>(str_len)));
}

TIVLO_API void vnwia_(const int32_t* fid, const int32_t* n, const int32_t* values, int32_t* ier) {
  Call call("VNWIA ", ier);
  if (call.blocked()) return;
  const int64_t count = std::max(*n, 0);
  const bool wide = !std::all_of(values, values + count, vnf::fits_word);
  if (wide) {
    const int32_t marker = vnf::kWideMarker;
    vnf::write_words(*fid, std::span(&marker, 1), ier);
    if (*ier != 0) return;
  }
  vnf::write_long(*fid, static_cast<int32_t>(count), ier);  // a negative count writes none
  if (*ier != 0) return;
  if (!wide) {
    vnf::write_words(*fid, std::span(values, static_cast<size_t>(count)), ier);
  } else {
    vnf::ArrayPairSource source(values);
    vnf::write_words(*fid, 2 * count, source, ier);
  }
}

TIVLO_API void vnria_(const int32_t* fid, const int32_t* dim, int32_t* count, int32_t* values,
                      int32_t* ier) {
  Call call("VNRIA ", ier);
  if (call.blocked()) return;
  std::array<int32_t, 3> w{};
  int32_t first = 0;
  vnf::read_words(*fid, std::span(&first, 1), ier);
  if (*ier != 0) return;
  // A count's first word is never negative: a negative word is the marker
  // of the two-word form.
  const bool wide = first < 0;
  if (wide) {
    vnf::read_words(*fid, w, ier);
  } else {
    w[0] = first;
    vnf::read_words(*fid, std::span(w).subspan(1), ier);
  }
  if (*ier != 0) return;
  int32_t stored = 0;
  vnui2l_(w.data(), &stored, ier);
  if (*ier != 0) return;
  *count = stored;
  const int64_t n = std::max<int64_t>(std::min(*dim, stored), 0);
  if (!wide) {
    vnf::read_words(*fid, std::span(values, static_cast<size_t>(n)), ier);
  } else {
    vnf::ArrayPairSink sink(values, n);
    vnf::read_words(*fid, 2 * n, sink, ier);
  }
  if (*ier != 0 || stored <= *dim) return;
  vnf::skip_words(*fid, (int64_t{stored} - n) * (wide ? 2 : 1), ier);
  if (*ier == 0) call.fail(1, *fid, "Array dimension exceeded -- array truncated");
}

TIVLO_API void vnwfa_(const int32_t* fid, const int32_t* n, const float* values,
                      const int32_t* dexp, int32_t* ier) {
  Call call("VNWFA ", ier);
  if (call.blocked()) return;
  vnf::write_float_array(*fid, std::max(*n, 0), vnf::PlainFloats{values}, *dexp, ier);
}

TIVLO_API void vnrfa_(const int32_t* fid, const int32_t* dim, const int32_t* small, int32_t* count,
                      float* values, int32_t* dexp, int32_t* /*scratch*/, int32_t* ier) {
  // The words are converted as they are read, so the scratch array that
  // callers pass is not needed and is left untouched.
  Call call("VNRFA ", ier);
  if (call.blocked()) return;
  vnf::FloatHead h;
  vnf::read_float_head(*fid, vnf::flag(*small), h, ier);
  if (*ier != 0) return;
  *count = h.stored;
  *dexp = h.dexp;
  const int64_t n = std::max<int64_t>(std::min(*dim, h.stored), 0);
  vnf::read_float_values(*fid, h, n, values, ier);
  if (*ier != 0 || h.stored <= *dim) return;
  vnf::skip_words(*fid, (int64_t{h.stored} - n) * (h.full ? 2 : 1), ier);
  if (*ier == 0) call.fail(1, *fid, "Array dimension exceeded -- array truncated");
}

TIVLO_API void vnwfa3_(const int32_t* fid, const int32_t* lo, const int32_t* hi1,
                       const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                       const int32_t* jdlist, const int32_t* kdlist, const float* array,
                       const int32_t* dexp, int32_t* ier) {
  Call call("VNWFA3", ier);
  if (call.blocked()) return;
  vnf::Selection s;
  if (!vnf::make_selection(lo, hi1, hi2, hi3, idlist, jdlist, kdlist, s))
    return void(call.fail(1, *fid, "Illegal DO-List"));
  vnf::write_float_array(*fid, s.total, vnf::SelectedFloats{array, vnf::SelectionCursor(s)}, *dexp,
                         ier);
}

TIVLO_API void vnrfa3_(const int32_t* fid, const int32_t* small, const int32_t* lo,
                       const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                       const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                       float* array, int32_t* dexp, int32_t* ier) {
  Call call("VNRFA3", ier);
  if (call.blocked()) return;
  vnf::Selection s;
  if (!vnf::make_selection(lo, hi1, hi2, hi3, idlist, jdlist, kdlist, s))
    return void(call.fail(1, *fid, "Illegal DO-List"));
  vnf::FloatHead h;
  vnf::read_float_head(*fid, vnf::flag(*small), h, ier);
  if (*ier != 0) return;
  *dexp = h.dexp;
  const int64_t n = std::max<int64_t>(std::min<int64_t>(h.stored, s.total), 0);
  vnf::SelectionCursor cursor(s);
  vnf::read_float_values(
      *fid, h, n, [&](float v) { array[cursor.next()] = v; }, ier);
  if (*ier != 0) return;
  if (h.stored > s.total) {
    vnf::skip_words(*fid, (int64_t{h.stored} - n) * (h.full ? 2 : 1), ier);
    if (*ier == 0) call.fail(2, *fid, "Array dimension exceeded -- array truncated");
  } else if (h.stored < s.total) {
    call.fail(3, *fid, "Insufficient data for do-list specification");
  }
}

TIVLO_API void vnwia3_(const int32_t* fid, const int32_t* lo, const int32_t* hi1,
                       const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                       const int32_t* jdlist, const int32_t* kdlist, const int32_t* nbits,
                       const int32_t* shift, const int32_t* array, int32_t* ier) {
  Call call("VNWIA3", ier);
  if (call.blocked()) return;
  vnf::Selection s;
  if (!vnf::make_selection(lo, hi1, hi2, hi3, idlist, jdlist, kdlist, s))
    return void(call.fail(1, *fid, "Illegal DO-List"));
  // The form is decided on the values themselves, before any bit field.
  bool wide = false;
  {
    vnf::SelectedInts scan{array, vnf::SelectionCursor(s)};
    for (int64_t i = 0; i < s.total && !wide; ++i) wide = !vnf::fits_word(scan.next());
  }
  if (wide) {
    const int32_t marker = vnf::kWideMarker;
    vnf::write_words(*fid, std::span(&marker, 1), ier);
    if (*ier != 0) return;
  }
  vnf::write_long(*fid, static_cast<int32_t>(s.total), ier);
  if (*ier != 0) return;
  // Shifts past 32 bits leave nothing and widths past 32 bits keep all;
  // capping both keeps the arithmetic defined.
  const int64_t bits = std::min<int64_t>(*nbits, 40);
  const int64_t by = std::min<int64_t>(std::abs(int64_t{*shift}), 40);
  vnf::SelectedInts values{array, vnf::SelectionCursor(s)};
  auto next = [&]() -> int32_t {
    const int32_t v = values.next();
    return bits > 0 ? vnf::bit_field(v, by, bits) : v;
  };
  if (!wide) {
    vnf::SourceFrom source([&](std::span<int32_t> dst) {
      for (int32_t& w : dst) w = next();
    });
    vnf::write_words(*fid, s.total, source, ier);
  } else {
    vnf::PairSource source([&] { return static_cast<uint32_t>(next()); });
    vnf::write_words(*fid, 2 * s.total, source, ier);
  }
}
