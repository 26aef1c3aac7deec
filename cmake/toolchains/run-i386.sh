#!/bin/sh
# Runs an i386 program: natively where the kernel runs 32-bit programs, under
# qemu's user-mode emulator where it does not.
if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exec "$@"
fi
exec qemu-i386 "$@"
