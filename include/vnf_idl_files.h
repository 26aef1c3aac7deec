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

#include <stddef.h>
#include <stdint.h>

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

/* ---- The workers --------------------------------------------------------
 *
 * The by-reference routines the entry points above call, for Fortran and C
 * callers that use the interface without IDL's external call.  All
 * arguments by reference; each character argument's length follows the
 * explicit arguments, by value.  Names are blank-padded texts.  A worker
 * that acts on one file turns the user file id into a FID through the
 * user file table: 0 names the file library's current file where it says
 * so.  Their lines go to IDL through the message channel (idl_write_), the
 * first of a message with IDL's prefix.  A failed allocation ends the call
 * with status -12 where the status was still 0; nothing unwinds into the
 * caller.  The user file table (FID, user file id, open mode and name per
 * slot 1..20) keeps names of 256 characters (160 in the builds with
 * TIVLO_NAME_CHARS 160). */

/* vnf_open: opens an existing file READ/WRITE and gives it a user file id.
   In:  name (name_len characters; left-justified in a copy), *ufid the
        user file id asked for (0: the lowest free one; see vnf_get_ufid_).
   Out: name := the name that was opened (cut or blank-padded), *ufid,
        *count := the number of datasets, *status.
   The name is tried as given, with ".vnf" appended (with "vnf" when it
   ends in a dot), in lower case, in upper case, upper case with ".VNF",
   and that in lower case; the case folds apply to the last path component
   only.  The first that exists is opened with vnuopn_ (status 2), made the
   current file, and "VNF_OPEN: File opened with FID =" with the user file
   id in 5 characters (code 1) and " File: " and the name (code 0) go out.
   Statuses:
     0    opened;
     -98  twenty files are open: "VNF_OPEN: Maximum number of files are
          open", the advice lines and the list of open files; nothing is
          opened and *ufid and *count are unchanged;
     -99  no name exists (or the trimmed name is longer than the name
          field): "VNF_OPEN: File: <last name tried> does not exist"; name,
          *ufid and *count unchanged;
     >0   vnuopn_'s error: "VNF_OPEN: Error opening file - VNUOPN error
          status =" and the code in 5 characters, then " File: " and the
          name; *ufid and name unchanged, *count 0;
     -12  memory ran out. */
TIVLO_API void vnf_open_(char* name, int32_t* ufid, int32_t* count, int32_t* status,
                         size_t name_len);

/* vnf_create: creates a new file and gives it a user file id.
   In:  name (name_len characters; left-justified in place), *ufid the user
        file id asked for (0: the lowest free one).
   Out: name left-justified, *ufid, *status.
   The file is created with vnuopn_ status 1 and then turned READ/WRITE by
   vnurwd_, so the IDL layer's writers and readers can position in it at
   once (vnf_files.h: a file vnuopn_ creates is in WRITE mode); it becomes
   the current file.  "VNF_CREATE: File created with FID =" with the user
   file id in 5 characters (code 1) and " File: " and the name (code 0) go
   out.
   Statuses:
     0    created;
     -98  twenty files are open: "VNF_CREATE: Maximum number of files are
          open" and the list of open files; nothing created, *ufid unchanged;
     3    the trimmed name is longer than the name field: "VNF_CREATE: Error
          creating file - VNUOPN error status =    3" and " File: " with the
          name; no file is made;
     >0   vnuopn_'s error, with the same two lines and its code; *ufid
          unchanged; or, once the file exists, the code of vnurwd_ or of
          making the file current (then "VNF_SET_FIL: Error..." is sent too);
     -12  memory ran out. */
TIVLO_API void vnf_create_(char* name, int32_t* ufid, int32_t* status, size_t name_len);

/* vnf_close: closes one file, or every file.
   In:  *ufid: a user file id; 0 every open file; negative the current file.
   Out: *status: 0, or vnucls_'s error (a file whose close failed is closed
        all the same).  Each file that closed gives up its user file id.
   An id in no slot: "VNF_CLOSE: No files are open with a fid of" and the
   id in 5 characters, status 0, nothing closed.  No file open: "VNF_CLOSE:
   No VNF files are open", status 0. */
TIVLO_API void vnf_close_(const int32_t* ufid, int32_t* status);

/* vnf_set: makes the file of user file id *ufid the current file.
   Out: *status: 0; -2 with "VNF_SET:" and the id in 5 characters, " is not
   a valid file id." (code 1) and "          Use SHOWVNF to see opened files
   and file ids." (code 0) for an id in no slot; or the file library's code
   with "VNF_SET_FIL: Error..." and "VNF_SET: Error setting file pointer to
   fid of" and the id in 4 characters.  Id 0 is looked up like any other: it
   finds the first slot without a user id, a FID the IDL layer did not open,
   and fails as vnf_set_fil_ does when that FID is not open.  The current
   file is unchanged on failure. */
