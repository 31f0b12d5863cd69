// Back end of the compiler: the compile driver, program set-up, the tree
// passes that build the NFA (group lowering, node numbering, links), the
// propagation of anchor constraints by node duplication, epsilon closures,
// the byte-wise UTF-8 rewrite and the start states.
#include "regex/regex_internal.h"

#include <cctype>
#include <langinfo.h>

namespace vesk {

static bool codeset_is_utf8()
{
	const char *cs = nl_langinfo(CODESET);
	if (!cs)
		return false;
	if ((cs[0] != 'u' && cs[0] != 'U') || (cs[1] != 't' && cs[1] != 'T') || (cs[2] != 'f' && cs[2] != 'F'))
		return false;
	const char *r = cs + 3;
	if (*r == '-')
		r++;
	return r[0] == '8' && r[1] == '\0';
}

static int init_dfa(RegexProgram *p, size_t length)
{
	memset(p, 0, sizeof *p);
	p->tree_block_used = TREE_BLOCK_NODES;
	p->table_newline_anchor = -1;
	if (length == SIZE_MAX)
		return REG_ESPACE;
	p->node_capacity = MIN(uint64_t(length) + 1, uint64_t(RE_MAX_NODES));
	p->node_table = static_cast<RegexToken *>(malloc(size_t(p->node_capacity) * sizeof(RegexToken)));

	/* buckets: the smallest power of two above the length (bounded) */
	uint64_t table_size = 1;
	while (table_size <= length && table_size < (uint64_t(1) << 20))
		table_size <<= 1;
	p->state_buckets = static_cast<RegexStateBucket *>(calloc(size_t(table_size), sizeof(RegexStateBucket)));
	p->state_hash_mask = uint32_t(table_size - 1);

	p->mb_max = int32_t(MB_CUR_MAX);
	p->utf8 = codeset_is_utf8();
	p->maps_non_ascii = false;
	if (p->mb_max > 1) {
		if (p->utf8)
			p->single_byte_chars = &utf8_sb_map;
		else {
			p->single_byte_chars = static_cast<RegexByteSet *>(calloc(1, sizeof(RegexByteSet)));
			if (!p->single_byte_chars)
				return REG_ESPACE;
			for (int b = 0; b < 256; b++) {
				wint_t wc = btowc(b);
				if (wc != WEOF)
					bitset_set(p->single_byte_chars, unsigned(b));
				if (b < 128 && wc != wint_t(b))
					p->maps_non_ascii = true;
			}
		}
	}
	if (!p->node_table || !p->state_buckets)
		return REG_ESPACE;
	return REG_NOERROR;
}

void init_word_char(RegexProgram *p)
{
	p->word_ops_used = true;
	for (int b = 0; b < 256; b++)
		if (isalnum(b) || b == '_')
			bitset_set(&p->word_chars, unsigned(b));
}

static void free_workarea_compile(PatternBuffer *buf)
{
	RegexProgram *p = buf->program;
	RegexTreeBlock *b = p->tree_blocks;
	while (b) {
		RegexTreeBlock *next = b->next;
		free(b);
		b = next;
	}
	p->tree_blocks = nullptr;
	p->tree_block_used = TREE_BLOCK_NODES;
	p->parse_tree = nullptr;
	free(p->origin_node);
	p->origin_node = nullptr;
}

/* ---- tree passes ---- */

static int optimize_subexps(void *extra, RegexTreeNode *node)
{
	RegexProgram *p = static_cast<RegexProgram *>(extra);
	if (node->token.type == RT_BACKREF && p->group_map) {
		int32_t idx = node->token.opr.idx;
		node->token.opr.idx = p->group_map[idx];
		if (node->token.opr.idx < 64)
			p->backref_groups |= uint64_t(1) << node->token.opr.idx;
	} else if (node->token.type == RT_GROUP && node->left && node->left->token.type == RT_GROUP) {
		int32_t other = node->left->token.opr.idx;
		node->left = node->left->left;
		if (node->left)
			node->left->parent = node;
		p->group_map[other] = p->group_map[node->token.opr.idx];
		if (other < 64)
			p->backref_groups &= ~(uint64_t(1) << other);
	}
	return REG_NOERROR;
}

static RegexTreeNode *lower_subexp(int *err, PatternBuffer *buf, RegexTreeNode *node)
{
	RegexProgram *p = buf->program;
	RegexTreeNode *body = node->left;
	int32_t idx = node->token.opr.idx;
	if (pb_flag(buf, PB_NO_POSITIONS) && body && (idx >= 64 || !(p->backref_groups & (uint64_t(1) << idx))))
		return body;
	RegexTreeNode *op = create_tree(p, nullptr, nullptr, RT_GROUP_OPEN);
	RegexTreeNode *cls = create_tree(p, nullptr, nullptr, RT_GROUP_CLOSE);
	RegexTreeNode *tree1 = body && cls ? create_tree(p, body, cls, RT_CONCAT) : cls;
	RegexTreeNode *tree = op && tree1 ? create_tree(p, op, tree1, RT_CONCAT) : nullptr;
	if (!tree || !tree1 || !op || !cls) {
		*err = REG_ESPACE;
		return nullptr;
	}
	op->token.opr.idx = cls->token.opr.idx = idx;
	uint8_t opt = node->token.bits & TK_OPT_GROUP;
	op->token.bits |= opt;
	cls->token.bits |= opt;
	return tree;
}

static int lower_subexps(void *extra, RegexTreeNode *node)
{
	PatternBuffer *buf = static_cast<PatternBuffer *>(extra);
	int err = REG_NOERROR;
	if (node->left && node->left->token.type == RT_GROUP) {
		node->left = lower_subexp(&err, buf, node->left);
		if (node->left)
			node->left->parent = node;
	}
	if (node->right && node->right->token.type == RT_GROUP) {
		node->right = lower_subexp(&err, buf, node->right);
		if (node->right)
			node->right->parent = node;
	}
	return err;
}

static int calc_first(void *extra, RegexTreeNode *node)
{
	RegexProgram *p = static_cast<RegexProgram *>(extra);
	if (node->token.type == RT_CONCAT) {
		node->first = node->left->first;
		node->node_index = node->left->node_index;
	} else {
		node->first = node;
		RegexToken tok = node->token;
		node->node_index = re_dfa_add_node(p, tok);
		if (node->node_index == -1)
			return REG_ESPACE;
		p->origin_node[node->node_index] = -1; /* made from the tree, not by duplication */
		if (node->token.type == RT_ANCHOR)
			p->node_table[node->node_index].constraint = static_cast<uint16_t>(node->token.opr.anchor);
	}
	return REG_NOERROR;
}

static int calc_next(void *, RegexTreeNode *node)
{
	switch (node->token.type) {
	case RT_STAR:
		node->left->next = node;
		break;
	case RT_CONCAT:
		node->left->next = node->right->first;
		node->right->next = node->next;
		break;
	default:
		if (node->left)
			node->left->next = node->next;
		if (node->right)
			node->right->next = node->next;
		break;
	}
	return REG_NOERROR;
}

static int link_nfa_nodes(void *extra, RegexTreeNode *node)
{
	RegexProgram *p = static_cast<RegexProgram *>(extra);
	int32_t idx = node->node_index;
	switch (node->token.type) {
	case RT_CONCAT:
	case RT_END:
		return REG_NOERROR;
	case RT_STAR:
	case RT_ALT: {
		p->has_branching = true;
		int32_t left = node->left ? node->left->first->node_index : node->next->node_index;
		int32_t right = node->right ? node->right->first->node_index : node->next->node_index;
		return re_node_set_init_2(&p->epsilon_dests[idx], left, right);
	}
	case RT_ANCHOR:
	case RT_GROUP_OPEN:
	case RT_GROUP_CLOSE:
		return re_node_set_init_1(&p->epsilon_dests[idx], node->next->node_index);
	case RT_BACKREF:
		p->next_node[idx] = node->next->node_index;
		return re_node_set_init_1(&p->epsilon_dests[idx], p->next_node[idx]);
	default:
		p->next_node[idx] = node->next->node_index;
		return REG_NOERROR;
	}
}

/* ---- constraint propagation ---- */

static int32_t duplicate_node(RegexProgram *p, int32_t org, unsigned constraint)
{
	RegexToken tok = p->node_table[org]; /* the table may move */
	int32_t dup = re_dfa_add_node(p, tok);
	if (dup != -1) {
		p->node_table[dup].constraint = static_cast<uint16_t>(constraint | p->node_table[org].constraint);
		p->node_table[dup].bits |= TK_DUPLICATE;
		p->origin_node[dup] = org;
	}
	return dup;
}

static int32_t search_duplicated_node(const RegexProgram *p, int32_t org, unsigned constraint)
{
	for (int32_t idx = int32_t(p->node_count) - 1; (p->node_table[idx].bits & TK_DUPLICATE) && idx > 0; --idx)
		if (p->origin_node[idx] == org && p->node_table[idx].constraint == constraint)
			return idx;
	return -1;
}

static int duplicate_node_closure(RegexProgram *p, int32_t top_org, int32_t top_clone, int32_t root,
                                  unsigned init_constraint)
{
	if (++p->recursion_depth > RE_MAX_RECURSION)
		return REG_ESPACE;
	unsigned constraint = init_constraint;
	int32_t org = top_org, clone = top_clone;
	int err = REG_NOERROR;
	for (;;) {
		int32_t org_dest, clone_dest;
		if (p->node_table[org].type == RT_BACKREF) {
			org_dest = p->next_node[org];
			re_node_set_empty(&p->epsilon_dests[clone]);
			clone_dest = duplicate_node(p, org_dest, constraint);
			if (clone_dest == -1) {
				err = REG_ESPACE;
				break;
			}
			p->next_node[clone] = p->next_node[org];
			if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
				err = REG_ESPACE;
				break;
			}
		} else if (p->epsilon_dests[org].count == 0) {
			p->next_node[clone] = p->next_node[org];
			break;
		} else if (p->epsilon_dests[org].count == 1) {
			org_dest = p->epsilon_dests[org].elements[0];
			re_node_set_empty(&p->epsilon_dests[clone]);
			if (org == root && clone != org) {
				/* the path looped back to its start */
				if (re_node_set_insert(&p->epsilon_dests[clone], org_dest) < 0)
					err = REG_ESPACE;
				break;
			}
			constraint |= p->node_table[org].constraint;
			clone_dest = duplicate_node(p, org_dest, constraint);
			if (clone_dest == -1) {
				err = REG_ESPACE;
				break;
			}
			if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
				err = REG_ESPACE;
				break;
			}
		} else {
			org_dest = p->epsilon_dests[org].elements[0];
			re_node_set_empty(&p->epsilon_dests[clone]);
			clone_dest = search_duplicated_node(p, org_dest, constraint);
			if (clone_dest == -1) {
				clone_dest = duplicate_node(p, org_dest, constraint);
				if (clone_dest == -1) {
					err = REG_ESPACE;
					break;
				}
				if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
					err = REG_ESPACE;
					break;
				}
				err = duplicate_node_closure(p, org_dest, clone_dest, root, constraint);
				if (err)
					break;
			} else if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
				err = REG_ESPACE;
				break;
			}
			org_dest = p->epsilon_dests[org].elements[1];
			clone_dest = duplicate_node(p, org_dest, constraint);
			if (clone_dest == -1) {
				err = REG_ESPACE;
				break;
			}
			if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
				err = REG_ESPACE;
				break;
			}
		}
		org = org_dest;
		clone = clone_dest;
	}
	--p->recursion_depth;
	return err;
}

