/* VNF file library: directory listing and comment search.
 *
 * All arguments by reference; character lengths trail as size_t.  Logical
 * arguments count as true when their low bit is set; logical results are 1
 * (true) or 0 (false).
 */
#ifndef VNF_LIST_H
#define VNF_LIST_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* vndprt: writes the directory of `fid` as a framed table to `unit` (opened
   by the caller): a title with the file name, a header, one row per DEN with
   its type label and comment, and a closing separator.  Lines are
   min(width, 96) characters for names up to 64 characters (widths below 36
   are taken as 36).
   Range mode (*first >= 0): DENs max(first,1)..*last; when *last < 1 or above
   the dataset count, up to the count followed by an END-OF-DATA row.
   List mode (*first = -k): the k DENs of the array `last`, in order.
   Marks: *mark_count 0 marks the current DEN with "->"; k > 0 marks the DENs
   of marked_dens[0..k) with the first two characters of the matching mark
   string (mark_strings: k strings of mark_len characters); < 0 marks none.
   Errors: 1 "Illegal file ID (FID)", 2 "File NOT open" (nothing written);
   3 "Error retrieving string from NAME SERVER" (the rows written stay). */
TIVLO_EXPORT void vndprt_(const int32_t* unit, const int32_t* fid, const int32_t* width,
                          const int32_t* first, const int32_t* last, const int32_t* mark_count,
                          const int32_t* marked_dens, const char* mark_strings, int32_t* ier,
                          size_t mark_len);

/* vnuscn: DENs first, first+stride, .. last of `fid` whose comment columns
   first_column..last_column match `pattern` (its first
   min(pattern_length, pattern_len, 64) characters), or do not match when
   *keep is false.  Pattern: "*" any run, "?" one character, leading "^" and
   trailing "$" anchors, "\" makes the next of these literal.  first < 1 is
   1; last <= 0 or above the count is the count; stride < 1 is 1; columns
   below 1 are 1, a last column outside 1..63 is 64.  *case_sensitive false
   folds A-Z.  A pattern length of 0 or less gives no hits, whatever *keep
   is; a pattern that leaves no literal character ("*", "^" or "$" alone)
   matches every comment.  hits[0..*count) receive the DENs in increasing order.
   When a hit is found while the list holds *max_hits DENs, *ier is set to
   minus that DEN and the search ends (no report): the list is complete up to
   its capacity.  Errors: 1 "Illegal File ID (FID)", 2 "Input File NOT Open";
   errors of vndget_ end the search with its number. */
TIVLO_EXPORT void vnuscn_(const int32_t* fid, const int32_t* first, const int32_t* last,
                          const int32_t* stride, const int32_t* first_column,
                          const int32_t* last_column, const char* pattern,
                          const int32_t* pattern_length, const int32_t* max_hits,
                          const int32_t* keep, const int32_t* case_sensitive, int32_t* hits,
                          int32_t* count, int32_t* ier, size_t pattern_len);

/* parse_sstring: compiles the first *length characters of `pattern` (cut to
   64).  Out: *length the parsed length (literal characters, 1 for a pattern
   of "?" runs only), the anchors, istr/lenstr of *npieces pieces (at most
   *max_pieces; istr[*npieces] is the sentinel start when there is room) and
   tmpstr the literal characters (blank-padded to tmpstr_len).  A literal
   piece k has lenstr[k] > 0 characters from tmpstr[istr[k]-1]; a "?" run has
   lenstr[k] = -n, and istr[k] < 0 when a "*" follows it. */
TIVLO_EXPORT void parse_sstring_(const char* pattern, int32_t* length, int32_t* start_anchor,
                                 int32_t* end_anchor, int32_t* istr, int32_t* lenstr, char* tmpstr,
                                 int32_t* npieces, const int32_t* max_pieces, size_t pattern_len,
                                 size_t tmpstr_len);

/* match_sstring: *result := 1 when columns first_column..last_column of
   `comment` match the compiled pattern, else 0.  Pieces that point outside
   tmpstr give 0. */
TIVLO_EXPORT void match_sstring_(int32_t* result, const char* comment, const int32_t* first_column,
                                 const int32_t* last_column, const int32_t* start_anchor,
                                 const int32_t* end_anchor, const int32_t* istr,
                                 const int32_t* lenstr, const char* tmpstr, const int32_t* npieces,
                                 size_t comment_len, size_t tmpstr_len);

#ifdef __cplusplus
}
#endif

#endif
