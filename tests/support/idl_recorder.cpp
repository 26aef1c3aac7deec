// Defines IDL_Message for tests and records each line it is given.
#include "idl_recorder.h"

#include <cstdarg>
#include <cstdio>

namespace idl_recorder {
namespace {
// The single list behind lines, clear and texts and every IDL_Message call, kept as a
// function-local static so it exists before its first use.
std::vector<Line>& store() {
  static std::vector<Line> s;
  return s;
}
}  // namespace

const std::vector<Line>& lines() { return store(); }
void clear() { store().clear(); }
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (const auto& l : store()) out.push_back(l.text);
  return out;
}

}  // namespace idl_recorder

extern "C" IDL_RECORDER_API void IDL_Message(int code, int action, ...) {
  va_list ap;
  va_start(ap, action);
  // The first variadic argument is taken as the printf format for the rest; vnsfpr_ text past 4095
  // characters is cut off by vsnprintf.
  const char* format = va_arg(ap, const char*);
  char buf[4096];
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  const_cast<std::vector<idl_recorder::Line>&>(idl_recorder::lines()).push_back({code, action, buf});
}
