// A fresh VNF file created through the user file table for every test, and
// helpers to call entry points with an argv array as IDL does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "platform/fio/fstring.h"
#include "vnf_dir.h"
#include "vnf_idl_datasets.h"
#include "vnf_state.h"

extern "C" {
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
void vnf_end_(int, void**);
}

namespace idl_datasets {

using EntryFn = void (*)(int, void**);

inline void call(EntryFn entry, std::vector<void*> argv) {
  entry(static_cast<int>(argv.size()), argv.data());
}

// Texts of `width` bytes each, blank-padded, one after another, as an IDL
// byte array of strings.
inline std::string texts(std::initializer_list<std::string> items, size_t width) {
  std::string out;
  for (const std::string& s : items) out += fstr::padded(s, width);
  return out;
}

// The i-th string of a byte array of `width`-byte strings, without blanks.
inline std::string text_at(const std::string& bytes, size_t width, size_t i) {
  return std::string(fstr::trim_right(std::string_view(bytes).substr(i * width, width)));
}

// An argv whose every slot points at zeroed storage, so that a worker that
// stops early and the copy-back after it (counts and widths 0) touch
// nothing that matters.
struct ZeroSlots {
  explicit ZeroSlots(int n) : storage(static_cast<size_t>(n)), argv(static_cast<size_t>(n)) {
    for (size_t i = 0; i < argv.size(); ++i) argv[i] = storage[i].data();
  }
  int32_t& at(int slot) { return storage[static_cast<size_t>(slot)][0]; }
  std::vector<std::array<int32_t, 64>> storage;
  std::vector<void*> argv;
};

class DatasetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("ds-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vnf"))
                .string();
    std::filesystem::remove(path_);
    // Full precision: floats come back exactly.
    int32_t zero = 0, full = -6, ier = 0;
    vnsfpr_(&zero, &full, &ier);
    std::string n = fstr::padded(path_, 256);
    int32_t st = 0;
    vnf_create_(n.data(), &ufid_, &st, n.size());
    ASSERT_EQ(st, 0);
    idl_recorder::clear();
  }
  void TearDown() override {
    vnf_end_(0, nullptr);
    std::filesystem::remove(path_);
  }

  // Closes the file and opens it again under the same user file id.
  void reopen() {
    int32_t st = 0;
    vnf_close_(&ufid_, &st);
    ASSERT_EQ(st, 0);
    std::string n = fstr::padded(path_, 256);
    int32_t count = 0;
    vnf_open_(n.data(), &ufid_, &count, &st, n.size());
    ASSERT_EQ(st, 0);
    idl_recorder::clear();
  }

  int32_t fid() const {
    int32_t pos = 0, ier = 0;
    return vngfid_(&pos, &ier);
  }
  int32_t dataset_count() const {
    int32_t f = fid(), access = 0, count = -1, den = 0, ier = 0;
    char name[64];
    vngfin_(&f, &access, name, &count, &den, &ier, sizeof name);
    return count;
  }
  int32_t current_den() const {
    int32_t f = fid(), access = 0, count = 0, den = -1, ier = 0;
    char name[64];
    vngfin_(&f, &access, name, &count, &den, &ier, sizeof name);
    return den;
  }
  // Dataset type of entry den in the directory, -1 when there is none.
  int32_t type_of(int32_t den) const {
    int32_t f = fid(), type = -1, ia = 0, len = 0, addr = 0, ier = 0;
    char tl[16], cm[64];
    vndget_(&f, &den, &type, &ia, &len, &addr, tl, cm, &ier, sizeof tl, sizeof cm);
    return ier == 0 ? type : -1;
  }
  static std::vector<std::string> lines() { return idl_recorder::texts(); }

  std::string path_;
  int32_t ufid_ = 0;
};

}  // namespace idl_datasets
