/* Two-dimensional multi-block electrostatic potential and field solver.

   The solver finds phi with div(eps grad phi) = S / eps0 (1/eps0 =
   112940906675.8147) on a grid of structured blocks with non-uniform spacing
   in one of six coordinate systems, by Peaceman-Rachford ADI passes with
   Wachspress shifts, and returns the staggered field E = -grad phi.

   Every routine takes all its arguments by reference.  Integers are 4-byte,
   "real" is 4-byte single precision.  Fortran array conventions:
   - point arrays (electrode map, permittivity, source, fields, potential and
     the double work sections) are indexed by point number 0..N;
   - the spacing and coordinate arrays count their elements from 1: block b
     uses elements xoff(b) .. xoff(b)+mx(b) (first direction) and yoff(b) ..
     yoff(b)+my(b) (second direction), its line i at element xoff(b)+i, that
     is C index xoff(b)-1+i; a single block with mx = 4 has xoff = 1 and
     uses dx elements 1 to 5 (C indices 0 to 4).  off(b) instead is a point
     number counted from 0;
   - per-block arrays (mx, my, off, xoff, yoff) hold block b in element b-1;
   - BlockConnectivity(i, j) is element (i-1) + S (j-1);
   - SeamStart(k, i, j) and SeamEnd(k, i, j) are element
     (k-1) + 2 ((i-1) + S (j-1));
   - NeumannSegment records are 5 integers each, BlockPatch records 10;
   - electrode k (map value k > 0) holds the potential in element k of the
     potentials array (C index k-1); the array must hold every electrode
     number the map uses at a block's own points, since the solver cannot
     know its length.
   Point (i, j) of block b is point off(b) + j (mx(b)+1) + i, i = 0..mx(b),
   j = 0..my(b); lines i = 0 and j = 0 are ghost lines filled from the
   neighbouring blocks.

   The solver keeps its section offsets and pass scalars in process-wide
   storage: it is not re-entrant, and two solves must not run at once.
   Warnings go to the output unit the caller passes (6 standard output, 0
   standard error, any other unit through the run time's unit table), none
   when that unit is negative. */
#ifndef TIVLO_P2D_H
#define TIVLO_P2D_H

#include <stdint.h>

#include "tivlo_export.h"
#include "tivlo_traits.h"

/* Statuses of p2d (argument 39). */
enum {
  P2D_CONVERGED = 0,          /* converged */
  P2D_NOT_CONVERGED = 1,      /* pass limit reached, or the solve stalled (see p2d_);
                                 every output written, warning */
  P2D_BAD_SYSTEM = -1,        /* coordinate system not 1 to 6 */
  P2D_R_ZERO_POLAR = -2,      /* r = 0 at a point that needs it, system 3 */
  P2D_R_ZERO_SPHERE = -3,     /* r = 0 at a point that needs it, systems 5 and 6 */
  P2D_SIN_ZERO = -4,          /* sin(theta) = 0 at a point that needs it, systems 4 and 5 */
  P2D_NEUMANN_SYSTEM = -10,   /* Neumann set-up met a system outside 1 to 6 */
  P2D_NO_BLOCKS = -11,        /* NB below 1 */
  P2D_TOO_MANY_BLOCKS = -12,  /* NB above the block capacity S (or above 65536) */
  P2D_BLOCK_TOO_SMALL = -13,  /* mx(b) or my(b) below 2 */
  P2D_BLOCK_OUTSIDE = -14,    /* off negative, xoff/yoff below 1, or points beyond N */
  P2D_BAD_SPACING = -15,      /* a spacing of 0 or less (ghost entries included) */
  P2D_BAD_CHAINS = -16,       /* a block joined to itself, or a cycle of -1 or -2 entries */
  P2D_BAD_NEUMANN_SIDE = -17, /* a Neumann side code of 3 or more */
  P2D_BAD_TABLE = -18,        /* a table entry outside its range (see p2d_) */
  P2D_SINGULAR_COLUMN = -19,  /* a column the field step would reject (see p2d_) */
  P2D_BAD_VALUE = -20,        /* a permittivity, source, potential, tolerance, spacing,
                                 coordinate or coefficient that cannot give a finite
                                 solution (see p2d_) */
  P2D_NOT_FINITE = -21,       /* a potential or field beyond single precision; every
                                 output written, warning */
  P2D_TOO_MANY_SHIFTS = -98,  /* more Wachspress parameters needed than mwachs allows */
  P2D_SHORT_WORK = -99        /* work array too short */
};

