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
export GDL_PATH="+$dir"
export GDL_STARTUP=
# The procedure ends the session itself with its own status.  A procedure
# that does not compile, or stops on an error, falls through to the next
# command, which ends the session with status 3.
printf '%s\nexit, status=3\n' "$name" | "$gdl_exe" -quiet > gdl_$name.stdout 2> gdl_$name.stderr
rc=$?
cat gdl_$name.stdout
grep -v -i -e 'gtk' -e 'wx' -e 'Compiled module' gdl_$name.stderr >&2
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
  ' gdl_$name.stdout || exit 1
fi
exit 0
