// Directory layer: searches the in-memory directory (directory.cpp).
//
// Directory search: compiles a wildcard pattern into literal pieces and "?"
// runs, and tests each dataset's 64-character comment against it.
//
// The compiled form keeps the layout the search has always had: TMPSTR holds
// the literal characters, ISTR(k) where piece k starts in it (negated for a
// "?" run that a "*" follows), LENSTR(k) a literal piece's length or minus
// the length of a "?" run.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "lib/vnf/directory.h"
#include "lib/vnf/state.h"
#include "platform/fio/fstring.h"
#include "tivlo_export.h"
#include "vnf_dir.h"
#include "vnf_list.h"

namespace vnf {
namespace {

constexpr int kMaxPattern = 64;
constexpr int kMaxPieces = 64;

struct Pattern {
  std::array<char, kMaxPattern> tmpstr{};
  int ntmp = 0;
  std::array<int32_t, kMaxPieces + 1> istr{};
  std::array<int32_t, kMaxPieces + 1> lenstr{};
  int npieces = 0;
  bool start_anchor = false;
  bool end_anchor = false;
  int parsed_length = 0;
};

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Rewrites every unescaped "*?" as "?*" until none is left, so that "?" runs
// always stand before the "*" they touch.  A leading "*?" is rewritten too:
// "*?run" means "?*run", a run of at least one character before "run".
void move_queries_before_stars(char* p, int len) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i + 1 < len; ++i) {
      const bool escaped = i > 0 && p[i - 1] == '\\';
      if (p[i] == '*' && p[i + 1] == '?' && !escaped) {
        p[i] = '?';
        p[i + 1] = '*';
        changed = true;
      }
    }
  }
}

Pattern compile(std::string_view text, int max_pieces) {
  Pattern P;
  max_pieces = std::clamp(max_pieces, 1, kMaxPieces);
  std::array<char, kMaxPattern> pat{};
  const int len = static_cast<int>(std::min<size_t>(text.size(), kMaxPattern));
  std::memcpy(pat.data(), text.data(), static_cast<size_t>(len));
  move_queries_before_stars(pat.data(), len);

  enum class Kind { Empty, Literal, Query };
  Kind kind = Kind::Empty;
  int start = 1;  // 1-based start of the current piece in TMPSTR
  int queries = 0;
  bool query_star = false;
  auto close_piece = [&] {
    if (kind == Kind::Literal) {
      P.istr[static_cast<size_t>(P.npieces)] = start;
      P.lenstr[static_cast<size_t>(P.npieces)] = P.ntmp - start + 1;
      ++P.npieces;
    } else if (kind == Kind::Query) {
      P.istr[static_cast<size_t>(P.npieces)] = query_star ? -(P.ntmp + 1) : P.ntmp + 1;
      P.lenstr[static_cast<size_t>(P.npieces)] = -queries;
      ++P.npieces;
    }
    kind = Kind::Empty;
    start = P.ntmp + 1;
    queries = 0;
    query_star = false;
  };
  auto replace_backslash = [&](char c) {
    if (P.ntmp > 0) P.tmpstr[static_cast<size_t>(P.ntmp - 1)] = c;
  };

  // "*x" and "^*x": the leading character adds nothing (a leading "*" to a
  // substring search; "^*" is no anchor), so the scan starts after it.
  int i = 0;
  if (len >= 2 && (pat[0] == '*' || (pat[0] == '^' && pat[1] == '*'))) i = 1;
  for (; i < len; ++i) {
    if (P.ntmp >= kMaxPattern || P.npieces >= max_pieces) break;
    const char c = pat[static_cast<size_t>(i)];
    const bool escaped = i > 0 && pat[static_cast<size_t>(i - 1)] == '\\';
    if (c == '*') {
      if (escaped) {
        replace_backslash('*');
      } else if (kind == Kind::Literal) {
        close_piece();
      } else if (kind == Kind::Query) {
        query_star = true;
        close_piece();
      }
    } else if (c == '?') {
      if (escaped) {
        replace_backslash('?');
      } else if (kind == Kind::Literal) {
        close_piece();
        kind = Kind::Query;
        queries = 1;
      } else if (kind == Kind::Query) {
        ++queries;
      } else {
        kind = Kind::Query;
        queries = 1;
      }
    } else if (c == '^' && i == 0) {
      P.start_anchor = true;
    } else if (c == '^' && i == 1 && escaped) {
      replace_backslash('^');
    } else if (c == '$' && i == len - 1) {
      if (escaped) {
        replace_backslash('$');
      } else {
        if (kind == Kind::Literal) {
          while (P.ntmp >= start && P.tmpstr[static_cast<size_t>(P.ntmp - 1)] == ' ') --P.ntmp;
          if (P.ntmp < start) kind = Kind::Empty;
        }
        if (kind != Kind::Empty) P.end_anchor = true;
      }
    } else {
      if (kind == Kind::Query) close_piece();
      kind = Kind::Literal;
      P.tmpstr[static_cast<size_t>(P.ntmp++)] = c;
    }
  }
  const bool last_is_query = kind == Kind::Query;
  close_piece();
  // Sentinel start after the last piece.
  P.istr[static_cast<size_t>(P.npieces)] = P.ntmp + 1;
  P.parsed_length = P.ntmp;
  if (P.parsed_length == 0 && (last_is_query || (P.npieces > 0 && P.lenstr[P.npieces - 1] < 0)))
    P.parsed_length = 1;
  return P;
}

