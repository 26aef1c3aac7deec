// Strings and arrays, the C++ side shared with the dataset framing: long
// integers written and read at the current position of a file.
#pragma once

#include <cstdint>

namespace vnf {

// Encodes value as a long integer (vnul2i_) and writes its three words.
void write_long(int fid, int32_t value, int32_t* ier);
// Reads three words and decodes them (vnui2l_); value unchanged on failure.
void read_long(int fid, int32_t& value, int32_t* ier);
// Moves the position n words on (vnutel_, vnusek_).
void skip_words(int fid, int64_t n, int32_t* ier);

}  // namespace vnf
