// Writing and reading a 256x256x256 float array through vnwfa/vnrfa, in
// reduced and full precision, to a real file; and the same array through the
// HDF5 C library as contiguous float32 and chunked with the scale-offset
// filter at 16 bits (values 0..6.5535 kept to 4 decimals: 65536 levels).
// After the runs the program prints the speed of each VNF form against its
// HDF5 peer (the fastest run of each).  bench_vnf_uf3 writes and reads the
// same values as a whole dataset.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "lib/vnf/state.h"
#include "sample_cube.h"
#include "vnf_record.h"

#ifdef HAVE_HDF5
#include <hdf5.h>
#endif

namespace {

using bench::kBytes;
using bench::kCount;
using bench::kSide;
constexpr int32_t kFid = 1;
constexpr int32_t kUnit = 40;

const std::vector<float>& data() {
  return bench::cube();
}

// The fastest run of each benchmark and argument, in seconds.
std::map<std::pair<std::string, int64_t>, double>& fastest() {
  static std::map<std::pair<std::string, int64_t>, double> m;
  return m;
}

template <class F>
void timed(benchmark::State& state, const char* name, F run) {
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  auto& slot = fastest()[{name, state.range(0)}];
  slot = slot == 0.0 ? best : std::min(slot, best);
}

std::string bench_path(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Puts FID 1 into the state a fresh open leaves it in: WRITE from word 16 of
// a new file, or READ at record 1.
void open_slot(const std::string& path, int32_t status, int32_t precision) {
  int32_t ier = 0, fid = kFid, unit = kUnit;
  if (status == 1) std::filesystem::remove(path);
  vnmopn_(&fid, &unit, &status, path.data(), &ier, path.size());
  auto& b = vnf::vnbufm();
  b.unit[kFid] = kUnit;
  b.buffer_offset[kFid] = 16;
  b.dirty[kFid] = b.at_eof[kFid] = vnf::kFalse;
  vnf::vnfils().precision[kFid] = precision;
  if (status == 1) {
    b.access[kFid] = vnf::kWrite;
    b.record[kFid] = 0;
    b.buffer[kFid].fill(-3);
    b.buffer[kFid][0] = -4;
  } else {
    b.access[kFid] = vnf::kRead;
    b.record[kFid] = 1;
    int32_t op = 0, rec = 1;
    vnmio_(&op, &unit, &rec, b.buffer[kFid].data(), &ier);
  }
  if (ier != 0) std::abort();
}

void close_slot() {
  int32_t ier = 0, fid = kFid, unit = kUnit, zero = 0;
  if (vnf::vnbufm().access[kFid] == vnf::kWrite) vnuflu_(&fid, &ier);
  vnmcls_(&fid, &unit, &zero, &ier);
  vnf::vnbufm().access[kFid] = vnf::kClosed;
  if (ier != 0) std::abort();
}

void write_vnf(const std::string& path, int32_t precision) {
  open_slot(path, 1, precision);
  int32_t ier = 0, n = kCount, d = 0;
  vnwfa_(&kFid, &n, data().data(), &d, &ier);
  close_slot();
  if (ier != 0) std::abort();
}

void BM_VnfWrite(benchmark::State& state) {
  const int32_t precision = static_cast<int32_t>(state.range(0));
  const std::string path = bench_path("bench_vnf_arrays.vnf");
  timed(state, "vnf write", [&] { write_vnf(path, precision); });
  state.SetBytesProcessed(state.iterations() * kBytes);
  std::filesystem::remove(path);
}

void BM_VnfRead(benchmark::State& state) {
  const int32_t precision = static_cast<int32_t>(state.range(0));
  const std::string path = bench_path("bench_vnf_arrays_r.vnf");
  write_vnf(path, precision);
  std::vector<float> back(static_cast<size_t>(kCount));
  timed(state, "vnf read", [&] {
    open_slot(path, 0, precision);
    int32_t ier = 0, dim = kCount, count = 0, d = 0, small = 0;
    vnrfa_(&kFid, &dim, &small, &count, back.data(), &d, nullptr, &ier);
    close_slot();
    if (ier != 0 || count != kCount) std::abort();
    benchmark::DoNotOptimize(back.data());
  });
  state.SetBytesProcessed(state.iterations() * kBytes);
  std::filesystem::remove(path);
}

BENCHMARK(BM_VnfWrite)
    ->Arg(-3)
    ->Arg(-6)
    ->ArgName("precision")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VnfRead)
    ->Arg(-3)
    ->Arg(-6)
    ->ArgName("precision")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef HAVE_HDF5

// mode 0: contiguous float32; mode 1: chunked 64^3 with scale-offset.
void write_hdf5(const std::string& path, int mode) {
  std::filesystem::remove(path);  // a new file, as the VNF writer makes
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  const hsize_t dims[3] = {kSide, kSide, kSide};
  const hid_t space = H5Screate_simple(3, dims, nullptr);
  const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
  if (mode == 1) {
    const hsize_t chunk[3] = {64, 64, 64};
    H5Pset_chunk(dcpl, 3, chunk);
    H5Pset_scaleoffset(dcpl, H5Z_SO_FLOAT_DSCALE, 4);
  }
  const hid_t set = H5Dcreate2(file, "a", H5T_NATIVE_FLOAT, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
  if (H5Dwrite(set, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, data().data()) < 0)
    std::abort();
  H5Dclose(set);
  H5Pclose(dcpl);
  H5Sclose(space);
  H5Fclose(file);
}

void BM_Hdf5Write(benchmark::State& state) {
  const std::string path = bench_path("bench_vnf_arrays.h5");
  timed(state, "hdf5 write", [&] { write_hdf5(path, static_cast<int>(state.range(0))); });
  state.SetBytesProcessed(state.iterations() * kBytes);
  std::filesystem::remove(path);
}

void BM_Hdf5Read(benchmark::State& state) {
  const std::string path = bench_path("bench_vnf_arrays_r.h5");
  write_hdf5(path, static_cast<int>(state.range(0)));
  std::vector<float> back(static_cast<size_t>(kCount));
  timed(state, "hdf5 read", [&] {
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t set = H5Dopen2(file, "a", H5P_DEFAULT);
    if (H5Dread(set, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, back.data()) < 0)
      std::abort();
    H5Dclose(set);
    H5Fclose(file);
    benchmark::DoNotOptimize(back.data());
  });
  state.SetBytesProcessed(state.iterations() * kBytes);
  std::filesystem::remove(path);
}

// 0 = contiguous float32, 1 = scale-offset 16 bits.
BENCHMARK(BM_Hdf5Write)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("scaleoffset")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Hdf5Read)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("scaleoffset")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

// Speed against HDF5: its time over ours, so above 1 is faster than HDF5.
void print_ratios() {
  const auto& m = fastest();
  struct Pair {
    const char* what;
    const char* vnf;
    int64_t precision;
    const char* hdf5;
    int64_t mode;
  };
  static constexpr Pair kPairs[] = {
      {"full precision write / HDF5 float32", "vnf write", -6, "hdf5 write", 0},
      {"full precision read  / HDF5 float32", "vnf read", -6, "hdf5 read", 0},
      {"reduced write / HDF5 scale-offset", "vnf write", -3, "hdf5 write", 1},
      {"reduced read  / HDF5 scale-offset", "vnf read", -3, "hdf5 read", 1},
  };
  std::printf("\nfastest run (ms) and speed against HDF5\n");
  for (const Pair& p : kPairs) {
    const auto v = m.find({p.vnf, p.precision}), h = m.find({p.hdf5, p.mode});
    if (v == m.end() || h == m.end()) continue;
    std::printf("  %-38s %8.2f %8.2f  %5.2f\n", p.what, 1e3 * v->second, 1e3 * h->second,
                h->second / v->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  data();  // built once, before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}
