/* IDL file interface: typed dataset readers and dataset writers.
 *
 * Workers take every argument by reference; the declared lengths of the
 * character arguments follow as size_t after all explicit arguments, in the
 * order of those arguments.  The user file id (ufid) names a file of the
 * IDL layer's table; 0 means the file library's current file.
 *
 * Status IER (set to 0 on entry):
 *    0  success
 *   -1  no VNF file open: "VNF_<name>: Read is not possible.  No VNF files
 *       are open." (readers) or "VNF_<name>: Write is not possible.  No VNF
 *       files are open!" (writers; vnf_wf1: "VNF_WF1: ** Write is not
 *       possible.  No VNF files are open! **")
 *   -2  ufid not in the table: "VNF_<name>:" the id in 5 characters " is not
 *       a valid file id.", then "          Use SHOWVNF to see opened files
 *       and file ids."  (vnf_wngd, vnf_wuf3 and vnf_wvtx return 1 instead)
 *   -3  the file-information query failed: "VNF_<name>: Error in VNGFIN ="
 *       and its code in 4 characters
 *   -4  positioning failed: "VNF_<name>: Error in VNSDSP" and its code in 3
 *       characters (vnf_ruf1: "VNF_RUF1: Error in VNF_SET_FIL or VNSDSP")
 *   >0  the file library's code: of the type's reader or writer (reported
 *       by the file library itself), of making the file current ("VNF_<name>:
 *       Error in VNF_SET_FIL"), of vnuflu after a write (no line), or for
 *       vnf_write/vnf_wf1 with ufid 0 of the current-file query
 *       ("VNF_WRITE: Error getting current file id. IER =" and 5 characters)
 *  -12  memory for a message line or vnf_wf1's block tables could not be
 *       had; nothing was read or written
 * <name> is the worker's name without "vnf_" in upper case (RNF3, WR_IFL).
 */
#ifndef VNF_IDL_DATASETS_H
#define VNF_IDL_DATASETS_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Typed readers ---------------------------------------------------------
 *
 * Each reads one dataset of its type at DEN of the file into the caller's
 * arrays with the file library's reader (vnrifl_ ... vnrvtx_; the arguments
 * after den are that reader's arguments after its FID, mode and small-value
 * flag, which the worker supplies: mode 0, or 1 for vnf_rvtx, small-value
 * flag 0, so values below the single range come back as 0).
 *
 * den (in/out): 0 means the file's current DEN; a DEN above the dataset
 * count means the last dataset; a negative DEN fails with -4.  On success it
 * becomes the next dataset (it stays at the last one), and the file is
 * positioned there, so repeated calls with DEN 0 walk through the file.  On
 * a reader error den is not advanced and the arrays keep whatever the
 * reader delivered. */

TIVLO_API void vnf_rifl_(const int32_t* ufid, int32_t* den, const int32_t* int_cap,
                         const int32_t* flt_cap, const int32_t* arr_cap, const int32_t* exp_cap,
                         int32_t* nint, int32_t* nflt, int32_t* narr, int32_t* iatype, char* tlabel,
                         char* comment, int32_t* ints, float* flts, int32_t* fexp, float* arr,
                         int32_t* arr_exp, int32_t* ier, size_t tlabel_len, size_t comment_len);

TIVLO_API void vnf_rnf3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare,
                         float* xc, float* yc, float* zc, int32_t* gexp, char* xlab, char* ylab,
                         char* zlab, char* blab, int32_t* xloc, int32_t* yloc, int32_t* zloc,
                         int32_t* loc, int32_t* cnt, float* data, int32_t* dexp, int32_t* ier,
                         size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                         size_t zlab_len, size_t blab_len);

TIVLO_API void vnf_rng3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* spare_count,
                         int32_t* ispare, float* xc, float* yc, float* zc, int32_t* gexp,
                         char* xlab, char* ylab, char* zlab, char* blab, int32_t* xloc,
                         int32_t* yloc, int32_t* zloc, int32_t* ier, size_t tlabel_len,
                         size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                         size_t blab_len);

TIVLO_API void vnf_rngd_(const int32_t* ufid, int32_t* den, const int32_t* dim_cap,
                         const int32_t* att_cap, const int32_t* grid_cap, const int32_t* data_ld,
                         const int32_t* spare_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* m, int32_t* n, int32_t* dims, int32_t* product,
                         int32_t* spare_count, int32_t* ispare, char* axis_labels, char* att_labels,
                         float* grids, int32_t* grid_exp, float* data, int32_t* data_exp,
                         int32_t* exps, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t axis_len, size_t att_len);

TIVLO_API void vnf_rni3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* spare_cap, const int32_t* data_cap, int32_t* iatype,
                         char* tlabel, char* comment, int32_t* nblk, int32_t* nx, int32_t* ny,
                         int32_t* nz, int32_t* spare_count, int32_t* ispare, float* xc, float* yc,
                         float* zc, int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                         int32_t* xloc, int32_t* yloc, int32_t* zloc, int32_t* loc, int32_t* cnt,
                         int32_t* idata, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len);

