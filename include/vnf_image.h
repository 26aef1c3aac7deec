/* Curve resampling and image regridding.

   put2uniform resamples a tabulated curve onto equally spaced points;
   unfold_regrid maps an image through up to three response polynomials,
   optionally exponentiates and bins it, and can append the result to the
   file library's current VNF file as a Uniform 3D Float dataset.

   Every routine takes its explicit arguments by reference; the length of
   each character argument follows all explicit arguments, by value, in the
   order of the character arguments.  Integers and reals are 4 bytes, the
   polynomial coefficients 8 bytes.  Arrays are 1-based in the descriptions
   below (element 1 is the first). */
#ifndef TIVLO_VNF_IMAGE_H
#define TIVLO_VNF_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* put2uniform: linear interpolation of the curve (xtab, ytab) at the nout
   points x0 + k dx, k = 0 .. nout-1, stored in yout(ioff + k).
     xtab, ytab  in   ntab points, xtab increasing.
     ntab        in   number of points, at least 2.
     x0, dx      in   first point and step (dx >= 0).
     nout        in   number of output points.
     yout        out  written at ioff .. ioff + nout - 1 only.
     ioff        in   1-based position of the first output point.
   Points before xtab(2) lie on the first interval's line, points beyond
   xtab(ntab) on the last slope.  An interval no wider than 1.0e-18 is a
   repeated abscissa: the slope comes from the next wider interval, and a
   repeated abscissa at the end keeps the slope before it.  When xtab(2) does
   not exceed xtab(1) the first slope is that of the first wider interval (0
   when there is none).
   No status.  Refused, with yout unchanged: ntab < 2, ioff < 1, dx negative
   (or not a number).  nout of 0 or less does nothing. */
TIVLO_API void put2uniform_(const float* xtab, const float* ytab, const int32_t* ntab,
                            const float* x0, const float* dx, const int32_t* nout, float* yout,
                            const int32_t* ioff);

/* sl_put2uniform: IDL entry point; 8 arguments, those of put2uniform.  Any
   other count sends "Put2Uniform: Number of parameters =" and the count in
   4 characters, and touches no argument.
 *
 *   slot  IDL type     dir     meaning
 *   0     FLOAT array  in      xtab, the table's abscissae (ntab of them)
 *   1     FLOAT array  in      ytab, the table's values (ntab of them)
 *   2     LONG         in      ntab
 *   3     FLOAT        in      x0, the first output abscissa
 *   4     FLOAT        in      dx, the output spacing
 *   5     LONG         in      nout, the number of output values
 *   6     FLOAT array  in/out  yout, written from element ioff on
 *   7     LONG         in      ioff, the first element of yout written
 */
TIVLO_API void sl_put2uniform_(int argc, void** argv);

/* unfold_regrid: maps, bins and optionally writes an image.
     img        in/out  nx x ny reals, x fastest; mapped and binned in place.
     xgrid      in      x origin and x spacing of the written dataset.
     ygrid      in      y origin and y spacing.
     nx, ny     in/out  image size; replaced by the binned size.
     kx, ky     in      bin factors; values below 1 are taken as 1.
     vrange     in      lowest and highest value that is mapped.
     vout       in      values for pixels below vrange(1) / above vrange(2).
     vbreak     in      nbreak break points between the curves.
     nbreak     in      0, 1 or 2; a negative count is taken as 0, a count
                        above 2 as 2 (no more than 2 break points are read).
     nc1, c1    in      curve 1: nc1 coefficients, constant term first,
                        evaluated in double precision and rounded to real;
                        nc1 < 1 gives the curve 0 and reads no coefficient.
     nc2, c2    in      curve 2 (read with 1 or 2 break points).
     nc3, c3    in      curve 3 (read with 2 break points).
     iexp       in      non-zero: each mapped value v becomes exp(v).
     iwrite     in      non-zero: append the result to the current VNF file.
     blend      in/out  blend fractions at the breaks (nbreak elements).
                        One break: blend(1) = 0 becomes 0.1.  Two breaks:
                        blend(1) <= 0 becomes 0.1, then blend(2) <= 0
                        becomes blend(1).
     tlabel     in      type label (tlabel_len, 256 from IDL).
     comment    in      comment (comment_len, 2048 from IDL).
     xlab, ylab, zlab, blab  in  axis and block labels (64 from IDL).
     ier        in/out  status.
   A pixel x below vrange(1) gets vout(1); at or above vrange(2) (above it
   with 2 break points) vout(2); otherwise curve 1 below the first break,
   curve 2 from it (up to the second), curve 3 above the second, each pulled
   linearly towards the mean of the two curves that meet at a break, over
   the width blend x (break - vrange(1)) below and above the first break and
   blend(2) x (vrange(2) - break 2) around the second.
   Binning (kx > 1 or ky > 1): each output pixel is the mean of a block of
   kx x ky pixels; columns and rows beyond the last whole block are dropped;
   " Image compression complete" is sent, nx and ny become nx/kx and ny/ky,
   and ier becomes 0.
   Writing (iwrite non-zero; ier must then be 0 on entry unless binning has
   reset it): a Uniform 3D Float dataset of IATYPE 15 with one block of
   nx x ny x 1 values, origin and spacing from xgrid and ygrid (z 0 and 1),
   five zero spare words and the four labels, appended at the end of data of
   the current file, which is then flushed.  Statuses and lines (code 1):
     -1  "UNFOLD_REGRID: Write is not possible.  No VNF files are open! "
     file library's code  "VNF_WRITE: Error getting current file id. IER ="
     -3  "VNF_WRITE: Error in VNGFIN ="
     -4  "VNF_WRITE: Error in VNSDSP"
     file library's code  "VNF_WRITE: Non-Uniform array not writen, error = "
   each followed by the file library's code.  A failed write leaves img,
   nx, ny and blend as mapping and binning made them. */
