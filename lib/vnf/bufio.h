// Buffered word I/O, the C++ side.  A file is a stream of 16-bit words
// addressed from 0; every open file has one record buffer in vnbufm.  The
// routines here are vnusio itself (trace, checks and reports under
// "VNUSIO"), taking or giving the words piece by piece so that callers
// convert values straight into or out of the record buffer.  Pieces come in
// file order.  Runs of whole records skip the buffer and reach the caller in
// their disk form (big-endian 16-bit words), many records at a time.
#pragma once

#include <cstdint>
#include <span>

#include "lib/vnf/recio.h"
#include "lib/vnf/state.h"

namespace vnf {

// Produces the words of a write request.
class WordSource {
 public:
  // Fills dst with the next dst.size() words.
  virtual void words(std::span<int32_t> dst) = 0;
  // The same in disk form; by default made through words().
  virtual void disk(std::span<DiskWord> dst);

 protected:
  ~WordSource() = default;
};

// Takes the words of a read request.
class WordSink {
 public:
  // Takes the next src.size() words.
  virtual void words(std::span<const int32_t> src) = 0;
  // The same in disk form; by default handed on through words().
  virtual void disk(std::span<const DiskWord> src);

 protected:
  ~WordSink() = default;
};

// vnusio write and read of count words at the current address.
void write_words(int fid, int64_t count, WordSource& source, int32_t* ier);
void read_words(int fid, int64_t count, WordSink& sink, int32_t* ier);

// A READ/WRITE file's directory on disk no longer fits its data (the data
// grew past the end of data, or an entry was added or replaced): the
// directory flag is set, so that the close writes a new one, and the first
// time since the open the header's directory address (words 1..3) is voided
// with -3, -3, -3 (vnuwbk; its failure is left in *ier).  Nothing happens in
// any other mode.
void mark_directory_changed(int fid, int32_t* ier);

// A READ/WRITE file whose buffer holds words not yet on disk, about to have
// word `address` of another record overwritten (vnuwbk writes that record
// at once): the buffer is written first, so that the overwrite reaches the
// disk after them.  A length back-filled into a dataset's frame then never
// lies on disk before the end of the body it frames.  Nothing happens in
// any other case.
void write_buffer_before_overwrite(int fid, int64_t address, int32_t* ier);

// The same for words held in an array.
void write_words(int fid, std::span<const int32_t> words, int32_t* ier);
void read_words(int fid, std::span<int32_t> words, int32_t* ier);

// A source or sink from a callable taking a span of words.
template <class F>
struct SourceFrom final : WordSource {
  explicit SourceFrom(F f) : fill(f) {}
  void words(std::span<int32_t> dst) override { fill(dst); }
  F fill;
};
template <class F>
struct SinkFrom final : WordSink {
  explicit SinkFrom(F f) : take(f) {}
  void words(std::span<const int32_t> src) override { take(src); }
  F take;
};

}  // namespace vnf
