// One step of the Runge-Kutta-Fehlberg 4(5) pair for an autonomous equation
// de/dt = f(e), in stage order (Fehlberg's tableau, as in the RKF45 code of
// Shampine and Watts):
//
//   c     a
//   0
//   1/4   1/4
//   3/8   3/32       9/32
//   12/13 1932/2197  -7200/2197  7296/2197
//   1     439/216    -8          3680/513    -845/4104
//   1/2   -8/27      2           -3544/2565  1859/4104   -11/40
//
//   fifth order  16/135  0  6656/12825  28561/56430  -9/50  2/55
//   (= 902880, 0, 3953664, 3855735, -1371249, 277020 over 7618050)
//
// error_sum x |h| / 752400 is |y4 - y5|, the local error of the fourth-order
// companion (weights 25/216, 0, 1408/2565, 2197/4104, -1/5, 0).
#pragma once

namespace tivlo::stopping {

template <typename T>
struct FehlbergStep {
  T increment;  // fifth-order change of e over the step
  T error_sum;  // -2090 f0 + 22528 f2 + 21970 f3 - 15048 f4 - 27360 f5
};

// f0 = f(e) is supplied by the caller, who usually has it from the last step.
template <typename T, typename F>
FehlbergStep<T> fehlberg_step(const F& f, T e, T h, T f0) {
  const T f1 = f(e + h / T(4) * f0);
  const T f2 = f(e + h * T(3) / T(32) * (f0 + T(3) * f1));
  const T f3 = f(e + h / T(2197) * (T(1932) * f0 - T(7200) * f1 + T(7296) * f2));
  const T f4 = f(e + h / T(4104) * (T(8341) * f0 - T(32832) * f1 + T(29440) * f2 - T(845) * f3));
  const T f5 =
      f(e + h / T(20520) *
                (T(-6080) * f0 + T(41040) * f1 - T(28352) * f2 + T(9295) * f3 - T(5643) * f4));
  FehlbergStep<T> step;
  step.increment =
      h / T(7618050) *
      (T(902880) * f0 + T(3953664) * f2 + T(3855735) * f3 - T(1371249) * f4 + T(277020) * f5);
  step.error_sum = T(-2090) * f0 + T(22528) * f2 + T(21970) * f3 - T(15048) * f4 - T(27360) * f5;
  return step;
}

}  // namespace tivlo::stopping
