// Stand-in interpreter: the few statements the bridge and its command loop
// send, parsed whole before anything runs.
//
//   NAME = literal | [literal, ...] | NAME | !NAME
//   PRINT, expr, ...
//   READ, NAME [, PROMPT=expr]           (the line read becomes a string)
//   DEFSYSV, '!NAME', expr [, read_only]
//   WAIT, seconds
//   GET_IDL_COMMAND, NAME [, XSIZE=n, YSIZE=n, MODE=n, MAX_STACK=n, PROMPT=expr]
//
// Statements are joined by '&'.  Literals: 12 (INT, LONG when too large),
// 12B, 12S, 12L, 1.5 or 1e3 (FLOAT), 1d0 (DOUBLE), 'text' or "text" with the
// quote doubled inside.  Names are case-blind and kept in upper case.  A line
// that does not parse is a syntax error and changes nothing; a statement that
// fails while running ends the line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/idl/callable/session.h"

namespace idl_standin {
namespace {

// Token kinds of the statement language; Minus never appears because a '-' is only ever read as
// part of a number literal, and End closes every token list.
enum class Tok { Ident, SysVar, Number, String, Comma, Equals, LBracket, RBracket, Amp, End };

// One lexical token; text and number are filled only for the kinds that use them, so a Comma or
// Equals token carries its character in text and a default Value.
struct Token {
  Tok kind;
  std::string text;  // identifiers upper-cased; string literal contents
  Value number;      // for Number
};

// An identifier starts with a letter or underscore; digits and '$' may only follow, as ident_char
// allows.
bool ident_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool ident_char(char c) {
  return ident_start(c) || (c >= '0' && c <= '9') || c == '$';
}
bool digit(char c) {
  return c >= '0' && c <= '9';
}
// ASCII-only upper-casing that does not depend on the locale, used to keep names case-blind.
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads a number at s[i] (an optional leading minus included).
std::optional<Value> number_at(std::string_view s, size_t& i) {
  // start includes any minus, so body keeps the sign; digits_from marks where the digits begin, to
  // test that some were present.
  const size_t start = i;
  if (i < s.size() && s[i] == '-') ++i;
  const size_t digits_from = i;
  while (i < s.size() && digit(s[i])) ++i;
  bool real = false;
  if (i < s.size() && s[i] == '.') {
    real = true;
    ++i;
    while (i < s.size() && digit(s[i])) ++i;
  }
  // Rejects a run with no digits and a lone "." (or "-."); ".5" and "5." both pass, since two
  // characters were taken in the first case.
  if (i == digits_from || (i == digits_from + 1 && s[digits_from] == '.')) return std::nullopt;
  std::string body(s.substr(start, i - start));
  Value v;
  char exp = 0;
  // The exponent letter is taken only when digits follow it (after an optional sign); "12e" keeps
  // i at the 'e' and is then rejected below as a number run into a name.
  if (i < s.size() && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && digit(s[j])) {
      exp = upper(s[i]);
      const size_t exp_from = i + 1;
      while (j < s.size() && digit(s[j])) ++j;
      // strtod does not read 'd' as an exponent, so the letter is rewritten as 'e': "1d0" becomes
      // body "1e0", a DOUBLE of 1.0, and "-1.5e3" a FLOAT of -1500.
      body += 'e';
      body.append(s.substr(exp_from, j - exp_from));
      i = j;
      real = true;
    }
  }
  if (real) {
    v.type = exp == 'D' ? IDL_TYP_DOUBLE : IDL_TYP_FLOAT;
    v.reals = {std::strtod(body.c_str(), nullptr)};
    // A real number followed at once by a name character, as in "1.5x", is refused rather than
    // split into two tokens.
    if (i < s.size() && ident_char(s[i])) return std::nullopt;
    return v;
  }
  // body holds only a sign and digits here; a value too large for strtoll comes back clamped and
  // then fails the range checks below.
  const long long x = std::strtoll(body.c_str(), nullptr, 10);
  v.ints = {x};
  // Only B, S and L are suffixes; any other letter is left in place and caught by the check at the
  // end.
  char suffix = i < s.size() ? upper(s[i]) : 0;
  if (suffix == 'B' || suffix == 'S' || suffix == 'L') ++i;
  if (suffix == 'B') {
    if (x < 0 || x > 255) return std::nullopt;
    v.type = IDL_TYP_BYTE;
  } else if (suffix == 'S') {
    if (x < -32768 || x > 32767) return std::nullopt;
    v.type = IDL_TYP_INT;
  } else {
    if (x < INT32_MIN || x > INT32_MAX) return std::nullopt;
    // Without a suffix the narrowest type that fits is chosen: 12 is INT, 40000 is LONG, 12L is
    // LONG; 300B and 40000S are refused above.
    v.type = (suffix == 'L' || x < -32768 || x > 32767) ? IDL_TYP_LONG : IDL_TYP_INT;
  }
  if (i < s.size() && ident_char(s[i])) return std::nullopt;
  return v;
}

// Splits a line into tokens; nullopt on a character the language lacks.
std::optional<std::vector<Token>> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Blanks and tabs only separate tokens and are never kept.
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (ident_start(c)) {
      std::string name;
      while (i < s.size() && ident_char(s[i])) name += upper(s[i++]);
      out.push_back({Tok::Ident, name, {}});
    } else if (c == '!' && i + 1 < s.size() && ident_start(s[i + 1])) {
      std::string name = "!";
      ++i;
      while (i < s.size() && ident_char(s[i])) name += upper(s[i++]);
      out.push_back({Tok::SysVar, name, {}});
    } else if (c == '\'' || c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == c) {
          if (i + 1 < s.size() && s[i + 1] == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        text += s[i++];
      }
      // An unterminated string makes the whole line a syntax error.
      if (!closed) return std::nullopt;
      out.push_back({Tok::String, text, {}});
    } else if (digit(c) || c == '.' ||
               (c == '-' && i + 1 < s.size() && (digit(s[i + 1]) || s[i + 1] == '.'))) {
      auto v = number_at(s, i);
      if (!v) return std::nullopt;
      out.push_back({Tok::Number, {}, *v});
    } else if (c == ',' || c == '=' || c == '[' || c == ']' || c == '&') {
      const Tok kind = c == ','   ? Tok::Comma
                       : c == '=' ? Tok::Equals
                       : c == '[' ? Tok::LBracket
                       : c == ']' ? Tok::RBracket
                                  : Tok::Amp;
      out.push_back({kind, std::string(1, c), {}});
      ++i;
    } else {
      return std::nullopt;
    }
  }
  // The End sentinel lets the parser look ahead past the last real token without going off the
  // vector.
  out.push_back({Tok::End, {}, {}});
  return out;
}

