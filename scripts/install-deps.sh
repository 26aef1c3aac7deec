#!/bin/sh
# Installs the build and test dependencies on Debian 12, once: packages that
# are already present are not asked for again.
set -e
PACKAGES="cmake g++ gfortran make libgtest-dev libgmock-dev libbenchmark-dev \
  gnudatalanguage libhdf5-dev liblapack-dev clang libclang-rt-14-dev \
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev \
  libocct-visualization-dev libtbb-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
