// The parse tree (block-allocated nodes, copies for repetitions, walks)
// and bracket expressions: byte sets for single bytes, charsets for the
// multibyte part, both joined by an alternation when needed.
#include "regex/regex_internal.h"

#include <cctype>

namespace vesk {

/* ---- tree nodes ---- */

RegexTreeNode *create_token_tree(RegexProgram *p, RegexTreeNode *left, RegexTreeNode *right, const RegexToken *tok)
{
	// The cap is tested before any memory is taken, and the copies made by duplicate_tree count
	// too. A pattern whose repetitions multiply its nodes therefore ends in a null return, which
	// parse_dup_op turns into REG_ESPACE.
	if (++p->tree_nodes_made > RE_MAX_TREE_NODES)
		return nullptr;
	// Only the block at the head of the list has free slots. A block is opened just when the count
	// equals TREE_BLOCK_NODES, so a new program has to start with that count for its first node to
	// get a block.
	if (p->tree_block_used == TREE_BLOCK_NODES) {
		RegexTreeBlock *b = static_cast<RegexTreeBlock *>(malloc(sizeof(RegexTreeBlock)));
		if (!b)
			return nullptr;
		b->next = p->tree_blocks;
		p->tree_blocks = b;
		p->tree_block_used = 0;
	}
	RegexTreeNode *t = &p->tree_blocks->nodes[p->tree_block_used++];
	t->parent = nullptr;
	t->left = left;
	t->right = right;
	t->token = *tok;
	// The token is copied by value, pointers to sets included, so the new node counts as the owner
	// of its set until duplicate_tree puts TK_DUPLICATE back on its copies. The optional-group
	// mark is dropped from a copy as well.
	t->token.bits = static_cast<uint8_t>(t->token.bits & ~(TK_DUPLICATE | TK_OPT_GROUP));
	t->first = nullptr;
	t->next = nullptr;
	t->node_index = -1;
	// A child that already had a parent is simply moved under the new node. parse_dup_op depends
	// on this when it wraps or rebuilds an operand; the old parent keeps its stale link down and
	// must not be walked afterwards.
	if (left)
		left->parent = t;
	if (right)
		right->parent = t;
	return t;
}

// The zeroed token leaves no stray flags or operand; parse_sub_exp fills in the group index after
// the call.
RegexTreeNode *create_tree(RegexProgram *p, RegexTreeNode *left, RegexTreeNode *right, int type)
{
	RegexToken tok;
	memset(&tok, 0, sizeof tok);
	tok.type = type;
	return create_token_tree(p, left, right, &tok);
}

/* Pre-order copy without recursion; the walk never climbs above root. */
RegexTreeNode *duplicate_tree(const RegexTreeNode *root, RegexProgram *p)
{
	RegexTreeNode *dup_root = nullptr;
	RegexTreeNode **p_new = &dup_root;
	// The copy's root points up to the same parent as the root it was copied from, but that parent
	// gets no link down to it. Passing the copy to create_tree replaces this pointer.
	RegexTreeNode *dup_node = root->parent;
	const RegexTreeNode *node = root;
	for (;;) {
		*p_new = create_token_tree(p, nullptr, nullptr, &node->token);
		if (!*p_new)
			return nullptr;
		(*p_new)->parent = dup_node;
		(*p_new)->token.bits |= TK_DUPLICATE;
		dup_node = *p_new;
		if (node->left) {
			node = node->left;
			p_new = &dup_node->left;
		} else {
			// A leaf was copied: climb until a right child is found that has not been visited,
			// moving dup_node up in step with node. For a concatenation of a and b, after a the
			// climb reaches the parent with prev at a, sees b on the right and copies it into
			// dup_node->right. The test against root comes before the step up, so the climb stays
			// inside the subtree.
			const RegexTreeNode *prev = nullptr;
			while (node->right == prev || node->right == nullptr) {
				if (node == root)
					return dup_root;
				prev = node;
				node = node->parent;
				dup_node = dup_node->parent;
			}
			node = node->right;
			p_new = &dup_node->right;
		}
	}
}

// Visitor for postorder. The group index travels inside the extra pointer itself, so there is
// nothing to allocate or free, and a nonzero return would stop the walk.
int mark_opt_subexp(void *extra, RegexTreeNode *node)
{
	int32_t idx = int32_t(reinterpret_cast<intptr_t>(extra));
	if (node->token.type == RT_GROUP && node->token.opr.idx == idx)
		node->token.bits |= TK_OPT_GROUP;
	return REG_NOERROR;
}

void free_charset(RegexCharset *cs)
{
	free(cs->wide_chars);
	free(cs->range_starts);
	free(cs->range_ends);
	free(cs->classes);
	free(cs);
}

// A copy shares its set pointer with the node it was copied from, so only the unmarked node may
// free it; without the test the set would be freed twice. Clearing the pointer makes a second call
// on the same node harmless.
void free_token(RegexToken *t)
{
	if (t->bits & TK_DUPLICATE)
		return;
	if (t->type == RT_CHARSET) {
		if (t->opr.mbcset)
			free_charset(t->opr.mbcset);
		t->opr.mbcset = nullptr;
	} else if (t->type == RT_BYTE_SET) {
		free(t->opr.sbcset);
		t->opr.sbcset = nullptr;
	}
}

// Frees what the token owns, not the node: nodes live inside blocks, and postorder still reads
// node->parent after this returns.
int free_tree(void *, RegexTreeNode *node)
{
	free_token(&node->token);
	return REG_NOERROR;
}

// Calls fn on children before their parent and stops at the first nonzero result, which it
// returns. The parent links replace a stack, so deep trees cost no recursion. Root may be a
// subtree: its own parent is not visited.
int postorder(RegexTreeNode *root, RegexTreeVisitor fn, void *extra)
{
	RegexTreeNode *node = root;
	for (;;) {
		// Goes down to the first leaf, taking the right child where there is no left one.
		while (node->left || node->right)
			node = node->left ? node->left : node->right;
		RegexTreeNode *prev;
		do {
			int err = fn(extra, node);
			if (err)
				return err;
			if (node == root)
				return REG_NOERROR;
			prev = node;
			node = node->parent;
		} while (node->right == prev || node->right == nullptr);
		node = node->right;
	}
}

// Calls fn on a node before its children, so fn may still change the children links that the walk
// is about to follow. Otherwise it climbs and stops as duplicate_tree does.
int preorder(RegexTreeNode *root, RegexTreeVisitor fn, void *extra)
{
	RegexTreeNode *node = root;
	for (;;) {
		int err = fn(extra, node);
		if (err)
			return err;
		if (node->left)
			node = node->left;
		else {
			RegexTreeNode *prev = nullptr;
			while (node->right == prev || node->right == nullptr) {
				if (node == root)
					return REG_NOERROR;
				prev = node;
				node = node->parent;
			}
			node = node->right;
		}
	}
}

/* ---- interval bounds ---- */

int fetch_number(RegexInput *in, RegexToken *tok, RegexSyntax syntax)
{
	// -1 stands for no digits so far, -2 for a malformed number. So "{,5}" gives -1 at the comma
	// and "{2x}" gives -2. A -2 sticks, but reading goes on to the comma or the close so that the
	// caller finds tok on the delimiter.
	int num = -1;
	for (;;) {
		fetch_token(tok, in, syntax);
		unsigned char c = tok->opr.c;
		if (tok->type == RT_END)
			return -2;
		if (tok->type == RT_INTERVAL_CLOSE || (tok->type == RT_CHAR && c == ','))
			break;
		if (tok->type != RT_CHAR || c < '0' || c > '9' || num == -2)
			num = -2;
		else if (num == -1)
			num = c - '0';
		else
			num = num * 10 + (c - '0');
		// Checked after each digit, so num is at most 32767 before the next multiplication and the
		// int cannot overflow; "32768" becomes -2.
		if (num > 0x7FFF)
			num = -2;
	}
	return num;
}

/* ---- bracket expressions ---- */

enum BracketKind { BE_BYTE = 0, BE_WIDE_CHAR = 1, BE_EQUIV_CLASS = 2, BE_COLL_SYMBOL = 3, BE_CHAR_CLASS = 4 };

// One parsed member of a bracket. The kind tells which field holds the value: byte, wch, or name
// for the three named kinds.
struct RegexBracketElement {
	int kind;
	unsigned char byte;
	wchar_t wch;
	char name[32];
};

// Makes room for one more element at index count. Capacity goes 0, 1, 3, 7 and so on. When realloc
// fails, arr and its capacity are unchanged, so free_charset can still release the old list.
template <typename T> static bool grow_list(T *&arr, int32_t count, int32_t *alloc)
{
	if (count < *alloc)
		return true;
	int32_t n = 2 * count + 1;
	T *a = static_cast<T *>(realloc(arr, size_t(n) * sizeof(T)));
	if (!a)
		return false;
	arr = a;
	*alloc = n;
	return true;
}

// Reads the name in "[:name:]", "[.name.]" or "[=name=]". The cursor starts after the opening
// pair, and the delimiter is the second byte of that pair, which peek_token_bracket left in opr.c.
static int parse_bracket_symbol(RegexBracketElement *elem, RegexInput *in, const RegexToken *tok)
{
	unsigned char delim = tok->opr.c;
	if (re_string_eoi(in))
		return REG_EBRACK;
	int i;
	for (i = 0;; ++i) {
		// The name array has 32 bytes and the terminator needs one, so the longest accepted name
		// has 31 bytes.
		if (i >= 32)
			return REG_EBRACK;
		unsigned char ch = tok->type == RT_CLASS_OPEN ? re_string_fetch_byte_case(in) : re_string_fetch_byte(in);
		if (re_string_eoi(in))
			return REG_EBRACK;
		// A delimiter ends the name only when "]" follows; otherwise it is part of the name. The
		// end test above guarantees there is a byte to peek at.
		if (ch == delim && re_string_peek_byte(in, 0) == ']')
			break;
		elem->name[i] = static_cast<char>(ch);
	}
	in->cursor++;
	elem->name[i] = '\0';
	switch (tok->type) {
	case RT_COLL_OPEN:
		elem->kind = BE_COLL_SYMBOL;
		break;
	case RT_EQUIV_OPEN:
		elem->kind = BE_EQUIV_CLASS;
		break;
	default:
		elem->kind = BE_CHAR_CLASS;
		break;
	}
	return REG_NOERROR;
}

static int parse_bracket_element(RegexBracketElement *elem, RegexInput *in, RegexToken *tok, int token_len,
                                 RegexSyntax syntax, bool accept_hyphen)
{
	int32_t size = re_string_char_size_at(in, in->cursor);
	// A multibyte character is taken whole by its own size; token_len covers only its first byte
	// and is ignored.
	if (size > 1) {
		elem->kind = BE_WIDE_CHAR;
		elem->wch = wchar_t(re_string_wchar_at(in, in->cursor));
		in->cursor += size;
		return REG_NOERROR;
	}
	in->cursor += token_len;
	if (tok->type == RT_COLL_OPEN || tok->type == RT_CLASS_OPEN || tok->type == RT_EQUIV_OPEN)
		return parse_bracket_symbol(elem, in, tok);
	// A dash that is neither first nor the end of a range must be the last member. Thus "[a-c-e]"
	// fails with REG_ERANGE, while "[a-c-]" takes the dash as a byte. The cursor is already past
	// the dash here.
	if (tok->type == RT_RANGE_DASH && !accept_hyphen) {
		RegexToken t2;
		peek_token_bracket(&t2, in, syntax);
		if (t2.type != RT_BRACKET_CLOSE)
			return REG_ERANGE;
	}
	elem->kind = BE_BYTE;
	elem->byte = tok->opr.c;
	return REG_NOERROR;
}

// Adds start to end inclusive to the byte set, and to the charset too when mbcset is not null.
// Classes and equivalence classes cannot be endpoints, and a named symbol can be one only if it is
// not longer than a byte.
static int build_range_exp(RegexSyntax syntax, RegexByteSet *sbcset, RegexCharset *mbcset, int32_t *range_alloc,
                           const RegexBracketElement *start, const RegexBracketElement *end)
{
	if (start->kind == BE_EQUIV_CLASS || start->kind == BE_CHAR_CLASS || end->kind == BE_EQUIV_CLASS ||
	    end->kind == BE_CHAR_CLASS)
		return REG_ERANGE;
	if ((start->kind == BE_COLL_SYMBOL && strlen(start->name) > 1) ||
	    (end->kind == BE_COLL_SYMBOL && strlen(end->name) > 1))
		return REG_ECOLLATE;
	auto value = [](const RegexBracketElement *e) -> int64_t {
		if (e->kind == BE_BYTE)
			return e->byte;
		if (e->kind == BE_COLL_SYMBOL)
			return static_cast<unsigned char>(e->name[0]);
		return int64_t(uint32_t(e->wch));
	};
	int64_t sv = value(start), ev = value(end);
	if (sv == int64_t(uint32_t(WEOF)) || ev == int64_t(uint32_t(WEOF)))
		return REG_ECOLLATE;
	// Without this flag a reversed range such as "z-a" is accepted and adds no byte, since no b
	// satisfies both comparisons.
	if ((syntax & RE_NO_EMPTY_RANGES) && sv > ev)
		return REG_ERANGE;
	if (mbcset) {
		if (mbcset->range_count == *range_alloc) {
			int32_t n = 2 * mbcset->range_count + 1;
			wchar_t *a = static_cast<wchar_t *>(realloc(mbcset->range_starts, size_t(n) * sizeof(wchar_t)));
			if (!a)
				return REG_ESPACE;
			// Each array is stored as soon as it has grown, so free_charset frees the right
			// pointer if the second realloc fails. The capacity is raised only once both have
			// grown.
			mbcset->range_starts = a;
			wchar_t *b = static_cast<wchar_t *>(realloc(mbcset->range_ends, size_t(n) * sizeof(wchar_t)));
			if (!b)
				return REG_ESPACE;
			mbcset->range_ends = b;
			*range_alloc = n;
		}
		mbcset->range_starts[mbcset->range_count] = wchar_t(sv);
		mbcset->range_ends[mbcset->range_count++] = wchar_t(ev);
	}
	for (int64_t b = 0; b < 256; b++)
		if (sv <= b && b <= ev)
			bitset_set(sbcset, unsigned(b));
	return REG_NOERROR;
}

static int build_single_symbol(RegexByteSet *sbcset, const char *name)
{
	if (strlen(name) != 1)
		return REG_ECOLLATE;
	bitset_set(sbcset, static_cast<unsigned char>(name[0]));
	return REG_NOERROR;
}

// Adds a named class twice: as a wctype value to the charset and byte by byte to the byte set.
// parse_bracket_exp ignores the charset half when characters are single bytes.
static int build_charclass(const unsigned char *trans, RegexByteSet *sbcset, RegexCharset *mbcset,
                           int32_t *class_alloc, const char *name, RegexSyntax syntax)
{
	// When case is ignored, "upper" and "lower" must each take letters of both cases.
	if ((syntax & RE_ICASE) && (strcmp(name, "upper") == 0 || strcmp(name, "lower") == 0))
		name = "alpha";
	if (!grow_list(mbcset->classes, mbcset->class_count, class_alloc))
		return REG_ESPACE;
	mbcset->classes[mbcset->class_count++] = wctype(name);

	int (*test)(int) = nullptr;
	/* the C library's tests are called from functions of ours: a table of
	   their own addresses would have the loader look up all twelve at every
	   start */
	static const struct {
		const char *name;
		int (*fn)(int);
	} table[] = {
	    {"alnum", [](int c) { return isalnum(c); }}, {"cntrl", [](int c) { return iscntrl(c); }},
	    {"lower", [](int c) { return islower(c); }}, {"space", [](int c) { return isspace(c); }},
	    {"alpha", [](int c) { return isalpha(c); }}, {"digit", [](int c) { return isdigit(c); }},
	    {"print", [](int c) { return isprint(c); }}, {"upper", [](int c) { return isupper(c); }},
	    {"blank", [](int c) { return isblank(c); }}, {"graph", [](int c) { return isgraph(c); }},
	    {"punct", [](int c) { return ispunct(c); }}, {"xdigit", [](int c) { return isxdigit(c); }},
	};
	for (const auto &row : table)
		if (strcmp(name, row.name) == 0) {
			test = row.fn;
			break;
		}
	if (!test)
		return REG_ECTYPE;
	// For "blank" the table row only proves that the name is known; membership comes from
	// is_blank.
	bool blank = strcmp(name, "blank") == 0;
	for (int i = 0; i < 256; i++) {
		bool in = blank ? is_blank(i) : test(i) != 0;
		// With a translation table the bit set is that of the translated byte, not of i itself.
		if (in)
			bitset_set(sbcset, trans ? trans[i] : unsigned(i));
	}
	return REG_NOERROR;
}

static bool byteset_nonempty(const RegexByteSet *s) { return !bitset_is_empty(s); }

// Entered with the cursor just after "[", and leaves it just after the closing "]". The loop keeps
// one token of lookahead in tok with its length in token_len. Both sets belong to this function
// until a tree is returned, after which the nodes own them.
RegexTreeNode *parse_bracket_exp(RegexInput *in, RegexProgram *p, RegexToken *tok, RegexSyntax syntax, int *err)
{
	int32_t range_alloc = 0, wide_alloc = 0, class_alloc = 0;
	bool non_match = false;
	bool first_round = true;
	RegexTreeNode *work_tree;
	RegexToken br;
	int token_len;

	RegexByteSet *sbcset = static_cast<RegexByteSet *>(calloc(1, sizeof(RegexByteSet)));
	RegexCharset *mbcset = static_cast<RegexCharset *>(calloc(1, sizeof(RegexCharset)));
	if (!sbcset || !mbcset) {
		free(sbcset);
		free(mbcset);
		*err = REG_ESPACE;
		return nullptr;
	}

	token_len = peek_token_bracket(tok, in, syntax);
	if (tok->type == RT_END) {
		*err = REG_BADPAT;
		goto fail;
	}
	if (tok->type == RT_NON_MATCH) {
		mbcset->non_match = true;
		non_match = true;
		// The newline is put in before the complement below, so "[^a]" then excludes both the
		// letter and the newline.
		if (syntax & RE_HAT_LISTS_NOT_NEWLINE)
			bitset_set(sbcset, '\n');
		in->cursor += token_len;
		token_len = peek_token_bracket(tok, in, syntax);
		if (tok->type == RT_END) {
			*err = REG_BADPAT;
			goto fail;
		}
	}
	// A "]" in first place, also after "^", is an ordinary member: "[]a]" holds "]" and "a".
	if (tok->type == RT_BRACKET_CLOSE)
		tok->type = RT_CHAR;

	for (;;) {
		RegexBracketElement start_elem, end_elem;
		RegexToken tok2;
		int token_len2 = 0;
		bool is_range = false;
		int ret;

		start_elem.kind = BE_COLL_SYMBOL;
		start_elem.name[0] = '\0';
		ret = parse_bracket_element(&start_elem, in, tok, token_len, syntax, first_round);
		if (ret) {
			*err = ret;
			goto fail;
		}
		first_round = false;

		token_len = peek_token_bracket(tok, in, syntax);
		// A class cannot start a range, so a dash after one is left for the next round, where
		// parse_bracket_element accepts it only in last place.
		if (start_elem.kind != BE_CHAR_CLASS && start_elem.kind != BE_EQUIV_CLASS) {
			if (tok->type == RT_END) {
				*err = REG_EBRACK;
				goto fail;
			}
			if (tok->type == RT_RANGE_DASH) {
				in->cursor += token_len;
				token_len2 = peek_token_bracket(&tok2, in, syntax);
				if (tok2.type == RT_END) {
					*err = REG_EBRACK;
					goto fail;
				}
				// In "[a-]" the dash is a member: the cursor goes back onto it, and the next round
				// reads it as a plain character.
				if (tok2.type == RT_BRACKET_CLOSE) {
					in->cursor -= token_len;
					tok->type = RT_CHAR;
				} else
					is_range = true;
			}
		}

		if (is_range) {
			end_elem.kind = BE_COLL_SYMBOL;
			end_elem.name[0] = '\0';
			ret = parse_bracket_element(&end_elem, in, &tok2, token_len2, syntax, true);
			if (ret) {
				*err = ret;
				goto fail;
			}
			token_len = peek_token_bracket(tok, in, syntax);
			ret = build_range_exp(syntax, sbcset, p->mb_max > 1 ? mbcset : nullptr, &range_alloc, &start_elem,
			                      &end_elem);
			if (ret) {
				*err = ret;
				goto fail;
			}
		} else {
			switch (start_elem.kind) {
			case BE_BYTE:
				if (p->mb_max > 1 && !bitset_contains(p->single_byte_chars, start_elem.byte)) {
					/* a byte that is no character matches only such a byte */
					if (!grow_list(mbcset->wide_chars, mbcset->wide_char_count, &wide_alloc)) {
						*err = REG_ESPACE;
						goto fail;
					}
					mbcset->wide_chars[mbcset->wide_char_count++] = wchar_t(raw_byte_wide(start_elem.byte));
				} else
					bitset_set(sbcset, start_elem.byte);
				break;
			case BE_WIDE_CHAR:
				if (!grow_list(mbcset->wide_chars, mbcset->wide_char_count, &wide_alloc)) {
					*err = REG_ESPACE;
					goto fail;
				}
				mbcset->wide_chars[mbcset->wide_char_count++] = start_elem.wch;
				break;
			case BE_EQUIV_CLASS:
			case BE_COLL_SYMBOL:
				ret = build_single_symbol(sbcset, start_elem.name);
				if (ret) {
					*err = ret;
					goto fail;
				}
				break;
			case BE_CHAR_CLASS:
				ret = build_charclass(in->translate, sbcset, mbcset, &class_alloc, start_elem.name, syntax);
				if (ret) {
					*err = ret;
					goto fail;
				}
				break;
			}
		}
		if (tok->type == RT_END) {
			*err = REG_EBRACK;
			goto fail;
		}
		if (tok->type == RT_BRACKET_CLOSE)
			break;
	}

	in->cursor += token_len;
	if (non_match)
		bitset_not(sbcset);
	// In a multibyte locale the complement, or a range reaching past the single-byte characters,
	// can set bits of bytes that are no whole characters. Those are left to the charset.
	if (p->mb_max > 1)
		bitset_mask(sbcset, p->single_byte_chars);

	memset(&br, 0, sizeof br);
	// With single bytes no ranges or wide characters are recorded, so "[a-z]" ends as a byte set
	// alone. In a multibyte locale "[abc]" does too, but "[^a]" needs the charset, because wide
	// characters match it as well.
	if (mbcset->wide_char_count || mbcset->range_count ||
	    (p->mb_max > 1 && (mbcset->class_count || mbcset->non_match))) {
		p->has_multibyte_nodes = true;
		br.type = RT_CHARSET;
		br.opr.mbcset = mbcset;
		RegexTreeNode *mbc_tree = create_token_tree(p, nullptr, nullptr, &br);
		if (!mbc_tree)
			goto espace;
		if (byteset_nonempty(sbcset)) {
			// Reusing br is fine because create_token_tree has copied it into the charset node.
			br.type = RT_BYTE_SET;
			br.opr.sbcset = sbcset;
			work_tree = create_token_tree(p, nullptr, nullptr, &br);
			if (!work_tree)
				goto espace;
			work_tree = create_tree(p, work_tree, mbc_tree, RT_ALT);
			if (!work_tree)
				goto espace;
		} else {
			free(sbcset);
			work_tree = mbc_tree;
		}
	} else {
		free_charset(mbcset);
		mbcset = nullptr;
		br.type = RT_BYTE_SET;
		br.opr.sbcset = sbcset;
		work_tree = create_token_tree(p, nullptr, nullptr, &br);
		if (!work_tree) {
			free(sbcset);
			*err = REG_ESPACE;
			return nullptr;
		}
	}
	return work_tree;

espace:
	*err = REG_ESPACE;
fail:
	// No tree is returned on this path, so the caller could not reach the sets to free them.
	free(sbcset);
	if (mbcset)
		free_charset(mbcset);
	return nullptr;
}

// Builds the trees of \w, \W, \s and \S: the named class plus the bytes of extra, complemented if
// negate is set. In a multibyte locale the result is an alternation of byte set and charset,
// otherwise the byte set alone.
RegexTreeNode *build_charclass_op(RegexProgram *p, const unsigned char *trans, const char *class_name,
                                  const char *extra, bool negate, int *err)
{
	int32_t alloc = 0;
	RegexToken br;
	memset(&br, 0, sizeof br);
	RegexByteSet *sbcset = static_cast<RegexByteSet *>(calloc(1, sizeof(RegexByteSet)));
	RegexCharset *mbcset = static_cast<RegexCharset *>(calloc(1, sizeof(RegexCharset)));
	if (!sbcset || !mbcset) {
		free(sbcset);
		free(mbcset);
		*err = REG_ESPACE;
		return nullptr;
	}
	mbcset->non_match = negate;
	int ret = build_charclass(trans, sbcset, mbcset, &alloc, class_name, 0);
	if (ret) {
		free(sbcset);
		free_charset(mbcset);
		*err = ret;
		return nullptr;
	}
	// Runs before the complement, so \W leaves out the underscore as well as the alnum bytes.
	for (; *extra; extra++)
		bitset_set(sbcset, static_cast<unsigned char>(*extra));
	if (negate)
		bitset_not(sbcset);
	if (p->mb_max > 1)
		bitset_mask(sbcset, p->single_byte_chars);

	br.type = RT_BYTE_SET;
	br.opr.sbcset = sbcset;
	RegexTreeNode *tree = create_token_tree(p, nullptr, nullptr, &br);
	if (!tree)
		goto espace;
	if (p->mb_max > 1) {
		br.type = RT_CHARSET;
		br.opr.mbcset = mbcset;
		p->has_multibyte_nodes = true;
		RegexTreeNode *mbc_tree = create_token_tree(p, nullptr, nullptr, &br);
		if (!mbc_tree)
			goto espace;
		tree = create_tree(p, tree, mbc_tree, RT_ALT);
		if (!tree)
			goto espace;
		return tree;
	}
	free_charset(mbcset);
	return tree;

espace:
	free(sbcset);
	free_charset(mbcset);
	*err = REG_ESPACE;
	return nullptr;
}

/* A byte of the pattern that is no character of the locale: it matches
   only such a byte of the text, never a piece of a character. */
RegexTreeNode *build_raw_byte_op(RegexProgram *p, unsigned char byte, int *err)
{
	RegexCharset *mbcset = static_cast<RegexCharset *>(calloc(1, sizeof(RegexCharset)));
	wchar_t *wc = static_cast<wchar_t *>(malloc(sizeof(wchar_t)));
	if (!mbcset || !wc) {
		free(mbcset);
		free(wc);
		*err = REG_ESPACE;
		return nullptr;
	}
	wc[0] = wchar_t(raw_byte_wide(byte));
	// The one-element list is on the heap because free_charset frees it along with the charset.
	mbcset->wide_chars = wc;
	mbcset->wide_char_count = 1;
	RegexToken br;
	memset(&br, 0, sizeof br);
	br.type = RT_CHARSET;
	br.opr.mbcset = mbcset;
	p->has_multibyte_nodes = true;
	RegexTreeNode *tree = create_token_tree(p, nullptr, nullptr, &br);
	if (!tree) {
		free_charset(mbcset);
		*err = REG_ESPACE;
	}
	return tree;
}

} // namespace vesk