/* ---- closures ---- */

static int calc_eclosure_iter(RegexNodeSet *new_set, RegexProgram *p, int32_t node, bool root)
{
	if (++p->recursion_depth > RE_MAX_RECURSION)
		return REG_ESPACE;
	RegexNodeSet eclosure;
	bool incomplete = false;
	int err = re_node_set_alloc(&eclosure, p->epsilon_dests[node].count + 1);
	if (err) {
		--p->recursion_depth;
		return err;
	}
	p->closures[node].count = -1; /* in progress */

	/* copies made for repetitions carry the duplicate bit too; only the
	   copies made here mean the destinations were already constrained */
	if (p->node_table[node].constraint && p->epsilon_dests[node].count &&
	    p->origin_node[p->epsilon_dests[node].elements[0]] < 0) {
		err = duplicate_node_closure(p, node, node, node, p->node_table[node].constraint);
		if (err)
			goto fail;
	}

	if (is_epsilon_type(p->node_table[node].type)) {
		for (int32_t i = 0; i < p->epsilon_dests[node].count; ++i) {
			RegexNodeSet elem;
			int32_t edest = p->epsilon_dests[node].elements[i];
			if (p->closures[edest].count == -1) {
				incomplete = true;
				continue;
			}
			if (p->closures[edest].count == 0) {
				err = calc_eclosure_iter(&elem, p, edest, false);
				if (err)
					goto fail;
			} else
				elem = p->closures[edest];
			err = re_node_set_merge(&eclosure, &elem);
			if (err) {
				if (p->closures[edest].count == 0)
					re_node_set_free(&elem);
				goto fail;
			}
			if (p->closures[edest].count == 0) {
				incomplete = true;
				re_node_set_free(&elem);
			}
		}
	}

	if (re_node_set_insert(&eclosure, node) < 0) {
		err = REG_ESPACE;
		goto fail;
	}
	if (incomplete && !root)
		p->closures[node].count = 0;
	else {
		p->closure_elements += eclosure.count;
		if (p->closure_elements > RE_MAX_CLOSURE_ELEMENTS) {
			p->closures[node].count = 0;
			err = REG_ESPACE;
			goto fail;
		}
		p->closures[node] = eclosure;
	}
	*new_set = eclosure;
	--p->recursion_depth;
	return REG_NOERROR;

fail:
	if (p->closures[node].count == -1)
		p->closures[node].count = 0;
	re_node_set_free(&eclosure);
	--p->recursion_depth;
	return err;
}

