#!/bin/sh
# Side-by-side timing of the working tree against an older commit:
#
#   bench/compare.sh [-r ROUNDS] [-c CPU] [-f REGEX] [-q] REF
#
# prints, for every compared benchmark, the median time at REF, the median
# time in the working tree (uncommitted changes included) and their ratio.
#
# How it compares:
# - REF's files come from `git archive` (nothing is fetched) into
#   $COMPARE_DIR/ref-<commit>/src; its bench/ is then replaced by the working
#   tree's.  Both trees are configured alike (RelWithDebInfo, benchmarks on,
#   geometry module off) in builds of their own under $COMPARE_DIR, and each
#   builds the benchmark programs below: the same benchmark source, compiled
#   with the same flags, linked against that tree's own libraries.  The
#   programs use only the exported C API of include/, whose calls have kept
#   their signatures, so they build against older trees too; a program that
#   does not build for REF is reported and its rows are left out.
# - The programs run alternately, REF's and the tree's, round after round
#   (REF first in odd rounds, the tree first in even ones), pinned with
#   taskset to one CPU, so that both sides see the same machine over the
#   same stretch of time.  Each round gives one time per benchmark (several
#   where a benchmark repeats itself); the table shows the median of all of a
#   side's times and the spread (largest minus smallest over the median, the
#   larger of the two sides).
# - CPU time by default: on a shared machine it leaves out the time others'
#   processes take the CPU from us.  COMPARE_TIME=real takes wall time.
#
# Options (and their environment variables):
#   -r ROUNDS  rounds, default 5 (COMPARE_ROUNDS)
#   -c CPU     the CPU to run on, default the last one this shell may use
#              (COMPARE_CPU)
#   -f REGEX   only the rows whose "program/benchmark" matches the extended
#              regular expression, e.g. -f encoding or -f 'p2d.*/513'
#              (COMPARE_FILTER)
#   -q         quick: 2 rounds and a shorter minimum time per benchmark
# Further: COMPARE_DIR (default build-compare in the working tree; builds
# are kept there and reused), COMPARE_JOBS (build jobs, default 3).
#
# A benchmark run, not a test: nothing in CI runs it.
set -eu

usage() {
  sed -n '4p' "$0" | sed 's/^# *//' >&2
  exit 2
}

ROOT=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${COMPARE_ROUNDS:-5}
CPU=${COMPARE_CPU:-$(taskset -pc $$ | sed 's/.*[-,: ]//')}
FILTER=${COMPARE_FILTER:-}
WORK=${COMPARE_DIR:-$ROOT/build-compare}
JOBS=${COMPARE_JOBS:-3}
MIN_TIME=
while getopts r:c:f:q opt; do
  case $opt in
    r) ROUNDS=$OPTARG ;;
    c) CPU=$OPTARG ;;
    f) FILTER=$OPTARG ;;
    q) ROUNDS=2 MIN_TIME=--benchmark_min_time=0.1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage

# The compared programs and, for each, the benchmarks of it that are rows.
PROGRAMS="bench_vnf_encoding bench_vnf_directory bench_vnf_uf3 bench_p2d"
rows_of() {
  case $1 in
    bench_vnf_encoding) echo 'BM_vnu' ;;
    bench_vnf_directory) echo '^BM_Vnf(Create|Open|Search|Reopen)/100000/' ;;
    bench_vnf_uf3) echo '^BM_Uf3' ;;
    bench_p2d) echo '^BM_p2d(_loose)?/(257|513)/[02]$' ;;
  esac
}

say() {
  echo "compare: $*" >&2
}
die() {
  say "$*"
  exit 1
}

cd "$ROOT"
REF=$(git rev-parse --verify --quiet "$1^{commit}") || die "$1 is no commit of this repository"
REF_SHORT=$(git rev-parse --short "$REF")
TREE_AT=$(git rev-parse --short HEAD)
[ -z "$(git status --porcelain)" ] || TREE_AT="$TREE_AT + uncommitted changes"
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
REF_DIR=$WORK/ref-$REF
TREE_BUILD=$WORK/tree

