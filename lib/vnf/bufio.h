// Buffered word I/O, the C++ side.  A file is a stream of 16-bit words
// addressed from 0; every open file has one record buffer in vnbufm.  The
// routines here are vnusio itself (trace, checks and reports under
// "VNUSIO"), taking or giving the words piece by piece so that callers
// convert values straight into or out of the record buffer: each piece lies
// within one record, and the pieces come in file order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "vnf/state.h"

namespace vnf {

// A non-owning reference to a callable, for callbacks that do not outlive
// the call they are passed to.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
      FunctionRef(F&& f)  // NOLINT: implicit on purpose
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* object, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// Fills dst with the next dst.size() words of the request.
using WordSource = FunctionRef<void(std::span<int32_t> dst)>;
// Takes the next src.size() words of the request.
using WordSink = FunctionRef<void(std::span<const int32_t> src)>;

// vnusio write and read of count words at the current address.
void write_words(int fid, int64_t count, WordSource source, int32_t* ier);
void read_words(int fid, int64_t count, WordSink sink, int32_t* ier);

// The same for words held in an array.
void write_words(int fid, std::span<const int32_t> words, int32_t* ier);
void read_words(int fid, std::span<int32_t> words, int32_t* ier);

}  // namespace vnf
