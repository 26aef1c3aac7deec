/* Build traits: the few places where one build of the libraries behaves
 * differently from another.  Each trait is a macro set by the build (see
 * cmake/traits.cmake); the defaults below are the Linux x86-64 host build.
 * Code tests a trait, never the name of a build.
 *
 *   TIVLO_RECL_UNIT_BYTES   bytes per unit of a direct-access record length:
 *                           1 (the open passes 4096) or 4 (it passes 1024).
 *   TIVLO_COMMIT_ON_FLUSH   1: vnmflu commits the unit's buffers to disk and
 *                           sets error 1 when that fails.
 *   TIVLO_FIXED_DIR_POOL    1: directory blocks come from one fixed pool of
 *                           200 blocks of 50 entries shared by all files, with
 *                           labels and comments held inline.
 *   TIVLO_NAME_CHARS        length of the IDL layer's file-name texts (256 or 160).
 *   TIVLO_SIG_NAME_CHARS    length of vnf_slsig's file-name text (256 or 160).
 *   TIVLO_SEAM_EXCHANGE     1: the field solver exchanges seams and patches
 *                           (driver steps 7 and 8, p2dseb); 0: it does not.
 *   TIVLO_HAS_VNGERR        1: the library exports vngerr (compiled, hidden,
 *                           either way).
 *   TIVLO_BRIDGE_BARE_INIT  1: the bridge starts IDL with options 0 and an
 *                           empty argument vector and sends no follow-up commands.
 *   TIVLO_BRIDGE_PRINTIT    1: the bridge carries MY_IDL_PRINTIT.
 *   TIVLO_ACIS_OLDER        1: the older geometry module (no router or
 *                           workers, messages straight to IDL; see drusk.h).
 */
#ifndef TIVLO_TRAITS_H
#define TIVLO_TRAITS_H

#ifndef TIVLO_RECL_UNIT_BYTES
#define TIVLO_RECL_UNIT_BYTES 1
#endif
#ifndef TIVLO_COMMIT_ON_FLUSH
#define TIVLO_COMMIT_ON_FLUSH 0
#endif
#ifndef TIVLO_FIXED_DIR_POOL
#define TIVLO_FIXED_DIR_POOL 0
#endif
#ifndef TIVLO_NAME_CHARS
#define TIVLO_NAME_CHARS 256
#endif
#ifndef TIVLO_SIG_NAME_CHARS
#define TIVLO_SIG_NAME_CHARS 256
#endif
#ifndef TIVLO_SEAM_EXCHANGE
#define TIVLO_SEAM_EXCHANGE 1
#endif
#ifndef TIVLO_HAS_VNGERR
#define TIVLO_HAS_VNGERR 1
#endif
#ifndef TIVLO_BRIDGE_BARE_INIT
#define TIVLO_BRIDGE_BARE_INIT 0
#endif
#ifndef TIVLO_BRIDGE_PRINTIT
#define TIVLO_BRIDGE_PRINTIT 0
#endif
#ifndef TIVLO_ACIS_OLDER
#define TIVLO_ACIS_OLDER 0
#endif

#endif
