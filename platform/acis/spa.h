// Value types of the solid-modeller layer: positions, vectors, unit vectors,
// 3x3 matrices, transforms, boxes and intervals, with the modeller's
// resolutions.  Plain values, no geometry engine behind them.
//
// Transforms use the row-vector convention of the save files and assembly
// files: a point p maps to p * M * scale + t, where the rows of M are the
// images of the x, y and z unit vectors.  In a product a * b the left factor
// acts first.
#pragma once

#include <array>
#include <cmath>
#include <limits>

#include "tivlo_export.h"

namespace acis {

// Absolute (length) and normal (angle, cosine) resolutions of the modeller.
inline constexpr double SPAresabs = 1e-6;
inline constexpr double SPAresnor = 1e-10;

class SPAvector;

class TIVLO_EXPORT SPAposition {
 public:
  constexpr SPAposition() = default;
  constexpr SPAposition(double x, double y, double z) : c_{x, y, z} {}
  constexpr double x() const { return c_[0]; }
  constexpr double y() const { return c_[1]; }
  constexpr double z() const { return c_[2]; }
  constexpr double coordinate(int i) const { return c_[i]; }
  constexpr void set_x(double v) { c_[0] = v; }
  constexpr void set_y(double v) { c_[1] = v; }
  constexpr void set_z(double v) { c_[2] = v; }
  constexpr void set_coordinate(int i, double v) { c_[i] = v; }

 private:
  std::array<double, 3> c_{0.0, 0.0, 0.0};
};

class TIVLO_EXPORT SPAvector {
 public:
  constexpr SPAvector() = default;
  constexpr SPAvector(double x, double y, double z) : c_{x, y, z} {}
  constexpr double x() const { return c_[0]; }
  constexpr double y() const { return c_[1]; }
  constexpr double z() const { return c_[2]; }
  constexpr double component(int i) const { return c_[i]; }
  constexpr void set_component(int i, double v) { c_[i] = v; }
  double len() const { return std::sqrt(c_[0] * c_[0] + c_[1] * c_[1] + c_[2] * c_[2]); }

