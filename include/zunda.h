/* ZUNDA plasma-load simulation: a transmission line driven at its first node
   by a tabulated voltage and ending in a load, stepped in time.

   Every routine takes its arguments by reference.  Reals are 4-byte floats,
   integers 4-byte ints.  The line variables are the voltage V and the
   current in voltage units W = impedance x current.  Arrays are described
   with 1-based element numbers, x(1) being the first element.

   None of these routines is reentrant: the run state and the loss lengths
   are process-wide, and each call of zunda rebuilds them. */
#ifndef TIVLO_ZUNDA_H
#define TIVLO_ZUNDA_H

#include <stdint.h>

#include "tivlo_export.h"

/* zunda: one complete run.  n = *nnode, N = (*nsamp - 1) x *nsub + 1 time
   levels, level s at time (s - 1) x *dt.

   In:  nnode (n >= 3; node n is the load node), tcell (time unit of a cell;
        r = dt/tcell), nsamp (samples, the initial state included), dt,
        nsub (time steps per sample), ndrive (>= 2), vdrive(ndrive),
        tdrive(ndrive) (increasing times), gsrc (feed coefficient),
        z(n), alpha(n), zhalf(n-1), zf(n), qem(n), zfhalf(n-1),
        nload, tload(nload).
   In/out:
        pload: load type 0 R in pload(1); types 1..3 a resistance table
          (tload, pload, nload >= 2); type 4 p1..p5 in pload(1..5), on
          return pload(1..3) hold L0, the initial inductance and K; type 5
          the perveance in pload(1).
        ltype: load type 0..5; a negative value t is replaced by -1 - t.
          Other types load nothing.
        iemit: first node carrying flow and emitted current (larger than n:
          none).  A negative value switches erosion on and is replaced by
          max(-iemit, 3), which must then be below n.
        gl(n): per-node emission state, updated.
        cn(n), cp(n), cnh(n-1), cph(n-1): emission rates; the run adds its
          rates to what is passed (pass zeros).
        pv: on entry pv(1) holds the flow-loss field scale.
   Out: pzi, pv, pfl, pem, pgl (n x nsamp each): snapshots, sample j at
        (j-1) x n + i; after erosion the cut-off nodes are not written.
        hist (4N, 6N for type 4): load voltage, load current, v(1), node-1
        current with its emitted part, and for type 4 the inductance's rate
        of change and the inductance.
   Work (zeroed by the caller): zi, v, fl, em, zd, zs (n); zih, vh, flh, emh,
        zdh, zsh, alh, qeh (n-1).

   Messages go to IDL as continuation lines: "Qemit ration is " with the
   emission decay, dt and iemit on every accepted call; " Plasma load
   parameters:" for type 4; progress lines " ZUNDA Simulation is" nn
   "% Complete" and " ZUNDA Simulation is completed".

   Failures (no status argument; each ends the run with one line):
   - " Zero determinant, source boundary at time step" level " and time"
     time: a feed or load system is singular; the outputs hold what was
     reached.
   - " Iteration does not converge at time step" level " and time" time:
     the type-5 diode iteration failed; as above.
   - Refused before the run, nothing read past the counts and no argument
     changed: " ZUNDA: the line needs at least 3 nodes, nnode =";
     " ZUNDA: no time levels to compute, nsamp =" (nsamp < 1, or nsub < 1
     with nsamp > 1); " ZUNDA: the drive table needs at least 2 points,
     ndrive ="; " ZUNDA: the load table needs at least 2 points, nload ="
     (types 1..3); " ZUNDA: erosion node" ... " is not inside the line of"
     (erosion with max(-iemit, 3) >= n). */
TIVLO_API void zunda_(const int32_t* nnode, const float* tcell, const int32_t* nsamp,
                      const float* dt, const int32_t* nsub, const int32_t* ndrive, float* vdrive,
                      float* tdrive, const float* gsrc, float* z, float* alpha, float* zhalf,
                      float* zf, float* qem, float* zfhalf, const int32_t* nload, float* pload,
                      float* tload, int32_t* ltype, int32_t* iemit, float* pzi, float* pv,
                      float* pfl, float* pem, float* hist, float* gl, float* zi, float* v,
                      float* fl, float* em, float* zih, float* vh, float* flh, float* emh,
                      float* zd, float* zs, float* zdh, float* zsh, float* alh, float* qeh,
                      float* cn, float* cp, float* cnh, float* cph, float* pgl);

