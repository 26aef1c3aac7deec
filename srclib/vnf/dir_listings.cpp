// Directory listings for IDL.  The workers choose which datasets to list (a
// range, a window round the current dataset, a page, or the datasets whose
// comment matches a pattern) and hand them to the file library's vndprt on
// an I/O unit; the entry points open that unit (always unit 4), and pass the
// lines on to IDL or leave them in the file the caller named.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "srclib/vnf/file_table.h"
#include "srclib/vnf/idl_frame.h"
#include "srclib/vnf/vnf_data.h"
#include "tivlo_export.h"
#include "vnf_idl_settings.h"
#include "vnf_layer.h"
#include "vnf_list.h"
#include "vnf_state.h"

namespace tivlo {
namespace {

constexpr int32_t kListingUnit = 4;
constexpr int32_t kMaxHits = 500;
constexpr size_t kPatternLen = 64;
constexpr size_t kListingNameLen = 128;  // vnf_sldirp's listing file name

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// How the listings find their file: the bad-id lines ask for another id,
// a failing current-file query or file information ends the listing
// without a line of its own.
ResolveTexts listing_texts(std::string_view worker, std::string_view no_file_line) {
  ResolveTexts t{worker, no_file_line};
  t.bad_ufid_tail = "  Please enter the desired file id.";
  t.bad_ufid_next = "     Enter SHOWVNF to see opened files";
  t.current = ResolveTexts::Current::Silent;
  t.info_line = {};
  return t;
}

// Every listing marks the current dataset with "->" (mark count 0).
void list_datasets(int32_t unit, int32_t fid, int32_t width, int32_t first, const int32_t* last) {
  int32_t ier = 0;
  const int32_t marks = 0, none = 0;
  vndprt_(&unit, &fid, &width, &first, last, &marks, &none, " ", &ier, 1);
}

// The line that says a named listing file cannot be opened.
void listing_refused(std::string_view entry, std::string_view name) {
  idl_write(std::string(entry) + ": Unable to open the listing file " + std::string(name), 1);
}

// The listing unit: a scratch file whose lines go to IDL afterwards, or the
// named file, created when absent and written from its start.  A file that
// is open already (a VNF file, say) is refused by the unit table and left
// as it is.
bool open_listing(std::string_view entry, std::string_view name) {
  const bool scratch = name.empty();
  const int err = scratch
                      ? fio::open_text(kListingUnit, "", fio::OpenStatus::Scratch)
                      : fio::open_text(kListingUnit, std::string(name), fio::OpenStatus::Unknown);
  if (err == fio::kOpenOk) return true;
  if (scratch)
    idl_write(std::string(entry) + ": Unable to open a scratch file for the listing", 1);
  else
    listing_refused(entry, name);
  return false;
}

// Closes the listing unit however the entry point leaves, so that the next
// listing finds unit 4 free; a named file keeps its lines.
struct ListingUnitCloser {
  ~ListingUnitCloser() { fio::close(kListingUnit); }
};

// Sends the scratch listing's lines to IDL, at most `width` characters each.
void send_listing(size_t width) {
  fio::rewind(kListingUnit);
  std::string line;
  while (fio::read_line(kListingUnit, line) == fio::IoStatus::Ok)
    idl_write(std::string_view(line).substr(0, width), 0);
}

// The listing file the caller names in an IDL byte array, in a name text of
// `field` characters.  False after the refusal line when there is none (an
// empty name) or file_name refuses it.
bool listing_name(std::string_view entry, void* bytes, int32_t* length, size_t field,
                  std::string& name) {
  const std::string text = idl_name_text(bytes, length);
  const std::optional<std::string> given = file_name(text, field);
  if (!given) {
    listing_refused(entry, shown_name(text));
    return false;
  }
  if (given->empty()) {
    idl_write(std::string(entry) + ": Unable to open the listing file (no name given)", 1);
    return false;
  }
  name = *given;
  return true;
}

}  // namespace
}  // namespace tivlo

using tivlo::idl_write;

