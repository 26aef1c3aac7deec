/* VNF file interface for IDL: the entry points that open, create, close and
 * list files, read a dataset of any type in two calls, and search the
 * dataset comments.
 *
 * Each is called through IDL's external call: the argument count by value
 * and an array argv of argument addresses.  The table under each entry
 * gives its argv slots: index, IDL type, in or out, and meaning.  A LONG is
 * a 4-byte integer, a FLOAT a 4-byte real; an IDL string travels as a BYTE
 * array with its length in bytes in another slot.  A wrong count sends the
 * entry's line with the count (for example "VNF_SLOPEN: Number of
 * parameters =" and the count in 3 characters) and touches no argument.
 * User file ids are the ids vnf_slopen and vnf_slcreate hand back; 0 means
 * the current file where an entry says so.  A failed allocation inside an
 * entry ends the call; nothing unwinds into IDL.
 *
 * File names (here, in vnf_idl_settings.h, vnf_signal.h and pdb.h) are the
 * visible span of the bytes: leading and trailing blanks (and trailing
 * NULs) are no part of them.  A name longer than the entry's name text
 * (TIVLO_NAME_CHARS, 256 or 160 characters, unless the entry says
 * otherwise) or holding a NUL is refused, never cut to the part that fits,
 * which could name another file: vnf_slopen finds no such file (-99),
 * vnf_slcreate fails as its open would (status 3), and the others say.
 *
 * The status codes (-1 no file open, -2 not a valid user file id, -3 file
 * information failed, -4 positioning failed, -98 twenty files already open,
 * -99 file not found, -12 memory ran out) are those of the README's status
 * table.
 */
#ifndef VNF_IDL_FILES_H
#define VNF_IDL_FILES_H

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* vnf_init: starts the interface: forgets every user file id, sends
   "VNF_INIT: VNF initiated with maximum of 20 files." and switches the file
   library's verbose output on ("VNF Verbose Mode Set").  argc and argv are
   not used, so Fortran and C callers may call it without arguments. */
TIVLO_API void vnf_init_(int argc, void** argv);

/* vnf_end: closes every open file; the files that closed give up their user
   file ids.  argc and argv are not used. */
TIVLO_API void vnf_end_(int argc, void** argv);

/* vnf_slopen: opens an existing file and gives it a user file id.
 *
 *   slot  IDL type    dir     meaning
 *   0     BYTE array  in/out  file name; comes back as the name used, cut or
 *                             padded to the length in slot 2
 *   1     LONG        out     user file id
 *   2     LONG        in      byte length of the name in slot 0
 *   3     LONG        out     number of datasets in the file
 *   4     LONG        out     status: 0, -98 or -99
 */
TIVLO_API void vnf_slopen_(int argc, void** argv);

/* vnf_slcreate: creates a new file and gives it a user file id.
 *
 *   slot  IDL type    dir     meaning
 *   0     BYTE array  in      file name
 *   1     LONG        out     user file id
 *   2     LONG        out     status: 0 or -98, or the file library's error
 *   3     LONG        in      byte length of the name in slot 0
 */
TIVLO_API void vnf_slcreate_(int argc, void** argv);

/* vnf_slclose: closes one file, or all files for user file id 0; a file
   that really closed gives up its user file id.
 *
 *   slot  IDL type    dir     meaning
 *   0     LONG        in      user file id, 0 for all files
 *   1     LONG        out     status: 0, -1 or -2, or the file library's error
 */
TIVLO_API void vnf_slclose_(int argc, void** argv);

/* vnf_slset: makes a file the current file.
 *
 *   slot  IDL type    dir     meaning
 *   0     LONG        in      user file id
 *   1     LONG        out     status: 0, -1 or -2, or the file library's error
 */
TIVLO_API void vnf_slset_(int argc, void** argv);

/* vnf_slshow: the open files: their user file ids and names, and which is
   current; unless quiet, also lists them to IDL ("  FID  Current  File
   Name").
 *
 *   slot  IDL type    dir     meaning
 *   0     LONG        out     user file id of the current file, 0 if none
 *   1     LONG array  out     user file ids of the open files (room for 20)
 *   2     BYTE array  out     their names, 256 bytes each; written only as
 *                             far as slot 3's byte count on entry reaches
 *   3     LONG        in/out  in: bytes slot 2 holds; out: number of open
 *                             files
 *   4     LONG        in      quiet: 0 lists the files to IDL
 */
TIVLO_API void vnf_slshow_(int argc, void** argv);

