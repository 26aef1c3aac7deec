/* VNF file library: list, MxN grid and vertex datasets.
 *
 * All arguments by reference; character lengths trail as size_t in the order
 * of the character arguments.  Writers append at the current position and
 * leave a failed dataset without length and directory entry; readers start
 * at the current position and give error 1 "Incorrect dataset type" for a
 * dataset of another type.
 */
#ifndef VNF_LISTS_H
#define VNF_LISTS_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* vnwifl_: Int/Float List writer (type 6, version -3): *nint integers, *nflt floats (encoded one by
 * one) and, when *narr is not 0, a float array of *narr values. */
TIVLO_EXPORT void vnwifl_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nint, const int32_t* nflt,
                          const int32_t* narr, const int32_t* ints, const float* flts,
                          const float* arr, int32_t* ier, size_t tlabel_len, size_t comment_len);

/* vnrifl_: Int/Float List reader.  Capacities bound every output; float i's decimal exponent goes
 * to fexp[i] within *exp_cap (beyond it a non-zero exponent sets the last element to 1).  *narr is
 * 0 when there is no float array.  Error 2 "Insufficient array dimensions -- array truncated" when
 * anything did not fit (what fits is delivered and the dataset is read to its end). */
TIVLO_EXPORT void vnrifl_(const int32_t* fid, const int32_t* small, const int32_t* int_cap,
                          const int32_t* flt_cap, const int32_t* arr_cap, const int32_t* exp_cap,
                          int32_t* nint, int32_t* nflt, int32_t* narr, int32_t* iatype,
                          char* tlabel, char* comment, int32_t* ints, float* flts, int32_t* fexp,
                          float* arr, int32_t* arr_exp, int32_t* ier, size_t tlabel_len,
                          size_t comment_len);

/* vnwngd_: NonUn. MxN Float writer (type 7, version 1): *m grid sizes, *n data arrays of prod(dims)
 * values from columns of `data` (leading dimension *data_ld), grids packed one after another. Error
 * 1 "Vector dimension too small" when prod(dims) > *data_ld (nothing written). */
TIVLO_EXPORT void vnwngd_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* m, const int32_t* n,
                          const int32_t* dims, const int32_t* data_ld, const int32_t* spare_count,
                          const int32_t* ispare, const char* axis_labels, const char* att_labels,
                          const float* grids, const float* data, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t axis_len, size_t att_len);

/* vnrngd_: NonUn. MxN Float reader (versions 1 and -3).  Error 2 "Insufficient array dimensions"
 * (m, n, the grid sum or the product beyond the capacities, or negative; nothing delivered into
 * dims), 3 "Error reading spare word array", 4 "# grid points in float array .NE. nx(i) for i=" k,
 * 5 "# vector points in float array .NE. nvp for j=" k.  exps needs max(m, n) elements. */
TIVLO_EXPORT void vnrngd_(const int32_t* fid, const int32_t* small, const int32_t* dim_cap,
                          const int32_t* att_cap, const int32_t* grid_cap, const int32_t* data_ld,
                          const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                          int32_t* m, int32_t* n, int32_t* dims, int32_t* product,
                          int32_t* spare_count, int32_t* ispare, char* axis_labels,
                          char* att_labels, float* grids, int32_t* grid_exp, float* data,
                          int32_t* data_exp, int32_t* exps, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t axis_len, size_t att_len);

/* vnwvtx_: Vertex List writer (type 5, version 1): coordinates as an (ndim, nvert) array,
 * attributes as columns of leading dimension *att_ld. */
TIVLO_EXPORT void vnwvtx_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* ndim, const int32_t* natt,
                          const int32_t* nvert, const int32_t* ispare, const char* coord_labels,
                          const char* att_labels, const int32_t* att_ld, const float* coords,
                          const float* atts, int32_t* ier, size_t tlabel_len, size_t comment_len,
                          size_t coord_len, size_t att_len);

/* vnrvtx_: Vertex List reader (versions 1 and -3).  *nv_out vertices are delivered (bounded by the
 * coordinate capacity / ndim and by the attribute capacity); attribute k is placed at element
 * (k-1)*stride + 1 with stride *att_value_cap in mode 0 and nv in mode 1.  Other modes read no
 * values: *coord_addr gets the word address of the last coordinate array and att_addrs[k] that of
 * attribute k.  Error 2 "Insufficient array dimensions"; 3 "# coordinates in float array .NE.
 * ndim*nvert" (version -3: the coordinate array's stored count is not ndim*nvert); 4 "# attribute
 * values in float array .NE. nvert for k=" k (attribute k's stored count is not nvert).  After
 * errors 3 and 4 the values delivered are not the dataset's.  In version 1 a coordinate array
 * holding fewer than nv values is VNRFA3's error 3. */
TIVLO_EXPORT void vnrvtx_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                          const int32_t* dim_cap, const int32_t* att_cap, const int32_t* coord_cap,
                          const int32_t* att_value_cap, int32_t* ndim, int32_t* natt,
                          int32_t* nvert, int32_t* nv_out, int32_t* iatype, char* tlabel,
                          char* comment, int32_t* ispare, char* coord_labels, char* att_labels,
                          float* coords, int32_t* coord_exp, float* atts, int32_t* att_exps,
                          int32_t* coord_addr, int32_t* att_addrs, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t coord_len, size_t att_len);

#ifdef __cplusplus
}
#endif

#endif
