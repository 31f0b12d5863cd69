// Back end of the compiler: the compile driver, program set-up, the tree
// passes that build the NFA (group lowering, node numbering, links), the
// propagation of anchor constraints by node duplication, epsilon closures,
// the byte-wise UTF-8 rewrite and the start states.
#include "regex/regex_internal.h"

#include <algorithm>
#include <cctype>
#include <langinfo.h>

namespace vesk {

// Accepts "UTF-8", "utf8" and other case mixes of these, and refuses "UTF-16": after the optional
// hyphen the rest must be exactly "8". Each test stops at the first mismatch, so a name shorter
// than three characters is never read past its terminator.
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

// Sizes the node table and the state buckets from the pattern length and picks the character mode
// from the locale. An allocation failure returns with whatever was obtained still attached to the
// program, so the caller has to drop the program.
static int init_dfa(RegexProgram *p, size_t length, RegexSyntax syntax)
{
	// Clearing first means that a pointer not yet allocated reads as null when a failed set-up is
	// torn down. Pointers held from an earlier program are overwritten here, not freed.
	memset(p, 0, sizeof *p);
	// A full block count with no block present means that there is no room left, the same state
	// that free_workarea_compile restores.
	p->tree_block_used = TREE_BLOCK_NODES;
	p->table_newline_anchor = -1;
	if (length == SIZE_MAX)
		return REG_ESPACE;
	p->node_capacity = MIN(uint64_t(length) + 1, uint64_t(RE_MAX_NODES));
	p->node_table = static_cast<RegexToken *>(malloc(size_t(p->node_capacity) * sizeof(RegexToken)));

	/* buckets: the smallest power of two above the length (bounded) */
	uint64_t table_size = 1;
	// A length of 5 gives 8 buckets and mask 7, a length of 8 gives 16, and an empty pattern gives
	// 1. The size stops at 2 to the 20th, and being a power of two lets size minus one serve as
	// the hash mask.
	while (table_size <= length && table_size < (uint64_t(1) << 20))
		table_size <<= 1;
	p->state_buckets = static_cast<RegexStateBucket *>(calloc(size_t(table_size), sizeof(RegexStateBucket)));
	p->state_hash_mask = uint32_t(table_size - 1);

	p->mb_max = (syntax & RE_BYTE_CHARS) != 0 ? 1 : int32_t(MB_CUR_MAX);
	p->utf8 = (syntax & RE_BYTE_CHARS) == 0 && codeset_is_utf8();
	p->maps_non_ascii = false;
	// The single-byte map exists only for multibyte locales. Under UTF-8 it points at the shared
	// utf8_sb_map, otherwise at a set allocated for this program, so code that releases it must
	// tell the two apart.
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
				// An ASCII byte that does not convert to its own code marks a locale where even
				// the low half needs mapping. A byte that converts to nothing (WEOF) sets the flag
				// as well.
				if (b < 128 && wc != wint_t(b))
					p->maps_non_ascii = true;
			}
		}
	}
	if (!p->node_table || !p->state_buckets)
		return REG_ESPACE;
	return REG_NOERROR;
}

// Bits are only added, so the set must start out empty, as init_dfa leaves it. The letters and
// digits come from isalnum and thus follow the locale in force at compile time.
void init_word_char(RegexProgram *p)
{
	p->word_ops_used = true;
	for (int b = 0; b < 256; b++)
		if (isalnum(b) || b == '_')
			bitset_set(&p->word_chars, unsigned(b));
}

// Frees what only compilation needs: the tree, the origins and the duplicate index. Pointers and
// counters are reset as well, so a second call does no harm, but nothing that reads parse_tree or
// origin_node may run afterwards.
static void free_workarea_compile(PatternBuffer *buf)
{
	RegexProgram *p = buf->program;
	RegexTreeBlock *b = p->tree_blocks;
	while (b) {
		// The link is read before the block that holds it is freed.
		RegexTreeBlock *next = b->next;
		free(b);
		b = next;
	}
	p->tree_blocks = nullptr;
	p->tree_block_used = TREE_BLOCK_NODES;
	p->parse_tree = nullptr;
	free(p->origin_node);
	p->origin_node = nullptr;
	free(p->dup_index);
	p->dup_index = nullptr;
	p->dup_index_mask = p->dup_index_used = 0;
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
		// The outer entry is copied rather than its index, so the chain stays resolved if the
		// outer group has itself been mapped elsewhere.
		p->group_map[other] = p->group_map[node->token.opr.idx];
		if (other < 64)
			p->backref_groups &= ~(uint64_t(1) << other);
	}
	return REG_NOERROR;
}

