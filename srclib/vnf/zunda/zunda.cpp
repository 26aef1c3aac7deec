// ZUNDA: time-stepped simulation of a transmission line driven at its first
// node by a tabulated voltage and ending in a load.  This file holds the run:
// the checks and setup, the schedule of samples and progress lines, the
// two-step Lax-Wendroff update of the line with its flow and emitted
// currents, smoothing, erosion, and the histories and snapshots.  The two
// ends of the line are in zunda_ends.cpp, the local routines in
// zunda_local.cpp.  zunda_sl is the IDL entry point.
#include "zunda.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/fio/format.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/typed_entry.h"
#include "srclib/vnf/zunda/zunda_line.h"
#include "tivlo_export.h"

namespace zunda {
namespace {

constexpr int kBlocks = 10;  // progress lines: one per tenth of the run

void refuse(const std::string& text) {
  tivlo::idl_write(text, 0);
}

// Checks the counts that size the caller's arrays before anything is read
// or written: a run the arrays cannot hold ends here with its line, and the
// caller's variables stay as they were.
bool counts_are_sound(int32_t n, int32_t nsamp, int32_t nsub, int32_t ndrive, int32_t nload,
                      int32_t ltype, int32_t iemit, bool erosion) {
  if (n < 3) {
    refuse(" ZUNDA: the line needs at least 3 nodes, nnode =" + ftn::I(n, 5));
    return false;
  }
  if (nsamp < 1 || (nsamp > 1 && nsub < 1)) {
    refuse(" ZUNDA: no time levels to compute, nsamp =" + ftn::I(nsamp, 5) +
           ", nsub =" + ftn::I(nsub, 5));
    return false;
  }
  if (ndrive < 2) {
    refuse(" ZUNDA: the drive table needs at least 2 points, ndrive =" + ftn::I(ndrive, 5));
    return false;
  }
  if (ltype >= kLoadTableFirst && ltype <= kLoadTableLast && nload < 2) {
    refuse(" ZUNDA: the load table needs at least 2 points, nload =" + ftn::I(nload, 5));
    return false;
  }
  // Erosion watches v(iemit) and v(iemit-1) and moves the feed point to
  // iemit-1, so iemit must be a line node short of the load node n.
  if (erosion && iemit >= n) {
    refuse(" ZUNDA: erosion node" + ftn::I(iemit, 5) + " is not inside the line of" + ftn::I(n, 5) +
           " nodes");
    return false;
  }
  return true;
}

// Setup of the line after the losses and the first line: the derived
// impedances and rates, both ends, the first history level and the initial
// snapshot.
void set_up_line(Line& line) {
  const RunState& st = run_state();
  const int32_t n = line.n;
  const float tcell = line.tcell;

  for (int32_t i = 1; i <= n; ++i) {
    line.zd(i) = line.z(i) - line.zf(i);
    line.zs(i) = line.zf(i) - line.zd(i);
    const float c = line.qem(i) / (line.zf(i) * line.zf(i) * line.zf(i) * tcell);
    if (line.qem(i) > 0.0f) {
      line.cp(i) = line.cp(i) + c;
    } else {
      line.cn(i) = line.cn(i) - c;
    }
  }
  for (int32_t i = 1; i <= n - 1; ++i) {
    line.zdh(i) = line.zhalf(i) - line.zfhalf(i);
    line.zsh(i) = line.zfhalf(i) - line.zdh(i);
    line.alh(i) = (line.alpha(i) + line.alpha(i + 1)) / 2.0f;
    line.qeh(i) = (line.qem(i) + line.qem(i + 1)) / 2.0f;
    const float c = line.qeh(i) / (line.zfhalf(i) * line.zfhalf(i) * line.zfhalf(i) * tcell);
    if (line.qeh(i) > 0.0f) {
      line.cph(i) = line.cph(i) + c;
    } else {
      line.cnh(i) = line.cnh(i) - c;
    }
  }

  setup_load(line);
  setup_feed_coefficients(line, 1);

  const std::int64_t nl = line.levels;
  for (int block = 0; block < 4; ++block) line.hist(block * nl + 1) = 0.0f;
  if (line.ltype == kLoadPlasma) {
    line.hist(4 * nl + 1) = 0.0f;
    line.hist(5 * nl + 1) = st.ind;
  }

  for (int32_t i = 1; i <= n; ++i) {
    line.zi(i) = line.v(i) = line.fl(i) = line.em(i) = 0.0f;
    line.pzi(i) = line.pv(i) = line.pfl(i) = line.pem(i) = 0.0f;
    line.pgl(i) = line.gl(i);
  }
}

// Half step: the values between node i and i+1 at the middle of the step.
void half_step(Line& line, int32_t i0) {
  const StepConstants& k = line.step;
  for (int32_t i = i0; i <= line.n - 2; ++i) {
    const float a = (line.zi(i) + line.zi(i + 1)) / 2.0f;
    const float b = (line.v(i) + line.v(i + 1)) / 2.0f;
    line.zih(i) = a + (line.v(i) - line.v(i + 1)) * k.rhalf;
    if (i < line.iemit) {
      line.flh(i) = 0.0f;
      line.vh(i) = b + (a * line.alh(i) + line.zi(i) - line.zi(i + 1)) * k.rhalf;
      continue;
    }
    const float c = (line.fl(i) + line.fl(i + 1)) / 2.0f;
    const float d = (line.em(i) + line.em(i + 1)) / 2.0f;
    float g = (line.gl(i) + line.gl(i + 1)) / 2.0f;  // a copy: its update is dropped
    float s1 = 0.0f, s2 = 0.0f;
    currents(a, b, c, d, s1, s2, line.cph(i), line.cnh(i), g, line.zhalf(i), line.zfhalf(i),
             line.zsh(i));
    line.vh(i) =
        b +
        (line.qeh(i) * d + line.zi(i) - line.zi(i + 1) + (a - line.zfhalf(i) * d) * line.alh(i)) *
            k.rhalf -
        (s2 * line.zdh(i) + line.zfhalf(i) * s1) * k.dth;
    line.flh(i) = c + (s2 - s1) * k.dth + (line.em(i) - line.em(i + 1)) * k.rhalf;
    line.emh(i) = ie(line.zih(i), line.vh(i), line.flh(i), line.zsh(i));
  }
}

// Full step: the nodes from the half-step values on both sides.
void full_step(Line& line, int32_t m0) {
  const StepConstants& k = line.step;
  for (int32_t i = m0; i <= line.n - 2; ++i) {
    const float a = (line.zih(i - 1) + line.zih(i)) / 2.0f;
    const float b = (line.vh(i - 1) + line.vh(i)) / 2.0f;
    line.zi(i) = line.zi(i) + (line.vh(i - 1) - line.vh(i)) * k.r;
    if (i < line.iemit) {
      line.v(i) = line.v(i) + (a * line.alpha(i) + line.zih(i - 1) - line.zih(i)) * k.r;
      line.fl(i) = 0.0f;
      continue;
    }
    const float c = (line.flh(i - 1) + line.flh(i)) / 2.0f;
    const float d = (line.emh(i - 1) + line.emh(i)) / 2.0f;
    float s1 = 0.0f, s2 = 0.0f;
    currents(a, b, c, d, s1, s2, line.cp(i), line.cn(i), line.gl(i), line.z(i), line.zf(i),
             line.zs(i));
    line.v(i) =
        line.v(i) +
        (d * line.qem(i) + line.zih(i - 1) - line.zih(i) + (a - d * line.zf(i)) * line.alpha(i)) *
            k.r -
        (s2 * line.zd(i) + line.zf(i) * s1) * line.dt;
    line.fl(i) = line.fl(i) + (s2 - s1) * line.dt + (line.emh(i - 1) - line.emh(i)) * k.r;
  }
}

void check_erosion(Line& line) {
  RunState& st = run_state();
  if (st.erosion == kErosionArmed && line.v(line.iemit) > 0.5f) st.erosion = kErosionTriggered;
  if (st.erosion == kErosionTriggered && line.v(line.iemit - 1) <= -0.5f) erode(line);
}

void emitted_current(Line& line) {
  const RunState& st = run_state();
  for (int32_t i = st.i0; i <= line.n - 1; ++i) {
    line.em(i) = i >= line.iemit ? ie(line.zi(i), line.v(i), line.fl(i), line.zs(i)) : 0.0f;
  }
  const int32_t m = std::max(st.i0, line.iemit);
  smooth(line.em, std::int64_t{m} + 1, line.n - 2, 23.0f, 25.0f);
}

void record_level(Line& line, std::int64_t s) {
  const RunState& st = run_state();
  const std::int64_t nl = line.levels;
  line.hist(s) = st.vl;
  line.hist(nl + s) = st.wl / line.z(line.n);
  line.hist(2 * nl + s) = line.v(1);
  line.hist(3 * nl + s) = (line.zd(1) * line.em(1) + line.zi(1)) / line.z(1);
  if (line.ltype == kLoadPlasma) {
    line.hist(4 * nl + s) = st.dind;
    line.hist(5 * nl + s) = st.ind;
  }
}

// One time step to level s; false when an end of the line stopped the run.
bool time_step(Line& line, std::int64_t s) {
  RunState& st = run_state();
  const float t = static_cast<float>(s - 1) * line.dt;
  half_step(line, st.i0);
  full_step(line, st.m0);
  check_erosion(line);
  if (!feed_point(line, s, t)) return false;
  if (!load_end(line, s, t)) return false;
  smooth(line.fl, st.m0, line.n - 2, 14.0f, 16.0f);
  smooth(line.zi, st.m0, line.n - 2, 14.0f, 16.0f);
  smooth(line.v, st.m0, line.n - 2, 14.0f, 16.0f);
  emitted_current(line);
  record_level(line, s);
  return true;
}

// Sample j (2 .. nsamp) of the five snapshot arrays; the cut-off nodes
// below i0 are left as they are.
void record_snapshot(Line& line, std::int64_t j) {
  load_values_to_node_n(line);
  const std::int64_t base = (j - 1) * line.n;
  for (std::int64_t i = run_state().i0; i <= line.n; ++i) {
    line.pzi(base + i) = line.zi(i);
    line.pv(base + i) = line.v(i);
    line.pgl(base + i) = line.gl(i);
    line.pfl(base + i) = line.fl(i);
    line.pem(base + i) = line.em(i);
  }
}

// Samples per block: nsamp - 1 blocks of one sample up to 10 samples, else
// ten blocks of p samples with the rest in the last.
int32_t samples_in_block(int32_t nsamp, int block) {
  if (nsamp <= kBlocks) return 1;
  int32_t p = (nsamp + 5) / 10;
  if (nsamp <= 9 * p) --p;
  return block < kBlocks ? p : nsamp - 1 - 9 * p;
}

void run(Line& line) {
  const int blocks = line.nsamp <= kBlocks ? line.nsamp - 1 : kBlocks;
  std::int64_t level = 1;
  std::int64_t sample = 1;
  for (int block = 1; block <= blocks; ++block) {
    const int32_t count = samples_in_block(line.nsamp, block);
    for (int32_t j = 0; j < count; ++j) {
      for (int32_t step = 0; step < line.nsub; ++step) {
        if (!time_step(line, ++level)) return;
      }
      record_snapshot(line, ++sample);
    }
    if (block < kBlocks) {
      tivlo::idl_write(" ZUNDA Simulation is" + ftn::I(10 * block, 3) + "% Complete", 0);
    } else {
      tivlo::idl_write(" ZUNDA Simulation is completed", 0);
    }
  }
}

}  // namespace
}  // namespace zunda

