/* PDB file access for IDL: entry points of libtivlo over PACT's PDB library.

   PACT is not part of libtivlo.  Every entry below looks up the PACT routines
   it calls (pfopen_, pfclos_, pfvart_, pfgvar_, pfdvar_, pfivar_, pfread_,
   pfrdad_, pfwrtd_, pfflsh_, pfgerr_: by reference, 4-byte integers, text
   lengths by value after the explicit arguments) in the process at each call,
   so PACT may be loaded before or after libtivlo.

   All entries are IDL external calls: argc by value, argv the addresses of
   IDL's variables.  Integers are 4-byte.  Texts arrive as IDL byte arrays
   with their byte length in another slot; names that are read are converted
   into 256 characters and trimmed of leading and trailing blanks, and PACT
   receives the trimmed text and its trimmed length.  Texts going back to IDL
   are written over as many bytes as the caller's length slot held on entry.

   Status slots receive PACT's result: non-zero success, 0 failure.
   A wrong argument count sends "<ENTRY>: Number of parameters =" with the
   count in 4 characters and changes no slot.  When PACT is not in the
   process, the entry sends "<ENTRY>: PDB library (PACT) is not loaded",
   sets its status slot (pdb_open: the file id slot) to 0 and calls nothing.

   The table under each entry gives its argv slots as in vnf_idl_files.h; an
   ANY array is an IDL array of whatever type the variable has or is to have,
   handed to PACT as plain storage. */
#ifndef TIVLO_PDB_H
#define TIVLO_PDB_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* pdb_init(1): slot 0 status (out) := 0.  Prepares nothing.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         out     status, set to 0
 */
TIVLO_API void pdb_init_(int argc, void** argv);

/* pdb_open(5): 0 file name (bytes), 1 its byte length, 2 mode (1 read "r",
   2 write "w", 3 append "a"), 3 variable count (out), 4 file id (out).
   Opens the file with pfopen and builds PACT's table of variables with
   pfvart (order 1), storing their number in slot 3.
   - mode not 1, 2 or 3: "PDB_OPEN: Invalid mode =" and the mode; file id 0;
     PACT is not called.
   - mode 1 or 3 and no such file: "PDB_OPEN: PDB File does not exist:" and
     the name; file id -99.  A name longer than 256 characters or holding a
     NUL (vnf_idl_files.h) names no file here; in mode 2 it gives "PDB_OPEN:
     Unable to open file:" and the name (a NUL shown as "?"), file id 0.
     PACT is not called for either.
   - pfopen fails: "PDB_OPEN: Unable to open file:", the name and PACT's
     error text; file id 0.
   - pfvart fails: "PDB_OPEN: Unable to generate a table of variables" and
     PACT's error text; the file is closed, count -1, file id 0.
   Slot 3 is untouched unless pfvart was called.
 *
 *   slot  IDL type     dir     meaning
 *   0     BYTE array   in      file name
 *   1     LONG         in      byte length of slot 0
 *   2     LONG         in      mode: 1 read, 2 write, 3 append
 *   3     LONG         out     number of variables; -1 when the table failed
 *   4     LONG         out     PACT's file id; 0 on failure, -99 for a missing
 *                              file
 */
TIVLO_API void pdb_open_(int argc, void** argv);

/* pdb_close(2): 0 file id, 1 status (out) := pfclos(file id).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      file id
 *   1     LONG         out     status
 */
TIVLO_API void pdb_close_(int argc, void** argv);

/* pdb_read(5): 0 file id, 1 variable name (bytes), 2 its byte length,
   3 data (out, room for the whole variable in its stored type), 4 status.
   status := pfread(file id, name length, name, data).
   pdb_read(8): 0 file id, 1 variable name, 2 its byte length, 3 type name
   byte length, 4 type name (bytes), 5 selection (passed to PACT as is),
   6 data (out), 7 status.
   status := pfrdad(file id, name length, name, type length, type, slot 5,
   data): the variable or the selected part, converted to the named type.
   The table is the 8-argument form.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      file id
 *   1     BYTE array   in      variable name
 *   2     LONG         in      byte length of slot 1
 *   3     LONG         in      byte length of slot 4
 *   4     BYTE array   in      type name to convert to
 *   5     LONG array   in      selection, passed to PACT as is
 *   6     ANY array    out     data, room for the selected part in the named
 *                              type
 *   7     LONG         out     status
 */