static int calc_eclosure(RegexProgram *p)
{
	bool incomplete = false;
	for (int32_t node = 0;; ++node) {
		if (uint64_t(node) == p->node_count) {
			if (!incomplete)
				break;
			incomplete = false;
			node = 0;
		}
		if (p->closures[node].count != 0)
			continue;
		RegexNodeSet elem;
		int err = calc_eclosure_iter(&elem, p, node, true);
		if (err)
			return err;
		if (p->closures[node].count == 0) {
			incomplete = true;
			re_node_set_free(&elem);
		}
	}
	return REG_NOERROR;
}

static int calc_inveclosure(RegexProgram *p)
{
	for (uint64_t i = 0; i < p->node_count; ++i)
		memset(&p->inverse_closures[i], 0, sizeof(RegexNodeSet));
	for (uint64_t src = 0; src < p->node_count; ++src) {
		const RegexNodeSet &c = p->closures[src];
		for (int32_t i = 0; i < c.count; ++i)
			if (re_node_set_insert_last(&p->inverse_closures[c.elements[i]], int32_t(src)) < 0)
				return REG_ESPACE;
	}
	return REG_NOERROR;
}

static int analyze(PatternBuffer *buf)
{
	RegexProgram *p = buf->program;
	size_t cap = size_t(p->node_capacity);
	p->next_node = static_cast<int32_t *>(malloc(cap * sizeof(int32_t)));
	p->origin_node = static_cast<int32_t *>(malloc(cap * sizeof(int32_t)));
	p->epsilon_dests = static_cast<RegexNodeSet *>(malloc(cap * sizeof(RegexNodeSet)));
	p->closures = static_cast<RegexNodeSet *>(malloc(cap * sizeof(RegexNodeSet)));
	if (!p->next_node || !p->origin_node || !p->epsilon_dests || !p->closures)
		return REG_ESPACE;

	if (buf->re_nsub > 0) {
		p->group_map = static_cast<int32_t *>(malloc(size_t(buf->re_nsub) * sizeof(int32_t)));
		if (p->group_map) {
			for (uint64_t i = 0; i < buf->re_nsub; i++)
				p->group_map[i] = int32_t(i);
			preorder(p->parse_tree, optimize_subexps, p);
			uint64_t i;
			for (i = 0; i < buf->re_nsub; i++)
				if (p->group_map[i] != int32_t(i))
					break;
			if (i == buf->re_nsub) {
				free(p->group_map);
				p->group_map = nullptr;
			}
		}
	}

	int err = postorder(p->parse_tree, lower_subexps, buf);
	if (err)
		return err;
	err = postorder(p->parse_tree, calc_first, p);
	if (err)
		return err;
	err = preorder(p->parse_tree, calc_next, p);
	if (err)
		return err;
	err = preorder(p->parse_tree, link_nfa_nodes, p);
	if (err)
		return err;
	err = calc_eclosure(p);
	if (err)
		return err;

	if ((!pb_flag(buf, PB_NO_POSITIONS) && buf->re_nsub > 0 && p->has_branching) || p->backref_count > 0) {
		p->inverse_closures = static_cast<RegexNodeSet *>(calloc(size_t(p->node_count), sizeof(RegexNodeSet)));
		if (!p->inverse_closures)
			return REG_ESPACE;
		return calc_inveclosure(p);
	}
	return REG_NOERROR;
}

