/* Ion stopping in foils and gases, and charge-state equilibrium fractions.

   Every routine takes its explicit arguments by reference.  The length of
   each character argument follows all explicit arguments, by value, in the
   order of the character arguments.  Integers are 4-byte, reals 4-byte.

   Units at the foil_stopping level: energies in MeV, ion mass in atomic mass
   units, thickness in micrometres, gas pressure in Torr.  The lower-level
   routines work on scaled quantities: energies in keV per atomic mass unit
   (E' = E / (0.001 x ion mass)), paths in micrometres per atomic mass unit,
   stopping powers in keV per micrometre.  None of the routines is reentrant. */
#ifndef TIVLO_STOPPING_H
#define TIVLO_STOPPING_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* ---- Ion stopping ------------------------------------------------------ */

/* foil_stopping: for each of n points two of entrance energy e1, exit energy
   e2 and layer thickness thick are given, and the third is found.
     e1, e2, thick, edelta  in/out  n reals; edelta = e1 - e2 out.
     n                      in      number of points.
     press                  in/out  gas pressure in Torr, used only for gas
                                    elements; 0 is replaced by 760.
     foil_z                 in      material: element 1..92 or compound
                                    101..115 (101 "Poly" .. 115 "LB5").
     ion_z                  in      atomic number of the ion, 1..92.
     ion_mass               in/out  ion mass in amu; 0 or less is replaced by
                                    the table mass of element ion_z.
     ion_name, foil_name    out     table names, blank-padded (hidden lengths
                                    ion_name_len, foil_name_len).
     ier                    out     n statuses, one per point.
   The mode is chosen from the first point:
     e1(1) >= 0 and e2(1) >= 0        thickness from the energies;
     otherwise e1(1) < 0              entrance energy from e2 and thick;
     otherwise                        exit energy from e1 and thick.
   Refusals (the line pair goes to IDL, every ier(i) becomes -1, nothing else
   is written):
     " Foil atomic number of nnnnn is not allowed" / "   Please try again"
     " Ion atomic number of nnnnn is not allowed"  / "   Please try again"
     " Only 1 value (e1, e2, thick) may be negative" / "  Please try again."
       (both energies and a positive thickness given, or an energy missing
       and a negative thickness, judged on the first point).
   Point statuses: k > 0 the integration succeeded after k step attempts
   (at most 499); 0 a closed-form result below 10 keV/amu, no integration
   needed (e1 not above e2, or thickness 0 or less: the known energy is
   copied, edelta 0), or an ion stopping inside the layer (exit energy 0);
   -1 refused point (negative or non-finite known energy, or a stopping
   power that is 0, negative or not finite at sqrt(10) keV/amu); 500 step
   attempts exhausted; 501 step size collapsed.
   A point that failed holds: in thickness mode, thick = -1 and edelta = 0
   for -1, the path integrated so far for 500 and 501; in the energy modes,
   the unknown energy = -1 and edelta = the energy change integrated before
   the failure (0 for -1), except that a known energy that is not finite
   leaves the unknown energy as it was (status -1, edelta 0).  n of 0 or
   less does nothing. */
TIVLO_API void foil_stopping_(float* e1, float* e2, float* thick, float* edelta, const int32_t* n,
                              float* press, const int32_t* foil_z, const int32_t* ion_z,
                              float* ion_mass, char* ion_name, char* foil_name, int32_t* ier,
                              size_t ion_name_len, size_t foil_name_len);

/* input_data: material table look-up.  For 1..92 the element's name, mass
   and z itself as mean atomic number; for 101..115 the compound's name, mean
   mass and mean atomic number.  ierr = 0, or 1 for any other number, with
   name, mass and zmean unchanged.  name is blank-padded to name_len. */
TIVLO_API void input_data_(const int32_t* z, char* name, float* mass, float* zmean, int32_t* ierr,
                           size_t name_len);

/* coef_az: coefficient set coef (20 reals) of element z at mass `mass`.
   A gas element (1, 2, 7, 8, 9, 10, 17, 18, 36, 54, 86) takes its atom
   density from press (Torr; 0 is replaced by 760); a z outside 1..92 gives 20
   zeros. */
TIVLO_API void coef_az_(const int32_t* z, const float* mass, float* press, float* coef);

/* coef_ch: coefficient set of compound z (101..115).  Any other z writes
   " Bad parameter in call to coef_ch =" and z to standard output and gives
   20 zeros. */
TIVLO_API void coef_ch_(const int32_t* z, float* coef);

/* stopping: stopping power s (keV/um) of an ion of atomic number zion at
   scaled energy e in material z (mean atomic number zmean), from coef.
   s = 0 for e not above 0.0001. */
TIVLO_API void stopping_(const float* e, float* s, const float* coef, const float* zion,
                         const float* zmean, const int32_t* z);

/* dedx_az: hydrogen stopping power s in an element; alog_e = ln e, read only
   for e >= 1000.  A non-finite e gives s = 0. */
TIVLO_API void dedx_az_(const float* e, const float* alog_e, float* s, const float* coef);

