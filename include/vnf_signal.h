/* Signal text files and three-point smoothing (libtivlo).

   (Named vnf_signal.h, not signal.h: include/ is on every include path, and
   a signal.h there would stand in for the C library's.)

   A signal file holds, one record per line:
     line 1, 2   4 characters of any kind, then a number in an E16.8 field
                 (blanks ignored; without a decimal point the last 8 digits
                 are the fraction; exponents with E, D, Q or a bare sign)
     line 3      any text (skipped)
     line 4 on   one value per line, read list-directed: the first value of
                 a line (ended by a blank, a comma, a slash or the line's
                 end) is taken and the rest of the line is passed over; blank
                 lines are passed over; a leading comma or a slash gives no
                 value (the element keeps what it held).
   Elements 1 and 2 receive the two header numbers, elements 3.. the data. */
#ifndef TIVLO_VNF_SIGNAL_H
#define TIVLO_VNF_SIGNAL_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* vnf_rsig(name, values, n, ier), name_len hidden.
   name    in      the file name: its visible span, leading and trailing
                   blanks ignored; longer than TIVLO_SIG_NAME_CHARS or
                   holding a NUL, it is refused as no such file (-1)
   values  out     REAL array of *n elements
   n       in/out  in: the elements values holds (at least 2); out: see ier
   ier     out     0: the data ended (end of file, or a line that is not a
                      number) with *n = the elements filled;
                   > 0: more data than room: values holds the first *n
                      elements of the file, and *n = ier = the size the
                      whole file needs (n + 1 plus one per line after the
                      first value that did not fit, blank lines included);
                   -1: no such file, or it cannot be opened;
                   -2: no free I/O unit from 10 to 90 (the file library also
                      reports "No Available Logical Unit #'s");
                   -3: *n below 2; nothing is read;
                   -4: fewer than three lines, or a header line that is not
                      an E16.8 number; values is unchanged.
   On -1 to -4, *n is unchanged.  The file is opened on the first free unit
   from 10 to 90 and always closed before returning. */
TIVLO_API void vnf_rsig_(const char* name, float* values, int32_t* n, int32_t* ier,
                         size_t name_len);

/* vnf_slsig(5): IDL entry.  The name goes to vnf_rsig whole, which refuses
   one longer than TIVLO_SIG_NAME_CHARS characters (256, or 160 in the
   builds with the older names) rather than read the file its first part
   names; vnf_rsig is called with slots 1 to 3.  Another count
   sends "VNF_SLSIG: Number of parameters =" with the count in 4 characters
   and changes nothing.
 *
 *   slot  IDL type     dir     meaning
 *   0     BYTE array   in      file name
 *   1     FLOAT array  out     values (vnf_rsig's values)
 *   2     LONG         in/out  vnf_rsig's n
 *   3     LONG         out     vnf_rsig's ier
 *   4     LONG         in      byte length of the name in slot 0
 */
TIVLO_API void vnf_slsig_(int argc, void** argv);

/* vnf_smo3(values, k, n): smooths values(k..n) (1-based) in place.  Every
   point becomes (old left + 2 x old self + old right) / 4, the old values(k)
   standing in for its own left neighbour; values(n) becomes
   (3 x old values(n) + old values(n-1)) / 4.  Elements before k are kept.
   Nothing changes unless n >= 3 and 1 <= k <= n - 2.  No status. */
TIVLO_API void vnf_smo3_(float* values, const int32_t* k, const int32_t* n);

#endif
