#!/bin/sh
# Builds the geometry module's fuzz targets with clang from the module's and
# its modeller layer's sources (linked with Open CASCADE), writes their
# seeds and fuzzes each in turn: the file-reading target (a save file, an
# assembly file placing it, a part property file) for the given number of
# seconds (default 60), then the assembly-tree target (deep, cyclic and
# exploding trees of assembly files) for the second number (default half
# the first).  Any crash, hang, leak or sanitizer report makes the script
# fail.
#
#   tests/fuzz/run_fuzz_acis.sh [seconds [tree_seconds]]
#
# FUZZ_BUILD_DIR (default build-fuzz-acis) holds the objects and the corpus;
# FUZZ_CXX (default clang++) names the compiler.
set -eu

seconds=${1:-60}
tree_seconds=${2:-$((seconds / 2))}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz-acis}
cxx=${FUZZ_CXX:-clang++}
jobs=${JOBS:-$(nproc)}
occt_include=${OCCT_INCLUDE:-/usr/include/opencascade}

mkdir -p "$out/obj" "$out/corpus" "$out/seeds" "$out/tree_corpus" "$out/tree_seeds"
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
  -fno-sanitize-recover=undefined -I$root/include -I$root
  -isystem $occt_include"
libs="-lTKernel -lTKMath -lTKBRep -lTKG2d -lTKG3d -lTKGeomBase -lTKGeomAlgo -lTKTopAlgo
  -lTKPrim -lTKBO -lTKBool -lTKShHealing -ldl"

ls "$root"/lib/acis/*.cpp "$root"/platform/acis/*.cpp "$root"/platform/idl/idl_message.cpp |
  xargs -P "$jobs" -I{} sh -c '
    base=$(echo "$1" | sed "s|^$2/||; s|/|_|g")
    $3 $4 -fsanitize=fuzzer-no-link -c "$1" -o "$0/obj/$base.o"
  ' "$out" {} "$root" "$cxx" "$flags"
rm -f "$out/libdrusk_fuzz.a"
ar rcs "$out/libdrusk_fuzz.a" "$out"/obj/*.o

# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer "$root/tests/fuzz/fuzz_acis_read.cpp" "$out/libdrusk_fuzz.a" \
  $libs -o "$out/fuzz_acis_read"

# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer "$root/tests/fuzz/fuzz_acis_tree.cpp" "$out/libdrusk_fuzz.a" \
  $libs -o "$out/fuzz_acis_tree"

# Seeds, each a kind byte (0 save file, 1 assembly file, 2 property file)
# and the file's bytes.  The target's scratch folder holds "good.sat".
rm -rf "$out/seeds" "$out/seedwork"
mkdir -p "$out/seeds" "$out/seedwork"
# shellcheck disable=SC2086
$cxx $flags -fsanitize=fuzzer-no-link -DFUZZ_WRITE_SAVE_FILE "$root/tests/fuzz/fuzz_acis_read.cpp" \
  "$out/libdrusk_fuzz.a" $libs -o "$out/write_save_file"
(cd "$out/seedwork" && "$out/write_save_file" >/dev/null)
{ printf '\000'; cat "$out/seedwork/good.sat"; } >"$out/seeds/save"
printf '\001good.sat 1 1 0 0 0 1 0 0 0 1 0 0 0\ngood.sat 2 0 1 0 -1 0 0 0 0 1 3 0 0\n' \
  >"$out/seeds/assembly"
printf '\001in.asy 1 1 0 0 0 1 0 0 0 1 0 0 0\n' >"$out/seeds/self_assembly"
printf '\002part of the rig\nmaterial copper\n' >"$out/seeds/property"

# Tree seeds (the layout is in fuzz_acis_tree.cpp): a file count byte, then
# per file a record count and per record target, placement and id bytes.
bytes() {
  # shellcheck disable=SC2059 # the byte's octal escape is the format
  for b in "$@"; do printf "\\$(printf '%03o' "$b")"; done
}
# t00 places t01 and good.sat (file count 2: target 2), t01 good.sat.
bytes 1 2 1 0 7 2 2 1 1 2 1 5 >"$out/tree_seeds/small"
# Ten files in a chain, two more than the nesting bound.
{ bytes 9; for i in 1 2 3 4 5 6 7 8 9; do bytes 1 "$i" 0 0; done; bytes 1 10 0 0; } \
  >"$out/tree_seeds/deep"
# Eight files each placing the next twice: 256 parts, four times the bound.
{ bytes 7; for i in 1 2 3 4 5 6 7; do bytes 2 "$i" 0 0 "$i" 1 1; done; bytes 2 8 0 0 8 1 1; } \
  >"$out/tree_seeds/exploding"
# t00 and t01 place each other.
bytes 1 1 1 0 0 1 0 0 0 >"$out/tree_seeds/cycle"
# A record cut short by the appended text.
{ bytes 0 1 1 0 0 0; printf 'good.sat 3 1 0'; } >"$out/tree_seeds/cut"

# The targets change their working directory: corpus and seeds by full path.
cd "$out"
run() {
  target=$1
  shift
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "./$target" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@" \
    >"$out/$target.log" 2>&1 || {
    tail -n 60 "$out/$target.log"
    exit 1
  }
  tail -n 12 "$out/$target.log"
}
run fuzz_acis_read -max_total_time="$seconds" -max_len=16384 "$out/corpus" "$out/seeds"
run fuzz_acis_tree -max_total_time="$tree_seconds" -max_len=4096 "$out/tree_corpus" \
  "$out/tree_seeds"
