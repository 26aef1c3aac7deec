// Files of many small datasets: N Int/Float lists of 16 integers and 16
// floats, each with a 64-character comment, appended to a new file which is
// then closed (create); the file opened again, its comments searched for
// one pattern and closed (reopen), and the two halves of that apart: the
// open and close alone (open), and the search of a file kept open
// (search).  Beside them the same N records through
// the HDF5 C library: one group of N scalar compound datasets, each with a
// 64-character comment attribute, and the group opened again with every
// comment read and matched.
//
// After the runs the program prints how each time grows from N to 10 N and
// how VNF compares with HDF5 at each N (the fastest of the runs of each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vnf_files.h"
#include "vnf_list.h"
#include "vnf_lists.h"

#ifdef HAVE_HDF5
#include <hdf5.h>
#endif

namespace {

constexpr int kValues = 16;
constexpr int kCommentChars = 64;
constexpr int kMaxHits = 16;

std::string bench_path(const char* what, int64_t n) {
  return (std::filesystem::temp_directory_path() /
          ("bench_dir_" + std::to_string(getpid()) + "_" + what + "_" + std::to_string(n)))
      .string();
}

// Dataset i's comment: 64 characters, none of them trailing blanks.
std::string comment_of(int64_t i) {
  char head[64];
  std::snprintf(head, sizeof head, "record %08lld of the run ", static_cast<long long>(i));
  std::string c = head;
  while (c.size() < kCommentChars) c += static_cast<char>('a' + c.size() % 26);
  return c;
}

// One in ten thousand comments matches the search, so that the hit list
// stays small at every N.
const char kPattern[] = "*record ????0042 of*";

// The fastest run of each benchmark and N, in seconds.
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
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench_vnf_directory: %s failed\n", what);
    std::abort();
  }
}

// ---- VNF -----------------------------------------------------------------

void vnf_create(const std::string& path, int64_t n) {
  std::filesystem::remove(path);
  int32_t ier = 0, status = 1, count = 0;
  const int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  check(ier == 0 && fid > 0, "vnuopn (create)");
  std::array<int32_t, kValues> ints{};
  std::array<float, kValues> flts{};
  const std::string tlabel = "bench           ";
  const int32_t iatype = 0, nv = kValues, narr = 0;
  for (int64_t i = 0; i < n; ++i) {
    for (int k = 0; k < kValues; ++k) {
      ints[static_cast<size_t>(k)] = static_cast<int32_t>(i * kValues + k);
      flts[static_cast<size_t>(k)] = 0.25f * static_cast<float>(i + k);
    }
    const std::string comment = comment_of(i);
    vnwifl_(&fid, &iatype, tlabel.data(), comment.data(), &nv, &nv, &narr, ints.data(), flts.data(),
            nullptr, &ier, tlabel.size(), comment.size());
    check(ier == 0, "vnwifl");
  }
  vnucls_(&fid, &ier);
  check(ier == 0, "vnucls (create)");
}

int32_t vnf_open(const std::string& path, int64_t n) {
  int32_t ier = 0, status = 0, count = 0;
  const int32_t fid = vnuopn_(path.data(), &status, &ier, &count, path.size());
  check(ier == 0 && fid > 0 && count == n, "vnuopn (reopen)");
  return fid;
}

void vnf_close(int32_t fid) {
  int32_t ier = 0;
  vnucls_(&fid, &ier);
  check(ier == 0, "vnucls (reopen)");
}

int32_t vnf_search(int32_t fid) {
  const int32_t first = 1, last = 0, stride = 1, c1 = 1, c2 = kCommentChars, max_hits = kMaxHits;
  const int32_t keep = 1, exact_case = 1, plen = sizeof kPattern - 1;
  std::array<int32_t, kMaxHits> hits{};
  int32_t found = 0, ier = 0;
  vnuscn_(&fid, &first, &last, &stride, &c1, &c2, kPattern, &plen, &max_hits, &keep, &exact_case,
          hits.data(), &found, &ier, plen);
  check(ier == 0, "vnuscn");
  return found;
}

void check_hits(int32_t found, int64_t n) {
  check(found == static_cast<int32_t>((n + 9957) / 10000), "the VNF search's hit count");
}

