/* VNF file library: state queries and settings, and the error reporter.
 *
 * All arguments are passed by reference.  Character arguments carry their
 * length as a trailing size_t, after all explicit arguments, as gfortran
 * passes it.  Every routine with an error flag `ier` does nothing when it is
 * entered with *ier != 0 except report "Error Flag Non-zero on Entry" (number
 * 0, never recorded) and return 0; on failure it sets *ier to its own error
 * number and reports it through vnserr_.  FIDs are 1..20.
 */
#ifndef VNF_STATE_H
#define VNF_STATE_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"
#include "tivlo_traits.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Number of open files. */
TIVLO_EXPORT int32_t vngnof_(int32_t* ier);

/* FID at `position` of the open-file list (0 = the current entry).
   Error 1 "File not in open file list" (result -1) for a position outside
   1..number of open files. */
TIVLO_EXPORT int32_t vngfid_(const int32_t* position, int32_t* ier);

/* Position of `fid` in the open-file list, 0 when absent.  fid 0 gives the
   FID at the current entry instead (0 when there is none).  No errors. */
TIVLO_EXPORT int32_t vngfen_(const int32_t* fid, int32_t* ier);

/* Makes `position` the current entry and returns its FID.  Error 1 "File not
   in open file list" (result -1, current entry unchanged). */
TIVLO_EXPORT int32_t vnsfil_(const int32_t* position, int32_t* ier);

/* The file's access mode (0 READ, 1 WRITE, 2 READ/WRITE), its 64-character
   name (cut or blank-padded to name_len), dataset count and current DEN.
   Errors: 1 "Illegal File ID (FID)", 2 "Input File NOT Open"; the outputs
   are untouched on failure. */
TIVLO_EXPORT void vngfin_(const int32_t* fid, int32_t* access, char* name, int32_t* count,
                          int32_t* den, int32_t* ier, size_t name_len);

/* Float precision of `fid` (-3 reduced, -6 full); fid 0 gives the default
   that later opens take.  Errors (result 0): 1 "Illegal File ID (FID)",
   2 "File NOT Open". */
TIVLO_EXPORT int32_t vngfpr_(const int32_t* fid, int32_t* ier);

/* Sets the precision of `fid` (0: the default for later opens) and returns
   the previous value.  Errors: 1 "Illegal File ID (FID)" (result 0),
   2 "File NOT Open", 3 "Illegal precision value" (nothing changed). */
TIVLO_EXPORT int32_t vnsfpr_(const int32_t* fid, const int32_t* precision, int32_t* ier);

/* First I/O unit in first..last not connected to a file.  Error 1 "No
   Available Logical Unit #'s" (result -1). */
TIVLO_EXPORT int32_t vng1lu_(const int32_t* first, const int32_t* last, int32_t* ier);

/* The last error: routine name, number, info[5] = FID, buffer offset, unit,
   record number, access mode, and the file name.  info[1..4] and the file
   name are written only when the FID is positive.  A true `reset` (low bit
   set) clears the record afterwards.  No error flag, no trace.
   Exported only by the builds with TIVLO_HAS_VNGERR. */
TIVLO_EXPORT_IF(TIVLO_HAS_VNGERR)
void vngerr_(char* name, int32_t* number, int32_t* info, char* file_name, const int32_t* reset,
             size_t name_len, size_t file_name_len);

/* Switches the debug unit (-100 = off).  Switching on needs a connected unit
   and writes " %VNF-VNSDBG-DBG:  DEBUG Mode ON -- Unit =" and the unit to it;
   switching off writes " %VNF-VNSDBG-DBG:  DEBUG Mode OFF" to the old unit.
   Errors: 1 "DEBUG File NOT Open", 2 "Error Writing to DEBUG File". */
TIVLO_EXPORT void vnsdbg_(const int32_t* unit, int32_t* ier);

/* Switches the verbose unit (-100 = off).  Switching on from off needs a
   connected unit; otherwise *ier = 1 and error 1 of VNSVRB is recorded
   without a message. */
TIVLO_EXPORT void vnsvrb_(const int32_t* unit, int32_t* ier);

/* Error reporter.  A name that is empty or begins with a blank clears the
   last-error record.  A positive number is recorded with the first 6
   characters of the name and the FID (with the file's details when the FID
   is 1..20).  With verbose output on, the error is shown to IDL as
   " % VNF-NAME-nnn:  text" and, for a FID of 1..20, the file and buffer
   lines; with debug output on a separate unit, the same lines go there. */
TIVLO_EXPORT void vnserr_(const char* name, const int32_t* number, const int32_t* fid,
                          const char* text, size_t name_len, size_t text_len);

/* The file library's state blocks by address, as a Fortran library shows
   its common blocks: vnbufm the per-file buffer and access tables, vnerrc
   the last error's routine and file names, vnerrs the last error's numbers
   and the verbose and debug settings, vnfilc the files' names.  A library
   loaded after this one that carries the IDL layer but takes the file
   library from here (tivlo_pdb_lnx32) reaches the same blocks through
   them.  The layouts are the file library's own and may change with it;
   other callers use the queries and settings above.  No arguments, no
   errors; the address is the same for the life of the process. */
TIVLO_EXPORT void* vnbufm_(void);
TIVLO_EXPORT void* vnerrc_(void);
TIVLO_EXPORT void* vnerrs_(void);
TIVLO_EXPORT void* vnfilc_(void);

#ifdef __cplusplus
}
#endif

#endif
