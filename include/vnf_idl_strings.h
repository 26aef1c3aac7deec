/* The string converters and utilities of the IDL entry points.
 *
 * A string crosses the IDL boundary as a BYTE array with its length in a
 * separate LONG; a string array as a two-dimensional BYTE array, bytes per
 * string by count.  Inside the library strings are fixed-length and
 * blank-padded.  These routines convert between the two, through
 * process-wide buffers that live for the whole process (2048 bytes for
 * byt2char, 5120 for char2byt, 128 for one string of chararr2byt): they are
 * not re-entrant.
 *
 * All arguments by reference; each character argument's length follows the
 * explicit arguments, by value.  Warnings go to IDL through the message
 * channel (idl_write_), the first line with code 1 (IDL's prefix), the
 * second with code 0.  A failed allocation while a warning line is built
 * ends the call; nothing unwinds into the caller.
 */
#ifndef VNF_IDL_STRINGS_H
#define VNF_IDL_STRINGS_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* byt2char: *length bytes to a fixed-length text.
   In:  bytes, *length (unchanged).  Out: text (text_len characters).
   The 2048-byte buffer is set to blanks and the first min(*length, 2048)
   bytes are copied into it; text := the buffer, cut or blank-padded to
   text_len.  A length of 0 or less gives an all-blank text.  A length over
   2048 sends "BYT2CHAR: Warning -- Error in converting character string"
   (code 1), then 11 blanks, "Maximum length =2048, Length =" and the
   length in 6 characters (code 0), and converts the first 2048 bytes. */
TIVLO_API void byt2char_(const void* bytes, const int32_t* length, char* text, size_t text_len);

/* char2byt: a fixed-length text to at most *length bytes.
   In:  text (text_len characters), *length.  Out: bytes, *length.
   The text is copied into the 5120-byte buffer (blank-padded), and its
   first *length bytes are written to bytes; nothing is written past that
   count, none for a length of 0 or less, so the text's trailing blanks
   reach the caller.  A length over 5120 sends the line "CHAR2BYT:
   Warning--Possible error in converting character string" (code 1), then
   6 blanks, "String Length-" with the length in 5 characters, ", Buffer
   Length-" and 5120 in 5 (code 0), and *length := 5120. */
TIVLO_API void char2byt_(void* bytes, int32_t* length, const char* text, size_t text_len);

/* bytarr2char: a two-dimensional byte array to an array of texts.
   In:  bytes, *count strings of *bytes_per_string bytes, *maximum.
   Out: texts (elements of text_len characters), *count.
   A count over *maximum sends "BYTARR2CHAR: Present version can only
   write" with the maximum in 3 characters and " values" (code 1), and
   *count := *maximum.  String i is taken from byte i x *bytes_per_string
   (the caller's array holds each string in exactly that many bytes) and
   converted by byt2char_ with that length into element i.  Elements from
   *count on are untouched. */
TIVLO_API void bytarr2char_(const void* bytes, int32_t* count, const int32_t* bytes_per_string,
                            char* texts, const int32_t* maximum, size_t text_len);

/* chararr2byt: an array of texts to a two-dimensional byte array.
   In:  texts (*count elements of text_len characters), *bytes_per_string.
   Out: bytes: *count strings of w = 4 x floor(*bytes_per_string / 4) bytes,
   at a stride of w, each its text cut or blank-padded.
   A width that is not a multiple of 4, or a w over 128, sends the line
   "% CHARARR2BYT: Warning-- Error in converting array " (code 1), then 6
   blanks, "String Length-" with *bytes_per_string in 5 characters,
   ", Buffer Length-" and w in 5 (code 0).  The conversion then goes ahead
   with w, unless w is over 128: then nothing is written (the caller's
   array is laid out for a width the 128-byte buffer cannot fill). */
TIVLO_API void chararr2byt_(void* bytes, const int32_t* bytes_per_string, const int32_t* count,
                            const char* texts, size_t text_len);

/* vnf_strtrim: left-justifies text in place.
   Out: text, *length := the length of the span from its first to its last
   visible byte (any byte above 32 but 127; bytes of 128 and above are text,
   as in UTF-8 names), moved to the start with blanks after it.  A text
   with no visible byte gives *length 0 and is left unchanged. */
TIVLO_API void vnf_strtrim_(char* text, int32_t* length, size_t text_len);

/* vnf_upcase, vnf_lowcase: in place over all text_len characters, a to z
   become A to Z (vnf_lowcase: A to Z become a to z); no other byte
   changes. */
TIVLO_API void vnf_upcase_(char* text, size_t text_len);
TIVLO_API void vnf_lowcase_(char* text, size_t text_len);

#ifdef __cplusplus
}
#endif

#endif
