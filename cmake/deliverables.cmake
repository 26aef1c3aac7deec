# Targets that only some flavour trees build (cmake/flavours.cmake names the
# trees): the i386 library that takes the file library from libtivlo, the
# Windows DLLs with their export lists, and the programs that test them.
# Included by the top-level CMakeLists.txt after the libraries' own targets.

set(TIVLO_FLAVOUR_TREE "" CACHE STRING "The flavour tree this build is (cmake/flavours.cmake); empty for the host build")

# The entry points of subsystems 2 to 4, from their one table.
file(STRINGS ${CMAKE_SOURCE_DIR}/srclib/vnf/entry_points.def TIVLO_ENTRY_LINES REGEX "^ENTRY\\(")
set(TIVLO_ENTRY_POINTS "")
foreach(line ${TIVLO_ENTRY_LINES})
  string(REGEX REPLACE "^ENTRY\\(([a-z0-9_]+),.*" "\\1" id "${line}")
  list(APPEND TIVLO_ENTRY_POINTS ${id})
endforeach()

# The start and end calls take no arguments and check no count, so the table
# has no row for them; they are entry points all the same, and an IDL session
# begins with vnf_init (which switches the file library's error lines on).
set(TIVLO_WINDOWS_ENTRY_POINTS vnf_init vnf_end ${TIVLO_ENTRY_POINTS})

# Writes the export list of a Windows DLL and the names a test host looks up.
#   form lower: name = name_             (win_tivlo)
#   form upper: NAME = name_ and NAME@8 = its stdcall entry   (tivlo)
function(tivlo_windows_exports out_def out_names form)
  cmake_parse_arguments(ARG "" "" "LEAVE_OUT" ${ARGN})
  set(def "EXPORTS\n")
  set(names "")
  set(thunks "")
  foreach(id ${TIVLO_WINDOWS_ENTRY_POINTS})
    if(id MATCHES "^pdb_" OR id IN_LIST ARG_LEAVE_OUT)
      continue()
    endif()
    if(form STREQUAL "lower")
      string(APPEND def "  ${id} = ${id}_\n")
      string(APPEND names "${id}\n")
    else()
      string(TOUPPER ${id} up)
      string(APPEND def "  ${up} = ${id}_\n  ${up}@8 = tivlo_stdcall_${id}@8\n")
      string(APPEND names "${up}\n${up}@8\n")
    endif()
  endforeach()
  file(WRITE ${out_def} "${def}")
  file(WRITE ${out_names} "${names}")
endfunction()

# Sources compiled outside the layer targets name their headers from the
# repository folder and include/.
set(TIVLO_INCLUDES ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})

# The deliverables of this tree (cmake/flavours.cmake); the host build has
# those of the Linux trees.  A deliverable that repeats another library is
# linked again from that library's objects and libraries under its own file
# name: the linker gives a library its file name as its SONAME, and a host
# linked against it records that name and looks for nothing else.
include(${CMAKE_SOURCE_DIR}/cmake/flavours.cmake)
set(TIVLO_TREE_DELIVERABLES "")
foreach(row ${TIVLO_DELIVERABLES})
  string(REPLACE "|" ";" f "${row}")
  list(GET f 1 tree)
  list(GET f 2 target)
  list(GET f 3 built)
  list(GET f 4 file)
  list(GET f 5 repeats)
  if(TIVLO_FLAVOUR_TREE STREQUAL "")
    if(NOT tree MATCHES "^lnx(32|64)$" OR NOT TARGET ${target})
      continue()
    endif()
  elseif(NOT tree STREQUAL TIVLO_FLAVOUR_TREE)
    continue()
  endif()
  if(NOT repeats STREQUAL "-")
    if(NOT TARGET ${repeats})
      continue()
    endif()
    get_target_property(libs ${repeats} LINK_LIBRARIES)
    add_library(${target} SHARED $<TARGET_OBJECTS:${repeats}>)
    target_link_libraries(${target} PRIVATE ${libs})
    add_dependencies(${target} ${repeats})
    string(REGEX REPLACE "\\.so$" "" base ${file})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base})
    # Built where the table says, and finding the libraries it needs as the
    # library it repeats finds them (a module finds libacis_layer beside it).
    get_filename_component(built_dir "${built}" DIRECTORY)
    if(built_dir)
      set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${built_dir})
    endif()
    foreach(property BUILD_WITH_INSTALL_RPATH INSTALL_RPATH)
      get_target_property(value ${repeats} ${property})
      if(value)
        set_target_properties(${target} PROPERTIES ${property} "${value}")
      endif()
    endforeach()
  endif()
  if(file MATCHES "\\.so$")
    list(APPEND TIVLO_TREE_DELIVERABLES ${target})
    set(TIVLO_DECLARED_IN_${target} include)
    list(LENGTH f n)
    if(n GREATER 7)
      list(GET f 7 TIVLO_DECLARED_IN_${target})
    endif()
  endif()
