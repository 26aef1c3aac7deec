/* Callable interface of the IDL interpreter, as the bridge library uses it.

   The interpreter itself is not on this machine.  This header fixes the
   routines the bridge takes from the process and the descriptors it reads in
   place; libidlstandin (the sources beside this header) provides a small interpreter behind
   them for host programs and tests.  The layouts are this platform layer's
   own: a bridge built against this header runs against libidlstandin. */
#ifndef IDL_CALLABLE_H
#define IDL_CALLABLE_H

#include <stddef.h>
#include <stdint.h>

#define IDL_STANDIN_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Element counts and dimensions. */
typedef int32_t idl_memint;

/* Type codes. */
enum {
  IDL_TYP_UNDEF = 0,
  IDL_TYP_BYTE = 1,
  IDL_TYP_INT = 2,    /* 2-byte integer */
  IDL_TYP_LONG = 3,   /* 4-byte integer */
  IDL_TYP_FLOAT = 4,  /* 4-byte real */
  IDL_TYP_DOUBLE = 5, /* 8-byte real */
  IDL_TYP_STRING = 7
};

/* Variable flags. */
enum { IDL_V_ARR = 4 };

enum { IDL_MAX_ARRAY_DIM = 8 };

/* Message service: code -1 takes a printf format and its arguments. */
enum { IDL_M_GENERIC = -1 };
enum { IDL_MSG_INFO_NOPREFIX = 0x40000 };

/* Init option: no command line processing, no banner. */
enum { IDL_INIT_NOCMDLINE = 32 };

/* String descriptor: length, type word (0 for a string the caller owns),
   text address.  The text need not end in a NUL. */
typedef struct {
  idl_memint slen;
  short stype;
  char* s;
} idl_string;

/* Array descriptor: bytes per element, bytes of data, element count, data
   address, dimension count and dimensions (first fastest). */
typedef struct {
  idl_memint elt_len;
  idl_memint arr_len;
  idl_memint n_elts;
  unsigned char* data;
  unsigned char n_dim;
  unsigned char flags;
  idl_memint dim[IDL_MAX_ARRAY_DIM];
} idl_array;

/* Scalar value or array address. */
typedef union {
  unsigned char c;
  short i;
  int32_t l;
  float f;
  double d;
  idl_string str;
  idl_array* arr;
} idl_value;

/* Variable descriptor: type code, flags (IDL_V_ARR for an array), value. */
typedef struct {
  unsigned char type;
  unsigned char flags;
  idl_value value;
} idl_variable;

typedef void (*idl_array_free_cb)(unsigned char* data);

/* Starts the interpreter; 1 when it runs, 0 on failure (also after
   IDL_Cleanup: it never starts twice in a process). */
IDL_STANDIN_API int IDL_Init(int options, int* argc, char* argv[]);
/* Stops the interpreter for good. */
IDL_STANDIN_API int IDL_Cleanup(int just_cleanup);
/* Runs one NUL-terminated command line; 0 when it ran without error. */
IDL_STANDIN_API int IDL_ExecuteStr(const char* cmd);
/* Main-level variable of that upper-case name; created undefined when
   missing and ienable is nonzero.  NULL when the interpreter is not running. */
IDL_STANDIN_API idl_variable* IDL_GetVarAddr1(const char* name, int ienable);
/* Stores a scalar of type BYTE, INT, LONG, FLOAT, DOUBLE or STRING; a string
   is copied. */
IDL_STANDIN_API void IDL_StoreScalar(idl_variable* dest, int type, const idl_value* value);
/* Makes the named variable an array lying over data (no copy).  free_cb,
   when not NULL, is called with data once the variable lets go of it.
   NULL on a bad type or dimension. */
IDL_STANDIN_API idl_variable* IDL_ImportNamedArray(const char* name, int n_dim,
                                                   const idl_memint dim[], int type,
                                                   unsigned char* data, idl_array_free_cb free_cb,
                                                   void* s);
/* Existing main-level variable of that upper-case name, or NULL. */
IDL_STANDIN_API idl_variable* IDL_FindNamedVariable(const char* name, int ienable);
/* One message line: code IDL_M_GENERIC, then a printf format and its
   arguments.  Shown with the prefix "% " unless the action holds
   IDL_MSG_INFO_NOPREFIX. */
IDL_STANDIN_API void IDL_Message(int code, int action, ...);

#ifdef __cplusplus
}
#endif

#endif