// Turns a group into ordinary nodes: (a) becomes OPEN followed by the concatenation of a and
// CLOSE, while an empty group becomes OPEN and CLOSE alone. A null result with err set means that
// a node could not be created.
static RegexTreeNode *lower_subexp(int *err, PatternBuffer *buf, RegexTreeNode *node)
{
	RegexProgram *p = buf->program;
	RegexTreeNode *body = node->left;
	int32_t idx = node->token.opr.idx;
	// When no positions are wanted and no back-reference names the group, the markers would serve
	// nothing and the body alone is returned. An empty body has no node to return, so that group
	// keeps its markers.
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

// Works on the children, because replacing a group means rewriting its parent's link. In postorder
// a nested group has already been lowered inside its parent group by the time that parent is
// replaced.
static int lower_subexps(void *extra, RegexTreeNode *node)
{
	PatternBuffer *buf = static_cast<PatternBuffer *>(extra);
	int err = REG_NOERROR;
	/* on failure the group stays, so that its payloads can still be freed */
	if (node->left && node->left->token.type == RT_GROUP) {
		RegexTreeNode *t = lower_subexp(&err, buf, node->left);
		if (t) {
			node->left = t;
			t->parent = node;
		}
	}
	if (!err && node->right && node->right->token.type == RT_GROUP) {
		RegexTreeNode *t = lower_subexp(&err, buf, node->right);
		if (t) {
			node->right = t;
			t->parent = node;
		}
	}
	return err;
}

// Numbers the program nodes and records where each subtree is entered. A concatenation gets no
// node of its own but borrows the entry and index of its left child, so the children must be done
// first, which postorder ensures.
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

// Once calc_first has given a tree node an index, its payload belongs to the program's node table.
// Only nodes without an index are released here, which avoids freeing a payload twice.
static int free_unowned_payload(void *, RegexTreeNode *node)
{
	if (node->node_index < 0)
		free_token(&node->token);
	return REG_NOERROR;
}

// Hands each subtree the node that follows it. Preorder is required, since a child's successor is
// derived from that of its parent. In ab* the successor of a is the star, and the successor of b
// is the star again, which forms the loop.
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

// Translates the tree links into NFA edges: epsilon_dests for moves that consume nothing,
// next_node for the move after a match. It needs the entries from calc_first and the successors
// from calc_next.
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
		// A missing child leads straight to the successor. That is how a star, which has no right
		// child, gets its exit edge, and how an empty alternative matches nothing.
		int32_t left = node->left ? node->left->first->node_index : node->next->node_index;
		int32_t right = node->right ? node->right->first->node_index : node->next->node_index;
		return re_node_set_init_2(&p->epsilon_dests[idx], left, right);
	}
	case RT_ANCHOR:
	case RT_GROUP_OPEN:
	case RT_GROUP_CLOSE:
		return re_node_set_init_1(&p->epsilon_dests[idx], node->next->node_index);
	// A back-reference gets both kinds of edge, because the group it repeats may have matched the
	// empty string.
	case RT_BACKREF:
		p->next_node[idx] = node->next->node_index;
		return re_node_set_init_1(&p->epsilon_dests[idx], p->next_node[idx]);
	default:
		p->next_node[idx] = node->next->node_index;
		return REG_NOERROR;
	}
}

/* ---- constraint propagation ---- */

/* Copies made here are indexed by (origin, constraint), so that each pair
   is copied once: walking every path afresh is exponential in the number
   of nullable repetitions behind an anchor. */
static uint32_t dup_hash(int32_t org, unsigned constraint)
{
	return (uint32_t(org) * 2654435761u) ^ (uint32_t(constraint) * 40503u);
}