 private:
  std::array<double, 3> c_{0.0, 0.0, 0.0};
};

// A vector of length 1; a zero vector stays zero (callers test len()).
class TIVLO_EXPORT SPAunit_vector : public SPAvector {
 public:
  constexpr SPAunit_vector() : SPAvector(0.0, 0.0, 1.0) {}
  SPAunit_vector(double x, double y, double z);
  explicit SPAunit_vector(const SPAvector& v) : SPAunit_vector(v.x(), v.y(), v.z()) {}
};

inline constexpr SPAvector operator-(const SPAposition& a, const SPAposition& b) {
  return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline constexpr SPAposition operator+(const SPAposition& p, const SPAvector& v) {
  return {p.x() + v.x(), p.y() + v.y(), p.z() + v.z()};
}
inline constexpr SPAposition operator-(const SPAposition& p, const SPAvector& v) {
  return {p.x() - v.x(), p.y() - v.y(), p.z() - v.z()};
}
inline constexpr SPAvector operator+(const SPAvector& a, const SPAvector& b) {
  return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}
inline constexpr SPAvector operator-(const SPAvector& a, const SPAvector& b) {
  return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline constexpr SPAvector operator-(const SPAvector& a) {
  return {-a.x(), -a.y(), -a.z()};
}
inline constexpr SPAvector operator*(const SPAvector& a, double s) {
  return {a.x() * s, a.y() * s, a.z() * s};
}
inline constexpr SPAvector operator*(double s, const SPAvector& a) {
  return a * s;
}
inline constexpr SPAvector operator/(const SPAvector& a, double s) {
  return {a.x() / s, a.y() / s, a.z() / s};
}
inline constexpr double dot(const SPAvector& a, const SPAvector& b) {
  return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}
inline constexpr SPAvector cross(const SPAvector& a, const SPAvector& b) {
  return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
          a.x() * b.y() - a.y() * b.x()};
}
inline SPAunit_vector normalise(const SPAvector& v) {
  return SPAunit_vector(v);
}

inline constexpr SPAunit_vector make_axis(int i) {
  SPAunit_vector u;
  u.set_component(0, i == 0 ? 1.0 : 0.0);
  u.set_component(1, i == 1 ? 1.0 : 0.0);
  u.set_component(2, i == 2 ? 1.0 : 0.0);
  return u;
}
inline const SPAunit_vector x_axis = make_axis(0);
inline const SPAunit_vector y_axis = make_axis(1);
inline const SPAunit_vector z_axis = make_axis(2);

// 3x3 matrix; the three-vector constructor takes the rows.
class TIVLO_EXPORT SPAmatrix {
 public:
  SPAmatrix();  // identity
  SPAmatrix(const SPAvector& row0, const SPAvector& row1, const SPAvector& row2);
  double element(int row, int col) const { return m_[row][col]; }
  void set_element(int row, int col, double v) { m_[row][col] = v; }
  SPAvector row(int i) const { return {m_[i][0], m_[i][1], m_[i][2]}; }
  SPAvector column(int j) const { return {m_[0][j], m_[1][j], m_[2][j]}; }
  double determinant() const;
  SPAmatrix transpose() const;
  friend TIVLO_EXPORT SPAmatrix operator*(const SPAmatrix& a, const SPAmatrix& b);

 private:
  std::array<std::array<double, 3>, 3> m_;
};

// Affine transform p -> p * affine * scale + translation, with the flags
// that describe it.  Default: the identity.
class TIVLO_EXPORT SPAtransf {
 public:
  SPAtransf() = default;
  const SPAmatrix& affine() const { return affine_; }
  const SPAvector& translation() const { return translation_; }
  double scaling() const { return scale_; }
  bool rotate() const { return rotate_; }
  bool reflect() const { return reflect_; }
  bool shear() const { return shear_; }
  bool identity() const;
  // True for a proper rotation (orthonormal matrix within 1e-6, determinant
  // positive) with unit scale: the only transforms bodies accept.
  bool is_rigid() const;
  SPAtransf inverse() const;
  friend TIVLO_EXPORT SPAtransf operator*(const SPAtransf& first, const SPAtransf& then);
  friend TIVLO_EXPORT SPAtransf restore_transf(const SPAmatrix&, const SPAvector&, double, bool,
                                               bool, bool);

 private:
  SPAmatrix affine_;
  SPAvector translation_;
  double scale_ = 1.0;
  bool rotate_ = false;
  bool reflect_ = false;
  bool shear_ = false;
};

TIVLO_EXPORT SPAtransf translate_transf(const SPAvector& v);
// Right-handed rotation by angle (radians) about axis through the origin.
TIVLO_EXPORT SPAtransf rotate_transf(double angle, const SPAvector& axis);
TIVLO_EXPORT SPAtransf scale_transf(double s);
// A transform from its parts as a save file or an assembly file holds them.
TIVLO_EXPORT SPAtransf restore_transf(const SPAmatrix& affine, const SPAvector& translation,
                                      double scale, bool rotate, bool reflect, bool shear);

TIVLO_EXPORT SPAposition operator*(const SPAposition& p, const SPAtransf& t);
TIVLO_EXPORT SPAvector operator*(const SPAvector& v, const SPAtransf& t);  // no translation
TIVLO_EXPORT SPAunit_vector operator*(const SPAunit_vector& v, const SPAtransf& t);

// Closed interval; whichever end is given first, it spans [min, max].
class TIVLO_EXPORT SPAinterval {
 public:
  constexpr SPAinterval() = default;  // empty
  SPAinterval(double a, double b) : lo_(std::fmin(a, b)), hi_(std::fmax(a, b)), empty_(false) {}
  double start_pt() const { return lo_; }
  double end_pt() const { return hi_; }
  double mid_pt() const { return 0.5 * (lo_ + hi_); }
  double length() const { return empty_ ? 0.0 : hi_ - lo_; }
  bool empty() const { return empty_; }
  bool contains(double v) const { return !empty_ && v >= lo_ && v <= hi_; }
  bool overlaps(const SPAinterval& o) const {
    return !empty_ && !o.empty_ && lo_ <= o.hi_ && o.lo_ <= hi_;
  }

 private:
  double lo_ = 0.0;
  double hi_ = 0.0;
  bool empty_ = true;
};

// Axis-aligned box.  Default: empty (a union with it gives the other box).
class TIVLO_EXPORT SPAbox {
 public:
  SPAbox() = default;
  SPAbox(const SPAposition& a, const SPAposition& b);
  bool empty() const { return empty_; }
  SPAposition low() const { return low_; }
  SPAposition high() const { return high_; }
  SPAinterval x_range() const { return range(0); }
  SPAinterval y_range() const { return range(1); }
  SPAinterval z_range() const { return range(2); }
  SPAbox& operator|=(const SPAbox& o);

 private:
  SPAinterval range(int i) const {
    return empty_ ? SPAinterval() : SPAinterval(low_.coordinate(i), high_.coordinate(i));
  }
  SPAposition low_;
  SPAposition high_;
  bool empty_ = true;
};

}  // namespace acis
