// The instruction pool and parse contexts.
#include "awk.h"
#include "values/values.h"

namespace vesk {

ParseContext *curr_ctxt;
InstructionPool *pool_list;
Node *symbol_list;
SourceFile *srcfiles;
Instruction *rule_list;
void (*install_func)(Node *);
int ctxt_level;
int sourceline;
char *source;

/* A block starts with a header record: next = the next block of the pool,
 * block_records = the number of records after the header, block_prev = the
 * previous block (so that a single record can be given back on its own
 * when instructions are allocated one by one). */
constexpr int POOL_BLOCK_BYTES = 4096;
constexpr long POOL_BLOCK_RECORDS = POOL_BLOCK_BYTES / sizeof(Instruction) - 1;	/* 127 */

static Instruction *new_block(long count)
{
	Instruction *block = static_cast<Instruction *>(
		emalloc((count + 1) * sizeof(Instruction), "bcalloc", "cp"));
	block->next = pool_list->block_list;
	if (block->next != nullptr)
		block_prev(block->next) = block;
	block_records(block) = count;
	block_prev(block) = nullptr;
	block->line = 0;
	block->opcode = Op_illegal;
	pool_list->block_list = block;
	return block + 1;
}

Instruction *bcalloc(int opcode, int count, int line)
{
	Instruction *cp;
	if (count > 1) {
		cp = new_block(count);
	} else {
#ifdef VESK_NO_FREELIST
		cp = new_block(1);
#else
		if (pool_list->free_list == nullptr) {
			Instruction *recs = new_block(POOL_BLOCK_RECORDS);
			for (long i = 0; i < POOL_BLOCK_RECORDS; i++) {
				recs[i].opcode = Op_illegal;
				recs[i].next = i + 1 < POOL_BLOCK_RECORDS ? &recs[i + 1] : nullptr;
			}
			pool_list->free_list = recs;
		}
		cp = pool_list->free_list;
		pool_list->free_list = cp->next;
#endif
		count = 1;
	}
	std::memset(cp, 0, count * sizeof(Instruction));
	cp->opcode = opcode;
	cp->line = line;
	return cp;
}

void bcfree(Instruction *cp)
{
	cp->opcode = Op_illegal;
#ifdef VESK_NO_FREELIST
	/* a record with a block of its own goes back to the system at once;
	 * anything else stays in its pool (opcode 0 is skipped when the pool goes) */
	cp->next = nullptr;
	Instruction *hdr = cp - 1;
	if (block_records(hdr) != 1)
		return;
	Instruction *prev = block_prev(hdr);
	Instruction *next = hdr->next;
	if (prev != nullptr)
		prev->next = next;
	else if (pool_list->block_list == hdr)
		pool_list->block_list = next;
	else
		return;		/* the head of another context's pool */
	if (next != nullptr)
		block_prev(next) = prev;
	std::free(hdr);
#else
	cp->next = pool_list->free_list;
	pool_list->free_list = cp;
#endif
}

void free_bc_internal(Instruction *cp)
{
	Node *m;
	switch (base_of(cp->opcode)) {	/* a fused record owns what its base owns */
	case Op_illegal:
		cant_happen();
	case Op_store_var:
		if (initval(cp) != nullptr)
			unref(initval(cp));
		break;
	case Op_match:
	case Op_match_rec:
	case Op_nomatch:
	case Op_push_re:
		m = memory(cp);
		if (m != nullptr) {
			if (m->compiled != nullptr && release_regex_hook != nullptr)
				release_regex_hook(m->compiled);
			if (m->regex_expr != nullptr)
				unref(m->regex_expr);
			if (m->regex_text != nullptr)
				unref(m->regex_text);
			freenode(m);
		}
		break;
	case Op_func_call:
	case Op_token:
		std::free(lextok(cp));	/* func_name of a call */
		break;
	case Op_push_i:
		if (memory(cp) != nullptr)
			unref(memory(cp));
		break;
	default:
		break;
	}
}

void free_bcpool(InstructionPool *pool)
{
	Instruction *block = pool->block_list;
	while (block != nullptr) {
		Instruction *next = block->next;
		long count = block_records(block);
		long visit = count == POOL_BLOCK_RECORDS ? count : 1;
		for (long i = 1; i <= visit; i++)
			if (block[i].opcode != Op_illegal)
				free_bc_internal(&block[i]);
		std::free(block);
		block = next;
	}
	pool->block_list = nullptr;
	pool->free_list = nullptr;
}

void for_each_instruction(void (*visit)(Instruction *))
{
	for (Instruction *block = pool_list->block_list; block != nullptr; block = block->next) {
		long count = block_records(block);
		long n = count == POOL_BLOCK_RECORDS ? count : 1;	/* as free_bcpool visits them */
		for (long i = 1; i <= n; i++)
			if (block[i].opcode != Op_illegal)
				visit(&block[i]);
	}
}

SourceFile *new_source_list()
{
	SourceFile *head = static_cast<SourceFile *>(ezalloc(sizeof(SourceFile), "new_source_list", "head"));
	head->next = head->prev = head;
	head->fd = -1;	/* never taken for an open source */
	return head;
}

ParseContext *new_context()
{
	ParseContext *ctxt = static_cast<ParseContext *>(ezalloc(sizeof(ParseContext), "new_context", "ctxt"));
	ctxt->source_list_head = new_source_list();
	ctxt->rule_list_head.opcode = Op_list;
	ctxt->rule_list_head.next = nullptr;
	list_last(&ctxt->rule_list_head) = &ctxt->rule_list_head;
	return ctxt;
}

void set_context(ParseContext *ctxt)
{
	curr_ctxt = ctxt;
	pool_list = &ctxt->pool;
	symbol_list = &ctxt->symbol_list_head;
	srcfiles = ctxt->source_list_head;
	rule_list = &ctxt->rule_list_head;
	install_func = ctxt->install_hook;
}

ParseContext *push_context(ParseContext *ctxt)
{
	if (curr_ctxt != nullptr) {
		curr_ctxt->saved_sourceline = sourceline;
		curr_ctxt->saved_source = source;
	}
	ctxt->outer = curr_ctxt;
	sourceline = 0;
	source = nullptr;
	set_context(ctxt);
	ctxt_level++;
	return ctxt;
}

void pop_context()
{
	if (curr_ctxt == nullptr || curr_ctxt->outer == nullptr)
		fatal(_("can not pop main context"));
	ParseContext *t = curr_ctxt->outer;
	set_context(t);
	sourceline = t->saved_sourceline;
	source = t->saved_source;
	ctxt_level--;
}

bool in_main_context()
{
	return ctxt_level == 1;
}

void free_context(ParseContext *ctxt, bool keep_globals)
{
	if (ctxt == nullptr)
		return;
	free_bcpool(&ctxt->pool);
	release_symbols(&ctxt->symbol_list_head, keep_globals);
	std::free(ctxt);
}

} // namespace vesk
