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
   order the parts were registered.

   The older module (TIVLO_ACIS_OLDER) differs: no router, log, error, quiet
   or debug settings (every message goes to IDL with action 0, and the
   reports of assembly and save-file reading go to standard output);
   acis_init shows "ACIS_INIT: before modeller ", "ACIS_INIT: before
   init_libs ", "ACIS_INIT: after init_libs " and "ACIS Initialization
   complete "; the cylinder's wrong-count text starts with "% "; acis_read
   copies a text only when a byte of the buffer is left over behind it and
   shows " Reading file: " with the name as a continuation line; parts read
   from files are registered under their original names (and their property
   files found by them); saves carry no product id or units; acis_2_qem
   keeps no thin objects and has no vote (a cell found by any direction
   takes the material) and refuses an axis of fewer than two cells (status
   3, "Error- fx grid is bad" for x, with a leading blank for y and z).
   Where the older module ended the whole process (a bad grid, a refused
   coordinate system) it returns status 3 or 1, as the current one does. */
#ifndef DRUSK_H
#define DRUSK_H

#include <stdint.h>

#include "tivlo_export.h"
#include "tivlo_traits.h"

/* The older module (TIVLO_ACIS_OLDER) exports its IDL entry points only:
   its by-reference workers, get_part_box_, acis_clear and acis_set_logging
   stay inside the library, and acis_end is exported without the trailing
   underscore.  DRUSK_WORKER marks what only the current module exports.

   This header declares one module or the other by the trait: a host of
   libdrusk.so (the older module) defines TIVLO_ACIS_OLDER as 1 before it
   includes drusk.h (cc -DTIVLO_ACIS_OLDER=1 ...), which declares acis_end
   and leaves out what libdrusk.so does not export; a host of libdrusk_lnx
   defines nothing (tivlo_traits.h gives 0) and gets acis_end_ and the
   workers. */
#if TIVLO_ACIS_OLDER
#define DRUSK_WORKER TIVLO_EXTERN_C __attribute__((visibility("hidden")))
#else
#define DRUSK_WORKER TIVLO_API
#endif

/* ---- start, stop and logging ---------------------------------------------- */

/* acis_init(argc, argv): any count.  argv[0], when given, is an IDL string
   descriptor naming the debug trace file (passed on as f_acis_init_'s name;
   further arguments are ignored).  Returns 0.
 *
 *   slot  IDL type      dir     meaning
 *   0     STRING        in      debug trace file name (optional)
 */
TIVLO_API int acis_init(int argc, void* argv[]);

/* f_acis_init_(name): name is the debug trace file to create (or empty)
   or null for none.  A file that cannot be created sends "Error opening
   debug file <name>\n" at error level and leaves no debug trace.  Then the
   modeller is started and its components initialised.  Returns 0. */
DRUSK_WORKER int f_acis_init_(const char* name);

/* acis_set_logging(argc, argv): 2 arguments (wrong count: status 1).
   argv[0] the mode (int32); for modes 1 and 2 argv[1] is an IDL string
   descriptor with the file name, for mode 3 the address of an int32 flag.
   Another mode sends "ACIS_SET_LOGGING: illegal mode: <mode>" at error level
   and returns 1, changing nothing.  Otherwise as f_acis_set_logging_.
 *
 *   slot  IDL type      dir     meaning
 *   0     LONG          in      mode: 1 log file, 2 error file, 3 quiet flag
 *   1     ANY           in      modes 1 and 2: the file name (STRING); mode 3: the flag (LONG)
 */
DRUSK_WORKER int acis_set_logging(int argc, void* argv[]);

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
DRUSK_WORKER int f_acis_set_logging_(const int32_t* mode, const void* arg);

/* acis_end_(): closes the debug trace file, terminates the modeller's
   components and stops it.  Returns 0.  The log and error files stay.
   The older module exports it as acis_end, declared only when
   TIVLO_ACIS_OLDER is 1 (see above): a host of libdrusk.so compiles with
   -DTIVLO_ACIS_OLDER=1 to call it. */
DRUSK_WORKER int acis_end_(void);
#if TIVLO_ACIS_OLDER
TIVLO_API int acis_end(void);
#endif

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
   the sizes that do not.  Returns f_acis_read_'s status.
 *
 *   slot  IDL type      dir     meaning
 *   0     BYTE array    in      file name, zero-ended (an empty name lists only)
 *   1     LONG          out     number of registered parts
 *   2     BYTE array    out     the parts' names, each zero-ended
 *   3     BYTE array    out     the parts' materials, each zero-ended
 *   4     LONG          in      length of each of the two buffers in bytes
 *   5     LONG          out     0 when both lists fit, else the bytes needed
 */
TIVLO_API int acis_read(int argc, void* argv[]);

