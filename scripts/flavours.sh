#!/bin/sh
# Builds every deliverable of cmake/flavours.cmake into
# build-flavours/<deliverable>/ and tests it: the tests of its traits
# (ctest -L traits; under wine in a Windows tree), its export table
# (scripts/check-exports.sh), for an ELF file its SONAME, the declarations of
# its exports (scripts/check-declarations.py) and a host linked against it,
# and per platform the i386 suite under i386, the host that loads
# tivlo_pdb_lnx32 after libtivlo, the Windows DLLs under wine, and the
# big-endian file test under qemu.
#   sh scripts/flavours.sh            all trees
#   sh scripts/flavours.sh sun mac    only these trees (names of cmake/flavours.cmake)
#   TIVLO_FLAVOUR_TREES="sun mac" sh scripts/flavours.sh    the same
# Trees sharing a toolchain and traits are configured once; the configures
# run side by side, the builds one after the other with all JOBS.
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT=${FLAVOURS_DIR:-build-flavours}
case $OUT in /*) ;; *) OUT=$ROOT/$OUT ;; esac
JOBS=${JOBS:-$(nproc)}
TREES=$OUT/trees
mkdir -p "$TREES"
TABLE=$TREES/table.txt
cmake -DTIVLO_FLAVOUR_QUERY=ON -P cmake/flavours.cmake > "$TABLE" 2>&1

WANT="$*"
[ -n "$WANT" ] || WANT=${TIVLO_FLAVOUR_TREES:-}
[ -n "$WANT" ] || WANT=$(awk '$1 == "tree" {print $2}' "$TABLE" | tr '\n' ' ')

export WINEDEBUG=-all
export WINEPREFIX="$TREES/wine"

log() { echo "flavours: $*"; }
# A failed check is reported and counted; the run goes on with the others
# and fails at the end.
FAILED=$TREES/failed.txt
: > "$FAILED"
fail() {
  echo "flavours: FAILED: $*" >&2
  echo "$*" >> "$FAILED"
}
# Can this host run i386 programs natively (and so 32-bit Windows programs
# under wine)?  i386 Linux programs run under qemu-i386 where it cannot.
native_i386() { /lib/ld-linux.so.2 --version > /dev/null 2>&1; }

# The test programs each tree builds beside its deliverables.
tree_targets() {
  case $1 in
    lnx32) echo all ;;
    pdb_lnx32) echo "tivlo_pdb_lnx32 pdb_lnx32_host fake_pact" ;;
    lnx64) echo "dll_host" ;;
    win64|win32) echo "dll_host test_p2d" ;;
  esac
  awk -v t="$1" '$1 == "deliverable" && $3 == t {print $4}' "$TABLE" | sort -u
}

configure_tree() {
  name=$1 toolchain=$2
  shift 2
  dir=$TREES/$name
  args="-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVLO_BENCH=OFF -DTIVLO_FLAVOUR_TREE=$name"
  [ "$toolchain" = host ] || args="$args -DCMAKE_TOOLCHAIN_FILE=$ROOT/cmake/toolchains/$toolchain.cmake"
  for t in "$@"; do args="$args -DTIVLO_$t"; done
  case $toolchain in
    mingw-*) args="$args -DTIVLO_GEOMETRY=OFF -DGTest_DIR=$ROOT/cmake/gtest-from-source" ;;
  esac
  [ "$name" = pdb_lnx32 ] && args="$args -DTIVLO_PDB_HOST_LIBTIVLO=$TREES/lnx32/libtivlo.so"
  if [ "$name" = be ]; then
    # The record engine and datasets alone, for the big-endian file test.
    cmake -S tests/bigendian -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/s390x.cmake" > "$dir.configure.log" 2>&1 &&
      cmake -S tests/bigendian -B "$dir-x86_64" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >> "$dir.configure.log" 2>&1
    return
  fi
  # shellcheck disable=SC2086
  cmake -S . -B "$dir" $args > "$dir.configure.log" 2>&1
}

START=$(date +%s)
# 1. Configure the trees side by side.
pids=""
for name in $WANT; do
  line=$(awk -v t="$name" '$1 == "tree" && $2 == t' "$TABLE")
  [ -n "$line" ] || { echo "flavours: no tree $name" >&2; exit 2; }
  mkdir -p "$TREES/$name"
  # shellcheck disable=SC2086
  (configure_tree $(echo "$line" | cut -d' ' -f2-)) &
  pids="$pids $!"
done
failed=0
for p in $pids; do wait "$p" || failed=1; done
if [ $failed -ne 0 ]; then
  for name in $WANT; do
    grep -q "Configuring done" "$TREES/$name.configure.log" 2>/dev/null ||
      { echo "flavours: configuring $name failed:" >&2; tail -20 "$TREES/$name.configure.log" >&2; }
  done
  exit 1
fi

# Wine's prefix is made once, before any Windows program runs.
case " $WANT " in
  *" win64 "*|*" win32 "*)
    [ -f "$WINEPREFIX/system.reg" ] || /usr/lib/wine/wine64 wineboot -i > "$TREES/wine.log" 2>&1 ;;
esac

# 2. Build the trees.  lnx32 comes first: tivlo_pdb_lnx32's host loads its
# libtivlo.
for name in lnx32 $(echo " $WANT " | sed 's/ lnx32 / /'); do
  case " $WANT " in *" $name "*) ;; *) continue ;; esac
  dir=$TREES/$name
  log "building $name"
  started=$(date +%s)
  if [ "$name" = be ]; then
    cmake --build "$dir" -j "$JOBS" > "$dir.build.log" 2>&1 &&
      cmake --build "$dir-x86_64" -j "$JOBS" >> "$dir.build.log" 2>&1 ||
      { tail -30 "$dir.build.log" >&2; exit 1; }
    continue
  fi
  targets=$(tree_targets "$name" | tr '\n' ' ')
  if [ "$name" = win32 ] && ! native_i386; then
    # Wine's 32-bit loader is an i386 program: without IA-32 support in the
    # kernel no 32-bit Windows program runs, and the test programs (whose
    # tests are listed by running them) are not built.
    targets=$(awk -v t="$name" '$1 == "deliverable" && $3 == t {print $4}' "$TABLE")
  elif cmake --build "$dir" --target help 2>/dev/null | grep -q '\.\.\. test_traits$'; then
    targets="$targets test_traits"
  fi
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$JOBS" --target $targets > "$dir.build.log" 2>&1 ||
    { tail -30 "$dir.build.log" >&2; exit 1; }
  log "built $name in $(($(date +%s) - started)) s"
done

# An ELF deliverable names itself: its SONAME is its file name, every name
# it exports is declared in include/ (or the folder its row names) as the
# library defines it, and a host linked against it starts with only the
# deliverable's folder on the library path (tivlo_pdb_lnx32 also needs
# libtivlo's, the library it takes the file library from) and binds to the
# deliverable's own file.  One that needs others beside it names them by
# their SONAMEs and finds them through its RUNPATH $ORIGIN.
check_elf() {
  d=$1 tree=$2 file=$3 headers=$4
  shift 4
  lib=$OUT/$d/$file
  soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
  if [ "$soname" = "$file" ]; then
    log "$d: SONAME $soname"
  else
    fail "$d: SONAME is ${soname:-missing}, not $file"
  fi
  python3 scripts/check-declarations.py "$lib" "$headers" || fail "$d: declarations"
  if [ $# -gt 0 ]; then
    runpath=$(readelf -d "$lib" | sed -n 's/.*Library runpath: \[\(.*\)\].*/\1/p')
    # shellcheck disable=SC2016
    [ "$runpath" = '$ORIGIN' ] || fail "$d: RUNPATH is ${runpath:-missing}, not \$ORIGIN"
    for need in "$@"; do
      nfile=$(awk -v n="$need" '$1 == "deliverable" && $2 == n {print $6}' "$TABLE")
      if readelf -d "$lib" | grep -q "(NEEDED).*\[$nfile\]"; then
        log "$d: needs $nfile beside it"
      else
        fail "$d: does not name $nfile among the libraries it needs"
      fi
    done
  fi
  case $tree in
    lnx32|pdb_lnx32) cc="gcc-12 -m32" run="sh $ROOT/cmake/toolchains/run-i386.sh" ;;
    *) cc=cc run="" ;;
  esac
  path=$OUT/$d
  if [ "$d" = tivlo_pdb_lnx32 ]; then
    [ -f "$OUT/libtivlo/libtivlo.so" ] || { log "$d: no linked host without libtivlo (build lnx32 too)"; return; }
    path=$path:$OUT/libtivlo
  fi
  # A C routine where it has one (the modeller layer's are all C++; a
  # mangled name is a C identifier all the same).
  symbol=$(nm -D --defined-only "$lib" | awk 'NF == 3 && $2 == "T" && $3 !~ /^_Z/ {print $3; exit}')
  [ -n "$symbol" ] || symbol=$(nm -D --defined-only "$lib" | awk 'NF == 3 && $2 == "T" {print $3; exit}')
  host=$TREES/linked_host_$d
  # The routines a deliverable takes from its host process (IDL's, for the
  # bridge) stay undefined until called, and the host calls none.
  # shellcheck disable=SC2086
  if ! $cc -DHOST_SYMBOL="$symbol" -o "$host" tests/flavours/linked_host.c -Wl,--no-as-needed \
      -L"$OUT/$d" -l:"$file" -Wl,--allow-shlib-undefined -ldl > "$host.log" 2>&1; then
    cat "$host.log" >&2
    fail "$d: the linked host does not build"
    return
  fi
  # shellcheck disable=SC2086
  if (cd "$TREES" && LD_LIBRARY_PATH=$path $run "$host" "$lib") > "$host.log" 2>&1; then
    log "$d: $(cat "$host.log")"
  else
    cat "$host.log" >&2
    fail "$d: a host linked against it does not start with only its folder on the path"
  fi
}