static void optimize_utf8(RegexProgram *p)
{
	bool mb_chars = false, has_period = false;
	for (uint64_t n = 0; n < p->node_count; ++n) {
		const RegexToken &t = p->node_table[n];
		switch (t.type) {
		case RT_CHAR:
			if (t.opr.c >= 0x80)
				mb_chars = true;
			break;
		case RT_ANCHOR:
			switch (unsigned(t.opr.anchor)) {
			case ANCHOR_LINE_START:
			case ANCHOR_LINE_END:
			case ANCHOR_BUF_START:
			case ANCHOR_BUF_END:
				break;
			default:
				return;
			}
			break;
		case RT_ANY:
			has_period = true;
			break;
		case RT_BACKREF:
		case RT_ALT:
		case RT_END:
		case RT_STAR:
		case RT_GROUP_OPEN:
		case RT_GROUP_CLOSE:
			break;
		case RT_CHARSET:
			return;
		case RT_BYTE_SET:
			if (t.opr.sbcset->w[2] | t.opr.sbcset->w[3])
				return;
			break;
		default:
			return;
		}
	}
	if (mb_chars || has_period)
		for (uint64_t n = 0; n < p->node_count; ++n) {
			RegexToken &t = p->node_table[n];
			if (t.type == RT_CHAR && t.opr.c >= 0x80)
				t.bits = static_cast<uint8_t>(t.bits & ~TK_PARTIAL_MB);
			else if (t.type == RT_ANY)
				t.type = RT_UTF8_ANY;
		}
	p->mb_max = 1;
	p->utf8 = false;
	p->has_multibyte_nodes = p->backref_count > 0 || has_period;
}

