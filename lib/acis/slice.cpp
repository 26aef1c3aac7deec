// Plane slicing.  The part's body is copied and placed in world space, cut
// with a sheet body holding the unbounded plane, and the cut's wire body is
// walked lump by lump: each lump is one polyline, its coedges in chain
// order, each contributing its start point and, for a curved edge, the
// inner points of its sampled curve; the last coedge adds its end point, so
// a closed cut repeats its first point.  The points are counted first and
// then stored, so the arrays are allocated once at their exact size.
#include "lib/acis/slice.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <unordered_set>
#include <vector>

#include "lib/acis/reader.h"
#include "lib/acis/tevpart.h"

using namespace acis;

const double angle_incr = 4 * std::numbers::pi / 180;

namespace {

// A corner inside one edge never lets the half-chords settle; both
// routines stop halving at this depth so that they agree.
constexpr int kMaxDepth = 24;

bool needs_split(const curve& c, double t0, double tm, double t1) {
  const SPAvector a = c.eval_position(t0) - c.eval_position(tm);
  const SPAvector b = c.eval_position(tm) - c.eval_position(t1);
  const double la = a.len(), lb = b.len();
  if (!(la > 0.0) || !(lb > 0.0)) return false;
  return std::cos(angle_incr) > dot(a, b) / (la * lb);
}

void count_points(const curve& c, int32_t& count, double t0, double t1, int depth) {
  const double tm = (t0 + t1) * 0.5;
  if (depth >= kMaxDepth || !needs_split(c, t0, tm, t1)) return;
  ++count;
  count_points(c, count, t0, tm, depth + 1);
  count_points(c, count, tm, t1, depth + 1);
}

void save_points(const curve& c, int32_t& index, double t0, double t1, double* x, double* y,
                 double* z, int depth) {
  const double tm = (t0 + t1) * 0.5;
  if (depth >= kMaxDepth || !needs_split(c, t0, tm, t1)) return;
  save_points(c, index, t0, tm, x, y, z, depth + 1);
  const SPAposition p = c.eval_position(tm);
  x[index] = p.x(), y[index] = p.y(), z[index] = p.z();
  ++index;
  save_points(c, index, tm, t1, x, y, z, depth + 1);
}

// Deletes the bodies it holds when the slice is done (or a modeller error
// ends it).
struct Bodies {
  std::vector<BODY*> held;
  ~Bodies() {
    for (BODY* b : held)
      if (b != nullptr) api_delent(b);
  }
};

// The sheet body of the unbounded plane.  Each part stays held here until
// the part made from it has taken it over, so that an allocation failing on
// the way deletes what was made.
BODY* plane_sheet(const SPAposition& root, const SPAunit_vector& normal) {
  auto surface = std::make_unique<PLANE>(plane(root, normal));
  std::unique_ptr<FACE> face(new FACE(nullptr, nullptr, surface.get(), FORWARD));
  surface.release();  // the face's now
  std::unique_ptr<SHELL> shell(new SHELL(face.get(), nullptr, nullptr));
  std::unique_ptr<LUMP> lump(new LUMP(shell.get(), nullptr));
  BODY* sheet = new BODY(lump.get());
  lump.release(), shell.release(), face.release();  // the body's now
  return sheet;
}

// A modeller call's outcome: true when it succeeded; a failure is printed
// (handle_outcome) and gives false, except running out of memory, which
// ends the slice (std::bad_alloc): a section cut short is no miss.
bool succeeded(const outcome& result) {
  check_memory(result);
  return handle_outcome(result) != 0;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
std::unique_ptr<T[], FreeDeleter> allocated(std::size_t count) {
  auto* p = static_cast<T*>(std::malloc(sizeof(T) * (count > 0 ? count : 1)));
  if (p == nullptr) throw std::bad_alloc();
  return std::unique_ptr<T[], FreeDeleter>(p);
}

const curve* curve_of(const EDGE* e) {
  const CURVE* c = e != nullptr ? e->geometry() : nullptr;
  return c != nullptr ? &c->equation() : nullptr;
}

bool curved(const curve* c) {
  return c != nullptr && c->type() != straight_type;
}

SPAposition point_of(const VERTEX* v) {
  const APOINT* p = v != nullptr ? v->geometry() : nullptr;
  return p != nullptr ? p->coords() : SPAposition();
}

}  // namespace

void count_curve_points(const curve& c, int32_t& count, double t0, double t1) {
  count_points(c, count, t0, t1, 0);
}

void save_curve_points(const curve& c, int32_t& index, double t0, double t1, double* x, double* y,
                       double* z) {
  save_points(c, index, t0, t1, x, y, z, 0);
}

int32_t slice(int32_t part, double px, double py, double pz, double nx, double ny, double nz,
              int32_t** ends, double** x, double** y, double** z) {
  *ends = nullptr;
  *x = *y = *z = nullptr;
  // Scaled by its largest component before it is normalised, so that a
  // normal of 1e200 (whose squares overflow) or of 1e-300 (whose squares
  // underflow) keeps its direction; only a zero or a non-finite normal is
  // refused.
  const double largest = std::fmax(std::fabs(nx), std::fmax(std::fabs(ny), std::fabs(nz)));
  if (!(largest > 0.0) || !std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(nz)) {
    ACIS_Reader::Message("Error in Slice- the plane's normal has zero length", 0);
    return -1;
  }
  const SPAvector normal(nx / largest, ny / largest, nz / largest);
  // The kernel cannot place a plane at infinity: it would cut nothing and
  // the caller would take that for a miss.
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz)) {
    ACIS_Reader::Message("Error in Slice- the plane's point is not a finite number", 0);
    return -1;
  }
  const SPAunit_vector unit = normalise(normal);

  tevpart* node = tevpart::reset();
  for (int32_t number = 1; node != nullptr && number != part; ++number) node = node->stepAndGet();
  if (part < 1 || node == nullptr) {
    ACIS_Reader::Message("Error in Slice- part number " + std::to_string(part) +
                             (part < 1 ? " too small" : " too big") +
                             "\n  max part number = " + std::to_string(tevpart::count()),
                         0);
    return -4;
  }

  // Room for the three bodies first, so that each is held from the moment
  // it is made.
  Bodies bodies;
  bodies.held.reserve(3);
  BODY* sheet = plane_sheet(SPAposition(px, py, pz), unit);
  bodies.held.push_back(sheet);
  BODY* copy = nullptr;
  if (node->get_body() == nullptr || !succeeded(api_copy_body(node->get_body(), copy))) return 0;
  bodies.held.push_back(copy);
  succeeded(api_change_body_trans(copy, nullptr, false));
  BODY* cut = nullptr;
  if (!succeeded(api_slice(sheet, copy, unit, cut)) || cut == nullptr) return 0;
  bodies.held.push_back(cut);
  succeeded(api_change_body_trans(cut, nullptr, false));
  succeeded(api_clean_wire(cut));

  // The coedges of each lump in chain order.
  std::vector<std::vector<COEDGE*>> lines;
  for (LUMP* lump = cut->lump(); lump != nullptr; lump = lump->next()) {
    std::vector<COEDGE*>& chain = lines.emplace_back();
    SHELL* shell = lump->shell();
    WIRE* wire = shell != nullptr ? shell->wire() : nullptr;
    std::unordered_set<COEDGE*> seen;
    for (COEDGE* q = wire != nullptr ? wire->coedge() : nullptr;
         q != nullptr && seen.insert(q).second; q = q->next())
      chain.push_back(q);
  }
  const auto n = static_cast<int32_t>(lines.size());
  if (n == 0) return 0;

  int32_t total = 0;
  for (const auto& chain : lines) {
    if (!chain.empty()) total += static_cast<int32_t>(chain.size()) + 1;
    for (COEDGE* q : chain) {
      const curve* c = curve_of(q->edge());
      if (curved(c)) {
        const SPAinterval r = q->edge()->param_range();
        count_curve_points(*c, total, r.start_pt(), r.end_pt());
      }
    }
  }

  // Held here until they reach the caller's holders.
  const auto points = static_cast<std::size_t>(total);
  auto e = allocated<int32_t>(static_cast<std::size_t>(n) + 1);
  auto xs = allocated<double>(points), ys = allocated<double>(points),
       zs = allocated<double>(points);
  int32_t index = 0;
  auto store = [&](const SPAposition& p) {
    xs[index] = p.x(), ys[index] = p.y(), zs[index] = p.z();
    ++index;
  };
  for (int32_t l = 0; l < n; ++l) {
    e[l] = index;
    const auto& chain = lines[static_cast<std::size_t>(l)];
    for (COEDGE* q : chain) {
      store(point_of(q->start()));
      const curve* c = curve_of(q->edge());
      if (curved(c)) {
        const SPAinterval r = q->edge()->param_range();
        if (q->sense() == FORWARD)
          save_curve_points(*c, index, r.start_pt(), r.end_pt(), xs.get(), ys.get(), zs.get());
        else
          save_curve_points(*c, index, r.end_pt(), r.start_pt(), xs.get(), ys.get(), zs.get());
      }
    }
    if (!chain.empty()) store(point_of(chain.back()->end()));
  }
  e[n] = index;
  *ends = e.release();
  *x = xs.release(), *y = ys.release(), *z = zs.release();
  return n;
}
