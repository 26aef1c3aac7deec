#!/bin/sh
# Quick start: builds libtivlo and runs a GDL session that loads it with
# CALL_EXTERNAL (examples/quickstart.pro).
set -e
cd "$(dirname "$0")/.."
# The flavours' toolchains are not needed for the host build.
TIVLO_NO_FLAVOURS=1 sh scripts/install-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target tivlo
export TIVLO_LIB="$(pwd)/$BUILD/libtivlo.so"
export OMP_NUM_THREADS=1
cd examples
GDL_PATH="+$(pwd)" gdl -quiet -e quickstart 2>/dev/null
