// Layer 4, dataset framing: calls the headers (layout), arrays, encodings,
// buffered words, and the directory's vndput to enter each dataset written.
//
// Frame and body items shared by the dataset writers and readers.
#include "lib/vnf/dataset_io.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lib/vnf/arrays.h"
#include "lib/vnf/bufio.h"
#include "lib/vnf/directory.h"
#include "lib/vnf/format_words.h"
#include "vnf_dir.h"
#include "vnf_record.h"

namespace vnf {

// Writes the dataset head through vnwhed_ and returns the word address it reports; when *ier is
// already set nothing is written and 0 comes back.
int32_t begin_dataset(int32_t fid, int32_t type, int32_t iatype, int32_t version, Text tlabel,
                      Text comment, int32_t* ier) {
  if (*ier != 0) return 0;
  std::array<int32_t, 10> rfu;
  rfu.fill(-3);
  // The length stays 0 here until finish_dataset has vnwlds_ write the real one once the body is
  // done.
  const int32_t placeholder = 0;
  int32_t address = 0;
  vnwhed_(&fid, &type, &iatype, &version, &placeholder, rfu.data(), tlabel.p, comment.p, &address,
          ier, tlabel.len, comment.len);
  return address;
}

void finish_dataset(int32_t fid, int32_t address, int32_t type, int32_t iatype, Text tlabel,
                    Text comment, int32_t* ier) {
  if (*ier != 0) return;
  // Taken before the length is written, so `end` is the position just past the body.
  const int32_t end = vnutel_(&fid, ier);
  frame_gap_after(fid, address, end, ier);
  int32_t length = 0;
  vnwlds_(&fid, &address, &length, ier);
  // A failed length write leaves the dataset out of the directory, so no entry names a dataset
  // whose length never reached the disk.
  if (*ier != 0) return;
  vndput_(&fid, &type, &iatype, &length, &address, tlabel.p, comment.p, ier, tlabel.len,
          comment.len);
}

// With from=100 and to=102 the gap is 2, so n=2 and words 100..101 get the marker and one filler;
// with to=110 the gap is 10, so all four words are written and words 1..3 carry 10 as a long.
void write_skip_marker(int32_t fid, int32_t from, int32_t to, int32_t* ier) {
  if (*ier != 0 || to <= from) return;
  std::array<int32_t, 4> words{kSkipMarker, kUnsetWord, kUnsetWord, kUnsetWord};
  const int32_t gap = to - from;
  int32_t n = std::min(gap, 4);
  // Below four words the fillers stay, since the word at `to` ends the skip.
  if (gap >= 4) vnul2i_(&gap, words.data() + 1, ier);
  // A marker word outside the buffered record goes straight to disk: the
  // buffered words (the dataset the marker follows) go first, so that the
  // marker never reaches the disk ahead of the frame it ends.
  write_buffer_before_overwrite(fid, from, ier);
  // The marker's last word can fall in a later record than its first, so both ends are checked
  // before vnuwbk writes them.
  write_buffer_before_overwrite(fid, int64_t{from} + n - 1, ier);
  if (*ier == 0) vnuwbk_(&fid, &from, &n, words.data(), ier);
}

// The length is encoded as a long in three words, written at address+1..address+3 right after the
// dataset's first word.
void overwrite_length(int32_t fid, int32_t address, int32_t length, int32_t* ier) {
  if (*ier != 0) return;
  std::array<int32_t, 3> words{};
  vnul2i_(&length, words.data(), ier);
  const int32_t at = address + 1, n = 3;
  if (*ier == 0) vnuwbk_(&fid, &at, &n, words.data(), ier);
}

// Returns 0 when *ier is already set or vnrhed fails; on a wrong type the failure is recorded
// under `call`, yet the version read is still returned.
int32_t read_head(Call& call, int32_t fid, int32_t type, int32_t* iatype, char* tlabel,
                  size_t tlabel_len, char* comment, size_t comment_len) {
  int32_t* ier = call.flag();
  if (*ier != 0) return 0;
  int32_t address = 0, got_type = 0, version = 0, length = 0, rfu = 0;
  int32_t tc = 0, tl = 0, cc = 0, cl = 0;
  vnrhed_(&fid, &address, &got_type, iatype, &version, &length, &rfu, tlabel, &tc, &tl, comment,
          &cc, &cl, ier, tlabel_len, comment_len);
  if (*ier != 0) return 0;
  if (got_type != type) call.fail(1, fid, "Incorrect dataset type");
  return version;
}

void put_word(int32_t fid, int32_t value, int32_t* ier) {
  put_words(fid, {&value, 1}, ier);
}

int32_t get_word(int32_t fid, int32_t* ier) {
  int32_t w = 0;
  get_words(fid, {&w, 1}, ier);
  return w;
}

// op 1 selects writing and op 0 (in get_words) reading in vnusio_; an empty span never reaches it.
void put_words(int32_t fid, std::span<const int32_t> words, int32_t* ier) {
  if (*ier != 0 || words.empty()) return;
  const int32_t op = 1, n = static_cast<int32_t>(words.size());
  vnusio_(&fid, &op, &n, const_cast<int32_t*>(words.data()), ier);
}

void get_words(int32_t fid, std::span<int32_t> words, int32_t* ier) {
  if (*ier != 0 || words.empty()) return;
  const int32_t op = 0, n = static_cast<int32_t>(words.size());
  vnusio_(&fid, &op, &n, words.data(), ier);
}

void put_string(int32_t fid, Text text, int32_t* ier) {
  if (*ier != 0) return;
  vnwchr_(&fid, text.p, ier, text.len);
}

// The delivered and stored counts from vnrchr_ are dropped.
void get_string(int32_t fid, char* text, size_t len, int32_t* ier) {
  if (*ier != 0) return;
  int32_t delivered = 0, stored = 0;
  vnrchr_(&fid, text, &delivered, &stored, ier, len);
}

void encode_float(float value, int32_t* words, int32_t* ier) {
  if (*ier != 0) return;
  const int32_t zero = 0;
  vnuf2i_(&value, &zero, words, ier);
}

void decode_float(bool small, const int32_t* words, float& value, int32_t& dexp, int32_t* ier) {
  if (*ier != 0) return;
  const int32_t s = small ? 1 : 0;
  vnui2f_(&s, words, &value, &dexp, ier);
}

bool dolist_legal(const int32_t* d, int32_t lo, int32_t hi) {
  const int32_t start = d[0], end = d[1], inc = d[2];
  if (inc == 0) return false;
  // The direction test comes first, so dolist_count below is at least 1.
  if ((inc > 0 && end < start) || (inc < 0 && end > start)) return false;
  // Only the elements actually selected must lie within the bounds.
  const int64_t last = start + (dolist_count(d) - 1) * static_cast<int64_t>(inc);
  return start >= lo && start <= hi && last >= lo && last <= hi;
}

int64_t dolist_count(const int32_t* d) {
  if (d[2] == 0) return 0;
  // Integer division truncates, so {5, 1, 1} gives -3 and is clamped to 0.
  const int64_t n = (static_cast<int64_t>(d[1]) - d[0]) / d[2] + 1;
  return n < 0 ? 0 : n;
}

namespace {

int32_t decode_long(const int32_t* w, int32_t* ier) {
  int32_t v = 0;
  if (*ier == 0) vnui2l_(w, &v, ier);
  return v;
}

void skip_array(Call& call, int32_t fid, bool is_float, int32_t& address, int32_t& count) {
  int32_t* ier = call.flag();
  if (*ier != 0) return;
  // Recorded before any head word is read, so it is the array's first word.
  address = vnutel_(&fid, ier);
  std::array<int32_t, 9> head{};
  head[0] = get_word(fid, ier);
  int64_t total = 0;
  if (is_float) {
    // A float array led by -6 has the exponent word and a three-word count, with two words per
    // value; any other lead word is followed by offset, step and count, with one word per value.
    if (head[0] == -6) {
      get_words(fid, {head.data() + 1, 4}, ier);  // exponent word, count
      count = decode_long(head.data() + 2, ier);
      total = 2 * static_cast<int64_t>(count);
    } else {
      get_words(fid, {head.data() + 1, 8}, ier);  // offset, step, count
      count = decode_long(head.data() + 6, ier);
      total = count;
    }
  } else if (head[0] < 0) {
    get_words(fid, {head.data() + 1, 3}, ier);
    count = decode_long(head.data() + 1, ier);
    total = 2 * static_cast<int64_t>(count);
  } else {
    get_words(fid, {head.data() + 1, 2}, ier);
    count = decode_long(head.data(), ier);
    total = count;
  }
  if (*ier != 0) return;
  if (count < 0) {
    call.fail(2, fid, "Insufficient array dimensions");
    return;
  }
  skip_words(fid, total, ier);
}

}  // namespace

void skip_float_array(Call& call, int32_t fid, int32_t& address, int32_t& count) {
  skip_array(call, fid, true, address, count);
}

void skip_int_array(Call& call, int32_t fid, int32_t& address, int32_t& count) {
  skip_array(call, fid, false, address, count);
}

void rescale(float* values, int64_t n, int32_t own, int32_t common) {
  if (own == common || n <= 0) return;
  // own=2 and common=0 give a factor of 100, worked out in double and rounded to float once.
  const float factor = static_cast<float>(std::pow(10.0, own - common));
  for (int64_t i = 0; i < n; ++i) values[i] *= factor;
}

}  // namespace vnf
