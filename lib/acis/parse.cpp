// Assembly-file and save-file reading.  See parse.h.
#include "lib/acis/parse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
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

// The whole of an open file.  A stream would take a failed allocation for
// the end of the file and cut the records short; this lets it through.
std::string whole_file(FILE* fp) {
  std::string text;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) text.append(chunk, n);
  return text;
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
  // The run-time library may need a buffer to read a real: without one the
  // record is sound and the memory short.
  if (ec == std::errc::not_enough_memory) throw std::bad_alloc();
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

std::string too_many_bytes(int64_t bound) {
  return "More than " + std::to_string((bound + (int64_t{1} << 20) - 1) >> 20) +
         " MB of bodies in one read at ";
}

// What a part read from a save file takes in memory, told from the file's
// size: a restored body takes about seven times its save-file text (a
// cube's 2.8 KB file 19 KB, a sphere's 1 KB file 6 KB), and each part its
// element, names, box and registry node besides.  Saturates at INT64_MAX.
constexpr int64_t kBodyBytesPerFileByte = 8;
constexpr int64_t kBytesPerPart = 2048;

int64_t saturating_add(int64_t a, int64_t b) {
  return a > INT64_MAX - b ? INT64_MAX : a + b;
}

int64_t body_cost(int64_t file_bytes, int64_t parts) {
  const int64_t per_parts = parts > INT64_MAX / kBytesPerPart ? INT64_MAX : parts * kBytesPerPart;
  const int64_t text = file_bytes > INT64_MAX / kBodyBytesPerFileByte
                           ? INT64_MAX
                           : file_bytes * kBodyBytesPerFileByte;
  return saturating_add(text, per_parts);
}

// The size of a save file; 0 when it cannot be had (its restore then fails
// on its own).
int64_t file_bytes(const std::string& name) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(name, ec);
  return ec || n > static_cast<std::uintmax_t>(INT64_MAX) ? 0 : static_cast<int64_t>(n);
}

// One top-level read in progress: its file name, for the reports that
// refuse it, and what its bodies have taken so far.
struct TopRead {
  std::string name;
  int64_t bytes = 0;
};
TopRead* current_read = nullptr;

struct ReadScope {
  TopRead read;
  TopRead* outer;
  explicit ReadScope(const char* name) : read{name}, outer(current_read) { current_read = &read; }
  ~ReadScope() { current_read = outer; }
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
};

bool is_assembly_name(const std::string& n) {
  return n.size() >= 4 && streq(n.c_str() + n.size() - 4, ".asy") != 0;
}

// What a read costs at least, found before anything is restored: every
// save file the expanded tree names gives at least one part, and its body
// takes memory in proportion to the file's size (body_cost).  Each assembly
// file is read once, without reports.  What the read itself refuses (a file
// that cannot be opened, a bad record, a cycle, too deep a nesting) adds
// nothing here, since that read fails on its own.  Counts stop just above
// the bounds.
struct ReadCost {
  int64_t parts = 0;
  int64_t bytes = 0;
};

class ReadEstimate {
 public:
  ReadEstimate(int64_t max_parts, int64_t max_bytes)
      : part_cap_(saturating_add(max_parts, 1)), byte_cap_(saturating_add(max_bytes, 1)) {}
  ReadCost of(const std::string& name) {
    if (!is_assembly_name(name)) {
      auto [size, fresh] = sizes_.try_emplace(name, 0);
      if (fresh) size->second = file_bytes(name);
      return {1, std::min(byte_cap_, body_cost(size->second, 1))};
    }
    if (open_.size() >= static_cast<std::size_t>(drusk_state().max_assembly_depth)) return {};
    const std::string key = file_key(name.c_str());
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    for (const std::string& open : open_)
      if (open == key) return {};
    const std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (in == nullptr) return {};
    TokenReader tokens(whole_file(in.get()));
    open_.push_back(key);
    ReadCost total;
    Record r;
    std::string why;
    int line = 0;
    // Counted on past the byte bound, so that a read beyond both is
    // reported by its parts.
    while (total.parts < part_cap_ && next_record(tokens, r, why, line)) {
      const ReadCost child = of(r.file);
      total.parts = std::min(part_cap_, total.parts + child.parts);
      total.bytes = std::min(byte_cap_, total.bytes + child.bytes);
    }
    open_.pop_back();
    known_.emplace(key, total);
    return total;
  }

