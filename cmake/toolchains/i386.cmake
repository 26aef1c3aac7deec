# Linux i386 on an x86-64 Debian host: the multilib compilers with SSE2
# arithmetic (x87 rounds intermediate results to 80 bits and changes the last
# bit of some results), and the i386 packages of GoogleTest and Open CASCADE.
# The programs run natively, so this is not a cross build.
set(CMAKE_C_COMPILER gcc-12)
set(CMAKE_CXX_COMPILER g++-12)
set(CMAKE_Fortran_COMPILER gfortran-12)
set(TIVLO_ARCH_FLAGS "-m32 -msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${TIVLO_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TIVLO_ARCH_FLAGS}")
set(CMAKE_Fortran_FLAGS_INIT "${TIVLO_ARCH_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_SYSTEM_PREFIX_PATH /usr/lib/i386-linux-gnu /usr)
set(CMAKE_IGNORE_PREFIX_PATH /usr/lib/x86_64-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu/cmake/GTest /usr/lib/x86_64-linux-gnu/cmake/opencascade
  /usr/lib/x86_64-linux-gnu/cmake/benchmark)
# Test programs run through run-i386.sh (natively, or under qemu-i386 where
# the kernel has no 32-bit support).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-i386.sh)
