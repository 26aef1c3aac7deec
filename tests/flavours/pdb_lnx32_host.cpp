// A host of the two i386 libraries: loads libtivlo, then tivlo_pdb_lnx32,
// which takes the file library and the solver from the libtivlo already in
// the process, and calls a PDB entry point and the field solver through both.
//   pdb_lnx32_host <libtivlo.so> <tivlo_pdb_lnx32.so> <PACT stand-in>
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "grid.h"
#include "vnf_files.h"
#include "vnf_idl_files.h"

namespace {

using Entry = void (*)(int, void**);

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

Entry entry(void* lib, const char* name) {
  return reinterpret_cast<Entry>(dlsym(lib, name));
}

// A 5 x 5 one-block problem with phi = 2x on the boundary, solved through
// p2d_sl of the given library.
bool solve_through(void* lib) {
  Entry p2d_sl = entry(lib, "p2d_sl_");
  if (p2d_sl == nullptr) return false;
  p2dtest::Domain dom;
  dom.X = p2dtest::uniform(0.0, 1.0, 5);
  dom.Y = p2dtest::uniform(0.0, 1.0, 5);
  dom.isplit = {0, 4};
  dom.jsplit = {0, 4};
  dom.exact = [](double x, double) { return 2.0 * x; };
  p2dtest::Solve sv = dom.build();
  sv.size_work(sv.needed());
  void* argv[39] = {sv.conn.data(),     sv.seam_start.data(),
                    sv.seam_end.data(), &sv.n,
                    &sv.eps_mode,       &sv.unused,
                    &sv.unused,         &sv.s,
                    sv.map.data(),      &sv.tolerance,
                    sv.dx.data(),       sv.dy.data(),
                    sv.eps.data(),      sv.source.data(),
                    sv.mx.data(),       &sv.maxit,
                    sv.my.data(),       sv.off.data(),
                    sv.xoff.data(),     sv.yoff.data(),
                    &sv.unit,           &sv.lwork,
                    &sv.mwachs,         &sv.nb,
                    &sv.unused,         &sv.unused,
                    &sv.nneumann,       &sv.npatch,
                    &sv.unused,         sv.potentials.data(),
                    &sv.system,         sv.x.data(),
                    sv.y.data(),        sv.work(),
                    sv.field1.data(),   sv.field2.data(),
                    sv.phi.data(),      &sv.pass,
                    &sv.status};
  p2d_sl(39, argv);
  return sv.status == 0 && dom.max_error(sv) < 1e-6;
}

// A file opened by libtivlo's file library and registered by its FID in
// this library's user file table: vnf_getinfo gives the name it is listed
// under.
std::string registered_name(void* tivlo, void* pdb, const std::string& name) {
  auto open = reinterpret_cast<decltype(&vnuopn_)>(dlsym(tivlo, "vnuopn_"));
  auto close = reinterpret_cast<decltype(&vnucls_)>(dlsym(tivlo, "vnucls_"));
  auto get_ufid = reinterpret_cast<decltype(&vnf_get_ufid_)>(dlsym(pdb, "vnf_get_ufid_"));
  auto getinfo = reinterpret_cast<decltype(&vnf_getinfo_)>(dlsym(pdb, "vnf_getinfo_"));
  if (open == nullptr || close == nullptr || get_ufid == nullptr || getinfo == nullptr)
    return "(not exported)";
  std::remove(name.c_str());
  const int32_t create = 1;
  int32_t ier = 0, count = 0;
  const int32_t fid = open(name.data(), &create, &ier, &count, name.size());
  if (ier != 0 || fid < 1) return "(not opened)";
  int32_t ufid = 0, dcount = 0, current = 0, flag = 0, index = -1, nopen = 0, status = 0;
  get_ufid(&fid, &ufid);
  char listed[160];
  getinfo(&ufid, listed, &dcount, &current, &flag, &index, &nopen, &status, sizeof listed);
  close(&fid, &ier);
  std::remove(name.c_str());
  std::string text(listed, sizeof listed);
  text.erase(text.find_last_not_of(' ') + 1);
  return status == 0 ? text : "(not in the table)";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pdb_lnx32_host libtivlo.so tivlo_pdb_lnx32.so pact.so\n");
    return 2;
  }
  void* tivlo = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  check(tivlo != nullptr, "libtivlo loads");
  if (tivlo == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  // PACT's routines are found by name in the process.
  void* pact = dlopen(argv[3], RTLD_NOW | RTLD_GLOBAL);
  check(pact != nullptr, "the PACT stand-in loads");
  void* pdb = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
  check(pdb != nullptr, "tivlo_pdb_lnx32 loads after libtivlo");
  if (pdb == nullptr || pact == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }

  // The library takes its file library from libtivlo: the worker it calls is
  // libtivlo's own.
  Dl_info from_pdb{}, from_tivlo{};
  void* opener = dlsym(pdb, "vnuopn_");
  check(opener != nullptr && opener == dlsym(tivlo, "vnuopn_"), "one file library, libtivlo's");
  check(dladdr(dlsym(pdb, "p2d_"), &from_pdb) != 0 &&
            dladdr(dlsym(tivlo, "p2d_"), &from_tivlo) != 0 &&
            from_pdb.dli_fbase == from_tivlo.dli_fbase,
        "one solver, libtivlo's");

  // A PDB entry point: pdb_init finds PACT's routines and sets status 0
  // (without them it fails its status).
  Entry pdb_init = entry(pdb, "pdb_init_");
  int32_t status = -5;
  void* init_args[1] = {&status};
  if (pdb_init != nullptr) pdb_init(1, init_args);
  check(pdb_init != nullptr && status == 0, "pdb_init finds PACT");

  // The file library keeps 64 characters of a name; the unit that knows a
  // longer one is libtivlo's, so such a name is left blank, never cut.
  const std::string short_name = "pdb_lnx32_host.vnf";
  const std::string long_name = "pdb_lnx32_host_" + std::string(51, 'n') + ".vnf";
  check(registered_name(tivlo, pdb, short_name) == short_name,
        "a file registered by its FID is listed under its name");
  check(registered_name(tivlo, pdb, long_name).empty(),
        "one of 64 characters or more is listed without a name");

  check(solve_through(tivlo), "p2d_sl of libtivlo solves");
  check(solve_through(pdb), "p2d_sl of tivlo_pdb_lnx32 solves through libtivlo's solver");
  return failures == 0 ? 0 : 1;
}