#ifdef __cplusplus
extern "C" {
#endif

/* p2d: solve for the potential and the field.

   In:  conn (S x S)         BlockConnectivity; (i, j) = -1/-2: block j on the
                             low side of block i in direction 1/2; +1/+2 on
                             the high side; 0 not connected.
        seam_start, seam_end (2 x S x S) first and last index, in direction
                             k, of the points of block i shared with block j;
                             in the seam's normal direction the seam line.
        n                    highest point number N.
        eps_mode             0: uniform permittivity eps[0]; otherwise one
                             value per cell; above 0 the permittivity is also
                             mirrored onto Neumann segments (eps is updated).
        unused6, unused7     not read.
        s                    block capacity S (leading dimension of the tables).
        map (0:N)            ElectrodeMap: 0 free, k > 0 held at electrode k.
        tolerance            convergence: change between passes no more than
                             tolerance x range of the potential; finite, 0 or
                             more.
        dx, dy               spacings: element xoff(b)+i (yoff(b)+j) is the
                             distance from line i (j) of block b to the next.
        eps                  relative permittivity (see eps_mode).
        source (0:N)         source term; at electrode points it is
                             overwritten with the electrode potential.
        mx, my (NB)          highest line index of each block in each direction.
        maxit                passes 0 to maxit are made.
        off (NB)             first point of each block, counted from 0.
        xoff, yoff (NB)      element, counted from 1, of each block's line 0
                             in dx and x (xoff) and in dy and y (yoff); below
                             1 is refused with -14.
        unit                 output unit for warnings; none when negative.
        lwork                length of work in words.
        mwachs               capacity of the Wachspress table minus one.
        nb                   number of blocks NB.
        unused25             not read.
        neumann (5 x *)      segments: first, last, line, side code, block.
                             Side code 1 / -1: a line of constant i on the
                             low / high edge; 2 (or any value above 0 other
                             than 1) the low edge, 0 or below (not -1) the
                             high edge of a line of constant j.
        nneumann, npatch     number of segments and of patches.
        patches (10 x *)     BlockPatch records: words 1-5 half A, 6-10 half B,
                             each laid out as a Neumann segment.
        potentials           potential of electrode k in element k (C index
                             k-1), for every k the map uses.
        system               1 x-y, 2 z-r (axis r = 0), 3 r-theta, 4 theta-phi
                             on the unit sphere, 5 r-theta axisymmetric,
                             6 r-phi equatorial plane.
        x, y                 coordinates of the lines, laid out as dx, dy.
   Work: work (lwork words)  needs o + 24 (N+1) + 2 (mwachs+1) + 5 S words,
                             2 (N+1) more when eps_mode is not 0; o is 1 when
                             work is not 8-byte aligned, otherwise 0.
   Out: field1, field2 (0:N) staggered field: field1(i, j) between lines i and
                             i+1, field2(i, j) between lines j and j+1.
                             With TIVLO_SEAM_EXCHANGE 1 the normal component
                             is then exchanged across every seam and patch
                             (p2dseb), so that each block's interval beyond
                             its seam line holds its neighbour's value; with
                             0 the field is p2dfld's alone (0 on those
                             intervals unless a Neumann segment mirrors them).
        phi (0:N)            potential.
        pass                 number of the last pass made (-1 when maxit < 0).
        status               see the P2D_ values above.

   Failures:
   -99: nothing is written but the status (and, unit >= 0, a warning showing
        "Needed:" and "Provided:"); the work array is untouched.
   -11 to -20: refused before anything is written but the status; no warning.
        -15 is a spacing of 0 or less (-inf included); NaN or +inf is -20.
        -18 covers: a connectivity code outside -2..2; a seam line outside
        1..extent or a seam range reaching outside either block; a Neumann
        segment or patch naming a block outside 1..NB, a line outside
        1..extent or a range outside the block; a patch direction |word 9|
        other than 1 or 2; a negative electrode number.
        -19: in systems 3, 5, 6 a column with x = 0, in system 4 one with
        |sin x| <= 1e-25, whose points the coefficient step lets through
        (all electrodes, or in system 4 a non-zero angle that small).
        -20: a value that would make the potential NaN or the change test
        unreachable: with eps_mode 0 eps[0], otherwise eps at any point of a
        block, not finite or not above 0; the source at a free own point or
        the potential of an electrode the map uses at an own point not
        finite; a tolerance not finite or below 0; a spacing (ghost entries
        included) not finite; the coordinate of line 1 or of the last line
        of a block not finite, or of any line 1..mx (1..my) in a direction
        the system's formulas take (x in systems 3 to 6, y in 2 and 5);
        a coefficient of a free point the coefficient step lets through, or
        a Neumann factor of a segment that meets a free point, that the
        set-up would form as an infinity or NaN (in systems 5 and 6 a
        spacing below the single-precision step of x, so that x + dx/2
        rounds to x).  (The source at electrode points and the coordinates
        of line 0 are not read and are not checked.)
   -21: the solve ran and wrote every output as status 0 does, but a
        potential or a field value it hands out (phi at a block's points,
        field1 on its rows 1..my, field2 on its columns 1..mx) is not
        finite: the solution overflows single precision.  With unit >= 0
        a warning names the first such point.
   -98, -10, -1 to -4 from the set-up: the set-up's partial results stay in
        work; source and eps may already be updated; outputs untouched.
   -1 to -4 from the field step: fields partly written, phi not written.
   Status 1 writes every output, as status 0 does; -21 takes its place
   when the outputs are not finite.  It is also the status of a solve that
   stalled: the change test was met, but over the free points of every
   block off its last lines
   - the largest residual of the difference equations, |S/eps0 - L phi|,
     exceeds 0.5 times the largest forcing there, |S/eps0 - the terms of
     the neighbours held by electrodes| (the potentials have hardly moved
     from where the solve started, as with spacings so unequal that the
     shifts suit none of the others), or
   - the largest residual over its point's diagonal, |S/eps0 - L phi| /
     |qb1 + qb2| (the change one relaxation step would make there),
     exceeds 2e7 times the change of the last pass, errmax + 2^-52
     max(|phimax|, |phimin|) (the passes barely move potentials still far
     from the solution, as with one interval far narrower than the others,
     whose large coefficients keep the residual below half the forcing).
   Potentials and pass count are those of the passes made; with unit >= 0 a
   warning says "POISSON solve stalled after" the pass count. */
TIVLO_API void p2d_(const int32_t* conn, const int32_t* seam_start, const int32_t* seam_end,
                    const int32_t* n, const int32_t* eps_mode, const int32_t* unused6,
                    const int32_t* unused7, const int32_t* s, const int32_t* map,
                    const float* tolerance, const float* dx, const float* dy, float* eps,
                    float* source, const int32_t* mx, const int32_t* maxit, const int32_t* my,
                    const int32_t* off, const int32_t* xoff, const int32_t* yoff,
                    const int32_t* unit, const int32_t* lwork, const int32_t* mwachs,
                    const int32_t* nb, const int32_t* unused25, const int32_t* neumann,
                    const int32_t* nneumann, const int32_t* npatch, const int32_t* patches,
                    const float* potentials, const int32_t* system, const float* x, const float* y,
                    float* work, float* field1, float* field2, float* phi, int32_t* pass,
                    int32_t* status);

/* p2d_sl: IDL entry point.  argc must be 39, otherwise "P2D_SL: Error ARGC ="
   and the count go to IDL and no argument is touched; with 39, argv[0..38]
   are passed to p2d_ unchanged as its arguments 1 to 39.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG array   in      conn: BlockConnectivity, S x S
 *   1     LONG array   in      seam_start, 2 x S x S
 *   2     LONG array   in      seam_end, 2 x S x S
 *   3     LONG         in      n: highest point number N
 *   4     LONG         in      eps_mode
 *   5-6   LONG         in      not read
 *   7     LONG         in      s: block capacity S
 *   8     LONG array   in      map (0:N): ElectrodeMap
 *   9     FLOAT        in      tolerance
 *   10    FLOAT array  in      dx: first-direction spacings
 *   11    FLOAT array  in      dy: second-direction spacings
 *   12    FLOAT array  in/out  eps: permittivity (see eps_mode)
 *   13    FLOAT array  in/out  source (0:N); electrode points get the electrode
 *                              potential
 *   14    LONG array   in      mx (NB): highest first-direction line per block
 *   15    LONG         in      maxit: passes 0 to maxit
 *   16    LONG array   in      my (NB): highest second-direction line per block
 *   17    LONG array   in      off (NB): first point of each block, from 0
 *   18    LONG array   in      xoff (NB): element of line 0 in dx and x, from 1
 *   19    LONG array   in      yoff (NB): element of line 0 in dy and y, from 1
 *   20    LONG         in      output unit for warnings, none when negative
 *   21    LONG         in      lwork: length of slot 33 in words
 *   22    LONG         in      mwachs: capacity of the Wachspress table minus
 *                              one
 *   23    LONG         in      nb: number of blocks NB
 *   24    LONG         in      not read
 *   25    LONG array   in      Neumann segments, 5 words each
 *   26    LONG         in      number of Neumann segments
 *   27    LONG         in      number of patches
 *   28    LONG array   in      BlockPatch records, 10 words each
 *   29    FLOAT array  in      electrode potentials, electrode k in element k
 *   30    LONG         in      coordinate system, 1 to 6
 *   31    FLOAT array  in      x: line coordinates, laid out as dx
 *   32    FLOAT array  in      y: line coordinates, laid out as dy
 *   33    FLOAT array  in/out  work, slot 21 words
 *   34    FLOAT array  out     field1 (0:N)
 *   35    FLOAT array  out     field2 (0:N)
 *   36    FLOAT array  out     phi (0:N): potential
 *   37    LONG         out     number of the last pass made
 *   38    LONG         out     status, the P2D_ values
 */
TIVLO_API void p2d_sl_(int argc, void** argv);

/* p2dr8o: 1 when address is not a multiple of 8, otherwise 0. */
TIVLO_API int32_t p2dr8o_(const void* address);

/* p2dphi: out[k] = (float)in[k] for k = 0..count-1; count <= 0 copies nothing. */
TIVLO_API void p2dphi_(float* out, const double* in, const int32_t* count);

/* ---- Set-up.  The routines below are the solver's own steps; p2d_ calls
   them in order.  Integer work sections (qjoff, qiord, qjord, qperbl) are
   4-byte integers in the caller's work array and are passed as void*; the
   ghost map is the first 4-byte integer of each ghost point's 8-byte slot in
   the section of reduced right-hand sides. ---- */

/* p2dini: clears the iteration sections, derives the Wachspress shifts,
   orders the block chains, mirrors permittivity (eps_mode > 0), computes the
   coefficients, applies the Neumann segments and patches and propagates the
   ghost map.  Arguments are those of p2d_ named alike, then the work
   sections.  Out: shift_scale, j (number of shift parameters minus one),
   qwachs[0..j], qiord, qjord, qjoff, qperbl and the coefficient sections.
   status: 0, -98 (J > mwachs; warning), -1 to -4 or -10 (from the steps it
   calls), or -11 to -20 as p2d_ (checked before anything is written; the
   tolerance is p2d_'s own check).
   A grid whose extents are less than twice its smallest spacing (R below 2:
   one own interval across, every block 2 x 2) takes J = 1, both parameters
   exactly 0.5 and the scale (2/h)^2 from its shorter own interval h. */
TIVLO_API void p2dini_(const int32_t* conn, const int32_t* seam_start, const int32_t* seam_end,
                       const int32_t* n, const int32_t* eps_mode, const int32_t* unused6,
                       const int32_t* unused7, const int32_t* s, const int32_t* map,
                       const float* dx, const float* dy, float* eps, const int32_t* mx,
                       const int32_t* my, void* qjoff, const int32_t* off, const int32_t* xoff,
                       const int32_t* yoff, const int32_t* unit, const int32_t* mwachs,
                       const int32_t* nb, const int32_t* unused25, const int32_t* neumann,
                       const int32_t* nneumann, const int32_t* npatch, const int32_t* patches,
                       const float* potentials, const int32_t* system, const float* x,
                       const float* y, float* source, double* coupling, double* rhs,
                       double* elimination, double* reduced, double* phi, double* qa1, double* qa2,
                       double* qb1, double* qb2, double* qc1, double* qc2, double* effective_eps,
                       double* shift_scale, void* qiord, void* qjord, int32_t* j, void* qperbl,
                       double* qwachs, int32_t* status);

/* p2derm: mirrors the cell permittivity across one Neumann segment of one
   block (map and eps start at the block): for free points of the segment,
   eps(0, k) = eps(1, k) (low column edge), eps(mx, k) = eps(mx-1, k) (high),
   eps(k, 0) = eps(k, 1), eps(k, my) = eps(k, my-1) for rows. */
TIVLO_API void p2derm_(const int32_t* map, const int32_t* mx, const int32_t* my,
                       const int32_t* first, const int32_t* last, const int32_t* line,
                       const int32_t* side, float* eps);

/* p2dneu: zero normal derivative on one segment of one block: scales the
   coefficients of its free points to the half cell.  status 0, or -10 when
   system is not 1 to 6 (two lines to unit when unit >= 0). */
TIVLO_API void p2dneu_(const int32_t* map, const float* dx, const float* dy, const int32_t* mx,
                       const int32_t* my, const int32_t* unit, const int32_t* system,
                       const int32_t* nsystems, const int32_t* first, const int32_t* last,
                       const int32_t* line, const int32_t* side, const float* x, const float* y,
                       double* qa1, double* qa2, double* qb1, double* qb2, double* qc1, double* qc2,
                       int32_t* status);

/* p2ddif / p2ddi1: five-point coefficients of one block (uniform permittivity
   eps[0] / one permittivity per cell, eps from the block's first point; p2ddi1
   also stores the effective permittivity of every point).  At electrode points
   the coefficients are 0 and 1 and the electrode potential is written into
   source.  status 0; -1 system not 1 to 6 (banner to unit); -2 r = 0 (system
   3), -3 r = 0 (systems 5, 6), -4 sin(theta) = 0 (systems 4, 5) at a free
   point (two lines to unit).  Points before the failing one keep their
   coefficients.  nelectrodes and nsystems are not read. */
TIVLO_API void p2ddif_(const int32_t* map, const float* dx, const float* dy, const float* eps,
                       const int32_t* mx, const int32_t* my, const int32_t* unit,
                       const int32_t* nelectrodes, const float* potentials, const int32_t* system,
                       const float* x, const float* y, float* source, double* qa1, double* qa2,
                       double* qb1, double* qb2, double* qc1, double* qc2, const int32_t* nsystems,
                       int32_t* status);
TIVLO_API void p2ddi1_(const int32_t* map, const float* dx, const float* dy, const float* eps,
                       const int32_t* mx, const int32_t* my, const int32_t* unit,
                       const int32_t* nelectrodes, const float* potentials, const int32_t* system,
                       const float* x, const float* y, float* source, double* qa1, double* qa2,
                       double* qb1, double* qb2, double* qc1, double* qc2, double* effective_eps,
                       const int32_t* nsystems, int32_t* status);

/* ---- Iteration. ---- */

/* p2dslv (uniform permittivity) / p2dsl1 (per point; effective_eps weights
   the shifts): ADI passes 0..maxit after p2dini.  pass_out holds the last
   pass made (-1 when maxit < 0).  status 0 converged (tested from pass 3 on),
   1 not converged or stalled (see p2d_; warning to unit when unit >= 0).
   The coefficient sections carry the shifts afterwards.  system is not
   read. */
TIVLO_API void p2dslv_(double* qa1, double* qa2, double* qb1, double* qb2, const int32_t* conn,
                       const int32_t* seam_start, const int32_t* seam_end, const int32_t* n,
                       const int32_t* s, double* qc1, double* qc2, const int32_t* map,
                       const float* tolerance, const double* shift_scale, const float* source,
                       const int32_t* mx, const void* qiord, const int32_t* maxit,
                       const int32_t* my, const void* qjoff, const void* qjord, const int32_t* off,
                       const int32_t* unit, const int32_t* nb, const int32_t* npatch,
                       const int32_t* j, const void* qperbl, const int32_t* patches,
                       const int32_t* system, const double* qwachs, double* coupling, double* rhs,
                       double* reduced, double* elimination, int32_t* pass_out, double* phi,
                       double* phiold, int32_t* status);
TIVLO_API void p2dsl1_(double* qa1, double* qa2, double* qb1, double* qb2, const int32_t* conn,
                       const int32_t* seam_start, const int32_t* seam_end, const int32_t* n,
                       const int32_t* s, double* qc1, double* qc2, const int32_t* map,
                       const float* tolerance, const double* effective_eps,
                       const double* shift_scale, const float* source, const int32_t* mx,
                       const void* qiord, const int32_t* maxit, const int32_t* my,
                       const void* qjoff, const void* qjord, const int32_t* off,
                       const int32_t* unit, const int32_t* nb, const int32_t* npatch,
                       const int32_t* j, const void* qperbl, const int32_t* patches,
                       const int32_t* system, const double* qwachs, double* coupling, double* rhs,
                       double* reduced, double* elimination, int32_t* pass_out, double* phi,
                       double* phiold, int32_t* status);

/* p2dbhi / p2dbh1: half-step set-up of one block (arrays start at the block):
   adds shift1 to qb1 and shift2 to qb2 at free points (p2dbh1: times the
   effective permittivity), then forms rhs from the explicit direction
   (qa, qc are its sections; d is the implicit direction). */
TIVLO_API void p2dbhi_(const double* qa, const double* shift1, const double* shift2,
                       const double* qc, const int32_t* map, const float* source, const int32_t* mx,
                       const int32_t* my, const int32_t* d, const double* phi, double* qb1,
                       double* qb2, double* rhs);
TIVLO_API void p2dbh1_(const double* qa, const double* shift1, const double* shift2,
                       const double* qc, const int32_t* map, const double* effective_eps,
                       const float* source, const int32_t* mx, const int32_t* my, const int32_t* d,
                       const double* phi, double* qb1, double* qb2, double* rhs);

/* p2derr: largest change |phiold - phi| and the range of phi over the block's
   own points; block 1 starts the measures afresh. */
TIVLO_API void p2derr_(const int32_t* block, const int32_t* mx, const int32_t* my,
                       const double* phi, const double* phiold, double* errmax, double* phimax,
                       double* phimin);

/* ---- Line sweeps (one block, one half step with implicit direction d). ---- */

/* p2ddwn: forward elimination of the lines of one block, continuing from the
   already eliminated block on its high side and closing patched lines. */
TIVLO_API void p2ddwn_(const double* qa, double* qb, const double* qc, const int32_t* conn,
                       const int32_t* seam_start, const int32_t* seam_end, const int32_t* n,
                       const int32_t* block, const int32_t* s, double* rhs, const int32_t* mx,
                       const int32_t* my, const void* qjoff, const int32_t* off, const int32_t* nb,
                       const int32_t* npatch, const int32_t* d, const void* qperbl,
                       const int32_t* patches, double* reduced, double* qb_all, double* coupling,
                       double* coupling_all, double* rhs_all, const double* ghost_map,
                       const double* reduced_all, double* elimination, double* elimination_all);

/* p2dup: back substitution of the lines of one block, starting from the
   already substituted block on its low side. */
TIVLO_API void p2dup_(const double* qa, const double* qb, const int32_t* conn,
                      const int32_t* seam_start, const int32_t* seam_end, const int32_t* n,
                      const int32_t* block, const int32_t* s, double* coupling,
                      const double* coupling_all, const int32_t* first_block, const int32_t* mx,
                      const int32_t* my, const void* qjoff, const int32_t* off, const int32_t* nb,
                      const int32_t* npatch, const double* ghost_map, const int32_t* d,
                      const void* qperbl, const int32_t* patches, const double* reduced,
                      const double* elimination, double* phi, const double* rhs,
                      const double* phi_all);

/* p2dpat: copies values_a(k, line_a) into values_b(k + first_b - first_a,
   line_b) for k = first_a..last_a (dir 1, lines of constant j), or
   values_a(line_a, k) into values_b(line_b, k + ...) (dir 2); any other dir
   copies nothing.  Arrays start at their blocks; my_a and my_b are not read. */
TIVLO_API void p2dpat_(const int32_t* mx_a, const int32_t* mx_b, const int32_t* my_a,
                       const int32_t* my_b, const int32_t* line_a, const int32_t* line_b,
                       const int32_t* first_a, const int32_t* first_b, const int32_t* last_a,
                       const int32_t* dir, const double* values_a, double* values_b);

/* ---- Field. ---- */

/* p2dfld: field of one block from phi (arrays start at the block).  status 0;
   -1 system not 1 to 6; -2 x = 0 in system 3; -3 x = 0 in systems 5, 6; -4
   |sin x| <= 1e-25 in system 4 (lines to unit when unit >= 0).  On failure
   field1 is complete and field2 complete for the earlier columns. */
TIVLO_API void p2dfld_(const int32_t* block, const int32_t* map, const float* dx, const float* dy,
                       const int32_t* mx, const int32_t* my, const int32_t* nneumann,
                       const int32_t* neumann, const double* phi, const int32_t* system,
                       const float* x, const float* y, float* field1, float* field2,
                       const int32_t* unit, int32_t* status);

#if TIVLO_SEAM_EXCHANGE
/* p2dseb: exchanges the normal field component across a seam between blocks
   A and B (direction 1 or 2; any other value does nothing).  Only in builds
   with TIVLO_SEAM_EXCHANGE 1. */
TIVLO_API void p2dseb_(const int32_t* mx_a, const int32_t* mx_b, const int32_t* my_a,
                       const int32_t* my_b, const int32_t* line_a, const int32_t* line_b,
                       const int32_t* first_a, const int32_t* first_b, const int32_t* last_a,
                       const int32_t* direction, float* field1_a, float* field2_a, float* field1_b,
                       float* field2_b);
#endif

#ifdef __cplusplus
}
#endif

#endif