static int32_t search_duplicated_node(const RegexProgram *p, int32_t org, unsigned constraint)
{
	if (!p->dup_index)
		return -1;
	// Linear probing ends at the first empty slot. There is always one, since index_duplicate
	// keeps the table at most half full.
	for (uint32_t h = dup_hash(org, constraint) & p->dup_index_mask;; h = (h + 1) & p->dup_index_mask) {
		int32_t idx = p->dup_index[h];
		if (idx < 0)
			return -1;
		if (p->origin_node[idx] == org && p->node_table[idx].constraint == constraint)
			return idx;
	}
}

// Enters a copy under its origin and its final constraint, so both fields must be set before the
// call and must not change while the entry is in use: growing the table rehashes from them.
static bool index_duplicate(RegexProgram *p, int32_t dup)
{
	// The first entry allocates 64 slots, as 2 * 1 exceeds 0 + 1. The 33rd finds 2 * 33 above 64
	// and doubles the table to 128.
	if (2 * (p->dup_index_used + 1) > p->dup_index_mask + 1) {
		uint32_t size = p->dup_index ? 2 * (p->dup_index_mask + 1) : 64;
		int32_t *t = static_cast<int32_t *>(malloc(size * sizeof(int32_t)));
		if (!t)
			return false;
		// Filling with 0xff bytes makes each slot -1, the mark of an empty one.
		memset(t, 0xff, size * sizeof(int32_t));
		int32_t *old = p->dup_index;
		uint32_t old_size = old ? p->dup_index_mask + 1 : 0;
		p->dup_index = t;
		p->dup_index_mask = size - 1;
		for (uint32_t i = 0; i < old_size; i++)
			if (old[i] >= 0) {
				uint32_t h = dup_hash(p->origin_node[old[i]], p->node_table[old[i]].constraint) & p->dup_index_mask;
				while (t[h] >= 0)
					h = (h + 1) & p->dup_index_mask;
				t[h] = old[i];
			}
		free(old);
	}
	int32_t org = p->origin_node[dup];
	unsigned constraint = p->node_table[dup].constraint;
	uint32_t h = dup_hash(org, constraint) & p->dup_index_mask;
	for (; p->dup_index[h] >= 0; h = (h + 1) & p->dup_index_mask)
		if (p->origin_node[p->dup_index[h]] == org && p->node_table[p->dup_index[h]].constraint == constraint) {
			p->dup_index[h] = dup; /* the newest copy wins */
			return true;
		}
	p->dup_index[h] = dup;
	p->dup_index_used++;
	return true;
}

// Appends a copy of org that carries the given constraint on top of the one org already has. A
// return of -1 covers failure of both the node table and the index.
static int32_t duplicate_node(RegexProgram *p, int32_t org, unsigned constraint)
{
	RegexToken tok = p->node_table[org]; /* the table may move */
	int32_t dup = re_dfa_add_node(p, tok);
	if (dup != -1) {
		p->node_table[dup].constraint = static_cast<uint16_t>(constraint | p->node_table[org].constraint);
		p->node_table[dup].bits |= TK_DUPLICATE;
		p->origin_node[dup] = org;
		if (!index_duplicate(p, dup))
			return -1;
	}
	return dup;
}

/* The copy of org under constraint for the walk: *reused is set when one
   exists already, so that the walk ends there. */
static int32_t copy_for_walk(RegexProgram *p, int32_t org, unsigned constraint, bool *reused)
{
	int32_t d = search_duplicated_node(p, org, constraint);
	*reused = d != -1;
	return d != -1 ? d : duplicate_node(p, org, constraint);
}

