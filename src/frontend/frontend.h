// The front end's door: program sources, the scanner's buffer state and
// modes, the keyword table, and the parse-time diagnostics that the scanner
// and the source reader share with the grammar; then what the rest of the
// program calls: parsing, variables and their set-up, the command line's
// globals and the special variables' nodes. Token numbers (TK_*) come from
// the generated awkgram.hpp.
#ifndef VESK_FRONTEND_H
#define VESK_FRONTEND_H

#include "awk.h"

namespace vesk {

/* ------------------------------------------------------------------ */
/* Program sources                                                     */

/* SourceFile, the record of one program source: values/values.h */

/* add_srcfile, free_srcfile and SourceKind: below; srcopen: io/io.h */
int include_source(Instruction *file_token);
int load_library(Instruction *file_token);
/* the extensions' loading of a library that @load names (source.cpp) */
extern void (*load_ext_hook)(const char *lib_path);
void next_sourcefile();
char *get_src_buf();

/* Scanner buffer state, shared by the source reader, the scanner and
 * yyerror; defined in source.cpp (source and sourceline: values/values.h). */
extern SourceFile *sourcefile;	/* being scanned; the list head when done */
extern char *lexptr_begin;	/* start of the buffer being scanned */
extern char *lexptr;		/* next byte; NULL before the source's first read */
extern char *lexend;		/* end of the text in the buffer */
extern char *lexeme;		/* start of the token being scanned */
extern int lexeme_line;		/* the line it starts on */
extern char *thisline;		/* line kept at the last refill, or NULL */
extern bool lexeof;		/* the current source is exhausted */
extern bool eof_warned;		/* missing-final-newline lint given for this source */

/* ------------------------------------------------------------------ */
/* Scanner                                                             */

/* character codes of nextc() that are not bytes */
constexpr int END_OF_SOURCE = -1000;
constexpr int NO_MORE_SOURCES = -2000;

int yylex();
int nextc();
void pushback();
void allow_newline();
int newline_eof();
char *tokexpand();

/* Scanner modes and counters, defined in scanner.cpp; the grammar sets
 * want_regexp, in_print and in_parens, clears want_source, and lowers
 * break_allowed/continue_allowed at the end of their constructs. */
extern bool want_regexp;	/* a regexp constant is expected */
extern bool want_source;	/* the next string names a file for @include/@load */
extern bool in_print;		/* inside a print/printf argument list */
extern int in_parens;		/* parenthesis depth */
extern int in_braces;		/* brace depth */
extern int firstline;		/* line of the "{" that opened the outermost brace */
extern int lastline;		/* line of the "}" that closed it */
extern int break_allowed;	/* depth of constructs that allow break */
extern int continue_allowed;	/* depth of loops */
extern int lasttok;		/* token returned last; 0 at the start of a source */

/* token buffer (scanner.cpp); tokexpand makes it before the first parse */
extern char *tokstart;
extern char *tok;
extern char *tokend;

/* ------------------------------------------------------------------ */
/* Keyword and built-in table                                          */

enum KeywordFlags : uint32_t {
	KW_ARGCOUNT_MASK = 0xFF,	/* bit n: n arguments accepted; 0: any */
	KW_NOT_IN_OLD_AWK = 0x100,
	KW_NOT_IN_POSIX = 0x200,
	KW_EXTENSION = 0x400,		/* not reserved in traditional mode */
	KW_ALLOWS_BREAK = 0x800,
	KW_ALLOWS_CONTINUE = 0x1000,
};

struct KeywordEntry {
	const char *name;
	int32_t opcode;		/* of the instruction the scanner makes */
	int32_t token;		/* LexToken the scanner returns */
	uint32_t flags;
};

/* tokentab.cpp */
constexpr int NUM_TOKENTAB = 69;
extern const KeywordEntry tokentab[NUM_TOKENTAB];
extern int32_t tokentab_warned[NUM_TOKENTAB];	/* KW_* diagnostics given per row */
/* each row's built-in handler (NULL for the others and sub/gsub/gensub):
 * the built-ins live above, start-up fills it in (connect_builtins) */
extern BuiltinFn builtin_handlers[NUM_TOKENTAB];

int check_special(const char *name);

/* ------------------------------------------------------------------ */
/* Parse-time diagnostics and message template (awkgram.y)              */

void yyerror(const char *m, ...) __attribute__((format(printf, 1, 2)));
void error_ln(int line, const char *m, ...) __attribute__((format(printf, 2, 3)));
void warning_ln(int line, const char *m, ...) __attribute__((format(printf, 2, 3)));
void lintwarn_ln(int line, const char *m, ...) __attribute__((format(printf, 2, 3)));
void print_included_from();
void dumpintlstr(const char *str, size_t len);
void dumpintlstr2(const char *str1, size_t len1, const char *str2, size_t len2);

/* ------------------------------------------------------------------ */
/* What the front end offers the others                               */

int parse_program(Instruction **pcode);
Node *variable(int line, char *name, NodeType type);
void register_deferred_variable(const char *name, Node *(*load_func)());
void dump_vars(const char *fname);
void valinfo(Node *n, int (*print_func)(FILE *, const char *, ...), FILE *fp);
void print_vars(Node **table, int (*print_func)(FILE *, const char *, ...), FILE *fp);
void track_ext_func(const char *name);
void shadow_funcs();
const char *getfname(BuiltinFn fptr);
void init_fds();

/* program sources (SourceKind, new_source_list: values/values.h) */
SourceFile *add_srcfile(int stype, char *src, SourceFile *curr, bool *already_included, int *errcode);
void free_srcfile(SourceFile *thisfile);

/* the main program list (codegen.cpp) */
extern Instruction *code_block;

/* the code generator's optimizations (on unless --no-optimize); errcount: awkgram.y */
extern int do_optimize;
extern int errcount;

} // namespace vesk

#endif
