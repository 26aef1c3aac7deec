// Pieces shared by the dataset writers and readers: the frame around a body
// (header, length back-fill, directory entry) and the small body items
// (plain words, longs, encoded floats, strings, DO-lists, array stepping).
// Every function takes the caller's error flag and does nothing when it is
// already set, so a writer or reader is a straight sequence of steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lib/vnf/state.h"

namespace vnf {

// A fixed-length string argument: its text and declared length.
struct Text {
  const char* p;
  size_t len;
  std::string_view view() const { return std::string_view(p, len); }
};

// Element l (1-based) of an array of strings of len characters.
inline Text text_at(const char* base, size_t len, int32_t l) {
  return Text{base + static_cast<size_t>(l - 1) * len, len};
}
inline char* text_at(char* base, size_t len, int32_t l) {
  return base + static_cast<size_t>(l - 1) * len;
}

// The dataset head: type, IATYPE, version, a length placeholder, the default
// RFU words (ten -3) and the two texts.  Returns the dataset's address.
int32_t begin_dataset(int32_t fid, int32_t type, int32_t iatype, int32_t version, Text tlabel,
                      Text comment, int32_t* ier);
// Back-fills the length and enters the dataset in the directory.
void finish_dataset(int32_t fid, int32_t address, int32_t type, int32_t iatype, Text tlabel,
                    Text comment, int32_t* ier);

// Frames the words [from, to) below the end of data, left over where a
// dataset was written over a longer one or given up, with a skip marker a
// reader steps over: -5 and the distance to `to` as a long integer for four
// words or more; -5 and -3 fillers for one to three, the framing word (or
// end-of-data marker) at `to` ending the skip.  Overwrites in place; the
// position does not move.
void write_skip_marker(int32_t fid, int32_t from, int32_t to, int32_t* ier);
// Overwrites the length words of the dataset framed at `address`.
void overwrite_length(int32_t fid, int32_t address, int32_t length, int32_t* ier);

// Reads the head of the dataset at the current position and checks its
// type.  A wrong type is error 1 "Incorrect dataset type" under `call`.
// Returns the dataset version.
int32_t read_head(Call& call, int32_t fid, int32_t type, int32_t* iatype, char* tlabel,
                  size_t tlabel_len, char* comment, size_t comment_len);

void put_word(int32_t fid, int32_t value, int32_t* ier);
int32_t get_word(int32_t fid, int32_t* ier);
void put_words(int32_t fid, std::span<const int32_t> words, int32_t* ier);
void get_words(int32_t fid, std::span<int32_t> words, int32_t* ier);
void put_string(int32_t fid, Text text, int32_t* ier);
void get_string(int32_t fid, char* text, size_t len, int32_t* ier);

// Encoded floats (decimal exponent 0 on writing).
void encode_float(float value, int32_t* words, int32_t* ier);
void decode_float(bool small, const int32_t* words, float& value, int32_t& dexp, int32_t* ier);

// A DO-list (start, end, increment) over lo..hi: legal when the increment
// is not 0, it runs the way of its increment, and it stays within the
// bounds.  count() is its selection size.
bool dolist_legal(const int32_t* d, int32_t lo, int32_t hi);
int64_t dolist_count(const int32_t* d);

// Steps over the array at the current position without reading its values;
// address gets the array's word address and count its stored count.
// A count that the file gives as negative is error 2 "Insufficient array
// dimensions" under `call`.
void skip_float_array(Call& call, int32_t fid, int32_t& address, int32_t& count);
void skip_int_array(Call& call, int32_t fid, int32_t& address, int32_t& count);

// Multiplies n values by 10^(own - common) in single precision.
void rescale(float* values, int64_t n, int32_t own, int32_t common);

// Remaining room at 1-based position pos of an array of capacity cap.
inline int32_t room(int32_t cap, int64_t pos) {
  const int64_t r = static_cast<int64_t>(cap) - pos + 1;
  return r < 0 ? 0 : static_cast<int32_t>(r);
}

}  // namespace vnf