TIVLO_API void vnf_rnv3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* xcap, const int32_t* ycap, const int32_t* zcap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare,
                         float* xc, float* yc, float* zc, int32_t* gexp, char* xlab, char* ylab,
                         char* zlab, char* blab, int32_t* xloc, int32_t* yloc, int32_t* zloc,
                         int32_t* loc, int32_t* cnt, float* v1, float* v2, float* v3, int32_t* dexp,
                         int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                         size_t ylab_len, size_t zlab_len, size_t blab_len);

TIVLO_API void vnf_ruf1_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ispare, float* x0, float* dx,
                         int32_t* gexp, char* xlab, char* blab, int32_t* loc, float* data,
                         int32_t* dexp, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t blab_len);

TIVLO_API void vnf_ruf3_(const int32_t* ufid, int32_t* den, const int32_t* block_cap,
                         const int32_t* data_cap, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* nblk, int32_t* nx, int32_t* ny, int32_t* nz, int32_t* ispare,
                         float* x0, float* dx, float* y0, float* dy, float* z0, float* dz,
                         int32_t* gexp, char* xlab, char* ylab, char* zlab, char* blab,
                         int32_t* loc, int32_t* cnt, float* data, int32_t* dexp, int32_t* ier,
                         size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t ylab_len,
                         size_t zlab_len, size_t blab_len);

/* vnf_rvtx_: reads in mode 1, so the attributes lie one after another, each
 * nv_out values long.  The reader's file-address outputs are the worker's
 * own. */
TIVLO_API void vnf_rvtx_(const int32_t* ufid, int32_t* den, const int32_t* dim_cap,
                         const int32_t* att_cap, const int32_t* coord_cap,
                         const int32_t* att_value_cap, int32_t* ndim, int32_t* natt, int32_t* nvert,
                         int32_t* nv_out, int32_t* iatype, char* tlabel, char* comment,
                         int32_t* ispare, char* coord_labels, char* att_labels, float* coords,
                         int32_t* coord_exp, float* atts, int32_t* att_exps, int32_t* ier,
                         size_t tlabel_len, size_t comment_len, size_t coord_len, size_t att_len);

/* ---- Writers ---------------------------------------------------------------
 *
 * Each appends one dataset at the end of data of the file (DEN = count + 1)
 * with the file library's writer of its type, whose arguments after its FID
 * follow ufid, and flushes the file with vnuflu_.  When the writer fails,
 * the line "VNF_<name>: Uniform array not writen, error = " (vnf_wvtx:
 * "VNF_WVTX: VNWVTX array not writen, error = ") and its code in 4
 * characters go out and IER is its code; the dataset then has no directory
 * entry.  No writer changes its inputs except where stated. */

/* vnf_wr_ifl_: Int/Float List (vnwifl_). */
TIVLO_API void vnf_wr_ifl_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                           const char* comment, const int32_t* nint, const int32_t* nflt,
                           const int32_t* narr, const int32_t* ints, const float* flts,
                           const float* arr, int32_t* ier, size_t tlabel_len, size_t comment_len);

/* vnf_wnf3_: Non-Unif. 3D FLT (vnwnf3_). */
TIVLO_API void vnf_wnf3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* ispare,
                         const float* xc, const float* yc, const float* zc, const char* xlab,
                         const char* ylab, const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                         const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                         const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                         const int32_t* kdlist, const float* data, int32_t* ier, size_t tlabel_len,
                         size_t comment_len, size_t xlab_len, size_t ylab_len, size_t zlab_len,
                         size_t blab_len);

/* vnf_wnv3_: Non-Unif. 3D VEC (vnwnv3_). */
TIVLO_API void vnf_wnv3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* ispare,
                         const float* xc, const float* yc, const float* zc, const char* xlab,
                         const char* ylab, const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* ioff,
                         const int32_t* lo, const int32_t* hi1, const int32_t* hi2,
                         const int32_t* hi3, const int32_t* idlist, const int32_t* jdlist,
                         const int32_t* kdlist, const float* v1, const float* v2, const float* v3,
                         int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                         size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnf_wng3_: Non-Unif. 3D GRD (vnwng3_). */
TIVLO_API void vnf_wng3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* spare_ld,
                         const int32_t* spare_count, const int32_t* ispare, const float* xc,
                         const float* yc, const float* zc, const char* xlab, const char* ylab,
                         const char* zlab, const char* blab, const int32_t* ioffx,
                         const int32_t* ioffy, const int32_t* ioffz, const int32_t* lo,
                         const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                         const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                         int32_t* ier, size_t tlabel_len, size_t comment_len, size_t xlab_len,
                         size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnf_wni3_: Non-Unif. 3D INT (vnwni3_). */
