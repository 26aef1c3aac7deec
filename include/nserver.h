/* Name server: a process-wide table of text strings addressed by small
   integer handles.  The VNF in-memory directory keeps each entry's type label
   and comment here and holds only their handles.

   A handle is a slot number + 1: valid handles run from 1 to the table's
   capacity, 0 means "no string".  The table starts empty, grows by 200 slots
   whenever no slot is free, and never shrinks.  Freed slots are reused
   last-freed first; in a fresh process the first 200 strings get handles
   1..200 in order.  Nothing here goes through the file library's error path:
   the results carry the failures, and an allocation failure prints one line
   "nsu_putname: <system error>" on standard error.

   Two layers:
   - the ns_ entry points, by reference from the file library (every argument
     by address; each character argument's length passed by value after the
     explicit arguments); they drop the text's trailing blanks first;
   - the nsu_ workers, plain C, which take the text's length first and then
     the text and use the text exactly as given. */
#ifndef TIVLO_NSERVER_H
#define TIVLO_NSERVER_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* ns_putname: stores a heap copy of text[0..text_len) without its trailing
   blanks (an all-blank text stores the empty string).
   Returns the new handle (>= 1); 0 when the table could not grow (table
   unchanged); -1 when the copy could not be allocated. */
TIVLO_API int32_t ns_putname_(const char* text, size_t text_len);

/* ns_getname: copies the string of *handle into text[0..text_len), cut or
   blank-padded to text_len.  Returns the full stored length (it may exceed
   text_len; the excess is not delivered); -1 for a handle outside
   1..capacity, -2 for a free slot (text unchanged in both cases). */
TIVLO_API int32_t ns_getname_(const int32_t* handle, char* text, size_t text_len);

/* ns_freename: releases the string of *handle and sets *handle to 0.
   Returns 0 when freed or when *handle is 0; -1 for a handle out of range,
   -2 for a slot already free (*handle unchanged in both cases). */
TIVLO_API int32_t ns_freename_(int32_t* handle);

/* ns_find: position (1-based) of the first of list[0..*n) whose string equals
   text without its trailing blanks; 0 when none matches or *n <= 0; -1 when an
   invalid or free handle is met before a match. */
TIVLO_API int32_t ns_find_(const char* text, const int32_t* list, const int32_t* n,
                           size_t text_len);

/* ns_findorput: the exact search of ns_find; when nothing matches (or
 *n <= 0) the trimmed text is stored and the result is minus its new handle.
 *n + 1 when storing fails; *n + 2 when a listed handle is invalid or free. */
TIVLO_API int32_t ns_findorput_(const char* text, const int32_t* list, const int32_t* n,
                                size_t text_len);

/* ns_find_match: unique-prefix search.  A listed string matches when the
   trimmed text is its first characters, and matches exactly when it is also
   that long.  Returns the position of the only match; with several, the
   position of the exact match, else -1 (ambiguous); -1 at once on a second
   exact match; 0 when none matches or *n <= 0; -2 when a listed handle is
   invalid or free. */
TIVLO_API int32_t ns_find_match_(const char* text, const int32_t* list, const int32_t* n,
                                 size_t text_len);

/* ns_locate: position of the first listed entry that is *handle itself or
   holds an equal string; 0 when none (or *n <= 0); minus the position of the
   first invalid or free listed handle met; -(*n + 1) when *handle itself is
   invalid or free (checked first). */
TIVLO_API int32_t ns_locate_(const int32_t* handle, const int32_t* list, const int32_t* n);

/* ns_locate_match: ns_find_match with the stored string of *handle as the
   text; -2 when *handle itself is invalid or free (checked first). */
TIVLO_API int32_t ns_locate_match_(const int32_t* handle, const int32_t* list, const int32_t* n);

/* ns_debug: flushes standard output, prints
   "Strings allocated: <capacity>   free: <free slots>" and then one line
   "<handle, 5 wide>  \"<text>\"" per stored string, and flushes again. */
TIVLO_API void ns_debug_(void);

/* Workers: the text's length first, then the text, used as given (no
   trimming).  Results as for the ns_ entry points above. */
TIVLO_API int nsu_putname(int length, const char* text);
/* Copies into text[0..length); returns the stored length, -1 or -2. */
TIVLO_API int nsu_getname(int handle, int length, char* text);
TIVLO_API int nsu_find(int length, const char* text, const int32_t* list, int n);
TIVLO_API int nsu_findorput(int length, const char* text, const int32_t* list, int n);
TIVLO_API int nsu_find_match(int length, const char* text, const int32_t* list, int n);
/* Length of text[0..length) without its trailing blanks. */
TIVLO_API int nsu_lastchr(int length, const char* text);

#endif
