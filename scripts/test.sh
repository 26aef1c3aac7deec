#!/bin/sh
# Builds everything (libraries, tests, benchmarks, examples) and runs every
# test: unit tests, the Fortran hosts and the GDL sessions; then builds and
# tests every deliverable of every flavour (scripts/flavours.sh), or of the
# flavour trees named in TIVLO_FLAVOUR_TREES.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$JOBS"
(cd "$BUILD" && ctest --output-on-failure -j "$JOBS")
# shellcheck disable=SC2086
JOBS=$JOBS sh scripts/flavours.sh ${TIVLO_FLAVOUR_TREES:-}