TIVLO_API void vnf_wni3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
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

/* vnf_wngd_: NonUn. MxN Float (vnwngd_).  A ufid not in the table gives 1. */
TIVLO_API void vnf_wngd_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* m, const int32_t* n,
                         const int32_t* dims, const int32_t* data_ld, const int32_t* spare_count,
                         const int32_t* ispare, const char* axis_labels, const char* att_labels,
                         const float* grids, const float* data, int32_t* ier, size_t tlabel_len,
                         size_t comment_len, size_t axis_len, size_t att_len);

/* vnf_wuf3_: Uniform 3D Float (vnwuf3_).  A ufid not in the table gives 1. */
TIVLO_API void vnf_wuf3_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* nblk, const int32_t* ispare,
                         const float* x0, const float* dx, const float* y0, const float* dy,
                         const float* z0, const float* dz, const char* xlab, const char* ylab,
                         const char* zlab, const char* blab, const int32_t* ioff, const int32_t* lo,
                         const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                         const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                         const float* data, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len);

/* vnf_wvtx_: Vertex List (vnwvtx_).  A ufid not in the table gives 1. */
TIVLO_API void vnf_wvtx_(const int32_t* ufid, const int32_t* iatype, const char* tlabel,
                         const char* comment, const int32_t* ndim, const int32_t* natt,
                         const int32_t* nvert, const int32_t* ispare, const char* coord_labels,
                         const char* att_labels, const int32_t* att_ld, const float* coords,
                         const float* atts, int32_t* ier, size_t tlabel_len, size_t comment_len,
                         size_t coord_len, size_t att_len);

/* vnf_wf1_: a multi-block one-dimensional float dataset.  f holds, with
 * *uniform non-zero, the nblk origins, the nblk steps and then the data of
 * all blocks (block k has lengths[k] values), written as one Uniform 1D
 * Float dataset; with *uniform 0 the x grids of all blocks followed by their
 * data, written as one Non-Unif. 3D FLT dataset with one-point zero y and z
 * grids and blank y and z labels.  Writer failure lines: "VNF_WF1: Uniform
 * array not writen, error = " and "VNF_WF1: Nonuniform array not writen,
 * error =". */
TIVLO_API void vnf_wf1_(const int32_t* ufid, const float* f, const int32_t* lengths,
                        const int32_t* nblk, const char* tlabel, const char* comment,
                        const char* xlabs, const char* blabs, const int32_t* uniform,
                        const int32_t* ispare, const int32_t* iatype, int32_t* ier,
                        size_t tlabel_len, size_t comment_len, size_t xlab_len, size_t blab_len);

/* vnf_write_: one block of nx x ny x nz values with the grid g (x grid in
 * g[0..nx), y in g[nx..nx+ny), z after it), written as Uniform 1D Float,
 * Uniform 3D Float or Non-Unif. 3D FLT.  *mode > 2 tests each axis for
 * uniform spacing (single precision; spacings may differ by less than
 * 2^-22 x max(max(n, 128) x step, |first|, |last|); a descending axis is
 * never uniform); *mode 2 takes zero origins and unit steps without reading
 * g.  *one_d 1 with a uniform x writes Uniform 1D Float; with a non-uniform
 * x it sets *ny and *nz to 1 and writes Non-Unif. 3D FLT with one-point zero
 * y and z grids (g is read only for its nx x values and is never written).
 * Writer failure lines: "VNF_WRITE: VNWUF1 array not writen, error = " and
 * "VNF_WRITE: Non-Uniform array not writen, error = ". */
TIVLO_API void vnf_write_(const int32_t* mode, const int32_t* ufid, const float* data,
                          const int32_t* nx, int32_t* ny, int32_t* nz, const float* g,
                          const int32_t* iatype, const int32_t* ispare, const char* tlabel,
                          const char* comment, const char* blab, const char* xlab, const char* ylab,
                          const char* zlab, const int32_t* one_d, int32_t* ier, size_t tlabel_len,
                          size_t comment_len, size_t blab_len, size_t xlab_len, size_t ylab_len,
                          size_t zlab_len);

