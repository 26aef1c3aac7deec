# Windows i686 (PE32) with MinGW-w64; see mingw-x86_64.cmake.  SSE2
# arithmetic, as in the Linux i386 build: x87 rounds intermediate results to
# 80 bits and changes the last bit of some encoded values, so the file a
# Windows program writes would differ from the other builds' files.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)
set(TIVLO_MINGW_PREFIX i686-w64-mingw32)
set(TIVLO_ARCH_FLAGS "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "${TIVLO_ARCH_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TIVLO_ARCH_FLAGS}")
set(CMAKE_Fortran_FLAGS_INIT "${TIVLO_ARCH_FLAGS}")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
