// Bridge routines for host programs: starting and stopping IDL, sending
// command lines, and moving scalars, strings and arrays between the host's
// variables and IDL's main-level variables.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/fio/format.h"
#include "platform/idl/callable/idl_callable.h"
#include "quarn.h"
#include "srclib/frame/entry_frame.h"
#include "srclib/quarn/bridge_state.h"
#include "srclib/quarn/descriptors.h"
#include "tivlo_traits.h"

namespace quarn {
namespace {

// The trimmed command and its NUL share this buffer, so a trimmed length of 1024 or more is
// refused rather than cut, and 1023 is the longest command sent.
constexpr size_t kCommandSize = 1024;  // the trimmed command and a NUL

// Blank-name statuses by family.
constexpr int32_t kScalarBlankName = 1;
// Passed to take_name with the status slot; each family has its own value: 1 for scalar senders, 2
// for array senders, -3 for getters.
constexpr int32_t kArrayBlankName = 2;
constexpr int32_t kGetterBlankName = -3;

// IDL_GetVarAddr1 is called with its create flag set, so a main-level variable of that name is
// found or made; when none comes back, nothing is stored.
void store_scalar(const NameBuffer& name, int type, const idl_value& value) {
  if (idl_variable* v = IDL_GetVarAddr1(name.c_str(), 1)) IDL_StoreScalar(v, type, &value);
}

// The checks run in a fixed order, each with its own status: not running gives -1, a bad shape 1,
// a blank name 2. Only then does the upper-cased name reach IDL with the caller's data, and status
// becomes 0. A blank name with a bad shape therefore reports 1.
void send_array(const char* name, size_t name_len, void* array, const int32_t* ndim,
                const int32_t* dims, int type, int32_t* status) {
  if (callable_idl().state != CallableIdl::kRunning) {
    message_line(kNotRunning);
    *status = -1;
    return;
  }
  // More than 8 dimensions, or a shape IDL cannot hold.
  const int32_t n = *ndim;
  // n indexes the fixed table below, so 0, negatives and anything above IDL_MAX_ARRAY_DIM stop
  // here with status 1.
  if (n > IDL_MAX_ARRAY_DIM || n < 1) {
    *status = 1;
    return;
  }
  std::array<idl_memint, IDL_MAX_ARRAY_DIM> table;
  // Unused trailing dimensions stay 1: for ndim 2 and dims {3, 4}, IDL gets 2 and a table starting
  // 3, 4, 1, 1.
  table.fill(1);
  for (int32_t i = 0; i < n; ++i) {
    // A zero or negative extent gives status 1, as a bad dimension count does, before the name is
    // even read.
    if (dims[i] < 1) {
      *status = 1;
      return;
    }
    table[static_cast<size_t>(i)] = dims[i];
  }
  NameBuffer buf;
  if (!take_name(name, name_len, NameCase::Upper, kArrayBlankName, status, buf)) return;
  // The two nulls pass no callback for freeing the data and no structure definition.
  IDL_ImportNamedArray(buf.c_str(), n, table.data(), type, static_cast<unsigned char*>(array),
                       nullptr, nullptr);
  *status = 0;
}

// The two message prefixes of one getter. The wrong-type line is followed by the type code, and
// the too-small line by the count and the capacity, each in a five-column field.
struct GetterTexts {
  const char* wrong_type;
  const char* incomplete;
};

// The name is looked up as given, not upper-cased. var_ptr_2_value fills type, shape, count and up
// to capacity values. type stays undefined when no variable is found. A type other than wanted
// gives status -2 when undefined, or the type code itself otherwise.
void get_array(const char* name, size_t name_len, void* array, int32_t* ndim, int32_t* dims,
               int32_t capacity, int32_t* nelts, int32_t* status, int wanted,
               const GetterTexts& texts) {
  NameBuffer buf;
  if (!take_name(name, name_len, NameCase::AsGiven, kGetterBlankName, status, buf)) return;
  int32_t type = IDL_TYP_UNDEF;
  if (const idl_variable* v = IDL_FindNamedVariable(buf.c_str(), 0))
    var_ptr_2_value(v, &type, array, ndim, dims, capacity, nelts);
  if (type != wanted) {
    message_line(texts.wrong_type + ftn::I(type, 5));
    *status = type == IDL_TYP_UNDEF ? -2 : type;
    return;
  }
  // With capacity 10 and a 12-element variable, the line ends in fields of 12 and 10 and status is
  // -4, after the data has been filled.
  if (capacity < *nelts) {
    message_line(texts.incomplete + ftn::I(*nelts, 5) + ftn::I(capacity, 5));
    *status = -4;
  }
}

// Some builds start IDL bare: options 0 and an argument vector that holds no
// argument.  The others ask for no command-line processing and pass no
// vector at all.
int init_idl() {
  // The flag is a compile-time constant, so only one branch is built.
  if constexpr (TIVLO_BRIDGE_BARE_INIT) {
    int argc = 0;
    char* argv[] = {nullptr};
    return IDL_Init(0, &argc, argv);
  } else {
    return IDL_Init(IDL_INIT_NOCMDLINE, nullptr, nullptr);
  }
}

// Scalar getters: the array getter with room for one value.
void get_var(const char* name, size_t name_len, void* value, int32_t* nelts, int32_t* status,
             int wanted, const GetterTexts& texts) {
  // ndim and dims are scratch space for a shape that scalar getters do not return. With capacity
  // 1, an array variable gives status -4 and its full count in nelts.
  int32_t ndim = 0;
  std::array<int32_t, IDL_MAX_ARRAY_DIM> dims{};
  get_array(name, name_len, value, &ndim, dims.data(), 1, nelts, status, wanted, texts);
}

}  // namespace
}  // namespace quarn