/* ---- IDL entry points (argc, argv) ------------------------------------------
 *
 * A wrong argc sends the entry's line (for example "VNF_SLRNF3: Expect 33,
 * number of variables is" and the count in 3 characters) and returns with
 * no argument touched.  Otherwise argv slots 0.. feed the worker's explicit
 * arguments in order, texts being IDL byte arrays with a byte-length slot:
 *
 * Readers hand the worker the string scratch for TLABEL, COMMENT and the
 * label arrays, pass block, dimension and attribute capacities on as at
 * most 512 (the labels of the scratch), and afterwards, whatever IER is,
 * copy labels back with the bytes-per-label slot: grid types as many as the
 * block capacity, NGD and VTX as many dimension and attribute labels as the
 * counts read, never more than the capacity or 512.  Only NGD and VTX copy
 * TLABEL and COMMENT back.
 *   vnf_slrifl (19)  vnf_rifl, no labels        vnf_slrnf3 (33)  labels width slot 31
 *   vnf_slrng3 (30)  labels width slot 28       vnf_slrngd (27)  texts 24, dims 25, atts 26
 *   vnf_slrni3 (34)  labels width slot 32       vnf_slrnv3 (35)  labels width slot 33
 *   vnf_slruf1 (21)  labels width slot 19       vnf_slruf3 (30)  labels width slot 28
 *   vnf_slrvtx (24)  texts 21, dims 22, atts 23
 *
 * Writers convert TLABEL and COMMENT into the scratch and label arrays into
 * the scratch labels (a string count above 512 is lowered to 512 in the
 * caller's variable, with a warning line), then call the worker:
 *   vnf_slwifl (12) vnf_wr_ifl   vnf_slwnf3 (28) vnf_wnf3, (30) vnf_wnv3
 *   vnf_slwng3 (28) vnf_wng3     vnf_slwni3 (32) vnf_wni3
 *   vnf_slwvtx (17) vnf_wvtx     vnf_slwf1 (16) vnf_wf1
 *   vnf_slwrite (18) vnf_write, six texts of 240 characters, byte length slot 17
 *   vnf_slwstr: 28 vnf_wnf3, 30 vnf_wnv3, 29 vnf_wuf3, 17 vnf_wngd, 16 and 18
 *   vnf_wvtx; TLABEL in slot 2 with its length in slot argc-2, COMMENT in
 *   slot 3 with its length in slot argc-1.
 */

/* vnf_slrifl: reads an Int/Float List dataset (vnf_rifl).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      room of the integer list
 *   3     LONG         in      room of the float list
 *   4     LONG         in      room of the float array
 *   5     LONG         in      room of the float-list exponents
 *   6     LONG         out     integer count
 *   7     LONG         out     float-list count
 *   8     LONG         out     float-array count
 *   9     LONG         out     IATYPE
 *   10    BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   11    BYTE array   in      COMMENT; left as passed
 *   12    LONG array   out     integer list
 *   13    FLOAT array  out     float list
 *   14    LONG array   out     float-list exponents
 *   15    FLOAT array  out     float array
 *   16    LONG         out     float-array exponent
 *   17    LONG         out     status IER
 *   18    LONG         in      not read
 */
TIVLO_API void vnf_slrifl_(int argc, void** argv);

/* vnf_slrnf3: reads a Non-Unif. 3D FLT dataset (vnf_rnf3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      block capacity, passed on as at most 512
 *   3-5   LONG         in      room of the x, y and z grid arrays
 *   6     LONG         in      room of the data array
 *   7     LONG         out     IATYPE
 *   8     BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   9     BYTE array   in      COMMENT; left as passed
 *   10    LONG         out     IPNBLK, the block count
 *   11-13 LONG array   out     nx, ny, nz per block
 *   14    LONG array   out     ISPARE
 *   15-17 FLOAT array  out     x, y and z grids of all blocks
 *   18    LONG array   out     GEXP, grid exponent per block
 *   19-22 BYTE array   out     x, y, z and block labels; back: as many as slot
 *                              2 says, of slot 31 bytes each
 *   23-25 LONG array   out     XLOC, YLOC, ZLOC: where each block's grids start
 *                              in the grid arrays
 *   26    LONG array   out     LOC: where each block's data starts
 *   27    LONG array   out     CNT: data count per block
 *   28    FLOAT array  out     data
 *   29    LONG array   out     DEXP, data exponent per block
 *   30    LONG         out     status IER
 *   31    LONG         in      bytes per label in the label slots
 *   32    LONG         in      not read
 */
TIVLO_API void vnf_slrnf3_(int argc, void** argv);

/* vnf_slrng3: reads a Non-Unif. 3D GRD dataset (vnf_rng3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      block capacity, passed on as at most 512
 *   3-5   LONG         in      room of the x, y and z grid arrays
 *   6     LONG         in      room of ISPARE
 *   7     LONG         out     IATYPE
 *   8     BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   9     BYTE array   in      COMMENT; left as passed
 *   10    LONG         out     IPNBLK
 *   11-13 LONG array   out     nx, ny, nz per block
 *   14    LONG         out     spare count
 *   15    LONG array   out     ISPARE
 *   16-18 FLOAT array  out     x, y and z grids of all blocks
 *   19    LONG array   out     GEXP
 *   20-23 BYTE array   out     x, y, z and block labels; back: as many as slot
 *                              2 says, of slot 28 bytes each
 *   24-26 LONG array   out     XLOC, YLOC, ZLOC: where each block's grids start
 *                              in the grid arrays
 *   27    LONG         out     status IER
 *   28    LONG         in      bytes per label in the label slots
 *   29    LONG         in      not read
 */
TIVLO_API void vnf_slrng3_(int argc, void** argv);

