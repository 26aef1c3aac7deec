// Electric field E = -grad phi of one block on the staggered grid (p2dfld)
// and, in builds with TIVLO_SEAM_EXCHANGE, the exchange of the normal
// component across a seam (p2dseb).
// field1(i, j) belongs to the midpoint between lines i and i+1, field2(i, j)
// to the midpoint between lines j and j+1.
#include <cmath>
#include <cstdint>

#include "lib/p2d/solver.h"
#include "p2d.h"
#include "platform/fio/format.h"

using namespace p2d;

namespace {

void singular_lines(int32_t unit, const char* first, const char* second, int32_t system) {
  put_line(unit, ftn::ListLine().str(first).str(second).text());
  put_line(unit, ftn::ListLine().str("        system = ").i(system).text());
}

// The warning of a column that field_column refuses.
void refuse_column(int32_t unit, int32_t system, int32_t status) {
  if (unit < 0) return;
  if (status == P2D_BAD_SYSTEM) {
    put_line(unit, ftn::ListLine().str("p2dfld: Invalid coordinate system: ").i(system).text());
  } else if (status == P2D_SIN_ZERO) {
    warn([&] {
      singular_lines(unit, "p2dfld: Warning -- sin(theta) = 0", " singularity is not implemented",
                     system);
    });
  } else {
    warn([&] {
      singular_lines(unit, "p2dfld: Warning -- r = 0 ", "singularity is not implemented", system);
    });
  }
}

}  // namespace

namespace p2d {

ColumnFactor field_column(int32_t system, float x) {
  switch (system) {
    case 1:
    case 2:
      return {1.0f, 0};
    case 3:
    case 5:
    case 6:
      if (x == 0.0f) return {0.0f, system == 3 ? P2D_R_ZERO_POLAR : P2D_R_ZERO_SPHERE};
      return {1.0f / x, 0};
    case 4: {
      const float sn = std::sin(x);
      if (!(std::fabs(sn) > 1.0E-25f)) return {0.0f, P2D_SIN_ZERO};
      return {1.0f / sn, 0};
    }
    default:
      return {0.0f, P2D_BAD_SYSTEM};
  }
}

}  // namespace p2d

TIVLO_API void p2dfld_(const int32_t* block, const int32_t* /*map*/, const float* dx,
                       const float* dy, const int32_t* mx, const int32_t* my,
                       const int32_t* nneumann, const int32_t* neumann, const double* phi,
                       const int32_t* system, const float* x, const float* /*y*/, float* field1,
                       float* field2, const int32_t* unit, int32_t* status) {
  *status = 0;
  const int32_t nx = *mx, ny = *my, row = nx + 1;
  for (int32_t j = 1; j <= ny; ++j) {
    field1[at(row, 0, j)] = 0.0f;
    field1[at(row, nx, j)] = 0.0f;
    for (int32_t i = 1; i <= nx - 1; ++i)
      field1[at(row, i, j)] = static_cast<float>(
          0.0 - (phi[at(row, i + 1, j)] - phi[at(row, i, j)]) / static_cast<double>(dx[i]));
  }
  for (int32_t i = 1; i <= nx; ++i) {
    field2[at(row, i, 0)] = 0.0f;
    field2[at(row, i, ny)] = 0.0f;
    const ColumnFactor column = field_column(*system, x[i]);
    if (column.status != 0) {
      refuse_column(*unit, *system, column.status);
      *status = column.status;
      return;
    }
    const double fd = column.f;
    for (int32_t j = 1; j <= ny - 1; ++j)
      field2[at(row, i, j)] = static_cast<float>(
          0.0 - (phi[at(row, i, j + 1)] - phi[at(row, i, j)]) * fd / static_cast<double>(dy[j]));
  }
  // Zero normal derivative: mirror the field onto the fixed ghost or edge
  // line of each of the block's segments.
  for (int32_t r = 1; r <= *nneumann; ++r) {
    if (word(neumann, 5, r, 5) != *block) continue;
    const int32_t first = word(neumann, 5, r, 1), last = word(neumann, 5, r, 2);
    switch (word(neumann, 5, r, 4)) {
      case 1:
        for (int32_t j = first; j <= last; ++j) field1[at(row, 0, j)] = -field1[at(row, 1, j)];
        break;
      case -1:
        for (int32_t j = first; j <= last; ++j)
          field1[at(row, nx, j)] = -field1[at(row, nx - 1, j)];
        break;
      case 2:
        for (int32_t i = first; i <= last; ++i) field2[at(row, i, 0)] = -field2[at(row, i, 1)];
        break;
      default:
        for (int32_t i = first; i <= last; ++i)
          field2[at(row, i, ny)] = -field2[at(row, i, ny - 1)];
        break;
    }
  }
}

#if TIVLO_SEAM_EXCHANGE
TIVLO_API void p2dseb_(const int32_t* mx_a, const int32_t* mx_b, const int32_t* /*my_a*/,
                       const int32_t* /*my_b*/, const int32_t* line_a, const int32_t* line_b,
                       const int32_t* first_a, const int32_t* first_b, const int32_t* last_a,
                       const int32_t* direction, float* field1_a, float* field2_a, float* field1_b,
                       float* field2_b) {
  // A block whose seam line is 1 lies on the high side: it receives on its
  // ghost interval 0 and sends its first interval; the other block sends the
  // interval before its seam line and receives on the seam line's interval.
  int32_t a_receive, a_send, b_receive, b_send;
  if (*line_a == 1) {
    a_receive = 0;
    a_send = 1;
    b_send = *line_b - 1;
    b_receive = *line_b;
  } else {
    a_receive = *line_a;
    a_send = *line_a - 1;
    b_send = *line_b;
    b_receive = *line_b - 1;
  }
  const int32_t row_a = *mx_a + 1, row_b = *mx_b + 1;
  const int32_t shift = *first_b - *first_a;
  for (int32_t k = *first_a; k <= *last_a; ++k) {
    const int32_t kb = k + shift;
    if (*direction == 1) {
      field1_a[at(row_a, a_receive, k)] = field1_b[at(row_b, b_send, kb)];
      field1_b[at(row_b, b_receive, kb)] = field1_a[at(row_a, a_send, k)];
    } else if (*direction == 2) {
      field2_a[at(row_a, k, a_receive)] = field2_b[at(row_b, kb, b_send)];
      field2_b[at(row_b, kb, b_receive)] = field2_a[at(row_a, k, a_send)];
    }
  }
}
#endif
