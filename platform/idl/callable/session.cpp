// Stand-in interpreter: variables, session input and output, and the
// callable interface the bridge takes from the process.  See session.h.
#include "platform/idl/callable/session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace idl_standin {

// A scalar (no dimensions) counts as one element; otherwise the count is the product of the
// dimensions, so dims {3, 4} give 12.
size_t Value::count() const {
  if (dims.empty()) return 1;
  size_t n = 1;
  for (idl_memint d : dims) n *= static_cast<size_t>(d);
  return n;
}

// A STRING element is an idl_string descriptor, not its text. The 0 returned for other codes is
// what IDL_ImportNamedArray relies on to refuse a type.
size_t element_size(int type) {
  switch (type) {
    case IDL_TYP_BYTE:
      return 1;
    case IDL_TYP_INT:
      return 2;
    case IDL_TYP_LONG:
    case IDL_TYP_FLOAT:
      return 4;
    case IDL_TYP_DOUBLE:
      return 8;
    case IDL_TYP_STRING:
      return sizeof(idl_string);
    default:
      return 0;
  }
}

Variable::Variable() = default;
Variable::~Variable() {
  release();
}

// Every setter calls this first, so no storage of an earlier value outlives the new one. An
// imported array goes back to its owner only when a free routine was given. Otherwise the data is
// simply forgotten, and the descriptor ends up undefined.
void Variable::release() {
  if (imported_ != nullptr && free_cb_ != nullptr) free_cb_(imported_);
  imported_ = nullptr;
  free_cb_ = nullptr;
  text_.clear();
  texts_.clear();
  string_elems_.clear();
  owned_.clear();
  array_ = idl_array{};
  desc_ = idl_variable{};
}

void Variable::set_undefined() {
  release();
}

// The descriptor points into text_, so text_ must stay untouched until the next release.
void Variable::set_string(std::string_view text) {
  release();
  text_.assign(text);
  desc_.type = IDL_TYP_STRING;
  desc_.value.str.slen = static_cast<idl_memint>(text_.size());
  desc_.value.str.stype = 0;
  desc_.value.str.s = text_.data();
}

// The descriptor's address never changes, only what it points at. For example, LONG with dims {2,
// 3} gives elt_len 4, n_elts 6 and arr_len 24.
void Variable::fill_array(int type, std::span<const idl_memint> dims, unsigned char* data) {
  array_.elt_len = static_cast<idl_memint>(element_size(type));
  array_.n_dim = static_cast<unsigned char>(dims.size());
  idl_memint n = 1;
  for (size_t i = 0; i < dims.size(); ++i) {
    array_.dim[i] = dims[i];
    n *= dims[i];
  }
  array_.n_elts = n;
  array_.arr_len = n * array_.elt_len;
  array_.data = data;
  desc_.type = static_cast<unsigned char>(type);
  desc_.flags = IDL_V_ARR;
  desc_.value.arr = &array_;
}

