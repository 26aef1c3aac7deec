// Assembly-file and save-file reading.  See parse.h.
#include "lib/acis/parse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "lib/acis/reader.h"
#include "tivlo_traits.h"

using acis::SPAtransf;

namespace {

constexpr std::size_t kMaxFileNameToken = 1023;

// The reader's reports go through the module's messages; the older module
// prints them on standard output instead.
void reader_report(const std::string& text, int level) {
  if constexpr (TIVLO_ACIS_OLDER) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  } else {
    ACIS_Reader::Message(text, level);
  }
}

// White-space separated tokens of a whole file, each with its line number.
class TokenReader {
 public:
  explicit TokenReader(std::string text) : text_(std::move(text)) {}
  bool next(std::string& token) {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    token.assign(text_, start, pos_ - start);
    return true;
  }
  int line() const { return line_; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// A whole token as a number (a leading "+" allowed), as stream extraction
// would take it, but refusing trailing text.
template <class T>
bool parse_number(std::string token, T& value) {
  if (!token.empty() && token[0] == '+') token.erase(0, 1);
  if (token.empty()) return false;
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  return ec == std::errc() && ptr == token.data() + token.size();
}

std::string base_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

// "_%03.3d": an underscore and at least three digits.
std::string part_suffix(int position) {
  std::string digits = std::to_string(position);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "_" + digits;
}

std::string file_key(const char* name) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(name, ec);
  return ec ? std::string(name) : p.string();
}

// Keeps a file on the stack of assembly files being read.
struct OpenAssembly {
  explicit OpenAssembly(std::string key) {
    drusk_state().open_assemblies.push_back(std::move(key));
  }
  ~OpenAssembly() { drusk_state().open_assemblies.pop_back(); }
};

// One assembly-file record.
struct Record {
  std::string file;
  int id = 0;
  double v[12] = {};
  int line = 0;  // where its file name stands
};

// The next record: true with r filled; false at the end of the file (why
// empty) or at a record that cannot be read (why the report's opening, line
// where it stands).  A record cut short by the end of the file is reported
// at its first line, a token that is not a number at its own.
bool next_record(TokenReader& tokens, Record& r, std::string& why, int& line) {
  why.clear();
  if (!tokens.next(r.file)) return false;
  r.line = tokens.line();
  auto bad = [&](const char* what, int at) {
    why = what;
    line = at;
    return false;
  };
  if (r.file.size() > kMaxFileNameToken)
    return bad("File name longer than 1023 characters at line ", r.line);
  std::string token;
  if (!tokens.next(token)) return bad("Bad record at line ", r.line);
  if (!parse_number(token, r.id)) return bad("Bad record at line ", tokens.line());
  for (double& x : r.v) {
    if (!tokens.next(token)) return bad("Bad record at line ", r.line);
    if (!parse_number(token, x)) return bad("Bad record at line ", tokens.line());
  }
  return true;
}

std::string too_many_parts(int64_t bound) {
  return "More than " + std::to_string(bound) + " parts in one read at ";
}

bool is_assembly_name(const std::string& n) {
  return n.size() >= 4 && streq(n.c_str() + n.size() - 4, ".asy") != 0;
}

// A lower bound on the parts a read of an assembly file makes, found before
// anything is restored: every save file the expanded tree names gives at
// least one part.  Each assembly file is read once, without reports.  What
// the read itself refuses (a file that cannot be opened, a bad record, a
// cycle, too deep a nesting) adds nothing here, since that read fails on its
// own.  Counts stop just above the bound.
class PartEstimate {
 public:
  explicit PartEstimate(int64_t bound) : cap_(bound + 1) {}
  int64_t of(const std::string& name) {
    if (!is_assembly_name(name)) return 1;
    if (open_.size() >= static_cast<std::size_t>(drusk_state().max_assembly_depth)) return 0;
    const std::string key = file_key(name.c_str());
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    for (const std::string& open : open_)
      if (open == key) return 0;
    std::ifstream in(name, std::ios::binary);
    if (!in) return 0;
    std::ostringstream whole;
    whole << in.rdbuf();
    TokenReader tokens(whole.str());
    open_.push_back(key);
    int64_t total = 0;
    Record r;
    std::string why;
    int line = 0;
    while (total < cap_ && next_record(tokens, r, why, line))
      total = std::min(cap_, total + of(r.file));
    open_.pop_back();
    known_.emplace(key, total);
    return total;
  }

 private:
  int64_t cap_;
  std::unordered_map<std::string, int64_t> known_;
  std::vector<std::string> open_;
};

void discard(acis::ENTITY_LIST& list) {
  for (int i = 0; i < list.count(); ++i) {
    auto* a = dynamic_cast<acis::ATTRIB*>(list[i]);
    if (a == nullptr || a->entity() == nullptr) delete list[i];
  }
  list.clear();
}

}  // namespace

