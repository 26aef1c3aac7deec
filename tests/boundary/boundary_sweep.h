// The sweep of the boundary tests: a call run with each of its allocations
// failing in turn (failing_new.h), its outcome held against the outcome
// with nothing failing.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "failing_new.h"

namespace boundary {

// What a call shows: its status (0 for a routine without one) and the
// lines it sent to IDL.
struct Outcome {
  int32_t status = 0;
  std::vector<std::string> lines;
  std::vector<double> outputs;
  bool operator==(const Outcome&) const = default;
};

inline void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << o.status << ", " << o.lines.size() << " lines";
  for (const std::string& l : o.lines) *os << "\n  " << l;
  // The outputs by their count and a sum, so that a failure's message stays
  // short however much a call writes.
  double sum = 0;
  for (double v : o.outputs) sum += v;
  *os << "\n  " << o.outputs.size() << " outputs, sum " << sum;
}

struct Sweep {
  const char* name;
  std::function<int32_t()> call;  // the status, or 0
  // The statuses a failure may give; 0 for a routine without one, whose
  // failure may only cost it a line.
  std::vector<int32_t> failed = {-12};
  std::function<void()> reset = [] {};  // back to the state before the call
  bool allocates = true;                // false: it may allocate nothing
  // What the call wrote that the caller reads (count slots, results).
  std::function<std::vector<double>()> outputs = [] { return std::vector<double>(); };
};

// Fails each allocation of the call in turn; gives how many it makes.
// The very first call of the program fails its first allocation too, so
// what a routine allocates only once (a table on first use) is tried.
inline long sweep(const Sweep& s) {
  SCOPED_TRACE(s.name);
  const auto run = [&] {
    failing_new::idl_lines().clear();
    Outcome o;
    o.status = s.call();
    failing_new::Pause pause;
    o.lines = failing_new::idl_lines();
    o.outputs = s.outputs();
    return o;
  };
  s.reset();
  failing_new::fail_at(1);
  const Outcome first = run();
  const bool first_failed = failing_new::failed();
  failing_new::disarm();
  s.reset();
  failing_new::fail_at(0);
  const Outcome clean = run();
  const auto check = [&](long at, const Outcome& o, bool failed) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    if (!(o == clean)) {
      EXPECT_TRUE(failed) << "different with nothing failed";
      EXPECT_THAT(s.failed, ::testing::Contains(o.status)) << ::testing::PrintToString(o);
    }
    s.reset();
    EXPECT_EQ(run(), clean) << "the call after the failure";
  };
  check(1, first, first_failed);
  const long total = failing_new::sweep<Outcome>(
      s.reset, run, [&](long at, const Outcome& o) { check(at, o, failing_new::failed()); });
  if (s.allocates) {
    EXPECT_TRUE(first_failed || total > 0) << "the call allocates nothing: nothing was tried";
  }
  s.reset();
  return total;
}

inline void sweep_all(const std::vector<Sweep>& sweeps) {
  for (const Sweep& s : sweeps) sweep(s);
}

}  // namespace boundary
