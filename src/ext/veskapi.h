/* The interface for vesk extension libraries.
 *
 * A library exports "dl_load"; vesk calls it once with the interface table
 * and a null extension id.  Everything the library does afterwards goes
 * through the table's slots, each of which takes the extension id first.
 * Every record below is a fixed binary layout (64-bit pointers): the table
 * is appended to only, never reordered.
 *
 * Text handed by vesk points at the interpreter's own copy: do not change
 * or free it.  Text handed to vesk must be malloc'd with room for str_len + 1
 * bytes; vesk takes it over.
 */
#ifndef VESK_VESKAPI_H
#define VESK_VESKAPI_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/stat.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { VESK_API_MAJOR = 1, VESK_API_MINOR = 0 };

typedef int32_t ExtBool;		/* 0 false, 1 true */
typedef void *ExtId;			/* ignored by vesk: pass back what dl_load got */
typedef void *ExtArrayHandle;		/* an array of the program */
typedef void *ExtScalarHandle;		/* a global scalar variable */
typedef void *ExtValueRef;		/* a value the extension holds one reference on */

typedef enum ExtValueType {
	EXT_VAL_UNDEFINED = 0,	/* no value; when asked for: any type */
	EXT_VAL_NUMBER = 1,
	EXT_VAL_STRING = 2,
	EXT_VAL_ARRAY = 3,
	EXT_VAL_SCALAR_REF = 4,
	EXT_VAL_VALUE_REF = 5
} ExtValueType;

/* A value crossing the interface (24 bytes). */
typedef struct ExtValue {
	int32_t type;			/* an ExtValueType */
	union {
		double number;		/* EXT_VAL_NUMBER */
		char *str;		/* EXT_VAL_STRING */
		void *handle;		/* EXT_VAL_ARRAY, EXT_VAL_SCALAR_REF, EXT_VAL_VALUE_REF */
	};
	size_t str_len;			/* EXT_VAL_STRING: length of str in bytes */
} ExtValue;

/* A function added with api_add_ext_func (24 bytes). */
typedef struct ExtFunction {
	const char *name;
	ExtValue *(*impl)(int num_actual_args, ExtValue *result);
	size_t max_arg_count;		/* low 32 bits as a signed int; negative is fatal */
} ExtFunction;

/* One element of a flattened array (64 bytes). */
enum { FLAT_ELEMENT_DELETE = 1 };	/* delete when the snapshot is released */

typedef struct FlattenedElement {
	void *reserved;			/* zero; the extension's own */
	int32_t flags;			/* FLAT_ELEMENT_DELETE */
	ExtValue index;			/* a number or a string */
	ExtValue value;			/* a number, a string or an array handle */
} FlattenedElement;

/* A snapshot of an array: one malloc'd block of 24 + 64 * count bytes. */
typedef struct FlattenedArray {
	ExtArrayHandle array;
	void *list;			/* private to vesk */
	size_t count;
	FlattenedElement elements[];
} FlattenedArray;

/* The read side of an input: the first part of vesk's input buffer. */
typedef struct InputHandle {
	const char *name;
	int fd;				/* -1 when there is none */
	void *ext_private;		/* the extension's own */
	/* (record start, handle, error cell, RT start, RT length) -> record length, -1 at end */
	int (*record_reader)(char **out, struct InputHandle *iobuf, int *errcode,
			     char **rt_start, size_t *rt_len);
	ssize_t (*read_fn)(int fd, void *buf, size_t count);
	void (*close_fn)(struct InputHandle *iobuf);
	struct stat file_stat;
} InputHandle;

/* The write side of an output file or co-process (72 bytes). */
typedef struct OutputHandle {
	const char *name;
	const char *mode;		/* "w", "a", "ab"; NULL when none applies */
	FILE *stream;
	int32_t wrapped;		/* set non-zero by a wrapper's take_over */
	void *ext_private;		/* passed back to the four functions */
	size_t (*write_fn)(const void *buf, size_t size, size_t count, FILE *fp, void *opaque);
	int (*flush_fn)(FILE *fp, void *opaque);
	int (*error_fn)(FILE *fp, void *opaque);
	int (*close_fn)(FILE *fp, void *opaque);
} OutputHandle;

/* Registry records: owned by the extension, valid for the rest of the run;
 * vesk writes only next. */