/* dedx_ch: hydrogen stopping power s in a compound. */
TIVLO_API void dedx_ch_(const float* e, float* s, const float* coef);

/* ionstop: effective-charge factor (q x zion)^2 of an ion at energy e
   (alog_e = ln e, read for zion 2 and 3); 1 for zion = 1. */
TIVLO_API void ionstop_(float* factor, const float* zion, const float* zmean, const float* e,
                        const float* alog_e);

/* rkfde: path x for the energy to fall from e1 to e2 (scaled), de = e1 - e2.
   h is the step, in/out; 0 asks for a first-step estimate.  ier: k > 0 step
   attempts (at most 499), 0 closed form only, -1 refused (e2 negative, e2
   not below e1, or a non-finite energy; x and de unchanged), 500 attempts
   exhausted, 501 step collapsed (x holds the path integrated so far). */
TIVLO_API void rkfde_(const float* e1, const float* e2, float* x, float* de, float* h,
                      const int32_t* z, const float* coef, const float* zion, const float* zmean,
                      int32_t* ier);

/* rkfdx: the unknown energy after path x (scaled).  mode 1 takes e2 and
   returns e1; mode 2 takes e1 and returns e2; de is the (positive) energy
   change.  ier: k > 0 step attempts (at most 499); 0 zero path, closed form
   only, or (mode 2) an ion stopping inside the layer (e2 = 0, de = e1); -1
   refused (mode not 1 or 2, x negative, known energy negative, non-finite
   input: nothing written); 500 attempts exhausted, 501 step collapsed (the
   unknown energy is not written, de holds the energy change so far). */
TIVLO_API void rkfdx_(float* e1, float* e2, const float* x, float* de, float* h, const int32_t* z,
                      const int32_t* mode, const float* coef, const float* zion, const float* zmean,
                      int32_t* ier);

/* calcstop: closed-form path below 10 keV/amu, S = k sqrt(e).  e, dt (signed
   path, negative while slowing down) and de are updated in place; e0 is the
   energy the path started from.  ier = 0, or -1 for e above 10 or below 0
   (nothing changed). */
TIVLO_API void calcstop_(float* e, const float* e0, float* dt, float* de, const float* coef,
                         const float* zion, const float* zmean, const int32_t* z, int32_t* ier);

/* ---- Charge-state equilibrium ------------------------------------------ */

/* charg_eq: equilibrium fraction f(j) of charge state iq of ion iz at energy
   |e(j)| MeV, by linear interpolation in the species' table (lithium 0-10
   MeV, boron 0-20, carbon, nitrogen and oxygen 0-29.9, fluorine 0-30).
     ier = 0      every point inside the table, or beyond it for lithium and
                  boron (fully stripped: f = 1 for iq = iz, else 0);
     ier = k > 0  k points beyond the table for carbon to fluorine, or k
                  points with a NaN energy for any species, each f = -1;
     ier = -1     iq outside 0..iz, f unchanged;
     ier = -99    no table for iz (outside 1..9, or 1, 2, 4), f unchanged. */
TIVLO_API void charg_eq_(const int32_t* iz, const int32_t* iq, const float* e, float* f,
                         const int32_t* n, int32_t* ier);

/* ---- IDL entry points (argument count by value, argument addresses) ---- */

/* sl_foil_stopping: 13 arguments, the first nine and the twelfth those of
   foil_stopping, then byte arrays for the ion name (argv[9]) and the foil
   name (argv[10]) and their byte count (argv[12]).  Any other count writes
   " %Error: SL_FOIL_STOPPING - # of parameters =" and the count to standard
   output.
 *
 *   slot  IDL type     dir     meaning
 *   0     FLOAT array  in/out  e1: entrance energies (n)
 *   1     FLOAT array  in/out  e2: exit energies (n)
 *   2     FLOAT array  in/out  thick: layer thicknesses (n)
 *   3     FLOAT array  out     edelta: e1 - e2 (n)
 *   4     LONG         in      n: number of points
 *   5     FLOAT        in/out  press: gas pressure in Torr, 0 becomes 760
 *   6     LONG         in      foil_z: element 1-92 or compound 101-115
 *   7     LONG         in      ion_z: the ion's atomic number
 *   8     FLOAT        in/out  ion_mass in amu; 0 or less becomes the table
 *                              mass
 *   9     BYTE array   out     ion name, slot 12 bytes
 *   10    BYTE array   out     foil name, slot 12 bytes
 *   11    LONG array   out     ier: one status per point
 *   12    LONG         in      byte count of slots 9 and 10
 */
TIVLO_API void sl_foil_stopping_(int argc, void** argv);

/* slcharg_eq: 6 arguments, those of charg_eq.  Any other count sends
   "SLCHARG_EQ: Wrong number of parameters" and the count in 4 characters.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      iz, the ion's atomic number
 *   1     LONG         in      iq, the charge state
 *   2     FLOAT array  in      e, the energies in MeV (n of them)
 *   3     FLOAT array  out     f, the equilibrium fractions (n of them)
 *   4     LONG         in      n
 *   5     LONG         out     ier (see charg_eq)
 */
TIVLO_API void slcharg_eq_(int argc, void** argv);

#endif
