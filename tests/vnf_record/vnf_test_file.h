// Test fixtures for the record engine: file slots set up the way the open
// and close routines leave them, and the raw words of a file on disk.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "idl_recorder.h"
#include "lib/vnf/state.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace vnf_test {

inline std::string temp_path(const std::string& name) {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vnfrecXXXXXX").string();
    return std::string(::mkdtemp(tmpl.data()));
  }();
  return dir + "/" + name;
}

// The 16-bit big-endian words of a file, sign-extended.
inline std::vector<int32_t> disk_words(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::vector<int32_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  return words;
}

inline void write_disk_words(const std::string& path, const std::vector<int32_t>& words) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int32_t w : words) {
    out.put(static_cast<char>((w >> 8) & 0xFF));
    out.put(static_cast<char>(w & 0xFF));
  }
}

// Verbose output on, so errors reach the recorder.
inline void verbose_on() {
  int32_t ier = 0, unit = 6;
  vnsvrb_(&unit, &ier);
  idl_recorder::clear();
}

// Open a new file in WRITE mode on FID fid, as the open routine does.
inline void create(int32_t fid, const std::string& path, int32_t unit = 0) {
  if (unit == 0) unit = 19 + fid;
  std::filesystem::remove(path);
  int32_t ier = 0, status = 1;
  vnmopn_(&fid, &unit, &status, path.data(), &ier, path.size());
  ASSERT_EQ(ier, 0);
  auto& b = vnf::vnbufm();
  b.access[fid] = vnf::kWrite;
  b.unit[fid] = unit;
  b.record[fid] = 0;
  b.buffer_offset[fid] = 16;
  b.eod_address[fid] = 16;
  b.dir_flag[fid] = vnf::kTrue;
  b.dirty[fid] = b.at_eof[fid] = vnf::kFalse;
  b.buffer[fid].fill(-3);
  b.buffer[fid][0] = -4;
  vnf::vnfils().precision[fid] = vnf::vnfils().default_precision;
}

// Open an existing file in READ (0) or READ/WRITE (2) mode; the end of data
// comes from the header's directory address, or is given.
inline void open(int32_t fid, const std::string& path, int32_t mode, int32_t eod = -1,
                 int32_t unit = 0) {
  if (unit == 0) unit = 19 + fid;
  int32_t ier = 0;
  vnmopn_(&fid, &unit, &mode, path.data(), &ier, path.size());
  ASSERT_EQ(ier, 0);
  auto& b = vnf::vnbufm();
  int32_t op = 0, rec = 1;
  vnmio_(&op, &unit, &rec, b.buffer[fid].data(), &ier);
  ASSERT_EQ(ier, 0);
  if (eod < 0) {
    int32_t dir = 0;
    vnui2l_(b.buffer[fid].data() + 1, &dir, &ier);
    ASSERT_EQ(ier, 0);
    eod = dir - 1;
  }
  b.access[fid] = mode;
  b.unit[fid] = unit;
  b.record[fid] = 1;
  b.buffer_offset[fid] = 16;
  b.eod_address[fid] = eod;
  b.dir_flag[fid] = b.dirty[fid] = b.at_eof[fid] = vnf::kFalse;
  vnf::vnfils().precision[fid] = vnf::vnfils().default_precision;
}

struct Entry {
  int32_t type, iatype, length, address;
  std::string tlabel, comment;
};

// Close as the close routine does when the directory must be written:
// -2 at the end of data, one directory dataset per entry, -2 to the end of
// the record, and the directory address in header words 1..3.
inline void close_with_directory(int32_t fid, const std::vector<Entry>& entries) {
  auto& b = vnf::vnbufm();
  int32_t ier = 0;
  if (b.access[fid] == vnf::kReadWrite) vnusek_(&fid, &b.eod_address[fid], &ier);
  int32_t eod = -2, one = 1, op = 1, zero = 0, len = 0;
  vnusio_(&fid, &op, &one, &eod, &ier);
  vnwlds_(&fid, &zero, &len, &ier);
  for (const Entry& e : entries) {
    std::string tl = e.tlabel == "Unknown" ? "" : e.tlabel;
    tl.resize(16, ' ');
    std::string cm = e.comment;
    cm.resize(64, ' ');
    vnwdir_(&fid, &e.type, &e.iatype, tl.data(), cm.data(), &e.length, &e.address, &ier, 16, 64);
  }
  ASSERT_EQ(ier, 0);
  const int32_t off = b.buffer_offset[fid];
  for (int i = off; i < vnf::kRecordWords; ++i) b.buffer[fid][static_cast<size_t>(i)] = -2;
  const int32_t rec = b.access[fid] == vnf::kWrite ? b.record[fid] + 1 : b.record[fid];
  vnmio_(&op, &b.unit[fid], &rec, b.buffer[fid].data(), &ier);
  ASSERT_EQ(ier, 0);
  vnmcls_(&fid, &b.unit[fid], &zero, &ier);
  ASSERT_EQ(ier, 0);
  b.access[fid] = vnf::kClosed;
  b.unit[fid] = -1;
}

// Close without writing anything more than a dirty buffer.
inline void close_plain(int32_t fid) {
  auto& b = vnf::vnbufm();
  int32_t ier = 0, op = 1, zero = 0;
  if (vnf::flag(b.dirty[fid]))
    vnmio_(&op, &b.unit[fid], &b.record[fid], b.buffer[fid].data(), &ier);
  vnmcls_(&fid, &b.unit[fid], &zero, &ier);
  ASSERT_EQ(ier, 0);
  b.access[fid] = vnf::kClosed;
  b.unit[fid] = -1;
}

inline void write(int32_t fid, std::vector<int32_t> words, int32_t* ier) {
  int32_t op = 1, n = static_cast<int32_t>(words.size());
  vnusio_(&fid, &op, &n, words.data(), ier);
}

inline std::vector<int32_t> read(int32_t fid, int32_t n, int32_t* ier) {
  std::vector<int32_t> words(static_cast<size_t>(std::max(n, 0)), 12345);
  int32_t op = 0;
  vnusio_(&fid, &op, &n, words.data(), ier);
  return words;
}

inline int32_t tell(int32_t fid) {
  int32_t ier = 0;
  const int32_t at = vnutel_(&fid, &ier);
  EXPECT_EQ(ier, 0);
  return at;
}

inline void seek(int32_t fid, int32_t address, int32_t* ier) {
  vnusek_(&fid, &address, ier);
}

// Last recorded error: routine name and number.
inline std::pair<std::string, int32_t> last_error(int32_t* info = nullptr) {
  char name[6];
  char file[64];
  int32_t number = 0, local[5] = {}, reset = 0;
  vngerr_(name, &number, info ? info : local, file, &reset, 6, 64);
  return {std::string(name, 6), number};
}

inline std::vector<int32_t> slice(const std::vector<int32_t>& v, size_t from, size_t n) {
  return std::vector<int32_t>(v.begin() + static_cast<long>(from),
                              v.begin() + static_cast<long>(from + n));
}

}  // namespace vnf_test