static int create_initial_state(RegexProgram *p)
{
	int err;
	int32_t first = p->parse_tree->first->node_index;
	p->start_node = first;
	RegexNodeSet init_nodes;
	err = re_node_set_init_copy(&init_nodes, &p->closures[first]);
	if (err)
		return err;

	if (p->backref_count > 0)
		for (int32_t i = 0; i < init_nodes.count; ++i) {
			int32_t node = init_nodes.elements[i];
			if (p->node_table[node].type != RT_BACKREF)
				continue;
			int32_t k;
			for (k = 0; k < init_nodes.count; ++k) {
				const RegexToken &c = p->node_table[init_nodes.elements[k]];
				if (c.type == RT_GROUP_CLOSE && c.opr.idx == p->node_table[node].opr.idx)
					break;
			}
			if (k == init_nodes.count)
				continue;
			int32_t dest = p->epsilon_dests[node].elements[0];
			if (!re_node_set_contains(&init_nodes, dest)) {
				err = re_node_set_merge(&init_nodes, &p->closures[dest]);
				if (err) {
					re_node_set_free(&init_nodes);
					return err;
				}
				i = 0;
			}
		}

	p->start_state = re_acquire_state_context(&err, p, &init_nodes, 0);
	if (!p->start_state) {
		re_node_set_free(&init_nodes);
		return err ? err : REG_ESPACE;
	}
	if (p->start_state->flags & ST_HAS_CONSTRAINT) {
		p->start_state_word = re_acquire_state_context(&err, p, &init_nodes, CTX_WORD);
		p->start_state_newline = re_acquire_state_context(&err, p, &init_nodes, CTX_NEWLINE);
		p->start_state_buf = re_acquire_state_context(&err, p, &init_nodes, CTX_NEWLINE | CTX_BUF_START);
		if (!p->start_state_word || !p->start_state_newline || !p->start_state_buf) {
			re_node_set_free(&init_nodes);
			return err ? err : REG_ESPACE;
		}
	} else
		p->start_state_word = p->start_state_newline = p->start_state_buf = p->start_state;
	re_node_set_free(&init_nodes);
	return REG_NOERROR;
}

