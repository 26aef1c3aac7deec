// Test stand-in for IDL's message service: records every IDL_Message call.
#pragma once

#include <string>
#include <vector>

namespace idl_recorder {

struct Line {
  int code;
  int action;
  std::string text;
};

__attribute__((visibility("default"))) const std::vector<Line>& lines();
__attribute__((visibility("default"))) void clear();
// Texts only, in order.
__attribute__((visibility("default"))) std::vector<std::string> texts();

}  // namespace idl_recorder
