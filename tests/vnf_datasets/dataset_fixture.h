// A VNF file in a temporary folder: create, write, close, reopen, position.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio/fstring.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"
#include "vnf_state.h"

// Each test gets its own file in the temporary directory, named from the process id and the test's
// name so that parallel runs and parameterized cases do not collide. The file is removed before
// the test, and again after it. fid_ is set by create and by reopen, and every other helper acts
// on it.
class DatasetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterized test names end in "/0", "/1" and so on, and a '/' would turn the file name
    // into a subdirectory path, so each one becomes '_'.
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = (std::filesystem::temp_directory_path() /
             ("ds-" + std::to_string(getpid()) + "-" + name + ".vnf"))
                .string();
    // A file left by an earlier run with the same process id and test name would otherwise be
    // opened as it stands.
    std::filesystem::remove(path_);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // The precision is handed to vnsfpr_ before the file is opened. The tests use -3, the default,
  // with tolerances of one 16-bit step, and -6 where they expect values back exactly.
  int32_t create(int32_t precision = -3) {
    int32_t ier = 0, zero = 0, prec = precision;
    vnsfpr_(&zero, &prec, &ier);
    int32_t status = 1, count = 0;
    // Status 1 opens for writing and status 0, in reopen, for reading.
    fid_ = vnuopn_(path_.data(), &status, &ier, &count, path_.size());
    EXPECT_EQ(ier, 0);
    return fid_;
  }
  void close() {
    int32_t ier = 0;
    vnucls_(&fid_, &ier);
    ASSERT_EQ(ier, 0);
  }
  int32_t reopen() {
    int32_t ier = 0, status = 0, count = 0;
    fid_ = vnuopn_(path_.data(), &status, &ier, &count, path_.size());
    EXPECT_EQ(ier, 0);
    return fid_;
  }
  // Closes the file being written and opens it again for reading.
  void reread() {
    close();
    reopen();
  }
  void seek(int32_t den) {
    int32_t ier = 0;
    vnsdsp_(&fid_, &den, &ier);
    ASSERT_EQ(ier, 0);
  }
  // The raw 16-bit words of the file from word address `from`.
  std::vector<int32_t> words(int32_t from, int32_t n) const {
    std::vector<int32_t> out;
    FILE* f = std::fopen(path_.c_str(), "rb");
    std::fseek(f, 2L * from, SEEK_SET);
    for (int i = 0; i < n; ++i) {
      int hi = std::fgetc(f), lo = std::fgetc(f);
      // The words are big-endian, high byte first, and the cast to int16_t sign-extends them, so
      // 0xFFFF reads as -1.
      out.push_back(static_cast<int16_t>((hi << 8) | lo));
    }
    std::fclose(f);
    return out;
  }
  std::string path_;
  int32_t fid_ = 0;
};

inline std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}
