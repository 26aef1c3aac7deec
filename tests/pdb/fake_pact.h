// A stand-in for PACT's by-reference PDB routines, loaded by the PDB tests.
//
// The library exports pfopen_ ... pfgerr_ with PACT's convention (explicit
// arguments by reference, text lengths by value after them), records every
// call with the arguments it received and answers from a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FakePactCall {
  std::string routine;
  std::vector<int32_t> ints;           // integer arguments by value, in argument order
  std::vector<std::string> texts;      // each text argument, its whole hidden length
  std::vector<size_t> hidden;          // the hidden lengths, in text order
  std::vector<const void*> addresses;  // data and selection addresses passed on
};

struct FakePactScript {
  int32_t pfopen = 7;
  int32_t pfclos = 1;
  int32_t pfvart = 1;
  int32_t variable_count = 3;
  int32_t pfgvar = 1;
  std::string variable_name = "density";
  int32_t pfdvar = 1;
  int32_t pfivar = 1;
  std::string type_name = "double";
  int32_t element_count = 6;
  std::vector<int32_t> dims = {1, 2, 1, 3};
  int32_t pfread = 1;
  int32_t pfrdad = 1;
  std::vector<float> data = {1.5f, 2.5f, 3.5f};
  int32_t pfwrtd = 1;
  int32_t pfflsh = 1;
  std::string error_text = "PFREAD: VARIABLE NOT FOUND";
};

struct FakePact {
  FakePactScript script;
  std::vector<FakePactCall> calls;
};

// The library's one state block.
extern "C" __attribute__((visibility("default"))) FakePact* fake_pact();