typedef struct InputParser {
	const char *name;
	ExtBool (*claim)(InputHandle *iobuf);
	ExtBool (*take_over)(InputHandle *iobuf);
	struct InputParser *next;
} InputParser;

typedef struct OutputWrapper {
	const char *name;
	ExtBool (*claim)(OutputHandle *outbuf);
	ExtBool (*take_over)(OutputHandle *outbuf);
	struct OutputWrapper *next;
} OutputWrapper;

typedef struct TwoWayProcessor {
	const char *name;
	ExtBool (*claim)(const char *name);
	ExtBool (*take_over)(const char *name, InputHandle *inbuf, OutputHandle *outbuf);
	struct TwoWayProcessor *next;
} TwoWayProcessor;

typedef enum ExtOptionFlag {
	EXT_OPT_LINT = 0,
	EXT_OPT_TRADITIONAL = 1,
	EXT_OPT_PROFILE = 2,
	EXT_OPT_SANDBOX = 3,
	EXT_OPT_DEBUG = 4,
	EXT_OPT_BIG_NUMBERS = 5,
	EXT_OPT_COUNT = 6
} ExtOptionFlag;

typedef void (*ExtExitCallback)(void *data, int32_t exit_status);

/* The interface table (256 bytes). */
typedef struct ExtensionApi {
	int32_t api_major;
	int32_t api_minor;
	int32_t option_flags[EXT_OPT_COUNT];

	ExtBool (*api_add_ext_func)(ExtId id, const char *unused, const ExtFunction *func);
	void (*api_register_input_parser)(ExtId id, InputParser *parser);
	void (*api_register_output_wrapper)(ExtId id, OutputWrapper *wrapper);
	void (*api_register_two_way_processor)(ExtId id, TwoWayProcessor *processor);
	void (*api_awk_atexit)(ExtId id, ExtExitCallback callback, void *data);
	void (*api_register_ext_version)(ExtId id, const char *version);
	void (*api_fatal)(ExtId id, const char *format, ...);
	void (*api_warning)(ExtId id, const char *format, ...);
	void (*api_lintwarn)(ExtId id, const char *format, ...);
	void (*api_update_ERRNO_int)(ExtId id, int32_t errno_val);
	void (*api_update_ERRNO_string)(ExtId id, const char *text);
	void (*api_unset_ERRNO)(ExtId id);

	ExtBool (*api_get_argument)(ExtId id, size_t number, int32_t wanted, ExtValue *result);
	ExtBool (*api_set_argument)(ExtId id, size_t number, ExtArrayHandle array);
	ExtBool (*api_sym_lookup)(ExtId id, const char *name, int32_t wanted, ExtValue *result);
	ExtBool (*api_sym_update)(ExtId id, const char *name, ExtValue *value);
	ExtBool (*api_sym_lookup_scalar)(ExtId id, ExtScalarHandle scalar, int32_t wanted,
					 ExtValue *result);
	ExtBool (*api_sym_update_scalar)(ExtId id, ExtScalarHandle scalar, ExtValue *value);
	ExtBool (*api_create_value)(ExtId id, ExtValue *value, ExtValueRef *result);
	ExtBool (*api_release_value)(ExtId id, ExtValueRef value);

	ExtBool (*api_get_element_count)(ExtId id, ExtArrayHandle array, size_t *count);
	ExtBool (*api_get_array_element)(ExtId id, ExtArrayHandle array, const ExtValue *index,
					 int32_t wanted, ExtValue *result);
	ExtBool (*api_set_array_element)(ExtId id, ExtArrayHandle array, const ExtValue *index,
					 const ExtValue *value);
	ExtBool (*api_del_array_element)(ExtId id, ExtArrayHandle array, const ExtValue *index);
	ExtArrayHandle (*api_create_array)(ExtId id);
	ExtBool (*api_clear_array)(ExtId id, ExtArrayHandle array);
	ExtBool (*api_flatten_array)(ExtId id, ExtArrayHandle array, FlattenedArray **data);
	ExtBool (*api_release_flattened_array)(ExtId id, ExtArrayHandle array, FlattenedArray *data);
} ExtensionApi;

/* The entry function every library exports: non-zero on success. */
typedef int (*ExtLoadFunc)(const ExtensionApi *api, ExtId id);
int dl_load(const ExtensionApi *api, ExtId id);

#ifdef __cplusplus
}	/* extern "C" */
#endif

#endif /* VESK_VESKAPI_H */