/* vnf_slgetinfo: one file's name, dataset count and current dataset.  With
   slot 5 0 or more the files are walked in FID order: slot 0 names where to
   start, and comes back as the user file id found and slot 5 as the next
   place (0 after the last).  With slot 5 negative slot 0 is the user file
   id asked about.
 *
 *   slot  IDL type    dir     meaning
 *   0     LONG        in/out  user file id (see above)
 *   1     BYTE array  out     the file's name, or a line saying why there is
 *                             none (" ***** Invalid file id *****", ...)
 *   2     LONG        out     number of datasets
 *   3     LONG        out     current dataset
 *   4     LONG        out     1 when it is the current file, -1 for an id
 *                             that names no file, else 0
 *   5     LONG        in/out  walk position (see above)
 *   6     LONG        out     number of open files
 *   7     LONG        out     status: 0, or 1 with the line in slot 1
 *   8     LONG        in      byte length of slot 1
 */
TIVLO_API void vnf_slgetinfo_(int argc, void** argv);

/* vnf_slread: the first of the two calls that read a dataset.  Finds the
   dataset (by number, by a comment search, or the reread request "R"),
   reads all of it into the interface's own buffers (120,000 data words,
   3,000 points per grid axis, 20 blocks) and returns its header, type,
   sizes and labels, from which the caller sizes the arrays for
   read_slarrays.  The buffers keep the dataset until the next vnf_slread.
 *
 *   slot  IDL type    dir     meaning
 *   0     LONG        in      user file id, 0 for the current file
 *   1     LONG        in/out  dataset number to read (0 the file's current
 *                             one, above the count the last); out: the one
 *                             read
 *   2     LONG        in/out  block whose sizes come back and which
 *                             read_slarrays copies; 0 means 1
 *   3     BYTE array  in      search string (up to 60 characters): blank for
 *                             none, "R" to reread, else a comment pattern
 *   4     BYTE array  out     TLABEL
 *   5     BYTE array  out     COMMENT
 *   6-16  BYTE array  out     the block's axis and block labels, and the
 *                             dimension and attribute labels of vertex and
 *                             grid datasets
 *   17    BYTE array  out     the file's name
 *   18    LONG        out     IATYPE
 *   19    LONG        out     dataset type, 1-8
 *   20    LONG array  out     the block's 5 spare words
 *   21    LONG        out     block count (1 for vertex, integer/float list
 *                             and grid datasets)
 *   22    LONG array  out     4 sizes of the block
 *   23    LONG        out     dimension count
 *   24    LONG        out     attribute count (vertex and grid datasets)
 *   25    LONG        out     vertex count (vertex datasets; the dimension
 *                             count for grid datasets)
 *   26    LONG        out     status
 *   27    LONG        in      byte length of slot 3
 *   28    LONG        in      byte length of each of slots 4-17 (up to 240)
 *
 * A text slot vnf_slread does not set comes back as it went in, cut or
 * padded to the length in slot 28.
 */
TIVLO_API void vnf_slread_(int argc, void** argv);

/* read_slarrays: the second call: copies the data and the grid of the block
   chosen in vnf_slread from the interface's buffers into the caller's
   arrays.  It takes no capacities: each array must be sized from what
   vnf_slread returned (sizes, dimension, attribute and vertex counts) for
   that dataset and block, and nothing stops a copy into arrays made
   smaller.  Without a vnf_slread before it, it copies what the buffers
   hold.
 *
 *   slot  IDL type     dir     meaning
 *   0     FLOAT array  out     the block's data (for a grid dataset its
 *                              three sizes as LONGs, then nothing)
 *   1     FLOAT array  out     the block's grid: the coordinates of each
 *                              axis in turn (vertex datasets: the vertices)
 */
TIVLO_API void read_slarrays_(int argc, void** argv);

/* slgetdset: the datasets of a file whose COMMENT contains a pattern
   (case-insensitive).
 *
 *   slot  IDL type    dir     meaning
 *   0     LONG        in      user file id, 0 for the current file
 *   1     LONG        in      pattern length in characters
 *   2     BYTE array  in      pattern (up to 128 characters)
 *   3     LONG        out     number of hits
 *   4     LONG array  out     the hit dataset numbers, up to slot 5 of them
 *   5     LONG        in      room of slot 4
 *   6     LONG        in      byte length of slot 2
 */
TIVLO_API void slgetdset_(int argc, void** argv);

#ifdef __cplusplus
}
#endif

#endif
