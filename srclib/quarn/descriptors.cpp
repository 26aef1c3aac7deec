// Descriptor readers.  See descriptors.h.
//
// Host arrays are counted in 4-byte words.  An IDL BYTE array holds one
// byte per element, so a copy of whole words would read past its data: every
// array copy is bounded by the array's own bytes as well as by the host's
// capacity in words.
#include "srclib/quarn/descriptors.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "quarn.h"

namespace quarn {
namespace {

// Only these three types are copied as word data. Any other type, including undefined, makes
// var_ptr_2_value report zero elements.
bool numeric_word_type(int type) {
  return type == IDL_TYP_BYTE || type == IDL_TYP_LONG || type == IDL_TYP_FLOAT;
}

// Saturates rather than wraps. An IDL count above 2147483647 reaches the host as 2147483647, and
// one below the int32 minimum as that minimum.
int32_t host_int(idl_memint v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// The element count and ndim are stored before any check, so the host sees the true counts even
// when nothing is copied.
void var_ptr_2_array(const idl_array* a, void* array, int32_t* ndim, int32_t* dims,
                     int32_t capacity, int32_t* nelts) {
  *nelts = host_int(a->n_elts);
  // ndim reports the descriptor's own count, but dims is written for at most IDL_MAX_ARRAY_DIM
  // entries.
  const int n_dim = std::min<int>(a->n_dim, IDL_MAX_ARRAY_DIM);
  *ndim = a->n_dim;
  for (int i = 0; i < n_dim; ++i) dims[i] = host_int(a->dim[i]);
  if (capacity <= 0 || a->n_elts <= 0 || a->data == nullptr) return;
  // The bytes copied are the smaller of the array's own bytes and 4 times capacity. A BYTE array
  // of 10 elements copies 8 bytes into capacity 2, and 10 bytes into capacity 5.
  const uint64_t have =
      static_cast<uint64_t>(a->n_elts) * static_cast<uint64_t>(std::max(a->elt_len, 0));
  const uint64_t room = 4 * static_cast<uint64_t>(capacity);
  std::memcpy(array, a->data, static_cast<size_t>(std::min(have, room)));
}

void var_ptr_2_value(const idl_variable* v, int32_t* type, void* array, int32_t* ndim,
                     int32_t* dims, int32_t capacity, int32_t* nelts) {
  *type = v == nullptr ? int32_t{IDL_TYP_UNDEF} : int32_t{v->type};
  // This also covers a null v: its type was set to IDL_TYP_UNDEF above, so v is not dereferenced
  // past this point.
  if (!numeric_word_type(*type)) {
    *nelts = 0;
    return;
  }
  if ((v->flags & IDL_V_ARR) != 0) {
    var_ptr_2_array(v->value.arr, array, ndim, dims, capacity, nelts);
    return;
  }
  *nelts = 1;
  *ndim = 1;
  // A scalar is reported as a one-element, one-dimensional array.
  dims[0] = 1;
  // A capacity of 0 or less means the caller has no room: nothing is
  // written, and the caller sees the element count above its capacity.
  if (capacity >= 1) std::memcpy(array, &v->value, 4);
}

void idl_string_2_str(const idl_string* s, char* text, int32_t* length, size_t text_len) {
  // A negative slen counts as 0. The length reports the whole string even when text is shorter: a
  // 20-character string copies 8 bytes into 8 and reports 20.
  const idl_memint full = std::max<idl_memint>(s->slen, 0);
  *length = host_int(full);
  const size_t n = std::min(static_cast<size_t>(full), text_len);
  if (n > 0 && s->s != nullptr) std::memcpy(text, s->s, n);
}

void var_ptr_2_idl_str(const idl_variable* v, int32_t* type, char* text, int32_t* length,
                       int32_t* status, size_t text_len) {
  // Blanking comes first, so every return path, failures included, leaves a blank-padded text.
  if (text_len > 0) std::memset(text, ' ', text_len);
  *type = v == nullptr ? int32_t{IDL_TYP_UNDEF} : int32_t{v->type};
  if (*type != IDL_TYP_STRING) {
    *length = 0;
    *status = *type == IDL_TYP_UNDEF ? -2 : *type;
    return;
  }
  // A string array is not read: status -4 and length 0, with the text left blank.
  if ((v->flags & IDL_V_ARR) != 0) {
    *length = 0;
    *status = -4;
    return;
  }
  *status = 0;
  idl_string_2_str(&v->value.str, text, length, text_len);
}

}  // namespace quarn

TIVLO_API void VAR_PTR_2_VALUE_(const void* variable, int32_t* type, void* array, int32_t* ndim,
                                int32_t* dims, const int32_t* capacity, int32_t* nelts) {
  // capacity is read here, so a caller must always pass a valid capacity word.
  quarn::var_ptr_2_value(static_cast<const idl_variable*>(variable), type, array, ndim, dims,
                         *capacity, nelts);
}

TIVLO_API void VAR_PTR_2_ARRAY_(const void* array_descriptor, void* array, int32_t* ndim,
                                int32_t* dims, const int32_t* capacity, int32_t* nelts) {
  // A null descriptor reports zero elements and zero dimensions, and leaves dims and array
  // untouched.
  if (array_descriptor == nullptr) {
    *nelts = 0;
    *ndim = 0;
    return;
  }
  quarn::var_ptr_2_array(static_cast<const idl_array*>(array_descriptor), array, ndim, dims,
                         *capacity, nelts);
}

TIVLO_API void MOVE_VAR_PTR_2_ARRAY_(const void* data, void* array, const int32_t* words) {
  // Four bytes per word. A zero or negative word count copies nothing.
  if (*words > 0) std::memcpy(array, data, 4 * static_cast<size_t>(*words));
}

TIVLO_API void VAR_PTR_2_IDL_STR_(const void* variable, int32_t* type, char* text, int32_t* length,
                                  int32_t* status, size_t text_len) {
  quarn::var_ptr_2_idl_str(static_cast<const idl_variable*>(variable), type, text, length, status,
                           text_len);
}

TIVLO_API void IDL_STRING_2_STR_(const void* string_descriptor, char* text, int32_t* length,
                                 size_t text_len) {
  quarn::idl_string_2_str(static_cast<const idl_string*>(string_descriptor), text, length,
                          text_len);
}