 private:
  int64_t part_cap_;
  int64_t byte_cap_;
  std::unordered_map<std::string, ReadCost> known_;
  std::unordered_map<std::string, int64_t> sizes_;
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
  const DruskState& state = drusk_state();
  if (name != nullptr) {
    const ReadCost least = ReadEstimate(state.max_parts_per_read, state.max_read_bytes).of(name);
    if (least.parts > state.max_parts_per_read) {
      reader_report(too_many_parts(state.max_parts_per_read) + name, 0);
      return nullptr;
    }
    if (least.bytes > state.max_read_bytes) {
      reader_report(too_many_bytes(state.max_read_bytes) + name, 0);
      return nullptr;
    }
  }
  ReadScope scope(name != nullptr ? name : "");
  int counter = 1;
  std::unique_ptr<Assembly_Element> e(decide(name, SPAtransf(), 0, counter));
  if (e == nullptr) return nullptr;
  if (e->type() == ASSEMBLY_TYPE) return static_cast<Assembly*>(e.release());
  auto wrapper = std::make_unique<Assembly>();
  wrapper->add_element(e.get());
  e.release();
  return wrapper.release();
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

  // The estimate saw this file's size before the read began; the file may
  // have grown since, or the read may have begun below the top.
  const DruskState& state = drusk_state();
  const std::string top = current_read != nullptr ? current_read->name : n;
  const int64_t spent = current_read != nullptr ? current_read->bytes : 0;
  const int64_t size = file_bytes(n);
  if (saturating_add(spent, body_cost(size, 1)) > state.max_read_bytes) {
    reader_report(too_many_bytes(state.max_read_bytes) + top, 0);
    return nullptr;
  }
  acis::ENTITY_LIST list;
  if (parse(n.c_str(), nullptr, placement, list) != 0) return nullptr;
  // What was restored is this call's until its parts exist: a failed
  // allocation before then leaves none of it behind.
  int count = 0;
  for (int i = 0; i < list.count(); ++i)
    if (dynamic_cast<acis::BODY*>(list[i]) != nullptr) ++count;
  std::unique_ptr<Assembly> file_assembly;
  int64_t cost = 0;
  try {
    // Only bodies become parts; a file without any is not a model.
    if (count == 0) {
      discard(list);
      reader_report("No bodies in ACIS file " + n, 0);
      return nullptr;
    }
    // A file of several bodies counted as one part until it was restored.
    cost = body_cost(size, count);
    const bool too_many = counter - 1 + int64_t{count} > state.max_parts_per_read;
    if (too_many || saturating_add(spent, cost) > state.max_read_bytes) {
      discard(list);
      reader_report((too_many ? too_many_parts(state.max_parts_per_read)
                              : too_many_bytes(state.max_read_bytes)) +
                        top,
                    0);
      return nullptr;
    }
    file_assembly = std::make_unique<Assembly>(base.c_str(), id);
    for (int k = 0; k < count; ++k) {
      const std::string part_name = count > 1 ? base + part_suffix(k + 1) : base;
      auto part = std::make_unique<Part>(part_name.c_str(), id, counter + k, base.c_str());
      file_assembly->add_element(part.get());
      part.release();
    }
  } catch (...) {
    discard(list);
    throw;
  }
  // Nothing below allocates: each body goes to its part in file order, and
  // the entities that are not bodies are let go.
  counter += count;
  if (current_read != nullptr) current_read->bytes = saturating_add(spent, cost);
  Assembly_Element_List* parts = file_assembly->get_elements();
  parts->reset();
  for (int i = 0; i < list.count(); ++i) {
    if (auto* b = dynamic_cast<acis::BODY*>(list[i])) {
      static_cast<Part*>(parts->getAndStep())->set_body(b);
    } else {
      auto* a = dynamic_cast<acis::ATTRIB*>(list[i]);
      if (a == nullptr || a->entity() == nullptr) delete list[i];
    }
  }
  const bool several = count > 1;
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
  const std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(name, "rb"), &std::fclose);
  if (in == nullptr) {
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
  TokenReader tokens(whole_file(in.get()));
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
    std::unique_ptr<Assembly_Element> child(decide(r.file.c_str(), own * parent, r.id, counter));
    if (child == nullptr) return 1;
    into->add_element(child.get());
    child.release();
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
    // Memory that ran out is not the file's fault: the read as a whole
    // fails, and says so where it began (f_acis_read_).
    if (result.error_number() == acis::kNoMemory) {
      discard(list);
      throw std::bad_alloc();
    }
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
