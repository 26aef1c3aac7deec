/* IDL file interface: file settings, copying and repair, the header walk,
 * and directory listings.
 *
 * Workers take every argument by reference; the declared lengths of the
 * character arguments follow as size_t after all explicit arguments, in the
 * order of those arguments.  The user file id (ufid) names a file of the
 * IDL layer's table; 0 means the file library's current file.  Lines go to
 * IDL through idl_write: code 1 lines carry IDL's prefix, code 0 lines are
 * continuations.  The file library's own errors are reported by it (shown
 * when verbose output is on) and arrive here as positive statuses.
 *
 * The usual lines for a ufid not in the table are "VNF_<NAME>:" with the id
 * in 5 characters and " is not a valid file id." (code 1), then
 * "          Use SHOWVNF to see opened files and file ids." (code 0); they
 * are called "the bad-id lines" below.
 *
 * The workers with a status return -12 when memory for a message line or a
 * name could not be had; the call then ends where it stood.  Nothing thrown
 * inside leaves any routine here.
 *
 * IDL entry points take the argument count by value and the vector of
 * argument addresses; a count they do not accept sends the entry's
 * wrong-count line and touches no argument.  Strings cross as byte arrays
 * with a separate 32-bit length argument.
 */
#ifndef VNF_IDL_SETTINGS_H
#define VNF_IDL_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- File settings, copying and repair ----------------------------------- */

/* vnf_setdir: makes *dataset the current dataset of a file and positions the
 * file there.
 *   dataset (in/out): 0 or less: set to the file's dataset count, nothing is
 *     positioned; above the count: reduced to the count.
 *   ufid (in): the file; with a non-zero id that file also becomes current.
 *   status (out):
 *     0   done
 *    -1   "VNF_SETDIR: No VNF files are open."
 *    -2   the bad-id lines
 *    -3   "VNF_SETDIR: Error in VNGFIN =" and the code in 4 characters
 *    >0   "VNF_SETDIR: Error setting the current file pointer", or
 *         "VNF_SETDIR: Error in VNSDSP =" and the code in 3 characters; the
 *         file library's code. */
TIVLO_API void vnf_setdir_(int32_t* dataset, const int32_t* ufid, int32_t* status);

/* vnf_precision: queries or sets float precision, of one file or of the
 * default for files opened later and of every file with a user id.
 *   ufid (in): mode 0 only: the file.
 *   precision (in): negative: query only; 0: set reduced precision (-3);
 *     above 0: set full precision (-6).
 *   mode (in): 0 one file; otherwise bits: 1 the default (pair ufid 0), 2
 *     every file with a user id, in slot order.
 *   pairs (out): (ufid, flag) pairs, flag 1 when the value found (the
 *     current one for a query, the previous one for a set) is full
 *     precision, else 0.
 *   capacity (in): room in pairs, in pairs.  A pair beyond it sends
 *     "% VNF_PREISION: Please increase the size of PRECISION" and overwrites
 *     the last pair; with capacity below 1 nothing is stored and count is 0.
 *   count (out): pairs stored.  10 when the call failed before storing one:
 *     the bad-id lines (mode 0), "VNF_PRECISION: Error in VNGFPR, ier =" or
 *     "VNF_PRECISION: Error in VNSFPR, ier =" with the code in 3 characters
 *     (the call stops there).  There is no status. */
TIVLO_API void vnf_precision_(const int32_t* ufid, const int32_t* precision, const int32_t* mode,
                              int32_t* pairs, const int32_t* capacity, int32_t* count);

/* vnf_svrb: toggles verbose output (which 1), debug output (2) or both (3,
 * verbose first).
 *   verbose, debug (out): 1 when that output is on afterwards, else 0.
 *   name (in): the debug file, opened (created when absent, written from its
 *     start) when debug output is switched on; a file already open on
 *     another unit is refused and left as it is, and so is a name longer
 *     than TIVLO_NAME_CHARS or holding a NUL (vnf_idl_files.h), with the
 *     open's error 5 as when the system refuses.  Hidden: name_len.
 *   status (out): 0; 2 no free unit for verbose output and 22 for debug
 *     output ("VNF_SVRB: Unable to find a valid unit", then "            VNF
 *     Verbose Mode Not Set" or "            VNF Debug Mode Not Set"); the
 *     open's error after "VNF_SVRB: Unable to open scratch file" or
 *     "VNF_SVRB: Unable to open debug file" (with " File: " and the name).
 *     After a verbose failure with which 3 the debug toggle's file-library
 *     calls refuse to run. */
TIVLO_API void vnf_svrb_(const int32_t* which, int32_t* verbose, int32_t* debug, const char* name,
                         int32_t* status, size_t name_len);

