// The IDL entry point zunda_sl: its argument count and the hand-over of the
// 45 argument addresses to zunda.
#include <gtest/gtest.h>

#include <vector>

#include "idl_recorder.h"
#include "zunda_fixture.h"

namespace {

// The 45 argument addresses in zunda's order, as IDL passes them.
std::vector<void*> idl_arguments(ZundaLine& l, int32_t& ndrive) {
  // ndrive is not part of ZundaLine, so it lives in the caller and must outlast the call; the
  // vectors must not be resized before zunda_sl_, or their data() pointers dangle.
  ndrive = static_cast<int32_t>(l.vdrive.size());
  return {&l.n,           &l.tcell,        &l.nsamp,        &l.dt,        &l.nsub,
          &ndrive,        l.vdrive.data(), l.tdrive.data(), &l.gsrc,      l.z.data(),
          l.alpha.data(), l.zhalf.data(),  l.zf.data(),     l.qem.data(), l.zfhalf.data(),
          &l.nload,       l.pload.data(),  l.tload.data(),  &l.ltype,     &l.iemit,
          l.pzi.data(),   l.pv.data(),     l.pfl.data(),    l.pem.data(), l.hist.data(),
          l.gl.data(),    l.zi.data(),     l.v.data(),      l.fl.data(),  l.em.data(),
          l.zih.data(),   l.vh.data(),     l.flh.data(),    l.emh.data(), l.zd.data(),
          l.zs.data(),    l.zdh.data(),    l.zsh.data(),    l.alh.data(), l.qeh.data(),
          l.cn.data(),    l.cp.data(),     l.cnh.data(),    l.cph.data(), l.pgl.data()};
}

ZundaLine plasma_line() {
  ZundaLine line;
  line.nsamp = 6;
  line.nsub = 5;
  line.iemit = -4;
  line.zf0 = 0.8f;
  line.qem0 = 0.01f;
  line.ltype = -5;  // type 4
  line.pload = {1.0f, 0.01f, 0.1f, 1.0f, 0.2f};
  return line;
}

// The direct run is the reference; the IDL path must leave bit-identical arrays, since zunda_sl_
// writes through the addresses into through_idl itself.
TEST(ZundaSl, RunsZundaOnTheArgumentsInPlace) {
  ZundaLine direct = plasma_line();
  direct.run();
  idl_recorder::clear();

  ZundaLine through_idl = plasma_line();
  through_idl.prepare();
  int32_t ndrive = 0;
  std::vector<void*> argv = idl_arguments(through_idl, ndrive);
  ASSERT_EQ(argv.size(), 45u);
  zunda_sl_(45, argv.data());
  EXPECT_EQ(through_idl.all_bits(), direct.all_bits());
  // ltype and iemit come back as 4 from -5 and -4, written in place through their addresses.
  EXPECT_EQ(through_idl.ltype, 4);
  EXPECT_EQ(through_idl.iemit, 4);
  // The last line sent is the run's halfway progress message.
  EXPECT_EQ(idl_recorder::texts().back(), " ZUNDA Simulation is 50% Complete");
}

TEST(ZundaSl, WrongCountSendsOneLineAndTouchesNothing) {
  for (int argc : {0, 44, 46}) {
    idl_recorder::clear();
    ZundaLine line = plasma_line();
    line.prepare();
    const std::vector<uint32_t> before = line.all_bits();
    int32_t ndrive = 0;
    std::vector<void*> argv = idl_arguments(line, ndrive);
    // Shrinking drops trailing addresses and growing to 46 appends a null one; the count check
    // must reject either before any address is used.
    argv.resize(static_cast<size_t>(argc));
    zunda_sl_(argc, argv.data());
    ASSERT_EQ(idl_recorder::lines().size(), 1u) << argc;
    EXPECT_EQ(idl_recorder::lines()[0].text, "ZUNDA_SL: Wrong number of parameters.");
    EXPECT_EQ(idl_recorder::lines()[0].action, 0);
    EXPECT_EQ(line.all_bits(), before);
    // ltype still -5 shows zunda never ran.
    EXPECT_EQ(line.ltype, -5);
  }
}

}  // namespace
