// Helpers for the file-life tests: temporary files, a minimal dataset writer
// (header, integer body, back-filled length, directory entry, the way every
// typed writer appends), and the raw words of a file on disk.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/vnf/state.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace files_test {

inline std::string temp_path(const std::string& name) {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vnffilesXXXXXX").string();
    return std::string(::mkdtemp(tmpl.data()));
  }();
  return dir + "/" + name;
}

inline std::vector<unsigned char> disk_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The 16-bit big-endian words of a file, sign-extended.
inline std::vector<int32_t> disk_words(const std::string& path) {
  const std::vector<unsigned char> bytes = disk_bytes(path);
  std::vector<int32_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  return words;
}

// Overwrites word `address` of a file on disk.
inline void patch_word(const std::string& path, size_t address, int32_t word) {
  std::vector<unsigned char> bytes = disk_bytes(path);
  bytes.at(2 * address) = static_cast<unsigned char>((word >> 8) & 0xff);
  bytes.at(2 * address + 1) = static_cast<unsigned char>(word & 0xff);
  write_bytes(path, bytes);
}

inline int32_t open_file(const std::string& path, int32_t status, int32_t* ier,
                         int32_t* count = nullptr) {
  int32_t n = count != nullptr ? *count : -99;
  const int32_t fid = vnuopn_(path.data(), &status, ier, &n, path.size());
  if (count != nullptr) *count = n;
  return fid;
}

// Repairs the file; returns the outcome (the error flag).
inline int32_t repair(const std::string& path, int32_t* count) {
  int32_t ier = 0;
  vnurep_(path.data(), &ier, count, path.size());
  return ier;
}

inline int32_t close_file(int32_t fid) {
  int32_t ier = 0;
  vnucls_(&fid, &ier);
  return ier;
}

// Appends one dataset at the current position: header, an integer array of
// `values`, back-filled length, directory entry.  Returns the error flag.
inline int32_t append(int32_t fid, int32_t type, const std::string& tlabel,
                      const std::string& comment, const std::vector<int32_t>& values,
                      int32_t iatype = 0) {
  int32_t ier = 0, address = 0, length = 0;
  const int32_t version = -3, unset = -3;
  int32_t rfu[10];
  for (int32_t& r : rfu) r = -3;
  vnwhed_(&fid, &type, &iatype, &version, &unset, rfu, tlabel.data(), comment.data(), &address,
          &ier, tlabel.size(), comment.size());
  const int32_t n = static_cast<int32_t>(values.size());
  vnwia_(&fid, &n, values.data(), &ier);
  vnwlds_(&fid, &address, &length, &ier);
  vndput_(&fid, &type, &iatype, &length, &address, tlabel.data(), comment.data(), &ier,
          tlabel.size(), comment.size());
  return ier;
}

inline std::vector<int32_t> values_for(int k, int n) {
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = k * 1000 + i;
  return v;
}

// Creates a file with `n` datasets (dataset k: type k % 10, comment "dataset
// k", values_for(k, sizes)) and closes it.
inline void make_file(const std::string& path, int n, int size = 10) {
  int32_t ier = 0;
  std::filesystem::remove(path);
  const int32_t fid = open_file(path, vnf::kWrite, &ier);
  ASSERT_GT(fid, 0);
  for (int k = 1; k <= n; ++k)
    ASSERT_EQ(append(fid, k % 10, "", "dataset " + std::to_string(k), values_for(k, size)), 0);
  ASSERT_EQ(close_file(fid), 0);
}

struct Entry {
  int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0;
  std::string tlabel = std::string(16, ' '), comment = std::string(64, ' ');
};

inline Entry entry(int32_t fid, int32_t den) {
  Entry e;
  vndget_(&fid, &den, &e.type, &e.iatype, &e.length, &e.address, e.tlabel.data(), e.comment.data(),
          &e.ier, e.tlabel.size(), e.comment.size());
  return e;
}

inline std::string trimmed(const std::string& s) {
  const size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? std::string() : s.substr(0, n + 1);
}

