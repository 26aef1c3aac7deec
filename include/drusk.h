/* drusk: the geometry module (libdrusk_lnx).  IDL entry points and the
   by-reference routines behind them, for IDL's external call and for host
   programs.

   Conventions.  IDL entry points take IDL's argument count by value and the
   array of argument addresses, and return a 32-bit status; a wrong count
   sends "<ENTRY>: Expected <n> arguments; <count> passed" at error level and
   returns the entry's wrong-count status (given per entry below).
   By-reference routines take every argument by address; texts are
   NUL-terminated, without lengths.  Statuses: 0 success, 1 failure.

   Messages go through the module's router: informational messages to the
   log file set by acis_set_logging mode 1 (else to IDL, action 0x40004;
   dropped in quiet mode), error messages to the error file of mode 2 (else
   to IDL).  Modeller error texts ("ERROR: <text>") go to standard output.

   Part numbers are 1-based positions in the module's part registry, in the
   order the parts were registered. */
#ifndef DRUSK_H
#define DRUSK_H

#include <stdint.h>

#include "tivlo_export.h"

/* ---- start, stop and logging ---------------------------------------------- */

/* acis_init(argc, argv): any count.  argv[0], when given, is an IDL string
   descriptor naming the debug trace file (passed on as f_acis_init_'s name;
   further arguments are ignored).  Returns 0. */
TIVLO_API int acis_init(int argc, void* argv[]);

/* f_acis_init_(name): name is the debug trace file to create (or empty)
   or null for none.  A file that cannot be created sends "Error opening
   debug file <name>\n" at error level and leaves no debug trace.  Then the
   modeller is started and its components initialised.  Returns 0. */
TIVLO_API int f_acis_init_(const char* name);

/* acis_set_logging(argc, argv): 2 arguments (wrong count: status 1).
   argv[0] the mode (int32); for modes 1 and 2 argv[1] is an IDL string
   descriptor with the file name, for mode 3 the address of an int32 flag.
   Another mode sends "ACIS_SET_LOGGING: illegal mode: <mode>" at error level
   and returns 1, changing nothing.  Otherwise as f_acis_set_logging_. */
TIVLO_API int acis_set_logging(int argc, void* argv[]);

/* f_acis_set_logging_(mode, arg):
     mode 1, arg a file name (text or null): the log file is closed; with a
       name it is created (or emptied) and becomes the log file.  Failure:
       "Error opening log file <name>\n" at error level, no log file, 1.
     mode 2, arg a file name: the same for the error file ("Error opening
       error file <name>\n", which goes to IDL).
     mode 3, arg the address of an int32: quiet mode on when non-zero, off
       when zero (null arg: 1, nothing changes).
     other modes: "F_ACIS_SET_LOGGING: illegal mode: \n" on standard error, 1.
   Returns 0 otherwise. */
TIVLO_API int f_acis_set_logging_(const int32_t* mode, const void* arg);

/* acis_end_(): closes the debug trace file, terminates the modeller's
   components and stops it.  Returns 0.  The log and error files stay. */
TIVLO_API int acis_end_(void);

/* ---- reading, saving, clearing ------------------------------------------------ */

/* acis_read(argc, argv): 6 arguments (wrong count: status 0).
     argv[0] file name (bytes with a zero byte); argv[1] part count out
     (int32); argv[2] name buffer out; argv[3] material buffer out;
     argv[4] the length of each buffer in bytes (int32); argv[5] bytes needed
     out (int32).
   Reads the file as f_acis_read_ does.  When the part count is 0 nothing
   more happens (buffers and argv[5] unchanged).  Otherwise the names, then
   the materials, of all registered parts are packed in registry order, each
   with its zero byte, as far as they fit whole (no later text once one does
   not fit), and argv[5] receives 0 when both lists fit, else the larger of
   the sizes that do not.  Returns f_acis_read_'s status. */
TIVLO_API int acis_read(int argc, void* argv[]);

/* f_acis_read_(name, count, names, materials): with a non-empty name the
   file is read (" Reading file: <name>" informational): an ".asy" assembly
   file or a save file; its parts are registered with their materials from
   "<part name>.pnf".  Then, or with no name, every registered part is listed:
   *count receives the number of registered parts, *names and *materials
   (either holder may be null) a new array of that many new texts; release
   each text and the array with free().  A file that cannot be read (the
   reasons are reported) or a modeller failure: status 1, *count 0, holders
   null, nothing registered by this call.  Returns 0 or 1. */
TIVLO_API int f_acis_read_(const char* name, int32_t* count, char*** names, char*** materials);

/* acis_write(argc, argv): 1 argument (wrong count: status 0), the base name
   (bytes with a zero byte).  Returns f_acis_write_'s status. */
TIVLO_API int acis_write(int argc, void* argv[]);

/* f_acis_write_(name): with an empty or null name nothing is done (0).
   Otherwise " Writing file: <name>" (informational) and every registered
   body is saved, in registry order, to "<name>.sat" (product id "TIVLO",
   units 1000).  A file that cannot be created ("Error opening save file
   <name>.sat\n" at error level) or a save the modeller refuses: 1. */
TIVLO_API int f_acis_write_(const char* name);

/* acis_clear(argc, argv): any count, arguments ignored; f_acis_clear_. */
TIVLO_API int acis_clear(int argc, void* argv[]);

/* f_acis_clear_(): deletes every registered part with its body.  Returns 0. */
TIVLO_API int f_acis_clear_(void);

/* ---- persistent classes ------------------------------------------------------ */

/* Empty routines that a host references to force the module's persistent
   attribute and entity classes (registered for save files when the library
   loads) into its link. */
TIVLO_API void ATTRIB_KVQ_FORCE_LINK(void);
TIVLO_API void ATTRIB_NAME_FORCE_LINK(void);
TIVLO_API void ATTRIB_XJR_FORCE_LINK(void);
TIVLO_API void ENTITY_XJR_FORCE_LINK(void);

#endif