# 3. The deliverables: each file in its folder (with the files of the
# deliverables it needs beside it), of the right kind, with its export table.
awk '$1 == "deliverable"' "$TABLE" | while read -r _ d tree target built file headers needs; do
  case " $WANT " in *" $tree "*) ;; *) continue ;; esac
  mkdir -p "$OUT/$d"
  cp "$TREES/$tree/$built" "$OUT/$d/$file"
  for need in $needs; do
    # shellcheck disable=SC2046
    set -- $(awk -v n="$need" '$1 == "deliverable" && $2 == n {print $3, $5, $6}' "$TABLE")
    cp "$TREES/$1/$2" "$OUT/$d/$3"
  done
  kind=$(file -b "$OUT/$d/$file")
  case $tree in
    lnx32|pdb_lnx32) want="ELF 32-bit LSB shared object, Intel 80386" ;;
    win64) want="PE32+ executable (DLL)" ;;
    win32) want="PE32 executable (DLL)" ;;
    *) want="ELF 64-bit LSB shared object, x86-64" ;;
  esac
  case $kind in
    "$want"*) log "$d: $OUT/$d/$file ($want)" ;;
    *) fail "$d is a $kind, not a $want" ;;
  esac
  sh scripts/check-exports.sh "$OUT/$d/$file" "cmake/exports/$d.exports" || fail "$d: export table"
  # shellcheck disable=SC2086
  case $want in ELF*) check_elf "$d" "$tree" "$file" "$headers" $needs ;; esac