// Walks the epsilon paths from top_org and builds a parallel path from top_clone whose copies
// carry the constraint. For ^a the anchor gets a constrained copy of a as its destination, and
// that copy takes over next_node from a. The walk ends at a node that consumes input, since the
// constraint concerns only the position reached before it. At a branch the first arm recurses and
// the second continues in the loop.
static int duplicate_node_closure(RegexProgram *p, int32_t top_org, int32_t top_clone, int32_t root,
                                  unsigned init_constraint)
{
	// The depth is kept in the program and so counts nested calls. It bounds stack use for
	// patterns with deeply nested branches.
	if (++p->recursion_depth > RE_MAX_RECURSION)
		return REG_ESPACE;
	unsigned constraint = init_constraint;
	int32_t org = top_org, clone = top_clone;
	int err = REG_NOERROR;
	bool reused = false;
	for (;;) {
		int32_t org_dest, clone_dest;
		if (p->node_table[org].type == RT_BACKREF) {
			// The epsilon destination equals next_node. The copy keeps the plain next_node for a
			// match that consumed text, and gets a constrained destination for an empty match,
			// where the position has not moved.
			org_dest = p->next_node[org];
			re_node_set_empty(&p->epsilon_dests[clone]);
			clone_dest = copy_for_walk(p, org_dest, constraint, &reused);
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
			// The destination must be read before the set is emptied: propagate_constraints starts
			// with org and clone being the same node.
			org_dest = p->epsilon_dests[org].elements[0];
			re_node_set_empty(&p->epsilon_dests[clone]);
			if (org == root && clone != org) {
				/* the path looped back to its start */
				if (re_node_set_insert(&p->epsilon_dests[clone], org_dest) < 0)
					err = REG_ESPACE;
				break;
			}
			// Constraints met on the way accumulate, so two anchors in a row leave both conditions
			// on the nodes behind them.
			constraint |= p->node_table[org].constraint;
			clone_dest = copy_for_walk(p, org_dest, constraint, &reused);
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
			clone_dest = copy_for_walk(p, org_dest, constraint, &reused);
			if (clone_dest == -1) {
				err = REG_ESPACE;
				break;
			}
			if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
				err = REG_ESPACE;
				break;
			}
			if (!reused) {
				err = duplicate_node_closure(p, org_dest, clone_dest, root, constraint);
				if (err)
					break;
			}
			org_dest = p->epsilon_dests[org].elements[1];
			clone_dest = copy_for_walk(p, org_dest, constraint, &reused);
			if (clone_dest == -1) {
				err = REG_ESPACE;
				break;
			}
			if (re_node_set_insert(&p->epsilon_dests[clone], clone_dest) < 0) {
				err = REG_ESPACE;
				break;
			}
		}
		// An existing copy already heads its own path, so following it again would repeat work
		// and, on a loop, never end. After a branch the flag describes the second arm, the only
		// one the loop would continue with.
		if (reused)
			break;
		org = org_dest;
		clone = clone_dest;
	}
	--p->recursion_depth;
	return err;
}

/* Gives every constrained node a path of copies that carry its constraint.
   Copies are appended, and the loop reaches them too. */
static int propagate_constraints(RegexProgram *p)
{
	// The bound is read afresh in each round because the body appends nodes.
	for (uint64_t node = 0; node < p->node_count; ++node) {
		/* copies made for repetitions carry the duplicate bit too; only the
		   copies made here mean the destinations were already constrained */
		int32_t n = int32_t(node);
		if (p->node_table[n].constraint && p->epsilon_dests[n].count &&
		    p->origin_node[p->epsilon_dests[n].elements[0]] < 0) {
			int err = duplicate_node_closure(p, n, n, n, p->node_table[n].constraint);
			if (err)
				return err;
		}
	}
	return REG_NOERROR;
}

/* ---- closures ---- */

/* Epsilon closures, each computed once: the strongly connected components
   of the epsilon graph (found without recursion) share one closure, built
   from the closures of the components they lead to, which are complete by
   the time a component is closed. */