using quarn::callable_idl;
using quarn::CallableIdl;

// Any unit above 0 is kept, otherwise 6. Only a call that finds IDL not started initializes it. A
// call after end_call_idl_ reports -1, and a call while running keeps status 0. In a non-bare
// build, every call that finds IDL running sends the two setup commands, so a repeated start sends
// them again.
TIVLO_API void start_call_idl_(const int32_t* unit, int32_t* status) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    CallableIdl& b = callable_idl();
    *status = 0;
    b.unit = *unit > 0 ? *unit : 6;
    if (b.state == CallableIdl::kNotStarted) {
      // IDL_Init gives nonzero on success. A failed init leaves the state not started, so a later
      // call can try again.
      b.state = quarn::init_idl() != 0 ? CallableIdl::kRunning : CallableIdl::kNotStarted;
      if (b.state != CallableIdl::kRunning) {
        quarn::free_form_line("Unable to start IDL");
        *status = 1;
      }
    } else if (b.state == CallableIdl::kStopped) {
      quarn::free_form_line("IDL has been stopped and cannot be restarted.");
      *status = -1;
    }
    if (TIVLO_BRIDGE_BARE_INIT == 0 && b.state == CallableIdl::kRunning) {
      constexpr std::string_view kWait = "wait, 0";
      constexpr std::string_view kDefine = "defsysv, \"!CALLABLE_IDL\", 1, 1";
      // A command that could not be handed over (memory ran out) ends the
      // start with its status.
      send_command_(kWait.data(), status, kWait.size());
      // send_command_ overwrites status, so the second command is sent only when the first left 0.
      if (*status == 0) send_command_(kDefine.data(), status, kDefine.size());
    }
  });
}

// IDL is cleaned up at most once: the stopped state then blocks any restart, and every later end
// reports -1.
TIVLO_API void end_call_idl_(int32_t* status) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    CallableIdl& b = callable_idl();
    if (b.state == CallableIdl::kRunning) {
      IDL_Cleanup(1);
      b.state = CallableIdl::kStopped;
      *status = 0;
    } else if (b.state == CallableIdl::kNotStarted) {
      quarn::free_form_line("IDL has not been started. No action taken.");
      *status = 1;
    } else {
      quarn::free_form_line("IDL has already been stopped");
      *status = -1;
    }
  });
}

// The statuses are -1 when not running, 2 for a blank or too long command, and 0 once the line
// reaches IDL_ExecuteStr. What the command itself does is not looked at.
TIVLO_API void send_command_(const char* command, int32_t* status, size_t command_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    if (callable_idl().state != CallableIdl::kRunning) {
      quarn::message_line(quarn::kNotRunning);
      *status = -1;
      return;
    }
    // A null command is treated as empty, so it reports the blank-command status 2.
    const std::string_view given =
        command == nullptr ? std::string_view() : std::string_view(command, command_len);
    const quarn::Trimmed t = quarn::trim(given);
    if (t.length == 0) {
      quarn::message_line("Nonblank command string must be provided");
      *status = 2;
      return;
    }
    if (static_cast<size_t>(t.length) >= quarn::kCommandSize) {
      quarn::message_line(" COMMAND LONGER THAN 1024 CHARACTERS");
      quarn::message_line("********** COMMAND TERMINATED **********");
      *status = 2;
      return;
    }
    std::array<char, quarn::kCommandSize> line;
    const std::string_view trimmed = t.in(given);
    // IDL_ExecuteStr takes a NUL-terminated string, so the trimmed slice is copied and terminated
    // rather than passed in place.
    std::memcpy(line.data(), trimmed.data(), trimmed.size());
    line[trimmed.size()] = '\0';
    IDL_ExecuteStr(line.data());
    *status = 0;
  });
}

TIVLO_API void send_real_var_(const char* name, const float* value, int32_t* status,
                              size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::NameBuffer buf;
    // A blank or unusable name returns with the status take_name set, and nothing is stored.
    if (!quarn::take_name(name, name_len, quarn::NameCase::Upper, quarn::kScalarBlankName, status,
                          buf))
      return;
    idl_value v{};
    v.f = *value;
    quarn::store_scalar(buf, IDL_TYP_FLOAT, v);
    *status = 0;
  });
}

TIVLO_API void send_int_var_(const char* name, const int32_t* value, int32_t* status,
                             size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::NameBuffer buf;
    if (!quarn::take_name(name, name_len, quarn::NameCase::Upper, quarn::kScalarBlankName, status,
                          buf))
      return;
    idl_value v{};
    v.l = *value;
    quarn::store_scalar(buf, IDL_TYP_LONG, v);
    *status = 0;
  });
}