TIVLO_API void unfold_regrid_(float* img, const float* xgrid, const float* ygrid, int32_t* nx,
                              int32_t* ny, const int32_t* kx, const int32_t* ky,
                              const float* vrange, const float* vout, const float* vbreak,
                              const int32_t* nbreak, const int32_t* nc1, const double* c1,
                              const int32_t* nc2, const double* c2, const int32_t* nc3,
                              const double* c3, const int32_t* iexp, const int32_t* iwrite,
                              float* blend, const char* tlabel, const char* comment,
                              const char* xlab, const char* ylab, const char* zlab,
                              const char* blab, int32_t* ier, size_t tlabel_len, size_t comment_len,
                              size_t xlab_len, size_t ylab_len, size_t zlab_len, size_t blab_len);

/* unfold_slregrid: IDL entry point; 29 arguments.  argv[0..19] are
   unfold_regrid's arguments 1 to 20, argv[26] is ier.  The byte arrays
   argv[20] (type label, 256 characters), argv[22..25] (x, y, z and block
   labels, 64 characters) take their byte count from argv[27], the comment
   argv[21] (2048 characters) from argv[28]; no text goes back.  Any other
   count sends "UNFOLD_SLREGRID: Number of parameters =" and the count in 4
   characters, and touches no argument.
 *
 *   slot  IDL type     dir     meaning
 *   0     FLOAT array  in/out  img: nx x ny values, x fastest; mapped and
 *                              binned in place
 *   1     FLOAT array  in      xgrid: x origin and spacing
 *   2     FLOAT array  in      ygrid: y origin and spacing
 *   3-4   LONG         in/out  nx, ny; out: the binned size
 *   5-6   LONG         in      kx, ky: bin factors
 *   7     FLOAT array  in      vrange: lowest and highest value mapped
 *   8     FLOAT array  in      vout: values below and above vrange
 *   9     FLOAT array  in      vbreak: the break points
 *   10    LONG         in      nbreak: 0, 1 or 2
 *   11    LONG         in      nc1
 *   12    DOUBLE array in      c1: curve 1, constant term first
 *   13    LONG         in      nc2
 *   14    DOUBLE array in      c2: curve 2
 *   15    LONG         in      nc3
 *   16    DOUBLE array in      c3: curve 3
 *   17    LONG         in      iexp: non-zero exponentiates
 *   18    LONG         in      iwrite: non-zero appends to the current VNF file
 *   19    FLOAT array  in/out  blend: blend fractions at the breaks
 *   20    BYTE array   in      TLABEL, slot 27 bytes (256 characters)
 *   21    BYTE array   in      COMMENT, slot 28 bytes (2048 characters)
 *   22-25 BYTE array   in      x, y, z and block labels, slot 27 bytes each (64
 *                              characters)
 *   26    LONG         in/out  ier: status
 *   27    LONG         in      byte count of slots 20 and 22-25
 *   28    LONG         in      byte count of slot 21
 */
TIVLO_API void unfold_slregrid_(int argc, void** argv);

#endif