TIVLO_API void vnf_set_(const int32_t* ufid, int32_t* status);

/* vnf_set_fil: makes FID *fid the current file.
   Out: *status: 0, or the code of vngfen_/vnsfil_ after "VNF_SET_FIL:
   Error" and the code in 4 characters, " in VNGFEN in obtaining the fen for
   VNF fid of" and the FID in 4 characters (a FID not in the open-file list
   fails as vnsfil_ of position 0: error 1); the current file is then
   unchanged. */
TIVLO_API void vnf_set_fil_(const int32_t* fid, int32_t* status);

/* vnf_show: the open files of the user file table, in slot order.
   In:  *count the capacity of names in bytes, *quiet (0: list to IDL:
        "  FID  Current  File Name", "  ---  -------  ---------", then per
        file the id in 5 characters, 2 blanks, " ===>>" for the current file
        or 6 blanks, 3 blanks and the name; all code 0).
   Out: *current_ufid the current file's id (0 when it has none), ufids
        (room for 20), names: the names in fields of the table's name length
        (256, or 160 in the builds with TIVLO_NAME_CHARS 160), one after
        another, blank-padded, *count the number of files, *names_length :=
        min(name length x files, the capacity on entry).
   Exactly *names_length bytes of names are written (none for a capacity of
   0 or less): the capacity, not names_len, says how far names reaches, and
   a last field the capacity cuts is written only in part.  names_len is
   not read.
   A Fortran caller passes an array of names as it is, one element per
   file: with character(len=256) :: names(20) the call
   vnf_show(current, ufids, names, count, names_length, quiet) with count =
   len(names) * size(names) (5120) on entry fills names(1), names(2), ...
   The elements of an array lie back to back and gfortran passes one
   element's length (256) as the hidden length, so the elements must have
   the table's name length; a single CHARACTER text of that many bytes
   works the same way.
   No file open: "VNF_SHOW: No VNF files are open" unless quiet, *count and
   *names_length 0, ufids and names untouched. */
TIVLO_API void vnf_show_(int32_t* current_ufid, int32_t* ufids, char* names, int32_t* count,
                         int32_t* names_length, const int32_t* quiet, size_t names_len);

/* vnf_getinfo: one file of the table; no lines are sent.
   In/out: *ufid, *index.  Out: name (blanks first), *count datasets,
   *current_dataset, *current_flag, *open the number of open files, *status.
   With no open file only *open, *current_flag 0, *status 0 and the blank
   name are set.
   *index >= 0 walks the table: *ufid is the slot (1..20) to start at; the
   first slot from there with a user id gives *ufid := its id and *index :=
   the next such slot, or 0.  A start outside 1..20: name " ***** Invalid
   file id *****", status 1; past slot 20: " ***** NO more valid files
   *****", *ufid 0, status 1 (both with the counts 0).
   *index < 0 looks *ufid up: an id in no slot (or 0) gives " ***** NOT a
   valid user file ID *****", *current_flag -1, status 1, the counts 0.
   For the slot found: the counts from vngfin_, *current_flag 1 for the
   current file (else 0), the name from the table. */
TIVLO_API void vnf_getinfo_(int32_t* ufid, char* name, int32_t* count, int32_t* current_dataset,
                            int32_t* current_flag, int32_t* index, int32_t* open, int32_t* status,
                            size_t name_len);

/* vnf_get_fid: *fid := the first FID whose slot holds user file id *ufid, 0
   when none.  table and table_length are not read: the search always runs
   over the layer's own 20-slot table. */
TIVLO_API void vnf_get_fid_(const int32_t* ufid, int32_t* fid, const int32_t* table,
                            const int32_t* table_length);

/* vnf_get_ufid: gives FID *fid a user file id; called right after a
   successful open or create, vnf_open_'s and vnf_create_'s or the caller's
   own vnuopn_.
   In:  *ufid the id asked for, 0 for any.  Out: *ufid the id given.
   The slot is cleared first.  An id no other slot holds is given as asked.
   One in use: "VNF_GET_UFID: Unable to use file id of" and the id in 5
   characters (code 1), then the lowest free id from 1 and "VNF_GET_UFID:
   Assigned a default file id of" with it.  A negative id is never given
   (vnf_close_ reads it as the current file): the lowest free one is,
   with the second line.
   When *fid is open, the slot's name becomes the name the file was opened
   under (trailing blanks dropped), so that vnf_show_ and vnf_getinfo_ name
   a file opened with vnuopn_ and registered here.  The name is left blank
   when it is longer than the table's name length, or when it is 64
   characters or longer in tivlo_pdb_lnx32 (whose file library, libtivlo's,
   keeps 64 characters of a name and whose run time cannot say the rest).
   A *fid outside 1..20 changes nothing. */