TIVLO_API void send_str_var_(const char* name, const char* text, int32_t* status, size_t name_len,
                             size_t text_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::NameBuffer buf;
    if (!quarn::take_name(name, name_len, quarn::NameCase::Upper, quarn::kScalarBlankName, status,
                          buf))
      return;
    // The trimmed text goes to IDL from a private copy: the caller's
    // variable may be a literal, and a text that fills it keeps every
    // character.  IDL stores a copy of its own.
    const std::string_view given =
        text == nullptr ? std::string_view() : std::string_view(text, text_len);
    // v.str.s points into trimmed below, so trimmed must live until store_scalar returns.
    std::string trimmed(quarn::trim(given).in(given));
    idl_value v{};
    v.str.slen = static_cast<idl_memint>(trimmed.size());
    v.str.stype = 0;
    v.str.s = trimmed.data();
    quarn::store_scalar(buf, IDL_TYP_STRING, v);
    *status = 0;
  });
}

// The three array senders differ only in the IDL type code they pass.
TIVLO_API void send_byte_array_(const char* name, void* array, const int32_t* ndim,
                                const int32_t* dims, int32_t* status, size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::send_array(name, name_len, array, ndim, dims, IDL_TYP_BYTE, status);
  });
}

TIVLO_API void send_real_array_(const char* name, float* array, const int32_t* ndim,
                                const int32_t* dims, int32_t* status, size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::send_array(name, name_len, array, ndim, dims, IDL_TYP_FLOAT, status);
  });
}

TIVLO_API void send_integer_array_(const char* name, int32_t* array, const int32_t* ndim,
                                   const int32_t* dims, int32_t* status, size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::send_array(name, name_len, array, ndim, dims, IDL_TYP_LONG, status);
  });
}

TIVLO_API void get_real_array_(const char* name, float* array, int32_t* ndim, int32_t* dims,
                               const int32_t* capacity, int32_t* nelts, int32_t* status,
                               size_t name_len) {
  // capacity is read once, here, and passed by value; the caller's shape and count slots are
  // passed through for get_array to fill.
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::get_array(name, name_len, array, ndim, dims, *capacity, nelts, status, IDL_TYP_FLOAT,
                     {"%GET_REAL_ARRAY: Float array not returned",
                      "%GET_REAL_ARRAY: Complete array not returned:"});
  });
}

TIVLO_API void get_integer_array_(const char* name, int32_t* array, int32_t* ndim, int32_t* dims,
                                  const int32_t* capacity, int32_t* nelts, int32_t* status,
                                  size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::get_array(name, name_len, array, ndim, dims, *capacity, nelts, status, IDL_TYP_LONG,
                     {"%GET_INTEGER_ARRAY: Integer array not returned",
                      "%GET_INTEGER_ARRAY: Complete array not returned:"});
  });
}

TIVLO_API void get_real_var_(const char* name, float* value, int32_t* nelts, int32_t* status,
                             size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    // Takes at most one value into value, while nelts reports the variable's full count.
    quarn::get_var(name, name_len, value, nelts, status, IDL_TYP_FLOAT,
                   {"%GET_REAL_VAR: Float variable not returned",
                    "%GET_REAL_VAR: Complete array not returned:"});
  });
}

TIVLO_API void get_integer_var_(const char* name, int32_t* value, int32_t* nelts, int32_t* status,
                                size_t name_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::get_var(name, name_len, value, nelts, status, IDL_TYP_LONG,
                   {"%GET_INTEGER_VAR: Integer variable not returned",
                    "%GET_INTEGER_VAR: Complete array not returned:"});
  });
}

TIVLO_API void get_str_var_(const char* name, char* text, int32_t* length, int32_t* status,
                            size_t name_len, size_t text_len) {
  frame::no_throw(status, frame::kNoMemory, [&] {
    quarn::NameBuffer buf;
    // As with the numeric getters, the name is used as given and a blank one gives -3.
    if (!quarn::take_name(name, name_len, quarn::NameCase::AsGiven, quarn::kGetterBlankName, status,
                          buf))
      return;
    int32_t type = IDL_TYP_UNDEF;
    quarn::var_ptr_2_idl_str(IDL_FindNamedVariable(buf.c_str(), 0), &type, text, length, status,
                             text_len);
    // On a wrong type only the message is added; status stays as var_ptr_2_idl_str left it.
    if (type != IDL_TYP_STRING) {
      quarn::message_line("%GET_STR_VAR: String variable not returned" + ftn::I(type, 5));
      return;
    }
    // A string longer than the caller's text gives status length plus 100: for example, a
    // 300-character string into an 80-character variable gives 400.
    if (*status == 0 && static_cast<size_t>(*length) > text_len) {
      quarn::message_line("%GET_STR_VAR: Complete STRING not returned:" + ftn::I(*length, 5) +
                          ftn::I(static_cast<long long>(text_len), 5));
      *status = *length + 100;
    }
  });
}