// Positions at dataset `den` and reads its header and integer body.
inline std::vector<int32_t> read_values(int32_t fid, int32_t den, int32_t* ier) {
  vnsdsp_(&fid, &den, ier);
  int32_t address = 0, type = 0, iatype = 0, version = 0, length = 0, rfu = 0;
  int32_t tc = 0, tl = 0, cc = 0, cl = 0;
  char tlabel[16], comment[64];
  vnrhed_(&fid, &address, &type, &iatype, &version, &length, &rfu, tlabel, &tc, &tl, comment, &cc,
          &cl, ier, sizeof tlabel, sizeof comment);
  std::vector<int32_t> values(4096);
  const int32_t dim = static_cast<int32_t>(values.size());
  int32_t count = 0;
  vnria_(&fid, &dim, &count, values.data(), ier);
  values.resize(static_cast<size_t>(std::max(0, std::min(count, dim))));
  return values;
}

// Header words 1..3 set to -3: the file has no directory and is scanned.
inline void void_directory_address(const std::string& path) {
  for (size_t w = 1; w <= 3; ++w) patch_word(path, w, -3);
}

// The directory address the file header holds.
inline int32_t header_directory_address(const std::string& path) {
  const std::vector<int32_t> w = disk_words(path);
  return (w[1] * 32768 + w[2]) * 32768 + w[3];
}

// An Int/Float list of integers only, as a program writes one.
inline int32_t write_list(int32_t fid, const std::vector<int32_t>& ints,
                          const std::string& comment) {
  int32_t ier = 0;
  const int32_t iatype = 3, nint = static_cast<int32_t>(ints.size()), none = 0;
  const float unused = 0;
  vnwifl_(&fid, &iatype, "", comment.data(), &nint, &none, &none, ints.data(), &unused, &unused,
          &ier, 0, comment.size());
  return ier;
}

inline std::vector<int32_t> read_list(int32_t fid, int32_t den, int32_t* ier) {
  vnsdsp_(&fid, &den, ier);
  std::vector<int32_t> ints(4096);
  const int32_t small = 0, cap = static_cast<int32_t>(ints.size()), zero = 0;
  int32_t nint = 0, nflt = 0, narr = 0, iatype = 0, fexp = 0, arr_exp = 0;
  float flt = 0, arr = 0;
  char tlabel[16], comment[64];
  vnrifl_(&fid, &small, &cap, &zero, &zero, &zero, &nint, &nflt, &narr, &iatype, tlabel, comment,
          ints.data(), &flt, &fexp, &arr, &arr_exp, ier, sizeof tlabel, sizeof comment);
  ints.resize(static_cast<size_t>(std::clamp(nint, 0, cap)));
  return ints;
}

// Opens the file for reading and checks that it holds exactly `lists`.
inline void expect_lists(const std::string& path, const std::vector<std::vector<int32_t>>& lists) {
  int32_t ier = 0, count = -1;
  const int32_t fid = open_file(path, vnf::kRead, &ier, &count);
  ASSERT_GT(fid, 0);
  ASSERT_EQ(count, static_cast<int32_t>(lists.size()));
  for (int32_t d = 1; d <= count; ++d) {
    EXPECT_EQ(read_list(fid, d, &ier), lists[static_cast<size_t>(d - 1)]) << "DEN " << d;
    EXPECT_EQ(ier, 0);
    ier = 0;
  }
  EXPECT_EQ(close_file(fid), 0);
}

// A sound file is taken as it is: opened and closed for reading or for
// reading and writing, and repaired, its bytes stay the same.
inline void expect_taken_as_is(const std::string& path, int32_t datasets) {
  const std::vector<unsigned char> before = disk_bytes(path);
  for (const int32_t status : {vnf::kRead, vnf::kReadWrite}) {
    int32_t ier = 0, count = -1;
    const int32_t fid = open_file(path, status, &ier, &count);
    ASSERT_GT(fid, 0);
    EXPECT_EQ(count, datasets);
    EXPECT_FALSE(vnf::flag(vnf::vnbufm().dir_flag[fid])) << "status " << status;
    EXPECT_EQ(close_file(fid), 0);
    EXPECT_EQ(disk_bytes(path), before) << "status " << status;
  }
  int32_t count = -1;
  EXPECT_EQ(repair(path, &count), 0);
  EXPECT_EQ(count, datasets);
  EXPECT_EQ(disk_bytes(path), before);
}

}  // namespace files_test
