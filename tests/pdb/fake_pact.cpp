// Fake PACT routines for the PDB tests.  See fake_pact.h.
#include "fake_pact.h"

#include <algorithm>
#include <cstring>

// Gives each fake routine C linkage and default visibility, so the unmangled names with trailing
// underscore are exported from the library.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one state block every routine shares: each call appends a record to calls and takes its
// answer from script. Tests reach it through fake_pact().
FakePact g_state;

// Appends a record with empty argument lists and returns it. The reference lasts only until the
// next push_back, so each routine fills its record before any other call is recorded.
FakePactCall& record(const char* routine) {
  g_state.calls.push_back(FakePactCall{routine, {}, {}, {}, {}});
  return g_state.calls.back();
}

// Keeps the text at its whole hidden length, trailing blanks included, and notes that length, so
// tests can check both the content and the size the caller declared.
void text(FakePactCall& call, const char* p, size_t len) {
  call.texts.emplace_back(p, len);
  call.hidden.push_back(len);
}

// Stores s blank-padded into a text of len characters, as PACT fills a
// Fortran caller's text.
void give(char* dst, size_t len, const std::string& s) {
  // A longer script string is cut to len. For example, "density" into a 12-character text gives
  // "density" followed by 5 blanks.
  const size_t n = std::min(len, s.size());
  std::memcpy(dst, s.data(), n);
  std::memset(dst + n, ' ', len - n);
}

}  // namespace

FakePact* fake_pact() {
  return &g_state;
}

FAKE_EXPORT int32_t pfopen_(int32_t* nchr, char* name, char* mode, size_t name_len,
                            size_t mode_len) {
  auto& c = record("pfopen");
  c.ints = {*nchr};
  text(c, name, name_len);
  text(c, mode, mode_len);
  return g_state.script.pfopen;
}

FAKE_EXPORT int32_t pfclos_(int32_t* fid) {
  record("pfclos").ints = {*fid};
  return g_state.script.pfclos;
}

FAKE_EXPORT int32_t pfvart_(int32_t* fid, int32_t* order, int32_t* nvar) {
  record("pfvart").ints = {*fid, *order};
  // nvar is written only when the scripted result is nonzero, so on failure the caller's count
  // stays as it was.
  if (g_state.script.pfvart != 0) *nvar = g_state.script.variable_count;
  return g_state.script.pfvart;
}

FAKE_EXPORT int32_t pfgvar_(int32_t* n, int32_t* nchr, char* name, size_t name_len) {
  auto& c = record("pfgvar");
  c.ints = {*n, *nchr};
  // The name is output only, so only its hidden length is recorded.
  c.hidden.push_back(name_len);
  if (g_state.script.pfgvar >= 1) {
    give(name, name_len, g_state.script.variable_name);
    *nchr = static_cast<int32_t>(g_state.script.variable_name.size());
  }
  return g_state.script.pfgvar;
}

FAKE_EXPORT int32_t pfdvar_() {
  record("pfdvar");
  return g_state.script.pfdvar;
}

FAKE_EXPORT int32_t pfivar_(int32_t* fid, int32_t* nchr, char* name, int32_t* ntype, char* type,
                            int32_t* size, int32_t* ndims, int32_t* dims, size_t name_len,
                            size_t type_len) {
  auto& c = record("pfivar");
  c.ints = {*fid, *nchr, *ntype};
  text(c, name, name_len);
  c.hidden.push_back(type_len);
  const auto& s = g_state.script;
  // Outputs are written only on success. ndims is half the number of dims entries, so the default
  // {1, 2, 1, 3} gives 2. Every entry is copied, and the caller's dims array must hold that many.
  if (s.pfivar != 0) {
    give(type, type_len, s.type_name);
    *ntype = static_cast<int32_t>(s.type_name.size());
    *size = s.element_count;
    *ndims = static_cast<int32_t>(s.dims.size() / 2);
    std::copy(s.dims.begin(), s.dims.end(), dims);
  }
  return s.pfivar;
}

FAKE_EXPORT int32_t pfread_(int32_t* fid, int32_t* nchr, char* name, void* data, size_t name_len) {
  auto& c = record("pfread");
  c.ints = {*fid, *nchr};
  text(c, name, name_len);
  c.addresses = {data};
  const auto& s = g_state.script;
  // Copies all the scripted floats whatever the name, so the caller's buffer must hold data.size()
  // floats, which is three by default.
  if (s.pfread != 0) std::memcpy(data, s.data.data(), s.data.size() * sizeof(float));
  return s.pfread;
}

FAKE_EXPORT int32_t pfrdad_(int32_t* fid, int32_t* nchr, char* name, int32_t* ntype, char* type,
                            void* selection, void* data, size_t name_len, size_t type_len) {
  auto& c = record("pfrdad");
  c.ints = {*fid, *nchr, *ntype};
  text(c, name, name_len);
  text(c, type, type_len);
  c.addresses = {selection, data};
  const auto& s = g_state.script;
  if (s.pfrdad != 0) std::memcpy(data, s.data.data(), s.data.size() * sizeof(float));
  return s.pfrdad;
}

FAKE_EXPORT int32_t pfwrtd_(int32_t* fid, int32_t* nchr, char* name, int32_t* ntype, char* type,
                            void* data, int32_t* ndims, int32_t* dims, size_t name_len,
                            size_t type_len) {
  auto& c = record("pfwrtd");
  c.ints = {*fid, *nchr, *ntype, *ndims};
  text(c, name, name_len);
  text(c, type, type_len);
  c.addresses = {data, dims};
  return g_state.script.pfwrtd;
}

FAKE_EXPORT int32_t pfflsh_(int32_t* fid) {
  record("pfflsh").ints = {*fid};
  return g_state.script.pfflsh;
}

// Always succeeds. It blank-pads the scripted error text into the caller's text, and nchr gets the
// message's full length even when the text is shorter.
FAKE_EXPORT int32_t pfgerr_(int32_t* nchr, char* text_out, size_t text_len) {
  auto& c = record("pfgerr");
  c.hidden.push_back(text_len);
  give(text_out, text_len, g_state.script.error_text);
  *nchr = static_cast<int32_t>(g_state.script.error_text.size());
  return 1;
}
