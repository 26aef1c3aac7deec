# Build traits (include/tivlo_traits.h): one cache variable per trait, applied
# to every target of the build.  A flavour is a set of values for them.
set(TIVLO_TRAIT_NAMES RECL_UNIT_BYTES COMMIT_ON_FLUSH FIXED_DIR_POOL NAME_CHARS SIG_NAME_CHARS
  SEAM_EXCHANGE HAS_VNGERR BRIDGE_BARE_INIT BRIDGE_PRINTIT ACIS_OLDER)
set(TIVLO_RECL_UNIT_BYTES 1 CACHE STRING "Bytes per unit of a direct-access record length (1 or 4)")
set(TIVLO_COMMIT_ON_FLUSH 0 CACHE STRING "vnmflu commits the unit's buffers to disk")
set(TIVLO_FIXED_DIR_POOL 0 CACHE STRING "Directory blocks from one fixed pool")
set(TIVLO_NAME_CHARS 256 CACHE STRING "Length of the IDL layer's file-name texts")
set(TIVLO_SIG_NAME_CHARS 256 CACHE STRING "Length of vnf_slsig's file-name text")
set(TIVLO_SEAM_EXCHANGE 1 CACHE STRING "Field solver exchanges seams and patches")
set(TIVLO_HAS_VNGERR 1 CACHE STRING "The library carries vngerr")
set(TIVLO_BRIDGE_BARE_INIT 0 CACHE STRING "Bridge starts IDL with options 0 and no follow-up commands")
set(TIVLO_BRIDGE_PRINTIT 0 CACHE STRING "Bridge carries MY_IDL_PRINTIT")
set(TIVLO_ACIS_OLDER 0 CACHE STRING "The older geometry module")
foreach(trait ${TIVLO_TRAIT_NAMES})
  add_compile_definitions(TIVLO_${trait}=${TIVLO_${trait}})
endforeach()