/* vnf_slrngd: reads a NonUn. MxN Float dataset (vnf_rngd).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      dimension capacity, passed on as at most 512
 *   3     LONG         in      attribute capacity, passed on as at most 512
 *   4     LONG         in      room of the grids (all grid values together)
 *   5     LONG         in      room of the data per attribute
 *   6     LONG         in      room of ISPARE
 *   7     LONG         out     IATYPE
 *   8     BYTE array   out     TLABEL, back as slot 24 bytes
 *   9     BYTE array   out     COMMENT, back as slot 24 bytes
 *   10    LONG         out     dimension count
 *   11    LONG         out     attribute count
 *   12    LONG array   out     grid lengths
 *   13    LONG         out     product of the grid lengths (points per
 *                              attribute)
 *   14    LONG         out     spare count
 *   15    LONG array   out     ISPARE
 *   16    BYTE array   out     dimension labels; back: slot 10 of them (at most
 *                              slot 2), slot 25 bytes each
 *   17    BYTE array   out     attribute labels; back: slot 11 of them (at most
 *                              slot 3), slot 26 bytes each
 *   18    FLOAT array  out     grids
 *   19    LONG         out     grid exponent
 *   20    FLOAT array  out     data
 *   21    LONG         out     data exponent
 *   22    LONG array   out     per-array exponents (room for the larger of the
 *                              dimension and attribute counts)
 *   23    LONG         out     status IER
 *   24    LONG         in      byte length of slots 8 and 9
 *   25    LONG         in      bytes per dimension label
 *   26    LONG         in      bytes per attribute label
 */
TIVLO_API void vnf_slrngd_(int argc, void** argv);

/* vnf_slrni3: reads a Non-Unif. 3D INT dataset (vnf_rni3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      block capacity, passed on as at most 512
 *   3-5   LONG         in      room of the x, y and z grid arrays
 *   6     LONG         in      room of ISPARE
 *   7     LONG         in      room of the data array
 *   8     LONG         out     IATYPE
 *   9     BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   10    BYTE array   in      COMMENT; left as passed
 *   11    LONG         out     IPNBLK
 *   12-14 LONG array   out     nx, ny, nz per block
 *   15    LONG         out     spare count
 *   16    LONG array   out     ISPARE
 *   17-19 FLOAT array  out     x, y and z grids of all blocks
 *   20    LONG array   out     GEXP
 *   21-24 BYTE array   out     x, y, z and block labels; back: as many as slot
 *                              2 says, of slot 32 bytes each
 *   25-27 LONG array   out     XLOC, YLOC, ZLOC: where each block's grids start
 *                              in the grid arrays
 *   28    LONG array   out     LOC
 *   29    LONG array   out     CNT
 *   30    LONG array   out     data (integers)
 *   31    LONG         out     status IER
 *   32    LONG         in      bytes per label in the label slots
 *   33    LONG         in      not read
 */
TIVLO_API void vnf_slrni3_(int argc, void** argv);

/* vnf_slrnv3: reads a Non-Unif. 3D VEC dataset (vnf_rnv3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      block capacity, passed on as at most 512
 *   3-5   LONG         in      room of the x, y and z grid arrays
 *   6     LONG         in      room of each component array
 *   7     LONG         out     IATYPE
 *   8     BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   9     BYTE array   in      COMMENT; left as passed
 *   10    LONG         out     IPNBLK
 *   11-13 LONG array   out     nx, ny, nz per block
 *   14    LONG array   out     ISPARE
 *   15-17 FLOAT array  out     x, y and z grids of all blocks
 *   18    LONG array   out     GEXP
 *   19-22 BYTE array   out     x, y, z and block labels; back: as many as slot
 *                              2 says, of slot 33 bytes each
 *   23-25 LONG array   out     XLOC, YLOC, ZLOC: where each block's grids start
 *                              in the grid arrays
 *   26    LONG array   out     LOC
 *   27    LONG array   out     CNT
 *   28-30 FLOAT array  out     first, second and third vector components
 *   31    LONG array   out     DEXP
 *   32    LONG         out     status IER
 *   33    LONG         in      bytes per label in the label slots
 *   34    LONG         in      not read
 */
TIVLO_API void vnf_slrnv3_(int argc, void** argv);

/* vnf_slruf1: reads a Uniform 1D Float dataset (vnf_ruf1).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      block capacity, passed on as at most 512
 *   3     LONG         in      room of the data array
 *   4     LONG         out     IATYPE
 *   5     BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   6     BYTE array   in      COMMENT; left as passed
 *   7     LONG         out     IPNBLK
 *   8     LONG array   out     nx per block
 *   9     LONG array   out     ISPARE
 *   10    FLOAT array  out     x origin per block
 *   11    FLOAT array  out     x step per block
 *   12    LONG array   out     GEXP
 *   13    BYTE array   out     x labels; back: as many as slot 2 says, of slot
 *                              19 bytes each
 *   14    BYTE array   out     block labels; back as slot 13
 *   15    LONG array   out     LOC
 *   16    FLOAT array  out     data
 *   17    LONG array   out     DEXP
 *   18    LONG         out     status IER
 *   19    LONG         in      bytes per label in the label slots
 *   20    LONG         in      not read
 */
