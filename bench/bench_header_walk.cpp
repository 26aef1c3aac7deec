// The header walk against a full read of the same dataset: a four-block
// Non-Unif. 3D FLT dataset of side x side x 1 values per block.  The walk
// reads the size words and seeks over the arrays, so its time should not
// grow with the side; the read's grows with the number of values.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fio/fstring.h"
#include "vnf_dir.h"
#include "vnf_grids.h"
#include "vnf_idl_settings.h"
#include "vnf_state.h"

extern "C" {
void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);
void vnf_end_(int, void**);
}

namespace {

// Each block is side x side x 1 values, so the full read grows with 4 * side^2 while the walk only
// visits four size words.
constexpr int32_t kBlocks = 4;

// The path is kept for removal at the end; ufid comes from vnf_create_, and fid is the id the
// write and read calls take.
struct OpenDataset {
  std::string path;
  int32_t ufid = 0, fid = 0;
};

// One file with the dataset, open through the IDL layer.
OpenDataset make(int32_t side) {
  OpenDataset f;
  // The process id and the side in the name keep files apart between processes and between sizes,
  // as in walk-1234-256.vnf.
  f.path = (std::filesystem::temp_directory_path() /
            ("walk-" + std::to_string(getpid()) + "-" + std::to_string(side) + ".vnf"))
               .string();
  // Any file left at that path is removed before vnf_create_ makes it anew.
  std::filesystem::remove(f.path);
  // The name goes out blank-padded to 256 characters, with its length passed as the last argument
  // of vnf_create_.
  std::string name = fstr::padded(f.path, 256);
  int32_t status = 0, ier = 0, zero = 0;
  vnf_create_(name.data(), &f.ufid, &status, name.size());
  f.fid = vngfid_(&zero, &ier);
  // x and y hold side coordinates per block, one after another; z holds one per block, since each
  // block is one layer.
  std::vector<float> xc(static_cast<size_t>(side * kBlocks)), yc = xc, zc(kBlocks, 0.0f);
  std::vector<float> data(static_cast<size_t>(side) * side * kBlocks);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 977);
  for (size_t i = 0; i < xc.size(); ++i) xc[i] = yc[i] = static_cast<float>(i);
  std::vector<int32_t> ioffx, ioffz, ioff, hi1, hi2, hi3, il, jl, kl;
  // Offsets count from 1: for side 32, block 2 starts its x and y at 65, its z at 3 and its data
  // at 2049.
  for (int32_t b = 0; b < kBlocks; ++b) {
    ioffx.push_back(b * side + 1);
    ioffz.push_back(b + 1);
    ioff.push_back(b * side * side + 1);
    hi1.push_back(side), hi2.push_back(side), hi3.push_back(1);
    il.insert(il.end(), {1, side, 1});
    jl.insert(jl.end(), {1, side, 1});
    kl.insert(kl.end(), {1, 1, 1});
  }
  std::vector<int32_t> spare(5 * kBlocks, 0);
  int32_t iatype = 0, nblk = kBlocks, lo = 1;
  // These widths match the trailing length arguments 16 and 64 given to vnwnf3_.
  const std::string tl = fstr::padded("bench", 16), cm = fstr::padded("walk", 64),
                    lab = fstr::padded("", 16 * kBlocks);
  // ioffx serves for both x and y, as xc and yc are laid out alike.
  vnwnf3_(&f.fid, &iatype, tl.data(), cm.data(), &nblk, spare.data(), xc.data(), yc.data(),
          zc.data(), lab.data(), lab.data(), lab.data(), lab.data(), ioffx.data(), ioffx.data(),
          ioffz.data(), ioff.data(), &lo, hi1.data(), hi2.data(), hi3.data(), il.data(), jl.data(),
          kl.data(), data.data(), &ier, 16, 64, 16, 16, 16, 16);
  return f;
}

void BM_HeaderWalk(benchmark::State& state) {
  // The file is written once, outside the timed loop, so only the header call is timed.
  const OpenDataset f = make(static_cast<int32_t>(state.range(0)));
  int32_t type, ia, ver, len, rfu, tlen, clen, prec, summary[19];
  char tl[256], cm[2048], fn[256];
  for (auto _ : state) {
    int32_t dataset = 1, status = 0;
    vnf_gethdr_(&dataset, &f.ufid, &status, &type, &ia, &ver, &len, &rfu, tl, &tlen, cm, &clen, fn,
                &prec, summary, sizeof tl, sizeof cm, sizeof fn);
    // Reading one summary word keeps the call from being optimised away.
    benchmark::DoNotOptimize(summary[4]);
    if (status != 0) state.SkipWithError("walk failed");
  }
  vnf_end_(0, nullptr);
  std::filesystem::remove(f.path);
}
// At 1024 a side the dataset holds 4194304 values against 4096 at 32.
BENCHMARK(BM_HeaderWalk)->Arg(32)->Arg(256)->Arg(1024);

void BM_FullRead(benchmark::State& state) {
  const int32_t side = static_cast<int32_t>(state.range(0));
  const OpenDataset f = make(side);
  // For side 256: axis 1024 coordinates per direction and cap 262144 values.
  const int32_t axis = side * kBlocks, cap = side * side * kBlocks, blocks = kBlocks;
  std::vector<float> x(static_cast<size_t>(axis)), y = x, z(kBlocks),
                                                   data(static_cast<size_t>(cap));
  int32_t nx[kBlocks], ny[kBlocks], nz[kBlocks], sp[5 * kBlocks], gexp[kBlocks], dexp[kBlocks],
      xl[kBlocks], yl[kBlocks], zl[kBlocks], loc[kBlocks], cnt[kBlocks], ia = 0, nblk = 0;
  char tl[16], cm[64], lab[4][16 * kBlocks];
  for (auto _ : state) {
    // The arguments are set afresh in each iteration, and zcap allows one z value per block.
    int32_t ier = 0, den = 1, mode = 0, small = 0, zcap = kBlocks;
    vnsdsp_(&f.fid, &den, &ier);
    vnrnf3_(&f.fid, &mode, &small, &blocks, &axis, &axis, &zcap, &cap, &ia, tl, cm, &nblk, nx, ny,
            nz, sp, x.data(), y.data(), z.data(), gexp, lab[0], lab[1], lab[2], lab[3], xl, yl, zl,
            loc, cnt, data.data(), dexp, &ier, 16, 64, 16, 16, 16, 16);
    benchmark::DoNotOptimize(data[0]);
    if (ier != 0) state.SkipWithError("read failed");
  }
  vnf_end_(0, nullptr);
  std::filesystem::remove(f.path);
}
BENCHMARK(BM_FullRead)->Arg(32)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
