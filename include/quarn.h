/* libquarn: run the IDL interpreter inside a host program.

   The host starts IDL once (start_call_idl), sends it command lines
   (send_command), moves scalars, strings and arrays between its own variables
   and IDL main-level variables (send_..., get_...), may hand its user an
   interactive IDL prompt (idl_main), and stops IDL once (end_call_idl).
   libquarn names no IDL library: the host links IDL's callable library (or
   the stand-in libidlstandin), and libquarn takes IDL's routines from the
   process.

   Calling convention (C, C++ and Fortran alike): every argument by address;
   each character argument is a blank-padded text of a declared length, and
   that length follows all explicit arguments as a size_t passed by value, in
   the order of the character arguments.  Integers are 32-bit, reals 32-bit.

   Messages of the bridge routines go, one line each, to the message unit:
   unit 0 (standard error) until start_call_idl sets it, then the unit given
   there, or 6 (standard output).  A unit the bridge finds unconnected is
   connected to the file "fort.N" on first use, as the Fortran run time does.
   Only idl_main talks to the IDL user (through idl_write).

   Names: trimmed of blanks and control characters at both ends; at most 135
   characters.  The send routines store under the upper-cased name; the get
   routines look the name up as given, and IDL's main-level names are upper
   case.  A routine that finds IDL not running writes
   "Use START_CALL_IDL before sending commands" and gives status -1; a blank
   name gives "Nonblank Variable name must be provided" and the routine's
   blank-name status; a name longer than 135 characters gives
   "Variable name longer than 135 characters" and that same status.  Nothing
   reaches IDL in either case.

   A routine with a status whose memory runs out (for a message line, a
   text or the message unit's file) stops there with status -12, whatever
   it had set; what it had handed to IDL before stays.  No routine lets a
   failure out to the host. */
#ifndef QUARN_H
#define QUARN_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"
#include "tivlo_traits.h"

/* ---- Starting and stopping ---------------------------------------------- */

/* start_call_idl(unit in, status out)
   Starts IDL (once per process) and chooses the message unit: *unit when
   positive, else 6.  Then runs "wait, 0" and defines the read-only system
   variable !CALLABLE_IDL = 1 (also when IDL was already running).  With
   TIVLO_BRIDGE_BARE_INIT, IDL_Init gets options 0 and an empty argument
   vector (instead of IDL_INIT_NOCMDLINE and none), and no command follows.
   status: 0 running; 1 IDL failed to start (" Unable to start IDL"; a later
   call tries again); -1 IDL was stopped before
   (" IDL has been stopped and cannot be restarted."). */
TIVLO_API void start_call_idl_(const int32_t* unit, int32_t* status);

/* end_call_idl(status out)
   Stops IDL for good.  status: 0 stopped; 1 never started
   (" IDL has not been started. No action taken."); -1 already stopped
   (" IDL has already been stopped"). */
TIVLO_API void end_call_idl_(int32_t* status);

/* ---- Commands and scalars ------------------------------------------------ */

/* send_command(command in, status out; command_len)
   Runs the trimmed command (at most 1023 characters) as one IDL command
   line.  status: 0 handed to IDL, whatever IDL made of it; 2 blank
   ("Nonblank command string must be provided") or 1024 characters or more
   (" COMMAND LONGER THAN 1024 CHARACTERS" and
   "********** COMMAND TERMINATED **********"); -1 not running. */
TIVLO_API void send_command_(const char* command, int32_t* status, size_t command_len);

/* send_real_var(name in, value in, status out; name_len)
   send_int_var(name in, value in, status out; name_len)
   Stores the 4-byte real (FLOAT) or 4-byte integer (LONG) in the main-level
   variable, creating it when missing.  status: 0 stored; 1 blank or
   over-long name; -1 not running. */
TIVLO_API void send_real_var_(const char* name, const float* value, int32_t* status,
                              size_t name_len);
TIVLO_API void send_int_var_(const char* name, const int32_t* value, int32_t* status,
                             size_t name_len);

/* send_str_var(name in, text in, status out; name_len, text_len)
   Stores the text, trimmed of blanks and control characters at both ends, as
   an IDL STRING (an all-blank text as the empty string).  IDL keeps its own
   copy; the caller's text is never modified (it may be a literal).
   status: as send_real_var. */
TIVLO_API void send_str_var_(const char* name, const char* text, int32_t* status, size_t name_len,
                             size_t text_len);

/* ---- Arrays to IDL ------------------------------------------------------- */

/* send_byte_array(name in, array in, ndim in, dims in, status out; name_len)
   send_real_array(...)     (4-byte reals, FLOAT)
   send_integer_array(...)  (4-byte integers, LONG)
   Makes the main-level variable an array of ndim dimensions dims[0..ndim)
   (first fastest) lying over the host's array: nothing is copied, so the
   host keeps the array alive and in place while IDL may use the variable,
   and IDL never frees it.
   status: 0 created; 1 ndim above 8, below 1, or a dimension below 1 (no
   message); 2 blank or over-long name; -1 not running. */
