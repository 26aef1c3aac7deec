/* vnf_record.h -- the VNF record engine: record I/O on a unit, buffered words,
   number encodings, strings and arrays, dataset framing and headers.

   Every routine takes all its explicit arguments by reference.  The length
   of each character argument follows all explicit arguments, by value, in
   the order of the character arguments.  Words in memory are 32-bit
   integers holding -32768..32767; on disk they are 16-bit big-endian.

   Error flag (ier): the last explicit argument of every routine here except
   vn_flt_limits_.  The caller sets it to 0.  A routine entered with a
   non-zero flag only reports "Error Flag Non-zero on Entry" (number 0, not
   recorded) and returns, leaving the flag as it was; routines with a result
   then return 0.  On failure a routine sets the flag to its own error number
   and reports it through vnserr under its report name; -1 means the end of
   the data (or a missing record) and is never reported.  Errors of the
   routines called pass through with their own numbers and messages.

   Report names: "VNMOPN" "VNMIO " "VNMCLS" "VNMFLU" "VNUSIO" "VNUSEK"
   "VNUTEL" "VNUWBK" "VNUFLU" "VNUL2I" "VNUI2L" "VNUF2I" "VNUI2F" "VNMI4 "
   "VNMF4 " "VNWCHR" "VNRCHR" "VNWIA " "VNRIA " "VNWFA " "VNRFA " "VNWFA3"
   "VNRFA3" "VNWIA3" "VNWHED" "VNRHED" "VNRDFW" "VNWLDS" "VNWDIR" "VNRDIR". */
#ifndef VNF_RECORD_H
#define VNF_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* ---- Machine-level record I/O: 4096-byte records of 2048 words ---------- */

/* vnmopn: open file name on I/O unit *unit for direct access.
   status 0 or 2: an existing file; status 1: a new file (when the name exists
   and the new-file status word of vnfilc is "new" that is error 1; otherwise
   the old contents are discarded).  fid is not used.  Hidden: name_len.
   Errors (reported with the unit in the file-id place, 0 for error 2):
   1 "Error Opening File", 2 "Invalid Status", 3 "File Does Not Exist",
   4 "File Already Open".  After a failure the unit is not connected.
   The open passes the record length of 4096 bytes in the run time's units:
   4096, or 1024 where it counts 4-byte words (TIVLO_RECL_UNIT_BYTES 4); the
   file's bytes are the same either way. */
TIVLO_API void vnmopn_(const int32_t* fid, const int32_t* unit, const int32_t* status,
                       const char* name, int32_t* ier, size_t name_len);

/* vnmio: op 0 reads record *recno (1-based) of *unit into words[2048],
   sign-extended; op 1 writes the low 16 bits of words[2048] as that record.
   A record beyond the end of the file on read: flag -1, no report, words
   unchanged.  Errors: 1 "I/O Error on Read" (words unchanged),
   2 "I/O Error on Write", 3 "Invalid OPcode".  A failed write is the
   unit's until it is closed: every later write to it fails with error 2
   without touching the file, and every flush and the close report it. */
TIVLO_API void vnmio_(const int32_t* op, const int32_t* unit, const int32_t* recno, int32_t* words,
                      int32_t* ier);

/* vnmcls: close *unit, keeping the file.  fid and size are not used.
   Error 1 "Error Closing File" (also when a write to the unit had failed
   since it was opened). */
TIVLO_API void vnmcls_(const int32_t* fid, const int32_t* unit, const int32_t* size, int32_t* ier);

/* vnmflu: push the unit's buffered output to the operating system; in a
   build with TIVLO_COMMIT_ON_FLUSH, also commit it to the disk itself.
   Error 1 "Machine-Dependent Flush Error" when that fails (a write to the
   unit failed since it was opened, for instance on a full disk, or the
   commit is refused). */
TIVLO_API void vnmflu_(const int32_t* unit, int32_t* ier);

/* ---- Buffered word I/O on an open file (FID 1..20) ----------------------
   Common errors: 1 "Illegal File ID (FID)", 2 "File NOT Open".  Words
   already copied before a failure stay copied. */

