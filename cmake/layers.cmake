# Include roots per layer.  Headers are named from the repository folder
# ("lib/vnf/state.h", "srclib/vnf/idl_frame.h", "platform/fio/format.h",
# "srclib/frame/entry_frame.h" of the entry frame all three libraries share),
# and include/'s public headers by their bare names ("vnf_record.h").  A
# layer's include directories are not the repository folder itself but
# roots in the build tree that hold links to just the headers the layer may
# name, so a header of a layer above, or another layer's internal header,
# is not found and the include fails the build.
#
# tivlo_include_root(<root> <header>...) makes the root
# ${TIVLO_INCLUDE_ROOTS}/<root> holding a symbolic link to each header at its
# repository path (include/ headers at their bare name).  Each layer has two
# roots: <layer> for what the layers above may use, and <layer>_internal for
# its own headers (which its tests may use too, through <layer>_internal).
set(TIVLO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

function(tivlo_include_root root)
  set(dir ${TIVLO_INCLUDE_ROOTS}/${root})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(header ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
    string(REGEX REPLACE "^include/" "" rel ${rel})
    get_filename_component(parent ${dir}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${header} ${dir}/${rel} SYMBOLIC)
  endforeach()
endfunction()

# tivlo_layer(<name> [SOURCES <file>...] [EXPORTS <header>...]
#             [INTERNAL <header>...] [USES <target>...] [PUBLIC_USES <target>...])
# A static archive (an interface target when there are no sources) whose
# include directories are its own two roots and the exported roots of the
# targets it uses.  USES are the layers below that its sources call;
# PUBLIC_USES those whose headers its exported headers include, so its users
# need them too.  <name>_internal adds the internal root for the layer's
# tests.
function(tivlo_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;EXPORTS;INTERNAL;USES;PUBLIC_USES" ${ARGN})
  tivlo_include_root(${name} ${L_EXPORTS})
  tivlo_include_root(${name}_internal ${L_INTERNAL})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${TIVLO_INCLUDE_ROOTS}/${name}
      PRIVATE ${TIVLO_INCLUDE_ROOTS}/${name}_internal)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_USES} PRIVATE ${L_USES})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${TIVLO_INCLUDE_ROOTS}/${name})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_USES} ${L_USES})
  endif()
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${TIVLO_INCLUDE_ROOTS}/${name}_internal)
  target_link_libraries(${name}_internal INTERFACE ${name})
endfunction()
