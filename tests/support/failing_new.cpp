// The replaced global operator new of failing_new.h.  Every form of new
// ends in the one counting allocator (the library's nothrow and array forms
// call the plain one), and its memory comes from malloc, so free is the
// matching release.
#include "failing_new.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace failing_new {
namespace {

long g_armed = 0;  // the allocation that throws, counted from 1; 0 none
long g_count = 0;
bool g_failed = false;
int g_paused = 0;

}  // namespace

void fail_at(long n) {
  g_armed = n;
  g_count = 0;
  g_failed = false;
}

void disarm() {
  g_armed = 0;
}

long count() {
  return g_count;
}

bool failed() {
  return g_failed;
}

Pause::Pause() {
  ++g_paused;
}
Pause::~Pause() {
  --g_paused;
}

std::vector<std::string>& idl_lines() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace failing_new

// IDL's message service for the program (the libraries look it up in the
// process, so the program exports it).
extern "C" __attribute__((visibility("default"))) void IDL_Message(int, int action, ...) {
  failing_new::Pause pause;
  va_list ap;
  va_start(ap, action);
  const char* format = va_arg(ap, const char*);
  char buf[4096];
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  failing_new::idl_lines().push_back(buf);
}

void* operator new(std::size_t size) {
  using namespace failing_new;
  if (g_paused == 0) {
    ++g_count;
    if (g_armed != 0 && g_count == g_armed) {
      g_failed = true;
      throw std::bad_alloc();
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
