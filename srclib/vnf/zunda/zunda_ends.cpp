// The two ends of the ZUNDA line.  At the feed point (node i0) the drive
// voltage enters through a short feed section and node i0 comes from a 6 x 6
// system, or an 8 x 8 one while the node carries flow current; after erosion
// the feed point is an open end.  At node n-1 the line meets the load
// (node n): the load model gives the load's V and W, and node n-1 comes from
// an 8 x 8 system with an acceptance test, or from a plain characteristic
// update.  Every system goes through invers with leading dimension 8.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/fio/format.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/zunda/zunda_line.h"

namespace zunda {
namespace {

constexpr float kTiny = 0.0009f;
constexpr const char* kZeroDeterminant = " Zero determinant, source boundary at time step";
constexpr const char* kNoConvergence = " Iteration does not converge at time step";
constexpr int kDiodeRounds = 30;

// A system of up to 8 equations, stored by columns as invers expects;
// entries not set stay 0.
struct System {
  static constexpr int32_t kLd = 8;
  std::array<float, kLd * kLd> a{};
  std::array<float, kLd> b{};
  std::array<float, kLd> x{};

  float& at(int32_t i, int32_t j) { return a[static_cast<std::size_t>((j - 1) * kLd + (i - 1))]; }
  float& rhs(int32_t i) { return b[static_cast<std::size_t>(i - 1)]; }
  float sol(int32_t i) const { return x[static_cast<std::size_t>(i - 1)]; }
  bool solve(int32_t m) { return invers(a.data(), kLd, kLd, m, b.data(), x.data()) == 0; }
};

// Rows 6 to 8 of both 8 x 8 end systems: one relation between current,
// voltage and flow written for the node's values (columns 1, 2, 3 and 7)
// and again for the section's (columns 4, 5, 6 and 8), with one right-hand
// side; then the flow carried on from the half step.
void set_flow_rows(System& sys, const std::array<float, 4>& relation, float rhs, float flow) {
  constexpr int32_t kColumns[2][4] = {{1, 2, 3, 7}, {4, 5, 6, 8}};
  for (int32_t r = 0; r < 2; ++r) {
    for (std::size_t c = 0; c < 4; ++c) sys.at(6 + r, kColumns[r][c]) = relation[c];
    sys.rhs(6 + r) = rhs;
  }
  sys.at(8, 3) = 1.0f;
  sys.rhs(8) = flow;
}

// The resistive split of a travelling wave S between load V and W.
void resistive_split(RunState& st, float res, float zn) {
  st.zr = zn / (res + zn);
  st.rr = res / (res + zn);
}

// Open end after erosion: node i0 has no voltage, and the feed side follows
// node m0.  The ends of the remaining line are smoothed harder than the rest.
void open_end(Line& line) {
  RunState& st = run_state();
  const StepConstants& k = line.step;
  const int32_t i0 = st.i0;
  const int32_t m0 = st.m0;
  line.v(i0) = 0.0f;
  line.zi(i0) = (st.ws - st.vs) * k.r + line.zi(i0) * k.omr;
  line.fl(i0) = line.flh(i0);
  st.ws = line.zi(m0);
  st.vs = line.v(m0);
  smooth(line.zi, m0, line.n - 3, 8.0f, 10.0f);
  smooth(line.fl, m0, line.n - 3, 8.0f, 10.0f);
  smooth(line.v, m0, line.n - 3, 8.0f, 10.0f);
}

}  // namespace

void setup_feed_coefficients(const Line& line, int32_t i0) {
  auto& k = run_state().k;
  const float g = line.gsrc;
  k[1] = g * line.z(i0);
  k[2] = k[1] * line.zf(i0);
  k[3] = line.z(i0) * line.z(i0) * line.zs(i0);
  k[4] = g * line.zd(i0);
  k[5] = k[4] * k[4];
  k[6] = g * g / line.z(i0);
}

void setup_load(Line& line) {
  RunState& st = run_state();
  const int32_t n = line.n;
  const float zn = line.z(n);
  st.k[7] = line.zf(n - 1) * line.zf(n - 1);
  st.k[8] = line.zd(n - 1) / line.z(n - 1);
  st.k[9] = line.zf(n - 1) / line.z(n - 1);

  switch (line.ltype) {
    case kLoadResistor:
      st.res = line.pload(1);
      resistive_split(st, st.res, zn);
      break;
    case kLoadPlasma: {
      const float p1 = line.pload(1), p2 = line.pload(2), p3 = line.pload(3);
      const float p4 = line.pload(4), p5 = line.pload(5);
      tivlo::idl_write(" Plasma load parameters:" + es(p1, 20, 6) + es(p2, 20, 6), 0);
      tivlo::idl_write(es(p3, 20, 6) + es(p4, 20, 6) + es(p5, 20, 6), 0);
      st.l0 = 2.0f * p2;
      st.ind = st.l0 * std::log(p5 / p3);
      st.kq = std::sqrt(p1 * 100000.0f) * p5 * zn / st.l0;
      st.lmax = st.l0 * std::log(100.0f / p4) + st.ind;
      st.dind = 0.0f;
      st.c1 = line.step.dth * zn;
      st.c2 = line.dt / st.l0;
      line.pload(1) = st.l0;
      line.pload(2) = st.ind;
      line.pload(3) = st.kq;
      break;
    }
    case kLoadDiode:
      st.perv = line.pload(1) * zn;
      break;
    default:
      break;
  }
}

void erode(Line& line) {
  RunState& st = run_state();
  const int32_t j = line.iemit;
  st.erosion = kErosionJustCut;
  st.i0 = j - 1;
  st.m0 = j;
  st.vg = line.v(st.i0);
  st.wg = line.zi(st.i0);
  st.vs = line.v(j);
  st.ws = line.zi(j);
  setup_feed_coefficients(line, st.i0);
}

bool feed_point(Line& line, std::int64_t level, float t) {
  RunState& st = run_state();
  if (st.erosion == kErosionJustCut) {
    st.erosion = kErosionCut;
    return true;
  }
  if (st.erosion == kErosionCut) {
    open_end(line);
    return true;
  }

  const StepConstants& k = line.step;
  const auto& kc = st.k;
  const int32_t i0 = st.i0;
  // Half-step values of the feed section, from the previous step.
  const float h1 = ((st.vg - st.vs) * k.r + st.wg + st.ws) / 2.0f;
  const float h2 = ((st.wg - st.ws) * k.r + st.vg + st.vs) / 2.0f;

  const float s =
      2.0f * finterpol(t, st.drive_bracket, line.vdrive.data(), line.tdrive.data(), line.ndrive);
  const float dsum = (st.vs - st.ws) * k.r + (st.vg - st.wg) * k.omr;
  st.wg = (s - dsum) / 2.0f;
  st.vg = (dsum + s) / 2.0f;

  const float a = line.zi(i0);
  const float b = line.v(i0);
  const float c = line.fl(i0);
  float d = line.em(i0);
  const float zsi = line.zs(i0);
  const float zfi = line.zf(i0);
  System sys;

  if (std::fabs(a) <= kTiny || c <= 0.0f || line.flh(i0) <= 0.0f) {
    // No flow at the feed: V, W and the feed section alone.
    sys.at(1, 1) = 1.0f;
    sys.at(1, 4) = -k.r2;
    sys.rhs(1) = a - k.r2 * line.vh(i0);
    sys.at(2, 2) = 1.0f;
    sys.at(2, 3) = -k.r2;
    sys.rhs(2) = b - k.r2 * line.zih(i0);
    sys.at(3, 4) = k.r2;
    sys.at(3, 5) = 1.0f;
    sys.rhs(3) = k.r2 * h2 + st.ws;
    sys.at(4, 2) = 1.0f;
    sys.at(4, 6) = k.r2;
    sys.rhs(4) = k.r2 * h1 + st.vs;
    sys.at(5, 1) = line.gsrc;
    sys.at(5, 5) = -line.z(i0);
    sys.at(6, 3) = line.gsrc;
    sys.at(6, 6) = -line.z(i0);
    if (!sys.solve(6)) {
      stop_line(kZeroDeterminant, level, t);
      return false;
    }
    line.zi(i0) = sys.sol(1);
    line.v(i0) = st.vs = sys.sol(2);
    line.fl(i0) = 0.0f;
    st.ws = sys.sol(5);
    return true;
  }

  float s1 = 0.0f, s2 = 0.0f;
  if (line.iemit != 0) {
    d = ie(a, b, c, zsi);
    currents(a, b, c, d, s1, s2, line.cp(i0), line.cn(i0), line.gl(i0), line.z(i0), zfi, zsi);
  }
  const float e1 = a - zsi * d;
  const float e2 = b - c * zsi;
  sys.at(1, 1) = 1.0f;
  sys.at(1, 5) = -k.r2;
  sys.rhs(1) = a - k.r2 * line.vh(i0);
  sys.at(2, 2) = 1.0f;
  sys.at(2, 4) = -k.r2;
  sys.rhs(2) = b - k.r2 * line.zih(i0) - (s2 * line.zd(i0) + s1 * zfi) * line.dt;
  sys.at(3, 3) = e1;
  sys.at(3, 4) = k.r2 * d;
  sys.at(3, 5) = -k.r2 * c;
  sys.at(3, 6) = -k.r2 * e2;
  sys.rhs(3) = sys.at(3, 6) * line.flh(i0) + sys.at(3, 5) * line.vh(i0) +
               sys.at(3, 4) * line.zih(i0) + ((s2 - s1) * line.dt + c) * e1;
  sys.at(4, 5) = k.r2;
  sys.at(4, 7) = 1.0f;
  sys.rhs(4) = k.r2 * h2 + st.ws;
  sys.at(5, 2) = 1.0f;
  sys.at(5, 8) = k.r2;
  sys.rhs(5) = k.r2 * h1 + st.vs;
  const float a61 = kc[1] * (zfi * st.ws - line.gsrc * a);
  const float a62 = -kc[5] * c;
  const float a63 = -kc[5] * e2;
  const float a67 = kc[2] * a - kc[3] * st.ws;
  const float q = st.ws * st.ws - (e2 + b) * c * kc[6];
  const float tcorr =
      q <= 0.0f ? a61 / 2.0f * (a - zfi * st.ws / line.gsrc)
                : a61 / 2.0f * (a - (zfi * st.ws + std::sqrt(q) * line.zd(i0)) / line.gsrc);
  const float b6 = st.ws * a67 + c * a63 + b * a62 + a * a61 - tcorr;
  set_flow_rows(sys, {a61, a62, a63, a67}, b6, 2.0f * line.flh(i0) - c);
  if (!sys.solve(8)) {
    stop_line(kZeroDeterminant, level, t);
    return false;
  }
  line.zi(i0) = sys.sol(1);
  line.v(i0) = st.vs = sys.sol(2);
  line.fl(i0) = sys.sol(3);
  st.ws = sys.sol(7);
  return true;
}

bool load_end(Line& line, std::int64_t level, float t) {
  RunState& st = run_state();
  const StepConstants& k = line.step;
  const auto& kc = st.k;
  const int32_t n = line.n;
  const int32_t n1 = n - 1;
  const int32_t n2 = n - 2;
  const float dt = line.dt;
  // Half-step values at the load, from the previous step.
  const float j1 = ((st.vn - st.vl) * k.r + st.wn + st.wl) / 2.0f;
  const float j2 = ((st.wn - st.wl) * k.r + st.vn + st.vl) / 2.0f;

  const float a = line.zi(n1);
  const float b = line.v(n1);
  const float c = line.fl(n1);
  float d = line.em(n1);
  const float s = (st.wn + st.vn) * k.r + (st.wl + st.vl) * k.omr;
  const float dsum = (st.vl - st.wl) * k.r + (st.vn - st.wn) * k.omr;

  switch (line.ltype) {
    case kLoadResistor:
    case kLoadTableFirst:
    case 2:
    case kLoadTableLast:
      if (line.ltype != kLoadResistor) {
        st.res = finterpol(t, st.load_bracket, line.pload.data(), line.tload.data(), line.nload);
        resistive_split(st, st.res, line.z(n));
      }
      st.wl = st.zr * s;
      st.vl = st.rr * s;
      break;
    case kLoadDiode:
      if (std::fabs(s) >= kTiny) {
        // Space-charge-limited current W = P |V|^0.5 V, with V = S - W: a
        // fixed-point iteration from the last step's W.
        float y = st.wl;
        bool converged = false;
        for (int round = 0; round < kDiodeRounds; ++round) {
          const float g = std::sqrt(std::fabs(s - y)) * st.perv;
          const float next = g * (s + y / 2.0f) / (1.5f * g + 1.0f);
          const bool close = std::fabs(next - y) < kTiny;
          y = next;
          if (close) {
            converged = true;
            break;
          }
        }
        if (!converged) {
          stop_line(kNoConvergence, level, t);
          return false;
        }
        st.wl = y;
      } else {
        st.wl = s * std::sqrt(std::fabs(s)) * st.perv;
      }
      st.vl = s - st.wl;
      break;
    case kLoadPlasma:
      if (st.ind >= st.lmax) {
        st.dind = 0.0f;
        st.wl = ((s + st.vl) * st.c1 + st.wl * st.ind) / (st.ind + st.c1);
      } else {
        const float e = std::exp(st.ind / st.l0);
        const float grow = e * st.wl / st.kq;
        st.dind = st.dind + st.c2 * (grow * grow + st.dind * st.dind);
        st.wl = ((st.ind - st.dind * dt) * st.wl + (s + st.vl) * st.c1) / (st.c1 + st.ind);
        st.ind = st.ind + st.dind * dt;
      }
      st.vl = s - st.wl;
      break;
    default:
      // An unknown load takes nothing: VL and WL stay 0.
      break;
  }

  if (a <= kTiny) {
    const float sp = (line.zi(n2) + line.v(n2)) * k.r + (a + b) * k.omr;
    line.zi(n1) = (sp - dsum) / 2.0f;
    line.v(n1) = (sp + dsum) / 2.0f;
    line.fl(n1) = 2.0f * line.flh(n2) - c;
    st.wn = line.v(n1) - dsum;
    st.vn = line.v(n1);
    return true;
  }

  const float zs1 = line.zs(n1);
  const float zf1 = line.zf(n1);
  const float zd1 = line.zd(n1);
  float s1 = 0.0f, s2 = 0.0f, e1 = a, e2 = b;
  if (n1 >= line.iemit) {
    d = ie(a, b, c, zs1);
    currents(a, b, c, d, s1, s2, line.cp(n1), line.cn(n1), line.gl(n1), line.z(n1), zf1, zs1);
    e1 = a - d * zs1;
    e2 = b - c * zs1;
  }
  System sys;
  sys.at(1, 1) = 1.0f;
  sys.at(1, 5) = k.r2;
  sys.rhs(1) = a + k.r2 * line.vh(n2);
  sys.at(2, 2) = 1.0f;
  sys.at(2, 4) = k.r2;
  sys.rhs(2) = b + k.r2 * line.zih(n2) - (zd1 * s2 + zf1 * s1) * dt;
  sys.at(3, 3) = e1;
  sys.at(3, 4) = -k.r2 * d;
  sys.at(3, 5) = k.r2 * c;
  sys.at(3, 6) = k.r2 * e2;
  sys.rhs(3) = sys.at(3, 6) * line.flh(n2) + sys.at(3, 5) * line.vh(n2) +
               sys.at(3, 4) * line.zih(n2) + ((s2 - s1) * dt + c) * e1;
  sys.at(4, 5) = -k.r2;
  sys.at(4, 7) = 1.0f;
  sys.rhs(4) = st.wn - k.r2 * j2;
  sys.at(5, 2) = 1.0f;
  sys.at(5, 8) = -k.r2;
  sys.rhs(5) = st.vn - k.r2 * j1;
  const float a61 = line.z(n1) * a - zd1 * st.wn;
  const float a62 = -kc[7] * c;
  const float a63 = -kc[7] * e2;
  const float a67 = -(st.wn * zs1 + zd1 * a);
  const float e2p = b - c * zs1;
  const float q = c * (e2p + b) * line.z(n1) + st.wn * st.wn;
  const float ucorr = q <= 0.0f ? a61 / 2.0f * (kc[8] * st.wn + a)
                                : a61 / 2.0f * (std::sqrt(q) * kc[9] + kc[8] * st.wn + a);
  const float c6 = st.wn * a67 + c * a63 + b * a62 + ucorr;
  set_flow_rows(sys, {a61, a62, a63, a67}, c6, 2.0f * line.flh(n2) - c);
  if (!sys.solve(8)) {
    stop_line(kZeroDeterminant, level, t);
    return false;
  }

  const float mz = (a + sys.sol(1)) / 2.0f;
  const float mv = (b + sys.sol(2)) / 2.0f;
  if (mv * (mv + 1.8f) <= mz * mz) {
    line.zi(n1) = sys.sol(1);
    line.v(n1) = st.vn = sys.sol(2);
    line.fl(n1) = sys.sol(3);
    st.wn = sys.sol(7);
  } else {
    // The solution fails the acceptance test: fall back to the plain
    // characteristic update, splitting its sum between W and V.
    const float u = (line.zi(n2) + line.v(n2)) * k.r + (a + b) * k.omr;
    const float y = u * (u + 1.8f) / (2.0f * u + 1.8f);
    line.zi(n1) = y;
    line.v(n1) = st.vn = u - y;
    line.fl(n1) = line.v(n1) / zf1;
    st.wn = line.v(n1) - dsum;
  }
  return true;
}

void load_values_to_node_n(Line& line) {
  const RunState& st = run_state();
  const int32_t n = line.n;
  line.zi(n) = st.wl;
  line.v(n) = st.vl;
  line.fl(n) = 0.0f;
  line.em(n) = 0.0f;
}

std::string es(double value, int w, int d) {
  if (std::isnan(value) || std::isinf(value)) return ftn::E(value, w, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", d, value);
  std::string body = buf;
  // C writes at least two exponent digits, as ES does up to 99; beyond
  // that ES drops the E and keeps the sign and three digits.
  const auto epos = body.find('E');
  if (epos != std::string::npos && body.size() - epos == 5) body.erase(epos, 1);
  if (static_cast<int>(body.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

void stop_line(const char* what, std::int64_t level, float t) {
  tivlo::idl_write(std::string(what) + ftn::I(level, 5) + " and time" + es(t, 12, 5), 0);
}

}  // namespace zunda