struct Expr {
  enum Kind { Literal, Name, SysVar } kind = Literal;
  Value value;       // Literal
  std::string name;  // Name, SysVar
};

struct Arg {
  std::string keyword;  // empty for a positional argument
  Expr expr;
};

// An assignment fills target and value; a procedure call fills proc and args.
struct Statement {
  bool assignment = false;
  std::string target;  // assignment
  Expr value;          // assignment
  std::string proc;    // procedure call
  std::vector<Arg> args;
};

// Only these names can be called; any other name without '=' fails the parse, so the line runs
// nothing.
const char* const kProcedures[] = {"PRINT", "READ", "DEFSYSV", "WAIT", "GET_IDL_COMMAND"};

class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : toks_(std::move(toks)) {}

  // Statements must be separated by '&'; any other token left after a statement makes the whole
  // line fail.
  std::optional<std::vector<Statement>> line() {
    std::vector<Statement> out;
    for (;;) {
      auto st = statement();
      if (!st) return std::nullopt;
      out.push_back(std::move(*st));
      if (peek().kind == Tok::End) return out;
      if (!take(Tok::Amp)) return std::nullopt;
    }
  }

 private:
  // Looking past the end returns the End token; toks_ is never empty because tokenize always
  // appends End.
  const Token& peek(size_t ahead = 0) const {
    return toks_[std::min(pos_ + ahead, toks_.size() - 1)];
  }
  bool take(Tok kind) {
    if (peek().kind != kind) return false;
    ++pos_;
    return true;
  }

  // '=' is tested before the procedure list, so "PRINT = 5" is an assignment to a variable named
  // PRINT.
  std::optional<Statement> statement() {
    if (peek().kind != Tok::Ident) return std::nullopt;
    Statement st;
    const std::string name = peek().text;
    ++pos_;
    if (take(Tok::Equals)) {
      auto e = expr();
      if (!e) return std::nullopt;
      st.assignment = true;
      st.target = name;
      st.value = std::move(*e);
      return st;
    }
    bool known = false;
    for (const char* p : kProcedures) known = known || name == p;
    if (!known) return std::nullopt;
    st.proc = name;
    while (take(Tok::Comma)) {
      Arg a;
      // A keyword is an identifier directly followed by '='; a bare identifier is a positional
      // variable argument.
      if (peek().kind == Tok::Ident && peek(1).kind == Tok::Equals) {
        a.keyword = peek().text;
        pos_ += 2;
      }
      auto e = expr();
      if (!e) return std::nullopt;
      a.expr = std::move(*e);
      st.args.push_back(std::move(a));
    }
    return st;
  }

  std::optional<Value> literal() {
    const Token& t = peek();
    if (t.kind == Tok::Number) {
      ++pos_;
      return t.number;
    }
    if (t.kind == Tok::String) {
      ++pos_;
      Value v;
      v.type = IDL_TYP_STRING;
      v.strs = {t.text};
      return v;
    }
    return std::nullopt;
  }

  // Brackets hold literals only, never names or system variables, and "[]" fails because the first
  // literal is required.
  std::optional<Expr> expr() {
    Expr e;
    const Token& t = peek();
    if (t.kind == Tok::Ident || t.kind == Tok::SysVar) {
      e.kind = t.kind == Tok::Ident ? Expr::Name : Expr::SysVar;
      e.name = t.text;
      ++pos_;
      return e;
    }
    if (take(Tok::LBracket)) {
      std::vector<Value> items;
      do {
        auto v = literal();
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      } while (take(Tok::Comma));
      if (!take(Tok::RBracket)) return std::nullopt;
      auto v = combine(items);
      if (!v) return std::nullopt;
      e.value = std::move(*v);
      return e;
    }
    auto v = literal();
    if (!v) return std::nullopt;
    e.value = std::move(*v);
    return e;
  }

  // One array from literals: strings only with strings; numbers take the
  // widest type among them (BYTE < INT < LONG < FLOAT < DOUBLE).
  static std::optional<Value> combine(const std::vector<Value>& items) {
    Value out;
    out.type = items.front().type;
    for (const Value& v : items) {
      if ((v.type == IDL_TYP_STRING) != (out.type == IDL_TYP_STRING)) return std::nullopt;
      out.type = std::max(out.type, v.type);
    }
    for (const Value& v : items) {
      if (out.type == IDL_TYP_STRING) {
        out.strs.push_back(v.strs[0]);
      } else if (out.type >= IDL_TYP_FLOAT) {
        // Integer items are converted to double when the combined type is real.
        out.reals.push_back(v.reals.empty() ? static_cast<double>(v.ints[0]) : v.reals[0]);
      } else {
        out.ints.push_back(v.ints[0]);
      }
    }
    // A bracketed list is always one-dimensional; scalars keep empty dims, which number() relies
    // on.
    out.dims = {static_cast<idl_memint>(items.size())};
    return out;
  }

  std::vector<Token> toks_;
  size_t pos_ = 0;
};

