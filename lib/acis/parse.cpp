// Assembly-file and save-file reading.  See parse.h.
#include "lib/acis/parse.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "lib/acis/reader.h"

using acis::SPAtransf;

namespace {

constexpr std::size_t kMaxFileNameToken = 1023;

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
    ACIS_Reader::Message("Bad filename in decide(): " + n, 1);
    return nullptr;
  }
  const std::string base = base_name(n);
  if (streq(n.c_str() + n.size() - 4, ".asy") != 0) {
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
    ACIS_Reader::Message("No bodies in ACIS file " + n, 0);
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
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    ACIS_Reader::Message(std::string("FAILED TO OPEN ") + name, 0);
    return 1;
  }
  const std::string key = file_key(name);
  for (const std::string& open : drusk_state().open_assemblies) {
    if (open == key) {
      ACIS_Reader::Message(std::string("Assembly file includes itself: ") + name, 0);
      return 1;
    }
  }
  OpenAssembly guard(key);
  ACIS_Reader::Message(std::string("parsing ") + name, 1);
  std::ostringstream whole;
  whole << in.rdbuf();
  TokenReader tokens(whole.str());
  auto bad_record = [&](const char* what, int line) {
    ACIS_Reader::Message(std::string(what) + std::to_string(line) + " of " + name, 0);
    return 1;
  };

  std::string file;
  while (tokens.next(file)) {
    const int record_line = tokens.line();
    if (file.size() > kMaxFileNameToken)
      return bad_record("File name longer than 1023 characters at line ", record_line);
    // A record cut short by the end of the file is reported at its first
    // line, a token that is not a number at its own.
    std::string token;
    int id = 0;
    if (!tokens.next(token)) return bad_record("Bad record at line ", record_line);
    if (!parse_number(token, id)) return bad_record("Bad record at line ", tokens.line());
    double v[12];
    for (double& x : v) {
      if (!tokens.next(token)) return bad_record("Bad record at line ", record_line);
      if (!parse_number(token, x)) return bad_record("Bad record at line ", tokens.line());
    }
    const SPAtransf own = acis::restore_transf(
        acis::SPAmatrix(acis::SPAvector(v[0], v[1], v[2]), acis::SPAvector(v[3], v[4], v[5]),
                        acis::SPAvector(v[6], v[7], v[8])),
        acis::SPAvector(v[9], v[10], v[11]), 1.0, true, false, false);
    if (!own.is_rigid()) return bad_record("Placement is not a rotation at line ", record_line);
    Assembly_Element* child = decide(file.c_str(), own * parent, id, counter);
    if (child == nullptr) return 1;
    into->add_element(child);
  }
  return 0;
}

int parse(const char* name, Assembly* /*into*/, SPAtransf placement, acis::ENTITY_LIST& list) {
  ACIS_Reader::Message(std::string(" parsing ") + name, 1);
  return restore_or_die(name, placement, list);
}

int restore_or_die(const char* name, SPAtransf placement, acis::ENTITY_LIST& list) {
  return restore_or_null(name, 1, placement, list);
}

int restore_or_null(const char* name, int complain, SPAtransf placement, acis::ENTITY_LIST& list) {
  FILE* fp = std::fopen(name, "r");
  if (fp == nullptr) {
    if (complain != 0) ACIS_Reader::Message(std::string("File does not exist: ") + name, 0);
    return 1;
  }
  const acis::outcome restored = acis::api_restore_entity_list(fp, true, list);
  std::fclose(fp);
  auto failed = [&](const acis::outcome& result) {
    if (complain != 0)
      ACIS_Reader::Message(std::string("Failed to load ACIS body from file ") + name + ":\n    " +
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
  if (report != 0) ACIS_Reader::Message(std::string(name != nullptr ? name : "") + " read.", 1);
  return a;
}

void die(char* text) {
  ACIS_Reader::Message(text != nullptr ? text : "", 0);
}
