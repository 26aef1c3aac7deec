// The IDL layer's user file table: how a user file id becomes a FID, and
// the resolve-and-position steps that every worker acting on one file takes.
#pragma once

#include <cstdint>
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

// First FID whose slot holds ufid, 0 when none.
int32_t fid_of_ufid(int32_t ufid);

// Makes fid the file library's current file.  On failure the line
// "VNF_SET_FIL: Error..." goes out and the file library's code is returned.
int32_t set_current(int32_t fid);

// What a worker says while resolving its user file id.
struct ResolveTexts {
  std::string_view worker;        // upper-case name for the bad-id line, e.g. "VNF_READ"
  std::string_view no_file_line;  // sent with code 1 when no file is open
  int32_t bad_ufid_status = kBadUfid;
};

struct ResolvedFile {
  int32_t fid = 0;
  int32_t dataset_count = 0;
  int32_t current_den = 0;
};

// The common steps: no open file (-1), an unknown user id (-2 or the given
// code, with the two "not a valid file id" lines), file information (-3),
// dataset 0 meaning the current DEN and a number above the count reduced to
// it (the caller's variable changes), making the file current (the file
// library's code), and, when `position` is set, positioning at the dataset
// (-4).  `dataset` may be null when the worker takes no dataset number.
// Returns 0 on success.
int32_t resolve_file(const ResolveTexts& texts, int32_t ufid, int32_t* dataset, bool position,
                     ResolvedFile& out);

}  // namespace tivlo