// Value of a variable descriptor (for copies and PRINT).
Value value_of(const idl_variable& d) {
  Value v;
  v.type = d.type;
  if (d.type == IDL_TYP_UNDEF) return v;
  const bool array = (d.flags & IDL_V_ARR) != 0;
  const unsigned char* data = nullptr;
  size_t n = 1;
  if (array) {
    const idl_array& a = *d.value.arr;
    data = a.data;
    n = static_cast<size_t>(a.n_elts);
    v.dims.assign(a.dim, a.dim + a.n_dim);
  } else {
    data = reinterpret_cast<const unsigned char*>(&d.value);
  }
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = data + i * element_size(d.type);
    switch (d.type) {
      case IDL_TYP_BYTE:
        v.ints.push_back(*p);
        break;
      case IDL_TYP_INT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        v.ints.push_back(x);
        break;
      }
      case IDL_TYP_LONG: {
        int32_t x;
        std::memcpy(&x, p, sizeof x);
        v.ints.push_back(x);
        break;
      }
      case IDL_TYP_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        v.reals.push_back(x);
        break;
      }
      case IDL_TYP_DOUBLE: {
        double x;
        std::memcpy(&x, p, sizeof x);
        v.reals.push_back(x);
        break;
      }
      case IDL_TYP_STRING: {
        idl_string s;
        std::memcpy(&s, p, sizeof s);
        // The text is taken by length, because it need not end in a NUL; a null address or a
        // length of 0 or below gives an empty string.
        v.strs.emplace_back(s.s == nullptr ? "" : s.s,
                            s.slen > 0 ? static_cast<size_t>(s.slen) : 0);
        break;
      }
      default:
        break;
    }
  }
  return v;
}

class Runner {
 public:
  // Runs the statements in order; false after the first that fails.
  bool run(const std::vector<Statement>& line) {
    for (const Statement& st : line)
      if (!run(st)) return false;
    return true;
  }