static int calc_eclosure(RegexProgram *p)
{
	int32_t n = int32_t(p->node_count);
	int32_t *order = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int32_t *low = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int32_t *comp = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int32_t *stack = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int32_t *path = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int32_t *edge = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int32_t *merged = static_cast<int32_t *>(malloc(size_t(n) * sizeof(int32_t)));
	int64_t work = 0;
	RegexNodeSet set;
	memset(&set, 0, sizeof set);
	int err = order && low && comp && stack && path && edge && merged ? REG_NOERROR : REG_ESPACE;
	int32_t counter = 0, sp = 0;
	for (int32_t i = 0; !err && i < n; i++)
		order[i] = merged[i] = -1;
	for (int32_t root = 0; !err && root < n; root++) {
		if (order[root] >= 0)
			continue;
		int32_t depth = 0;
		path[0] = root;
		edge[0] = 0;
		order[root] = low[root] = counter++;
		comp[root] = -1;
		stack[sp++] = root;
		while (depth >= 0 && !err) {
			int32_t v = path[depth];
			const RegexNodeSet &dests = p->epsilon_dests[v];
			// Destinations count only for epsilon types, so other nodes end up with a closure
			// holding just themselves.
			int32_t ndests = is_epsilon_type(p->node_table[v].type) ? dests.count : 0;
			if (edge[depth] < ndests) {
				int32_t w = dests.elements[edge[depth]++];
				if (order[w] < 0) {
					order[w] = low[w] = counter++;
					comp[w] = -1;
					stack[sp++] = w;
					path[++depth] = w;
					edge[depth] = 0;
				} else if (comp[w] < 0)
					low[v] = MIN(low[v], order[w]);
				continue;
			}
			// The parent takes over the low value as v is left, the step a recursive version would
			// do after its call returns.
			if (--depth >= 0)
				low[path[depth]] = MIN(low[path[depth]], low[v]);
			if (low[v] != order[v])
				continue;
			/* v roots a component: the members are on the stack above it */
			int32_t base = sp;
			do
				comp[stack[--base]] = v;
			while (stack[base] != v);
			// Discovery order is not index order, and the members are about to be merged as a node
			// set in ascending order.
			std::sort(stack + base, stack + sp);
			// The set borrows its elements from the stack array and must not be freed.
			RegexNodeSet members = {sp - base, sp - base, stack + base};
			set.count = 0;
			err = re_node_set_merge(&set, &members);
			for (int32_t k = base; !err && k < sp; k++) {
				int32_t m = stack[k];
				int32_t nd = is_epsilon_type(p->node_table[m].type) ? p->epsilon_dests[m].count : 0;
				for (int32_t e = 0; !err && e < nd; e++) {
					int32_t w = p->epsilon_dests[m].elements[e];
					if (comp[w] == v || merged[comp[w]] == v)
						continue;
					/* one merge per component led to; the merges of a
					   large component are bounded too */
					merged[comp[w]] = v;
					work += set.count + p->closures[w].count;
					err = work > 2 * RE_MAX_CLOSURE_ELEMENTS ? REG_ESPACE
										: re_node_set_merge(&set, &p->closures[w]);
				}
			}
			// The total is charged before the copies are made, because each member receives its
			// own copy of the shared closure. A large component thus fails before the memory is
			// taken.
			p->closure_elements += int64_t(set.count) * (sp - base);
			if (!err && p->closure_elements > RE_MAX_CLOSURE_ELEMENTS)
				err = REG_ESPACE;
			for (int32_t k = base; !err && k < sp; k++)
				err = re_node_set_init_copy(&p->closures[stack[k]], &set);
			sp = base;
		}
	}
	re_node_set_free(&set);
	free(order);
	free(low);
	free(comp);
	free(stack);
	free(path);
	free(edge);
	free(merged);
	return err;
}

/* Counted first, so that each inverse set is allocated once at its size. */
static int calc_inveclosure(RegexProgram *p)
{
	uint64_t n = p->node_count;
	for (uint64_t i = 0; i < n; ++i)
		memset(&p->inverse_closures[i], 0, sizeof(RegexNodeSet));
	RegexNodeSet *inverse = p->inverse_closures;
	for (uint64_t src = 0; src < n; ++src) {
		const int32_t *e = p->closures[src].elements;
		for (int32_t i = 0, count = p->closures[src].count; i < count; ++i)
			inverse[e[i]].capacity++;
	}
	for (uint64_t i = 0; i < n; ++i) {
		RegexNodeSet &inv = p->inverse_closures[i];
		if (inv.capacity == 0)
			continue;
		inv.elements = static_cast<int32_t *>(malloc(size_t(inv.capacity) * sizeof(int32_t)));
		if (!inv.elements) {
			inv.capacity = 0;
			return REG_ESPACE;
		}
	}
	for (uint64_t src = 0; src < n; ++src) {
		const int32_t *e = p->closures[src].elements;
		for (int32_t i = 0, count = p->closures[src].count; i < count; ++i) {
			RegexNodeSet &inv = inverse[e[i]];
			inv.elements[inv.count++] = int32_t(src);
		}
	}
	return REG_NOERROR;
}

