#!/bin/sh
# Runs one GDL procedure file as a test.  GDL exits 0 even after an error, so
# each procedure ends with "exit, status=" and its status decides the result.
# When <name>.expected exists beside the procedure, every line of it must
# appear, in order, among the lines the session printed (messages that the
# libraries send to IDL's message service reach GDL's standard output).
# GDL's GTK/wx start-up chatter on standard error is dropped.
gdl_exe="$1"
pro="$2"
dir=$(dirname "$pro")
name=$(basename "$pro" .pro)
# Each run keeps its transcript in a directory of its own, so that runs in
# parallel (also of the same procedure) do not meet.
out=$(mktemp -d "${TMPDIR:-/tmp}/gdl_$name.XXXXXX")
trap 'rm -rf "$out"' EXIT
export GDL_PATH="+$dir"
export GDL_STARTUP=
# The procedure ends the session itself with its own status.  A procedure
# that does not compile, or stops on an error, falls through to the next
# command, which ends the session with status 3.
printf '%s\nexit, status=3\n' "$name" | "$gdl_exe" -quiet > "$out/stdout" 2> "$out/stderr"
rc=$?
cat "$out/stdout"
grep -v -i -e 'gtk' -e 'wx' -e 'Compiled module' "$out/stderr" >&2
if [ $rc -ne 0 ]; then
  echo "GDL procedure $name failed with status $rc" >&2
  exit $rc
fi
if [ -f "$dir/$name.expected" ]; then
  # Ordered containment: each expected line after the previous match.
  awk -v expfile="$dir/$name.expected" '
    BEGIN { n = 0; while ((getline line < expfile) > 0) want[n++] = line; i = 0 }
    { if (i < n && $0 == want[i]) i++ }
    END { if (i < n) { print "missing expected line: [" want[i] "]" > "/dev/stderr"; exit 1 } }
  ' "$out/stdout" || exit 1
fi
exit 0