TIVLO_API void vnf_get_ufid_(const int32_t* fid, int32_t* ufid);

/* vnf_minvalu: *result := the smaller of *a and *b; also the result. */
TIVLO_API int32_t vnf_minvalu_(const int32_t* a, const int32_t* b, int32_t* result);

/* vnf_read: vnf_slread's worker: the argv slots 0-26 of vnf_slread in that
   order, then the lengths of search, tlabel, comment, l7..l17 and fname.
   Finds the dataset (user file id *ufid, 0 the current file; *dataset 0
   the current DEN, above the count the last; search a COMMENT pattern, or
   "R" (or blank with *dataset -1) to reread), reads it whole into the
   interface's buffers for read_arrays_ and returns block *block's header,
   sizes and labels (block 0 means 1).  The dataset after it becomes
   current.  The buffers are marked empty first, so after a failure
   read_arrays_ hands out nothing.  fname gets the file library's name of
   the file once the file is found.
   Statuses: 0; 1 a reread ("VNF_READ: No valid data for REREAD"); -1 no
   file open ("VNF_READ: Read is not possible.  No VNF files are open."); -2
   an unknown user file id; -3 the file information failed; -4 positioning
   failed ("VNF_READ: Error in VNSDSP" and the code); the file library's
   code when the file cannot be made current ("VNF_READ: Error in
   VNF_SET_FIL"); -6 the block is not in
   1..20 or not in the dataset, or the body cannot be read ("VNF_READ: Error
   reading dataset..."); -7 the dataset is longer than the 120,000-word
   buffer; -8 no such dataset ("VNF_READ: This file does not have..."); -11
   a dataset type the reader does not handle; the file library's code when
   the header cannot be read; -12 memory ran out.  A search without hits
   returns status 0 with "VNF_READ: No dataset comments contained the
   string- " and the pattern, nothing read.  On failure the outputs not yet
   reached keep what they held. */
TIVLO_API void vnf_read_(const int32_t* ufid, int32_t* dataset, int32_t* block, char* search,
                         char* tlabel, char* comment, char* l7, char* l8, char* l9, char* l10,
                         char* l11, char* l12, char* l13, char* l14, char* l15, char* l16,
                         char* l17, char* fname, int32_t* iatype, int32_t* type, int32_t* spare,
                         int32_t* nblk, int32_t* sizes, int32_t* ndim, int32_t* natt,
                         int32_t* nvert, int32_t* status, size_t search_len, size_t tlabel_len,
                         size_t comment_len, size_t l7_len, size_t l8_len, size_t l9_len,
                         size_t l10_len, size_t l11_len, size_t l12_len, size_t l13_len,
                         size_t l14_len, size_t l15_len, size_t l16_len, size_t l17_len,
                         size_t fname_len);

/* read_arrays: read_slarrays's worker: copies the data and the grid of the
   block chosen in the last vnf_read_ from the buffers into data and grid,
   sized as read_slarrays says.  No status and no lines; after a failed
   vnf_read_ nothing is copied.  No copy leaves the buffers' areas. */
TIVLO_API void read_arrays_(float* data, float* grid);

/* get_dset: slgetdset's worker: the datasets whose COMMENT contains the
   first *pattern_length characters of pattern (case-insensitive), by
   vnuscn_.
   In:  *ufid (0 the current file), *pattern_length, pattern, *max_hits the
        room of hits.  Out: *hit_count, hits (up to *max_hits numbers).
   *hit_count is 0 on every failure: no file open ("GET_DSET: No VNF files
   are opened; cannot do a dataset search"), an unknown user file id
   ("GET_DSET: " and the id in 5 characters, " is not a valid file id." and
   "  Please enter the desired file id." on one line (code 1), then " Enter
   SHOWVNF to see available files" (code 0)), a failed current-file query
   (no line), or
   the search's own error (reported by the file library). */
TIVLO_API void get_dset_(const int32_t* ufid, const int32_t* pattern_length, const char* pattern,
                         int32_t* hit_count, int32_t* hits, const int32_t* max_hits,
                         size_t pattern_len);

/* print_offset: the reader's warning for a block stored with a power-of-10
   offset: "VNF_READ: WARNING-Non zero grid offset value" (code 1), then 10
   blanks, the first 4 characters of type_name (blank-padded), "data at
   block", *block in 3 characters, " has a power of 10 offset of" and
   *exponent in 5 (code 0).  Nothing else changes. */
TIVLO_API void print_offset_(const char* type_name, const int32_t* block, const int32_t* exponent,
                             size_t type_len);

#ifdef __cplusplus
}
#endif

#endif
