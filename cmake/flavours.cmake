# The flavours: every deliverable, the build tree it comes from, and the
# trait values of that tree.  One set of sources; a tree differs from the
# host build only in its toolchain and its traits (cmake/traits.cmake), and
# the deliverables that agree on both share one tree.
#
# scripts/flavours.sh reads this table with
#   cmake -DTIVLO_FLAVOUR_QUERY=ON -P cmake/flavours.cmake
# and configures each tree once with
#   -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/<toolchain>.cmake -DTIVLO_<trait>=<value> ...
#   -DTIVLO_FLAVOUR_TREE=<tree>
# The tree's CMakeLists hook (cmake/deliverables.cmake) adds the targets only
# a flavour builds (tivlo_pdb_lnx32, the Windows DLLs and their test host).

# tree, toolchain, trait values (unset traits keep the host build's values)
set(TIVLO_FLAVOUR_TREES
  "lnx32|i386|"
  "pdb_lnx32|i386|NAME_CHARS=160 SIG_NAME_CHARS=160 HAS_VNGERR=0"
  "lnx64|host|HAS_VNGERR=0"
  "win64|mingw-x86_64|RECL_UNIT_BYTES=4 COMMIT_ON_FLUSH=1 HAS_VNGERR=0"
  "win32|mingw-i686|RECL_UNIT_BYTES=4 FIXED_DIR_POOL=1 NAME_CHARS=160 SEAM_EXCHANGE=0 HAS_VNGERR=0"
  "mac|host|RECL_UNIT_BYTES=4 FIXED_DIR_POOL=1 NAME_CHARS=160 SIG_NAME_CHARS=160 HAS_VNGERR=0"
  "mac70|host|RECL_UNIT_BYTES=4 FIXED_DIR_POOL=1 NAME_CHARS=256 SIG_NAME_CHARS=160 HAS_VNGERR=0"
  "sun|host|FIXED_DIR_POOL=1 NAME_CHARS=160 SIG_NAME_CHARS=160 SEAM_EXCHANGE=0 HAS_VNGERR=0 BRIDGE_BARE_INIT=1 BRIDGE_PRINTIT=1 ACIS_OLDER=1"
  "be|s390x|")

# deliverable, tree, target, file the target writes, file the deliverable is
# named, the library whose objects and link it repeats ("-" for none), what it
# is built for, and where a row says so: the folder whose headers declare its
# exports (include when not given) and the deliverables whose files it needs
# beside it (carried in its folder; it finds them by SONAME through its
# RUNPATH $ORIGIN).  A deliverable built as another library under its own name
# has a target of its own (cmake/deliverables.cmake makes it), so that its
# file carries its own name as its SONAME and a host linked against it looks
# for it and nothing else.
set(TIVLO_DELIVERABLES
  "libtivlo|lnx32|tivlo|libtivlo.so|libtivlo.so|-|Linux i386"
  "tivlo_lnx64|lnx64|tivlo_lnx64|tivlo_lnx64.so|tivlo_lnx64.so|-|Linux x86-64"
  "tivlo_pdb_lnx32|pdb_lnx32|tivlo_pdb_lnx32|tivlo_pdb_lnx32.so|tivlo_pdb_lnx32.so|-|Linux i386"
  "win_tivlo|win64|win_tivlo|win_tivlo.dll|win_tivlo.dll|-|Windows x86-64"
  "tivlo|win32|tivlo_win32|tivlo.dll|tivlo.dll|-|Windows i686"
  "mac_tivlo|mac|mac_tivlo|mac_tivlo.so|mac_tivlo.so|tivlo_lnx64|behaviour build (Linux x86-64)"
  "mac_tivlo_70|mac70|mac_tivlo_70|mac_tivlo_70.so|mac_tivlo_70.so|tivlo_lnx64|behaviour build (Linux x86-64)"
  "sun_tivlo|sun|sun_tivlo|sun_tivlo.so|sun_tivlo.so|tivlo_lnx64|behaviour build (Linux x86-64)"
  "sun8_tivlo|sun|sun8_tivlo|sun8_tivlo.so|sun8_tivlo.so|tivlo_lnx64|behaviour build (Linux x86-64)"
  "libquarn|lnx32|quarn|srclib/quarn/libquarn.so|libquarn.so|-|Linux i386"
  "sun_libquarn|sun|sun_libquarn|sun_libquarn.so|sun_libquarn.so|quarn|behaviour build (Linux x86-64)"
  "sun_libquarn_v8plus|sun|sun_libquarn_v8plus|sun_libquarn_v8plus.so|sun_libquarn_v8plus.so|quarn|behaviour build (Linux x86-64)"
  "libdrusk_lnx|lnx32|drusk_lnx|lib/acis/libdrusk_lnx.so|libdrusk_lnx.so|-|Linux i386|include|libacis_layer"
  "libacis_layer|lnx32|acis_layer|lib/acis/libacis_layer.so|libacis_layer.so|-|Linux i386|platform/acis"
  "libdrusk|sun|libdrusk|lib/acis/libdrusk.so|libdrusk.so|drusk_lnx|behaviour build (Linux x86-64)|include|sun_libacis_layer"
  "sun_libacis_layer|sun|acis_layer|lib/acis/libacis_layer.so|libacis_layer.so|-|behaviour build (Linux x86-64)|platform/acis")

if(TIVLO_FLAVOUR_QUERY)
  cmake_policy(VERSION 3.25)
  # One line per row for the shell: "tree <name> <toolchain> <traits...>" and
  # "deliverable <name> <tree> <target> <built file> <file> <headers> <needs...>".
  foreach(row ${TIVLO_FLAVOUR_TREES})
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 name)
    list(GET f 1 toolchain)
    list(LENGTH f n)
    set(traits "")
    if(n GREATER 2)
      list(GET f 2 traits)
    endif()
    message(NOTICE "tree ${name} ${toolchain} ${traits}")
  endforeach()
  foreach(row ${TIVLO_DELIVERABLES})
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 name)
    list(GET f 1 tree)
    list(GET f 2 target)
    list(GET f 3 built)
    list(GET f 4 file)
    list(LENGTH f n)
    set(headers include)
    set(needs "")
    if(n GREATER 7)
      list(GET f 7 headers)
    endif()
    if(n GREATER 8)
      list(GET f 8 needs)
    endif()
    message(NOTICE "deliverable ${name} ${tree} ${target} ${built} ${file} ${headers} ${needs}")
  endforeach()
endif()