// The file of N datasets the reopen benchmarks read, made once per N (a
// file opened for reading is left as it was) and opened once untimed, so
// that no benchmark pays for the first open after the writes; removed at
// exit.
const std::string& made_file(int64_t n) {
  struct Made {
    std::map<int64_t, std::string> paths;
    ~Made() {
      for (const auto& [size, path] : paths) std::filesystem::remove(path);
    }
  };
  static Made made;
  auto [it, fresh] = made.paths.emplace(n, bench_path("reopen.vnf", n));
  if (fresh) {
    vnf_create(it->second, n);
    vnf_close(vnf_open(it->second, n));
  }
  return it->second;
}

void BM_VnfCreate(benchmark::State& state) {
  const std::string path = bench_path("create.vnf", state.range(0));
  timed(state, "vnf create", [&] { vnf_create(path, state.range(0)); });
  std::filesystem::remove(path);
}

void BM_VnfReopen(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string& path = made_file(n);
  int32_t found = 0;
  timed(state, "vnf reopen", [&] {
    const int32_t fid = vnf_open(path, n);
    found = vnf_search(fid);
    vnf_close(fid);
  });
  check_hits(found, n);
}

void BM_VnfOpen(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string& path = made_file(n);
  timed(state, "vnf open", [&] { vnf_close(vnf_open(path, n)); });
}