/* f_acis_read_(name, count, names, materials): with a non-empty name the
   file is read (" Reading file: <name>" informational): an ".asy" assembly
   file or a save file; its parts are registered with their materials from
   "<part name>.pnf".  Then, or with no name, every registered part is listed:
   *count receives the number of registered parts, *names and *materials
   (either holder may be null) a new array of that many new texts; release
   each text and the array with free().  A file that cannot be read (the
   reasons are reported) or a modeller failure: status 1, *count 0, holders
   null, nothing registered by this call.  So is a tree of assembly files
   nested more than 256 deep ("Assembly files nested deeper than 256 levels
   at <name>", the file one level too deep), one that would make more than
   1000000 parts ("More than 1000000 parts in one read at <name>") or whose
   bodies would take more than 1 GB ("More than 1024 MB of bodies in one
   read at <name>"; a part takes 8 bytes per byte of its save file and 2 KB
   besides), <name> the file the read began with.  Both bounds are found
   from the files' sizes before anything is restored, and held again as
   each save file is restored (a file of several bodies was counted as one
   part).  A read during which memory runs out: "Not enough memory in one
   read at <name>" at error level, status 1, nothing registered.  Returns 0
   or 1. */
DRUSK_WORKER int f_acis_read_(const char* name, int32_t* count, char*** names, char*** materials);

/* acis_write(argc, argv): 1 argument (wrong count: status 0), the base name
   (bytes with a zero byte).  Returns f_acis_write_'s status.
 *
 *   slot  IDL type      dir     meaning
 *   0     BYTE array    in      base name of the save file, zero-ended
 */
TIVLO_API int acis_write(int argc, void* argv[]);

/* f_acis_write_(name): with an empty or null name nothing is done (0).
   Otherwise " Writing file: <name>" (informational) and every registered
   body is saved, in registry order, to "<name>.sat" (product id "TIVLO",
   units 1000).  A file that cannot be created ("Error opening save file
   <name>.sat\n" at error level) or a save the modeller refuses: 1. */
DRUSK_WORKER int f_acis_write_(const char* name);

/* acis_clear(argc, argv): any count, arguments ignored; f_acis_clear_. */
DRUSK_WORKER int acis_clear(int argc, void* argv[]);

/* f_acis_clear_(): deletes every registered part with its body.  Returns 0. */
DRUSK_WORKER int f_acis_clear_(void);

/* ---- persistent classes ------------------------------------------------------ */

/* Empty routines that a host references to force the module's persistent
   attribute and entity classes (registered for save files when the library
   loads) into its link. */
TIVLO_API void ATTRIB_KVQ_FORCE_LINK(void);
TIVLO_API void ATTRIB_NAME_FORCE_LINK(void);
TIVLO_API void ATTRIB_XJR_FORCE_LINK(void);
TIVLO_API void ENTITY_XJR_FORCE_LINK(void);

/* ==== voxelizing, primitive parts, slicing, boxes ============================ */

/* acis_2_qem(argc, argv): 15 arguments (wrong count: status 1), each the
   address of IDL's data: argv[0] coordinate system (int32: 0 Cartesian,
   1 cylindrical r, theta, z); argv[1..3] nx, ny, nz (int32); argv[4..6] the
   x, y, z cell centres (float32, nx, ny, nz values); argv[7..9] the cell
   boundaries (float32, nx + 1, ny + 1, nz + 1 values); argv[10] part-list
   length (int32), argv[11] part numbers (int32); argv[12] material-list
   length (int32), argv[13] materials (int32); argv[14] the material map of
   nx * ny * nz int32 cells, x fastest, in and out.
   Returns f_acis_2_qem_'s status.
 *
 *   slot  IDL type      dir     meaning
 *   0     LONG          in      coordinate system: 0 Cartesian, 1 cylindrical
 *   1-3   LONG          in      nx, ny, nz: cell counts
 *   4-6   FLOAT array   in      x, y, z cell centres (nx, ny, nz values)
 *   7-9   FLOAT array   in      x, y, z cell boundaries (nx + 1, ny + 1, nz + 1)
 *   10    LONG          in      part-list length (below 1: every part)
 *   11    LONG array    in      part numbers
 *   12    LONG          in      material-list length
 *   13    LONG array    in      materials of the listed parts
 *   14    LONG array    in/out  material map, nx * ny * nz cells, x fastest
 */
TIVLO_API int acis_2_qem(int argc, void* argv[]);

