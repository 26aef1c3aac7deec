// A solve allocates nothing: every section lives in the caller's work array.
// The program's operator new is replaced by a counting one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "grid.h"

namespace {
// Counts calls to the replaced operator new; the tests compare its value before and after a solve.
long allocations = 0;
}  // namespace

void* operator new(size_t n) {
  ++allocations;
  // A zero-byte request asks malloc for one byte so that a successful new never returns null; a
  // failed malloc throws as the standard operator new does.
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  // Forwarding here makes each array allocation count once.
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
// The sized forms ignore the size, since malloc tracks it itself.
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}

namespace {

TEST(Allocation, ASolveAllocatesNothing) {
  p2dtest::Domain dom;
  dom.X = p2dtest::uniform(0.0, 1.0, 33);
  dom.Y = p2dtest::stretched(0.0, 1.0, 33, 1.03);
  dom.isplit = {0, 16, 32};
  dom.jsplit = {0, 12, 32};
  dom.exact = [](double x, double y) { return x * x - y * y + x * y; };
  p2dtest::Solve sv = dom.build();
  sv.add_neumann(2, 8, 1, 2, 1);
  // Sizing the work array and resetting the outputs happen before the count is read, so only run()
  // is measured.
  sv.size_work(sv.needed());
  sv.reset_outputs();
  const long before = allocations;
  sv.run();
  EXPECT_EQ(allocations, before);
  EXPECT_EQ(sv.status, 0);
  // More than three passes shows the solve really iterated, so an unchanged count is not an early
  // return.
  EXPECT_GT(sv.pass, 3);
}

TEST(Allocation, ASolveOfOneBlockAllocatesNothing) {
  p2dtest::Domain dom;
  dom.X = p2dtest::uniform(0.0, 1.0, 37);
  dom.Y = p2dtest::stretched(0.0, 1.0, 29, 1.03);
  dom.isplit = {0, 36};
  dom.jsplit = {0, 28};
  dom.exact = [](double x, double y) { return x * x - y * y + x * y; };
  dom.cell_eps = [](double x, double) { return x < 0.5 ? 1.0f : 2.0f; };
  p2dtest::Solve sv = dom.build();
  sv.size_work(sv.needed());
  sv.reset_outputs();
  const long before = allocations;
  sv.run();
  EXPECT_EQ(allocations, before);
  EXPECT_EQ(sv.status, 0);
  EXPECT_GT(sv.pass, 3);
}

}  // namespace