TIVLO_API void send_byte_array_(const char* name, void* array, const int32_t* ndim,
                                const int32_t* dims, int32_t* status, size_t name_len);
TIVLO_API void send_real_array_(const char* name, float* array, const int32_t* ndim,
                                const int32_t* dims, int32_t* status, size_t name_len);
TIVLO_API void send_integer_array_(const char* name, int32_t* array, const int32_t* ndim,
                                   const int32_t* dims, int32_t* status, size_t name_len);

/* ---- Values from IDL ----------------------------------------------------- */

/* get_real_array(name in, array out, ndim out, dims out, capacity in,
                  nelts out, status in/out; name_len)
   get_integer_array(...)   (4-byte integers)
   Copies the main-level FLOAT (LONG) variable into array[0..capacity):
   nelts := its element count, ndim and dims[0..ndim) := its shape (1 and 1
   for a scalar; dims needs room for 8).  The caller sets *status to 0
   beforehand; success leaves it unchanged.  Otherwise status:
   -1 not running; -3 blank or over-long name;
   the variable's type code, or -2 for an undefined or unknown variable,
   when it is not FLOAT (LONG): "%GET_REAL_ARRAY: Float array not returned"
   ("%GET_INTEGER_ARRAY: Integer array not returned") and the type (I5);
   -4 capacity below the element count: "%GET_REAL_ARRAY: Complete array not
   returned:" (GET_INTEGER_ARRAY) with the count and the capacity (I5 each);
   the first capacity values were copied, none for a capacity of 0 or less.
   After a type mismatch the array may hold the variable's raw data (at most
   its bytes, at most capacity words). */
TIVLO_API void get_real_array_(const char* name, float* array, int32_t* ndim, int32_t* dims,
                               const int32_t* capacity, int32_t* nelts, int32_t* status,
                               size_t name_len);
TIVLO_API void get_integer_array_(const char* name, int32_t* array, int32_t* ndim, int32_t* dims,
                                  const int32_t* capacity, int32_t* nelts, int32_t* status,
                                  size_t name_len);

/* get_real_var(name in, value out, nelts out, status in/out; name_len)
   get_integer_var(...)
   As the array routines with a capacity of 1: a variable of several elements
   gives its first one, its count and -4.  Messages "%GET_REAL_VAR: Float
   variable not returned", "%GET_REAL_VAR: Complete array not returned:",
   "%GET_INTEGER_VAR: Integer variable not returned",
   "%GET_INTEGER_VAR: Complete array not returned:". */
TIVLO_API void get_real_var_(const char* name, float* value, int32_t* nelts, int32_t* status,
                             size_t name_len);
TIVLO_API void get_integer_var_(const char* name, int32_t* value, int32_t* nelts, int32_t* status,
                                size_t name_len);

/* get_str_var(name in, text out, length out, status out; name_len, text_len)
   Copies the main-level scalar STRING into text, blank-padded.
   status: 0 read (length = the string's length); -1 not running; -3 blank or
   over-long name; the type code, or -2 for an undefined or unknown
   variable, when not STRING ("%GET_STR_VAR: String variable not returned"
   and the type, I5; length 0, text blank); -4 a string array (length 0, text
   blank, no message); 100 + the full length when the text did not fit:
   "%GET_STR_VAR: Complete STRING not returned:" with the full and the
   declared length (I5 each), length = full length, text = its first text_len
   characters. */
TIVLO_API void get_str_var_(const char* name, char* text, int32_t* length, int32_t* status,
                            size_t name_len, size_t text_len);

/* ---- Descriptor readers -------------------------------------------------- */

/* VAR_PTR_2_VALUE(variable in, type out, array out, ndim out, dims out,
                   capacity in, nelts out)
   variable: an IDL variable descriptor.  type := its type code.  BYTE, LONG
   and FLOAT arrays: nelts, ndim, dims[0..ndim) := the array's, and at most
   capacity 4-byte words and at most the array's bytes are copied into array
   (nothing for a capacity of 0 or less).  Scalars of those types: nelts 1,
   ndim 1, dims[0] 1, and the 4-byte value word into array[0] when the
   capacity is at least 1.  Other types: nelts 0, nothing else written. */
TIVLO_API void VAR_PTR_2_VALUE_(const void* variable, int32_t* type, void* array, int32_t* ndim,
                                int32_t* dims, const int32_t* capacity, int32_t* nelts);

/* VAR_PTR_2_ARRAY(array_descriptor in, array out, ndim out, dims out,
                   capacity in, nelts out)
   The array part of VAR_PTR_2_VALUE, from an IDL array descriptor. */
TIVLO_API void VAR_PTR_2_ARRAY_(const void* array_descriptor, void* array, int32_t* ndim,
                                int32_t* dims, const int32_t* capacity, int32_t* nelts);

/* MOVE_VAR_PTR_2_ARRAY(data in, array out, words in)
   Copies words 4-byte words from data to array; nothing when words <= 0. */
