#!/bin/sh
# Installs the build and test dependencies on Debian 12, once: packages that
# are already present are not asked for again.
#
# python3 and gdb run the check that every export is declared as the library
# defines it (scripts/check-declarations.py reads the debug information).
# Besides the host build's packages it installs the toolchains of the
# flavours (scripts/flavours.sh): the versioned i386 multilib compilers (the
# unversioned gcc-multilib metapackages conflict with the cross compilers),
# GoogleTest and Open CASCADE for i386, the MinGW-w64 compilers and wine for
# the Windows builds, and an s390x cross compiler with qemu for the
# big-endian check.  libhdf5-dev:i386 and gnudatalanguage:i386 are never
# asked for: they would remove the amd64 packages.
set -e
PACKAGES="cmake g++ gfortran make libgtest-dev libgmock-dev libbenchmark-dev \
  gnudatalanguage libhdf5-dev liblapack-dev clang libclang-rt-14-dev \
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev \
  libocct-visualization-dev libtbb-dev python3 gdb"
FLAVOUR_PACKAGES="g++-12-multilib gfortran-12-multilib \
  linux-libc-dev:i386 libgtest-dev:i386 libgmock-dev:i386 \
  libocct-foundation-dev:i386 libocct-modeling-data-dev:i386 libocct-modeling-algorithms-dev:i386 libtbb-dev:i386 \
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 gfortran-mingw-w64-x86-64 gfortran-mingw-w64-i686 \
  wine wine64 wine32:i386 \
  g++-s390x-linux-gnu qemu-user"
[ "${TIVLO_NO_FLAVOURS:-0}" = 1 ] && FLAVOUR_PACKAGES=""

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

i386_known=1
if [ -n "$FLAVOUR_PACKAGES" ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  i386_known=0
fi

missing=""
for p in $PACKAGES $FLAVOUR_PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ] || [ "$i386_known" = 0 ]; then
  $SUDO apt-get update -q
fi
if [ -n "$missing" ]; then
  # Refuse a set of packages that would take an installed one away (an i386
  # library whose amd64 twin cannot stay beside it).
  removed=$(apt-get -s install -y --no-install-recommends $missing | sed -n 's/^Remv \([^ ]*\).*/\1/p')
  if [ -n "$removed" ]; then
    echo "install-deps: installing$missing would remove:" $removed >&2
    exit 1
  fi
  echo "Installing:$missing"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