TIVLO_API void vnf_slruf1_(int argc, void** argv);

/* vnf_slruf3: reads a Uniform 3D Float dataset (vnf_ruf3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      block capacity, passed on as at most 512
 *   3     LONG         in      room of the data array
 *   4     LONG         out     IATYPE
 *   5     BYTE array   in      TLABEL; left as passed (the text read stays in
 *                              the scratch)
 *   6     BYTE array   in      COMMENT; left as passed
 *   7     LONG         out     IPNBLK
 *   8-10  LONG array   out     nx, ny, nz per block
 *   11    LONG array   out     ISPARE
 *   12-17 FLOAT array  out     x origin, x step, y origin, y step, z origin, z
 *                              step, each per block
 *   18    LONG array   out     GEXP
 *   19-22 BYTE array   out     x, y, z and block labels; back: as many as slot
 *                              2 says, of slot 28 bytes each
 *   23    LONG array   out     LOC
 *   24    LONG array   out     CNT
 *   25    FLOAT array  out     data
 *   26    LONG array   out     DEXP
 *   27    LONG         out     status IER
 *   28    LONG         in      bytes per label in the label slots
 *   29    LONG         in      not read
 */
TIVLO_API void vnf_slruf3_(int argc, void** argv);

/* vnf_slrvtx: reads a Vertex List dataset (vnf_rvtx).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in/out  DEN: 0 the file's current dataset, above the
 *                              count the last; out: the next dataset to read
 *   2     LONG         in      dimension capacity, passed on as at most 512
 *   3     LONG         in      attribute capacity, passed on as at most 512
 *   4     LONG         in      room of the coordinates
 *   5     LONG         in      room of the attribute values
 *   6     LONG         out     dimension count
 *   7     LONG         out     attribute count
 *   8     LONG         out     vertex count
 *   9     LONG         out     vertices delivered
 *   10    LONG         out     IATYPE
 *   11    BYTE array   out     TLABEL, back as slot 21 bytes
 *   12    BYTE array   out     COMMENT, back as slot 21 bytes
 *   13    LONG array   out     ISPARE
 *   14    BYTE array   out     dimension labels; back: slot 6 of them (at most
 *                              slot 2), slot 22 bytes each
 *   15    BYTE array   out     attribute labels; back: slot 7 of them (at most
 *                              slot 3), slot 23 bytes each
 *   16    FLOAT array  out     coordinates
 *   17    LONG         out     coordinate exponent
 *   18    FLOAT array  out     attribute values
 *   19    LONG array   out     attribute exponents
 *   20    LONG         out     status IER
 *   21    LONG         in      byte length of slots 11 and 12
 *   22    LONG         in      bytes per dimension label
 *   23    LONG         in      bytes per attribute label
 */
TIVLO_API void vnf_slrvtx_(int argc, void** argv);

/* vnf_slwrite: appends one block as Uniform 1D Float, Uniform 3D Float or
   Non-Unif. 3D FLT (vnf_write).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      grid mode: above 2 tests the axes for uniform
 *                              spacing, 2 takes zero origins and unit steps
 *   1     LONG         in      user file id, 0 for the current file
 *   2     FLOAT array  in      data
 *   3     LONG         in      nx
 *   4-5   LONG         in/out  ny, nz; set to 1 for a one-dimensional non-
 *                              uniform x
 *   6     FLOAT array  in      grid array G: x, then y, then z; only the x grid
 *                              is read when slot 15 is 1 and x is not uniform
 *   7     LONG         in      IATYPE
 *   8     LONG array   in      ISPARE
 *   9-14  BYTE array   in      TLABEL, COMMENT, block, x, y and z label (240
 *                              characters each)
 *   15    LONG         in      one-dimensional flag
 *   16    LONG         out     status IER
 *   17    LONG         in      byte length of each of slots 9 to 14
 */
TIVLO_API void vnf_slwrite_(int argc, void** argv);

/* vnf_slwf1: appends a multi-block one-dimensional float dataset (vnf_wf1).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     FLOAT array  in      F: origins and steps, or x grids, then the data
 *                              of all blocks
 *   2     LONG array   in      block lengths
 *   3     LONG         in/out  IPNBLK; above 512 lowered to 512
 *   4     BYTE array   in      TLABEL, byte length in slot 12
 *   5     BYTE array   in      COMMENT, byte length in slot 13
 *   6     BYTE array   in      x labels: IPNBLK of them, slot 14 bytes each
 *   7     BYTE array   in      block labels: IPNBLK of them, slot 15 bytes each
 *   8     LONG         in      uniform flag: non-zero writes Uniform 1D Float
 *   9     LONG array   in      ISPARE
 *   10    LONG         in      IATYPE
 *   11    LONG         out     status IER
 *   12-15 LONG         in      byte lengths of slots 4 to 7
 */
