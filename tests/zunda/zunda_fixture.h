// A small ZUNDA line for the tests: every argument of zunda_ as a vector,
// sized from the counts, with a uniform line driven by a constant voltage
// into a resistor.  Tests change the fields they care about, then run().
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "zunda.h"

struct ZundaLine {
  int32_t n = 12;
  float tcell = 1.0f;
  int32_t nsamp = 5;
  float dt = 0.5f;
  int32_t nsub = 4;
  std::vector<float> vdrive{1.0f, 1.0f};
  std::vector<float> tdrive{0.0f, 1000.0f};
  float gsrc = 1.0f;
  float z0 = 1.0f;    // node impedance
  float zf0 = 1.0f;   // flow impedance
  float qem0 = 0.0f;  // emission coefficient
  int32_t nload = 2;
  std::vector<float> pload{3.0f, 3.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> tload{0.0f, 1000.0f};
  int32_t ltype = 0;
  int32_t iemit = 1000;  // no node emits
  float loss_scale = 1.0f;

  std::vector<float> z, alpha, zhalf, zf, qem, zfhalf;
  std::vector<float> pzi, pv, pfl, pem, hist, gl, pgl;
  std::vector<float> zi, v, fl, em, zd, zs;
  std::vector<float> zih, vh, flh, emh, zdh, zsh, alh, qeh;
  std::vector<float> cn, cp, cnh, cph;

  int64_t levels() const { return (int64_t{nsamp} - 1) * nsub + 1; }

  // Sizes every array from the counts and fills the line's data; arrays a
  // test has already filled with the right size are kept.
  void prepare() {
    const auto un = static_cast<size_t>(n);
    const auto uh = un - 1;
    const auto us = un * static_cast<size_t>(nsamp);
    auto fill = [](std::vector<float>& a, size_t size, float value) {
      if (a.size() != size) a.assign(size, value);
    };
    fill(z, un, z0);
    fill(alpha, un, 0.0f);
    fill(zhalf, uh, z0);
    fill(zf, un, zf0);
    fill(qem, un, qem0);
    fill(zfhalf, uh, zf0);
    for (auto* a : {&pzi, &pv, &pfl, &pem, &pgl}) fill(*a, us, 0.0f);
    if (!pv.empty()) pv[0] = loss_scale;
    fill(hist, static_cast<size_t>(std::max<int64_t>(levels(), 0)) * 6, 0.0f);
    fill(gl, un, 0.0f);
    for (auto* a : {&zi, &v, &fl, &em, &zd, &zs, &cn, &cp}) fill(*a, un, 0.0f);
    for (auto* a : {&zih, &vh, &flh, &emh, &zdh, &zsh, &alh, &qeh, &cnh, &cph}) fill(*a, uh, 0.0f);
  }

  void run() {
    prepare();
    const int32_t ndrive = static_cast<int32_t>(vdrive.size());
    zunda_(&n, &tcell, &nsamp, &dt, &nsub, &ndrive, vdrive.data(), tdrive.data(), &gsrc, z.data(),
           alpha.data(), zhalf.data(), zf.data(), qem.data(), zfhalf.data(), &nload, pload.data(),
           tload.data(), &ltype, &iemit, pzi.data(), pv.data(), pfl.data(), pem.data(), hist.data(),
           gl.data(), zi.data(), v.data(), fl.data(), em.data(), zih.data(), vh.data(), flh.data(),
           emh.data(), zd.data(), zs.data(), zdh.data(), zsh.data(), alh.data(), qeh.data(),
           cn.data(), cp.data(), cnh.data(), cph.data(), pgl.data());
  }

  // Every output and work array, for bitwise comparison of two runs.
  std::vector<uint32_t> all_bits() const {
    std::vector<uint32_t> out;
    for (const auto* a : {&pzi, &pv,  &pfl, &pem, &pgl, &hist, &gl, &zi,  &v,   &fl,
                          &em,  &zih, &vh,  &flh, &emh, &cn,   &cp, &cnh, &cph, &pload}) {
      const size_t at = out.size();
      out.resize(at + a->size());
      if (!a->empty()) std::memcpy(out.data() + at, a->data(), a->size() * sizeof(float));
    }
    return out;
  }

  // History block b (0 load voltage, 1 load current, 2 v(1), 3 node-1
  // current, 4 and 5 the plasma inductance's rate and value) at level s.
  float h(int block, int64_t s) const {
    return hist[static_cast<size_t>(block * levels() + s - 1)];
  }
  // Snapshot of array a: sample j, node i.
  float snap(const std::vector<float>& a, int64_t j, int64_t i) const {
    return a[static_cast<size_t>((j - 1) * n + i - 1)];
  }
};
