# GoogleTest for a cross build that has no GoogleTest package of its target:
# Debian's googletest sources (/usr/src/googletest) compiled with the tree's
# own toolchain, under the names of the GTest package.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock gmock_main)
    # The sources are not ours: no warnings flags of this project on them.
    set_property(TARGET ${t} PROPERTY COMPILE_OPTIONS "")
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endif()
set(GTest_FOUND TRUE)