 private:
  // proc prefixes the messages; assignments pass an empty proc. A name that does not exist and one
  // that is undefined get the same message.
  std::optional<Value> eval(const Expr& e, std::string_view proc) {
    if (e.kind == Expr::Literal) return e.value;
    const idl_variable* d = nullptr;
    if (e.kind == Expr::Name) {
      if (const Variable* v = find_variable(e.name)) d = v->descriptor();
    } else {
      d = system_variable(e.name);
      if (d == nullptr) {
        show_error(std::string(proc) + ": Not a legal system variable: " + e.name + ".");
        return std::nullopt;
      }
    }
    if (d == nullptr || d->type == IDL_TYP_UNDEF) {
      show_error(std::string(proc) + ": Variable is undefined: " + e.name + ".");
      return std::nullopt;
    }
    return value_of(*d);
  }

  // Each numeric element is right-aligned in a width fixed by its type (BYTE 4, INT 8, LONG 12,
  // FLOAT 13, DOUBLE 17), so PRINT, 12 shows six blanks and then 12; string elements get one blank
  // between them and no padding.
  static std::string format(const Value& v) {
    std::string out;
    char buf[64];
    for (size_t i = 0; i < v.count(); ++i) {
      switch (v.type) {
        case IDL_TYP_BYTE:
          std::snprintf(buf, sizeof buf, "%4lld", static_cast<long long>(v.ints[i]));
          break;
        case IDL_TYP_INT:
          std::snprintf(buf, sizeof buf, "%8lld", static_cast<long long>(v.ints[i]));
          break;
        case IDL_TYP_LONG:
          std::snprintf(buf, sizeof buf, "%12lld", static_cast<long long>(v.ints[i]));
          break;
        case IDL_TYP_FLOAT:
          std::snprintf(buf, sizeof buf, "%13g", v.reals[i]);
          break;
        case IDL_TYP_DOUBLE:
          std::snprintf(buf, sizeof buf, "%17.8g", v.reals[i]);
          break;
        default:
          if (i > 0) out += ' ';
          out += v.strs[i];
          continue;
      }
      out += buf;
    }
    return out;
  }

  // Only a scalar non-string converts; an array or string gives nullopt, which callers report as a
  // type error.
  static std::optional<double> number(const Value& v) {
    if (v.dims.size() > 0 || v.type == IDL_TYP_STRING) return std::nullopt;
    return v.reals.empty() ? static_cast<double>(v.ints[0]) : v.reals[0];
  }

  // Keyword value as a string; "" when absent, nullopt on error.
  std::optional<std::string> string_keyword(const Statement& st, std::string_view key) {
    for (const Arg& a : st.args) {
      if (a.keyword != key) continue;
      auto v = eval(a.expr, st.proc);
      if (!v) return std::nullopt;
      if (v->type != IDL_TYP_STRING) return format(*v);
      return v->strs.empty() ? std::string() : v->strs[0];
    }
    return std::string();
  }

  // Shows the prompt, reads one line into the variable as a string.
  bool read_into(const Statement& st, const std::string& target, const std::string& prompt) {
    show(prompt);
    std::string line;
    if (!read_input_line(line)) {
      show("\n");
      show_error(st.proc + ": End of file encountered.");
      return false;
    }
    variable(target).set_string(line);
    return true;
  }

