// libFuzzer target: arbitrary bytes read as a VNF file through the IDL
// entry points, as an IDL session would.
//
// Each input is written to a scratch file, opened with vnf_slopen, listed
// with vnf_sldir, and every dataset is summarised with vnf_slgethdr and read
// with vnf_slread; after a read that succeeded, read_slarrays copies into
// arrays sized exactly from what vnf_slread returned, as the IDL side sizes
// them, so a size that promises less than is copied shows as an overrun.
// The datasets are then copied with vnf_slcopy into a second file, the
// files closed, the input repaired with vnf_slrepair and read once more.
// Between inputs nothing may stay behind: no open file, no connected unit.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/vnf/state.h"
#include "platform/fio/units.h"
#include "vnf_idl_files.h"
#include "vnf_idl_settings.h"
#include "vnf_state.h"

namespace {

// No array an honest dataset asks for comes near this many values: the read
// buffers hold 120000 words.
constexpr int64_t kMostValues = 1 << 22;

const std::string& input_path() {
  static const std::string path = "/tmp/fuzz_idl_read_" + std::to_string(::getpid()) + ".vnf";
  return path;
}

const std::string& copy_path() {
  static const std::string path = "/tmp/fuzz_idl_read_" + std::to_string(::getpid()) + "_copy.vnf";
  return path;
}

void write_input(const uint8_t* data, size_t size) {
  std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// vnf_slopen of `path`; the user file id, or 0 when the open failed.
int32_t open_file(const std::string& path, int32_t* count) {
  std::string bytes = path;
  int32_t ufid = 0, length = static_cast<int32_t>(bytes.size()), status = -1;
  *count = 0;
  void* argv[5] = {bytes.data(), &ufid, &length, count, &status};
  vnf_slopen_(5, argv);
  return status == 0 ? ufid : 0;
}

int32_t create_file(const std::string& path) {
  std::remove(path.c_str());
  std::string bytes = path;
  int32_t ufid = 0, status = -1, length = static_cast<int32_t>(bytes.size());
  void* argv[4] = {bytes.data(), &ufid, &status, &length};
  vnf_slcreate_(4, argv);
  return status == 0 ? ufid : 0;
}

void list(int32_t ufid, int32_t number_count, int32_t first, int32_t last) {
  int32_t numbers[3] = {ufid, first, last}, plen = 0, pbytes = 64, den = 0, listed = 0, width = 80,
          nlen = 64;
  std::string pattern(64, ' '), name(64, ' ');
  void* argv[10] = {&number_count, numbers, &plen,  pattern.data(), &pbytes,
                    &den,          &listed, &width, name.data(),    &nlen};
  vnf_sldir_(10, argv);
}

void header(int32_t ufid, int32_t den) {
  int32_t dataset = den, id = ufid, status = 0, type = 0, iatype = 0, version = 0, length = 0,
          rfu = 0, tlen = 0, clen = 0, precision = 0, tcap = 64, ccap = 64, nlen = 64;
  std::array<int32_t, 19> summary{};
  std::string tl(64, ' '), cm(64, ' '), name(64, ' ');
  void* argv[18] = {&dataset,    &id,        &status,        &type, &iatype,   &version,
                    &length,     &rfu,       tl.data(),      &tlen, cm.data(), &clen,
                    name.data(), &precision, summary.data(), &tcap, &ccap,     &nlen};
  vnf_slgethdr_(18, argv);
}

int64_t product(const int32_t* n, int k) {
  int64_t p = 1;
  for (int i = 0; i < k; ++i) {
    if (n[i] < 0) std::abort();  // a negative size handed to IDL
    p *= n[i];
    if (p > kMostValues) std::abort();  // more than any read buffer holds
  }
  return p;
}

int64_t sum(const int32_t* n, int k) {
  int64_t s = 0;
  for (int i = 0; i < k; ++i) {
    if (n[i] < 0) std::abort();
    s += n[i];
  }
  if (s > kMostValues) std::abort();
  return s;
}

// The array lengths the IDL side allocates from vnf_slread's outputs.
void array_lengths(int32_t type, const int32_t* sizes, int32_t ndim, int32_t natt, int32_t nvert,
                   int64_t& data, int64_t& grid) {
  data = grid = 0;
  switch (type) {
    case 1:
    case 3:
      data = product(sizes, 3);
      grid = sum(sizes, 3);
      break;
    case 2:
      data = grid = product(sizes, 1);
      break;
    case 4:
      data = 3 * product(sizes, 3);
      grid = sum(sizes, 3);
      break;
    case 5:
      if (ndim < 0 || natt < 0 || nvert < 0) std::abort();
      data = int64_t{natt} * nvert;
      grid = int64_t{ndim} * nvert;
      break;
    case 6:
      data = sum(sizes, 1);
      grid = sum(sizes + 1, 2);
      break;
    case 7:
      if (ndim < 0 || ndim > 4 || natt < 0) std::abort();
      data = int64_t{natt} * product(sizes, ndim);
      grid = sum(sizes, 4);
      break;
    case 8:
      data = 3;
      grid = sum(sizes, 3);
      break;
    default:
      std::abort();  // a type vnf_slread says it does not read
  }
  if (data > kMostValues || grid > kMostValues) std::abort();
}

void read(int32_t ufid, int32_t den, int32_t block) {
  int32_t id = ufid, dataset = den, blk = block, iatype = 0, type = 0, spare[5] = {}, nblk = 0,
          sizes[4] = {}, ndim = 0, natt = 0, nvert = 0, status = -99, slen = 60, tlen = 64;
  std::string search(60, ' ');
  std::vector<std::string> texts(14, std::string(64, ' '));
  void* argv[29];
  argv[0] = &id, argv[1] = &dataset, argv[2] = &blk, argv[3] = search.data();
  for (int i = 0; i < 14; ++i) argv[4 + i] = texts[static_cast<size_t>(i)].data();
  argv[18] = &iatype, argv[19] = &type, argv[20] = spare, argv[21] = &nblk, argv[22] = sizes;
  argv[23] = &ndim, argv[24] = &natt, argv[25] = &nvert, argv[26] = &status;
  argv[27] = &slen, argv[28] = &tlen;
  vnf_slread_(29, argv);
  if (status != 0 || type == 0) return;  // nothing read
  int64_t data = 0, grid = 0;
  array_lengths(type, sizes, ndim, natt, nvert, data, grid);
  // Exactly as long as asked for, on the heap, so that one value more is an
  // overrun the sanitizer reports.
  std::vector<float> d(static_cast<size_t>(data)), g(static_cast<size_t>(grid));
  void* arrays[2] = {d.data(), g.data()};
  read_slarrays_(2, arrays);
}

void read_all(int32_t ufid, int32_t count) {
  list(ufid, 1, 0, 0);
  list(ufid, 3, 2, 0);
  for (int32_t den = 1; den <= count + 1; ++den) {
    header(ufid, den);
    read(ufid, den, 1);
    read(ufid, den, 2);
  }
}

void copy(int32_t from, int32_t to, int32_t count) {
  int32_t list_of[3] = {1, count, 1}, mode = 1, last = 0, stride = 1, status = 0;
  void* argv[7] = {&from, &to, list_of, &mode, &last, &stride, &status};
  vnf_slcopy_(7, argv);
  mode = 3;
  vnf_slcopy_(7, argv);
}

void repair(const std::string& path) {
  std::string bytes = path;
  int32_t length = static_cast<int32_t>(bytes.size()), count = 0, ier = 0;
  void* argv[4] = {bytes.data(), &length, &count, &ier};
  vnf_slrepair_(4, argv);
}

void check_nothing_left() {
  int32_t ier = 0;
  if (vngnof_(&ier) != 0) std::abort();
  for (int fid = 1; fid <= vnf::kMaxFiles; ++fid)
    if (vnf::vnbufm().access[fid] != vnf::kClosed) std::abort();
  for (int unit = vnf::kFirstUnit; unit <= vnf::kLastUnit; ++unit)
    if (fio::connected(unit)) std::abort();
  if (fio::connected(4)) std::abort();  // the listing unit
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input(data, size);
  int32_t count = 0;
  if (const int32_t ufid = open_file(input_path(), &count); ufid != 0) {
    read_all(ufid, count);
    if (const int32_t out = create_file(copy_path()); out != 0) copy(ufid, out, count);
  }
  vnf_end_(0, nullptr);
  check_nothing_left();

  repair(input_path());
  check_nothing_left();
  if (const int32_t ufid = open_file(input_path(), &count); ufid != 0) read_all(ufid, count);
  vnf_end_(0, nullptr);
  check_nothing_left();
  std::remove(input_path().c_str());
  std::remove(copy_path().c_str());
  return 0;
}
