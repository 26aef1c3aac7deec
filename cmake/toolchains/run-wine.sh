#!/bin/sh
# Runs a Windows program under wine: 64-bit programs with wine64; 32-bit ones
# with wine's i386 loader, natively where the kernel runs 32-bit programs and
# under qemu-i386 where it does not.
case $(file -b "$1") in
  PE32+*) exec /usr/lib/wine/wine64 "$@" ;;
esac
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exec /usr/lib/wine/wine "$@"
fi
WINELOADERNOEXEC=1 exec qemu-i386 /usr/lib/wine/wine "$@"
