// libFuzzer target: arbitrary bytes opened as a VNF file.
//
// Each input is written to a scratch file and put through the ways a file
// from outside comes in: opened READ and READ/WRITE (the READ/WRITE close may
// write a new directory), repaired, and opened READ again.  Every open walks
// the directory, positions at each dataset and reads its header, then closes
// the file.  Between inputs nothing may stay behind: no open file, no
// connected unit, no open-file list entry.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fio/units.h"
#include "vnf/state.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace {

const std::string& scratch_path() {
  static const std::string path = "/tmp/fuzz_vnf_open_" + std::to_string(::getpid()) + ".vnf";
  return path;
}

void write_input(const uint8_t* data, size_t size) {
  std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void walk(int32_t fid, int32_t count) {
  for (int32_t d = 1; d <= count + 1; ++d) {
    int32_t ier = 0, type = 0, iatype = 0, length = 0, address = 0;
    std::array<char, 16> tlabel;
    std::array<char, 64> comment;
    if (d <= count)
      vndget_(&fid, &d, &type, &iatype, &length, &address, tlabel.data(), comment.data(), &ier,
              tlabel.size(), comment.size());
    ier = 0;
    vnsdsp_(&fid, &d, &ier);
    if (ier != 0 || d > count) continue;
    int32_t version = 0, rfu = 0, tc = 0, tl = 0, cc = 0, cl = 0;
    vnrhed_(&fid, &address, &type, &iatype, &version, &length, &rfu, tlabel.data(), &tc, &tl,
            comment.data(), &cc, &cl, &ier, tlabel.size(), comment.size());
  }
}

void open_walk_close(int32_t status) {
  int32_t ier = 0, count = 0;
  const std::string& path = scratch_path();
  const int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  if (fid <= 0) return;
  walk(fid, count);
  ier = 0;
  vnucls_(&fid, &ier);
  if (ier != 0) {
    // A close that fails leaves the file open; close whatever is left so the
    // next input starts clean, and count it as a fault only if that fails.
    ier = 0;
    const int32_t all = 0;
    vnucls_(&all, &ier);
  }
}

void check_nothing_left() {
  int32_t ier = 0;
  if (vngnof_(&ier) != 0) std::abort();
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid)
    if (vnf::vnbufm().access[fid] != vnf::kClosed) std::abort();
  for (int unit = vnf::kFirstUnit; unit <= vnf::kLastUnit; ++unit)
    if (fio::connected(unit)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input(data, size);
  open_walk_close(vnf::kRead);
  check_nothing_left();
  open_walk_close(vnf::kReadWrite);
  check_nothing_left();

  write_input(data, size);
  int32_t ier = 0, count = 0;
  const std::string& path = scratch_path();
  vnurep_(path.data(), &ier, &count, path.size());
  check_nothing_left();
  open_walk_close(vnf::kRead);
  check_nothing_left();
  std::remove(path.c_str());
  return 0;
}
