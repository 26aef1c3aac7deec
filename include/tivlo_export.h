/* Export macro for the routines that the libraries publish by name.
   Everything else is hidden (-fvisibility=hidden). */
#ifndef TIVLO_EXPORT_H
#define TIVLO_EXPORT_H

#ifdef _WIN32
/* A DLL exports the names of its .def file, nothing else. */
#define TIVLO_EXPORT
#else
#define TIVLO_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TIVLO_EXTERN_C extern "C"
#else
#define TIVLO_EXTERN_C
#endif

/* Declares and defines an exported by-reference routine. */
#define TIVLO_API TIVLO_EXTERN_C TIVLO_EXPORT

/* A routine exported only where a build trait (a macro of tivlo_traits.h
   that is 0 or 1) says so.  It is compiled either way, so the library's own
   code and the statically linked tests still reach it; a build without the
   trait keeps it out of the export table. */
#define TIVLO_EXPORT_IF(trait) TIVLO_EXPORT_IF_VALUE(trait)
#define TIVLO_EXPORT_IF_VALUE(value) TIVLO_EXPORT_IF_##value
#define TIVLO_EXPORT_IF_1 TIVLO_EXPORT
#define TIVLO_EXPORT_IF_0 __attribute__((visibility("hidden")))
#define TIVLO_API_IF(trait) TIVLO_EXTERN_C TIVLO_EXPORT_IF(trait)

#endif
