#!/bin/sh
# Checks the names a built library exports against its table.
#   check-exports.sh <library> <table.exports>
# A table line is "< list" (every name of cmake/exports/<list>), "+ name" (a
# further name) or "- name" (a name that must not be exported, and is taken
# out of the lists).  The library must export exactly the names of its table.
# C++ names (_Z...) are compared demangled and without their argument lists
# ("vtable for ATTRIB_NAME", "ATTRIB_NAME::set_name", "set_name"), so one
# table serves 32- and 64-bit builds; those of the run-time library (its
# template copies, anything in std::, __gnu_cxx:: or __cxxabiv1::, with or
# without a return type in front) are not ours and are not compared.  ELF
# files are read with nm -D, DLLs with objdump -p.
set -e
lib=$1
table=$2
dir=$(dirname "$table")
tmp=${TMPDIR:-/tmp}/check-exports.$$
trap 'rm -f "$tmp".*' EXIT

: > "$tmp.want"
: > "$tmp.absent"
while read -r op name; do
  case $op in
    "<") grep -v '^#' "$dir/$name" | awk 'NF' >> "$tmp.want" ;;
    "+") echo "$name" >> "$tmp.want" ;;
    "-") echo "$name" >> "$tmp.absent" ;;
    "#"*|"") ;;
    *) echo "check-exports: bad line in $table: $op $name" >&2; exit 2 ;;
  esac
done < "$table"
sort -u "$tmp.absent" -o "$tmp.absent"
sort -u "$tmp.want" | comm -23 - "$tmp.absent" > "$tmp.expected"

case $(file -b "$lib") in
  PE32+*) objdump=x86_64-w64-mingw32-objdump ;;
  PE32*) objdump=i686-w64-mingw32-objdump ;;
  *) objdump="" ;;
esac
if [ -n "$objdump" ]; then
  # The name table of the export directory: "[ordinal] name" rows.
  $objdump -p "$lib" | awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^\t\[/ {print $NF; next} on {on = 0}' |
    sort -u > "$tmp.actual"
else
  nm -D --defined-only "$lib" | awk 'NF == 3 {print $3}' > "$tmp.all"
  grep -v '^_Z' "$tmp.all" > "$tmp.names" || true
  grep '^_Z' "$tmp.all" | c++filt | sed 's/(.*//' |
    grep -Ev '(^|[ <])(std|__gnu_cxx|__cxxabiv1)::' >> "$tmp.names" || true
  sort -u "$tmp.names" > "$tmp.actual"
fi

status=0
missing=$(comm -23 "$tmp.expected" "$tmp.actual")
extra=$(comm -13 "$tmp.expected" "$tmp.actual")
present=$(comm -12 "$tmp.absent" "$tmp.actual")
[ -z "$missing" ] || { echo "$lib: not exported:" $missing >&2; status=1; }
[ -z "$present" ] || { echo "$lib: exported but left out by its table:" $present >&2; status=1; }
[ -z "$extra" ] || [ -n "$present" ] || { echo "$lib: exported beyond its table:" $extra >&2; status=1; }
[ $status -ne 0 ] || echo "$lib: $(wc -l < "$tmp.actual") names as in $(basename "$table"), $(wc -l < "$tmp.absent") left out"
exit $status
