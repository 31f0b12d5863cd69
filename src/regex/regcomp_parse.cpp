// Tokenizer and recursive-descent parser of patterns: alternation,
// concatenation, atoms with repetition. The syntax word decides which
// bytes are operators and which misplaced operators are errors.
#include "regex/regex_internal.h"

#include <cctype>

namespace vesk {

// Callers pass an unsigned char value, which keeps the argument in the range isalnum accepts.
static inline bool is_word_byte(unsigned c) { return isalnum(int(c)) || c == '_'; }

/* A "$" looks one token ahead for an alternation or a group close; the
   lookahead itself never needs to look further (a "$" is neither). */
static int peek_token_1(RegexToken *tok, RegexInput *in, RegexSyntax syntax, bool lookahead)
{
	// Length 0 keeps fetch_token at the end, so fetching again gives RT_END again.
	if (re_string_eoi(in)) {
		tok->type = RT_END;
		return 0;
	}
	unsigned char c = re_string_peek_byte(in, 0);
	tok->opr.c = c;
	tok->bits = static_cast<uint8_t>(tok->bits & ~(TK_WORD_CHAR | TK_PARTIAL_MB));
	tok->constraint = 0;

	// A later byte of a multibyte character is plain text even if its value equals that of an
	// operator. parse_expression joins such bytes to the first one.
	if (in->mb_max > 1 && !re_string_first_byte(in, in->cursor)) {
		tok->type = RT_CHAR;
		tok->bits |= TK_PARTIAL_MB;
		return 1;
	}
	if (c == '\\') {
		// A backslash with nothing after it gets its own type, which parse_expression reports as
		// REG_EESCAPE.
		if (in->cursor + 1 >= in->length) {
			tok->type = RT_BACKSLASH;
			return 1;
		}
		// The case of this byte matters, since \w and \W, \s and \S, \b and \B are opposites.
		unsigned char c2 = re_string_peek_byte_case(in, 1);
		tok->opr.c = c2;
		// An escaped byte is literal unless a case below turns it into an operator, so "\." is a
		// plain dot. The syntax flags make either the bare or the escaped form of bars,
		// parentheses and braces the operator, never both.
		tok->type = RT_CHAR;
		bool word;
		if (in->mb_max > 1)
			word = is_word_wchar(re_string_wchar_at(in, in->cursor + 1));
		else
			word = is_word_byte(c2);
		if (word)
			tok->bits |= TK_WORD_CHAR;
		bool tov = !(syntax & RE_NO_TOV_OPS);
		switch (c2) {
		case '|':
			if (!(syntax & RE_LIMITED_OPS) && !(syntax & RE_NO_BK_VBAR))
				tok->type = RT_ALT;
			break;
		case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
			if (!(syntax & RE_NO_BK_REFS)) {
				tok->type = RT_BACKREF;
				// Group indexes count from 0, so "\1" refers to index 0, matching the numbers
				// parse_sub_exp hands out.
				tok->opr.idx = c2 - '1';
			}
			break;
		case '<':
			if (tov) {
				tok->type = RT_ANCHOR;
				tok->opr.anchor = ANCHOR_WORD_START;
			}
			break;
		case '>':
			if (tov) {
				tok->type = RT_ANCHOR;
				tok->opr.anchor = ANCHOR_WORD_END;
			}
			break;
		case 'b':
			if (tov) {
				tok->type = RT_ANCHOR;
				tok->opr.anchor = ANCHOR_WORD_EDGE;
			}
			break;
		case 'B':
			if (tov) {
				tok->type = RT_ANCHOR;
				tok->opr.anchor = ANCHOR_NOT_WORD_EDGE;
			}
			break;
		case 'w':
			if (tov)
				tok->type = RT_WORD;
			break;
		case 'W':
			if (tov)
				tok->type = RT_NOT_WORD;
			break;
		case 's':
			if (tov)
				tok->type = RT_SPACE;
			break;
		case 'S':
			if (tov)
				tok->type = RT_NOT_SPACE;
			break;
		case '`':
			if (tov) {
				tok->type = RT_ANCHOR;
				tok->opr.anchor = ANCHOR_BUF_START;
			}
			break;
		case '\'':
			if (tov) {
				tok->type = RT_ANCHOR;
				tok->opr.anchor = ANCHOR_BUF_END;
			}
			break;
		case '(':
			if (!(syntax & RE_NO_BK_PARENS))
				tok->type = RT_GROUP_OPEN;
			break;
		case ')':
			if (!(syntax & RE_NO_BK_PARENS))
				tok->type = RT_GROUP_CLOSE;
			break;
		case '+':
			if (!(syntax & RE_LIMITED_OPS) && (syntax & RE_BK_PLUS_QM))
				tok->type = RT_PLUS;
			break;
		case '?':
			if (!(syntax & RE_LIMITED_OPS) && (syntax & RE_BK_PLUS_QM))
				tok->type = RT_OPTIONAL;
			break;
		case '{':
			if ((syntax & RE_INTERVALS) && !(syntax & RE_NO_BK_BRACES))
				tok->type = RT_INTERVAL_OPEN;
			break;
		case '}':
			if ((syntax & RE_INTERVALS) && !(syntax & RE_NO_BK_BRACES))
				tok->type = RT_INTERVAL_CLOSE;
			break;
		default:
			break;
		}
		return 2;
	}

	tok->type = RT_CHAR;
	bool word;
	if (in->mb_max > 1)
		word = is_word_wchar(re_string_wchar_at(in, in->cursor));
	else
		word = is_word_byte(c);
	if (word)
		tok->bits |= TK_WORD_CHAR;

	switch (c) {
	case '\n':
		if (syntax & RE_NEWLINE_ALT)
			tok->type = RT_ALT;
		break;
	case '|':
		if (!(syntax & RE_LIMITED_OPS) && (syntax & RE_NO_BK_VBAR))
			tok->type = RT_ALT;
		break;
	case '*':
		tok->type = RT_STAR;
		break;
	case '+':
		if (!(syntax & RE_LIMITED_OPS) && !(syntax & RE_BK_PLUS_QM))
			tok->type = RT_PLUS;
		break;
	case '?':
		if (!(syntax & RE_LIMITED_OPS) && !(syntax & RE_BK_PLUS_QM))
			tok->type = RT_OPTIONAL;
		break;
	case '{':
		if ((syntax & RE_INTERVALS) && (syntax & RE_NO_BK_BRACES))
			tok->type = RT_INTERVAL_OPEN;
		break;
	case '}':
		if ((syntax & RE_INTERVALS) && (syntax & RE_NO_BK_BRACES))
			tok->type = RT_INTERVAL_CLOSE;
		break;
	case '(':
		if (syntax & RE_NO_BK_PARENS)
			tok->type = RT_GROUP_OPEN;
		break;
	case ')':
		if (syntax & RE_NO_BK_PARENS)
			tok->type = RT_GROUP_CLOSE;
		break;
	case '[':
		tok->type = RT_BRACKET_OPEN;
		break;
	case '.':
		tok->type = RT_ANY;
		break;
	case '^':
		// A caret inside the pattern is literal, as in "a^b", unless a flag says otherwise or it
		// follows a newline that acts as an alternation. The parser adds RE_CARET_ANCHORS_HERE for
		// the one token after a group open or a bar, which makes "(^a" and "a|^b" anchors.
		if (!(syntax & (RE_CONTEXT_INDEP_ANCHORS | RE_CARET_ANCHORS_HERE)) && in->cursor != 0) {
			unsigned char prev = re_string_peek_byte(in, -1);
			if (!(syntax & RE_NEWLINE_ALT) || prev != '\n')
				break;
		}
		tok->type = RT_ANCHOR;
		tok->opr.anchor = ANCHOR_LINE_START;
		break;
	case '$':
		// Before the end of the pattern a "$" anchors only if an alternation or a group close
		// comes next: "(a$)" has an anchor, "a$b" a literal.
		if (!(syntax & RE_CONTEXT_INDEP_ANCHORS) && in->cursor + 1 != in->length) {
			if (lookahead)
				break; /* the caller only asks for ALT or GROUP_CLOSE */
			RegexToken next;
			// The peek reads the old flag bits of the token before masking them, so the token must
			// start out cleared.
			memset(&next, 0, sizeof next);
			in->cursor++;
			peek_token_1(&next, in, syntax, true);
			in->cursor--;
			if (next.type != RT_ALT && next.type != RT_GROUP_CLOSE)
				break;
		}
		tok->type = RT_ANCHOR;
		tok->opr.anchor = ANCHOR_LINE_END;
		break;
	default:
		break;
	}
	return 1;
}

// Leaves the cursor where it was and returns the token's length, so a caller can look without
// consuming.
int peek_token(RegexToken *tok, RegexInput *in, RegexSyntax syntax) { return peek_token_1(tok, in, syntax, false); }

// Tokenizer for the inside of a bracket, where "*", "." and the other pattern operators are plain
// bytes. It returns the length to add to the cursor. RT_NON_MATCH is given for any "^";
// parse_bracket_exp treats it as negation only in first place.
int peek_token_bracket(RegexToken *tok, RegexInput *in, RegexSyntax syntax)
{
	if (re_string_eoi(in)) {
		tok->type = RT_END;
		return 0;
	}
	unsigned char c = re_string_peek_byte(in, 0);
	tok->opr.c = c;
	tok->constraint = 0;
	if (in->mb_max > 1 && !re_string_first_byte(in, in->cursor)) {
		tok->type = RT_CHAR;
		return 1;
	}
	if (c == '\\' && (syntax & RE_BACKSLASH_ESCAPE_IN_LISTS) && in->cursor + 1 < in->length) {
		// Here the peek itself moves the cursor past the backslash and returns 1 for the escaped
		// byte alone. Peeking again before consuming would read that byte afresh, without its
		// escape.
		in->cursor++;
		tok->opr.c = re_string_peek_byte(in, 0);
		tok->type = RT_CHAR;
		return 1;
	}
	if (c == '[') {
		unsigned char c2 = in->cursor + 1 < in->length ? re_string_peek_byte(in, 1) : 0;
		// Keeps the delimiter that parse_bracket_symbol will look for; the literal case below puts
		// "[" back.
		tok->opr.c = c2;
		int len = 2;
		switch (c2) {
		case '.':
			tok->type = RT_COLL_OPEN;
			break;
		case '=':
			tok->type = RT_EQUIV_OPEN;
			break;
		case ':':
			if (syntax & RE_CHAR_CLASSES) {
				tok->type = RT_CLASS_OPEN;
				break;
			}
			[[fallthrough]];
		default:
			tok->type = RT_CHAR;
			tok->opr.c = c;
			len = 1;
			break;
		}
		return len;
	}
	switch (c) {
	case '-':
		tok->type = RT_RANGE_DASH;
		break;
	case ']':
		tok->type = RT_BRACKET_CLOSE;
		break;
	case '^':
		tok->type = RT_NON_MATCH;
		break;
	default:
		tok->type = RT_CHAR;
		break;
	}
	return 1;
}

void fetch_token(RegexToken *tok, RegexInput *in, RegexSyntax syntax) { in->cursor += peek_token(tok, in, syntax); }

/* ---- the descent ---- */

static RegexTreeNode *parse_reg_exp(RegexInput *in, PatternBuffer *buf, RegexToken *tok, RegexSyntax syntax,
                                    int nest, int *err);

// Frees the sets owned by a subtree that is being given up. The nodes themselves stay in the
// program's blocks. A null tree, meaning an empty expression, is accepted.
static void release_tree(RegexTreeNode *t)
{
	if (t)
		postorder(t, free_tree, nullptr);
}

// Parses a group after its opening token and returns with tok still on the closing one;
// parse_expression fetches the next. The depth limit bounds the recursion through parse_reg_exp,
// and going past it reports REG_ESPACE.
static RegexTreeNode *parse_sub_exp(RegexInput *in, PatternBuffer *buf, RegexToken *tok, RegexSyntax syntax,
                                    int nest, int *err)
{
	RegexProgram *p = buf->program;
	RegexTreeNode *tree;
	if (nest > RE_MAX_PARSE_DEPTH) {
		*err = REG_ESPACE;
		return nullptr;
	}
	// Numbered at the opening, so in "((a)b)" the outer group is 0 and the inner one 1.
	uint64_t cur_nsub = buf->re_nsub++;
	fetch_token(tok, in, syntax | RE_CARET_ANCHORS_HERE);
	// "()" gives a group node without a child.
	if (tok->type == RT_GROUP_CLOSE)
		tree = nullptr;
	else {
		tree = parse_reg_exp(in, buf, tok, syntax, nest, err);
		if (*err == REG_NOERROR && tok->type != RT_GROUP_CLOSE) {
			release_tree(tree);
			*err = REG_EPAREN;
		}
		if (*err != REG_NOERROR)
			return nullptr;
	}
	// Set only after the close, so "(a\1)" is refused because the group is still open when the
	// reference is read. Indexes 0 to 8 are the ones \1 to \9 can name.
	if (cur_nsub <= 8)
		p->completed_groups |= uint64_t(1) << cur_nsub;
	RegexTreeNode *g = create_tree(p, tree, nullptr, RT_GROUP);
	if (!g) {
		release_tree(tree);
		*err = REG_ESPACE;
		return nullptr;
	}
	g->token.opr.idx = int32_t(cur_nsub);
	return g;
}

/* What the last repetition made of an operand without groups: a repetition
   of a star, and the nullable or unbounded repetitions of a plus or an
   option, equal a star. Folding them keeps "a*+++" from doubling its tree
   with every operator. */
enum RepeatShape { SHAPE_NONE, SHAPE_STAR, SHAPE_PLUS, SHAPE_OPTIONAL };

// An end of -1 means no upper bound: {0,} is a star, {1,} a plus and {0,1} an option, while {2,}
// or {3} has no shape to fold.
static RepeatShape shape_of(int start, int end)
{
	if (end == -1)
		return start == 0 ? SHAPE_STAR : start == 1 ? SHAPE_PLUS : SHAPE_NONE;
	return start == 0 && end == 1 ? SHAPE_OPTIONAL : SHAPE_NONE;
}

// Applies one repetition to elem and fetches the token after it. A null result without an error
// means that nothing is left to match. On an error elem is not released here; parse_expression
// does that. A null shape turns folding off.
static RegexTreeNode *parse_dup_op(RegexTreeNode *elem, RegexInput *in, RegexProgram *p, RegexToken *tok,
                                   RegexSyntax syntax, RepeatShape *shape, int *err)
{
	RegexTreeNode *tree = nullptr, *old_tree = nullptr;
	int start, end;
	// The cursor is already past the opening brace. Together with the saved token this allows a
	// return to just after the brace if the interval turns out to be invalid.
	int32_t start_idx = in->cursor;
	RegexToken start_token = *tok;

	if (tok->type == RT_INTERVAL_OPEN) {
		end = 0;
		start = fetch_number(in, tok, syntax);
		if (start == -1) {
			if (tok->type == RT_CHAR && tok->opr.c == ',')
				start = 0; /* "{,m}" is "{0,m}" */
			else {
				*err = REG_BADBR; /* "{}" */
				return nullptr;
			}
		}
		// A missing upper number comes back as -1, so "{2,}" has no upper bound, and "{3}" sets
		// both bounds to 3.
		if (start != -2) {
			if (tok->type == RT_INTERVAL_CLOSE)
				end = start;
			else if (tok->type == RT_CHAR && tok->opr.c == ',')
				end = fetch_number(in, tok, syntax);
			else
				end = -2;
		}
		if (start == -2 || end == -2) {
			if (!(syntax & RE_INVALID_INTERVAL_ORD)) {
				*err = tok->type == RT_END ? REG_EBRACE : REG_BADBR;
				return nullptr;
			}
			// The brace becomes an ordinary character: the text after it is read again, and the
			// plain token ends the caller's repetition loop, so parse_branch takes "{" as the next
			// expression.
			in->cursor = start_idx;
			*tok = start_token;
			tok->type = RT_CHAR;
			return elem;
		}
		// The second test catches "{1,2,3}", where the second number ends at a comma instead of
		// the close.
		if ((end != -1 && start > end) || tok->type != RT_INTERVAL_CLOSE) {
			*err = REG_BADBR;
			return nullptr;
		}
	} else {
		start = tok->type == RT_PLUS ? 1 : 0;
		end = tok->type == RT_OPTIONAL ? 1 : -1;
	}

	// Fetched before the early returns below, so the caller's loop moves on even when there is no
	// operand, as with the star in "a{0}*".
	fetch_token(tok, in, syntax);

	if (!elem)
		return nullptr;
	// {0} removes the operand, so its sets are freed now, while they can still be reached.
	if (start == 0 && end == 0) {
		release_tree(elem);
		return nullptr;
	}
	if (shape) {
		switch (*shape) {
		case SHAPE_STAR: /* elem is Y*: every repetition of it is itself */
			return elem;
		// In a plus, elem->left is the first operand and holds any set it owns; the copy under the
		// star is marked as a duplicate. Building the star on the left child therefore loses no
		// owner.
		case SHAPE_PLUS: /* elem is Y Y*, built on elem->left */
			if (start == 1 && end == -1)
				return elem;
			if (start == 0) {
				*shape = SHAPE_STAR;
				if (!(tree = create_tree(p, elem->left, nullptr, RT_STAR)))
					goto espace;
				return tree;
			}
			break;
		case SHAPE_OPTIONAL: /* elem is Y or nothing, built on elem->left */
			if (start == 0 && end == 1)
				return elem;
			if (end == -1) {
				*shape = SHAPE_STAR;
				if (!(tree = create_tree(p, elem->left, nullptr, RT_STAR)))
					goto espace;
				return tree;
			}
			break;
		case SHAPE_NONE:
			break;
		}
		*shape = shape_of(start, end);
	}

	// Lays down the required copies first. For "a{2,4}" this makes aa and keeps it in old_tree,
	// while elem becomes a fresh copy for the optional part.
	if (start > 0) {
		tree = elem;
		for (int i = 2; i <= start; ++i) {
			elem = duplicate_tree(elem, p);
			if (!elem)
				goto espace;
			tree = create_tree(p, tree, elem, RT_CONCAT);
			if (!tree)
				goto espace;
		}
		if (start == end)
			return tree;
		/* copy before the optional marking */
		elem = duplicate_tree(elem, p);
		if (!elem)
			goto espace;
		old_tree = tree;
	}

	// Marks the group as one that may be skipped. Copies keep the group index, so the visitor
	// compares indexes rather than nodes.
	if (elem->token.type == RT_GROUP)
		postorder(elem, mark_opt_subexp, reinterpret_cast<void *>(intptr_t(elem->token.opr.idx)));

	// An alternation without a right child means "this or nothing".
	tree = create_tree(p, elem, nullptr, end == -1 ? RT_STAR : RT_ALT);
	if (!tree)
		goto espace;

	// Each pass appends a copy and makes the whole optional again. For "a{2,4}" it runs once, with
	// i at 4, and yields ((a|)a|), which takes zero to two more. With no upper bound, end is -1
	// and the loop does not run.
	for (int i = start + 2; i <= end; ++i) {
		elem = duplicate_tree(elem, p);
		if (!elem)
			goto espace;
		tree = create_tree(p, tree, elem, RT_CONCAT);
		if (!tree)
			goto espace;
		tree = create_tree(p, tree, nullptr, RT_ALT);
		if (!tree)
			goto espace;
	}

	if (old_tree) {
		tree = create_tree(p, old_tree, tree, RT_CONCAT);
		if (!tree)
			goto espace;
	}
	return tree;

espace:
	*err = REG_ESPACE;
	return nullptr;
}

// Parses one atom and the repetitions after it, leaving tok on the token that follows. Null
// without an error means an empty expression, which is why callers test both err and the result.
static RegexTreeNode *parse_expression(RegexInput *in, PatternBuffer *buf, RegexToken *tok, RegexSyntax syntax,
                                       int nest, int *err)
{
	RegexProgram *p = buf->program;
	RegexTreeNode *tree;
	// Declared here and set further down because the jumps to espace pass that point, and C++
	// forbids jumping over an initialised declaration.
	RepeatShape shape;
	bool foldable;

again:
	switch (tok->type) {
	case RT_CHAR:
		// A byte that is no character alone and is not followed by a continuation of one stands
		// for itself as a raw byte.
		if (p->mb_max > 1 && !bitset_contains(p->single_byte_chars, tok->opr.c)
		    && (re_string_eoi(in) || re_string_first_byte(in, in->cursor))) {
			tree = build_raw_byte_op(p, tok->opr.c, err);
			if (!tree)
				return nullptr;
			break;
		}
		tree = create_token_tree(p, nullptr, nullptr, tok);
		if (!tree)
			goto espace;
		if (p->mb_max > 1) {
			// Joins the bytes of one character under concatenations before any repetition is read,
			// so a star after a two-byte character repeats both bytes and not just the second.
			while (!re_string_eoi(in) && !re_string_first_byte(in, in->cursor)) {
				fetch_token(tok, in, syntax);
				RegexTreeNode *rest = create_token_tree(p, nullptr, nullptr, tok);
				if (!rest)
					goto espace;
				tree = create_tree(p, tree, rest, RT_CONCAT);
				if (!tree)
					goto espace;
			}
		}
		break;

	case RT_GROUP_OPEN:
		tree = parse_sub_exp(in, buf, tok, syntax, nest + 1, err);
		if (*err != REG_NOERROR && !tree)
			return nullptr;
		break;

	case RT_BRACKET_OPEN:
		tree = parse_bracket_exp(in, p, tok, syntax, err);
		if (*err != REG_NOERROR && !tree)
			return nullptr;
		break;

	case RT_BACKREF:
		// Only a group that has already closed may be referred to.
		if (!(p->completed_groups & (uint64_t(1) << tok->opr.idx))) {
			*err = REG_ESUBREG;
			return nullptr;
		}
		p->backref_groups |= uint64_t(1) << tok->opr.idx;
		tree = create_token_tree(p, nullptr, nullptr, tok);
		if (!tree)
			goto espace;
		++p->backref_count;
		// The flag is set for back references in single-byte locales too, so it does not by itself
		// mean that the pattern holds multibyte characters.
		p->has_multibyte_nodes = true;
		break;

	// An operator with nothing before it. Depending on the syntax it is an error, is dropped, or
	// falls through to become a literal at the end of this chain.
	case RT_INTERVAL_OPEN:
		if (syntax & RE_CONTEXT_INVALID_DUP) {
			*err = REG_BADRPT;
			return nullptr;
		}
		[[fallthrough]];
	case RT_STAR:
	case RT_PLUS:
	case RT_OPTIONAL:
		if (syntax & RE_CONTEXT_INVALID_OPS) {
			*err = REG_BADRPT;
			return nullptr;
		}
		if (syntax & RE_CONTEXT_INDEP_OPS) {
			/* the operator has nothing to repeat: drop it */
			fetch_token(tok, in, syntax);
			goto again;
		}
		[[fallthrough]];
	case RT_GROUP_CLOSE:
		// The type is tested again because operators fall into this case as well. A group close
		// reaches it at the top level, where parse_branch does not stop for one.
		if (tok->type == RT_GROUP_CLOSE && !(syntax & RE_UNMATCHED_RIGHT_PAREN_ORD)) {
			*err = REG_UNMATCHED_RPAREN;
			return nullptr;
		}
		[[fallthrough]];
	case RT_INTERVAL_CLOSE:
		tok->type = RT_CHAR;
		tree = create_token_tree(p, nullptr, nullptr, tok);
		if (!tree)
			goto espace;
		break;

	case RT_ANCHOR:
		if ((tok->opr.anchor & (ANCHOR_WORD_EDGE | ANCHOR_NOT_WORD_EDGE | ANCHOR_WORD_START | ANCHOR_WORD_END)) &&
		    !p->word_ops_used)
			init_word_char(p);
		// An edge is either the start or the end of a word, and its opposite is either inside or
		// outside one, so each becomes an alternation of two simpler anchors.
		if (tok->opr.anchor == int32_t(ANCHOR_WORD_EDGE) || tok->opr.anchor == int32_t(ANCHOR_NOT_WORD_EDGE)) {
			RegexTreeNode *t1, *t2;
			if (tok->opr.anchor == int32_t(ANCHOR_WORD_EDGE)) {
				tok->opr.anchor = ANCHOR_WORD_START;
				t1 = create_token_tree(p, nullptr, nullptr, tok);
				tok->opr.anchor = ANCHOR_WORD_END;
			} else {
				tok->opr.anchor = ANCHOR_INSIDE_WORD;
				t1 = create_token_tree(p, nullptr, nullptr, tok);
				tok->opr.anchor = ANCHOR_OUTSIDE_WORD;
			}
			t2 = create_token_tree(p, nullptr, nullptr, tok);
			if (!t1 || !t2)
				goto espace;
			tree = create_tree(p, t1, t2, RT_ALT);
			if (!tree)
				goto espace;
		} else {
			tree = create_token_tree(p, nullptr, nullptr, tok);
			if (!tree)
				goto espace;
		}
		/* no repetition applies to an anchor */
		fetch_token(tok, in, syntax);
		// Returning here skips the repetition loop, so the star in "^*" reaches the next
		// parse_expression call as an operator without an operand.
		return tree;

	case RT_ANY:
		tree = create_token_tree(p, nullptr, nullptr, tok);
		if (!tree)
			goto espace;
		if (p->mb_max > 1)
			p->has_multibyte_nodes = true;
		break;

	case RT_WORD:
	case RT_NOT_WORD:
		tree = build_charclass_op(p, in->translate, "alnum", "_", tok->type == RT_NOT_WORD, err);
		if (*err != REG_NOERROR && !tree)
			return nullptr;
		break;

	case RT_SPACE:
	case RT_NOT_SPACE:
		tree = build_charclass_op(p, in->translate, "space", "", tok->type == RT_NOT_SPACE, err);
		if (*err != REG_NOERROR && !tree)
			return nullptr;
		break;

	case RT_BACKSLASH:
		*err = REG_EESCAPE;
		return nullptr;

	// An alternation or the end of the pattern: an empty expression. The token is left unconsumed
	// for the callers to act on.
	default:
		return nullptr;
	}

	fetch_token(tok, in, syntax);

	/* folding applies only where no group or back reference can be seen */
	shape = SHAPE_NONE;
	// A group or back reference shows what its last round matched, so rewriting its repetitions
	// could change visible results; these get a null shape.
	foldable = tree && tree->token.type != RT_GROUP && tree->token.type != RT_BACKREF;
	while (tok->type == RT_STAR || tok->type == RT_PLUS || tok->type == RT_OPTIONAL ||
	       tok->type == RT_INTERVAL_OPEN) {
		RegexTreeNode *dup = parse_dup_op(tree, in, p, tok, syntax, foldable ? &shape : nullptr, err);
		if (*err != REG_NOERROR && !dup) {
			// The failed call left the operand with us, so its sets are freed here.
			release_tree(tree);
			return nullptr;
		}
		tree = dup;
		// Under this flag a star or interval directly after another repetition is an error, but a
		// plus or option is not.
		if ((syntax & RE_CONTEXT_INVALID_DUP) && (tok->type == RT_STAR || tok->type == RT_INTERVAL_OPEN)) {
			release_tree(tree);
			*err = REG_BADRPT;
			return nullptr;
		}
	}
	return tree;

espace:
	*err = REG_ESPACE;
	return nullptr;
}

// Joins expressions from left to right until a bar, the end or, inside a group, the group close.
// An empty expression adds no node: "a{0}b" gives just b.
static RegexTreeNode *parse_branch(RegexInput *in, PatternBuffer *buf, RegexToken *tok, RegexSyntax syntax, int nest,
                                   int *err)
{
	RegexProgram *p = buf->program;
	RegexTreeNode *tree = parse_expression(in, buf, tok, syntax, nest, err);
	if (*err != REG_NOERROR && !tree)
		return nullptr;
	while (tok->type != RT_ALT && tok->type != RT_END && (nest == 0 || tok->type != RT_GROUP_CLOSE)) {
		RegexTreeNode *expr = parse_expression(in, buf, tok, syntax, nest, err);
		if (*err != REG_NOERROR && !expr) {
			release_tree(tree);
			return nullptr;
		}
		if (tree && expr) {
			RegexTreeNode *t = create_tree(p, tree, expr, RT_CONCAT);
			if (!t) {
				release_tree(expr);
				release_tree(tree);
				*err = REG_ESPACE;
				return nullptr;
			}
			tree = t;
		} else if (!tree)
			tree = expr;
	}
	return tree;
}

// Joins branches from left to right under alternations. Either side may be null for an empty
// branch, so "a|" becomes the same shape as an option.
static RegexTreeNode *parse_reg_exp(RegexInput *in, PatternBuffer *buf, RegexToken *tok, RegexSyntax syntax,
                                    int nest, int *err)
{
	RegexProgram *p = buf->program;
	RegexTreeNode *tree = parse_branch(in, buf, tok, syntax, nest, err);
	if (*err != REG_NOERROR && !tree)
		return nullptr;
	while (tok->type == RT_ALT) {
		RegexTreeNode *branch = nullptr;
		fetch_token(tok, in, syntax | RE_CARET_ANCHORS_HERE);
		if (tok->type != RT_ALT && tok->type != RT_END && (nest == 0 || tok->type != RT_GROUP_CLOSE)) {
			branch = parse_branch(in, buf, tok, syntax, nest, err);
			if (*err != REG_NOERROR && !branch) {
				release_tree(tree);
				return nullptr;
			}
		}
		RegexTreeNode *t = create_tree(p, tree, branch, RT_ALT);
		if (!t) {
			release_tree(tree);
			release_tree(branch);
			*err = REG_ESPACE;
			return nullptr;
		}
		tree = t;
	}
	return tree;
}

// Parses the whole pattern. At depth 0 neither a bar nor a group close ends the descent, so
// success means that tok reached RT_END.
RegexTreeNode *parse(RegexInput *in, PatternBuffer *buf, RegexSyntax syntax, int *err)
{
	RegexProgram *p = buf->program;
	RegexToken tok;
	memset(&tok, 0, sizeof tok);
	p->syntax = syntax;
	fetch_token(&tok, in, syntax | RE_CARET_ANCHORS_HERE);
	RegexTreeNode *tree = parse_reg_exp(in, buf, &tok, syntax, 0, err);
	if (*err != REG_NOERROR && !tree)
		return nullptr;
	// The tree ends in an RT_END node, joined on the right of the pattern or standing alone when
	// the pattern is empty, so success never returns null.
	RegexTreeNode *eor = create_tree(p, nullptr, nullptr, RT_END);
	RegexTreeNode *root = eor && tree ? create_tree(p, tree, eor, RT_CONCAT) : eor;
	if (!eor || !root) {
		release_tree(tree);
		*err = REG_ESPACE;
		return nullptr;
	}
	return root;
}

} // namespace vesk
