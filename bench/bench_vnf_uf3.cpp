// Writing and reading a 256 x 256 x 256 float array as one Uniform 3D Float
// dataset, in reduced precision (-3: an offset, a step and one word per
// value) and full precision (-6: two words per value): write is create,
// vnwuf3_ and close; read is open, position, vnruf3_ and close, both on a
// real file.  Only the exported C API, so that the program builds against
// older trees of the library too (bench/compare.sh).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_cube.h"
#include "vnf_dir.h"
#include "vnf_files.h"
#include "vnf_grids.h"
#include "vnf_state.h"

namespace {

using bench::kBytes;
using bench::kCount;
using bench::kSide;

std::string padded(std::string s, size_t width) {
  s.resize(width, ' ');
  return s;
}

std::string uf3_path(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name)).string();
}

void check(int32_t ier) {
  if (ier != 0) std::abort();
}

void write_uf3(const std::string& path, int32_t precision) {
  std::filesystem::remove(path);
  int32_t ier = 0, zero = 0, status = 1, count = 0;
  vnsfpr_(&zero, &precision, &ier);
  int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  check(ier);
  const std::string tl = padded("bench", 16), cm = padded("256 cube", 64), lab = padded("axis", 16);
  int32_t iatype = 0, nblk = 1, sp[5] = {}, ioff = 1, lo = 1, hi = kSide;
  int32_t list[3] = {1, kSide, 1};
  float x0 = 0, dx = 1;
  vnwuf3_(&fid, &iatype, tl.data(), cm.data(), &nblk, sp, &x0, &dx, &x0, &dx, &x0, &dx, lab.data(),
          lab.data(), lab.data(), lab.data(), &ioff, &lo, &hi, &hi, &hi, list, list, list,
          bench::cube().data(), &ier, 16, 64, 16, 16, 16, 16);
  check(ier);
  vnucls_(&fid, &ier);
  check(ier);
}

void read_uf3(const std::string& path, std::vector<float>& out) {
  int32_t ier = 0, status = 0, count = 0, den = 1;
  int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  vnsdsp_(&fid, &den, &ier);
  const int32_t mode = 0, small = 0, blocks = 1, cap = kCount;
  int32_t ia, nb, nx, ny, nz, sp[5], gexp, loc, cnt, dexp;
  float x0, dx, y0, dy, z0, dz;
  char tl[16], cm[64], lx[16], ly[16], lz[16], lb[16];
  vnruf3_(&fid, &mode, &small, &blocks, &cap, &ia, tl, cm, &nb, &nx, &ny, &nz, sp, &x0, &dx, &y0,
          &dy, &z0, &dz, &gexp, lx, ly, lz, lb, &loc, &cnt, out.data(), &dexp, &ier, 16, 64, 16, 16,
          16, 16);
  check(ier);
  if (cnt != kCount) std::abort();
  vnucls_(&fid, &ier);
  check(ier);
}

void BM_Uf3Write(benchmark::State& state) {
  const std::string path = uf3_path("_bench_uf3_w.vnf");
  for (auto _ : state) write_uf3(path, static_cast<int32_t>(state.range(0)));
  state.SetBytesProcessed(state.iterations() * kBytes);
  std::filesystem::remove(path);
}

void BM_Uf3Read(benchmark::State& state) {
  const std::string path = uf3_path("_bench_uf3_r.vnf");
  write_uf3(path, static_cast<int32_t>(state.range(0)));
  std::vector<float> back(static_cast<size_t>(kCount));
  for (auto _ : state) {
    read_uf3(path, back);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
  std::filesystem::remove(path);
}

BENCHMARK(BM_Uf3Write)
    ->Arg(-3)
    ->Arg(-6)
    ->ArgName("precision")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Uf3Read)
    ->Arg(-3)
    ->Arg(-6)
    ->ArgName("precision")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::cube();  // built once, before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