/* vnusio: op 0 reads *count words at the current address into words; any
   other op writes *count words from words.  The position advances by
   *count.  *count < 1 does nothing (no FID checks either).
   Errors: 3 "Attempt to Read File Open in WRITE Mode",
   4 "Attempt to Read Past End-Of-File" (read at an end-of-file position),
   5 "EOF Encountered While Trying to Read Data" (the file ends before
   *count words; the at-EOF flag is set),
   6 "Attempt to Write to File Open in READONLY Mode"; and VNMIO's.  After a
   failed record write the record number is that of the record whose write
   failed, however the whole records were written in runs; every later
   write, overwrite (vnuwbk) and flush (vnuflu) of the file then fails with
   VNMIO's error 2 until the close, which reports it too. */
TIVLO_API void vnusio_(const int32_t* fid, const int32_t* op, const int32_t* count, int32_t* words,
                       int32_t* ier);

/* vnusek: make *address (a 0-based word address) the current address of a
   READ or READ/WRITE file.  The address just past the last record is
   allowed (an end-of-file position: reads then fail, writes append).
   Errors: 3 "Illegal file address (negative)", 4 "Unit in NOT in READ mode",
   5 "Attempt to position file beyond EOF".  The position is unchanged on
   failure. */
TIVLO_API void vnusek_(const int32_t* fid, const int32_t* address, int32_t* ier);

/* vnutel: returns the current word address; 0 on error or when the flag is
   set on entry. */
TIVLO_API int32_t vnutel_(const int32_t* fid, int32_t* ier);

/* vnuwbk: overwrite *count words from *address on with words, without moving
   the current position.  Only words already written (WRITE mode: below the
   current address; READ/WRITE: below the end-of-data address) may be
   overwritten.  *count < 1 does nothing.
   Errors: 3 "Attempt to Overwrite File Open in READONLY Mode",
   4 "Attempt to Overwrite File Outside Its Extent",
   5 "EOF Encountered While Trying to Overwrite Data". */
TIVLO_API void vnuwbk_(const int32_t* fid, const int32_t* address, const int32_t* count,
                       const int32_t* words, int32_t* ier);

/* vnuflu: write the buffer's record (with -2 filling the words beyond the
   data) and flush the unit, keeping the position.  A READ/WRITE file with
   nothing changed, or a WRITE file at a record boundary, is left alone.
   Error 3 "Unit in NOT in WRITE mode" (file in READ mode). */
TIVLO_API void vnuflu_(const int32_t* fid, int32_t* ier);

/* ---- Number encodings (memory only; errors are reported under file 0) --- */

/* vnul2i: encode *value as a long integer: words[0] = 16384 for a negative
   value + magnitude bits 30.., words[1] = bits 15..29, words[2] = bits 0..14.
   Error 1 "Long Integer Out of Range" (-2147483648; the words then hold no
   meaningful value). */
TIVLO_API void vnul2i_(const int32_t* value, int32_t* words, int32_t* ier);

/* vnui2l: decode a long integer from words[3].  Error 1 "Encoded Integers
   Signed or Larger Than 15-bits" (a word outside 0..32767; *value
   unchanged). */
TIVLO_API void vnui2l_(const int32_t* words, int32_t* value, int32_t* ier);

/* vnuf2i: encode *value x 10^*dexp as an encoded float in words[3]
   (two 15-bit fraction words, then 2*(e+8193)+sign).  Zero and NaN give
   0,0,0; values too small give 0,0,0 without an error.
   Error 1 "Float Out of Range" (log2 of the value >= 8191, or an infinite
   value; words unchanged). */
TIVLO_API void vnuf2i_(const float* value, const int32_t* dexp, int32_t* words, int32_t* ier);

/* vnui2f: decode words[3] into *value x 10^*dexp.  *dexp is 0 for values in
   the single-float range.  *small (logical, low bit) true lets values below
   that range come back with a negative *dexp; false makes them 0.
   Error 1 "Encoded Integers Signed or Larger Than 15-bits" (outputs
   unchanged). */
TIVLO_API void vnui2f_(const int32_t* small, const int32_t* words, float* value, int32_t* dexp,
                       int32_t* ier);

/* vnmi4: op 0 joins word pairs words[2i], words[2i+1] (high half first) into
   values[i]; op 1 splits values[i] into two signed 16-bit words; i < *n.
   *n <= 0 does nothing.  Error 1 "Invalid OPcode". */
