// The IDL layer's user file table: how a user file id becomes a FID, and
// the resolve-and-position steps that every worker acting on one file takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tivlo {

// Status codes of the IDL layer's workers.
inline constexpr int32_t kNoFileOpen = -1;
inline constexpr int32_t kBadUfid = -2;
inline constexpr int32_t kInfoFailed = -3;
inline constexpr int32_t kPositionFailed = -4;
inline constexpr int32_t kTableFull = -98;  // 20 files open: nothing opened
inline constexpr int32_t kFileNotFound = -99;
// vnf_create of a name longer than the name field: the file library's code
// for an open that failed, and no file is made.
inline constexpr int32_t kNameTooLong = 3;

// The text between its first and last visible characters.
std::string trimmed(const char* text, size_t len);

// ---- File names from the caller ------------------------------------------
//
// Every worker and entry point that opens a file by a name the caller gives
// (VNF files, listing and debug files, signal files, PDB files) takes it
// through file_name, so that all of them read the same text as the same
// name and refuse the same texts.

// The name a fixed-length text holds: its visible span (vnf_strtrim's
// rule), so leading blanks and trailing padding are no part of it.  Refused
// (nullopt): a span longer than `field`, the name text the worker keeps,
// since cut there it could name another file that exists; and a span that
// holds a NUL, since the system would open the file the bytes before it
// name.
std::optional<std::string> file_name(std::string_view text, size_t field);

// A refused name as a message line shows it: its visible span, each NUL as
// a '?' (IDL would end the line at it).
std::string shown_name(std::string_view text);

// The name text of an IDL byte array: byt2char's conversion (with its
// warning lines for more than 2048 bytes) followed by any bytes beyond its
// buffer, so that a name is never cut before file_name sees it.  At least
// 2048 characters, blank-padded.
std::string idl_name_text(const void* bytes, const int32_t* length);

// First FID whose slot holds ufid, 0 when none.
int32_t fid_of_ufid(int32_t ufid);

// Makes fid the file library's current file.  On failure the line
// "VNF_SET_FIL: Error..." goes out and the file library's code is returned.
int32_t set_current(int32_t fid);

// What a worker says, and which status it gives, at each step of finding
// its file.  The workers agree on the steps and differ in these texts.
struct ResolveTexts {
  std::string_view worker;  // upper-case name that begins the lines, e.g. "VNF_READ"
  // Sent with code 1 when no file is open; empty: the worker does not ask.
  std::string_view no_file_line;
  // User file id 0 names the current file; false: it is looked up in the
  // table like any other id (and found in a free slot, if there is one).
  bool zero_is_current = true;
  // An unknown user file id: "<worker>", bad_ufid_head and the id in 5
  // characters, then " is not a valid file id." and bad_ufid_tail on one
  // line; then bad_ufid_next (code 0) unless it is empty.
  std::string_view bad_ufid_head = ":";
  std::string_view bad_ufid_tail = {};
  std::string_view bad_ufid_next = "          Use SHOWVNF to see opened files and file ids.";
  int32_t bad_ufid_status = kBadUfid;
  // User file id 0 when the current-file query fails.
  enum class Current {
    Ignore,  // go on with the FID it gave
    Carry,   // its code goes on into the file-information query
    Report,  // "<worker>: Error getting current file id. IER =" (I5), its code
    Silent,  // its code, without a line
  } current = Current::Ignore;
  // The file-information query (skipped when describe is false): "<worker>"
  // and info_line, then the code in 4 characters, or nothing when the line
  // is empty; status -3.
  bool describe = true;
  std::string_view info_line = ": Error in VNGFIN =";
  // Making the file current: "<worker>" and this line, then the user file
  // id in set_fil_ufid_width characters unless that is 0; the file
  // library's code.  Empty: the file is not made current.
  std::string_view set_fil_line = ": Error in VNF_SET_FIL";
  int set_fil_ufid_width = 0;
  bool set_fil_only_when_named = false;  // user file id 0 is left as it is
  // Positioning: "<worker>" and this line, then the code in 3 characters;
  // status -4, or the code itself when position_keeps_code.
  std::string_view position_line = ": Error in VNSDSP";
  bool position_keeps_code = false;
};

struct ResolvedFile {
  int32_t fid = 0;  // set once the user file id is found, even if a later step fails
  int32_t access = 0;
  int32_t dataset_count = 0;
  int32_t current_den = 0;
  char name[64];  // the file library's name of the file
};

// Where the file is left once it is found.
enum class Position {
  None,         // found and described only (the worker positions later, or not at all)
  Dataset,      // made current and positioned at *dataset
  EndOfData,    // made current and positioned after its last dataset
  CurrentOnly,  // made current, not positioned
};

// The steps every worker acting on one file takes: no open file (-1), the
// user file id (0: the current file; unknown: the "not a valid file id"
// lines and bad_ufid_status), the file information (-3), and, when
// `dataset` is not null, dataset 0 meaning the current DEN and a number
// above the count reduced to it (the caller's variable changes).  Then, as
// `where` says, making the file current (the file library's code) and
// positioning it (-4).  Returns 0 on success.
int32_t resolve_file(const ResolveTexts& texts, int32_t ufid, int32_t* dataset, Position where,
                     ResolvedFile& out);

// The last two steps of resolve_file for a file found earlier: make `fid`
// current (unless texts say otherwise for user file id `ufid`) and, when
// `den` is not null, position it there.
int32_t position_file(const ResolveTexts& texts, int32_t ufid, int32_t fid, const int32_t* den);

}  // namespace tivlo
