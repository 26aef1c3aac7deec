#!/bin/sh
# Runs one GDL procedure file as a test.  GDL exits 0 even after an error, so
# each procedure ends with "exit, status=" and its status decides the result.
# GDL's GTK/wx start-up chatter on standard error is dropped.
gdl_exe="$1"
pro="$2"
dir=$(dirname "$pro")
name=$(basename "$pro" .pro)
export GDL_PATH="+$dir"
export GDL_STARTUP=
"$gdl_exe" -quiet -e "$name" 2> gdl_$name.stderr
rc=$?
grep -v -i -e 'gtk' -e 'wx' gdl_$name.stderr >&2
exit $rc
