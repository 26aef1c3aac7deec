// libFuzzer target: arbitrary bytes opened as a VNF file.
//
// Each input is written to a scratch file and put through the ways a file
// from outside comes in: opened READ and READ/WRITE (the READ/WRITE close may
// write a new directory), repaired, and opened READ again.  Every open walks
// the directory, positions at each dataset, reads its header and then the
// whole dataset with the reader of its type, then closes the file.  Between inputs nothing may stay
// behind: no open file, no connected unit, no open-file list entry.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/vnf/state.h"
#include "platform/fio/units.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_lists.h"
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

// Reads the dataset at the current position with the reader of its type,
// into buffers of modest capacity: every count the file gives must be
// checked against them.
void read_dataset(int32_t fid, int32_t den, int32_t type) {
  constexpr int32_t kBlocks = 8, kValues = 2048, kLabel = 16;
  static float f[4][kValues];
  static int32_t iv[6][kValues];
  static char lab[6][kBlocks * kLabel];
  static char tl[16], cm[64];
  int32_t ier = 0;
  vnsdsp_(&fid, &den, &ier);
  if (ier != 0) return;
  const int32_t mode0 = 0, mode1 = 1, mode2 = 2, small = 1, blocks = kBlocks, cap = kValues,
                five = 5;
  int32_t ia = 0, nb = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0, n5 = 0;
  int32_t* I0 = iv[0];
  int32_t* I1 = iv[1];
  int32_t* I2 = iv[2];
  int32_t* I3 = iv[3];
  int32_t* I4 = iv[4];
  int32_t* I5 = iv[5];
  const size_t L = kLabel;
  for (const int32_t* mode : {&mode0, &mode1}) {
    ier = 0;
    vnsdsp_(&fid, &den, &ier);
    switch (type) {
      case 1:
        vnruf3_(&fid, mode, &small, &blocks, &cap, &ia, tl, cm, &nb, I0, I1, I2, I3, f[0], f[0] + 8,
                f[0] + 16, f[0] + 24, f[0] + 32, f[0] + 40, I4, lab[0], lab[1], lab[2], lab[3], I5,
                I5 + 8, f[1], I5 + 16, &ier, 16, 64, L, L, L, L);
        break;
      case 2:
        vnruf1_(&fid, mode, &small, &blocks, &cap, &ia, tl, cm, &nb, I0, I1, f[0], f[0] + 8, I4,
                lab[0], lab[3], I5, f[1], I5 + 16, &ier, 16, 64, L, L);
        break;
      case 3:
      case 4:
        if (type == 3)
          vnrnf3_(&fid, mode, &small, &blocks, &cap, &cap, &cap, &cap, &ia, tl, cm, &nb, I0, I0 + 8,
                  I0 + 16, I1, f[0], f[1], f[2], I2, lab[0], lab[1], lab[2], lab[3], I3, I3 + 8,
                  I3 + 16, I4, I4 + 8, f[3], I5, &ier, 16, 64, L, L, L, L);
        else
          vnrnv3_(&fid, mode, &small, &blocks, &cap, &cap, &cap, &cap, &ia, tl, cm, &nb, I0, I0 + 8,
                  I0 + 16, I1, f[0], f[1], f[2], I2, lab[0], lab[1], lab[2], lab[3], I3, I3 + 8,
                  I3 + 16, I4, I4 + 8, f[3], f[3] + 0, f[3] + 0, I5, &ier, 16, 64, L, L, L, L);
        break;
      case 5:
        vnrvtx_(&fid, type == 5 && mode == &mode1 ? &mode2 : mode, &small, &five, &five, &cap, &cap,
                &n1, &n2, &n3, &n4, &ia, tl, cm, I0, lab[0], lab[1], f[0], &n5, f[1], I1, I2, I3,
                &ier, 16, 64, L, L);
        break;
      case 6:
        vnrifl_(&fid, &small, &cap, &cap, &cap, &cap, &n1, &n2, &n3, &ia, tl, cm, I0, f[0], I1,
                f[1], &n4, &ier, 16, 64);
        break;
      case 7:
        vnrngd_(&fid, &small, &five, &five, &cap, &cap, &cap, &ia, tl, cm, &n1, &n2, I0, &n3, &n4,
                I1, lab[0], lab[1], f[0], &n5, f[1], I2, I3, &ier, 16, 64, L, L);
        break;
      case 8:
        vnrng3_(&fid, &small, &blocks, &cap, &cap, &cap, &five, &ia, tl, cm, &nb, I0, I0 + 8,
                I0 + 16, &n1, I1, f[0], f[1], f[2], I2, lab[0], lab[1], lab[2], lab[3], I3, I3 + 8,
                I3 + 16, &ier, 16, 64, L, L, L, L);
        break;
      case 9:
        vnrni3_(&fid, mode, &small, &blocks, &cap, &cap, &cap, &five, &cap, &ia, tl, cm, &nb, I0,
                I0 + 8, I0 + 16, &n1, I1, f[0], f[1], f[2], I2, lab[0], lab[1], lab[2], lab[3], I3,
                I3 + 8, I3 + 16, I4, I4 + 8, I5, &ier, 16, 64, L, L, L, L);
        break;
      default:
        return;
    }
  }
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
    if (ier == 0) read_dataset(fid, d, type);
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
