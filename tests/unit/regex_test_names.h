// The test framework's headers pull in the C library's regex declarations,
// whose macros would replace our names. Include after <gtest/gtest.h> and
// before "regex/regex.h".
#ifndef VESK_REGEX_TEST_NAMES_H
#define VESK_REGEX_TEST_NAMES_H

#undef REG_EXTENDED
#undef REG_ICASE
#undef REG_NEWLINE
#undef REG_NOSUB
#undef REG_NOTBOL
#undef REG_NOTEOL
#undef REG_STARTEND
#undef REG_ENOSYS
#undef REG_NOERROR
#undef REG_NOMATCH
#undef REG_BADPAT
#undef REG_ECOLLATE
#undef REG_ECTYPE
#undef REG_EESCAPE
#undef REG_ESUBREG
#undef REG_EBRACK
#undef REG_EPAREN
#undef REG_EBRACE
#undef REG_BADBR
#undef REG_ERANGE
#undef REG_ESPACE
#undef REG_BADRPT
#undef REG_EEND
#undef REG_ESIZE
#undef REG_ERPAREN
#undef REGS_UNALLOCATED
#undef REGS_REALLOCATE
#undef REGS_FIXED
#undef RE_BACKSLASH_ESCAPE_IN_LISTS
#undef RE_BK_PLUS_QM
#undef RE_CHAR_CLASSES
#undef RE_CONTEXT_INDEP_ANCHORS
#undef RE_CONTEXT_INDEP_OPS
#undef RE_CONTEXT_INVALID_OPS
#undef RE_DOT_NEWLINE
#undef RE_DOT_NOT_NULL
#undef RE_HAT_LISTS_NOT_NEWLINE
#undef RE_INTERVALS
#undef RE_LIMITED_OPS
#undef RE_NEWLINE_ALT
#undef RE_NO_BK_BRACES
#undef RE_NO_BK_PARENS
#undef RE_NO_BK_REFS
#undef RE_NO_BK_VBAR
#undef RE_NO_EMPTY_RANGES
#undef RE_UNMATCHED_RIGHT_PAREN_ORD
#undef RE_NO_POSIX_BACKTRACKING
#undef RE_NO_GNU_OPS
#undef RE_DEBUG
#undef RE_INVALID_INTERVAL_ORD
#undef RE_ICASE
#undef RE_CARET_ANCHORS_HERE
#undef RE_CONTEXT_INVALID_DUP
#undef RE_NO_SUB
#undef RE_SYNTAX_POSIX_EXTENDED
#undef RE_SYNTAX_POSIX_BASIC
#undef RE_SYNTAX_GNU_AWK
#undef RE_SYNTAX_POSIX_AWK
#undef RE_SYNTAX_AWK

#endif
