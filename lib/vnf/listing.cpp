// Directory layer: lists the in-memory directory (directory.cpp) to a unit.
//
// Directory listing: the framed table of an open file's datasets, written
// to an I/O unit from the in-memory directory.
#include <algorithm>
#include <string>
#include <string_view>

#include "lib/vnf/directory.h"
#include "lib/vnf/state.h"
#include "nserver.h"
#include "platform/fio/format.h"
#include "platform/fio/fstring.h"
#include "platform/fio/units.h"
#include "tivlo_export.h"
#include "vnf_list.h"

namespace vnf {
namespace {

// Column geometry that vndprt_ works out once and every row shares: margin is max(c - t - 32, 0) +
// 1 blanks and comment is t, so rows line up under the separator and the heading.
struct Layout {
  int margin;   // blanks before every table line
  int comment;  // width of the comment column
};

// Fetches an entry's label or comment cut or padded to len; none is blank.
bool fetch(const DirEntry& e, EntryText which, std::string& out, size_t len) {
  // The blanks go in first, so an entry without that text gives len blanks and counts as fetched;
  // only a failed get_entry_text returns false.
  out.assign(len, ' ');
  if (!has_entry_text(e, which)) return true;
  return get_entry_text(e, which, out.data(), len);
}

// Both number forms fill seven characters ("|" plus a two-character mark plus four digits, or "| "
// plus five digits), which keeps every row under the "|     #" heading; e.g. margin 1, unmarked
// DEN 7 gives " |     7 | ".
std::string row(const Layout& L, std::string_view mark, bool marked, int32_t den,
                std::string_view tlabel, std::string_view comment) {
  std::string line(static_cast<size_t>(L.margin), ' ');
  if (marked) {
    // Four columns after a two-character mark: DENs above 9999 keep their
    // last four digits.
    line += "|" + fstr::padded(mark, 2) + (den > 9999 ? ftn::I(den % 10000, 4, 4) : ftn::I(den, 4));
  } else {
    line += "| " + ftn::I(den, 5);
  }
  line += " | " + fstr::padded(tlabel, 16) + " | " +
          fstr::padded(comment, static_cast<size_t>(L.comment)) + " |";
  return line;
}

}  // namespace
}  // namespace vnf