// Matches columns c1..c2 (1-based) of the comment.  Greedy from left to
// right; only the most recent floating literal piece is ever moved on, and
// each move takes it strictly further right, so the loop ends.
bool match(const Pattern& P, std::string_view comment, int c1, int c2) {
  const int width = static_cast<int>(comment.size());
  c2 = std::min(c2, width);
  if (c1 < 1) c1 = 1;
  auto at = [&](int col) { return comment[static_cast<size_t>(col - 1)]; };
  auto literal_at = [&](int k, int col) {
    const int s = P.istr[static_cast<size_t>(k)];
    const int L = P.lenstr[static_cast<size_t>(k)];
    if (col < c1 || col + L - 1 > c2) return false;
    for (int j = 0; j < L; ++j)
      if (P.tmpstr[static_cast<size_t>(s - 1 + j)] != at(col + j)) return false;
    return true;
  };
  int e = c1 - 1;
  for (int col = c2; col >= c1; --col) {
    if (at(col) != ' ') {
      e = col;
      break;
    }
  }
  const int np = P.npieces;
  int p = c1;
  int k = 0;
  bool exact = false;
  int back_k = -1;
  int back_p = 0;
  auto backtrack = [&]() {
    if (back_k < 0) return false;
    k = back_k;
    p = back_p + 1;
    exact = false;
    return p <= c2;
  };
  while (true) {
    if (k >= np) return true;
    const int L = P.lenstr[static_cast<size_t>(k)];
    const bool followed_by_star = P.istr[static_cast<size_t>(k)] < 0;
    const bool last = k == np - 1;
    if (P.start_anchor && k == 0) {
      if (L < 0) {
        p = c1 - L;
        if (p > e + 1 || (last && P.end_anchor && p != e + 1)) return false;
        exact = !followed_by_star;
      } else {
        if (!literal_at(k, c1)) return false;
        p = c1 + L;
        if (last && P.end_anchor && p - 1 != e) return false;
        exact = false;
      }
      ++k;
      continue;
    }
    if (last && P.end_anchor && L > 0) {
      const int w = e - L + 1;
      if (w < p) return false;
      if (exact && p < w) {
        if (!backtrack()) return false;
        continue;
      }
      // Moving an earlier floating piece on cannot change w, so the
      // comparison decides.
      return literal_at(k, w);
    }
    if (L < 0) {
      p -= L;
      if (p > e + 1) return false;
      exact = !followed_by_star;
      if (last && P.end_anchor && p != e + 1) {
        if (!backtrack()) return false;
        continue;
      }
      ++k;
      continue;
    }
    if (exact) {
      exact = false;
      if (!literal_at(k, p)) {
        if (!backtrack()) return false;
        continue;
      }
      p += L;
      ++k;
      continue;
    }
    // Floating piece: search p..c2 for its first occurrence.  It becomes the
    // backtrack point before the search, so a piece that is not found ends
    // the match instead of sending an older point round again.
    back_k = k;
    int found = -1;
    for (int col = p; col + L - 1 <= c2; ++col) {
      if (literal_at(k, col)) {
        found = col;
        break;
      }
    }
    if (found < 0) return false;
    back_p = found;
    p = found + L;
    exact = false;
    ++k;
  }
}

}  // namespace
}  // namespace vnf

TIVLO_API void parse_sstring_(const char* pattern, int32_t* length, int32_t* start_anchor,
                              int32_t* end_anchor, int32_t* istr, int32_t* lenstr, char* tmpstr,
                              int32_t* npieces, const int32_t* max_pieces, size_t pattern_len,
                              size_t tmpstr_len) {
  const int32_t want = std::max<int32_t>(*length, 0);
  const size_t n = std::min<size_t>(static_cast<size_t>(want), pattern_len);
  const vnf::Pattern P = vnf::compile(fstr::view(pattern, n), *max_pieces);
  *length = P.parsed_length;
  *start_anchor = P.start_anchor ? 1 : 0;
  *end_anchor = P.end_anchor ? 1 : 0;
  const int cap = std::max<int32_t>(*max_pieces, 0);
  for (int k = 0; k < P.npieces && k < cap; ++k) {
    istr[k] = P.istr[static_cast<size_t>(k)];
    lenstr[k] = P.lenstr[static_cast<size_t>(k)];
  }
  // The sentinel start is kept only where the caller's arrays have room.
  if (P.npieces < cap) istr[P.npieces] = P.istr[static_cast<size_t>(P.npieces)];
  fstr::store(tmpstr, tmpstr_len, std::string_view(P.tmpstr.data(), static_cast<size_t>(P.ntmp)));
  *npieces = std::min(P.npieces, cap);
}

