// Machine-level record I/O, the C++ side: whole records of 2048 words move
// between memory and a unit's direct-access file.  Both calls behave as
// vnmio (trace, error flag, reports under "VNMIO ").
#pragma once

#include <cstdint>
#include <span>

#include "vnf/state.h"

namespace vnf {

using RecordWords = std::span<int32_t, kRecordWords>;
using ConstRecordWords = std::span<const int32_t, kRecordWords>;

// Reads record recno into words (sign-extended); flag -1 without a report
// when the record lies beyond the end of the file, words then unchanged.
void read_record(int unit, int recno, RecordWords words, int32_t* ier);
// Writes the low 16 bits of each word as record recno.
void write_record(int unit, int recno, ConstRecordWords words, int32_t* ier);

}  // namespace vnf
