// Allocation failures on demand, for the tests of the exception boundary: a
// program that compiles failing_new.cpp replaces the global operator new,
// and fail_at(n) makes the n-th allocation from then on throw
// std::bad_alloc, once (later ones succeed again).  sweep() fails each
// allocation of a call in turn, as SQLite's allocation tests do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace failing_new {

// Arms the n-th allocation from now to throw (n >= 1) and starts the count
// again; 0 arms none.
void fail_at(long n);
// Arms none, keeping the count and failed().
void disarm();
// Allocations counted since the last fail_at (paused ones not counted).
long count();
// True once the armed allocation has thrown.
bool failed();

// The lines the program's IDL_Message was given (failing_new.cpp stands in
// for IDL's message service, with the failures paused, since IDL is C and
// its memory is not the library's).
std::vector<std::string>& idl_lines();

// While one lives, allocations neither count nor fail: the host's own
// (IDL's message service, the interpreter) are not the library's.
struct Pause {
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;
};

// The allocations a sweep fails: each of the first kEvery, then every
// stride-th up to the last, so that a call allocating thousands of times
// is tried at about kEvery + kSpread points, its last allocation among
// them.
inline constexpr long kEvery = 300;
inline constexpr long kSpread = 200;
inline std::vector<long> points(long total) {
  std::vector<long> at;
  for (long k = 1; k <= std::min(total, kEvery); ++k) at.push_back(k);
  if (total > kEvery) {
    const long stride = std::max(1L, (total - kEvery + kSpread - 1) / kSpread);
    for (long k = kEvery + stride; k < total; k += stride) at.push_back(k);
    at.push_back(total);
  }
  return at;
}

// Runs call once without a failure (after reset) and counts its
// allocations, then, for each point of that count, resets, runs call with
// that allocation failing and hands its result to check together with the
// point.  Gives the count.
template <typename Result>
long sweep(const std::function<void()>& reset, const std::function<Result()>& call,
           const std::function<void(long at, const Result& result)>& check) {
  reset();
  fail_at(0);
  call();
  const long total = count();
  for (long at : points(total)) {
    reset();
    fail_at(at);
    const Result r = call();
    disarm();
    check(at, r);
  }
  return total;
}

}  // namespace failing_new
