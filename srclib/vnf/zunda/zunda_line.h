// ZUNDA transmission-line simulation: what the run's pieces share.
//
// zunda.cpp owns the run (setup, schedule, line update, histories and
// snapshots), zunda_ends.cpp the two ends of the line (feed point and load),
// zunda_local.cpp the local routines ie, currents, finterpol and invers.  The
// process-wide blocks (the loss lengths and the run state) live in
// zunda_state.cpp; every run rebuilds them.
//
// All line arithmetic is single precision: the caller's arrays are 4-byte
// reals and every intermediate stays a float, so repeated runs and other
// builds agree bit for bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zunda {

// A caller's real array seen with the 1-based node numbers of the line
// equations: x(1) is the first element.
class Nodes {
 public:
  Nodes() = default;
  Nodes(float* data, std::size_t size) : s_(data, size) {}
  float& operator()(std::int64_t i) const { return s_[static_cast<std::size_t>(i - 1)]; }
  float* data() const { return s_.data(); }

 private:
  std::span<float> s_;
};

// Loss lengths of the flow and emission rates: L1, L2, the per-step decay of
// the emission state (L3) and the field scale of the flow loss (L4).  Shared
// by the run and currents; set at the start of every run.
struct LossLength {
  std::array<float, 4> l{};  // l[0] = L1 .. l[3] = L4
};
LossLength& losslength();

// Erosion states of the line.
enum Erosion : int32_t {
  kErosionOff = 0,
  kErosionArmed = 1,      // waiting for v(iemit) to rise
  kErosionTriggered = 2,  // risen; waiting for v(iemit-1) to reverse
  kErosionJustCut = -2,   // cut in this step; the feed is held once
  kErosionCut = -1,       // cut: the feed point is an open end
};

// Load types after a negative value t has been replaced by -1 - t.
enum LoadType : int32_t {
  kLoadResistor = 0,
  kLoadTableFirst = 1,  // 1, 2 and 3: resistance from the load table
  kLoadTableLast = 3,
  kLoadPlasma = 4,
  kLoadDiode = 5,
};

// Run state of one call; rebuilt at the start of every run.
struct RunState {
  int32_t i0 = 1;  // first active node (the feed point)
  int32_t m0 = 2;  // first node of the full-step update
  int32_t erosion = kErosionOff;
  int32_t drive_bracket = 2;
  int32_t load_bracket = 2;
  // Feed point: feed section (vg, wg) and the feed side of node i0 (vs, ws).
  float vg = 0, wg = 0, vs = 0, ws = 0;
  // Load end: line side of node n-1 (vn, wn) and the load itself (vl, wl).
  float vn = 0, wn = 0, vl = 0, wl = 0;
  // Resistive loads: R, z(n)/(R + z(n)) and R/(R + z(n)).
  float res = 0, zr = 0, rr = 0;
  // Plasma load: L0, L, Lmax, dL/dt, K and the step factors c1, c2.
  float l0 = 0, ind = 0, lmax = 0, dind = 0, kq = 0, c1 = 0, c2 = 0;
  // Diode: perveance x z(n).
  float perv = 0;
  // Feed coefficients k1..k6 and load coefficients k7..k9; k[0] unused.
  std::array<float, 10> k{};
};
RunState& run_state();

// Step constants of the Lax-Wendroff update, r = dt/tcell.
struct StepConstants {
  float r = 0;      // r
  float omr = 0;    // 1 - r
  float r2 = 0;     // 2r
  float rhalf = 0;  // r/2
  float dth = 0;    // dt/2
};

// The 45 arguments of one run, with the scalars read once and every array
// in 1-based form.
struct Line {
  int32_t n = 0;
  float tcell = 0;
  int32_t nsamp = 0;
  float dt = 0;
  int32_t nsub = 0;
  int32_t ndrive = 0;
  Nodes vdrive, tdrive;
  float gsrc = 0;
  Nodes z, alpha, zhalf, zf, qem, zfhalf;
  int32_t nload = 0;
  Nodes pload, tload;
  int32_t ltype = 0;  // after the negative-value replacement
  int32_t iemit = 0;  // after the erosion replacement
  Nodes pzi, pv, pfl, pem, hist, gl;
  Nodes zi, v, fl, em, zih, vh, flh, emh;
  Nodes zd, zs, zdh, zsh, alh, qeh, cn, cp, cnh, cph;
  Nodes pgl;
  std::int64_t levels = 0;  // N = (nsamp - 1) x nsub + 1
  StepConstants step;
};

// Three-point smoothing of x(from..to), each point from the values before
// the pass: x(i) = (x(i-1) + centre x(i) + x(i+1)) / divisor.
inline void smooth(const Nodes& x, std::int64_t from, std::int64_t to, float centre,
                   float divisor) {
  if (from > to) return;
  float before = x(from - 1);
  for (std::int64_t i = from; i <= to; ++i) {
    const float here = x(i);
    x(i) = (before + centre * here + x(i + 1)) / divisor;
    before = here;
  }
}

// Local routines (zunda_local.cpp).
float ie(float w, float v, float f, float zs);
void currents(float w, float v, float f, float e, float& s1, float& s2, float kp, float kn,
              float& g, float z, float zf, float zs);
float finterpol(float t, int32_t& k, const float* y, const float* x, int32_t m);
int32_t invers(float* a, int32_t lda, int32_t mrow, int32_t m, float* b, float* x);

// Ends of the line (zunda_ends.cpp).
void setup_load(Line& line);
void setup_feed_coefficients(const Line& line, int32_t i0);
void erode(Line& line);
// Feed point and load end of level s at time t; false ends the run (the
// message has gone out).
bool feed_point(Line& line, std::int64_t level, float t);
bool load_end(Line& line, std::int64_t level, float t);
// Node n takes the load values before a snapshot.
void load_values_to_node_n(Line& line);

// Message pieces.  ES form: one digit before the point, as ESw.d writes it.
std::string es(double value, int w, int d);
// " ... at time step" level (I5) " and time" time (ES12.5), code 0.
void stop_line(const char* what, std::int64_t level, float t);

}  // namespace zunda
