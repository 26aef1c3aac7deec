/* VNF file library: uniform and non-uniform 3-D datasets.
 *
 * All arguments by reference; character lengths trail as size_t in the order
 * of the character arguments.  Arrays marked per block have one element per
 * block; label arrays hold one string per block; DO-lists are (start, end,
 * increment) triples, three per block.  Writers append at the current
 * position (header, body, length back-filled, directory entry); a writer
 * that fails leaves the dataset without length and directory entry.
 * Readers start at the current position.
 *
 * Writer errors: 1 "Illegal DO-List" (increment 0, wrong direction, or an
 * index outside lo..hi; earlier blocks stay written).
 * Reader errors: 1 "Incorrect dataset type" (nothing of the body read),
 * 2 "Insufficient array dimensions" (IPNBLK above the block capacity, or a
 * negative count in the file), and the array readers' 1 "Array dimension
 * exceeded -- array truncated" (what fits is delivered, the reader stops
 * after that array).
 */
#ifndef VNF_GRIDS_H
#define VNF_GRIDS_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* vnwuf3_: Uniform 3D Float writer (type 1): IPNBLK blocks, each the DO-list selection of the 3-D
 * array at data[ioff[b]-1] declared (lo:hi1[b], lo:hi2[b], lo:hi3[b]), with origin and spacing per
 * axis adjusted to the selection, five spare words per block and four labels (a first block label
 * starting with "&" shares element 1 of each label array with every block). */
TIVLO_EXPORT void vnwuf3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nblk, const int32_t* ispare,
                          const float* x0, const float* dx, const float* y0, const float* dy,
                          const float* z0, const float* dz, const char* xlab, const char* ylab,
                          const char* zlab, const char* blab, const int32_t* ioff,
                          const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                          const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                          const int32_t* kdlist, const float* data, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                          size_t blab_len);

/* vnwuf1_: Uniform 1D Float writer (type 2): as vnwuf3_ on one axis. */
TIVLO_EXPORT void vnwuf1_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nblk, const int32_t* ispare,
                          const float* x0, const float* dx, const char* xlab, const char* blab,
                          const int32_t* ioff, const int32_t* lo, const int32_t* hi1,
                          const int32_t* idlist, const float* data, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t xlab_len, size_t blab_len);

/* vnwnf3_: Non-Unif. 3D FLT writer (type 3): coordinates of block b from xc[ioffx[b]-1] etc.,
 * selected by the block's DO-lists. */
TIVLO_EXPORT void vnwnf3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nblk, const int32_t* ispare,
                          const float* xc, const float* yc, const float* zc, const char* xlab,
                          const char* ylab, const char* zlab, const char* blab,
                          const int32_t* ioffx, const int32_t* ioffy, const int32_t* ioffz,
                          const int32_t* ioff, const int32_t* lo, const int32_t* hi1,
                          const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                          const int32_t* jdlist, const int32_t* kdlist, const float* data,
                          int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                          size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnwnv3_: Non-Unif. 3D VEC writer (type 4): vnwnf3_ with three component arrays. */
TIVLO_EXPORT void vnwnv3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nblk, const int32_t* ispare,
                          const float* xc, const float* yc, const float* zc, const char* xlab,
                          const char* ylab, const char* zlab, const char* blab,
                          const int32_t* ioffx, const int32_t* ioffy, const int32_t* ioffz,
                          const int32_t* ioff, const int32_t* lo, const int32_t* hi1,
                          const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                          const int32_t* jdlist, const int32_t* kdlist, const float* v1,
                          const float* v2, const float* v3, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                          size_t blab_len);

/* vnwng3_: Non-Unif. 3D GRD writer (type 8): grids only; spare values are the first *spare_count
 * values of column b of ispare (leading dimension *spare_ld).  Error 1 "Spare count exceeds the
 * spare array dimension" when *spare_count > *spare_ld (nothing written). */
TIVLO_EXPORT void vnwng3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nblk, const int32_t* spare_ld,
                          const int32_t* spare_count, const int32_t* ispare, const float* xc,
                          const float* yc, const float* zc, const char* xlab, const char* ylab,
                          const char* zlab, const char* blab, const int32_t* ioffx,
                          const int32_t* ioffy, const int32_t* ioffz, const int32_t* lo,
                          const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                          const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                          int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                          size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnwni3_: Non-Unif. 3D INT writer (type 9): vnwng3_ plus integer data written with vnwia3_
 * (*nbits, *shift). */