int streq(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

Assembly* parse(const char* name) {
  const int64_t bound = drusk_state().max_parts_per_read;
  if (name != nullptr && PartEstimate(bound).of(name) > bound) {
    reader_report(too_many_parts(bound) + name, 0);
    return nullptr;
  }
  int counter = 1;
  Assembly_Element* e = decide(name, SPAtransf(), 0, counter);
  if (e == nullptr) return nullptr;
  if (e->type() == ASSEMBLY_TYPE) return static_cast<Assembly*>(e);
  auto* wrapper = new Assembly();
  wrapper->add_element(e);
  return wrapper;
}

Assembly_Element* decide(const char* name, SPAtransf placement, int id, int& counter) {
  const std::string n = name != nullptr ? name : "";
  const std::size_t dot = n.rfind('.');
  const std::size_t slash = n.rfind('/');
  if (n.size() < 5 || dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    reader_report("Bad filename in decide(): " + n, 1);
    return nullptr;
  }
  const std::string base = base_name(n);
  if (is_assembly_name(n)) {
    auto assembly = std::make_unique<Assembly>(base.c_str(), id);
    if (parse(n.c_str(), assembly.get(), placement, counter) != 0) return nullptr;
    return assembly.release();
  }

  acis::ENTITY_LIST list;
  if (parse(n.c_str(), nullptr, placement, list) != 0) return nullptr;
  // Only bodies become parts; a file without any is not a model.
  std::vector<acis::BODY*> bodies;
  acis::ENTITY_LIST others;
  for (int i = 0; i < list.count(); ++i) {
    if (auto* b = dynamic_cast<acis::BODY*>(list[i]))
      bodies.push_back(b);
    else
      others.add(list[i]);
  }
  discard(others);
  if (bodies.empty()) {
    reader_report("No bodies in ACIS file " + n, 0);
    return nullptr;
  }
  const int64_t bound = drusk_state().max_parts_per_read;
  if (counter - 1 + static_cast<int64_t>(bodies.size()) > bound) {
    for (acis::BODY* b : bodies) acis::delete_body(b);
    reader_report(too_many_parts(bound) + n, 0);
    return nullptr;
  }
  const bool several = bodies.size() > 1;
  auto file_assembly = std::make_unique<Assembly>(base.c_str(), id);
  for (std::size_t k = 0; k < bodies.size(); ++k) {
    const int number = counter++;
    const std::string part_name = several ? base + part_suffix(static_cast<int>(k) + 1) : base;
    auto* part = new Part(part_name.c_str(), id, number, base.c_str());
    part->set_body(bodies[k]);
    file_assembly->add_element(part);
  }
  if (several) return file_assembly.release();
  Assembly_Element* only = static_cast<Assembly_Element*>(file_assembly->elements.get());
  file_assembly->elements.cleanOut();  // hand the part on without its wrapper
  return only;
}

int parse(const char* name, Assembly* into, SPAtransf parent, int& counter) {
  const DruskState& state = drusk_state();
  if (state.open_assemblies.size() >= static_cast<std::size_t>(state.max_assembly_depth)) {
    reader_report("Assembly files nested deeper than " + std::to_string(state.max_assembly_depth) +
                      " levels at " + name,
                  0);
    return 1;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    reader_report(std::string("FAILED TO OPEN ") + name, 0);
    return 1;
  }
  const std::string key = file_key(name);
  for (const std::string& open : drusk_state().open_assemblies) {
    if (open == key) {
      reader_report(std::string("Assembly file includes itself: ") + name, 0);
      return 1;
    }
  }
  OpenAssembly guard(key);
  reader_report(std::string("parsing ") + name, 1);
  std::ostringstream whole;
  whole << in.rdbuf();
  TokenReader tokens(whole.str());
  auto bad_record = [&](const char* what, int line) {
    reader_report(std::string(what) + std::to_string(line) + " of " + name, 0);
    return 1;
  };

  Record r;
  std::string why;
  int line = 0;
  while (next_record(tokens, r, why, line)) {
    const SPAtransf own =
        acis::restore_transf(acis::SPAmatrix(acis::SPAvector(r.v[0], r.v[1], r.v[2]),
                                             acis::SPAvector(r.v[3], r.v[4], r.v[5]),
                                             acis::SPAvector(r.v[6], r.v[7], r.v[8])),
                             acis::SPAvector(r.v[9], r.v[10], r.v[11]), 1.0, true, false, false);
    if (!own.is_rigid()) return bad_record("Placement is not a rotation at line ", r.line);
    Assembly_Element* child = decide(r.file.c_str(), own * parent, r.id, counter);
    if (child == nullptr) return 1;
    into->add_element(child);
  }
  if (!why.empty()) return bad_record(why.c_str(), line);
  return 0;
}

int parse(const char* name, Assembly* /*into*/, SPAtransf placement, acis::ENTITY_LIST& list) {
  reader_report(std::string(" parsing ") + name, 1);
  return restore_or_die(name, placement, list);
}

int restore_or_die(const char* name, SPAtransf placement, acis::ENTITY_LIST& list) {
  return restore_or_null(name, 1, placement, list);
}

int restore_or_null(const char* name, int complain, SPAtransf placement, acis::ENTITY_LIST& list) {
  FILE* fp = std::fopen(name, "r");
  if (fp == nullptr) {
    if (complain != 0) reader_report(std::string("File does not exist: ") + name, 0);
    return 1;
  }
  const acis::outcome restored = acis::api_restore_entity_list(fp, true, list);
  std::fclose(fp);
  auto failed = [&](const acis::outcome& result) {
    if (complain != 0)
      reader_report(std::string("Failed to load ACIS body from file ") + name + ":\n    " +
                        acis::find_err_mess(result.error_number()),
                    0);
    return 1;
  };
  if (!restored.ok()) return failed(restored);
  for (int i = 0; list[i] != nullptr; ++i) {
    auto* body = dynamic_cast<acis::BODY*>(list[i]);
    if (body == nullptr) continue;
    // A placement the modeller refuses would leave the body in the wrong
    // place: the file fails instead.
    const acis::outcome placed = acis::api_apply_transf(body, placement);
    if (!placed.ok()) {
      discard(list);
      return failed(placed);
    }
    acis::api_change_body_trans(body, nullptr, false);
  }
  return 0;
}

Assembly* parse_and_prepare(char* name, int report) {
  Assembly* a = parse(name);
  if (report != 0) reader_report(std::string(name != nullptr ? name : "") + " read.", 1);
  return a;
}

void die(char* text) {
  reader_report(text != nullptr ? text : "", 0);
}