// Runs the passes in the order their data requires: groups are lowered before nodes are numbered,
// links need the numbers, and closures need the constrained copies. On failure the partial results
// stay in the program for the caller to release.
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
		// Merging groups is only an optimization, so a failed allocation here skips it instead of
		// failing the compile.
		if (p->group_map) {
			for (uint64_t i = 0; i < buf->re_nsub; i++)
				p->group_map[i] = int32_t(i);
			preorder(p->parse_tree, optimize_subexps, p);
			uint64_t i;
			for (i = 0; i < buf->re_nsub; i++)
				if (p->group_map[i] != int32_t(i))
					break;
			// If no group was merged the map is the identity, and a null pointer stands for that.
			if (i == buf->re_nsub) {
				free(p->group_map);
				p->group_map = nullptr;
			}
		}
	}

	int err = postorder(p->parse_tree, lower_subexps, buf);
	if (!err)
		err = postorder(p->parse_tree, calc_first, p);
	if (err) {
		/* payloads not yet handed to program nodes are the tree's to free */
		postorder(p->parse_tree, free_unowned_payload, nullptr);
		return err;
	}
	err = preorder(p->parse_tree, calc_next, p);
	if (err)
		return err;
	err = preorder(p->parse_tree, link_nfa_nodes, p);
	if (err)
		return err;
	err = propagate_constraints(p);
	if (err)
		return err;
	err = calc_eclosure(p);
	if (err)
		return err;

	if ((!pb_flag(buf, PB_NO_POSITIONS) && buf->re_nsub > 0 && p->has_branching) || p->backref_count > 0) {
		/* the inverses are as large as the closures */
		if (2 * p->closure_elements > RE_MAX_CLOSURE_ELEMENTS)
			return REG_ESPACE;
		p->inverse_closures = static_cast<RegexNodeSet *>(calloc(size_t(p->node_count), sizeof(RegexNodeSet)));
		if (!p->inverse_closures)
			return REG_ESPACE;
		return calc_inveclosure(p);
	}
	return REG_NOERROR;
}

// Rewrites a UTF-8 program to match byte by byte. The first loop only reads, so a node that rules
// the rewrite out leaves the program untouched.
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
			// These words cover bytes 128 to 255. In UTF-8 such a byte is only part of a
			// character, so a set containing one cannot be matched bytewise.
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

// Builds the start states from the closure of the entry node. It still needs the parse tree, so it
// has to run before free_workarea_compile.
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
			// A back-reference whose group's closing marker is also in the start set can refer to
			// an empty match there. What follows it is then reachable without input, and that
			// closure is merged in.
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
	// Without constraints the preceding context makes no difference, and one state serves all four
	// fields. With them, one state is built for each context: none, after a word character, after
	// a newline, and at the buffer start, which counts as a newline too.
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

// Resetting the pointer and size together makes the next compile allocate afresh, as realloc of a
// null pointer acts like malloc.
static void drop_program(PatternBuffer *buf)
{
	free_dfa_content(buf->program);
	buf->program = nullptr;
	buf->program_allocated = 0;
}

// Compiles the pattern into buf and returns an error code. Every failure after the program has
// been allocated ends in drop_program, leaving buf without a program.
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
	err = length >= size_t(INT32_MAX) ? REG_ESPACE : init_dfa(p, length, syntax);
	if (err) {
		// An overlong pattern never reached init_dfa, so the fresh memory is cleared before
		// drop_program reads its pointers.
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
		// The work area goes first, because it is found through the program that drop_program
		// gives up.
		free_workarea_compile(buf);
		re_string_destruct(&regexp);
		drop_program(buf);
		return err;
	}

	// The rewrite must come before the start states are built, since they are derived from the
	// node types it changes.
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
