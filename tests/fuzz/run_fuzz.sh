#!/bin/sh
# Builds the VNF open fuzz target, the IDL read path target and the file
# life target (sequences of operations on a few files, checked against a
# model) with clang straight from the library's sources, writes a seed
# corpus with the library's own writers, and fuzzes the first for the given
# number of seconds (default 60), the second for the seconds of
# IDL_FUZZ_SECONDS (default 50) and the third for those of LIFE_FUZZ_SECONDS
# (default 40).  Any crash, hang, leak, sanitizer report or model check that
# fails makes the script fail.
#
#   tests/fuzz/run_fuzz.sh [seconds]
#
# FUZZ_BUILD_DIR (default build-fuzz) holds the objects and the corpus;
# FUZZ_CXX (default clang++) names the compiler.
set -eu

seconds=${1:-60}
idl_seconds=${IDL_FUZZ_SECONDS:-50}
life_seconds=${LIFE_FUZZ_SECONDS:-40}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=${FUZZ_CXX:-clang++}
jobs=${JOBS:-$(nproc)}

mkdir -p "$out/obj" "$out/corpus" "$out/seeds"
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
  -fno-sanitize-recover=undefined -ffp-contract=off
  -I$root/include -I$root -I$root/tests/support"

# The file library and what it calls: record engine, directory, name
# server, state and error reporter, the portable elementary functions, the
# IDL message service, and the run time's units and formatting; then the
# IDL layer's error display, file
# table, readers, listings, header walk, file settings and the entry-point
# slot machinery.  Linked from an archive, so only
# what a target reaches is pulled in.
sources=$(ls "$root"/lib/vnf/*.cpp "$root"/lib/math/*.cpp "$root"/lib/nserver/*.cpp \
  "$root"/platform/fio/*.cpp \
  "$root"/platform/idl/idl_message.cpp "$root"/srclib/vnf/error_display.cpp \
  "$root"/srclib/vnf/idl_frame.cpp "$root"/srclib/vnf/vnf_init.cpp \
  "$root"/srclib/vnf/file_table.cpp "$root"/srclib/vnf/read_dataset.cpp \
  "$root"/srclib/vnf/dir_listings.cpp "$root"/srclib/vnf/header_walk.cpp \
  "$root"/srclib/vnf/file_settings.cpp "$root"/srclib/vnf/typed_entry.cpp)

# clang 14 lacks class template argument deduction for aggregates (a C++20
# feature g++ has).  A source that does not compile as it stands is compiled
# once more from a copy with a deduction guide after each one-parameter
# aggregate template.
cat > "$out/add_guides.awk" <<'AWK'
/^template <(class|typename) [A-Za-z_][A-Za-z0-9_]*>$/ { pending = 1; print; next }
pending && /^struct [A-Za-z_][A-Za-z0-9_]* \{$/ { name = $2; inside = 1; pending = 0; print; next }
inside && /^};$/ { print; print "template <class T> " name "(T) -> " name "<T>;"; inside = 0; next }
{ pending = 0; print }
AWK
mkdir -p "$out/patched"

echo "$sources" | tr ' ' '\n' | xargs -P "$jobs" -I{} sh -c '
  src={}
  base=$(echo "$src" | sed "s|^$1/||; s|/|_|g")
  obj="$0/obj/$base.o"
  if ! $2 $3 -fsanitize=fuzzer-no-link -c "$src" -o "$obj" 2>"$0/obj/$base.log"; then
    awk -f "$0/add_guides.awk" "$src" >"$0/patched/$base"
    $2 $3 -I"$(dirname "$src")" -fsanitize=fuzzer-no-link -c "$0/patched/$base" -o "$obj" ||
      { cat "$0/obj/$base.log"; exit 255; }
  fi
' "$out" "$root" "$cxx" "$flags"

rm -f "$out/libvnf_fuzz.a"
ar rcs "$out/libvnf_fuzz.a" "$out"/obj/*.o

# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer "$root/tests/fuzz/fuzz_vnf_open.cpp" "$out/libvnf_fuzz.a" -ldl \
  -o "$out/fuzz_vnf_open"
# The IDL read path target finds the stand-in IDL_Message by name, as the
# library finds IDL's.
# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer -rdynamic "$root/tests/fuzz/fuzz_idl_read.cpp" \
  "$root/tests/fuzz/idl_message.cpp" "$out/libvnf_fuzz.a" -ldl -o "$out/fuzz_idl_read"
# The file life target drives the IDL layer's open, close and repair too.
# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer -rdynamic "$root/tests/fuzz/fuzz_vnf_life.cpp" \
  "$root/tests/fuzz/idl_message.cpp" "$out/libvnf_fuzz.a" -ldl -o "$out/fuzz_vnf_life"
# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer-no-link "$root/tests/fuzz/make_seeds.cpp" "$out/libvnf_fuzz.a" \
  -ldl -o "$out/make_seeds"

# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer-no-link "$root/tests/support/make_vnf_fixture.cpp" "$out/libvnf_fuzz.a" \
  -ldl -o "$out/make_vnf_fixture"

rm -rf "$out/seeds"
"$out/make_seeds" "$out/seeds"
# One dataset of each type, written by the library's writers.
"$out/make_vnf_fixture" "$out/seeds/all_types.vnf"

cd "$out"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ./fuzz_vnf_open -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus seeds

# The IDL read path starts from the same seeds, with a corpus of its own.
mkdir -p corpus_idl
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ./fuzz_idl_read -max_total_time="$idl_seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus_idl seeds

# The file life target's inputs are programs of operations, not files (the
# byte code is in fuzz_vnf_life.cpp).  Its seeds are a few programs of the
# kind that find faults: a dataset rewritten shorter in place, an append
# behind leftover words, a flipped bit in a directory followed by an append,
# a copy between files, a cut file repaired and appended to, a longer
# replacement over the datasets after it followed by an append, a crash
# under the writes of an update, a write failing while a new file fills,
# and the three below.
mkdir -p corpus_life seeds_life
seed() { for h in $2; do printf "\\$(printf "%03o" "0x$h")"; done >"seeds_life/$1"; }
seed shorter "00 00 02 00 05 02 01 02 00 05 02 02 02 00 05 02 03 02 00 05 02 04 04 00
  03 00 01 05 00 09 04 00 08 00"
seed behind "00 00 02 00 05 02 01 02 00 05 ff 02 04 00 03 00 01 05 02 07 04 00 02 00 05 03 08
  04 00"
seed flip "00 00 02 00 05 00 01 02 00 05 01 02 02 00 05 02 03 02 00 05 03 04 02 00 05 04 05
  02 00 05 05 06 02 00 05 06 07 02 00 05 07 08 04 00 0b 00 2a 10 03 06 00 02 00 05 08 09 04 00"
seed copy "01 00 02 00 0d 05 01 02 00 09 ff 02 02 00 01 03 03 04 00 00 01 02 01 0e 04 04 05 00
  0a 00 01 00 00 01 04 00 04 01"
seed cut "00 00 02 00 05 09 01 02 00 02 ff 02 02 00 03 09 03 04 00 0c 00 c0 00 08 00 06 00 02
  00 05 03 04 04 00"
seed longer "00 00 02 00 05 02 01 02 00 05 02 02 02 00 05 02 03 02 00 05 02 04 04 00 0f 00 01 00
  ff 07 00 05 08 04 00 05 00"
seed crash "00 00 02 00 05 02 01 02 00 05 02 02 02 00 05 02 03 04 00 06 00 0d 00 01 03 00 01 06
  3f 09 0f 00 00 00 ff 07 00 05 08 02 00 05 02 09 04 00 05 00"
seed fail "00 00 0e 00 02 02 00 0d ff 01 02 00 0d ff 02 02 00 0d ff 03 02 00 05 02 04 04 00 05 00"
# Faults just after a replacement's length reached the disk: a shorter one
# whose skip marker was still buffered, a longer one over the next dataset,
# a skip marker running into the next record while its dataset's record was
# still buffered.
seed marker_after_length "01 00 02 00 00 05 01 ff ff 00 00 05 01 ff ff ff ff ff af ff ff ff ff ff fb ff
  ff ff ff ff ff ff 00 02 ff ff ff ff ff af ff ff ff ff ff fb ff ff ff ff ff ff ff 00 02 ff ff ff ff
  ff ff ff e2 e2 e2 00 02 02 00 00 00 00 0d ff"
seed longer_tail "01 03 fe 00 08 00 00 00 00 02 00 05 12 12 12 12 ff ff ff ff ff ff ff ff 5d fd ff 02
  13 ee 05 ff ff ff ff ff ff 5d fd ff 02 13 ee 05 ff ff 76 76 76 8a fa 00 04 ff ff ff 76 76 76 8a fa
  00 04 ff"
seed marker_next_record "00 59 00 f9 0e b6 03 02 00 0d ff 01 02 00 0d ff 00 00 00 00 00 00 00 0e b6 03
  02 00 0d ff 01 02 00 0d ff 00 00 00 00 00 00 00 ff 00 ff ff f8 bd 53 00 00 ff c5 02 00 05 04 04 01
  0e f6 ff fe f6 00 ff ff 2a 10 ff ff ff 03 06"
# A flipped bit in a dataset's length word, read by a READ open and then
# mended by a READ/WRITE one, or by a copy of the dataset; a failed write,
# and a crash, at the close of an update whose new directory goes where the
# old one lies.
seed mended_length "00 00 02 00 05 3b 09 00 00 3b b1 02 05 00 00 3b b1 02 05 00 ff ff ff ff ff ff
  ff ff ff fe f6 00 74 6f 36 6c"
seed copied_length "5d fd ff 42 a3 01 64 15 9b 1b 1b 1b 61 1b e5 03 ff ff ff ff ff ff ff 1b 1b 1b f3 f3
  f7 f3 a5 f3 f3 1b eb 01 00 00 06 1b 1b 05 fa d5 2e 1c 1c 00 32"
seed directory_fails "00 00 0e 00 02 02 00 0d ff 8c 00 00 0e 00 02 02 00 0d ff 8c 3f d5 fe fc f2 f4 00
  00 02 02 00 0d 00 00 0e 00 02 02 00 02 00 0d ff ff c9 02 00 0d"
seed directory_crash "00 30 0e 00 02 02 ff 00 c9 00 71 71 71 71 0d 30 0e 6e 66 01 82 00 0d ff 00 00 00
  00 4a 00 00 0e b6 03 02 00 0d ff 01 02 00 2b 00 59 00 6d 70 2f 66 7f ff 00 ff 00 00 02 00 00 7a 0d
  ff 7a"
# A copy whose range selects no dataset, into a file whose write failed:
# it writes nothing and gives 0.
seed empty_copy_after_failure "ff 00 00 05 ff 07 3a 00 ff ff ff af ff ff ff 60 ff fb ff 01 00 00 13 00
  05 01 ff 2e 00 00 05 4e 38 32 5f 5f 63 00 12 00 00 05 01 ff 05 4e 6c 61 73 73 00 00 00 ff ff ff 05
  b8 b8 b8 b8 b8 01 fa fe ff ff af ff 23 ff ff ff fb"
# A copy from a file whose frame holds a flipped length word: the copy's
# frame holds its entry's length.
seed copy_of_damaged_length "40 32 26 02 00 06 00 00 00 00 31 00 6f 5f 1f 76 6e 66 00 03 0c 03 00 03
  00 2f 74 6d 70 2f 66 40 7a 7a 5f 76 04 00 02 00 05 02 01 5b 00 00 26 00 01 5b 05 00 00 25 03 04
  02 00 00 01 ca 00 05 5b 70 2f c9 c9 c9 c9 c9 cd c9 c9"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ./fuzz_vnf_life -max_total_time="$life_seconds" -max_len=512 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus_life seeds_life