/* vnf_copy: appends datasets of the input file to the output file.
 *   in_ufid, out_ufid (in): the two files (0: the current file).
 *   list (in): mode 1: list[0] is the first dataset of a range; mode m >= 2:
 *     the m datasets copied one by one, in order.
 *   mode (in): 1 a range, m >= 2 a list, below 1 nothing.
 *   last, stride (in): mode 1 only: the range's last dataset (0 or less: the
 *     input's last) and step (below 1: 1).
 *   status (out):
 *     0   copied and the output flushed (or the flush's code, no line)
 *    -1   "VNF_COPY: Copy is not possible.  Less than 2 VNF files are open!"
 *    -2   the bad-id lines; or the code of the current-file query after
 *         "VNF_COPY: Error getting current file id. IER ="
 *    -3   "VNF_COPY: Error in VNGFIN =" and the code in 4 characters
 *    -4   "VNF_COPY: Error in VNSDSP" and the code in 3 characters
 *    -5   "VNF_COPY: Error in VNUCPY" and the code in 3 characters; the
 *         datasets copied before stay
 *    -6   "VNF_COPY: Input and output files are the same; nothing is copied"
 *    -7   "VNF_COPY: Dataset" n " is not in the input file of" count
 *         " datasets": a dataset named outside 1..the input's count; nothing
 *         is copied. */
TIVLO_API void vnf_copy_(const int32_t* in_ufid, const int32_t* out_ufid, const int32_t* list,
                         const int32_t* mode, const int32_t* last, const int32_t* stride,
                         int32_t* status);

/* vnf_gethdr: the header of a dataset and a summary of its body, read
 * without reading any array.
 *   dataset (in/out): 0 the current DEN; above the count: the count.
 *   ufid (in): the file.
 *   status (out):
 *     0   done; the file is left at the dataset's first body word
 *    -1   "VNF_GETHDR: No VNF files are opened; a READHDR is not possible."
 *    -2   "VNF_GETHDR:" id " is not a valid file id.  Please enter the
 *         correct file id." (one line); tlabel and comment set to blanks
 *    -3   "VNF_GETHDR: Error in VNGFIN =" and the code in 4 characters
 *    -5   an NGD dataset whose dimension count is negative or above 16
 *         (the summary holds 19 entries)
 *    >0, -1 from the file library: "VNF_GETHDR: Error in VNF_SET_FIL",
 *         "VNF_GETHDR: Error in VNSDSP" with the code, "VNF_GETHDR: Error
 *         reading header from file id" id " and dataset" n; or a word read
 *         of the walk failed (the summary is then partly filled).
 *   type, iatype, version, length, rfu_count (out): from the header.
 *   tlabel, comment (out): the header's texts; tlabel_chars, comment_chars
 *     (out): their delivered lengths.  Hidden: tlabel_len, comment_len.
 *   file_name (out): the name in the user file table.  Hidden: file_name_len.
 *   precision (out): 1 when the body's first float array is full precision.
 *   summary (out, 19 integers):
 *     UF3, NF3, NV3: block count; totals of nx, ny, nz; total of nx*ny*nz;
 *       spare count 5.  NG3 as NF3 with a data total 0 and the largest spare
 *       count of any block; NI3 with the largest spare count.  A block count
 *       of 0 gives totals 0.
 *     UF1: block count; total nx twice; 5.
 *     VTX: dimension count; attribute count; vertex count; 5.
 *     IFL: the float-array flag (non-zero when a float array follows);
 *       single-float count; integer count; float-array count (0 if none).
 *     NGD: d; attribute count; the d sizes; spare count.
 *     Other types: untouched. */
TIVLO_API void vnf_gethdr_(int32_t* dataset, const int32_t* ufid, int32_t* status, int32_t* type,
                           int32_t* iatype, int32_t* version, int32_t* length, int32_t* rfu_count,
                           char* tlabel, int32_t* tlabel_chars, char* comment,
                           int32_t* comment_chars, char* file_name, int32_t* precision,
                           int32_t* summary, size_t tlabel_len, size_t comment_len,
                           size_t file_name_len);

/* ---- Directory listings ---------------------------------------------------
 * Listings go to an I/O unit opened by the caller (the entry points use
 * unit 4); each marks the current dataset with "->". */