/* f_acis_2_qem_(csys, nx, ny, nz, xc, yc, zc, xb, yb, zb, nparts, parts,
   nmats, mats, map): every argument by address, as acis_2_qem's slots.
   A part-list length below 1 selects every registered part, the i-th
   (from 0) with material mats[i] when i < nmats, else i + 1.  Otherwise
   each registered part whose number the list holds is selected once, with
   the material of its first place i in the list (mats[i] or i + 1).  For
   each selected part (in registry order, so a later part wins where parts
   overlap) rays along the three grid directions find the cells whose centre
   lies inside; a cell found by all three directions, by two, or by fewer
   with the matching thin-object records, takes the part's material; other
   cells keep their values.  Besides the map a run needs one byte per cell.
   Statuses:
     0  done; part numbers no registered part has are reported once each,
        in increasing order, at error level: "Error in voxels - Part Number
        Too Small: <n>" for those below 1, then "Error in voxels - Part
        Number Too Big: <n>" for those above the registered count; cells
        found by one or two directions only are reported (informational)
        as "voxels: Ambiguous polling at (i,j,k).\n  Only one direction
        found material: <dirs>" (or "two directions"); a cell found by two
        directions takes the material all the same, one by one does not.
     1  "Spherical coordinates not yet supported" (csys 2) or "Error in
        coordinate system value" (any other but 0, 1); "Error in voxels -
        Not enough memory for the votes of <nx> x <ny> x <nz> cells"; or a
        modeller error.  Memory running out later says "Error in voxels -
        Out of memory while casting part <n>" (or "Error in voxels - Out of
        memory"); that and a modeller error while a part's rays are cast
        leave the map with the materials of the parts cast before it and
        otherwise its own values (each part's materials go into the map as
        soon as its votes are complete).
     3  bad grid: a count below 1, a zero first boundary step or boundaries
        or centres out of order: "Error- fx grid is bad", " Error- fx grid
        is bad", " Error- hx grid is bad" and the same for y and z.
   Every other failure leaves the map unchanged. */
DRUSK_WORKER int f_acis_2_qem_(const int32_t* csys, const int32_t* nx, const int32_t* ny,
                            const int32_t* nz, const float* xc, const float* yc, const float* zc,
                            const float* xb, const float* yb, const float* zb,
                            const int32_t* nparts, const int32_t* parts, const int32_t* nmats,
                            const int32_t* mats, int32_t* map);

/* Primitive parts.  Entry points (4 arguments; 8 for acis_poly; wrong
   count: status 0): argv[0] the values, then the name and the material
   (bytes with a zero byte), then the part count out; each returns its
   worker's status.
   Workers: the part is built, registered as the last part with name and
   material, and *count receives the number of registered parts (the new
   part's number); status 0.  When the modeller refuses a step ("ERROR:
   <text>" on standard output) nothing is registered, *count receives 0 and
   the status is 1; a modeller error ending the work leaves *count as it was
   and gives 1. */

/* acis_cylinder / f_acis_cylinder_(values, name, material, count): eight
   float64: base centre x, y, z, top centre x, y, z, base radius, top radius
   (a cone frustum; a cylinder when the radii are equal).
 *
 *   slot  IDL type      dir     meaning
 *   0     DOUBLE array  in      base centre, top centre, base and top radius
 *   1     BYTE array    in      part name, zero-ended
 *   2     BYTE array    in      material, zero-ended
 *   3     LONG          out     part count (the new part's number), 0 refused
 */
TIVLO_API int acis_cylinder(int argc, void* argv[]);
DRUSK_WORKER int f_acis_cylinder_(const double* values, const char* name, const char* material,
                                  int32_t* count);

/* acis_sphere / f_acis_sphere_(values, name, material, count): four float64:
   centre x, y, z, radius.
 *
 *   slot  IDL type      dir     meaning
 *   0     DOUBLE array  in      centre x, y, z and radius
 *   1     BYTE array    in      part name, zero-ended
 *   2     BYTE array    in      material, zero-ended
 *   3     LONG          out     part count (the new part's number), 0 refused
 */
TIVLO_API int acis_sphere(int argc, void* argv[]);
DRUSK_WORKER int f_acis_sphere_(const double* values, const char* name, const char* material,
                                int32_t* count);

/* acis_poly / f_acis_poly_(axis, nvert, first, second, range, name,
   material, count): a prism along axis (int32 1 x, 2 y, 3 z) from
   min(range[0], range[1]) to the max; its cross-section is the polygon of
   nvert vertices whose coordinates on the next two axes in cyclic order
   (y, z for x; z, x for y; x, y for z) are first[i], second[i] (float64).
   Another axis flag: "% POLY: Z-Axis flag must be 1,2,or 3; <axis> passed"
   at error level, nothing registered, *count 0, status 0.
 *
 *   slot  IDL type      dir     meaning
 *   0     LONG          in      prism axis: 1 x, 2 y, 3 z
 *   1     LONG          in      number of polygon vertices
 *   2     DOUBLE array  in      first cross-section coordinate of each vertex
 *   3     DOUBLE array  in      second cross-section coordinate of each vertex
 *   4     DOUBLE array  in      the two ends along the axis
 *   5     BYTE array    in      part name, zero-ended
 *   6     BYTE array    in      material, zero-ended
 *   7     LONG          out     part count (the new part's number), 0 refused
 */
