// Readers of IDL's variable, array and string descriptors into host words
// and blank-padded texts.  The exported forms (VAR_PTR_2_VALUE_ and kin) are
// thin wrappers around these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/idl/callable/idl_callable.h"

namespace quarn {

void var_ptr_2_value(const idl_variable* v, int32_t* type, void* array, int32_t* ndim,
                     int32_t* dims, int32_t capacity, int32_t* nelts);
void var_ptr_2_array(const idl_array* a, void* array, int32_t* ndim, int32_t* dims,
                     int32_t capacity, int32_t* nelts);
// v may be NULL (an unknown variable): type 0.
void var_ptr_2_idl_str(const idl_variable* v, int32_t* type, char* text, int32_t* length,
                       int32_t* status, size_t text_len);
void idl_string_2_str(const idl_string* s, char* text, int32_t* length, size_t text_len);

}  // namespace quarn