void BM_VnfSearch(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int32_t fid = vnf_open(made_file(n), n);
  int32_t found = 0;
  timed(state, "vnf search", [&] { found = vnf_search(fid); });
  vnf_close(fid);
  check_hits(found, n);
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()

// Three runs at least of each, so that the fastest says something on a busy
// machine; one of HDF5's suffices.
BENCHMARK(BM_VnfCreate) SIZES->Repetitions(3);
BENCHMARK(BM_VnfReopen) SIZES->Repetitions(3);
BENCHMARK(BM_VnfOpen) SIZES->Repetitions(3);
BENCHMARK(BM_VnfSearch) SIZES->Repetitions(3);

// ---- HDF5 ----------------------------------------------------------------

#ifdef HAVE_HDF5

struct Record {
  int32_t ints[kValues];
  float flts[kValues];
};

struct Hdf5Types {
  hid_t record = -1, comment = -1;
  Hdf5Types() {
    const hsize_t dims[1] = {kValues};
    const hid_t ia = H5Tarray_create2(H5T_NATIVE_INT32, 1, dims);
    const hid_t fa = H5Tarray_create2(H5T_NATIVE_FLOAT, 1, dims);
    record = H5Tcreate(H5T_COMPOUND, sizeof(Record));
    H5Tinsert(record, "ints", HOFFSET(Record, ints), ia);
    H5Tinsert(record, "flts", HOFFSET(Record, flts), fa);
    H5Tclose(ia);
    H5Tclose(fa);
    comment = H5Tcopy(H5T_C_S1);
    H5Tset_size(comment, kCommentChars);
  }
};

const Hdf5Types& hdf5_types() {
  static const Hdf5Types t;
  return t;
}

void hdf5_create(const std::string& path, int64_t n) {
  std::filesystem::remove(path);
  const Hdf5Types& t = hdf5_types();
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  const hid_t group = H5Gcreate2(file, "data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  const hid_t scalar = H5Screate(H5S_SCALAR);
  check(file >= 0 && group >= 0, "H5Fcreate");
  Record r{};
  for (int64_t i = 0; i < n; ++i) {
    for (int k = 0; k < kValues; ++k) {
      r.ints[k] = static_cast<int32_t>(i * kValues + k);
      r.flts[k] = 0.25f * static_cast<float>(i + k);
    }
    const std::string name = std::to_string(i + 1);
    const hid_t set =
        H5Dcreate2(group, name.c_str(), t.record, scalar, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    check(set >= 0 && H5Dwrite(set, t.record, H5S_ALL, H5S_ALL, H5P_DEFAULT, &r) >= 0, "H5Dwrite");
    const std::string comment = comment_of(i);
    const hid_t attr = H5Acreate2(set, "comment", t.comment, scalar, H5P_DEFAULT, H5P_DEFAULT);
    check(attr >= 0 && H5Awrite(attr, t.comment, comment.data()) >= 0, "H5Awrite");
    H5Aclose(attr);
    H5Dclose(set);
  }
  H5Sclose(scalar);
  H5Gclose(group);
  H5Fclose(file);
}

struct Hdf5Search {
  const hid_t comment_type;
  int64_t visited = 0;
  int32_t found = 0;
};

// "*record ????0042 of*" on the attribute's text.
bool hdf5_matches(const char* c) {
  const std::string_view s(c, kCommentChars);
  for (size_t at = s.find("record "); at != std::string_view::npos; at = s.find("record ", at + 1))
    if (at + 19 <= s.size() && s.substr(at + 11, 8) == "0042 of ") return true;
  return false;
}

herr_t hdf5_visit(hid_t group, const char* name, const H5L_info_t*, void* data) {
  auto* search = static_cast<Hdf5Search*>(data);
  const hid_t set = H5Dopen2(group, name, H5P_DEFAULT);
  const hid_t attr = H5Aopen(set, "comment", H5P_DEFAULT);
  char comment[kCommentChars];
  if (set < 0 || attr < 0 || H5Aread(attr, search->comment_type, comment) < 0) return -1;
  H5Aclose(attr);
  H5Dclose(set);
  ++search->visited;
  if (hdf5_matches(comment)) ++search->found;
  return 0;
}

int32_t hdf5_reopen(const std::string& path, int64_t n) {
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  const hid_t group = H5Gopen2(file, "data", H5P_DEFAULT);
  check(file >= 0 && group >= 0, "H5Fopen");
  Hdf5Search search{hdf5_types().comment};
  hsize_t index = 0;
  check(H5Literate(group, H5_INDEX_NAME, H5_ITER_NATIVE, &index, hdf5_visit, &search) >= 0 &&
            search.visited == n,
        "H5Literate");
  H5Gclose(group);
  H5Fclose(file);
  return search.found;
}

void BM_Hdf5Create(benchmark::State& state) {
  const std::string path = bench_path("create.h5", state.range(0));
  timed(state, "hdf5 create", [&] { hdf5_create(path, state.range(0)); });
  std::filesystem::remove(path);
}

void BM_Hdf5Reopen(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = bench_path("reopen.h5", n);
  hdf5_create(path, n);
  int32_t found = 0;
  timed(state, "hdf5 reopen", [&] { found = hdf5_reopen(path, n); });
  check(found == static_cast<int32_t>((n + 9957) / 10000), "the HDF5 search's hit count");
  std::filesystem::remove(path);
}

BENCHMARK(BM_Hdf5Create) SIZES;
BENCHMARK(BM_Hdf5Reopen) SIZES;

#endif

void print_growth() {
  const auto& m = fastest();
  std::printf("\nfastest run (s) and growth from N to 10 N\n");
  for (const char* name :
       {"vnf create", "vnf reopen", "vnf open", "vnf search", "hdf5 create", "hdf5 reopen"}) {
    std::printf("  %-12s", name);
    double previous = 0.0;
    for (const int64_t n : {1000, 10000, 100000}) {
      const auto it = m.find({name, n});
      if (it == m.end()) continue;
      std::printf("  N=%-6lld %8.4f", static_cast<long long>(n), it->second);
      if (previous > 0.0) std::printf(" (x%.1f)", it->second / previous);
      previous = it->second;
    }
    std::printf("\n");
  }
  for (const int64_t n : {1000, 10000, 100000}) {
    const auto vc = m.find({"vnf create", n}), hc = m.find({"hdf5 create", n});
    const auto vr = m.find({"vnf reopen", n}), hr = m.find({"hdf5 reopen", n});
    if (vc != m.end() && hc != m.end())
      std::printf("  N=%-6lld hdf5 create / vnf create %6.1f", static_cast<long long>(n),
                  hc->second / vc->second);
    if (vr != m.end() && hr != m.end())
      std::printf("   hdf5 reopen / vnf reopen %6.1f", hr->second / vr->second);
    if (vc != m.end() && hc != m.end()) std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_growth();
  return 0;
}