endforeach()

if(TIVLO_FLAVOUR_TREE STREQUAL "pdb_lnx32")
  # tivlo_pdb_lnx32: the IDL layer with the PDB access, the physics and image
  # routines, the solver's entry point and the command-loop copy.  The file
  # library and the solver are libtivlo's: the library names libtivlo.so, so
  # loaded after it, it binds to the one already in the process.
  #
  # It is made of the objects of libtivlo's layers above the file library
  # and the solver, each compiled with its own include roots, so an include
  # that points up or across fails here as in the host build.  The IDL layer
  # comes without its error display: libtivlo installs its own when it
  # loads.  The platform layers are linked as libraries, for the routines
  # the objects call.
  set(PDB_LNX32_BELOW tivlo_vnf tivlo_nserver tivlo_p2d platform_fio platform_idl)
  set(PDB_LNX32_LAYERS ${TIVLO_ARCHIVES})
  list(REMOVE_ITEM PDB_LNX32_LAYERS ${PDB_LNX32_BELOW})
  set(PDB_LNX32_OBJECTS "")
  foreach(layer ${PDB_LNX32_LAYERS})
    list(APPEND PDB_LNX32_OBJECTS
      "$<FILTER:$<TARGET_OBJECTS:${layer}>,EXCLUDE,/error_display\\.cpp\\.o(bj)?$>")
  endforeach()
  # The file library's state blocks are the ones of that libtivlo
  # (srclib/vnf/state_client.cpp, which sees only the file library's public
  # headers), read by the file library's own state queries.
  add_library(pdb_lnx32_state_client OBJECT ${CMAKE_SOURCE_DIR}/srclib/vnf/state_client.cpp)
  target_link_libraries(pdb_lnx32_state_client PRIVATE tivlo_vnf)
  target_compile_definitions(pdb_lnx32_state_client PRIVATE TIVLO_STATE_FROM_LIBTIVLO)
  # The units of the files are that libtivlo's too, so the name query does
  # not ask this library's own.
  add_library(pdb_lnx32_state_queries OBJECT ${CMAKE_SOURCE_DIR}/lib/vnf/state_queries.cpp)
  target_link_libraries(pdb_lnx32_state_queries PRIVATE tivlo_vnf_internal platform_fio)
  target_compile_definitions(pdb_lnx32_state_queries PRIVATE TIVLO_STATE_FROM_LIBTIVLO)
  add_library(tivlo_pdb_lnx32 SHARED ${PDB_LNX32_OBJECTS}
    $<TARGET_OBJECTS:pdb_lnx32_state_client> $<TARGET_OBJECTS:pdb_lnx32_state_queries>)
  target_link_libraries(tivlo_pdb_lnx32 PRIVATE platform_fio platform_idl tivlo ${CMAKE_DL_LIBS}
    -Wl,-Bsymbolic-functions -Wl,--no-undefined)
  set_target_properties(tivlo_pdb_lnx32 PROPERTIES PREFIX "" SKIP_BUILD_RPATH ON)

  # The layering test of the host build, for every layer the library is made
  # of: a source compiled with the layer's include roots does not find the
  # file library's internal state header.  The IDL layer finds the file
  # library's public header.
  foreach(way idl_right ${PDB_LNX32_LAYERS})
    if(way STREQUAL "idl_right")
      set(src ${CMAKE_SOURCE_DIR}/tests/layering/idl_layer_right_way.cpp)
      set(layer tivlo_vnf_idl)
    else()
      set(src ${CMAKE_SOURCE_DIR}/tests/layering/file_library_internal.cpp)
      set(layer ${way})
    endif()
    add_library(pdb_lnx32_include_${way} OBJECT EXCLUDE_FROM_ALL ${src})
    target_include_directories(pdb_lnx32_include_${way} PRIVATE
      $<TARGET_PROPERTY:${layer},INCLUDE_DIRECTORIES>)
    target_compile_definitions(pdb_lnx32_include_${way} PRIVATE
      $<TARGET_PROPERTY:${layer},COMPILE_DEFINITIONS>)
    if(way STREQUAL "idl_right")
      set(test Layering.IdlLayerFindsTheFileLibraryHeaders)
    else()
      set(test Layering.FileLibraryStateIsHiddenFrom_${layer})
    endif()
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target pdb_lnx32_include_${way})
    set_tests_properties(${test} PROPERTIES LABELS flavour RESOURCE_LOCK build_tree)
    if(NOT way STREQUAL "idl_right")
      set_tests_properties(${test} PROPERTIES
        PASS_REGULAR_EXPRESSION "lib/vnf/state.h'?(: No such file| file not found)")
    endif()
  endforeach()

  # An i386 host: loads libtivlo, then tivlo_pdb_lnx32, and calls a PDB entry
  # point and the solver through both.
  add_executable(pdb_lnx32_host ${CMAKE_SOURCE_DIR}/tests/flavours/pdb_lnx32_host.cpp)
  target_include_directories(pdb_lnx32_host PRIVATE ${CMAKE_SOURCE_DIR}/tests/p2d ${TIVLO_INCLUDES})
  target_link_libraries(pdb_lnx32_host PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(pdb_lnx32_host fake_pact tivlo_pdb_lnx32)
  set(TIVLO_PDB_HOST_LIBTIVLO "" CACHE FILEPATH "The i386 libtivlo.so the host loads first")
  add_test(NAME pdb_lnx32_host COMMAND pdb_lnx32_host ${TIVLO_PDB_HOST_LIBTIVLO}
    $<TARGET_FILE:tivlo_pdb_lnx32> $<TARGET_FILE:fake_pact>)
  set_tests_properties(pdb_lnx32_host PROPERTIES LABELS flavour)
endif()

if(WIN32)
  # The Windows DLLs: the file library, the IDL layer without PDB access, the
  # solver and the physics and image routines, exporting only the entry
  # points under the names the IDL of their platform looks for.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(dll win_tivlo)
    set(output win_tivlo)
    tivlo_windows_exports(${CMAKE_BINARY_DIR}/win_tivlo.def ${CMAKE_BINARY_DIR}/win_tivlo.names lower
      LEAVE_OUT vnf_slwng3)
    set(extra_sources "")
  else()
    set(dll tivlo_win32)
    set(output tivlo)
    tivlo_windows_exports(${CMAKE_BINARY_DIR}/tivlo.def ${CMAKE_BINARY_DIR}/tivlo.names upper
      LEAVE_OUT vnf_slwng3 vnf_slcopy)
    # The stdcall form of each entry point, for callers of that convention.
    set(thunks "// Generated from srclib/vnf/entry_points.def by cmake/deliverables.cmake.\n")
    foreach(id ${TIVLO_WINDOWS_ENTRY_POINTS})
      if(NOT id MATCHES "^pdb_" AND NOT id STREQUAL "vnf_slwng3" AND NOT id STREQUAL "vnf_slcopy")
        string(APPEND thunks "extern \"C\" void ${id}_(int argc, void** argv);\n"
          "extern \"C\" void __stdcall tivlo_stdcall_${id}(int argc, void** argv) { ${id}_(argc, argv); }\n")
      endif()
    endforeach()
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/stdcall_entries.cpp CONTENT "${thunks}")
    set(extra_sources ${CMAKE_BINARY_DIR}/stdcall_entries.cpp)
  endif()
  add_library(${dll} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp ${extra_sources}
    ${CMAKE_BINARY_DIR}/${output}.def)
  target_link_libraries(${dll} PRIVATE -Wl,--whole-archive ${TIVLO_LNX64_ARCHIVES}
    -Wl,--no-whole-archive psapi)
  set_target_properties(${dll} PROPERTIES PREFIX "" OUTPUT_NAME ${output})

  # The test host: loads the DLL, finds every entry point under its exported
  # names and writes and reads a VNF file through them.
  add_executable(dll_host ${CMAKE_SOURCE_DIR}/tests/flavours/dll_host.c)
  add_dependencies(dll_host ${dll})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(form lower)
  else()
    set(form upper)
  endif()
  # Z: is the whole Unix file system in wine.
  add_test(NAME dll_host COMMAND dll_host Z:$<TARGET_FILE:${dll}> ${form} Z:${CMAKE_BINARY_DIR}/${output}.names
    dll_host.vnf WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(dll_host PROPERTIES LABELS flavour)
elseif(TIVLO_FLAVOUR_TREE STREQUAL "lnx64")
  # The same host program on Linux makes the reference file of the Windows
  # runs.
  add_executable(dll_host ${CMAKE_SOURCE_DIR}/tests/flavours/dll_host.c)
  target_link_libraries(dll_host PRIVATE ${CMAKE_DL_LIBS} m)
  # Its IDL_Message is found by name in the process, as IDL's is.
  set_target_properties(dll_host PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(dll_host tivlo_lnx64)
  add_test(NAME dll_host COMMAND dll_host $<TARGET_FILE:tivlo_lnx64> under - dll_host.vnf
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(dll_host PROPERTIES LABELS flavour)
endif()

# Every name a library of this build exports is declared in include/ (the
# modeller layer's in platform/acis/, the table's folder) as the library
# defines it (scripts/check-declarations.py reads the library's
# dynamic symbols and its debug information); scripts/flavours.sh holds each
# ELF deliverable of every tree to the same.
if(TIVLO_FLAVOUR_TREE STREQUAL "")
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  foreach(target ${TIVLO_TREE_DELIVERABLES})
    add_test(NAME Declarations.${target}
      COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check-declarations.py
        $<TARGET_FILE:${target}> ${CMAKE_SOURCE_DIR}/${TIVLO_DECLARED_IN_${target}})
    set_tests_properties(Declarations.${target} PROPERTIES LABELS unit)
  endforeach()

  # The check itself, on a small library: headers that declare it as it is
  # pass; headers with a hidden length left out, an undeclared routine, a
  # member of another parameter count and an undeclared class fail, each
  # named.
  add_library(declarations_fixture SHARED ${CMAKE_SOURCE_DIR}/tests/declarations/fixture.cpp)
  target_compile_options(declarations_fixture PRIVATE -g)
  foreach(headers sound faulty)
    add_test(NAME Declarations.Check_${headers}_headers
      COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check-declarations.py
        $<TARGET_FILE:declarations_fixture> ${CMAKE_SOURCE_DIR}/tests/declarations/${headers})
    set_tests_properties(Declarations.Check_${headers}_headers PROPERTIES LABELS unit)
  endforeach()
  set_tests_properties(Declarations.Check_faulty_headers PROPERTIES PASS_REGULAR_EXPRESSION
    "rename\\(char const\\*, int\\): 2 parameters in the library, declared with \\[1\\].*vtable for fixture::Entity: class not declared.*fixture_entry_: not declared.*fixture_name_: 3 parameters in the library, declared with \\[2\\]")
endif()
