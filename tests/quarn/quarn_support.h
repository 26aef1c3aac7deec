// Helpers for the bridge tests: blank-padded Fortran-style texts, calls with
// their hidden lengths, and the bridge's message lines caught on standard
// output or standard error.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/idl/callable/standin.h"
#include "quarn.h"

namespace quarn_test {

// A fixed-length text variable of a Fortran caller.
inline std::string padded(std::string_view text, size_t len) {
  std::string s(text.substr(0, std::min(text.size(), len)));
  s.resize(len, ' ');
  return s;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Bridge lines written to standard output (unit 6) by f.
template <typename F>
std::vector<std::string> stdout_lines(F&& f) {
  testing::internal::CaptureStdout();
  f();
  return split_lines(testing::internal::GetCapturedStdout());
}

template <typename F>
std::vector<std::string> stderr_lines(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return split_lines(testing::internal::GetCapturedStderr());
}

inline int32_t start(int32_t unit = 6) {
  int32_t status = 99;
  start_call_idl_(&unit, &status);
  return status;
}

inline int32_t command(std::string_view text) {
  int32_t status = 99;
  send_command_(text.data(), &status, text.size());
  return status;
}

inline const idl_variable* idl_var(const char* name) {
  return IDL_FindNamedVariable(name, 0);
}

// The interpreter's output stays off the captured standard output.
class BridgeTest : public testing::Test {
 protected:
  void SetUp() override { idl_standin::echo_to_stdout(false); }
};

}  // namespace quarn_test
