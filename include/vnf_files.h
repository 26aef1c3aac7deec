/* vnf_files.h -- the life of an open VNF file: open, close, rewind, repair,
   and copying datasets between open files.

   All arguments by reference; each character argument's length follows the
   explicit arguments, by value.  The error flag `ier` is in/out: entered
   with *ier != 0 a routine only reports "Error Flag Non-zero on Entry"
   (number 0, not recorded) and returns (vnuopn then returns 0).  On failure
   it sets *ier to its own error number below and reports it through vnserr_
   (vnuopn and vnurep with file id 0, the others with the FID concerned);
   errors of the routines called keep their own numbers and messages.
   Report names "VNUOPN" "VNUCLS" "VNURWD" "VNUREP" "VNUCPY". */
#ifndef VNF_FILES_H
#define VNF_FILES_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"

/* vnuopn: opens the named file and returns its FID (1..20).
   *status 0 READ and 2 READ/WRITE open an existing VNF file: its header is
   checked and its in-memory directory built from the directory datasets, or
   by scanning the datasets when the header holds no directory address or the
   directory cannot be read as a whole (a READ/WRITE file rebuilt by a scan
   gets a fresh directory at close; a READ file is never written).  The
   directory is taken when every entry fits the data: its dataset lies at or
   after word 16 and the end of the dataset listed before it, ends by the
   end-of-data marker before the directory, and has a frame (after any skip
   markers) whose own type and length are the entry's.  Words between the
   listed datasets may be leftovers (the tail of a dataset rewritten in place
   by a shorter one, a dataset left without a length by a writer that
   failed, words written without a frame, a skip marker), but a whole dataset
   starting right where a listed one ends is one the directory lost, and the
   file is scanned.  A scan of such a file goes on past words it cannot frame
   at the next dataset an entry still describes.  A scan stops at the file's
   real end: a dataset running past it fails the scan with VNUSEK's error 5
   "Attempt to position file beyond EOF".  *status 1 creates a new file
   (WRITE).  The file is made the current entry of the open-file list, positioned at its first
   dataset with DEN 1 current; *count gets the number of datasets.
   A file created with *status 1 stays in WRITE mode until vnurwd_ runs: the
   file library's writers append to it at its current position, but
   vnsdsp_ refuses it with error 3 "Unit in NOT in READ mode", so every
   writer (and reader) of the IDL layer fails on it: a writer sends
   "<WORKER>: Error in VNSDSP" with 3 (for example "VNF_WF1: Error in
   VNSDSP  3") and returns status -4, writing nothing.  vnf_create_
   (vnf_idl_files.h) does what *status 1 alone does not: after the create
   it gives the file a user file id, runs vnurwd_ (READ/WRITE, at DEN 1)
   and makes it the current file, so the IDL layer's writers take it at
   once.
   Result on failure, with *count untouched and no slot used:
     -1 error 1 "No Available VNF File ID's"
     -2 error 2 "No Available Logical Units"
     -3 error 3, no message of its own (vnmopn reported why the open failed)
     -4 error 4 "Invalid Status"
     -5 error 5 "File opened for read is empty"
     -6 error 6 "File has no VNF header"
      0 a routine called failed (its error is in *ier), e.g. a scan that met
        an unreadable dataset; a dataset shorter than its own header is
        reported as VNRDFW's error 1 "File Framing Error".
   Hidden: name_len. */
TIVLO_API int32_t vnuopn_(const char* name, const int32_t* status, int32_t* ier, int32_t* count,
                          size_t name_len);

/* vnucls: closes file *fid, or every open file when *fid is 0.  When the
   directory must be written (a new file, a READ/WRITE file that grew, gained
   an entry or had one replaced, or one rebuilt by a scan) it writes -2 at the end of the
   data, one directory dataset per entry, -2 to the end of that record, and
   the directory address into header words 1..3; otherwise it only writes
   back a modified buffer.  Then it closes the unit and frees the directory.
   Errors: 1 "Illegal VNF File ID", 2 "File Not Open" (only when named),
   3 "File not on FID map", 4 "Error retrieving string from NAME SERVER",
   5 "Error freeing string to NAME SERVER", and those of the writes and of
   vnmcls_ (a full disk, a file that cannot be written).  A file whose close
   fails is closed all the same: its unit, directory and FID are released
   (it leaves the open-file list), so it can be repaired and opened again;
   *ier keeps the first error, later failures of the same close are still
   reported.  The first failing file stops the call: with *fid 0 the files
   after it stay open. */
TIVLO_API void vnucls_(const int32_t* fid, int32_t* ier);

/* vnurwd: turns a file being written (WRITE) into a READ/WRITE file and, in
   any mode, positions at DEN 1 (word 16 in a file without datasets).
   Errors: 1 "Illegal VNF File ID", 2 "File Not Open"; those of vnsdsp_. */
TIVLO_API void vnurwd_(const int32_t* fid, int32_t* ier);

/* vnurep: repairs the named file and closes it again.  Lengths missing from
   datasets are written from the directory; a missing or broken directory is
   rebuilt by a scan.  It is vnuopn_'s scan, except that where the open
   refuses a damaged frame the repair steps over that dataset to the next
   whole dataset, framing the given-up words with a skip marker, and gives
   up the data from there on only where no whole dataset follows.  Data it
   gives up is not written over: the new directory goes where an old
   directory read whole was, else behind the file's last word that is not
   -2.  Errors met while repairing are recorded but not shown (the verbose
   unit is off meanwhile and restored on return).  *count gets the
   number of datasets kept.  Outcome in *ier:
      0 the directory was read and every dataset had its length
     -1 lengths were written from the directory, or a scan reached the
        end-of-data marker and a new directory was written
     -2 a scan met an unreadable dataset, or one running past the end of
        the file; that dataset, or the data from there on, is given up
     >0 error 1 "No Available VNF File ID's", 2 "No Available Logical Units",
        3 (the open failed; no message of its own), 4 "File opened for read
        is empty", 5 "File has no VNF header", or the error of a routine
        called, including a failure of the final close (the file is then
        closed without its directory).
   Hidden: name_len. */
TIVLO_API void vnurep_(const char* name, int32_t* ier, int32_t* count, size_t name_len);

/* vnucpy: copies datasets *first, *first + *stride, ... up to *last (the
   input's dataset count when *last <= 0) word for word from the open file
   *in to the current position of the open file *out, each with a directory
   entry at the output's current DEN; the input's current DEN becomes the
   last copied DEN + 1.  *first below 1 counts as 1, *stride below 1 as 1.
   Errors: 1 "Illegal Input File ID (FID)" / "Illegal Output File ID (FID)",
   2 "Input File NOT Open" / "Output File NOT Open", 3 "Input File not in READ
   mode for copy operation" (input in WRITE mode) / "Output File not in WRITE
   mode for copy operation" (output in READ mode), 4 "Input and Output Files
   are the same" (nothing copied).  The first failure stops the copy; a
   dataset copied only in part gets no directory entry.  A range that
   selects no dataset copies and writes nothing, and gives 0.  Each dataset
   is written as the dataset writers write theirs, also over a dataset in
   place (*out READ/WRITE, positioned on it): the output's directory address
   on disk is voided before its first word, its frame goes out without a
   length, the words a copy over a longer dataset leaves are framed by a
   skip marker, and the length, the one the input's entry holds, is written
   last. */
TIVLO_API void vnucpy_(const int32_t* in, const int32_t* out, const int32_t* first,
                       const int32_t* last, const int32_t* stride, int32_t* ier);

#endif