TIVLO_API void vnf_dir_(int32_t* number_count, const int32_t* numbers,
                        const int32_t* pattern_length, const char* pattern, int32_t* current_den,
                        const int32_t* unit, int32_t* listed, const int32_t* width, char* file_name,
                        size_t pattern_len, size_t file_name_len) {
  tivlo::no_throw(nullptr, [&] {
    *listed = 0;
    const bool with_pattern = *pattern_length >= 1;
    int32_t ufid = 0, first = 0, last = 0;
    const int32_t n = *number_count;
    if (!with_pattern) {
      if (n == 1) {
        (numbers[0] > 0 ? ufid : first) = numbers[0];
      } else if (n == 2) {
        if (numbers[1] > 0) {
          first = numbers[0];
          last = numbers[1];
        } else {
          ufid = numbers[0];
          first = numbers[1];
        }
      } else if (n == 3) {
        ufid = numbers[0];
        first = numbers[1];
        last = numbers[2];
      }
    } else if (n > 0) {
      ufid = numbers[0];
    }
    const tivlo::ResolveTexts texts = tivlo::listing_texts(
        "VNF_DIR", "VNF_DIR: No VNF files are opened; a DIRECTORY is not possible.");
    tivlo::ResolvedFile file;
    const int32_t found = tivlo::resolve_file(texts, ufid, nullptr, tivlo::Position::None, file);
    if (found != 0 && found != tivlo::kInfoFailed) return;
    const int32_t fid = file.fid;
    // The name comes from the user file table, even when the file library
    // cannot describe the file.
    const auto& table_name = tivlo::vnf_data().name[fid];
    fstr::store(file_name, file_name_len, std::string_view(table_name.data(), table_name.size()));
    if (found != 0) return;
    const int32_t access = file.access, count = file.dataset_count, den = file.current_den;
    int32_t ier = 0;
    *number_count = access;
    *listed = count;
    *current_den = den;

    if (!with_pattern) {
      // The range runs in 64 bits: numbers near the 32-bit limits must not
      // wrap round into a listed count the file does not have.  A range that
      // starts past the end lists nothing.
      int64_t from = first, to = last;
      if (from < 0) {
        from = int64_t{den} + from;
        to = 2 * int64_t{den} - from;
      }
      if (from < 1) from = 1;
      if (to < 1) to = count;
      if (to >= count) to = int64_t{count} + 1;
      *listed = tivlo::clamp32(std::max<int64_t>(to - from + 1, 0));
      first = tivlo::clamp32(from);
      last = tivlo::clamp32(to);
      tivlo::list_datasets(*unit, fid, *width, first, &last);
      return;
    }

    const size_t plen =
        std::min({static_cast<size_t>(*pattern_length), pattern_len, tivlo::kPatternLen});
    const std::string text(fstr::view(pattern, plen));
    static int32_t hits[tivlo::kMaxHits];
    int32_t zero = 0, max_hits = tivlo::kMaxHits, keep = 1, exact = 0, nhits = 0;
    const int32_t length = static_cast<int32_t>(plen);
    vnuscn_(&fid, &zero, &zero, &zero, &zero, &zero, text.data(), &length, &max_hits, &keep, &exact,
            hits, &nhits, &ier, text.size());
    if (nhits == 0) {
      if (fstr::trim_right(text).size() > 24) {
        idl_write("VNF_DIR: No dataset comments contained the string-", 1);
        idl_write(std::string(7, ' ') + text, 0);
      } else {
        idl_write("VNF_DIR: No dataset comments contained the string- " + text, 1);
      }
      *listed = 0;
      return;
    }
    *listed = nhits;
    tivlo::list_datasets(*unit, fid, *width, -nhits, hits);
  });
}