  bool run(const Statement& st) {
    if (st.assignment) {
      auto v = eval(st.value, "");
      if (!v) return false;
      variable(st.target).set(*v);
      return true;
    }
    // PRINT, WAIT and DEFSYSV look only at the positional arguments, so keywords given to them are
    // ignored.
    std::vector<const Arg*> positional;
    for (const Arg& a : st.args)
      if (a.keyword.empty()) positional.push_back(&a);

    if (st.proc == "PRINT") {
      std::string out;
      for (const Arg* a : positional) {
        auto v = eval(a->expr, st.proc);
        if (!v) return false;
        out += format(*v);
      }
      // PRINT with no arguments writes an empty line.
      show(out + "\n");
      return true;
    }
    if (st.proc == "WAIT") {
      std::optional<double> secs;
      // An argument that fails to evaluate shows its own error, and this WAIT error as well.
      if (positional.size() == 1)
        if (auto v = eval(positional[0]->expr, st.proc)) secs = number(*v);
      if (!secs || *secs < 0) {
        show_error("WAIT: Expression must be a non-negative scalar.");
        return false;
      }
      // The wait is capped at 60 seconds: WAIT, 120 sleeps for 60.
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(*secs, 60.0)));
      return true;
    }
    if (st.proc == "DEFSYSV") {
      // The name must be a scalar string literal; a variable that holds the name is refused.
      if (positional.size() < 2 || positional.size() > 3 ||
          positional[0]->expr.kind != Expr::Literal ||
          positional[0]->expr.value.type != IDL_TYP_STRING ||
          positional[0]->expr.value.dims.size() > 0) {
        show_error("DEFSYSV: Incorrect number of arguments.");
        return false;
      }
      std::string name;
      // The name is upper-cased, so '!foo' and '!FOO' define the same system variable; "!" alone
      // is refused below.
      for (char c : positional[0]->expr.value.strs[0]) name += upper(c);
      if (name.size() < 2 || name[0] != '!') {
        show_error("DEFSYSV: System variable name must begin with !.");
        return false;
      }
      auto v = eval(positional[1]->expr, st.proc);
      if (!v) return false;
      bool read_only = false;
      if (positional.size() == 3) {
        auto r = eval(positional[2]->expr, st.proc);
        if (!r) return false;
        const auto n = number(*r);
        // Any nonzero scalar number makes it read-only; a string or an array leaves it writable.
        read_only = n && *n != 0;
      }
      // operator[] adds an empty slot for a new name, which is filled below.
      auto& slot = session().system_variables[name];
      // On the read-only path the new read_only flag is not applied; a writable variable instead
      // takes both the new value and the new flag.
      if (slot && slot->read_only) {
        // Defining it again with the value it has is allowed.
        const Value old = value_of(*slot->descriptor());
        if (old.type != v->type || old.ints != v->ints || old.reals != v->reals ||
            old.strs != v->strs || old.dims != v->dims) {
          show_error("DEFSYSV: Attempt to write to a readonly variable: " + name + ".");
          return false;
        }
        return true;
      }
      if (!slot) slot = std::make_unique<Variable>();
      slot->set(*v);
      slot->read_only = read_only;
      return true;
    }
    if (st.proc == "READ" || st.proc == "GET_IDL_COMMAND") {
      // The target must be a plain variable name, not a literal or a system variable.
      if (positional.size() != 1 || positional[0]->expr.kind != Expr::Name) {
        show_error(st.proc + ": Expression must be named variable in this context.");
        return false;
      }
      // Keywords are checked before any prompt is shown: READ accepts only PROMPT, while
      // GET_IDL_COMMAND also accepts the four window keywords, each of which must evaluate to a
      // scalar number.
      for (const Arg& a : st.args) {
        if (a.keyword.empty() || a.keyword == "PROMPT") continue;
        const bool window_key = a.keyword == "XSIZE" || a.keyword == "YSIZE" ||
                                a.keyword == "MODE" || a.keyword == "MAX_STACK";
        if (st.proc == "READ" || !window_key) {
          show_error(st.proc + ": Keyword " + a.keyword + " not allowed in call to: " + st.proc);
          return false;
        }
        auto v = eval(a.expr, st.proc);
        if (!v) return false;
        if (!number(*v)) {
          show_error(st.proc + ": Keyword " + a.keyword + " must be a scalar number.");
          return false;
        }
      }
      // An absent PROMPT gives an empty prompt, which GET_IDL_COMMAND still turns into a single
      // blank.
      auto prompt = string_keyword(st, "PROMPT");
      if (!prompt) return false;
      // The window procedure shows its prompt text and a blank before the
      // input; READ shows the prompt as given.
      if (st.proc == "GET_IDL_COMMAND") *prompt += ' ';
      return read_into(st, positional[0]->expr.name, *prompt);
    }
    return false;
  }
};

}  // namespace

// Returns 0 when every statement ran, and -1 on a syntax error or on the first statement that
// fails.
int execute(std::string_view line) {
  // A comment runs to the end of the line.
  std::string text(line);
  bool quoted = false;
  char quote = 0;
  // The comment cut tracks quotes so that a ';' inside a string is kept; a doubled quote closes
  // and reopens the string, which leaves the tracking correct.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == quote) quoted = false;
    } else if (c == '\'' || c == '"') {
      quoted = true;
      quote = c;
    } else if (c == ';') {
      text.resize(i);
      break;
    }
  }
  bool blank = true;
  for (char c : text) blank = blank && (c == ' ' || c == '\t');
  // A blank or comment-only line succeeds and does nothing.
  if (blank) return 0;
  auto toks = tokenize(text);
  std::optional<std::vector<Statement>> stmts;
  if (toks) stmts = Parser(std::move(*toks)).line();
  // A tokenizing failure and a parsing failure give the same message.
  if (!stmts) {
    show_error("Syntax error.");
    return -1;
  }
  return Runner().run(*stmts) ? 0 : -1;
}

}  // namespace idl_standin