TIVLO_API void pdb_read_(int argc, void** argv);

/* pdb_write(10): 0 variable name (bytes), 1 type name (bytes), 2 name byte
   length, 3 file id, 4 data, 5 name length for PACT, 6 type length for PACT,
   7 number of dimensions, 8 dimension list, 9 status (out).
   The name becomes 64 characters, the type min(slot 6, 8) bytes in
   8 characters; PACT receives slot 5 clamped to 0..64 and slot 6 clamped to
   0..8 (slots 5 and 6 themselves are unchanged).  pfwrtd, then always pfflsh:
   status := pfflsh's result when pfwrtd succeeded, else pfwrtd's 0.
 *
 *   slot  IDL type     dir     meaning
 *   0     BYTE array   in      variable name
 *   1     BYTE array   in      type name
 *   2     LONG         in      byte length of slot 0
 *   3     LONG         in      file id
 *   4     ANY array    in      data
 *   5     LONG         in      name length for PACT
 *   6     LONG         in      type length for PACT
 *   7     LONG         in      number of dimensions
 *   8     LONG array   in      dimension list
 *   9     LONG         out     status
 */
TIVLO_API void pdb_write_(int argc, void** argv);

/* pdb_inquire_var(9): 0 file id, 1 variable name (bytes), 2 its byte length,
   3 type name length (in: byte room of slot 4; out: as PACT sets it),
   4 type name (bytes, out), 5 element count (out), 6 number of dimensions
   (out), 7 dimension list (out), 8 status (out) := pfivar's result.
   On success the type name is written into slot 4 over the room slot 3 held
   on entry; on failure slot 4 is untouched.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      file id
 *   1     BYTE array   in      variable name
 *   2     LONG         in      byte length of slot 1
 *   3     LONG         in/out  in: byte room of slot 4; out: type name length
 *   4     BYTE array   out     type name
 *   5     LONG         out     element count
 *   6     LONG         out     number of dimensions
 *   7     LONG array   out     dimension list
 *   8     LONG         out     status
 */
TIVLO_API void pdb_inquire_var_(int argc, void** argv);

/* pdb_get_name(4): 0 position in PACT's table of variables, 1 name length
   (in: byte room of slot 2; out: as PACT sets it), 2 name (bytes, out),
   3 status (out) := pfgvar's result.  A result of 1 or more writes the name
   into slot 2 over the room slot 1 held on entry; 0 sends PACT's error text
   and leaves slot 2 untouched.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      position in PACT's table of variables
 *   1     LONG         in/out  in: byte room of slot 2; out: name length
 *   2     BYTE array   out     variable name
 *   3     LONG         out     status
 */
TIVLO_API void pdb_get_name_(int argc, void** argv);

/* pdb_delete_table(1): 0 status (out) := pfdvar(), which frees PACT's table
   of variables.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         out     status
 */
TIVLO_API void pdb_delete_table_(int argc, void** argv);

/* pdb_set_error(source, target): *target := *source. */
TIVLO_API void pdb_set_error_(const int32_t* source, int32_t* target);

/* pdb_strtrim(text, length, room), text_len hidden: within the first
   min(room, text_len) characters, moves the span from the first to the last
   printable character (not blank, not control) to the front, blank-fills the
   rest of that span and sets *length to its length.  A text with no such
   character gives 0 and is unchanged.  A room of 0 or less gives 0. */
TIVLO_API void pdb_strtrim_(char* text, int32_t* length, const int32_t* room, size_t text_len);

#endif