TIVLO_API void MOVE_VAR_PTR_2_ARRAY_(const void* data, void* array, const int32_t* words);

/* VAR_PTR_2_IDL_STR(variable in, type out, text out, length out, status out;
                     text_len)
   Blank-fills text and sets type.  A scalar STRING: status 0 and
   IDL_STRING_2_STR.  A string array: length 0, status -4.  Another type (or
   a NULL variable, type 0): length 0, status the type or -2.  No message. */
TIVLO_API void VAR_PTR_2_IDL_STR_(const void* variable, int32_t* type, char* text, int32_t* length,
                                  int32_t* status, size_t text_len);

/* IDL_STRING_2_STR(string_descriptor in, text out, length out; text_len)
   length := the IDL string's full length; its first min(length, text_len)
   characters are copied into text, the rest of text is untouched. */
TIVLO_API void IDL_STRING_2_STR_(const void* string_descriptor, char* text, int32_t* length,
                                 size_t text_len);

/* ---- Text routines ------------------------------------------------------- */

/* XSTRNCPY(destination out, source in; destination_len, source_len)
   Copies source characters until a NUL or the shorter declared length; the
   rest of destination is untouched. */
TIVLO_API void XSTRNCPY_(char* destination, const char* source, size_t destination_len,
                         size_t source_len);

/* idl_write(text in, code in; text_len)
   One message line to the IDL user: trailing characters outside 33..126 are
   dropped, at most 1023 characters kept, an empty text sent as one blank;
   IDL_Message(-1, 0x40000, line) for code 0 (no prefix), IDL_Message(-1, 0,
   line) for any other code (IDL's prefix). */
TIVLO_API void idl_write_(const char* text, const int32_t* code, size_t text_len);

/* quarn_strtrim(text in, length out, first out, last out; text_len)
   first and last := the 1-based positions of the first and the last
   character from 33 to 126, length := last - first + 1.  Without such a
   character: length 0, last 0, first unchanged. */
TIVLO_API void quarn_strtrim_(const char* text, int32_t* length, int32_t* first, int32_t* last,
                              size_t text_len);

/* quarn_upcase(text in/out, n in/out; text_len)
   *n is capped at text_len (and written back); a to z among the first n
   characters become A to Z. */
TIVLO_API void quarn_upcase_(char* text, int32_t* n, size_t text_len);

#if TIVLO_BRIDGE_PRINTIT
/* MY_IDL_PRINTIT(flags, text, length), flags and length by value
   An IDL text-output routine a host may register (the bridge does not):
   writes max(length, 0) characters of text to unit 6, then ends the line
   when flags holds the bit of value 4 and leaves it open otherwise. */
TIVLO_EXTERN_C TIVLO_EXPORT void MY_IDL_PRINTIT(int flags, char* text, int length);
#endif

/* ---- Interactive command loop -------------------------------------------- */

/* idl_main(line_mode in, host_mode in, prompt in, xsize in, ysize in,
            max_stack in, command out, status out; prompt_len, command_len)
   Gives the user an IDL prompt; IDL must be running.  Line mode (nonzero
   line_mode) reads each command with IDL's READ after the prompt (blank:
   "IDL>" in IDL mode, "ZORVEK>" in host mode; a quote in it is doubled; at
   most 35 characters fit, a longer prompt is cut).  Window mode runs the IDL
   procedure GET_IDL_COMMAND with xsize, ysize, mode = host_mode, max_stack
   and the prompt (blank: "Enter Command Below", cut to 48), which it stores
   as IDL_MAIN_PROMPT.  The command arrives in the IDL variable
   ZORVEK_CMDSTRING (at most 256 characters).
   IDL mode (host_mode 0): runs each command until the user types EXIT (any
   case, blanks around it) and returns with command and status untouched.
   A command over 256 characters gives the line
   "%IDL_MAIN: Commands limited to 256characters" to the user; at the tenth
   in a row
   "% IDL_MAIN: Maximum number of errors exceeded", command := "EXIT".  A
   failed fetch prints "%IDL_MAIN: Error getting IDL command:" and its status
   (I5) on standard output and returns.
   Host mode: fetches one command and returns it in command (blank-padded or
   cut), with status := the fetch status of get_str_var (0, or a negative
   value, or 100 + length for an over-long command); nothing is run.
   Fetches left unanswered (the end of the input, or a fetch procedure that
   failed) are asked again; after ten in a row the loop ends as after EXIT,
   and host mode hands back "EXIT" with status 0.
   Window mode only: when the prompt cannot be stored, "IDL_MAIN: Error
   sending prompt. IER =" and the status (I4) go to the user, status := that
   status, and nothing else happens. */
TIVLO_API void idl_main_(const int32_t* line_mode, const int32_t* host_mode, const char* prompt,
                         const int32_t* xsize, const int32_t* ysize, const int32_t* max_stack,
                         char* command, int32_t* status, size_t prompt_len, size_t command_len);

#endif