# REF's sources, once per commit; the benchmark sources afresh every run.
if [ ! -f "$REF_DIR/extracted" ]; then
  say "extracting $REF_SHORT"
  rm -rf "$REF_DIR"
  mkdir -p "$REF_DIR/src"
  git archive "$REF" | tar -x -C "$REF_DIR/src"
  touch "$REF_DIR/extracted"
fi
rm -rf "$REF_DIR/src/bench"
cp -pR "$ROOT/bench" "$REF_DIR/src/bench"

# configure SOURCE BUILD LOG
configure() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVLO_BENCH=ON \
    -DTIVLO_GEOMETRY=OFF >"$3" 2>&1 || {
    tail -20 "$3" >&2
    die "configuring $1 failed (log: $3)"
  }
}
say "configuring and building $REF_SHORT and the working tree ($JOBS jobs)"
configure "$REF_DIR/src" "$REF_DIR/build" "$WORK/ref-$REF_SHORT-configure.log"
configure "$ROOT" "$TREE_BUILD" "$WORK/tree-configure.log"

# Programs built on both sides.
BUILT=
for p in $PROGRAMS; do
  if ! cmake --build "$TREE_BUILD" -j "$JOBS" --target "$p" >"$WORK/tree-$p.log" 2>&1; then
    say "$p does not build in the working tree (log: $WORK/tree-$p.log); its rows are left out"
  elif ! cmake --build "$REF_DIR/build" -j "$JOBS" --target "$p" \
    >"$WORK/ref-$REF_SHORT-$p.log" 2>&1; then
    say "$p does not build at $REF_SHORT (log: $WORK/ref-$REF_SHORT-$p.log); its rows are left out"
  else
    BUILT="$BUILT $p"
  fi
done
[ -n "$BUILT" ] || die "no benchmark program builds on both sides"

# filter_of PROGRAM: the benchmark filter of its rows (and of -f), or
# nothing when no row is left.
filter_of() {
  "$TREE_BUILD/bench/$1" --benchmark_list_tests --benchmark_filter="$(rows_of "$1")" |
    grep '^BM_' | while read -r name; do
    if [ -z "$FILTER" ] || echo "$1/$name" | grep -Eq -- "$FILTER"; then
      printf '%s\n' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g'
    fi
  done | paste -sd '|' | sed 's/^./^(&/; s/.$/&)$/'
}

RUNS=$WORK/runs/$(date +%Y%m%d-%H%M%S)
mkdir -p "$RUNS/ref" "$RUNS/tree" "$RUNS/scratch"
SELECTED=
for p in $BUILT; do
  f=$(filter_of "$p")
  if [ -n "$f" ]; then
    SELECTED="$SELECTED $p"
    echo "$f" >"$RUNS/$p.filter"
  fi
done
[ -n "$SELECTED" ] || die "no row matches $FILTER"

# run SIDE PROGRAM ROUND
run() {
  if [ "$1" = ref ]; then exe=$REF_DIR/build/bench/$2; else exe=$TREE_BUILD/bench/$2; fi
  # shellcheck disable=SC2086
  (cd "$RUNS/scratch" && TMPDIR=$RUNS/scratch taskset -c "$CPU" "$exe" \
    --benchmark_filter="$(cat "$RUNS/$2.filter")" $MIN_TIME \
    --benchmark_out="$RUNS/$1/$2-$3.json" --benchmark_out_format=json \
    >"$RUNS/$1/$2-$3.log" 2>&1) || say "$2 failed at $1 in round $3 (log: $RUNS/$1/$2-$3.log)"
}

say "$ROUNDS rounds on CPU $CPU of$SELECTED"
r=1
while [ "$r" -le "$ROUNDS" ]; do
  say "round $r"
  for p in $SELECTED; do
    if [ $((r % 2)) -eq 1 ]; then
      run ref "$p" "$r"
      run tree "$p" "$r"
    else
      run tree "$p" "$r"
      run ref "$p" "$r"
    fi
  done
  r=$((r + 1))
done
rm -rf "$RUNS/scratch"

echo "$REF_SHORT against the working tree ($TREE_AT), $ROUNDS rounds on CPU $CPU," \
  "${COMPARE_TIME:-cpu} time"
# shellcheck disable=SC2086
python3 "$ROOT/bench/compare_table.py" --time "${COMPARE_TIME:-cpu}" --ref "$REF_SHORT" \
  "$RUNS" $SELECTED
