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

#endif