/* zunda_sl: IDL entry point.  45 arguments, handed unchanged to zunda in
   its order.  Any other count sends "ZUNDA_SL: Wrong number of parameters."
   (first message line) and touches nothing.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      nnode: nodes n, at least 3; node n is the load
 *   1     FLOAT        in      tcell: time unit of a cell
 *   2     LONG         in      nsamp: samples, the initial state included
 *   3     FLOAT        in      dt: time step
 *   4     LONG         in      nsub: time steps per sample
 *   5     LONG         in      ndrive: drive table length, at least 2
 *   6     FLOAT array  in      vdrive (ndrive): drive voltages
 *   7     FLOAT array  in      tdrive (ndrive): their increasing times
 *   8     FLOAT        in      gsrc: feed coefficient
 *   9     FLOAT array  in      z (n): impedance
 *   10    FLOAT array  in      alpha (n)
 *   11    FLOAT array  in      zhalf (n-1)
 *   12    FLOAT array  in      zf (n)
 *   13    FLOAT array  in      qem (n)
 *   14    FLOAT array  in      zfhalf (n-1)
 *   15    LONG         in      nload: load table length
 *   16    FLOAT array  in/out  pload: load parameters (type 4: L0, initial
 *                              inductance and K back in elements 1-3)
 *   17    FLOAT array  in      tload (nload): load table times
 *   18    LONG         in/out  ltype: load type 0-5; a negative t comes back as
 *                              -1 - t
 *   19    LONG         in/out  iemit: first emitting node; negative switches
 *                              erosion on and comes back as max(-iemit, 3)
 *   20    FLOAT array  out     pzi (n x nsamp) snapshots
 *   21    FLOAT array  in/out  pv (n x nsamp) snapshots; element 1 on entry the
 *                              flow-loss field scale
 *   22    FLOAT array  out     pfl (n x nsamp) snapshots
 *   23    FLOAT array  out     pem (n x nsamp) snapshots
 *   24    FLOAT array  out     hist (4N, 6N for type 4): load voltage and
 *                              current, v(1), node-1 current, and for type 4
 *                              the inductance and its rate
 *   25    FLOAT array  in/out  gl (n): per-node emission state
 *   26-29 FLOAT array  in/out  work zi, v, fl, em (n each), zeroed by the
 *                              caller
 *   30-33 FLOAT array  in/out  work zih, vh, flh, emh (n-1 each), zeroed by the
 *                              caller
 *   34-35 FLOAT array  in/out  work zd, zs (n each), zeroed by the caller
 *   36-39 FLOAT array  in/out  work zdh, zsh, alh, qeh (n-1 each), zeroed by
 *                              the caller
 *   40-41 FLOAT array  in/out  cn, cp (n): emission rates, added to (pass
 *                              zeros)
 *   42-43 FLOAT array  in/out  cnh, cph (n-1): emission rates, added to (pass
 *                              zeros)
 *   44    FLOAT array  out     pgl (n x nsamp) snapshots
 */
TIVLO_API void zunda_sl_(int argc, void** argv);

/* ie: emitted current at W = *w, V = *v, flow current *f and impedance *zs.
   Pure function. */
TIVLO_API float ie_(const float* w, const float* v, const float* f, const float* zs);

/* currents: flow-loss and emission rates.
   In:  w, v, f (flow current), e (emitted current), kp, kn (emission rates),
        z, zf, zs; zd is not used.
   Out: s1, s2.  In/out: g, the emission state (decays once it is passed).
   Uses the loss lengths of the last zunda run (zeros before any run). */
TIVLO_API void currents_(const float* w, const float* v, const float* f, const float* e, float* s1,
                         float* s2, const float* kp, const float* kn, float* g, const float* z,
                         const float* zf, const float* zd, const float* zs);

/* finterpol: value at *t of the table x(1..m), y(1..m), x increasing,
   linear between points and held at the end values outside.
   In/out: k, the bracket index kept between calls (start with 2); a value
   outside 2..m is taken as the nearest of them.  m = 1 gives y(1), m < 1
   gives 0. */
TIVLO_API float finterpol_(const float* t, int32_t* k, const float* y, const float* x,
                           const int32_t* m);

/* invers: solves the m x m system a x = b by Gaussian elimination with row
   pivoting; a stored by columns with leading dimension *lda.
   Returns 0 with x(1..m) the solution; a and b are overwritten.
   Returns 1 when m > min(lda, mrow): nothing changed.
   Returns -1 when the system is singular (a zero pivot column, or a
   diagonal product below 1.0e-24 in magnitude or not a number): x is
   unchanged, a and b partly eliminated. */
TIVLO_API int32_t invers_(float* a, const int32_t* lda, const int32_t* mrow, const int32_t* m,
                          float* b, float* x);

#endif
