// Shared pieces of the field solver: table accessors in the Fortran layouts
// the callers use, the integer slots inside the float and double work
// sections, the process-wide state blocks, the problem check and the banner
// writer.
//
// Integer sections live in the caller's single-precision work array and the
// ghost map in the first half of 8-byte double slots; they are only ever
// reached through memcpy, never through a pointer of another type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace p2d {

inline constexpr double kInvEps0 = 112940906675.8147;  // 1/eps0
inline constexpr float kPiSingle = 3.1415927f;
inline constexpr int32_t kSystems = 6;

// --- 4-byte integers inside foreign storage ---------------------------------

inline int32_t load_i32(const void* base, std::ptrdiff_t index) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(base) + 4 * index, sizeof v);
  return v;
}
inline void store_i32(void* base, std::ptrdiff_t index, int32_t v) {
  std::memcpy(static_cast<char*>(base) + 4 * index, &v, sizeof v);
}
// Ghost map: the first 4-byte integer of point's 8-byte slot.
inline int32_t ghost_of(const double* section, std::ptrdiff_t point) {
  return load_i32(section + point, 0);
}
inline void set_ghost(double* section, std::ptrdiff_t point, int32_t value) {
  store_i32(section + point, 0, value);
}

// --- Several values at once ----------------------------------------------------

// Four values at once: one AVX2 register in the kernels compiled for AVX2,
// two SSE2 registers in the others.  Lanes are independent and each does
// exactly the scalar operations, so results are bit for bit those of one
// value at a time.  Loads and stores go through references, so that
// no 32-byte vector crosses a call in the baseline ABI.
using Quad = double __attribute__((vector_size(32)));
using QuadMask = int64_t __attribute__((vector_size(32)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));

inline void load(Quad& v, const double* p) {
  std::memcpy(&v, p, sizeof v);
}
inline void load(Quad& v, const double* p, std::ptrdiff_t stride) {
  if (stride == 1) {
    load(v, p);
  } else {
    v = Quad{p[0], p[stride], p[2 * stride], p[3 * stride]};
  }
}
inline void store(double* p, const Quad& v) {
  std::memcpy(p, &v, sizeof v);
}
inline void store(double* p, std::ptrdiff_t stride, const Quad& v) {
  if (stride == 1) {
    store(p, v);
  } else {
    p[0] = v[0];
    p[stride] = v[1];
    p[2 * stride] = v[2];
    p[3 * stride] = v[3];
  }
}
// Single-precision values widened, exactly as one at a time.
inline void load_widened(Quad& v, const float* p) {
  Float4 f;
  std::memcpy(&f, p, sizeof f);
  v = __builtin_convertvector(f, Quad);
}
// All ones in the lanes whose map value is 0 (free points).
inline void free_lanes(QuadMask& m, const int32_t* map) {
  Int4 k;
  std::memcpy(&k, map, sizeof k);
  m = __builtin_convertvector(k == 0, QuadMask);
}