static void drop_program(PatternBuffer *buf)
{
	free_dfa_content(buf->program);
	buf->program = nullptr;
	buf->program_allocated = 0;
}

int re_compile_internal(PatternBuffer *buf, const char *pattern, size_t length, RegexSyntax syntax)
{
	RegexInput regexp;
	int err;

	pb_set_flag(buf, PB_FASTMAP_VALID | PB_NOT_AT_LINE_END | PB_NOT_AT_LINE_START | PB_MAY_MATCH_EMPTY, false);
	pb_set_register_policy(buf, REGS_UNALLOCATED);
	buf->syntax = syntax;
	buf->program_used = 0;
	buf->re_nsub = 0;

	if (buf->program_allocated < sizeof(RegexProgram)) {
		RegexProgram *np = static_cast<RegexProgram *>(realloc(buf->program, sizeof(RegexProgram)));
		if (!np)
			return REG_ESPACE;
		buf->program = np;
		buf->program_allocated = sizeof(RegexProgram);
	}
	buf->program_used = sizeof(RegexProgram);
	RegexProgram *p = buf->program;

	/* offsets are 32-bit */
	err = length >= size_t(INT32_MAX) ? REG_ESPACE : init_dfa(p, length);
	if (err) {
		if (length >= size_t(INT32_MAX))
			memset(p, 0, sizeof *p);
		drop_program(buf);
		return err;
	}

	err = re_string_construct(&regexp, pattern, int32_t(length), buf->translate, (syntax & RE_ICASE) != 0, p);
	if (err == REG_NOERROR) {
		buf->re_nsub = 0;
		p->parse_tree = parse(&regexp, buf, syntax, &err);
		if (p->parse_tree)
			err = analyze(buf);
		else if (err == REG_NOERROR)
			err = REG_ESPACE;
	}
	if (err) {
		free_workarea_compile(buf);
		re_string_destruct(&regexp);
		drop_program(buf);
		return err;
	}

	if (p->utf8 && !(syntax & RE_ICASE) && !buf->translate)
		optimize_utf8(p);

	err = create_initial_state(p);
	free_workarea_compile(buf);
	re_string_destruct(&regexp);
	if (err)
		drop_program(buf);
	return err;
}

} // namespace vesk
