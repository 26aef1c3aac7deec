// Test stand-in for IDL's message service: records every IDL_Message call.
#pragma once

#include <string>
#include <vector>

// The recorder's routines are what its shared library exports.
#ifdef _WIN32
#define IDL_RECORDER_API __declspec(dllexport)
#else
#define IDL_RECORDER_API __attribute__((visibility("default")))
#endif

namespace idl_recorder {

struct Line {
  int code;
  int action;
  std::string text;
};

IDL_RECORDER_API const std::vector<Line>& lines();
IDL_RECORDER_API void clear();
// Texts only, in order.
IDL_RECORDER_API std::vector<std::string> texts();

}  // namespace idl_recorder