TIVLO_API void match_sstring_(int32_t* result, const char* comment, const int32_t* first_column,
                              const int32_t* last_column, const int32_t* start_anchor,
                              const int32_t* end_anchor, const int32_t* istr, const int32_t* lenstr,
                              const char* tmpstr, const int32_t* npieces, size_t comment_len,
                              size_t tmpstr_len) {
  vnf::Pattern P;
  P.npieces = std::clamp<int32_t>(*npieces, 0, vnf::kMaxPieces);
  P.start_anchor = vnf::flag(*start_anchor);
  P.end_anchor = vnf::flag(*end_anchor);
  P.ntmp = static_cast<int>(std::min<size_t>(tmpstr_len, vnf::kMaxPattern));
  std::memcpy(P.tmpstr.data(), tmpstr, static_cast<size_t>(P.ntmp));
  for (int k = 0; k < P.npieces; ++k) {
    // Pieces that point outside TMPSTR are refused rather than read past it.
    const int s = std::abs(istr[k]);
    if (lenstr[k] > 0 && (s < 1 || s + lenstr[k] - 1 > P.ntmp)) {
      *result = 0;
      return;
    }
    P.istr[static_cast<size_t>(k)] = istr[k];
    P.lenstr[static_cast<size_t>(k)] = lenstr[k];
  }
  *result = vnf::match(P, fstr::view(comment, comment_len), *first_column, *last_column) ? 1 : 0;
}

TIVLO_API void vnuscn_(const int32_t* fid, const int32_t* first, const int32_t* last,
                       const int32_t* stride, const int32_t* first_column,
                       const int32_t* last_column, const char* pattern,
                       const int32_t* pattern_length, const int32_t* max_hits, const int32_t* keep,
                       const int32_t* case_sensitive, int32_t* hits, int32_t* count, int32_t* ier,
                       size_t pattern_len) {
  vnf::Call call("VNUSCN", ier);
  if (call.blocked()) return;
  if (!vnf::valid_fid(*fid)) {
    call.fail(1, *fid, "Illegal File ID (FID)");
    return;
  }
  const auto& b = vnf::vnbufm();
  if (b.access[*fid] == vnf::kClosed) {
    call.fail(2, *fid, "Input File NOT Open");
    return;
  }
  const int32_t datasets = b.dataset_count[*fid];
  const int32_t from = std::max<int32_t>(*first, 1);
  const int32_t to = (*last <= 0 || *last > datasets) ? datasets : *last;
  const int32_t step = std::max<int32_t>(*stride, 1);
  const int32_t c1 = std::max<int32_t>(*first_column, 1);
  const int32_t c2 = (*last_column >= 1 && *last_column <= 63) ? *last_column : 64;
  const bool want = vnf::flag(*keep);
  const bool exact_case = vnf::flag(*case_sensitive);
  *count = 0;
  const int32_t capacity = std::max<int32_t>(*max_hits, 0);

  auto add_hit = [&](int32_t den) {
    if (*count >= capacity) {
      // Full list: minus the DEN that did not fit, without a report.
      *ier = -den;
      return false;
    }
    hits[(*count)++] = den;
    return true;
  };

  // No pattern at all selects nothing, whichever comments are kept.
  const size_t plen = std::min<size_t>(
      {static_cast<size_t>(std::max<int32_t>(*pattern_length, 0)), pattern_len, size_t{64}});
  if (plen == 0) return;
  vnf::Pattern P = vnf::compile(fstr::view(pattern, plen), 64);
  if (!exact_case)
    for (int i = 0; i < P.ntmp; ++i) P.tmpstr[static_cast<size_t>(i)] = vnf::lower(P.tmpstr[i]);
  // The DENs run in 64 bits below: a stride near the integer limit must end
  // the walk, not wrap round to negative DENs.
  //
  // A pattern of wildcards that match anything ("*", "^", "$") matches every
  // comment: the hits are every DEN when matching comments are kept, and
  // none when non-matching ones are.
  if (P.parsed_length == 0) {
    if (!want) return;
    for (int64_t den = from; den <= to; den += step)
      if (!add_hit(static_cast<int32_t>(den))) return;
    return;
  }
  for (int64_t den64 = from; den64 <= to; den64 += step) {
    const int32_t den = static_cast<int32_t>(den64);
    int32_t type = 0, iatype = 0, length = 0, address = 0;
    char tlabel[16];
    char comment[64];
    vndget_(fid, &den, &type, &iatype, &length, &address, tlabel, comment, ier, sizeof tlabel,
            sizeof comment);
    if (*ier != 0) return;
    if (!exact_case)
      for (int col = c1; col <= c2; ++col) comment[col - 1] = vnf::lower(comment[col - 1]);
    const bool matched = vnf::match(P, std::string_view(comment, sizeof comment), c1, c2);
    if (matched == want && !add_hit(den)) return;
  }
}
