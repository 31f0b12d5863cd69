// The lexical scanner: bytes of the program sources become the grammar's
// tokens, each with the instruction record the parser takes over.
#include <cctype>
#include <strings.h>
#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "values/values.h"

namespace vesk {

bool want_regexp;
bool want_source;
bool in_print;
int in_parens;
int in_braces;
int firstline;
int lastline;
int break_allowed;
int continue_allowed;
int lasttok;

char *tokstart;
char *tok;
char *tokend;

/* Multibyte bookkeeping: for each recently read byte, its position within
 * its character (0 not measured, 1 single byte or first byte, 2.. following
 * bytes). Only plain bytes can be quotes, backslashes, slashes or operators. */
static constexpr int RING_SIZE = 40;
static char cur_char_ring[RING_SIZE];
static int cur_ring_idx;
static mbstate_t cur_mbstate;
static int cur_mb_pending;	/* bytes of a character cut by the end of the text */

/* nextp() marks bytes that are not plain, so that they match no operator */
static constexpr int NOT_PLAIN = 0x100;

static bool is_digit(int c) { return c >= '0' && c <= '9'; }
static bool is_byte(int c) { return c >= 0 && c < 256; }

static void reset_mb_state()
{
	std::memset(&cur_mbstate, 0, sizeof(cur_mbstate));
	cur_mb_pending = 0;
}

static void measure_char()
{
	int idx = cur_ring_idx;
	int last = idx;
	int base = cur_mb_pending;
	mbstate_t tmp;

	/* a printable ASCII byte (or tab, newline) at a character's start in
	 * the initial state is a character of its own in every multibyte
	 * encoding; the shifting controls and the rest are asked */
	unsigned char c = static_cast<unsigned char>(*lexptr);
	if (base == 0 && c < 0x80 && (c >= 0x20 || c == '\n' || c == '\t') && mbsinit(&cur_mbstate)) {
		cur_char_ring[idx] = 1;
		cur_char_ring[idx == RING_SIZE - 1 ? 0 : idx + 1] = 0;
		return;
	}
	cur_mb_pending = 0;
	/* a character is never longer than the ring */
	for (size_t i = 0; lexptr + i < lexend && i < RING_SIZE - 1; i++) {
		tmp = cur_mbstate;
		size_t r = mbrlen(lexptr, i + 1, &tmp);
		last = idx;
		if (r == static_cast<size_t>(-2)) {
			cur_char_ring[idx] = static_cast<char>(base + i + 1);
			idx = idx == RING_SIZE - 1 ? 0 : idx + 1;
			if (lexptr + i + 1 >= lexend) {
				/* cut by the end of the text: go on at the next refill */
				cur_mb_pending = static_cast<int>(base + i + 1);
				cur_mbstate = tmp;
			}
			continue;
		}
		if (r == static_cast<size_t>(-1)) {
			cur_char_ring[idx] = 1;
			std::memset(&tmp, 0, sizeof(tmp));	/* undefined after an error */
		} else
			cur_char_ring[idx] = static_cast<char>(base + i + 1);
		cur_mbstate = tmp;
		break;
	}
	cur_char_ring[last == RING_SIZE - 1 ? 0 : last + 1] = 0;
}

int nextc()
{
	for (;;) {
		if (lexeof)
			return END_OF_SOURCE;
		if (lexptr != nullptr && lexptr < lexend)
			break;
		if (get_src_buf() == nullptr)
			return NO_MORE_SOURCES;
	}
	if (vesk_mb_cur_max > 1) {
		cur_ring_idx = cur_ring_idx == RING_SIZE - 1 ? 0 : cur_ring_idx + 1;
		if (cur_char_ring[cur_ring_idx] == 0)
			measure_char();
	}
	return static_cast<unsigned char>(*lexptr++);
}

void pushback()
{
	if (lexeof || lexptr == nullptr || lexptr <= lexptr_begin)
		return;
	lexptr--;
	if (vesk_mb_cur_max > 1)
		cur_ring_idx = cur_ring_idx == 0 ? RING_SIZE - 1 : cur_ring_idx - 1;
}

/* the byte read last is plain */
static bool last_is_plain()
{
	return vesk_mb_cur_max == 1 || cur_char_ring[cur_ring_idx] == 1;
}

/* nextc, with NOT_PLAIN set on a byte that is not plain */
static int nextp()
{
	int c = nextc();
	if (c >= 0 && !last_is_plain())
		c |= NOT_PLAIN;
	return c;
}

/* un-read a character of nextc/nextp; the end codes are not bytes */
static void unread(int c)
{
	if (c >= 0)
		pushback();
}

char *tokexpand()
{
	static size_t toksize;

	if (tokstart == nullptr) {
		toksize = 60;
		tokstart = static_cast<char *>(emalloc(toksize, "tokexpand", "tokstart"));
		tok = tokstart;
	} else {
		size_t off = tok - tokstart;
		toksize *= 2;
		tokstart = static_cast<char *>(erealloc(tokstart, toksize, "tokexpand", "tokstart"));
		tok = tokstart + off;
	}
	tokend = tokstart + toksize;
	return tok;
}

static inline void tokadd(int c)
{
	if (tok == nullptr || tok == tokend)
		tokexpand();
	*tok++ = static_cast<char>(c);
}

void allow_newline()
{
	for (;;) {
		int c = nextp();
		if (c < 0) {
			unread(c);
			return;
		}
		if (c == '#') {
			while ((c = nextc()) != '\n') {
				if (c < 0) {
					unread(c);
					return;
				}
			}
		}
		if (c == '\n')
			sourceline++;
		if (!is_byte(c) || !std::isspace(c)) {
			pushback();
			return;
		}
	}
}

int newline_eof()
{
	if (lasttok == TK_NEWLINE) {
		sourceline--;
		eof_warned = false;
		reset_mb_state();
		return TK_EOF;
	}
	/* command-line text always ends in a newline of its own; an empty
	 * file has no last line to complain about */
	bool empty = lexptr == nullptr || lexend <= lexptr_begin;
	if (do_lint() && !eof_warned && !empty && (sourcefile == nullptr || sourcefile->kind != SOURCE_TEXT)) {
		lintfunc(_("source file does not end in newline"));
		eof_warned = true;
	}
	sourceline++;
	return TK_NEWLINE;
}

static Instruction *mkrec(int opcode, int count = 1)
{
	return bcalloc(opcode, count, sourceline);
}

static int read_regexp()
{
	int in_brack = 0;
	int c;

	want_regexp = false;
	tok = tokstart;
	for (;;) {
		c = nextp();
		if (c < 0) {
			yyerror(_("unterminated regexp at end of file"));
			break;
		}
		if ((c & NOT_PLAIN) != 0) {
			tokadd(c & 0xFF);
			continue;
		}
		if (c == '[') {
			int c2 = nextp();
			if (c2 == ':' || in_brack == 0)
				in_brack++;
			unread(c2);
			tokadd(c);
			continue;
		}
		if (c == ']') {
			size_t len = tok - tokstart;
			bool first_in_bracket = tokstart[0] == '['
				&& (len == 1 || (len == 2 && tokstart[1] == '^'));
			if (!first_in_bracket)
				in_brack--;
			tokadd(c);
			continue;
		}
		if (c == '\\') {
			c = nextc();
			if (c < 0) {
				yyerror(_("unterminated regexp ends with `\\' at end of file"));
				break;
			}
			if (c == '\n') {
				sourceline++;
				continue;
			}
			tokadd('\\');
			tokadd(c);
			continue;
		}
		if (c == '/') {
			if (in_brack > 0) {
				tokadd(c);
				continue;
			}
			if (do_lint()) {
				int c2 = nextp();
				unread(c2);
				if (c2 == 'i' || c2 == 's') {
					if (source != nullptr)
						lintfunc(_("%s: %d: tawk regex modifier `/.../%c' doesn't work in vesk"),
							 source, sourceline, c2);
					else
						lintfunc(_("tawk regex modifier `/.../%c' doesn't work in vesk"), c2);
				}
			}
			break;
		}
		if (c == '\n') {
			pushback();
			yyerror(_("unterminated regexp"));
			break;
		}
		tokadd(c);
	}
	yylval = mkrec(Op_token);
	lextok(yylval) = estrdup(tokstart, tok - tokstart);
	lextok_len(yylval) = tok - tokstart;
	return lasttok = TK_REGEXP;
}

static int read_string(bool intl)
{
	bool esc_seen = false;
	int c;

	tok = tokstart;
	for (;;) {
		c = nextp();
		if (c == '\n' || c < 0) {
			unread(c);
			yyerror(_("unterminated string"));
			return lasttok = TK_EOF;
		}
		if (c == '\\') {
			c = nextp();
			if (c == '\n') {
				sourceline++;
				continue;
			}
			if (c < 0) {
				yyerror(_("unterminated string"));
				return lasttok = TK_EOF;
			}
			esc_seen = true;
			/* a file name may hold a quote */
			if (!want_source || intl || c != '"')
				tokadd('\\');
			tokadd(c & 0xFF);
			continue;
		}
		if (c == '"')
			break;
		tokadd(c & 0xFF);
	}

	yylval = mkrec(Op_token);
	size_t len = tok - tokstart;
	if (want_source && !intl) {
		lextok(yylval) = estrdup(tokstart, len);
		return lasttok = TK_SOURCE_NAME;
	}
	yylval->opcode = Op_push_i;
	Node *n = make_str_node(tokstart, len, esc_seen ? SCAN_ESCAPES : 0);
	memory(yylval) = n;
	/* a constant of ASCII bytes is marked once, here */
	if (ascii_mark != 0 && !intl && n->stlength != 0 && ascii_bytes(n->stptr, n->stlength))
		n->flags |= ascii_mark;
	if (intl) {
		n->flags |= INTLSTR;
		if ((do_flags & MODE_GEN_POT) != 0)
			dumpintlstr(n->stptr, n->stlength);
	}
	return lasttok = TK_STRING;
}

static int read_number(int c)
{
	bool seen_point = false, seen_e = false, hex_allowed = false;

	tok = tokstart;
	for (;;) {
		bool take = false;
		if (is_digit(c))
			take = true;
		else if (c == '.') {
			if (!seen_point && !seen_e) {
				seen_point = true;
				take = true;
			}
		} else if (c == 'x' || c == 'X') {
			if (do_traditional())
				take = false;
			else if (tok - tokstart == 1) {
				int c2 = nextp();
				unread(c2);
				if (is_byte(c2) && std::isxdigit(c2)) {
					hex_allowed = true;
					take = true;
				}
			} else
				take = true;
		} else if (c == 'e' || c == 'E') {
			if (hex_allowed)
				take = true;
			else if (!seen_e) {
				int c2 = nextp();
				if (is_digit(c2)) {
					unread(c2);
					seen_e = true;
					take = true;
				} else if (c2 == '+' || c2 == '-') {
					int c3 = nextp();
					if (is_digit(c3)) {
						tokadd(c);
						tokadd(c2);
						seen_e = true;
						c = c3;
						continue;
					}
					unread(c3);
					unread(c2);
				} else
					unread(c2);
			}
		} else if ((c >= 'a' && c <= 'd') || c == 'f' || (c >= 'A' && c <= 'D') || c == 'F') {
			take = hex_allowed;
		}
		if (!take)
			break;
		tokadd(c);
		c = nextp();
	}
	unread(c);

	size_t len = tok - tokstart;
	/* the byte that ended the constant stays after it: the conversions stop there */
	tokadd(c >= 0 ? (c & 0xFF) : '\0');
	tokadd('\0');

	int base = do_traditional() ? 10 : get_numbase(tokstart, false);
	if (do_lint()) {
		if (base == 8)
			lintfunc("numeric constant `%.*s' treated as octal", static_cast<int>(len), tokstart);
		else if (base == 16)
			lintfunc("numeric constant `%.*s' treated as hexadecimal", static_cast<int>(len), tokstart);
	}
	double d = base == 10 ? std::atof(tokstart) : nondec2awknum(tokstart, len);

	yylval = mkrec(Op_push_i);
	Node *n = make_number(d);
	if (d >= INT32_MIN && d <= INT32_MAX && d == static_cast<double>(static_cast<int32_t>(d)))
		n->flags |= NUMINT;
	memory(yylval) = n;
	return lasttok = TK_NUMBER;
}

/* per-word diagnostics, each once per word and run */
static void keyword_diagnostics(int mid)
{
	const KeywordEntry &kw = tokentab[mid];
	int32_t &warned = tokentab_warned[mid];

	if (do_lint()) {
		if ((kw.flags & KW_EXTENSION) != 0 && (warned & KW_EXTENSION) == 0) {
			warned |= KW_EXTENSION;
			lintfunc(_("`%s' is a vesk extension"), kw.name);
		}
		if ((kw.flags & KW_NOT_IN_POSIX) != 0 && (warned & KW_NOT_IN_POSIX) == 0) {
			warned |= KW_NOT_IN_POSIX;
			lintfunc(_("POSIX does not allow `%s'"), kw.name);
		}
	}
	if (do_lint_old() && (kw.flags & KW_NOT_IN_OLD_AWK) != 0 && (warned & KW_NOT_IN_OLD_AWK) == 0) {
		warned |= KW_NOT_IN_OLD_AWK;
		warning(_("`%s' is not supported in old awk"), kw.name);
	}
}

static int read_name(int c)
{
	static bool goto_warned;

	tok = tokstart;
	tokadd(c & 0xFF);
	while (is_byte(c = nextp()) && (std::isalnum(c) || c == '_'))
		tokadd(c);
	unread(c);
	size_t len = tok - tokstart;
	tokadd('\0');

	int mid = check_special(tokstart);
	if (mid >= 0) {
		int t = tokentab[mid].token;
		if ((t == TK_INCLUDE || t == TK_LOAD || t == TK_EVAL) && lasttok != '@')
			mid = -1;
		else if (t == TK_EVAL && in_main_context())
			mid = -1;
	}

	if (mid < 0) {
		if (do_lint() && !goto_warned && strcasecmp(tokstart, "goto") == 0) {
			goto_warned = true;
			lintfunc(_("`goto' considered harmful!\n"));
		}
		c = nextp();
		unread(c);
		int token;
		if (c == '(') {
			yylval = mkrec(Op_token, 2);
			token = TK_CALL_NAME;
		} else {
			yylval = mkrec(Op_token);
			token = TK_NAME;
		}
		lextok(yylval) = estrdup(tokstart, len);
		return lasttok = token;
	}

	const KeywordEntry &kw = tokentab[mid];
	keyword_diagnostics(mid);
	if ((kw.flags & KW_ALLOWS_BREAK) != 0)
		break_allowed++;
	if ((kw.flags & KW_ALLOWS_CONTINUE) != 0)
		continue_allowed++;

	switch (kw.token) {
	case TK_BEGIN:
	case TK_END:
	case TK_BEGINFILE:
	case TK_ENDFILE:
	case TK_FUNCTION:
		yylval = mkrec(kw.opcode, 3);
		break;
	case TK_SWITCH:
	case TK_WHILE:
	case TK_DO:
	case TK_FOR:
		if (do_pretty_print())
			yylval = mkrec(kw.opcode, 2);
		break;
	case TK_CASE:
		yylval = mkrec(kw.opcode, 2);
		break;
	/* checked at the keyword as well as at the statement: by the time the
	 * grammar reduces it, its lookahead may already have opened a later
	 * loop (the grammar sees jump_reported set and does not report again) */
	case TK_BREAK:
	case TK_CONTINUE:
		yylval = mkrec(kw.opcode);
		if ((kw.token == TK_BREAK ? break_allowed : continue_allowed) == 0) {
			error_ln(sourceline, kw.token == TK_BREAK
				 ? _("`break' is not allowed outside a loop or switch")
				 : _("`continue' is not allowed outside a loop"));
			jump_reported(yylval) = 1;
		}
		break;
	case TK_INCLUDE:
	case TK_LOAD:
		want_source = true;
		break;
	case TK_EVAL: {
		yylval = mkrec(Op_token);
		char *name = static_cast<char *>(emalloc(len + 2, "yylex", "tokkey"));
		name[0] = '@';
		std::memcpy(name + 1, tokstart, len + 1);
		lextok(yylval) = name;
		break;
	}
	default:
		yylval = mkrec(kw.opcode);
		if (kw.token == TK_BUILTIN || kw.token == TK_LENGTH)
			keyword_row(yylval) = mid;
		break;
	}
	return lasttok = kw.token;
}

int yylex()
{
	static bool did_newline;	/* the newline before a pending "}" was given */
	static bool warned_exp_assign, warned_exp, warned_caret_assign, warned_caret;
	int c;

	yylval = nullptr;
	if (lasttok == TK_SUBSCRIPT_END) {
		lasttok = 0;
		return TK_SUBSCRIPT_END;
	}
	if (lasttok == TK_EOF)
		return 0;

	c = nextc();
	if (c == NO_MORE_SOURCES)
		return 0;
	if (c == END_OF_SOURCE)
		return lasttok = newline_eof();
	pushback();
	lexeme = lexptr;
	lexeme_line = sourceline;
	thisline = nullptr;
	if (want_regexp)
		return read_regexp();

retry:
	while ((c = nextp()) == ' ' || c == '\t' || c == '\r')
		continue;
	lexeme = c >= 0 ? lexptr - 1 : lexptr;
	lexeme_line = sourceline;
	thisline = nullptr;
	if (tokstart == nullptr)
		tokexpand();
	tok = tokstart;

	if (c >= 0 && (c & NOT_PLAIN) != 0)
		return read_name(c);

	switch (c) {
	case END_OF_SOURCE:
		return lasttok = newline_eof();
	case NO_MORE_SOURCES:
		return 0;

	case '\n':
		sourceline++;
		return lasttok = TK_NEWLINE;

	case '#':
		while ((c = nextc()) != '\n') {
			if (c < 0)
				return lasttok = newline_eof();
		}
		sourceline++;
		return lasttok = TK_NEWLINE;

	case '\\':
		c = nextp();
		if (c == '\r') {
			c = nextp();
			if (c != '\n')
				unread(c);
		}
		if (c == '\n') {
			sourceline++;
			goto retry;
		}
		yyerror(_("backslash not last character on line"));
		return lasttok = TK_EOF;

	case '$':
		yylval = mkrec(Op_field_spec);
		return lasttok = c;
	case '@':
		return lasttok = c;
	case '(':
		in_parens++;
		return lasttok = c;
	case ')':
		in_parens--;
		return lasttok = c;
	case '{':
		if (++in_braces == 1)
			firstline = sourceline;
		return lasttok = c;
	case '}':
		if (!did_newline) {
			did_newline = true;
			pushback();
			return lasttok = TK_NEWLINE;
		}
		did_newline = false;
		if (--in_braces == 0)
			lastline = sourceline;
		return lasttok = c;
	case ',':
	case ';':
	case '[':
		return lasttok = c;
	case ']': {
		int c2 = nextp();
		unread(c2);
		if (c2 == '[') {
			yylval = mkrec(Op_sub_array);
			return lasttok = ']';
		}
		yylval = mkrec(Op_subscript);
		lasttok = TK_SUBSCRIPT_END;	/* due next */
		return ']';
	}

	case '?':
	case ':':
		yylval = mkrec(Op_cond_exp);
		if (!do_posix())
			allow_newline();
		return lasttok = c;

	case '*':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_assign_times);
			return lasttok = TK_ASSIGN_OP;
		}
		if (c == '*' && !do_posix()) {
			c = nextp();
			if (c == '=') {
				if (!warned_exp_assign) {
					warned_exp_assign = true;
					if (do_lint())
						lintfunc(_("POSIX does not allow operator `**='"));
					if (do_lint_old())
						warning(_("old awk does not support operator `**='"));
				}
				yylval = mkrec(Op_assign_exp);
				return lasttok = TK_ASSIGN_OP;
			}
			unread(c);
			if (!warned_exp) {
				warned_exp = true;
				if (do_lint())
					lintfunc(_("POSIX does not allow operator `**'"));
				if (do_lint_old())
					warning(_("old awk does not support operator `**'"));
			}
			yylval = mkrec(Op_exp);
			return lasttok = '^';
		}
		unread(c);
		yylval = mkrec(Op_times);
		return lasttok = '*';

