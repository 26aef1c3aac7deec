// Writes the seed corpus of the VNF open fuzz target: small files made by the
// library's own writers, and a few shapes they never make but a reader must
// take (no directory address, a writer that died after flushing, a skip
// marker before the first dataset).
//
//   make_seeds <directory>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace {

std::string dir;

std::string path_of(const std::string& name) {
  return dir + "/" + name;
}

int32_t create(const std::string& name) {
  std::filesystem::remove(path_of(name));
  const std::string p = path_of(name);
  int32_t ier = 0, count = 0;
  const int32_t status = 1;
  return vnuopn_(p.data(), &status, &ier, &count, p.size());
}

void header(int32_t fid, int32_t type, const std::string& tlabel, const std::string& comment,
            int32_t* address) {
  int32_t ier = 0;
  const int32_t iatype = 3, version = -3, unset = -3;
  int32_t rfu[10] = {5, 6, -3, -3, -3, -3, -3, -3, -3, -3};
  vnwhed_(&fid, &type, &iatype, &version, &unset, rfu, tlabel.data(), comment.data(), address, &ier,
          tlabel.size(), comment.size());
}

void finish(int32_t fid, int32_t type, int32_t address, const std::string& tlabel,
            const std::string& comment) {
  int32_t ier = 0, length = 0;
  const int32_t iatype = 3;
  vnwlds_(&fid, &address, &length, &ier);
  vndput_(&fid, &type, &iatype, &length, &address, tlabel.data(), comment.data(), &ier,
          tlabel.size(), comment.size());
}

void int_dataset(int32_t fid, int n, const std::string& comment) {
  int32_t address = 0, ier = 0;
  header(fid, 6, "", comment, &address);
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i * (i % 3 == 0 ? 40000 : 7);
  const int32_t count = n;
  vnwia_(&fid, &count, v.data(), &ier);
  finish(fid, 6, address, "", comment);
}

void float_dataset(int32_t fid, int n, const std::string& tlabel) {
  int32_t address = 0, ier = 0;
  header(fid, 2, tlabel, "floats", &address);
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = 0.25f * static_cast<float>(i) - 3.0f;
  const int32_t count = n, dexp = 0;
  vnwfa_(&fid, &count, v.data(), &dexp, &ier);
  finish(fid, 2, address, tlabel, "floats");
}

void close(int32_t fid) {
  int32_t ier = 0;
  vnucls_(&fid, &ier);
}

std::vector<unsigned char> bytes_of(const std::string& name) {
  std::ifstream in(path_of(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::string& name, const std::vector<unsigned char>& b) {
  std::ofstream out(path_of(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void set_word(std::vector<unsigned char>& b, size_t w, int32_t value) {
  b.at(2 * w) = static_cast<unsigned char>((value >> 8) & 0xff);
  b.at(2 * w + 1) = static_cast<unsigned char>(value & 0xff);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory>\n");
    return 2;
  }
  dir = argv[1];
  std::filesystem::create_directories(dir);

  close(create("empty.vnf"));

  int32_t fid = create("one.vnf");
  int_dataset(fid, 5, "one");
  close(fid);

  fid = create("three.vnf");
  int_dataset(fid, 40, "first dataset, a longer comment");
  float_dataset(fid, 30, "");
  float_dataset(fid, 8, "Custom Label");
  close(fid);

  {
    int32_t ier = 0;
    const int32_t zero = 0, full = -6;
    vnsfpr_(&zero, &full, &ier);
    fid = create("full.vnf");
    float_dataset(fid, 12, "");
    close(fid);
    const int32_t reduced = -3;
    vnsfpr_(&zero, &reduced, &ier);
  }

  // No directory address: scanned on open.
  std::vector<unsigned char> b = bytes_of("three.vnf");
  for (size_t w = 1; w <= 3; ++w) set_word(b, w, -3);
  put_bytes("nodir.vnf", b);

  // A skip marker whose next words hold no length: -5, -3, then the first
  // dataset's framing word.
  const std::vector<unsigned char> one = bytes_of("one.vnf");
  std::vector<unsigned char> skip(4096, 0xff);
  for (size_t i = 0; i < 32; ++i) skip[i] = one[i];
  for (size_t w = 1; w <= 3; ++w) set_word(skip, w, -3);
  set_word(skip, 16, -5);
  set_word(skip, 17, -3);
  for (size_t i = 32; i + 4 < one.size() && i < 3000; ++i) skip[i + 4] = one[i];
  for (size_t w = 1500; w < 2048; ++w) set_word(skip, w, -2);
  put_bytes("skip.vnf", skip);

  // A skip marker with a length: -5 and 0, 0, 4, the framing word four words
  // on.
  set_word(skip, 17, 0);
  set_word(skip, 18, 0);
  set_word(skip, 19, 4);
  for (size_t i = 32; i + 8 < one.size() && i < 2990; ++i) skip[i + 8] = one[i];
  put_bytes("skiplen.vnf", skip);

  // A writer that flushed and then died half-way through a dataset.
  fid = create("flushed.vnf");
  int_dataset(fid, 20, "kept");
  int32_t address = 0, ier = 0;
  header(fid, 6, "", "never finished", &address);
  vnuflu_(&fid, &ier);
  std::filesystem::copy_file(path_of("flushed.vnf"), path_of("crashed.vnf"),
                             std::filesystem::copy_options::overwrite_existing);
  close(fid);
  return 0;
}