TIVLO_API void vnf_slwf1_(int argc, void** argv);

/* vnf_slwifl: appends an Int/Float List dataset (vnf_wr_ifl).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in      IATYPE
 *   2     BYTE array   in      TLABEL, byte length in slot 11
 *   3     BYTE array   in      COMMENT, byte length in slot 11
 *   4     LONG         in      integer count
 *   5     LONG         in      float-list count
 *   6     LONG         in      float-array count
 *   7     LONG array   in      integer list
 *   8     FLOAT array  in      float list
 *   9     FLOAT array  in      float array
 *   10    LONG         out     status IER
 *   11    LONG         in      byte length of slots 2 and 3
 */
TIVLO_API void vnf_slwifl_(int argc, void** argv);

/* vnf_slwnf3: with 30 arguments appends a Non-Unif. 3D VEC dataset
   (vnf_wnv3), as in the table; with 28 a Non-Unif. 3D FLT dataset (vnf_wnf3)
   whose slots 0-23 are the same, then 24 the data (FLOAT array, in), 25 IER
   (LONG, out), 26 the byte length of TLABEL and of each label and 27 that of
   COMMENT.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in      IATYPE
 *   2     BYTE array   in      TLABEL, byte length in slot argc-2
 *   3     BYTE array   in      COMMENT, byte length in slot argc-1
 *   4     LONG         in/out  IPNBLK, the block count; above 512 lowered to
 *                              512
 *   5     LONG array   in      ISPARE
 *   6-8   FLOAT array  in      x, y and z grids of all blocks
 *   9-12  BYTE array   in      x, y, z and block labels: IPNBLK (slot 4) of
 *                              them, slot argc-2 bytes each
 *   13-15 LONG array   in      IOFFX, IOFFY, IOFFZ: where each block's grids
 *                              start in the grid arrays
 *   16    LONG array   in      IOFF: where each block's data starts
 *   17    LONG array   in      lo: the lower bound of every block array
 *   18-20 LONG array   in      hi1, hi2, hi3: each block's upper array bounds
 *   21-23 LONG array   in      IDLIST, JDLIST, KDLIST: the DO-lists per block
 *                              that select what is written
 *   24-26 FLOAT array  in      x, y and z vector components
 *   27    LONG         out     status IER
 *   28    LONG         in      byte length of TLABEL and of each label
 *   29    LONG         in      byte length of COMMENT
 */
TIVLO_API void vnf_slwnf3_(int argc, void** argv);

/* vnf_slwng3: appends a Non-Unif. 3D GRD dataset (vnf_wng3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in      IATYPE
 *   2     BYTE array   in      TLABEL, byte length in slot 26
 *   3     BYTE array   in      COMMENT, byte length in slot 27
 *   4     LONG         in/out  IPNBLK, the block count; above 512 lowered to
 *                              512
 *   5     LONG         in      leading dimension of ISPARE
 *   6     LONG         in      spare count
 *   7     LONG array   in      ISPARE
 *   8-10  FLOAT array  in      x, y and z grids of all blocks
 *   11-14 BYTE array   in      x, y, z and block labels: IPNBLK (slot 4) of
 *                              them, slot 26 bytes each
 *   15-17 LONG array   in      IOFFX, IOFFY, IOFFZ: where each block's grids
 *                              start in the grid arrays
 *   18    LONG array   in      lo: the lower bound of every block array
 *   19-21 LONG array   in      hi1, hi2, hi3: each block's upper array bounds
 *   22-24 LONG array   in      IDLIST, JDLIST, KDLIST: the DO-lists per block
 *                              that select what is written
 *   25    LONG         out     status IER
 *   26    LONG         in      byte length of TLABEL and of each label
 *   27    LONG         in      byte length of COMMENT
 */
TIVLO_API void vnf_slwng3_(int argc, void** argv);

/* vnf_slwni3: appends a Non-Unif. 3D INT dataset (vnf_wni3).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in      IATYPE
 *   2     BYTE array   in      TLABEL, byte length in slot 30
 *   3     BYTE array   in      COMMENT, byte length in slot 31
 *   4     LONG         in/out  IPNBLK, the block count; above 512 lowered to
 *                              512
 *   5     LONG         in      leading dimension of ISPARE
 *   6     LONG         in      spare count
 *   7     LONG array   in      ISPARE
 *   8-10  FLOAT array  in      x, y and z grids of all blocks
 *   11-14 BYTE array   in      x, y, z and block labels: IPNBLK (slot 4) of
 *                              them, slot 30 bytes each
 *   15-17 LONG array   in      IOFFX, IOFFY, IOFFZ: where each block's grids
 *                              start in the grid arrays
 *   18    LONG array   in      IOFF: where each block's data starts
 *   19    LONG array   in      lo: the lower bound of every block array
 *   20-22 LONG array   in      hi1, hi2, hi3: each block's upper array bounds
 *   23-25 LONG array   in      IDLIST, JDLIST, KDLIST: the DO-lists per block
 *                              that select what is written
 *   26    LONG         in      nbits of the integer packing
 *   27    LONG         in      shift of the integer packing
 *   28    LONG array   in      data (integers)
 *   29    LONG         out     status IER
 *   30    LONG         in      byte length of TLABEL and of each label
 *   31    LONG         in      byte length of COMMENT
 */
