// Fortran formatted input for signal files: the Ew.d edit descriptor and one
// list-directed REAL value.
//
// Signal files are plain text written by Fortran programs and by hand, so the
// run time's input rules apply: blanks inside an Ew.d field are ignored, a
// field without a decimal point has one implied d digits from the right, and
// an exponent is written with E, D or Q, or as a bare sign ("1.5-3").  A
// list-directed value ends at a blank, a comma, a slash or the end of the
// line; "r*v" repeats v, a leading comma or a slash gives no value.
#pragma once

#include <string_view>

namespace signal_input {

enum class Field {
  Value,  // a number was read
  Null,   // a null value or a slash: the item keeps its value
  Empty,  // nothing on the line (list-directed: read on)
  Bad,    // not a number, or outside the REAL range
};

// Ew.d input of `field` (w characters, blank-padded by the caller).  An
// all-blank field is 0.  Only Value and Bad are returned.
Field read_e(std::string_view field, int d, float& value);

// First list-directed REAL value of one line; the rest of the line is passed
// over.  Value, Null, Empty or Bad.
Field read_list_real(std::string_view line, float& value);

}  // namespace signal_input