TIVLO_API int acis_poly(int argc, void* argv[]);
DRUSK_WORKER int f_acis_poly_(const int32_t* axis, const int32_t* nvert, const double* first,
                              const double* second, const double* range, const char* name,
                              const char* material, int32_t* count);

/* acis_box / f_acis_box_(values, name, material, mode_count): *mode_count
   -1: twelve float64, four points P1, P2, P3, P4 (x, y, z each), the
   parallelepiped with corner P1, base edges P1-P2 and P1-P3 and side edge
   P1-P4; any other mode: six float64, the low and the high corner of an
   axis-aligned box.  *mode_count then receives the part count.
 *
 *   slot  IDL type      dir     meaning
 *   0     DOUBLE array  in      six values (two corners) or twelve (four points)
 *   1     BYTE array    in      part name, zero-ended
 *   2     BYTE array    in      material, zero-ended
 *   3     LONG          in/out  in: -1 for four points; out: part count
 */
TIVLO_API int acis_box(int argc, void* argv[]);
DRUSK_WORKER int f_acis_box_(const double* values, const char* name, const char* material,
                             int32_t* mode_count);

/* acis_slice(argc, argv): 15 arguments (wrong count: status 0), as
   f_acis_slice_'s, each the address of IDL's data.  Returns its status.
 *
 *   slot  IDL type      dir     meaning
 *   0     LONG          in      part number (from 1)
 *   1-3   DOUBLE        in      a point of the plane
 *   4-6   DOUBLE        in      the plane's normal
 *   7     LONG array    out     points in polylines 0 to l, for each l
 *   8-10  FLOAT array   out     x, y, z of the points
 *   11    LONG          in      capacity of slot 7
 *   12    LONG          in      capacity of slots 8 to 10
 *   13    LONG          out     number of polylines
 *   14    LONG          out     number of points
 */
TIVLO_API int acis_slice(int argc, void* argv[]);

/* f_acis_slice_(part, px, py, pz, nx, ny, nz, ends, x, y, z, max_ends,
   max_points, nlines, npoints): cuts registered part *part (1-based) with
   the plane through (px, py, pz) with normal (nx, ny, nz) (float64) into
   polylines; straight pieces give their end points, curved ones points at
   most 4 degrees of turn apart; a closed polyline repeats its first point.
   *nlines receives the polyline count, *npoints the total point count (full
   counts even when the copies are cut); ends[l] (int32, at most *max_ends
   entries) the number of points in polylines 0 to l; x, y, z (float32, at
   most *max_points) the points.  Statuses:
     0  done (0 and 0 when the plane misses the part);
     1  no registered part has that number ("Error in Slice- part number <n>
        too big\n  max part number = <count>" at error level, "too small"
        for a number below 1; *nlines -4, *npoints 0); the normal is zero
        ("Error in Slice- the plane's normal has zero length"; any non-zero
        finite normal is taken, however long or short), a coordinate of the
        point or the normal is not finite, or a modeller error (both counts
        0); memory running out at any point of the section ("Error in
        Slice- Not enough memory to cut part <n>" at error level; both
        counts 0).
   The arrays are untouched on status 1. */
DRUSK_WORKER int f_acis_slice_(const int32_t* part, const double* px, const double* py,
                            const double* pz, const double* nx, const double* ny, const double* nz,
                            int32_t* ends, float* x, float* y, float* z, const int32_t* max_ends,
                            const int32_t* max_points, int32_t* nlines, int32_t* npoints);

/* get_part_box_(name): the box of the first registered part named name
   (exactly): a new array (malloc; release with free()) of six float64, low
   x, y, z then high x, y, z, in world coordinates; null when no part has
   that name. */
DRUSK_WORKER double* get_part_box_(const char* name);

/* acis_bounding_box(argc, argv): 6 arguments, each the address of a float64
   receiving low x, y, z, high x, y, z of the box around every registered
   part.  Wrong count: "% ACIS_BOUNDING_BOX: Expected 6 arguments; <count>
   passed" at error level, nothing written, status 0.  An empty registry or
   a box the modeller cannot give: status 1, nothing written.  Else 0.
 *
 *   slot  IDL type      dir     meaning
 *   0-5   DOUBLE        out     low x, y, z, high x, y, z of every part's box
 */
TIVLO_API int acis_bounding_box(int argc, void* argv[]);

#endif