// Scalars are held inside the descriptor itself. Arrays get storage owned by the variable, laid
// out element by element in the element type's width.
void Variable::set(const Value& v) {
  release();
  if (v.type == IDL_TYP_STRING && v.dims.empty()) {
    set_string(v.strs.front());
    return;
  }
  // A scalar of a type code not handled below leaves the variable undefined.
  if (v.dims.empty()) {
    desc_.type = static_cast<unsigned char>(v.type);
    switch (v.type) {
      case IDL_TYP_BYTE:
        desc_.value.c = static_cast<unsigned char>(v.ints[0]);
        break;
      case IDL_TYP_INT:
        desc_.value.i = static_cast<short>(v.ints[0]);
        break;
      case IDL_TYP_LONG:
        desc_.value.l = static_cast<int32_t>(v.ints[0]);
        break;
      case IDL_TYP_FLOAT:
        desc_.value.f = static_cast<float>(v.reals[0]);
        break;
      case IDL_TYP_DOUBLE:
        desc_.value.d = v.reals[0];
        break;
      default:
        desc_ = idl_variable{};
    }
    return;
  }
  const size_t n = v.count();
  unsigned char* data = nullptr;
  // The texts are copied into texts_ before the element descriptors are built. Each descriptor
  // points into its copy, and the descriptors themselves form the array data.
  if (v.type == IDL_TYP_STRING) {
    texts_ = v.strs;
    string_elems_.resize(n);
    for (size_t i = 0; i < n; ++i)
      string_elems_[i] = idl_string{static_cast<idl_memint>(texts_[i].size()), 0, texts_[i].data()};
    data = reinterpret_cast<unsigned char*>(string_elems_.data());
  } else {
    // Each value is converted to the element type and copied in with memcpy. This writes elements
    // at byte offsets of owned_ without needing alignment for the type.
    const size_t size = element_size(v.type);
    owned_.assign(n * size, 0);
    for (size_t i = 0; i < n; ++i) {
      unsigned char* p = owned_.data() + i * size;
      switch (v.type) {
        case IDL_TYP_BYTE:
          *p = static_cast<unsigned char>(v.ints[i]);
          break;
        case IDL_TYP_INT: {
          const auto x = static_cast<short>(v.ints[i]);
          std::memcpy(p, &x, size);
          break;
        }
        case IDL_TYP_LONG: {
          const auto x = static_cast<int32_t>(v.ints[i]);
          std::memcpy(p, &x, size);
          break;
        }
        case IDL_TYP_FLOAT: {
          const auto x = static_cast<float>(v.reals[i]);
          std::memcpy(p, &x, size);
          break;
        }
        case IDL_TYP_DOUBLE:
          std::memcpy(p, &v.reals[i], size);
          break;
        default:
          break;
      }
    }
    data = owned_.data();
  }
  fill_array(v.type, v.dims, data);
}

// The data stays the caller's. If free_cb is not null, release hands the data to it when the
// variable is next set, imported over or destroyed.
void Variable::import(int type, std::span<const idl_memint> dims, unsigned char* data,
                      idl_array_free_cb free_cb) {
  release();
  imported_ = data;
  free_cb_ = free_cb;
  fill_array(type, dims, data);
}

// There is one session per process, built on first use.
Session& session() {
  static Session s;
  return s;
}

