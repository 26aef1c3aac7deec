// The words with which the file format frames its data, and the body of a
// directory dataset.  Held once here for the layers that write and read
// them: the buffered words (bufio), the dataset framing (layout,
// dataset_io) and the whole-file walk (files).
#pragma once

#include <cstdint>

namespace vnf {

inline constexpr int32_t kFramingWord = -1;      // the first word of a dataset
inline constexpr int32_t kEndOfDataMarker = -2;  // ends the data, fills a record's tail
inline constexpr int32_t kUnsetWord = -3;        // an unset RFU, length or filler word
inline constexpr int32_t kHeaderMarker = -4;     // word 1 of the file's header
inline constexpr int32_t kSkipMarker = -5;       // frames words that no dataset holds

// A directory dataset is type 0, and its body is one entry: the entry's
// type word, then its length and its address as long integers of three
// words each.
inline constexpr int32_t kDirectoryType = 0;
struct DirectoryBody {
  static constexpr int kType = 0;
  static constexpr int kLength = 1;
  static constexpr int kAddress = 4;
  static constexpr int kWords = 7;
};

}  // namespace vnf