TIVLO_API void vnmi4_(const int32_t* op, const int32_t* n, int32_t* words, int32_t* values,
                      int32_t* ier);

/* vnmf4: vnmi4 on the IEEE single bit patterns of values. */
TIVLO_API void vnmf4_(const int32_t* op, const int32_t* n, int32_t* words, float* values,
                      int32_t* ier);

/* vn_flt_limits: *maxexp = 127, *minexp = -125, *tiny = 2^-126.  No error
   flag, no trace. */
TIVLO_API void vn_flt_limits_(int32_t* maxexp, int32_t* minexp, float* tiny);

/* ---- Strings and arrays at the current position of a file ---------------
   DO-lists are (start, end, increment) triples; the DO-list routines take a
   3-D array declared (lo:hi1, lo:hi2, lo:hi3), first index fastest.  A
   DO-list with increment 0, running the wrong way, or selecting an index
   outside lo..hi of its dimension is refused with "Illegal DO-List" and
   nothing is read or written. */

/* vnwchr: write str without its trailing blanks.  Hidden: str_len.
   Error 1 "Illegal string length" (more than 65534 characters; nothing
   written; reported under file 0). */
TIVLO_API void vnwchr_(const int32_t* fid, const char* str, int32_t* ier, size_t str_len);

/* vnrchr: read a string into str (blank-padded to str_len); *stored gets the
   stored length, *delivered min(stored, str_len).  The whole stored string
   is consumed.  Hidden: str_len.  Error 1 "Illegal string length" (negative
   word count; reported under file 0). */
TIVLO_API void vnrchr_(const int32_t* fid, char* str, int32_t* delivered, int32_t* stored,
                       int32_t* ier, size_t str_len);

/* vnwia: write *n integers, one word each, or two each (after a -6 marker)
   when any value is outside -32768..32767.  *n < 0 writes an empty array. */
TIVLO_API void vnwia_(const int32_t* fid, const int32_t* n, const int32_t* values, int32_t* ier);

/* vnria: read an integer array; *count gets the stored count, values at most
   *dim of them.  Error 1 "Array dimension exceeded -- array truncated" (the
   rest is skipped; the file stands after the array). */
TIVLO_API void vnria_(const int32_t* fid, const int32_t* dim, int32_t* count, int32_t* values,
                      int32_t* ier);

/* vnwfa: write *n floats standing for value x 10^*dexp, in the file's
   precision: reduced (offset, step, one word per value) or full (-6, *dexp,
   two words per value).  In reduced precision NaNs take no part in the
   range and are stored as the offset; an infinite value (or a range beyond
   the float range) is error 1 "Float Out of Range" of VNUF2I, and nothing
   is written. */
TIVLO_API void vnwfa_(const int32_t* fid, const int32_t* n, const float* values,
                      const int32_t* dexp, int32_t* ier);

/* vnrfa: read a float array of either precision; true value = values[i] x
   10^*dexp.  *small as for vnui2f_.  *count gets the stored count, values at
   most *dim of them.  scratch: *dim integers, or values itself; the words
   are converted as they are read, so it is left untouched (may be null).
   Error 1 "Array dimension exceeded -- array truncated" (the first *dim
   values delivered, the rest skipped; the file stands after the array). */
TIVLO_API void vnrfa_(const int32_t* fid, const int32_t* dim, const int32_t* small, int32_t* count,
                      float* values, int32_t* dexp, int32_t* scratch, int32_t* ier);

/* vnwfa3: write the DO-list selection of array as one float array (readable
   by vnrfa_).  Error 1 "Illegal DO-List". */
TIVLO_API void vnwfa3_(const int32_t* fid, const int32_t* lo, const int32_t* hi1,
                       const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                       const int32_t* jdlist, const int32_t* kdlist, const float* array,
                       const int32_t* dexp, int32_t* ier);

/* vnrfa3: read a float array into the DO-list selection of array.
   Errors: 1 "Illegal DO-List" (nothing read), 2 "Array dimension exceeded --
   array truncated" (more stored than selected; rest skipped), 3 "Insufficient
   data for do-list specification" (fewer stored; the other selected elements
   unchanged). */