TIVLO_API void vnf_slwni3_(int argc, void** argv);

/* vnf_slwvtx: appends a Vertex List dataset (vnf_wvtx).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in      IATYPE
 *   2     BYTE array   in      TLABEL, byte length in slot 14
 *   3     BYTE array   in      COMMENT, byte length in slot 16
 *   4     LONG         in/out  dimension count; above 512 lowered to 512
 *   5     LONG         in/out  attribute count; above 512 lowered to 512
 *   6     LONG         in      vertex count
 *   7     LONG array   in      ISPARE
 *   8     BYTE array   in      dimension labels: slot 4 of them, slot 14 bytes
 *                              each
 *   9     BYTE array   in      attribute labels: slot 5 of them, slot 15 bytes
 *                              each
 *   10    LONG         in      leading dimension of the attribute values
 *   11    FLOAT array  in      coordinates
 *   12    FLOAT array  in      attribute values
 *   13    LONG         out     status IER
 *   14    LONG         in      byte length of TLABEL and of each dimension
 *                              label
 *   15    LONG         in      byte length of each attribute label
 *   16    LONG         in      byte length of COMMENT
 */
TIVLO_API void vnf_slwvtx_(int argc, void** argv);

/* vnf_slwstr: appends a dataset whose type the argument count chooses; the
   table is the 30-argument form (Non-Unif. 3D VEC, vnf_wnv3), and 28 is the
   Non-Unif. 3D FLT form, both with the slots of vnf_slwnf3.  In every form
   slot 0 is the user file id, 1 IATYPE, 2 TLABEL with its byte length in
   slot argc-2 and 3 COMMENT with its byte length in slot argc-1.  29
   (Uniform 3D Float, vnf_wuf3): 4 IPNBLK, 5 ISPARE, 6-11 x origin, x step, y
   origin, y step, z origin, z step (FLOAT arrays, per block), 12-15 x, y, z
   and block labels (IPNBLK of slot 27 bytes), 16 IOFF, 17 lo, 18-20 hi1-hi3,
   21-23 the DO-lists, 24 data, 25 IER, 26 not read.  17 (NonUn. MxN Float,
   vnf_wngd): 4 dimension count and 5 attribute count (both lowered to 512 as
   label counts), 6 grid lengths, 7 leading dimension of the data, 8 spare
   count, 9 ISPARE, 10 and 11 dimension and attribute labels (slot 4 and slot
   5 of them, slot 15 bytes each), 12 grids, 13 data, 14 IER.  16 and 18
   (Vertex List, vnf_wvtx): slots 0-13 as vnf_slwvtx, both label arrays of
   slot 14 bytes; slot 15 of the 18 form is not read.  A ufid not in the
   table gives 1 in the 29, 17, 16 and 18 forms.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, 0 for the current file
 *   1     LONG         in      IATYPE
 *   2     BYTE array   in      TLABEL, byte length in slot argc-2
 *   3     BYTE array   in      COMMENT, byte length in slot argc-1
 *   4     LONG         in/out  IPNBLK, the block count; above 512 lowered to
 *                              512
 *   5     LONG array   in      ISPARE
 *   6-8   FLOAT array  in      x, y and z grids of all blocks
 *   9-12  BYTE array   in      x, y, z and block labels: IPNBLK (slot 4) of
 *                              them, slot argc-2 bytes each
 *   13-15 LONG array   in      IOFFX, IOFFY, IOFFZ: where each block's grids
 *                              start in the grid arrays
 *   16    LONG array   in      IOFF: where each block's data starts
 *   17    LONG array   in      lo: the lower bound of every block array
 *   18-20 LONG array   in      hi1, hi2, hi3: each block's upper array bounds
 *   21-23 LONG array   in      IDLIST, JDLIST, KDLIST: the DO-lists per block
 *                              that select what is written
 *   24-26 FLOAT array  in      x, y and z vector components
 *   27    LONG         out     status IER
 *   28    LONG         in      byte length of TLABEL and of each label
 *   29    LONG         in      byte length of COMMENT
 */
TIVLO_API void vnf_slwstr_(int argc, void** argv);

#ifdef __cplusplus
}
#endif

#endif
