// Inside the stand-in interpreter: main-level and system variables, the
// session's input and output, and the one process-wide session block.
//
// A variable keeps its descriptor at one address for the life of the
// session, as callers hold on to the address IDL_GetVarAddr1 gave them; the
// storage behind the descriptor (string texts, array data) belongs to the
// variable, except an imported array, which lies over its owner's memory.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/idl/callable/idl_callable.h"
#include "platform/idl/callable/standin.h"

namespace idl_standin {

// A value the interpreter computed: scalar (dims empty) or array.
struct Value {
  int type = IDL_TYP_UNDEF;
  std::vector<idl_memint> dims;
  std::vector<int64_t> ints;      // BYTE, INT, LONG
  std::vector<double> reals;      // FLOAT, DOUBLE
  std::vector<std::string> strs;  // STRING
  size_t count() const;
};

class Variable {
 public:
  Variable();
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

  idl_variable* descriptor() { return &desc_; }
  const idl_variable* descriptor() const { return &desc_; }

  void set_undefined();
  void set(const Value& v);
  void set_string(std::string_view text);
  void import(int type, std::span<const idl_memint> dims, unsigned char* data,
              idl_array_free_cb free_cb);
  bool read_only = false;

 private:
  void release();
  void fill_array(int type, std::span<const idl_memint> dims, unsigned char* data);

  idl_variable desc_{};
  idl_array array_{};
  std::string text_;                      // scalar STRING
  std::vector<std::string> texts_;        // STRING array elements
  std::vector<idl_string> string_elems_;  // their descriptors (the array data)
  std::vector<unsigned char> owned_;      // data of other owned arrays
  unsigned char* imported_ = nullptr;     // data of an imported array
  idl_array_free_cb free_cb_ = nullptr;
};

// Bytes per element of a type, 0 for UNDEF and unknown codes.
size_t element_size(int type);

// The stand-in's one process-wide block.
struct Session {
  bool running = false;
  bool cleaned_up = false;  // IDL_Cleanup was called: never starts again
  bool fail_next_init = false;
  bool echo = true;        // output also to standard output
  bool fed_input = false;  // input from `fed` instead of standard input
  std::deque<std::string> fed;
  std::map<std::string, std::unique_ptr<Variable>, std::less<>> variables;
  std::map<std::string, std::unique_ptr<Variable>, std::less<>> system_variables;
  std::string transcript;
  std::vector<Message> messages;
  std::vector<std::string> commands;
  std::vector<InitCall> init_calls;
};
Session& session();

// Writes text to standard output and the transcript (no newline added).
void show(std::string_view text);
// One error line as IDL shows it: "% " and the text.
void show_error(std::string_view text);
// Reads one line of session input; false at the end of input.
bool read_input_line(std::string& line);

Variable* find_variable(std::string_view name);
Variable& variable(std::string_view name);  // created undefined when missing

// Parses and runs one command line; 0 when it ran without error.
int execute(std::string_view line);

}  // namespace idl_standin