// Eight values at once, the same way: one AVX-512 register where the
// kernels are compiled for it, two or four registers elsewhere.
using Oct = double __attribute__((vector_size(64)));
using OctMask = int64_t __attribute__((vector_size(64)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Float8 = float __attribute__((vector_size(32)));

inline void load(Oct& v, const double* p) {
  std::memcpy(&v, p, sizeof v);
}
inline void store(double* p, const Oct& v) {
  std::memcpy(p, &v, sizeof v);
}
inline void load_widened(Oct& v, const float* p) {
  Float8 f;
  std::memcpy(&f, p, sizeof f);
  v = __builtin_convertvector(f, Oct);
}
inline void free_lanes(OctMask& m, const int32_t* map) {
  Int8 k;
  std::memcpy(&k, map, sizeof k);
  m = __builtin_convertvector(k == 0, OctMask);
}

// The lane count and mask type of a vector of doubles, and x in every lane.
template <typename V>
struct LanesOf;
template <>
struct LanesOf<Quad> {
  static constexpr int n = 4;
  using Mask = QuadMask;
};
template <>
struct LanesOf<Oct> {
  static constexpr int n = 8;
  using Mask = OctMask;
};
template <typename V>
inline void splat(V& v, double x) {
  for (int l = 0; l < LanesOf<V>::n; ++l) v[l] = x;
}

// The diagonals qb1 and qb2 of a vector of points with the shifts s1 and s2
// added at the free lanes (times the points' weights where eff is given),
// stored back and handed out.
template <typename V>
inline __attribute__((always_inline)) void shift_diagonals(double* qb1, double* qb2,
                                                           const double* eff,
                                                           const typename LanesOf<V>::Mask& free,
                                                           const V& s1, const V& s2, V& b1, V& b2) {
  load(b1, qb1);
  load(b2, qb2);
  V a1 = s1, a2 = s2;
  if (eff != nullptr) {
    V e;
    load(e, eff);
    a1 = s1 * e;
    a2 = s2 * e;
  }
  b1 = free ? b1 + a1 : b1;
  b2 = free ? b2 + a2 : b2;
  store(qb1, b1);
  store(qb2, b2);
}

// Four rows of a block as four vectors of four positions each, turned into
// four vectors of one position each across the rows, and back: the same
// exchange both ways.
inline __attribute__((always_inline)) void transpose(Quad& r0, Quad& r1, Quad& r2, Quad& r3) {
  const QuadMask lo{0, 4, 2, 6}, hi{1, 5, 3, 7}, first{0, 1, 4, 5}, second{2, 3, 6, 7};
  const Quad t0 = __builtin_shuffle(r0, r1, lo), t1 = __builtin_shuffle(r0, r1, hi);
  const Quad t2 = __builtin_shuffle(r2, r3, lo), t3 = __builtin_shuffle(r2, r3, hi);
  r0 = __builtin_shuffle(t0, t2, first);
  r1 = __builtin_shuffle(t1, t3, first);
  r2 = __builtin_shuffle(t0, t2, second);
  r3 = __builtin_shuffle(t1, t3, second);
}

// Four positions of four rows `row` apart, turned across the rows: v[t]
// holds position t of every row, and back.
inline __attribute__((always_inline)) void load_across(Quad (&v)[4], const double* p,
                                                       std::ptrdiff_t row) {
  load(v[0], p);
  load(v[1], p + row);
  load(v[2], p + 2 * row);
  load(v[3], p + 3 * row);
  transpose(v[0], v[1], v[2], v[3]);
}
inline __attribute__((always_inline)) void store_across(double* p, std::ptrdiff_t row,
                                                        Quad (&v)[4]) {
  transpose(v[0], v[1], v[2], v[3]);
  store(p, v[0]);
  store(p + row, v[1]);
  store(p + 2 * row, v[2]);
  store(p + 3 * row, v[3]);
}

// --- Kernels built per processor --------------------------------------------------

// The vector kernels are built for AVX-512 (x86-64-v4, twice the vector
// registers), for AVX2 and for the SSE2 baseline, and the loader picks one
// for the processor.  Every clone does the same operations in the same
// order.  Choosing a clone at load time needs the ELF loader's indirect
// functions; other targets build the baseline alone.  Kernels whose lane
// width follows the clone are built eight lanes wide for the x86-64-v4
// clone alone (P2D_KERNEL_8) and four lanes wide for the others
// (P2D_KERNEL_4).  P2D_KERNEL_8 names the instructions of x86-64-v4 one by
// one: a 32-bit build does not inline the always-inline helpers, built for
// the baseline, into a function built for the level by its name.
#if defined(__ELF__) && (defined(__x86_64__) || defined(__i386__))
#define P2D_WIDE_CLONE "arch=x86-64-v4"
#define P2D_WIDE_ISA                                                                    \
  "avx512f,avx512bw,avx512cd,avx512dq,avx512vl,avx2,avx,bmi,bmi2,f16c,fma,lzcnt,movbe," \
  "xsave,popcnt,sse4.2,sse4.1,ssse3,sse3,cx16,sahf"
#define P2D_KERNEL __attribute__((target_clones(P2D_WIDE_CLONE, "avx2", "default")))
#define P2D_KERNEL_8 __attribute__((target(P2D_WIDE_ISA)))
#define P2D_KERNEL_4 __attribute__((target_clones("avx2", "default")))
#define P2D_EIGHT_LANES 1
#else
#define P2D_KERNEL
#define P2D_KERNEL_4
#define P2D_EIGHT_LANES 0
#endif

// --- Fortran-ordered tables ------------------------------------------------------

// BlockConnectivity(i, j), S x S.
inline int32_t conn_at(const int32_t* conn, int32_t s, int32_t i, int32_t j) {
  return conn[(i - 1) + static_cast<std::ptrdiff_t>(s) * (j - 1)];
}
// SeamStart / SeamEnd (k, i, j), 2 x S x S.
inline int32_t seam_at(const int32_t* table, int32_t s, int32_t k, int32_t i, int32_t j) {
  return table[(k - 1) + 2 * ((i - 1) + static_cast<std::ptrdiff_t>(s) * (j - 1))];
}
// qperbl(d, b), 2 x S, in an integer work section.
inline int32_t perbl_at(const void* qperbl, int32_t d, int32_t b) {
  return load_i32(qperbl, (d - 1) + 2 * (b - 1));
}
inline void set_perbl(void* qperbl, int32_t d, int32_t b, int32_t v) {
  store_i32(qperbl, (d - 1) + 2 * (b - 1), v);
}
// Word w (1-based) of record r (1-based) of a table of records of n words.
inline int32_t word(const int32_t* records, int n, int32_t r, int w) {
  return records[static_cast<std::ptrdiff_t>(n) * (r - 1) + (w - 1)];
}

// Block b's entries of a spacing or coordinate array.  Those arrays count
// their elements from 1, and block b's lines 0..extent are elements
// first(b) .. first(b)+extent (first is xoff or yoff, at least 1).
inline const float* block_lines(const float* values, const int32_t* first, int32_t b) {
  return values + (static_cast<std::ptrdiff_t>(first[b - 1]) - 1);
}

// Offset of (i, j) inside a block whose rows hold mx+1 points.
inline std::ptrdiff_t at(int32_t row, int32_t i, int32_t j) {
  return static_cast<std::ptrdiff_t>(j) * row + i;
}

// --- Blocks that stand alone -------------------------------------------------

// One block's sections (each at the block's first point) for a pass of a
// block no seam joins to another and no patch closes.  rhs, coupling and
// elimination serve as scratch; the reduced section (ghost map) is not
// touched.
struct LoneBlock {
  const double* qa1;
  const double* qa2;
  double* qb1;
  double* qb2;
  const double* qc1;
  const double* qc2;
  const int32_t* map;
  const float* source;
  const double* effective;  // null for uniform permittivity
  double* phi;
  double* rhs;
  double* coupling;
  double* elimination;
  int32_t mx, my;  // at least 3 each
  // The block's coupling lines (find_coupling_lines), or 0: a pass then
  // reads and shifts those lines only.
  int32_t line_row = 0, line_column = 0;
};

// Sets k.line_row and k.line_column when the block has coupling lines;
// otherwise leaves them 0.  Reads the block's sections.
void find_coupling_lines(LoneBlock& k);
// Passes of a block with coupling lines shift the diagonals of the line row
// and column only; this gives every free point its diagonals from them.
void spread_line_diagonals(const LoneBlock& k);

// The change test of a pass (p2derr over the blocks in order) taken during
// the sweeps when every block takes a fused pass: a pass leaves phi as it
// was, writes the new potentials to another section and measures against
// phi itself.  The first block measured starts the measures afresh.
struct PassChange {
  bool started = false;
  double errmax = 0.0, phimax = 0.0, phimin = 0.0;
};

// A whole pass: the half step implicit in direction 1 with shifts x1, x2,
// then the one implicit in direction 2 with y1, y2, with the results of
// p2dbh1, p2ddwn and p2dup bit for bit, in one sweep through the block's
// sections instead of two.  phi is read and left as it was; the new
// potentials go to the block's own points of `next`, a section laid out as
// phi whose other points hold what phi's hold.  With `change`, also its
// part of the change test.
void solve_lone_pass(const LoneBlock& k, double* next, double x1, double x2, double y1, double y2,
                     PassChange* change);

// --- The path of a block's pass ------------------------------------------------

// The ways a pass can go through one block, from the most general.  Every
// path gives every block the same potentials and diagonals, bit for bit.
enum class Path : int32_t {
  // The two half steps of p2dbh1, p2ddwn and p2dup, the block's lines
  // chained across seams and closed across patches.
  General = 0,
  // Both half steps in one sweep through a block that stands alone.
  Fused = 1,
  // The same, reading the block's coupling lines for its coefficients
  // (find_coupling_lines).
  FusedLines = 2,
};
// The most blocks a solve takes (p2d.h: -12 beyond).
inline constexpr int32_t kMaxBlocks = 65536;
// How many blocks of a solve are looked at for coupling lines; the paths
// of these blocks are kept, for the tests to say which path they ran.
inline constexpr int32_t kPathBlocks = 16;

// The most special path any block may take (a test sets it lower to send
// the blocks down another path), and the paths the first blocks of the
// last solve took.
struct PathBlock {
  Path most = Path::FusedLines;
  Path first[kPathBlocks] = {};
};

// --- Process-wide state -----------------------------------------------------------

// The driver's carving of the work array (offsets in 4-byte words) and its
// saved iteration status.
struct DriverBlock {
  int64_t m = 0;  // N + 1
  int64_t o = 0;
  int64_t qa1 = 0, qa2 = 0, qb1 = 0, qb2 = 0, qc1 = 0, qc2 = 0;
  int64_t eff = 0, rhs = 0, coupling = 0, elimination = 0, reduced = 0;
  int64_t qphi = 0, qphiold = 0, qwachs = 0;
  int64_t qiord = 0, qjord = 0, qjoff = 0, qperbl = 0;
  int64_t needed = 0;
  int32_t iertmp = 0;
  int32_t nwachs = 0;  // J from the set-up
  double shift_scale = 0.0;
};

// Scalars of the set-up: extents and the shift derivation.
struct SetupBlock {
  double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
  double hx = 0.0, hy = 0.0;
  double ratio = 0.0;  // R
  double theta = 0.0;
};

// Scalars of one iteration routine (p2dslv and p2dsl1 each have their own).
struct IterationBlock {
  int32_t pass = 0;
  double shift = 0.0;
  double previous_shift = 0.0;
  double errmax = 0.0;
  double phimax = 0.0;
  double phimin = 0.0;
  // When the change test is met: the largest residual of the difference
  // equations, the largest forcing and the largest residual over its
  // point's diagonal (stall_measure).
  double residual = 0.0;
  double forcing = 0.0;
  double correction = 0.0;
};

// A solve whose change test is met while the residual exceeds this part of
// the forcing has stalled (p2d.h).
inline constexpr double kStallRatio = 0.5;
// So has one whose largest residual over its point's diagonal exceeds this
// many times the change of the last pass and the potentials' rounding.
inline constexpr double kStallCorrection = 2e7;

// How the problem check settles the coefficients of a block whose values
// are tame: line by line (a test sets it false to have every point formed),
// and how many blocks it settled so in the last check.
struct CheckBlock {
  bool by_lines = true;
  int32_t blocks_by_lines = 0;
};

struct SolverState {
  DriverBlock driver;
  SetupBlock setup;
  IterationBlock slv;
  IterationBlock sl1;
  PathBlock paths;
  CheckBlock check;
};

SolverState& solver_state();

// --- Messages -----------------------------------------------------------------------

// One line to the caller's unit; nothing when the unit is negative.
void put_line(int32_t unit, std::string_view text);
// The banner's first line: a blank, `left` asterisks, the title, `right`
// asterisks; then the empty line that always follows it.
void put_banner_top(int32_t unit, int left, std::string_view title, int right);
// The closing line (a blank and 71 asterisks) and two empty lines.
void put_banner_bottom(int32_t unit);
// Fortran 1PEw.d: one significant digit before the point.
std::string scaled_e(double value, int w, int d);
// Runs a warning writer.  Building the lines needs memory; when there is
// none the warning is lost, never the solve, and nothing escapes to the
// caller.
template <typename Write>
void warn(Write&& write) noexcept {
  try {
    write();
  } catch (...) {
  }
}

// --- Work sections --------------------------------------------------------------

// The coefficient sections, each at the first point: per direction the
// coupling to the next line (qa), the diagonal (qb) and the coupling to the
// line before (qc).
struct CoefficientSections {
  double* qa1;
  double* qa2;
  double* qb1;
  double* qb2;
  double* qc1;
  double* qc2;
};

// --- The field step ----------------------------------------------------------------

// What the field step applies to column x of a block: the second
// direction's metric factor (1/x in systems 3, 5 and 6, 1/sin x in system 4,
// 1 in systems 1 and 2), formed in single precision, or the status with
// which it refuses the column (a pole, or a system outside 1..6).
struct ColumnFactor {
  float f;
  int32_t status;
};
ColumnFactor field_column(int32_t system, float x);

// --- Problem check --------------------------------------------------------------

// Everything the solver reads from its caller to lay out the blocks.
struct Problem {
  const int32_t* conn;
  const int32_t* seam_start;
  const int32_t* seam_end;
  int32_t n;
  int32_t s;
  int32_t nb;
  const int32_t* map;
  const float* dx;
  const float* dy;
  const int32_t* mx;
  const int32_t* my;
  const int32_t* off;
  const int32_t* xoff;
  const int32_t* yoff;
  const int32_t* neumann;
  int32_t nneumann;
  const int32_t* patches;
  int32_t npatch;
  int32_t system;
  const float* x;
  const float* y;
  // The values the solve reads besides the layout.
  int32_t eps_mode;
  const float* eps;
  const float* source;
  const float* potentials;

  const float* dx_of(int32_t b) const { return block_lines(dx, xoff, b); }
  const float* dy_of(int32_t b) const { return block_lines(dy, yoff, b); }
  const float* x_of(int32_t b) const { return block_lines(x, xoff, b); }
  const float* y_of(int32_t b) const { return block_lines(y, yoff, b); }
};

// 0 when the layout is safe to solve and the values it reads are usable,
// otherwise the refusal status (-11 .. -20, see p2d.h).  Reads the
// caller's arrays only.
int32_t check_problem(const Problem& p);

// No value of v[0..count-1] is an infinity or a NaN?  On the bits alone,
// many values at a time.
bool all_finite(const float* v, int64_t count);
// out[k] = in[k] rounded to single precision, k = 0..count-1 (p2dphi_'s
// copy); then all_finite(out, count), taken in the same pass.
bool narrow_all_finite(float* out, const double* in, int64_t count);

// --- Set-up ---------------------------------------------------------------------------

// The work sections the set-up fills: the coefficients, then the others
// in p2dini_'s order.
struct SetupSections : CoefficientSections {
  void* qjoff;
  double* coupling;
  double* rhs;
  double* elimination;
  double* reduced;
  double* phi;
  double* effective;
  double* shift_scale;
  void* qiord;
  void* qjord;
  int32_t* j;
  void* qperbl;
  double* qwachs;
};

// p2dini_ on a problem that check_problem has passed; eps and source are
// p.eps and p.source, which the set-up updates.
void set_up(const Problem& p, float* eps, float* source, int32_t unit, int32_t mwachs,
            const int32_t* unused25, const SetupSections& w, int32_t* status);

}  // namespace p2d
