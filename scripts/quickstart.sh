#!/bin/sh
# Quick start: builds libtivlo and runs a GDL session that loads it with
# CALL_EXTERNAL (examples/quickstart.pro).  Every line GDL prints is shown,
# except its two start-up warnings about GTK and wxWidgets on a machine
# without a display.  GDL exits 0 even after an error, so the procedure ends
# the session itself with status 0 when it reaches its end; a procedure that
# stops on an error falls through to "exit, status=3".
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
export GDL_PATH="+$(pwd)"
export GDL_STARTUP=
err=$(mktemp "${TMPDIR:-/tmp}/quickstart.XXXXXX")
trap 'rm -f "$err"' EXIT
set +e
printf 'quickstart\nexit, status=3\n' | gdl -quiet 2>"$err"
rc=$?
set -e
# The GTK warning may share a line with GDL's "Compiled module" notice: cut
# out only the warning's own text.
sed -e 's/[0-9:]*: Error: Unable to initialize GTK+, is DISPLAY set properly?//' \
    -e '/^WARNING: wxWidgets not initializing, widget-related commands will not be available\.$/d' \
    -e '/^$/d' "$err" >&2
if [ $rc -ne 0 ]; then
  echo "quick start failed: GDL ended with status $rc" >&2
  exit $rc
fi