TIVLO_API void vndprt_(const int32_t* unit, const int32_t* fid, const int32_t* width,
                       const int32_t* first, const int32_t* last, const int32_t* mark_count,
                       const int32_t* marked_dens, const char* mark_strings, int32_t* ier,
                       size_t mark_len) {
  vnf::Call call("VNDPRT", ier);
  if (call.blocked()) return;
  // The FID is checked before it indexes vnbufm and vnfilc.
  if (!vnf::valid_fid(*fid)) {
    call.fail(1, *fid, "Illegal file ID (FID)");
    return;
  }
  const auto& b = vnf::vnbufm();
  if (b.access[*fid] == vnf::kClosed) {
    call.fail(2, *fid, "File NOT open");
    return;
  }
  const auto& name_field = vnf::vnfilc().name[*fid];
  const std::string_view name(name_field.data(), name_field.size());
  const size_t blank = name.find(' ');
  // The name ends at its first blank, so "DATA.VNF  " gives n = 8; a name with no blank is taken
  // as 64 characters, and one that starts with a blank as 1.
  const int n = blank == std::string_view::npos ? 64 : std::max<int>(static_cast<int>(blank), 1);
  // Widths below 36 would leave the dash and blank runs negative.
  const int requested = std::max<int32_t>(*width, 36);
  // The total width c is the requested width, capped at max(n + 29, 96); e.g. width 132 with n =
  // 20 gives c = 96, t = 64, margin 1, f = 24 and shown = 20.
  const int c = std::min(requested, std::max(n + 29, 96));
  const int t = std::min(c - 32, 64);
  const vnf::Layout L{std::max(c - t - 32, 0) + 1, t};
  // f centres the 28-character title and the name; shown cuts the name when c is too narrow for
  // all n characters.
  const int f = std::max(c - n - 29, 0) / 2 + 1;
  const int shown = std::min(c - f - 29, n);

  const int out = *unit;
  const std::string pad(static_cast<size_t>(L.margin), ' ');
  // The six dashes plus t - 4 more give t + 2, the width of the " comment " cell that row()
  // writes.
  const std::string separator = pad + "+-------+------------------+------" +
                                std::string(static_cast<size_t>(t - 4), '-') + "+";
  fio::write_line(out, "");
  fio::write_line(out, std::string(static_cast<size_t>(f), ' ') + "DIRECTORY LISTING of File:  " +
                           std::string(name.substr(0, static_cast<size_t>(std::max(shown, 0)))));
  fio::write_line(out, separator);
  fio::write_line(out, pad + "|     # | Data Type        | Title" +
                           std::string(static_cast<size_t>(t - 4), ' ') + "|");
  fio::write_line(out, separator);

  const int32_t count = b.dataset_count[*fid];
  const int32_t current = b.current_den[*fid];
  // With no mark list, only the current DEN is marked, with "->". Otherwise the first matching
  // entry of marked_dens wins, and its mark is the first two characters of slot i of mark_strings,
  // each slot mark_len long.
  auto mark_of = [&](int32_t den, std::string_view& mark) {
    if (*mark_count == 0) {
      mark = "->";
      return den == current;
    }
    for (int32_t i = 0; i < *mark_count; ++i) {
      if (marked_dens[i] == den) {
        mark = fstr::view(mark_strings + static_cast<size_t>(i) * mark_len,
                          std::min<size_t>(mark_len, 2));
        return true;
      }
    }
    return false;
  };
  // Returns false when a string could not be fetched (error 3 reported).
  auto write_dataset = [&](int32_t den) {
    std::string_view mark;
    const bool marked = mark_of(den, mark);
    std::string tlabel(16, ' '), comment(64, ' ');
    // A DEN outside 1..count gets a blank label and comment, except count + 1, which is listed as
    // END-OF-DATA.
    if (den >= 1 && den <= count) {
      const vnf::DirEntry* e = vnf::directory_entry(*fid, den);
      // The listing stops at the first text that cannot be fetched, after error 3, and no closing
      // separator is written.
      if (e == nullptr || !vnf::fetch(*e, vnf::EntryText::kComment, comment, 64) ||
          !vnf::fetch(*e, vnf::EntryText::kLabel, tlabel, 16)) {
        call.fail(3, *fid, "Error retrieving string from NAME SERVER");
        return false;
      }
    } else if (den == count + 1) {
      tlabel = "END-OF-DATA";
    }
    fio::write_line(out, vnf::row(L, mark, marked, den, tlabel,
                                  std::string_view(comment).substr(0, static_cast<size_t>(t))));
    return true;
  };

  // A negative first lists -first DENs taken from last[] in the given order; e.g. first = -2 with
  // last = {4, 1} lists 4 and then 1, with no END-OF-DATA row unless one of them is count + 1.
  if (*first < 0) {
    const int32_t k = -*first;
    for (int32_t i = 0; i < k; ++i)
      if (!write_dataset(last[i])) return;
  } else {
    const int32_t from = std::max<int32_t>(*first, 1);
    // A last below 1 or past count runs to the end and adds the END-OF-DATA row; e.g. first 2,
    // last 0, count 5 lists 2..5 and then row 6.
    const bool to_end = *last < 1 || *last > count;
    const int32_t to = to_end ? count : *last;
    for (int32_t den = from; den <= to; ++den)
      if (!write_dataset(den)) return;
    if (to_end) {
      std::string_view mark;
      const bool marked = mark_of(count + 1, mark);
      fio::write_line(out, vnf::row(L, mark, marked, count + 1, "END-OF-DATA", ""));
    }
  }
  fio::write_line(out, separator);
}