TIVLO_API void zunda_(const int32_t* nnode, const float* tcell, const int32_t* nsamp,
                      const float* dt, const int32_t* nsub, const int32_t* ndrive, float* vdrive,
                      float* tdrive, const float* gsrc, float* z, float* alpha, float* zhalf,
                      float* zf, float* qem, float* zfhalf, const int32_t* nload, float* pload,
                      float* tload, int32_t* ltype, int32_t* iemit, float* pzi, float* pv,
                      float* pfl, float* pem, float* hist, float* gl, float* zi, float* v,
                      float* fl, float* em, float* zih, float* vh, float* flh, float* emh,
                      float* zd, float* zs, float* zdh, float* zsh, float* alh, float* qeh,
                      float* cn, float* cp, float* cnh, float* cph, float* pgl) {
  using namespace zunda;
  // Only a failed allocation of a message line can throw here; the run
  // stops where it was.
  tivlo::no_throw(nullptr, [&] {
    const int32_t n = *nnode;
    const int32_t type = *ltype < 0 ? -1 - *ltype : *ltype;
    const bool erosion = *iemit < 0;
    // Widened first: -iemit of the most negative integer does not fit.
    const std::int64_t first_emitter =
        erosion ? std::max<std::int64_t>(-std::int64_t{*iemit}, 3) : std::int64_t{*iemit};
    const int32_t emitter = static_cast<int32_t>(std::min<std::int64_t>(first_emitter, INT32_MAX));
    if (!counts_are_sound(n, *nsamp, *nsub, *ndrive, *nload, type, emitter, erosion)) return;

    Line line;
    line.n = n;
    line.tcell = *tcell;
    line.nsamp = *nsamp;
    line.dt = *dt;
    line.nsub = *nsub;
    line.ndrive = *ndrive;
    line.gsrc = *gsrc;
    line.nload = *nload;
    line.ltype = type;
    line.iemit = emitter;
    line.levels = (std::int64_t{line.nsamp} - 1) * line.nsub + 1;

    const auto un = static_cast<std::size_t>(n);
    const auto uh = un - 1;
    const auto usnap = un * static_cast<std::size_t>(line.nsamp);
    const auto uhist =
        static_cast<std::size_t>(line.levels) * (type == kLoadPlasma ? std::size_t{6} : 4);
    const bool table = type >= kLoadTableFirst && type <= kLoadTableLast;
    const std::size_t upload =
        table ? static_cast<std::size_t>(line.nload) : (type == kLoadPlasma ? 5 : 1);
    const std::size_t utload = table ? static_cast<std::size_t>(line.nload) : 0;

    line.vdrive = Nodes(vdrive, static_cast<std::size_t>(line.ndrive));
    line.tdrive = Nodes(tdrive, static_cast<std::size_t>(line.ndrive));
    line.z = Nodes(z, un);
    line.alpha = Nodes(alpha, un);
    line.zhalf = Nodes(zhalf, uh);
    line.zf = Nodes(zf, un);
    line.qem = Nodes(qem, un);
    line.zfhalf = Nodes(zfhalf, uh);
    line.pload = Nodes(pload, upload);
    line.tload = Nodes(tload, utload);
    line.pzi = Nodes(pzi, usnap);
    line.pv = Nodes(pv, usnap);
    line.pfl = Nodes(pfl, usnap);
    line.pem = Nodes(pem, usnap);
    line.hist = Nodes(hist, uhist);
    line.gl = Nodes(gl, un);
    line.zi = Nodes(zi, un);
    line.v = Nodes(v, un);
    line.fl = Nodes(fl, un);
    line.em = Nodes(em, un);
    line.zih = Nodes(zih, uh);
    line.vh = Nodes(vh, uh);
    line.flh = Nodes(flh, uh);
    line.emh = Nodes(emh, uh);
    line.zd = Nodes(zd, un);
    line.zs = Nodes(zs, un);
    line.zdh = Nodes(zdh, uh);
    line.zsh = Nodes(zsh, uh);
    line.alh = Nodes(alh, uh);
    line.qeh = Nodes(qeh, uh);
    line.cn = Nodes(cn, un);
    line.cp = Nodes(cp, un);
    line.cnh = Nodes(cnh, uh);
    line.cph = Nodes(cph, uh);
    line.pgl = Nodes(pgl, usnap);

    // Loss lengths and step constants.  pv(1) carries the flow-loss field
    // scale in; the snapshots overwrite it below.
    auto& ll = losslength().l;
    ll[0] = ll[1] = 5.0f * line.tcell;
    ll[2] = std::max(std::exp(-line.dt * 0.693147f * 0.2f), 0.95f);
    ll[3] = 0.9f * line.pv(1);
    line.step.r = line.dt / line.tcell;
    line.step.omr = 1.0f - line.step.r;
    line.step.r2 = 2.0f * line.step.r;
    line.step.rhalf = line.step.r / 2.0f;
    line.step.dth = line.dt / 2.0f;

    if (erosion) *iemit = emitter;
    // Feed and load values zero, i0 = 1, m0 = 2, both brackets 2.
    run_state() = RunState{};
    run_state().erosion = erosion ? kErosionArmed : kErosionOff;
    tivlo::idl_write(
        "Qemit ration is " + ftn::F(ll[2], 9, 6) + ftn::F(line.dt, 9, 6) + ftn::I(line.iemit, 5),
        0);
    *ltype = type;
    set_up_line(line);
    zunda::run(line);
  });
}

namespace {

constexpr tivlo::typed::SlotMap kZunda[] = {
    {tivlo::Entry::zunda_sl, 45, tivlo::typed::worker<&zunda_>(), tivlo::typed::Flow::In}};
static_assert(tivlo::typed::well_formed(kZunda));

}  // namespace

// The 45 variables go to zunda unchanged.
IDL_ENTRY(zunda_sl) {
  tivlo::typed::run_entry(kZunda, tivlo::Entry::zunda_sl, argc, argv);
}
