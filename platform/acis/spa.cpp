// Value types of the modeller layer.  See spa.h.
#include "platform/acis/spa.h"

namespace acis {

// Divides each component by the length, so (3, 4, 0) becomes (0.6, 0.8, 0). A zero vector fails
// the l > 0 test and keeps its zero components.
SPAunit_vector::SPAunit_vector(double x, double y, double z) : SPAvector(x, y, z) {
  const double l = len();
  if (l > 0.0) {
    set_component(0, x / l);
    set_component(1, y / l);
    set_component(2, z / l);
  }
}

SPAmatrix::SPAmatrix() : m_{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}} {}

SPAmatrix::SPAmatrix(const SPAvector& r0, const SPAvector& r1, const SPAvector& r2)
    : m_{{{r0.x(), r0.y(), r0.z()}, {r1.x(), r1.y(), r1.z()}, {r2.x(), r2.y(), r2.z()}}} {}

// Scalar triple product of the rows. It is negative when the rows form a left-handed frame, which
// is how is_rigid rejects mirrors.
double SPAmatrix::determinant() const {
  return dot(row(0), cross(row(1), row(2)));
}

// Building from the columns gives the transpose because the three-vector constructor takes rows.
SPAmatrix SPAmatrix::transpose() const {
  return SPAmatrix(column(0), column(1), column(2));
}

// Element (i, j) is row i of a dotted with column j of b. r starts as the identity, but every
// element is overwritten. With row vectors, p * (a * b) applies a first.
SPAmatrix operator*(const SPAmatrix& a, const SPAmatrix& b) {
  SPAmatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m_[i][j] = dot(a.row(i), b.column(j));
  return r;
}

// Compares exactly, with no tolerance, so a rotation by 2π whose sine rounds to a tiny non-zero
// value returns false. The three flags are not consulted.
bool SPAtransf::identity() const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (affine_.element(i, j) != (i == j ? 1.0 : 0.0)) return false;
  return scale_ == 1.0 && translation_.x() == 0.0 && translation_.y() == 0.0 &&
         translation_.z() == 0.0;
}

// The rows must be orthonormal: each row dotted with itself must be within 1e-6 of 1, and dotted
// with another row within 1e-6 of 0. A mirror such as diag(1, 1, -1) passes those tests, but its
// determinant is -1, so the last test rejects it. A non-finite scale or translation also fails.
bool SPAtransf::is_rigid() const {
  constexpr double kTol = 1e-6;
  if (!std::isfinite(scale_) || std::fabs(scale_ - 1.0) > kTol || shear_) return false;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(translation_.component(i))) return false;
    for (int j = 0; j < 3; ++j) {
      const double d = dot(affine_.row(i), affine_.row(j)) - (i == j ? 1.0 : 0.0);
      if (!(std::fabs(d) <= kTol)) return false;  // also false for NaN
    }
  }
  return affine_.determinant() > 0.0;
}

SPAtransf SPAtransf::inverse() const {
  // p' = p M s + t  =>  p = (p' - t) M^-1 / s.  Only rigid transforms are
  // inverted in practice, where M^-1 is the transpose; a general matrix is
  // inverted through its adjugate.
  SPAtransf r = *this;
  const double det = affine_.determinant();
  SPAmatrix inv;
  if (det != 0.0) {
    const SPAvector c0 = cross(affine_.row(1), affine_.row(2));
    const SPAvector c1 = cross(affine_.row(2), affine_.row(0));
    const SPAvector c2 = cross(affine_.row(0), affine_.row(1));
    // The inverse's columns are the cross products divided by det.
    inv = SPAmatrix(c0 / det, c1 / det, c2 / det).transpose();
  }
  r.affine_ = inv;
  r.scale_ = scale_ != 0.0 ? 1.0 / scale_ : 0.0;
  SPAvector t(0, 0, 0);
  // Each component of -t M^-1 / s. For a pure translation by (1, 2, 3), inv is the identity and
  // the result is (-1, -2, -3).
  for (int j = 0; j < 3; ++j) t.set_component(j, -dot(translation_, inv.column(j)) * r.scale_);
  r.translation_ = t;
  return r;
}

