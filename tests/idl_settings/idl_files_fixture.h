// VNF files opened through the IDL layer's user file table, with small
// datasets written by the file library's own writers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "platform/fio/fstring.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_idl_settings.h"
#include "vnf_record.h"
#include "vnf_state.h"

extern "C" {
// Fortran-style entry points: each character argument has its length passed as a trailing size_t,
// so callers pass a fixed-size buffer and its size.
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status, size_t name_len);
void vnf_close_(const int32_t* ufid, int32_t* status);
void vnf_end_(int, void**);
void vnf_init_(int, void**);
}

inline std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}

class IdlFiles : public ::testing::Test {
 protected:
  // vnf_end_ is called first, then every path that temp_path handed out is deleted.
  void TearDown() override {
    vnf_end_(0, nullptr);
    for (const auto& p : paths_) std::filesystem::remove(p);
  }

  // A temporary path unique to this process and test.
  std::string temp_path(const std::string& tag) {
    // Parameterized test names contain '/', so it is replaced to keep the tag one path component;
    // for example "Case/0" becomes "Case_0".
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("set-" + std::to_string(getpid()) + "-" + name + "-" + tag))
                              .string();
    // Clears anything already at this path, then records it so TearDown deletes it.
    std::filesystem::remove(p);
    paths_.push_back(p);
    return p;
  }

  // Creates a file through vnf_create with the requested user id (0: any)
  // and returns its FID; the file becomes current.
  int32_t create(const std::string& tag, int32_t* ufid, int32_t precision = -3) {
    int32_t ier = 0, zero = 0;
    vnsfpr_(&zero, &precision, &ier);
    // The name is padded to 256 characters, and n.size() is passed as the hidden name length.
    std::string n = pad(temp_path(tag + ".vnf"), 256);
    int32_t status = 0;
    vnf_create_(n.data(), ufid, &status, n.size());
    EXPECT_EQ(status, 0);
    int32_t pos = 0;
    return vngfid_(&pos, &ier);
  }

  // Appends a one-block UF1 dataset of nx values with the given comment.
  static void write_uf1(int32_t fid, const std::string& comment, int32_t nx = 3) {
    // The position is set one past the last dataset so the write appends; with 2 datasets, end is
    // 3.
    int32_t ier = 0, end = dataset_count(fid) + 1;
    vnsdsp_(&fid, &end, &ier);
    ASSERT_EQ(ier, 0);
    std::vector<float> data(static_cast<size_t>(nx));
    for (int32_t i = 0; i < nx; ++i) data[static_cast<size_t>(i)] = static_cast<float>(i);
    // il spans 1..nx; with nx = 3 the data written are 0, 1, 2.
    int32_t iatype = 4, nblk = 1, sp[5] = {9, 8, 7, 6, 5}, ioff = 1, lo = 1, hi = nx,
            il[3] = {1, nx, 1};
    float x0 = 0.0f, dx = 1.0f;
    // Each pad width matches the trailing lengths 16, 64, 16 and 16 given to vnwuf1_.
    std::string tl = pad("line", 16), cm = pad(comment, 64), xl = pad("x", 16), bl = pad("b", 16);
    vnwuf1_(&fid, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, xl.data(), bl.data(), &ioff,
            &lo, &hi, il, data.data(), &ier, 16, 64, 16, 16);
    ASSERT_EQ(ier, 0);
  }

  // ier is not checked, so a failed lookup returns whatever vngfin_ left in count.
  static int32_t dataset_count(int32_t fid) {
    int32_t ier = 0, access = 0, count = 0, den = 0;
    char name[64];
    vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
    return count;
  }
  static int32_t current_den(int32_t fid) {
    int32_t ier = 0, access = 0, count = 0, den = 0;
    char name[64];
    vngfin_(&fid, &access, name, &count, &den, &ier, sizeof name);
    return den;
  }
  static std::string comment_of(int32_t fid, int32_t den) {
    int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0;
    char tl[16], cm[64];
    vndget_(&fid, &den, &type, &iatype, &length, &address, tl, cm, &ier, sizeof tl, sizeof cm);
    EXPECT_EQ(ier, 0);
    // Trailing padding is trimmed from the 64-byte comment field, so a comment written as "abc"
    // compares equal to "abc".
    return std::string(fstr::trim_right(std::string_view(cm, sizeof cm)));
  }

  // Every path temp_path returned, for TearDown to remove.
  std::vector<std::string> paths_;
};
