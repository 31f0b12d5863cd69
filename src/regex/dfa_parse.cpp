// DFA parser: recursive descent over the lexer's tokens into postfix
// order; counted repetitions are expanded into copies.
#include "regex/dfa_internal.h"

namespace vesk {
namespace dfa_impl {


// Turns pattern text into postfix tokens appended to dfa->tokens. tok is the single token of
// lookahead: regexp, branch, closure and atom call down in that order, and each returns with tok
// on the first token it did not use. Operands precede their operator, which lets closure find the
// last operand by walking backwards. dfaparse must set up the lexer's shared state before the
// first lex().
static DfaToken tok;
// Running count of stacked operands: operands add one, binary operators take one away.
static size_t depth;

static void addtok_raw(DfaToken t)
{
	DfaMatcher *d = dfa;
	grow_for(d->tokens, d->token_capacity, d->token_count);
	d->tokens[d->token_count++] = t;
	switch (t) {
	case TOK_OPTIONAL:
	case TOK_STAR:
	case TOK_PLUS:
		break;
	case TOK_CONCAT:
	case TOK_OR:
		depth--;
		break;
	case TOK_EMPTY:
		depth++;
		break;
	default:
		d->leaf_count++;
		depth++;
		break;
	}
	if (depth > d->stack_depth)
		d->stack_depth = depth;
}

/* The bytes of one character, concatenated. */
static void add_bytes(const unsigned char *b, int n)
{
	addtok_raw(b[0]);
	for (int i = 1; i < n; i++) {
		addtok_raw(b[i]);
		addtok_raw(TOK_CONCAT);
	}
}

// Two wide members W1 and W2 with a byte part S come out as W1 W2 OR S OR, a single operand for
// the next operator.
static void addtok(DfaToken t)
{
	if (t != TOK_MB_SET) {
		addtok_raw(t);
		return;
	}
	/* a bracket with members of several bytes: an alternation of them and
	   of its one-byte part */
	for (size_t i = 0; i < bracket_wide_count; i++) {
		add_bytes(bracket_wides[i].bytes, bracket_wides[i].len);
		if (i > 0)
			addtok_raw(TOK_OR);
	}
	if (bracket_byte_token >= 0) {
		addtok_raw(bracket_byte_token);
		if (bracket_wide_count > 0)
			addtok_raw(TOK_OR);
	}
	bracket_wide_count = 0;
}

static void regexp();

static void atom()
{
	switch (tok) {
	case TOK_WCHAR:
		add_bytes(wc_bytes, wc_len);
		tok = lex();
		return;
	case TOK_LPAREN:
		tok = lex();
		regexp();
		if (tok != TOK_RPAREN)
			dfaerror("unbalanced (");
		tok = lex();
		return;
	case TOK_BACKREF:
	case TOK_LINE_START:
	case TOK_LINE_END:
	case TOK_WORD_START:
	case TOK_WORD_END:
	case TOK_WORD_EDGE:
	case TOK_NOT_WORD_EDGE:
	case TOK_ANYCHAR:
	case TOK_MB_SET:
		addtok(tok);
		tok = lex();
		return;
	// An operator, a closing parenthesis or the end stands for an empty operand, as in a| or (),
	// and stays in tok for the caller.
	default:
		if ((tok >= 0 && tok < 256) || tok >= TOK_SET) {
			addtok(tok);
			tok = lex();
		} else
			addtok(TOK_EMPTY);
		return;
	}
}

static size_t nsubtoks(size_t end)
{
	DfaToken t = dfa->tokens[end - 1];
	switch (t) {
	case TOK_OPTIONAL:
	case TOK_STAR:
	case TOK_PLUS:
		return 1 + nsubtoks(end - 1);
	case TOK_CONCAT:
	case TOK_OR: {
		// The right operand ends just before the operator, so its size locates the left one. For a
		// b CONCAT c OR the total is 1 + 1 + 3 = 5.
		size_t r = nsubtoks(end - 1);
		return 1 + r + nsubtoks(end - 1 - r);
	}
	default:
		return 1;
	}
}

static void copytoks(size_t start, size_t count)
{
	for (size_t i = 0; i < count; i++)
		addtok_raw(dfa->tokens[start + i]);
}

static void closure()
{
	atom();
	while (tok == TOK_OPTIONAL || tok == TOK_STAR || tok == TOK_PLUS || tok == TOK_REPEAT) {
		if (tok == TOK_REPEAT && (minrep != 0 || maxrep != 0)) {
			// Measured before PLUS or OPTIONAL is added, so the copies are of the bare operand:
			// x{2,4} becomes x x x? x?, and x{3,} becomes x+ x x.
			size_t k = nsubtoks(dfa->token_count);
			size_t s = dfa->token_count - k;
			if (maxrep < 0)
				addtok_raw(TOK_PLUS);
			if (minrep == 0)
				addtok_raw(TOK_OPTIONAL);
			int i = 1;
			for (; i < minrep; i++) {
				if (dfa->token_count + k + 1 > MAX_TOKENS) {
					dfa->over_budget = true;
					break;
				}
				copytoks(s, k);
				addtok_raw(TOK_CONCAT);
			}
			for (; !dfa->over_budget && i < maxrep; i++) {
				if (dfa->token_count + k + 2 > MAX_TOKENS) {
					dfa->over_budget = true;
					break;
				}
				copytoks(s, k);
				addtok_raw(TOK_OPTIONAL);
				addtok_raw(TOK_CONCAT);
			}
			tok = lex();
		} else if (tok == TOK_REPEAT) {
			// x{0} leaves no operand, so the nested closure must supply one: the next atom, or
			// TOK_EMPTY at the end of the branch.
			dfa->token_count -= nsubtoks(dfa->token_count);
			tok = lex();
			closure();
		} else {
			addtok(tok);
			tok = lex();
		}
	}
}

static void branch()
{
	closure();
	while (tok != TOK_RPAREN && tok != TOK_OR && tok >= 0) {
		closure();
		addtok(TOK_CONCAT);
	}
}

static void regexp()
{
	branch();
	while (tok == TOK_OR) {
		tok = lex();
		branch();
		addtok(TOK_OR);
	}
}

void dfaparse(const char *s, size_t len, DfaMatcher *d)
{
	dfa = d;
	lexptr = s;
	lexleft = len;
	lasttok = TOK_END;
	laststart = true;
	parens = 0;
	cur_mb_len = 0;
	std::memset(&mbs, 0, sizeof mbs);
	if (!syntax_bits_set)
		dfaerror("no syntax specified");
	tok = lex();
	depth = d->stack_depth;
	regexp();
	if (tok != TOK_END)
		dfaerror("unbalanced )");
	// Patterns get distinct end tokens, TOK_END, then TOK_END - 1 and so on; from the second on,
	// OR joins each to the earlier ones.
	addtok(TOK_END - (DfaToken) d->pattern_count);
	addtok(TOK_CONCAT);
	if (d->pattern_count != 0)
		addtok(TOK_OR);
	d->pattern_count++;
}

} // namespace dfa_impl
} // namespace vesk