/* vnf_dir: lists a range, a window round the current dataset, or the
 * datasets whose comment holds a pattern.
 *   number_count (in/out): how many numbers; on return the file's access
 *     mode.
 *   numbers (in): without a pattern: 1 number: a positive one is the ufid,
 *     otherwise the first DEN (negative -n: the window DEN-n..DEN+n);
 *     2: first and last when the second is positive, else ufid and first;
 *     3: ufid, first, last.  With a pattern: numbers[0] is the ufid when the
 *     count is above 0.  A first below 1 is 1; a last below 1 or at or above
 *     the count lists to the end-of-data line.
 *   pattern_length (in): below 1: no pattern.  pattern (in): compared with
 *     the comments without regard to case, "*" and "?" as wild cards (at
 *     most 500 hits).  Hidden: pattern_len.
 *   current_den (out), listed (out): the current DEN; the lines listed
 *     (0 when nothing was listed).
 *   unit (in), width (in): the listing's unit and line width.
 *   file_name (out): the name in the user file table.  Hidden:
 *     file_name_len.
 *   Lines: "VNF_DIR: No VNF files are opened; a DIRECTORY is not possible.";
 *   "VNF_DIR:" id " is not a valid file id.  Please enter the desired file
 *   id." and "     Enter SHOWVNF to see opened files"; "VNF_DIR: No dataset
 *   comments contained the string- " and the pattern. */
TIVLO_API void vnf_dir_(int32_t* number_count, const int32_t* numbers,
                        const int32_t* pattern_length, const char* pattern, int32_t* current_den,
                        const int32_t* unit, int32_t* listed, const int32_t* width, char* file_name,
                        size_t pattern_len, size_t file_name_len);

/* vnf_dirp: lists one page of *lines entries (the end-of-data line
 * included) round *dataset (0: the current DEN), 80 characters wide.
 *   dataset (in/out): on return the page's reference entry.
 *   ufid (in/out): the file; on return its FID, for vnf_dscrol.
 *   lines (in/out): on return the dataset count + 1, negative when the page
 *     reached the end; 0 when nothing was listed (no file open, or the id
 *     not in the table, with the lines of vnf_dir under "VNF_DIRP").
 *   unit (in). */
TIVLO_API void vnf_dirp_(int32_t* dataset, int32_t* ufid, int32_t* lines, const int32_t* unit);

/* ---- IDL entry points -------------------------------------------------------
 * The table under each entry gives its argv slots, as in vnf_idl_files.h;
 * byte arrays are converted to and from the worker's fixed-length strings.
 * A wrong count sends the entry's line and touches no argument. */

/* vnf_slsetdir: makes a dataset the file's current one (vnf_setdir).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in/out  dataset; 0 or less comes back as the dataset
 *                              count and nothing is positioned, above the count
 *                              as the count
 *   1     LONG         in      user file id, 0 for the current file
 *   2     LONG         out     status: 0, -2, -3 or the file library's code
 */
TIVLO_API void vnf_slsetdir_(int argc, void** argv);

/* vnf_slprecision: queries or sets float precision (vnf_precision); no
   status, the count tells.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      user file id, mode 0 only; 0 for the current
 *                              file
 *   1     LONG         in      precision: negative queries, 0 sets reduced,
 *                              above 0 full
 *   2     LONG         in      mode: 0 one file; bit 1 the default for files
 *                              opened later, bit 2 every file with a user file
 *                              id
 *   3     LONG array   out     (user file id, full-precision flag) pairs
 *   4     LONG         in      room of slot 3 in pairs
 *   5     LONG         out     pairs stored; 10 when the call failed before the
 *                              first
 */
TIVLO_API void vnf_slprecision_(int argc, void** argv);

/* vnf_slsvrb: toggles verbose and debug output (vnf_svrb).
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      switch: 1 verbose, 2 debug, 3 both, verbose
 *                              first
 *   1     LONG         out     1 when verbose output is on, else 0
 *   2     LONG         out     1 when debug output is on, else 0
 *   3     BYTE array   in      debug file name
 *   4     LONG         in      byte length of slot 3
 *   5     LONG         out     status: 0, 2 or 22 (no free unit), or the open's
 *                              error
 */
TIVLO_API void vnf_slsvrb_(int argc, void** argv);

/* vnf_slcopy: appends datasets of one open file to another (vnf_copy) and
   flushes the output.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      input user file id, 0 for the current file
 *   1     LONG         in      output user file id, 0 for the current file
 *   2     LONG array   in      dataset list: mode 1 its first entry starts the
 *                              range, else the datasets to copy
 *   3     LONG         in      mode: 1 a range, m above 1 the first m entries
 *                              of slot 2, below 1 nothing
 *   4     LONG         in      mode 1: last dataset, 0 or less the input's last
 *   5     LONG         in      mode 1: stride, below 1 counts as 1
 *   6     LONG         out     status: 0, -1 to -5, or the file library's code
 */
TIVLO_API void vnf_slcopy_(int argc, void** argv);

/* vnf_slrepair: repairs a damaged file (vnurep); reports only through the
   file library.  A name refused as vnf_idl_files.h says is handed to vnurep
   as no name, which refuses it as a name of no file (error 3).
 *
 *   slot  IDL type     dir     meaning
 *   0     BYTE array   in      file name
 *   1     LONG         in      byte length of slot 0
 *   2     LONG         out     dataset count of the repaired file
 *   3     LONG         in/out  error flag: must be 0 on entry; out: the file
 *                              library's code
 */
