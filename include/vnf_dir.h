/* vnf_dir.h -- the in-memory directory of an open VNF file, dataset
   positioning, and the directory-block store.

   While a file is open its directory lives in memory: one entry per dataset,
   numbered by DEN from 1, holding the dataset's length, address, type,
   IATYPE and the name-server handles of its type label (16 characters) and
   comment (64 characters).  Entries live in blocks of 50 per file (block k
   holds DENs 50k+1..50k+50), allocated as DENs 1, 51, 101, ... are first
   stored and freed when the file is closed.  The blocks come from a store
   that grows per file, or in builds with a fixed directory pool from that
   pool (see vndabk_ below).

   All arguments by reference; each character argument's length follows the
   explicit arguments, by value.  The routines with an error flag `ier` (its
   last explicit argument) do nothing but report "Error Flag Non-zero on
   Entry" (number 0, not recorded) when entered with *ier != 0; on failure
   they set *ier to the error number below and report it through vnserr_
   with the FID.  Report names "VNDPUT" "VNDGET" "VNSDSP" "VNDABK" "VNDFBK". */
#ifndef VNF_DIR_H
#define VNF_DIR_H

#include <stddef.h>
#include <stdint.h>

#include "tivlo_export.h"
#include "tivlo_traits.h"

/* vndput: stores an entry at the file's current DEN d and makes d + 1
   current; the dataset count becomes max(count, d).  The comment and the
   label are stored without trailing blanks; a blank label stores the name of
   the dataset type ("Unknown" for types outside 0..9).  Storing over an
   existing entry releases its old strings; in a READ/WRITE file that also
   marks the directory to be written at close.  Adding an entry to a
   READ/WRITE file marks it too, and the first time since the open voids the
   header's directory address (words 1..3 become -3, -3, -3 through vnuwbk_,
   whose errors pass through), as growing past the end of data does: an
   append below the end of data is listed all the same.
   Errors: 1 "Illegal file ID (FID)", 2 "File NOT open", 3 "Error retrieving
   string from NAME SERVER" (a string could not be stored), and VNDABK's.
   On failure the dataset count and the current DEN are unchanged and the
   entry holds no strings.  Hidden: tlabel_len, comment_len. */
TIVLO_API void vndput_(const int32_t* fid, const int32_t* type, const int32_t* iatype,
                       const int32_t* length, const int32_t* address, const char* tlabel,
                       const char* comment, int32_t* ier, size_t tlabel_len, size_t comment_len);

/* vndget: fetches entry *den (-3 = the current DEN): type, IATYPE, length,
   address, and the label and comment cut or blank-padded to their lengths.
   Errors: 1 "Illegal file ID (FID)", 2 "File NOT open", 3 "Illegal Directory
   Entry # (DEN)" (outside 1..count; outputs untouched), 4 "Error retrieving
   string from NAME SERVER".  Hidden: tlabel_len, comment_len. */
TIVLO_API void vndget_(const int32_t* fid, const int32_t* den, int32_t* type, int32_t* iatype,
                       int32_t* length, int32_t* address, char* tlabel, char* comment, int32_t* ier,
                       size_t tlabel_len, size_t comment_len);

/* vnsdsp: makes *den current (0 keeps the current DEN) and positions the
   file at that dataset's framing word; DEN count + 1 positions at the end of
   the last dataset (word 16 in a file without datasets), where the next one
   is appended.
   Errors: 1 "Illegal File ID (FID)", 2 "File NOT Open", 3 "Unit in NOT in
   READ mode" (file in WRITE mode), 4 "Illegal directory entry (DEN)" (below 0
   or above count + 1; nothing changed); positioning errors of VNUSEK (the DEN
   is then already current). */
TIVLO_API void vnsdsp_(const int32_t* fid, const int32_t* den, int32_t* ier);

#if TIVLO_FIXED_DIR_POOL
/* Builds with a fixed directory pool (TIVLO_FIXED_DIR_POOL): one pool of 200
   blocks of 50 entries serves every open file, and the entries hold their
   type labels (16 characters) and comments (64) inline (state block vnbfdc)
   instead of in the name server.  Longer texts keep their first 16 or 64
   characters.  The files written are the same as with the growing store.
   Both routines report with file id 0. */

/* vndabk: hands out a free block of the pool, zero-filled with blank
   texts: *block := its number, 1..200 (the lowest free one).
   Error 1 "Free directory-block list has been exhausted" (all 200 in use;
   *block unchanged). */
TIVLO_API void vndabk_(int32_t* block, int32_t* ier);

/* vndfbk: gives block *block back to the pool.
   Errors: 1 "Illegal directory-block pointer" (outside 1..200),
   2 "Attempt to free an unallocated directory-block pointer". */
TIVLO_API void vndfbk_(const int32_t* block, int32_t* ier);
#else
/* vndabk: allocates block *block (0-based) of the file's directory, setting
   the store up on first use (20 files, 300 words per block).
   Errors: 1 "Directory block initialization error" (set-up retried next
   time), 2 "Directory block assignment error" (block exists, or no
   memory). */
TIVLO_API void vndabk_(const int32_t* fid, const int32_t* block, int32_t* ier);

/* vndfbk: frees block *block of the file's directory.
   Error 1 "Error freeing Directory block" (not allocated). */
TIVLO_API void vndfbk_(const int32_t* fid, const int32_t* block, int32_t* ier);
#endif

/* dblkpr: makes block *block of file *fid the current directory block and
   returns 1, the index at which the block starts in the current-block
   window.  For a block that does not exist the current block is unchanged. */
TIVLO_API int32_t dblkpr_(const int32_t* block, const int32_t* fid);

#if !TIVLO_FIXED_DIR_POOL
/* ---- Directory-block store (no error flag, no trace, no messages) ------ */

/* dirblk_init: sets the store up for *nfiles files of blocks of *words
   words.  Returns 0, or 1 when memory runs out (or a count is below 1).
   The store is set up once: later calls return 0 and change nothing. */
TIVLO_API int32_t dirblk_init_(const int32_t* nfiles, const int32_t* words);

/* assign_dirblk: allocates zero-filled block *block (0-based) of FID *fid,
   first growing the FID's pointer array 20 blocks at a time until it holds
   the index.  Returns 0; 1 when the block is already allocated; 2 when memory
   runs out (a failed growth leaves the array as it was), the store is not
   set up, or the FID or index is out of range. */
TIVLO_API int32_t assign_dirblk_(const int32_t* block, const int32_t* fid);

/* get_dirblk: *pointer := the block's words.  Returns 0; 1 (pointer
   untouched) when the block does not exist or the store is not set up. */
TIVLO_API int32_t get_dirblk_(const int32_t* block, const int32_t* fid, int32_t** pointer);

/* free_dirblk: frees the block.  Returns 0; 1 when it is not allocated. */
TIVLO_API int32_t free_dirblk_(const int32_t* block, const int32_t* fid);
#endif

#endif
