# Shared by the MinGW-w64 toolchains: the POSIX-thread variants of the
# compilers (std::thread and std::mutex), a static run time, and wine to run
# the test programs.
set(CMAKE_C_COMPILER ${TIVLO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIVLO_MINGW_PREFIX}-g++-posix)
set(CMAKE_Fortran_COMPILER ${TIVLO_MINGW_PREFIX}-gfortran-posix)
set(CMAKE_RC_COMPILER ${TIVLO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TIVLO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A DLL without a .def file exports all its symbols: not those of the run
# time linked into it.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-wine.sh)