TIVLO_EXPORT void vnwni3_(const int32_t* fid, const int32_t* iatype, const char* tlabel,
                          const char* comment, const int32_t* nblk, const int32_t* spare_ld,
                          const int32_t* spare_count, const int32_t* ispare, const float* xc,
                          const float* yc, const float* zc, const char* xlab, const char* ylab,
                          const char* zlab, const char* blab, const int32_t* ioffx,
                          const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                          const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                          const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                          const int32_t* kdlist, const int32_t* nbits, const int32_t* shift,
                          const int32_t* idata, int32_t* ier, size_t tlabel_len, size_t comment_len,
                          size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnruf3_: Uniform 3D Float reader.  Blocks are packed one after another in the output arrays:
 * block b's data starts at element loc[b] with cnt[b] values; true value = value x 10^dexp[b], true
 * grid = grid x 10^gexp[b].  *mode non-zero: the data is not read; loc[b] gets its word address and
 * cnt[b] its count, and the file is positioned after it. */
TIVLO_EXPORT void vnruf3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                          const int32_t* block_cap, const int32_t* data_cap, int32_t* iatype,
                          char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ny,
                          int32_t* nz, int32_t* ispare, float* x0, float* dx, float* y0, float* dy,
                          float* z0, float* dz, int32_t* gexp, char* xlab, char* ylab, char* zlab,
                          char* blab, int32_t* loc, int32_t* cnt, float* data, int32_t* dexp,
                          int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                          size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnruf1_: Uniform 1D Float reader (no cnt: a block's count is its nx). */
TIVLO_EXPORT void vnruf1_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                          const int32_t* block_cap, const int32_t* data_cap, int32_t* iatype,
                          char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ispare,
                          float* x0, float* dx, int32_t* gexp, char* xlab, char* blab, int32_t* loc,
                          float* data, int32_t* dexp, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t xlab_len, size_t blab_len);

/* vnrnf3_: Non-Unif. 3D FLT reader; grids of block b start at xloc[b], yloc[b], zloc[b]. */
TIVLO_EXPORT void vnrnf3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                          const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                          const int32_t* zcap, const int32_t* data_cap, int32_t* iatype,
                          char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ny,
                          int32_t* nz, int32_t* ispare, float* xc, float* yc, float* zc,
                          int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                          int32_t* xloc, int32_t* yloc, int32_t* zloc, int32_t* loc, int32_t* cnt,
                          float* data, int32_t* dexp, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                          size_t blab_len);

/* vnrnv3_: Non-Unif. 3D VEC reader: three components at the same positions, rescaled to one
 * exponent. */
TIVLO_EXPORT void vnrnv3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                          const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                          const int32_t* zcap, const int32_t* data_cap, int32_t* iatype,
                          char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ny,
                          int32_t* nz, int32_t* ispare, float* xc, float* yc, float* zc,
                          int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                          int32_t* xloc, int32_t* yloc, int32_t* zloc, int32_t* loc, int32_t* cnt,
                          float* v1, float* v2, float* v3, int32_t* dexp, int32_t* ier,
                          size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                          size_t zlab_len, size_t blab_len);

/* vnrng3_: Non-Unif. 3D GRD reader: spare values into column b of ispare (*spare_cap per block);
 * *spare_count is the count of the last block read. */
TIVLO_EXPORT void vnrng3_(const int32_t* fid, const int32_t* small, const int32_t* block_cap,
                          const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                          const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                          int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz,
                          int32_t* spare_count, int32_t* ispare, float* xc, float* yc, float* zc,
                          int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                          int32_t* xloc, int32_t* yloc, int32_t* zloc, int32_t* ier,
                          size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                          size_t zlab_len, size_t blab_len);

/* vnrni3_: Non-Unif. 3D INT reader: vnrng3_ plus integer data (loc, cnt; mode as vnruf3_). */
TIVLO_EXPORT void vnrni3_(const int32_t* fid, const int32_t* mode, const int32_t* small,
                          const int32_t* block_cap, const int32_t* xcap, const int32_t* ycap,
                          const int32_t* zcap, const int32_t* spare_cap, const int32_t* data_cap,
                          int32_t* iatype, char* tlabel, char* comment, int32_t* nblk, int32_t* nx,
                          int32_t* ny, int32_t* nz, int32_t* spare_count, int32_t* ispare,
                          float* xc, float* yc, float* zc, int32_t* gexp, char* xlab, char* ylab,
                          char* zlab, char* blab, int32_t* xloc, int32_t* yloc, int32_t* zloc,
                          int32_t* loc, int32_t* cnt, int32_t* idata, int32_t* ier,
                          size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                          size_t zlab_len, size_t blab_len);

#ifdef __cplusplus
}
#endif

#endif