TIVLO_API void vnrfa3_(const int32_t* fid, const int32_t* small, const int32_t* lo,
                       const int32_t* hi1, const int32_t* hi2, const int32_t* hi3,
                       const int32_t* idlist, const int32_t* jdlist, const int32_t* kdlist,
                       float* array, int32_t* dexp, int32_t* ier);

/* vnwia3: write the DO-list selection of an integer array; with *nbits > 0
   each value is stored as (v div 2^|shift|) mod 2^nbits (division toward
   zero, remainder with the dividend's sign): shifts of 32 or more store 0,
   widths of 32 or more keep the shifted value.  Error 1 "Illegal DO-List". */
TIVLO_API void vnwia3_(const int32_t* fid, const int32_t* lo, const int32_t* hi1,
                       const int32_t* hi2, const int32_t* hi3, const int32_t* idlist,
                       const int32_t* jdlist, const int32_t* kdlist, const int32_t* nbits,
                       const int32_t* shift, const int32_t* array, int32_t* ier);

/* ---- Dataset framing and headers --------------------------------------- */

/* vnwhed: write a dataset header at the current position: -1, the length
   (long integer, or -3,-3,-3 when *length < 1), type, version, iatype, the
   ten RFU words built from rfu[10] (first word 4*(c div 4), +1 in a
   full-precision file; values up to the first -3, then -3), tlabel and
   comment.  *address gets the framing word's address.  Hidden: tlabel_len,
   comment_len. */
TIVLO_API void vnwhed_(const int32_t* fid, const int32_t* type, const int32_t* iatype,
                       const int32_t* version, const int32_t* length, const int32_t* rfu,
                       const char* tlabel, const char* comment, int32_t* address, int32_t* ier,
                       size_t tlabel_len, size_t comment_len);

/* vnrhed: read the header of the dataset at the current position (after any
   skip markers).  *address = framing word's address (on failure the address
   where the read began);
   *rfu_count = leading RFU words not -3 (the words are kept in vnhrfu).
   *tlabel_chars, *comment_chars: delivered lengths; *tlabel_lost,
   *comment_lost: characters that did not fit.  On success the position is
   the first body word; on any failure (also flag -1, end of data) it is
   where the read began.  Hidden: tlabel_len, comment_len. */
TIVLO_API void vnrhed_(const int32_t* fid, int32_t* address, int32_t* type, int32_t* iatype,
                       int32_t* version, int32_t* length, int32_t* rfu_count, char* tlabel,
                       int32_t* tlabel_chars, int32_t* tlabel_lost, char* comment,
                       int32_t* comment_chars, int32_t* comment_lost, int32_t* ier,
                       size_t tlabel_len, size_t comment_len);

/* vnrdfw: read up to and including the next framing word (following skip
   markers -5); *address = its address.  Flag -1 at the end-of-data marker
   (position left on the marker).  Error 1 "File Framing Error" (position
   left where the read began). */
TIVLO_API void vnrdfw_(const int32_t* fid, int32_t* address, int32_t* ier);

/* vnwlds: back-fill the length of the dataset framed at *dsaddr with the
   distance to the current address; *length gets it.  *dsaddr 0 stores the
   directory address in the file header. */
TIVLO_API void vnwlds_(const int32_t* fid, const int32_t* dsaddr, int32_t* length, int32_t* ier);

/* vnwdir: write one directory dataset (type 0) for an entry of the given
   type, iatype, labels, length and address.  Hidden: tlabel_len,
   comment_len. */
TIVLO_API void vnwdir_(const int32_t* fid, const int32_t* type, const int32_t* iatype,
                       const char* tlabel, const char* comment, const int32_t* length,
                       const int32_t* address, int32_t* ier, size_t tlabel_len, size_t comment_len);

/* vnrdir: read one directory dataset at the current position.  Flag -1 at
   the end-of-data marker.  Error 1 "Incorrect dataset type" (not type 0).
   Hidden: tlabel_len, comment_len. */
TIVLO_API void vnrdir_(const int32_t* fid, int32_t* type, int32_t* iatype, char* tlabel,
                       char* comment, int32_t* length, int32_t* address, int32_t* ier,
                       size_t tlabel_len, size_t comment_len);

#endif