SPAtransf operator*(const SPAtransf& a, const SPAtransf& b) {
  // (p Ma sa + ta) Mb sb + tb = p (Ma Mb) sa sb + (ta Mb sb + tb)
  SPAtransf r;
  r.affine_ = a.affine_ * b.affine_;
  r.scale_ = a.scale_ * b.scale_;
  // a.translation_ * b uses the vector operator, which applies b's matrix and scale but not its
  // translation; b's translation is added after.
  r.translation_ = (a.translation_ * b) + b.translation_;
  r.rotate_ = a.rotate_ || b.rotate_;
  // Two reflections cancel, so the flag is the exclusive or of the two.
  r.reflect_ = a.reflect_ != b.reflect_;
  r.shear_ = a.shear_ || b.shear_;
  return r;
}

// Stores the parts as given, with no check; BODY::restore_common tests is_rigid on the result.
SPAtransf restore_transf(const SPAmatrix& affine, const SPAvector& translation, double scale,
                         bool rotate, bool reflect, bool shear) {
  SPAtransf r;
  r.affine_ = affine;
  r.translation_ = translation;
  r.scale_ = scale;
  r.rotate_ = rotate;
  r.reflect_ = reflect;
  r.shear_ = shear;
  return r;
}

SPAtransf translate_transf(const SPAvector& v) {
  return restore_transf(SPAmatrix(), v, 1.0, false, false, false);
}

// The axis is normalised first, so its length does not matter. For angle π/2 about z, c = 0 and s
// = 1, and the transposed matrix has first row (0, 1, 0), so x maps to y: a right-handed turn.
SPAtransf rotate_transf(double angle, const SPAvector& axis) {
  const SPAunit_vector u(axis);
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  const double x = u.x(), y = u.y(), z = u.z();
  // Column-vector rotation R (Rodrigues); the row-vector matrix is R^T.
  const SPAmatrix col_form(SPAvector(c + x * x * k, x * y * k - z * s, x * z * k + y * s),
                           SPAvector(y * x * k + z * s, c + y * y * k, y * z * k - x * s),
                           SPAvector(z * x * k - y * s, z * y * k + x * s, c + z * z * k));
  return restore_transf(col_form.transpose(), SPAvector(0, 0, 0), 1.0, true, false, false);
}

SPAtransf scale_transf(double s) {
  return restore_transf(SPAmatrix(), SPAvector(0, 0, 0), s, false, false, false);
}

// The vector operator applies the matrix and the scale; only positions get the translation added.
SPAposition operator*(const SPAposition& p, const SPAtransf& t) {
  const SPAvector v(p.x(), p.y(), p.z());
  const SPAvector r = v * t;
  return {r.x() + t.translation().x(), r.y() + t.translation().y(), r.z() + t.translation().z()};
}

SPAvector operator*(const SPAvector& v, const SPAtransf& t) {
  const SPAmatrix& m = t.affine();
  return SPAvector(dot(v, m.column(0)), dot(v, m.column(1)), dot(v, m.column(2))) * t.scaling();
}

SPAunit_vector operator*(const SPAunit_vector& v, const SPAtransf& t) {
  return SPAunit_vector(static_cast<const SPAvector&>(v) * t);
}

// Each axis takes the smaller and the larger of the two corners, so the corners may be given in
// any order.
SPAbox::SPAbox(const SPAposition& a, const SPAposition& b)
    : low_(std::fmin(a.x(), b.x()), std::fmin(a.y(), b.y()), std::fmin(a.z(), b.z())),
      high_(std::fmax(a.x(), b.x()), std::fmax(a.y(), b.y()), std::fmax(a.z(), b.z())),
      empty_(false) {}

// An empty box is the neutral element: an empty o changes nothing, and an empty *this becomes a
// copy of o.
SPAbox& SPAbox::operator|=(const SPAbox& o) {
  if (o.empty_) return *this;
  if (empty_) return *this = o;
  *this = SPAbox(SPAposition(std::fmin(low_.x(), o.low_.x()), std::fmin(low_.y(), o.low_.y()),
                             std::fmin(low_.z(), o.low_.z())),
                 SPAposition(std::fmax(high_.x(), o.high_.x()), std::fmax(high_.y(), o.high_.y()),
                             std::fmax(high_.z(), o.high_.z())));
  return *this;
}

}  // namespace acis