// The transcript records every text, even while echo is off.
void show(std::string_view text) {
  session().transcript.append(text);
  if (!session().echo) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// For example, "Oops" is shown as "% Oops" followed by a newline.
void show_error(std::string_view text) {
  std::string line = "% ";
  line.append(text);
  line += '\n';
  show(line);
}

// Once input has been fed, standard input is never read again, and an empty queue means end of
// input. From standard input, the '\n' is dropped and a trailing '\r' is removed. False comes only
// when end of file arrives before any character, so a last line without a newline is still
// returned.
bool read_input_line(std::string& line) {
  Session& s = session();
  line.clear();
  if (s.fed_input) {
    if (s.fed.empty()) return false;
    line = std::move(s.fed.front());
    s.fed.pop_front();
    return true;
  }
  bool any = false;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The transparent comparator lets a string_view search the map without building a std::string.
Variable* find_variable(std::string_view name) {
  auto& vars = session().variables;
  auto it = vars.find(name);
  return it == vars.end() ? nullptr : it->second.get();
}

// A missing name is created undefined. Each Variable sits behind a unique_ptr, so its descriptor
// address stays fixed as the map grows.
Variable& variable(std::string_view name) {
  if (Variable* v = find_variable(name)) return *v;
  auto& slot = session().variables[std::string(name)];
  slot = std::make_unique<Variable>();
  return *slot;
}

// Controls for host programs under test (standin.h).

void feed_input(const std::vector<std::string>& lines) {
  // Lines are appended, so several calls queue up in order.
  Session& s = session();
  s.fed_input = true;
  s.fed.insert(s.fed.end(), lines.begin(), lines.end());
}
const std::string& transcript() {
  return session().transcript;
}
const std::vector<Message>& messages() {
  return session().messages;
}
const std::vector<std::string>& commands() {
  return session().commands;
}
// Variables, queued input and the running state are left as they are.
void clear_records() {
  Session& s = session();
  s.transcript.clear();
  s.messages.clear();
  s.commands.clear();
  s.init_calls.clear();
}
const std::vector<InitCall>& init_calls() {
  return session().init_calls;
}
void echo_to_stdout(bool on) {
  session().echo = on;
}
void fail_next_init() {
  session().fail_next_init = true;
}
bool running() {
  return session().running;
}

namespace {
// Only ASCII letters change.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
}  // namespace

// The name is searched in uppercase, so a system variable is found only when stored under its
// uppercase name.
const idl_variable* system_variable(std::string_view name) {
  auto& vars = session().system_variables;
  auto it = vars.find(upper(name));
  return it == vars.end() ? nullptr : it->second->descriptor();
}
bool system_variable_read_only(std::string_view name) {
  auto& vars = session().system_variables;
  auto it = vars.find(upper(name));
  return it != vars.end() && it->second->read_only;
}

}  // namespace idl_standin

// The callable interface.  No exception leaves these routines.
using idl_standin::session;

extern "C" {

// Every call is recorded, even one that fails. At most argc leading argv entries are copied,
// stopping early at a null entry. A requested failure is used up by one call. After IDL_Cleanup,
// every call returns 0, so the session never starts again.
IDL_STANDIN_API int IDL_Init(int options, int* argc, char* argv[]) {
  auto& s = session();
  idl_standin::InitCall call{
      options, argc != nullptr, argc != nullptr ? *argc : -1, argv != nullptr, {}};
  for (int i = 0; argv != nullptr && i < call.argc && argv[i] != nullptr; ++i)
    call.arguments.emplace_back(argv[i]);
  s.init_calls.push_back(std::move(call));
  if (s.fail_next_init) {
    s.fail_next_init = false;
    return 0;
  }
  if (s.cleaned_up) return 0;
  s.running = true;
  return 1;
}

// Clearing the map destroys each Variable, whose release hands imported arrays back. System
// variables are not cleared.
IDL_STANDIN_API int IDL_Cleanup(int /*just_cleanup*/) {
  auto& s = session();
  s.running = false;
  s.cleaned_up = true;
  s.variables.clear();  // hands imported arrays back through their free routines
  return 1;
}

// The command is logged before it runs, so a command that fails or throws still appears in the
// log.
IDL_STANDIN_API int IDL_ExecuteStr(const char* cmd) {
  auto& s = session();
  if (!s.running || cmd == nullptr) return -1;
  try {
    s.commands.emplace_back(cmd);
    return idl_standin::execute(cmd);
  } catch (...) {
    return -1;
  }
}

// With ienable 0 this only looks the name up; otherwise a missing variable is created undefined.
IDL_STANDIN_API idl_variable* IDL_GetVarAddr1(const char* name, int ienable) {
  if (!session().running || name == nullptr) return nullptr;
  try {
    if (ienable == 0) {
      auto* v = idl_standin::find_variable(name);
      return v == nullptr ? nullptr : v->descriptor();
    }
    return idl_standin::variable(name).descriptor();
  } catch (...) {
    return nullptr;
  }
}

// dest is matched by address against each main-level variable's descriptor. A descriptor belonging
// to none of them, such as a system variable's, is ignored without any message. The string text is
// copied into v before set releases the old storage, so a value read from dest itself survives.
IDL_STANDIN_API void IDL_StoreScalar(idl_variable* dest, int type, const idl_value* value) {
  if (!session().running || dest == nullptr || value == nullptr) return;
  try {
    for (auto& [name, var] : session().variables) {
      if (var->descriptor() != dest) continue;
      idl_standin::Value v;
      v.type = type;
      switch (type) {
        case IDL_TYP_BYTE:
          v.ints = {value->c};
          break;
        case IDL_TYP_INT:
          v.ints = {value->i};
          break;
        case IDL_TYP_LONG:
          v.ints = {value->l};
          break;
        case IDL_TYP_FLOAT:
          v.reals = {value->f};
          break;
        case IDL_TYP_DOUBLE:
          v.reals = {value->d};
          break;
        case IDL_TYP_STRING: {
          const idl_string& s = value->str;
          // A null text or a length that is not positive stores an empty string.
          const size_t n = s.slen > 0 && s.s != nullptr ? static_cast<size_t>(s.slen) : 0;
          v.strs = {std::string(n == 0 ? "" : s.s, n)};
          break;
        }
        default:
          idl_standin::show_error("STORE_SCALAR: Illegal type code.");
          return;
      }
      var->set(v);
      return;
    }
  } catch (...) {
  }
}

// Every check runs before the variable is touched, so a refused import leaves an existing variable
// unchanged. A successful import replaces it, and any array it imported earlier goes back through
// its free routine.
IDL_STANDIN_API idl_variable* IDL_ImportNamedArray(const char* name, int n_dim,
                                                   const idl_memint dim[], int type,
                                                   unsigned char* data, idl_array_free_cb free_cb,
                                                   void* /*s*/) {
  if (!session().running || name == nullptr || dim == nullptr || data == nullptr) return nullptr;
  try {
    if (n_dim < 1 || n_dim > IDL_MAX_ARRAY_DIM) {
      idl_standin::show_error("IMPORT_ARRAY: Illegal number of dimensions.");
      return nullptr;
    }
    if (idl_standin::element_size(type) == 0 || type == IDL_TYP_STRING) {
      idl_standin::show_error("IMPORT_ARRAY: Illegal type code.");
      return nullptr;
    }
    for (int i = 0; i < n_dim; ++i) {
      if (dim[i] < 1) {
        idl_standin::show_error("IMPORT_ARRAY: Array dimensions must be greater than 0.");
        return nullptr;
      }
    }
    auto& v = idl_standin::variable(name);
    v.import(type, std::span<const idl_memint>(dim, static_cast<size_t>(n_dim)), data, free_cb);
    return v.descriptor();
  } catch (...) {
    return nullptr;
  }
}

// Unlike IDL_GetVarAddr1, this never creates a variable, whatever ienable says.
IDL_STANDIN_API idl_variable* IDL_FindNamedVariable(const char* name, int /*ienable*/) {
  if (!session().running || name == nullptr) return nullptr;
  auto* v = idl_standin::find_variable(name);
  return v == nullptr ? nullptr : v->descriptor();
}

// Only IDL_M_GENERIC reads a printf format and its arguments; other codes record a fixed text. A
// format that formats to nothing leaves the text empty, and that empty text is still recorded and
// shown.
IDL_STANDIN_API void IDL_Message(int code, int action, ...) {
  try {
    std::string text;
    if (code == IDL_M_GENERIC) {
      va_list ap;
      va_start(ap, action);
      const char* format = va_arg(ap, const char*);
      if (format != nullptr) {
        va_list copy;
        va_copy(copy, ap);
        // A null buffer only measures the length. The measuring pass consumes a copy, so ap still
        // points at the first argument for the real write.
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
          // One byte is added for the terminating NUL that vsnprintf writes, and it is trimmed off
          // afterwards.
          text.resize(static_cast<size_t>(n) + 1);
          std::vsnprintf(text.data(), text.size(), format, ap);
          text.resize(static_cast<size_t>(n));
        }
      }
      va_end(ap);
    } else {
      text = "Unknown message code " + std::to_string(code);
    }
    session().messages.push_back({code, action, text});
    // IDL_MSG_INFO_NOPREFIX shows the bare text; any other action shows an error line with the "%
    // " prefix.
    if ((action & IDL_MSG_INFO_NOPREFIX) != 0) {
      idl_standin::show(text + "\n");
    } else {
      idl_standin::show_error(text);
    }
  } catch (...) {
  }
}

}  // extern "C"
