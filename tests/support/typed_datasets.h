// One dataset of any type in either precision, written by the file
// library's writer of its type, and the words it makes: shared by the tests
// and fuzz targets that keep a model of what a file must hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/fio/fstring.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_lists.h"
#include "vnf_record.h"
#include "vnf_state.h"

namespace typed_datasets {

using Words = std::vector<int32_t>;

inline std::string pad(const std::string& s, size_t n) {
  return fstr::padded(s, n);
}

struct DatasetPlan {
  int type = 6;  // 1..8
  int size = 1;  // how many values, where the type lets it vary
  int seed = 0;  // the values
  bool full = false;
};

inline float value(int seed, int i) {
  return static_cast<float>((seed * 37 + i * 11) % 2001 - 1000) / 8.0f;
}

// Writes the dataset at the file's current position with the library's
// writer of its type; the error flag.
inline int32_t write_dataset(int32_t fid, const DatasetPlan& s) {
  int32_t ier = 0;
  const int32_t precision = s.full ? vnf::kPrecFull : vnf::kPrecReduced;
  vnsfpr_(&fid, &precision, &ier);
  if (ier != 0) return ier;
  const std::string tl = pad("life", 16), cm = pad("dataset " + std::to_string(s.seed), 64);
  int32_t iatype = s.seed % 100, one = 1, lo = 1, sp[5] = {1, 2, 3, 4, 5};
  const int n = std::clamp(s.size, 1, 400);
  std::vector<float> d(static_cast<size_t>(3 * n + 12));
  for (size_t i = 0; i < d.size(); ++i) d[i] = value(s.seed, static_cast<int>(i));
  switch (s.type) {
    case 1: {
      float x0 = 1, dx = 0.5f, y0 = 0, dy = 1, z0 = -1, dz = 2;
      int32_t ioff = 1, h1 = 2, h2 = 3, h3 = 2, il[3] = {1, 2, 1}, jl[3] = {1, 3, 1},
              kl[3] = {1, 2, 1};
      const std::string xl = pad("X", 16);
      vnwuf3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, &x0, &dx, &y0, &dy, &z0, &dz,
              xl.data(), xl.data(), xl.data(), xl.data(), &ioff, &lo, &h1, &h2, &h3, il, jl, kl,
              d.data(), &ier, 16, 64, 16, 16, 16, 16);
      break;
    }
    case 2: {
      float x0 = 2, dx = 0.5f;
      int32_t ioff = 1, h = n, il[3] = {1, n, 1};
      const std::string xl = pad("time", 16);
      vnwuf1_(&fid, &iatype, tl.data(), cm.data(), &one, sp, &x0, &dx, xl.data(), xl.data(), &ioff,
              &lo, &h, il, d.data(), &ier, 16, 64, 16, 16);
      break;
    }
    case 3:
    case 4: {
      float xc[2] = {0, 3}, yc[2] = {0, 4}, zc[1] = {7};
      int32_t off = 1, h1 = 2, h2 = 2, h3 = 1, il[3] = {1, 2, 1}, kl[3] = {1, 1, 1};
      const std::string lab = pad("L", 16);
      if (s.type == 3)
        vnwnf3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, xc, yc, zc, lab.data(), lab.data(),
                lab.data(), lab.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl,
                d.data(), &ier, 16, 64, 16, 16, 16, 16);
      else
        vnwnv3_(&fid, &iatype, tl.data(), cm.data(), &one, sp, xc, yc, zc, lab.data(), lab.data(),
                lab.data(), lab.data(), &off, &off, &off, &off, &lo, &h1, &h2, &h3, il, il, kl,
                d.data(), d.data() + 4, d.data() + 8, &ier, 16, 64, 16, 16, 16, 16);
      break;
    }
    case 5: {
      int32_t ndim = 2, natt = 1, nvert = n, ld = n;
      const std::string cl = pad("x", 16) + pad("y", 16), al = pad("temp", 16);
      vnwvtx_(&fid, &iatype, tl.data(), cm.data(), &ndim, &natt, &nvert, sp, cl.data(), al.data(),
              &ld, d.data(), d.data() + 2 * n, &ier, 16, 64, 16, 16);
      break;
    }
    case 6: {
      int32_t nint = n, nflt = n % 5, narr = n % 3 == 0 ? 0 : n;
      std::vector<int32_t> ints(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) ints[static_cast<size_t>(i)] = (s.seed * 13 + i) % 30000;
      vnwifl_(&fid, &iatype, tl.data(), cm.data(), &nint, &nflt, &narr, ints.data(), d.data(),
              d.data() + 8, &ier, 16, 64);
      break;
    }
    case 7: {
      int32_t m = 2, nn = 1, dims[2] = {2, 3}, ld = 6, nsp = 0, spv[1] = {};
      const std::string ax = pad("u", 16) + pad("v", 16), at = pad("w", 16);
      vnwngd_(&fid, &iatype, tl.data(), cm.data(), &m, &nn, dims, &ld, &nsp, spv, ax.data(),
              at.data(), d.data(), d.data() + 5, &ier, 16, 64, 16, 16);
      break;
    }
    default: {
      float xc[2] = {0, 1}, yc[3] = {2, 3, 4}, zc[1] = {5};
      int32_t ld = 2, nsp = 2, spv[2] = {42, 43}, off = 1, h1 = 2, h2 = 3, h3 = 1,
              il[3] = {1, 2, 1}, jl[3] = {1, 3, 1}, kl[3] = {1, 1, 1};
      const std::string lab = pad("G", 16);
      vnwng3_(&fid, &iatype, tl.data(), cm.data(), &one, &ld, &nsp, spv, xc, yc, zc, lab.data(),
              lab.data(), lab.data(), lab.data(), &off, &off, &off, &lo, &h1, &h2, &h3, il, jl, kl,
              &ier, 16, 64, 16, 16, 16, 16);
      break;
    }
  }
  return ier;
}

inline int32_t decode_long(const int32_t* w) {
  return (w[0] * 32768 + w[1]) * 32768 + w[2];
}

// The 16-bit words of a file on disk, sign-extended.
inline Words file_words(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  Words w(bytes.size() / 2);
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
  return w;
}

// The words of the dataset, written alone into a new file at `scratch` (then
// removed): datasets hold no absolute address, so these are its words in
// any file.  Nothing when the dataset cannot be written.
inline std::optional<Words> image_of(const DatasetPlan& s, const std::string& scratch) {
  std::remove(scratch.c_str());
  int32_t ier = 0, status = 1, count = 0;
  const int32_t fid = vnuopn_(scratch.data(), &status, &ier, &count, scratch.size());
  if (fid <= 0) return std::nullopt;
  const int32_t written = write_dataset(fid, s);
  ier = 0;
  vnucls_(&fid, &ier);
  const Words w = file_words(scratch);
  std::remove(scratch.c_str());
  if (written != 0 || ier != 0 || w.size() <= 20 || w[16] != -1) return std::nullopt;
  const int32_t length = decode_long(&w[17]);
  if (length < 1 || 16 + static_cast<size_t>(length) > w.size()) return std::nullopt;
  return Words(w.begin() + 16, w.begin() + 16 + length);
}

}  // namespace typed_datasets