	case '/':
		c = nextp();
		unread(c);
		if (c == '=')
			return lasttok = TK_SLASH_EQUAL;
		yylval = mkrec(Op_quotient);
		return lasttok = '/';

	case '%':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_assign_mod);
			return lasttok = TK_ASSIGN_OP;
		}
		unread(c);
		yylval = mkrec(Op_mod);
		return lasttok = '%';

	case '^':
		c = nextp();
		if (c == '=') {
			if (do_lint_old() && !warned_caret_assign) {
				warned_caret_assign = true;
				warning(_("operator `^=' is not supported in old awk"));
			}
			yylval = mkrec(Op_assign_exp);
			return lasttok = TK_ASSIGN_OP;
		}
		unread(c);
		if (do_lint_old() && !warned_caret) {
			warned_caret = true;
			warning(_("operator `^' is not supported in old awk"));
		}
		yylval = mkrec(Op_exp);
		return lasttok = '^';

	case '+':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_assign_plus);
			return lasttok = TK_ASSIGN_OP;
		}
		if (c == '+') {
			yylval = mkrec(Op_symbol);
			return lasttok = TK_INCREMENT;
		}
		unread(c);
		yylval = mkrec(Op_plus);
		return lasttok = '+';

	case '-':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_assign_minus);
			return lasttok = TK_ASSIGN_OP;
		}
		if (c == '-') {
			yylval = mkrec(Op_symbol);
			return lasttok = TK_DECREMENT;
		}
		unread(c);
		yylval = mkrec(Op_minus);
		return lasttok = '-';

	case '!':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_notequal);
			return lasttok = TK_RELOP;
		}
		if (c == '~') {
			yylval = mkrec(Op_nomatch);
			return lasttok = TK_MATCH_OP;
		}
		unread(c);
		yylval = mkrec(Op_symbol);
		return lasttok = '!';

	case '<':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_leq);
			return lasttok = TK_RELOP;
		}
		unread(c);
		yylval = mkrec(Op_less);
		return lasttok = '<';

	case '=':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_equal);
			return lasttok = TK_RELOP;
		}
		unread(c);
		yylval = mkrec(Op_assign);
		return lasttok = TK_ASSIGN;

	case '>':
		c = nextp();
		if (c == '=') {
			yylval = mkrec(Op_geq);
			return lasttok = TK_RELOP;
		}
		if (c == '>') {
			yylval = mkrec(Op_symbol);
			redir_type(yylval) = redirect_append;
			return lasttok = TK_OUTPUT_REDIRECT;
		}
		unread(c);
		if (in_print && in_parens == 0) {
			yylval = mkrec(Op_symbol);
			redir_type(yylval) = redirect_output;
			return lasttok = TK_OUTPUT_REDIRECT;
		}
		yylval = mkrec(Op_greater);
		return lasttok = '>';

	case '~':
		yylval = mkrec(Op_match);
		return lasttok = TK_MATCH_OP;

	case '&':
		c = nextp();
		if (c == '&') {
			yylval = mkrec(Op_and);
			allow_newline();
			return lasttok = TK_AND;
		}
		unread(c);
		yylval = mkrec(Op_symbol);
		return lasttok = '&';

	case '|':
		c = nextp();
		if (c == '|') {
			yylval = mkrec(Op_or);
			allow_newline();
			return lasttok = TK_OR;
		}
		if (c == '&' && !do_traditional()) {
			yylval = mkrec(Op_symbol);
			redir_type(yylval) = redirect_twoway;
			return lasttok = in_print && in_parens == 0 ? TK_OUTPUT_REDIRECT : TK_INPUT_PIPE;
		}
		unread(c);
		yylval = mkrec(Op_symbol);
		if (in_print && in_parens == 0) {
			redir_type(yylval) = redirect_pipe;
			return lasttok = TK_OUTPUT_REDIRECT;
		}
		redir_type(yylval) = redirect_pipein;
		return lasttok = TK_INPUT_PIPE;

	case '.': {
		int c2 = nextp();
		unread(c2);
		if (!is_digit(c2))
			return lasttok = '.';
		return read_number(c);
	}
	case '0': case '1': case '2': case '3': case '4':
	case '5': case '6': case '7': case '8': case '9':
		return read_number(c);

	case '"':
		return read_string(false);

	case '_':
		if (!do_traditional() && lasttok != '$') {
			int c2 = nextp();
			if (c2 == '"')
				return read_string(true);
			unread(c2);
		}
		return read_name(c);

	default:
		break;
	}

	if (is_byte(c) && std::isalpha(c))
		return read_name(c);
	yyerror(_("invalid char '%c' in expression"), c);
	return lasttok = TK_EOF;
}

} // namespace vesk