done

# 4. The tests of each tree.
for name in $WANT; do
  dir=$TREES/$name
  case $name in
    lnx32) labels="unit|traits|fortran" ;;
    be) labels="bigendian" ;;
    *) labels="traits|flavour" ;;
  esac
  log "testing $name (-L \"$labels\")"
  started=$(date +%s)
  if [ "$name" = be ]; then
    # The x86-64 file first; the s390x run compares with it and reads it.
    if (cd "$dir-x86_64" && ctest --output-on-failure -L "$labels") > "$dir.test.log" 2>&1 &&
      (cd "$dir" && ctest --output-on-failure -L "$labels") >> "$dir.test.log" 2>&1; then
      grep -E "tests passed" "$dir.test.log" | sed "s/^/flavours: $name: /"
    else
      cat "$dir.test.log" >&2
      fail "$name: tests"
    fi
    continue
  fi
  if [ "$name" = win32 ] && ! native_i386; then
    log "win32: not run: this kernel runs no i386 programs, so wine runs no 32-bit Windows program"
    continue
  fi
  if (cd "$dir" && ctest --output-on-failure --no-tests=ignore -j "$JOBS" -L "$labels") > "$dir.test.log" 2>&1; then
    grep -E "tests passed|No tests were found" "$dir.test.log" | sed "s/^/flavours: $name: /"
    log "tested $name in $(($(date +%s) - started)) s"
  else
    cat "$dir.test.log" >&2
    fail "$name: tests"
  fi
done

# 5. The Windows builds wrote the same VNF file as the Linux build.
for name in win64 win32; do
  case " $WANT " in *" $name "*) ;; *) continue ;; esac
  ref=$TREES/lnx64/dll_host.vnf
  [ -f "$ref" ] || { log "no Linux reference file for $name (build lnx64 too)"; continue; }
  [ -f "$TREES/$name/dll_host.vnf" ] || continue
  if cmp "$TREES/$name/dll_host.vnf" "$ref"; then
    log "$name: the VNF file is byte-identical to the Linux build's"
  else
    fail "$name: the VNF file differs from the Linux build's"
  fi
done
if [ -s "$FAILED" ]; then
  echo "flavours: $(wc -l < "$FAILED") checks failed ($(($(date +%s) - START)) s):" >&2
  sed 's/^/  /' "$FAILED" >&2
  exit 1
fi
log "all done in $(($(date +%s) - START)) s"
