#!/bin/sh
# Builds the geometry module's file-reading fuzz target with clang from the
# module's and its modeller layer's sources (linked with Open CASCADE),
# writes seeds (a save file, an assembly file placing it, a part property
# file) and fuzzes for the given number of seconds (default 60).  Any crash,
# hang, leak or sanitizer report makes the script fail.
#
#   tests/fuzz/run_fuzz_acis.sh [seconds]
#
# FUZZ_BUILD_DIR (default build-fuzz-acis) holds the objects and the corpus;
# FUZZ_CXX (default clang++) names the compiler.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-fuzz-acis}
cxx=${FUZZ_CXX:-clang++}
jobs=${JOBS:-$(nproc)}
occt_include=${OCCT_INCLUDE:-/usr/include/opencascade}

mkdir -p "$out/obj" "$out/corpus" "$out/seeds"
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

# The target changes its working directory: corpus and seeds by full path.
cd "$out"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ./fuzz_acis_read -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$out/corpus" "$out/seeds" >"$out/fuzz.log" 2>&1 || {
  tail -n 60 "$out/fuzz.log"
  exit 1
}
tail -n 12 "$out/fuzz.log"
