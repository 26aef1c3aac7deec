// Local routines of the ZUNDA line: the emitted current ie, the flow and
// emission rates currents, table interpolation finterpol and the small
// dense solver invers used by both ends of the line.  They call nothing but
// the loss-length block, and are exported for by-reference callers too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "srclib/vnf/zunda/zunda_line.h"
#include "tivlo_export.h"
#include "zunda.h"

namespace zunda {
namespace {

// Smallest W or V that the rate formulas divide by.
constexpr float kTiny = 0.0009f;

}  // namespace

float ie(float w, float v, float f, float zs) {
  const float a = f * (2.0f * v - f * zs);
  float d = w * w - a * zs;
  if (d < 0.0f) d = 0.0f;
  float x;
  if (w > kTiny) {
    x = a / (w + std::sqrt(d));
  } else if (w < -kTiny) {
    x = a / (w - std::sqrt(d));
  } else {
    x = a / (2.0f * kTiny);
    if (w < 0.0f) x = -x;
  }
  if (std::fabs(x) > std::fabs(f)) x = std::fabs(v) > kTiny ? f * w / v : f;
  return x;
}

void currents(float w, float v, float f, float e, float& s1, float& s2, float kp, float kn,
              float& g, float z, float zf, float zs) {
  const auto& ll = losslength().l;
  float q;
  if (std::fabs(w) < kTiny) {
    q = std::fabs(v) < kTiny ? (v / kTiny) * (v / kTiny) : 1.0f;
  } else {
    q = std::fabs(v) >= std::fabs(w) ? 1.0f : (v / w) * (v / w);
  }
  const float u = zs * q / (zf + std::sqrt(zf * zf - z * q * zs));
  const float c = 0.9f * (1.0f - z * u / zf) / (1.0f - u);
  const float d = w * w - v * v - c * std::fabs(2.0f * v);
  const float a = (v - zf * f) / z;
  const float b = (w - zf * e) / z;

  if (a > g) {
    s2 = (a - g) / ll[1];
    if (b > 0.0f) s2 = s2 + v * v * kn / b;
    if (g > 0.0f) g = g > 1.0e-12f ? g * ll[2] : 0.0f;
  } else if (a > 0.0f) {
    s2 = 0.0f;
  } else if (v < 0.0f) {
    s2 = std::min((a - v / z) / ll[1], 0.0f);
  } else {
    s2 = std::min(((w * w - v * v - 1.8f * v) * 0.1f / zf / (v + w + 0.9f) + a) / ll[1], 0.0f);
  }

  if (f > 0.0f) {
    s1 = e > 0.0f ? v * v * kp / (e + b) : 0.0f;
    if (d < 0.0f) {
      const float j = d / ll[3];
      s1 = j < -20.0f ? s1 + f / ll[0] : s1 + (1.0f - std::exp(j)) * f / ll[0];
    }
  } else {
    s1 = 0.0f;
  }
}

float finterpol(float t, int32_t& k, const float* y, const float* x, int32_t m) {
  // A table needs two points to bracket anything; the run refuses shorter
  // tables before it starts, so this only guards other callers.
  if (m < 2) return m == 1 ? y[0] : 0.0f;
  k = std::clamp(k, int32_t{2}, m);
  auto X = [x](int32_t i) { return x[static_cast<std::size_t>(i - 1)]; };
  auto Y = [y](int32_t i) { return y[static_cast<std::size_t>(i - 1)]; };
  auto between = [&] { return Y(k) + (Y(k) - Y(k - 1)) * (t - X(k)) / (X(k) - X(k - 1)); };

  if (t >= X(k - 1) && t <= X(k)) return between();
  if (t > X(k)) {
    if (k >= m) return Y(m);
    while (k < m) {
      ++k;
      if (X(k) >= t) return between();
    }
    k = m;
    return Y(m);
  }
  if (k <= 2) return Y(1);
  while (k > 2) {
    --k;
    if (t >= X(k - 1)) return between();
  }
  k = 2;
  return Y(1);
}

int32_t invers(float* a, int32_t lda, int32_t mrow, int32_t m, float* b, float* x) {
  if (m > std::min(lda, mrow)) return 1;
  // a is stored by columns: a(i, j) at (j - 1) x lda + (i - 1).
  const std::ptrdiff_t ld = lda;
  auto A = [a, ld](int32_t i, int32_t j) -> float& { return a[(j - 1) * ld + (i - 1)]; };
  auto B = [b](int32_t i) -> float& { return b[i - 1]; };

  for (int32_t col = 1; col <= m; ++col) {
    int32_t pivot = col;
    float largest = std::fabs(A(col, col));
    for (int32_t i = col + 1; i <= m; ++i) {
      if (std::fabs(A(i, col)) > largest) {
        largest = std::fabs(A(i, col));
        pivot = i;
      }
    }
    // A zero pivot column is singular: stop before dividing by it, or the
    // NaNs it makes would slip past the determinant test below.
    if (largest == 0.0f) return -1;
    if (pivot != col) {
      for (int32_t j = col; j <= m; ++j) std::swap(A(col, j), A(pivot, j));
      std::swap(B(col), B(pivot));
    }
    for (int32_t i = col + 1; i <= m; ++i) {
      const float factor = A(i, col) / A(col, col);
      for (int32_t j = col; j <= m; ++j) A(i, j) = A(i, j) - factor * A(col, j);
      B(i) = B(i) - factor * B(col);
    }
  }

  float det = 1.0f;
  for (int32_t i = 1; i <= m; ++i) det = det * A(i, i);
  // Written so that a NaN determinant (from NaN entries) counts as singular.
  if (!(std::fabs(det) >= 1.0e-24f)) return -1;

  for (int32_t i = m; i >= 1; --i) {
    float sum = B(i);
    for (int32_t j = i + 1; j <= m; ++j) sum = sum - A(i, j) * x[j - 1];
    x[i - 1] = sum / A(i, i);
  }
  return 0;
}

}  // namespace zunda

// By-reference forms.  None of them can throw.

TIVLO_API float ie_(const float* w, const float* v, const float* f, const float* zs) {
  return zunda::ie(*w, *v, *f, *zs);
}

TIVLO_API void currents_(const float* w, const float* v, const float* f, const float* e, float* s1,
                         float* s2, const float* kp, const float* kn, float* g, const float* z,
                         const float* zf, const float* /*zd*/, const float* zs) {
  zunda::currents(*w, *v, *f, *e, *s1, *s2, *kp, *kn, *g, *z, *zf, *zs);
}

TIVLO_API float finterpol_(const float* t, int32_t* k, const float* y, const float* x,
                           const int32_t* m) {
  return zunda::finterpol(*t, *k, y, x, *m);
}

TIVLO_API int32_t invers_(float* a, const int32_t* lda, const int32_t* mrow, const int32_t* m,
                          float* b, float* x) {
  return zunda::invers(a, *lda, *mrow, *m, b, x);
}