TIVLO_API void vnf_slrepair_(int argc, void** argv);

/* vnf_slgethdr: with 18 arguments the header of a dataset and a summary of
   its body, read without its data (vnf_gethdr); the TLABEL and COMMENT read
   are kept.  With 4 arguments no file is read: slot 0 (BYTE array, out) gets
   the kept TLABEL with slot 2 bytes and slot 1 (BYTE array, out) the kept
   COMMENT with slot 3 bytes.  The table is the 18-argument form.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in/out  dataset: 0 the current DEN, above the count the
 *                              last; out: the one described
 *   1     LONG         in      user file id, 0 for the current file
 *   2     LONG         out     status: 0, -1, -2 or the file library's code
 *   3     LONG         out     dataset type
 *   4     LONG         out     IATYPE
 *   5     LONG         out     dataset version
 *   6     LONG         out     stored length
 *   7     LONG         out     RFU count
 *   8     BYTE array   out     TLABEL, as many bytes as the smaller of slots 15
 *                              and 9
 *   9     LONG         out     TLABEL length in characters
 *   10    BYTE array   out     COMMENT, as many bytes as the smaller of slots
 *                              16 and 11
 *   11    LONG         out     COMMENT length in characters
 *   12    BYTE array   out     the file's name, slot 17 bytes
 *   13    LONG         out     1 when the float arrays are stored in full
 *                              precision
 *   14    LONG array   out     summary (room for 19): block count and size
 *                              totals, per dataset type
 *   15    LONG         in      room of slot 8 in bytes
 *   16    LONG         in      room of slot 10 in bytes
 *   17    LONG         in      byte length of slot 12
 */
TIVLO_API void vnf_slgethdr_(int argc, void** argv);

/* vnf_sldir: lists datasets of a file: a range, a window round the current
   one, or those whose COMMENT holds a pattern (vnf_dir).  With 10 arguments
   the lines go to IDL, 80 characters each: slots 0-4 as in the table, 5
   current DEN (out), 6 listed count (out), 7 width, 8 the file's name (BYTE
   array, out) with its byte length in slot 9.  With 11, as in the table, the
   listing goes into the file named by slot 5, which is kept.  The listing
   goes through I/O unit 4.  A listing file that cannot be opened, or whose
   name is refused (vnf_idl_files.h), gives
   "VNF_SLDIR: Unable to open the listing file " and its name (a scratch
   file: "VNF_SLDIR: Unable to open a scratch file for the listing") and no
   listing.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in/out  how many of slot 1 count; out: the file's access
 *                              mode
 *   1     LONG array   in      numbers: user file id, first and last dataset as
 *                              their count and signs say; a negative first
 *                              makes a window round the current DEN
 *   2     LONG         in      pattern length, below 1 for none
 *   3     BYTE array   in      COMMENT pattern (up to 64 characters)
 *   4     LONG         in      byte length of slot 3
 *   5     BYTE array   in      name of the listing file, slot 10 bytes
 *   6     LONG         out     current DEN
 *   7     LONG         out     number of entries listed (end-of-data line
 *                              included), 0 for no hit
 *   8     LONG         in      listing width
 *   9     BYTE array   out     the file's name
 *   10    LONG         in      byte length of slots 5 and 9
 */
TIVLO_API void vnf_sldir_(int argc, void** argv);

/* vnf_sldirp: lists one page of a file's directory round a dataset
   (vnf_dirp), 80 characters wide.  With 3 arguments the lines go to IDL;
   with 5 the page goes into the file named by slot 3 (up to 128 characters;
   a longer name is refused as an open failure).
   Open failures as vnf_sldir, under "VNF_SLDIRP".
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in/out  dataset, 0 the current DEN; out: the page's
 *                              reference entry
 *   1     LONG         in/out  user file id, 0 for the current file; out: the
 *                              file library's FID, for vnf_dscrol
 *   2     LONG         in/out  lines of the page; out: dataset count + 1,
 *                              negative when the page reached the end, 0 when
 *                              nothing was listed
 *   3     BYTE array   in      5 arguments: name of the listing file
 *   4     LONG         in      5 arguments: byte length of slot 3
 */
TIVLO_API void vnf_sldirp_(int argc, void** argv);

/* vnf_dscrol: lists a range of a file for scrolling, 80 wide, to IDL at 88
   characters a line.  A FID not open gives the file library's report and no
   lines.  A wrong count prints " Error in VNF_DSCROL" on standard output.
 *
 *   slot  IDL type     dir     meaning
 *   0     LONG         in      FID of the file library (no user file id)
 *   1     LONG         in      first dataset, below 1 means 1
 *   2     LONG         in      last dataset
 */
TIVLO_API void vnf_dscrol_(int argc, void** argv);

#ifdef __cplusplus
}
#endif

#endif