TIVLO_API void vnf_dirp_(int32_t* dataset, int32_t* ufid, int32_t* lines, const int32_t* unit) {
  tivlo::no_throw(nullptr, [&] {
    const tivlo::ResolveTexts texts = tivlo::listing_texts(
        "VNF_DIRP", "VNF_DIRP: No VNF files are opened; a DIRECTORY is not possible.");
    tivlo::ResolvedFile file;
    if (tivlo::resolve_file(texts, *ufid, nullptr, tivlo::Position::None, file) != 0) {
      *lines = 0;
      return;
    }
    const int32_t fid = file.fid, count = file.dataset_count, den = file.current_den;
    // The page arithmetic runs in 64 bits: the line count is the caller's.
    const int64_t n = int64_t{count} + 1;
    const int64_t half = *lines / 2;
    const int64_t span = int64_t{*lines} - 1;
    const int64_t top = count - half + 1;
    if (*dataset == 0) *dataset = den;
    const int64_t d = *dataset;
    int32_t direction = 1;
    int64_t first = 0, last = 0;
    if (d > half && d < top) {
      first = d - half;
      last = d + span - half;
    } else if (d > half) {
      last = n;
      first = n - span;
      *dataset = tivlo::clamp32(top);
      direction = -1;
    } else {
      first = 1;
      last = *lines;
      *dataset = tivlo::clamp32(half);
    }
    const int32_t from = tivlo::clamp32(std::max<int64_t>(first, 1));
    const int32_t to = tivlo::clamp32(std::min(last, n));
    tivlo::list_datasets(*unit, fid, 80, from, &to);
    *ufid = fid;
    *lines = tivlo::clamp32(direction * n);
  });
}

// ---- IDL entry points --------------------------------------------------

IDL_ENTRY(vnf_sldir) {
  tivlo::no_throw(nullptr, [&] {
    if (!tivlo::check_argc(tivlo::Entry::vnf_sldir, argc)) return;
    static char pattern[tivlo::kPatternLen];
    static char file_name[tivlo::kUfidNameLen];
    tivlo::byt2char(argv[3], tivlo::arg<int32_t>(argv, 4), pattern, sizeof pattern);
    // With 11 arguments argv 5 names the listing file, and argv 10 is the
    // length of both that name and the file name handed back.
    const bool named = argc == 11;
    const int o = named ? 1 : 0;
    std::string listing;
    if (named && !tivlo::listing_name("VNF_SLDIR", argv[5], tivlo::arg<int32_t>(argv, 10),
                                      tivlo::kUfidNameLen, listing))
      return;
    if (!tivlo::open_listing("VNF_SLDIR", listing)) return;
    const tivlo::ListingUnitCloser closer;
    const int32_t unit = tivlo::kListingUnit;
    vnf_dir_(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1),
             tivlo::arg<int32_t>(argv, 2), pattern, tivlo::arg<int32_t>(argv, 5 + o), &unit,
             tivlo::arg<int32_t>(argv, 6 + o), tivlo::arg<int32_t>(argv, 7 + o), file_name,
             sizeof pattern, sizeof file_name);
    if (!named) tivlo::send_listing(80);
    tivlo::char2byt(argv[8 + o], tivlo::arg<int32_t>(argv, 9 + o), file_name, sizeof file_name);
  });
}

IDL_ENTRY(vnf_sldirp) {
  tivlo::no_throw(nullptr, [&] {
    if (!tivlo::check_argc(tivlo::Entry::vnf_sldirp, argc)) return;
    const bool named = argc == 5;
    std::string listing;
    if (named && !tivlo::listing_name("VNF_SLDIRP", argv[3], tivlo::arg<int32_t>(argv, 4),
                                      tivlo::kListingNameLen, listing))
      return;
    if (!tivlo::open_listing("VNF_SLDIRP", listing)) return;
    const tivlo::ListingUnitCloser closer;
    const int32_t unit = tivlo::kListingUnit;
    vnf_dirp_(tivlo::arg<int32_t>(argv, 0), tivlo::arg<int32_t>(argv, 1),
              tivlo::arg<int32_t>(argv, 2), &unit);
    if (!named) tivlo::send_listing(80);
  });
}

IDL_ENTRY(vnf_dscrol) {
  tivlo::no_throw(nullptr, [&] {
    if (!tivlo::check_argc(tivlo::Entry::vnf_dscrol, argc)) return;
    if (!tivlo::open_listing("VNF_DSCROL", "")) return;
    const tivlo::ListingUnitCloser closer;
    // A negative first DEN would turn vndprt to its list mode and make it read
    // a list where the caller passed one number.
    const int32_t first = std::max(*tivlo::arg<int32_t>(argv, 1), 1);
    tivlo::list_datasets(tivlo::kListingUnit, *tivlo::arg<int32_t>(argv, 0), 80, first,
                         tivlo::arg<int32_t>(argv, 2));
    tivlo::send_listing(88);
  });
}
