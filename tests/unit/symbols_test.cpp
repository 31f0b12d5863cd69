// Symbol tables, parameters, listings, PROCINFO["identifiers"]; the
// instruction pool and parse contexts.
#include "awk.h"
#include "test_env.h"
#include "values/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk;

namespace {

using test_env::name;

// Every test starts from a prepared symbol environment. do_flags is cleared here because some
// tests return with a dialect still set.
class Symbols : public ::testing::Test {
protected:
	void SetUp() override
	{
		test_env::symbols_env();
		do_flags = 0;
	}
};

// The lists end with a null pointer and carry no count. The names are copied, so the caller may
// free the list afterwards.
std::vector<std::string> names(Node **list)
{
	std::vector<std::string> r;
	for (Node **p = list; *p != nullptr; p++)
		r.push_back((*p)->vname);
	return r;
}

// Builds a function symbol with parameters without running the grammar. param_cnt must agree with
// the array given to make_params(), as the parameter tests rely on both.
Node *fake_function(const char *fname, std::vector<const char *> params)
{
	Node *f = install_symbol(name(fname), Node_func);
	f->param_cnt = static_cast<long>(params.size());
	// The extra slot keeps the request above zero bytes for a function without parameters. Only
	// this array is freed below, not the names in it.
	char **pnames = static_cast<char **>(std::malloc((params.size() + 1) * sizeof(char *)));
	for (size_t i = 0; i < params.size(); i++)
		pnames[i] = name(params[i]);
	f->params = make_params(pnames, static_cast<int>(params.size()));
	std::free(pnames);
	return f;
}

/* ------------------------------------------------------------------ */

TEST_F(Symbols, SpecialTables)
{
	EXPECT_EQ(lookup("SYMTAB"), symbol_table);
	EXPECT_EQ(lookup("FUNCTAB"), func_table);
	EXPECT_EQ(symbol_table->type, Node_var_array);
	EXPECT_STREQ(symbol_table->vname, "SYMTAB");
	// The tables still exist, but lookup() hides their names in the traditional dialect, with or
	// without MODE_POSIX.
	do_flags = MODE_POSIX | MODE_TRADITIONAL;
	EXPECT_EQ(lookup("SYMTAB"), nullptr);
	do_flags = MODE_TRADITIONAL;
	EXPECT_EQ(lookup("FUNCTAB"), nullptr);
}

TEST_F(Symbols, InstallAndLookup)
{
	Node *v = install_symbol(name("sym_v"), Node_var);
	EXPECT_EQ(v->type, Node_var);
	// A new scalar starts out with the shared null string as its value, not with a null pointer.
	EXPECT_EQ(v->value, Nnull_string);
	EXPECT_EQ(lookup("sym_v"), v);
	Node *arr = install_symbol(name("sym_arr"), Node_var_array);
	EXPECT_EQ(arr->array_func, &null_array_func);
	EXPECT_EQ(lookup("sym_arr"), arr);
	Node *u = install_symbol(name("sym_u"), Node_var_new);
	EXPECT_EQ(lookup("sym_u"), u);
	EXPECT_EQ(lookup("no_such_name"), nullptr);

	/* SYMTAB["x"] made by the program as a plain value is no symbol,
	 * and installing x later releases only that value */
	Node *key = make_string("sym_plain", 9);
	// assoc_lookup() creates the element if needed and returns its slot. The value already in it
	// must be released before the slot is overwritten, a pattern used throughout these tests.
	Node **slot = assoc_lookup(symbol_table, key);
	unref(*slot);
	*slot = make_number(5);
	EXPECT_EQ(lookup("sym_plain"), nullptr);
	Node *p = install_symbol(name("sym_plain"), Node_var);
	EXPECT_EQ(lookup("sym_plain"), p);
	unref(key);
}

TEST_F(Symbols, ParametersShadowGlobals)
{
	Node *g = install_symbol(name("shadowed"), Node_var);
	Node *f = fake_function("shadow_f", { "shadowed", "other" });
	// From here until remove_params(), lookup() finds the parameter nodes before the globals. The
	// global g is only covered, not changed, and shows again afterwards.
	install_params(f);
	Node *found = lookup("shadowed");
	EXPECT_EQ(found, &f->params[0]);
	EXPECT_EQ(found->type, Node_param_list);
	EXPECT_EQ(found->param_index, 0);
	EXPECT_EQ(lookup("other"), &f->params[1]);
	remove_params(f);
	EXPECT_EQ(lookup("shadowed"), g);
	EXPECT_EQ(lookup("other"), nullptr);
	EXPECT_TRUE(assoc_empty(param_table));
}

TEST_F(Symbols, DuplicateParameters)
{
	Node *f = fake_function("dup_f", { "d", "e", "d" });
	// The first d owns the table entry and the third parameter is chained to it through
	// duplicates. Removal must cope with a name that occurs twice but was entered once, and still
	// leave param_table empty.
	install_params(f);
	EXPECT_EQ(lookup("d"), &f->params[0]);
	EXPECT_EQ(f->params[0].duplicates, &f->params[2]);
	remove_params(f);
	EXPECT_TRUE(assoc_empty(param_table));
	EXPECT_EQ(lookup("d"), nullptr);
}

TEST_F(Symbols, SortedListings)
{
	// Installed out of order on purpose, so that the sorted check below means something.
	install_symbol(name("zz_list"), Node_var);
	install_symbol(name("aa_list"), Node_var);
	install_symbol(name("mm_list"), Node_var_array);
	Node *ext = install_symbol(name("ext_list_fn"), Node_ext_func);
	ext->code = bcalloc(Op_symbol, 1, 0);
	fake_function("fn_b_list", {});
	fake_function("fn_a_list", {});

	Node **vars = variable_list();
	std::vector<std::string> v = names(vars);
	// The caller frees the list but not the nodes, which still belong to the symbol table.
	std::free(vars);
	EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
	EXPECT_NE(std::find(v.begin(), v.end(), "aa_list"), v.end());
	EXPECT_NE(std::find(v.begin(), v.end(), "mm_list"), v.end());
	EXPECT_EQ(std::find(v.begin(), v.end(), "fn_a_list"), v.end());
	EXPECT_EQ(std::find(v.begin(), v.end(), "sym_plain_list"), v.end());

	// With true the list leaves out extension functions, so ext_list_fn must be missing while
	// fn_a_list is present.
	Node **funcs = function_list(true);
	std::vector<std::string> fl = names(funcs);
	std::free(funcs);
	EXPECT_TRUE(std::is_sorted(fl.begin(), fl.end()));
	EXPECT_NE(std::find(fl.begin(), fl.end(), "fn_a_list"), fl.end());
	EXPECT_EQ(std::find(fl.begin(), fl.end(), "ext_list_fn"), fl.end());

	funcs = function_list(false);
	int seen = 0;
	// The lambda captures nothing, so it can be passed as a plain function pointer. The counter
	// travels through the data argument.
	foreach_func(funcs, [](Node *fn, void *data) -> int {
		if (std::strcmp(fn->vname, "fn_a_list") == 0 || std::strcmp(fn->vname, "fn_b_list") == 0)
			++*static_cast<int *>(data);
		return 0;
	}, &seen);
	EXPECT_EQ(seen, 2);
	// A nonzero result from the callback becomes the result of foreach_func(), which lets a
	// callback report a failure to its caller.
	EXPECT_EQ(foreach_func(funcs, [](Node *, void *) -> int { return 7; }, nullptr), 7);
	std::free(funcs);
}

TEST_F(Symbols, VariableDump)
{
	Node *a = install_symbol(name("dump_a"), Node_var_array);
	for (int i = 1; i <= 3; i++) {
		// Subscript and value are separate nodes. The array takes over the value stored in the
		// slot, while the subscript is released here after use.
		Node *s = make_number(i);
		Node **lhs = assoc_lookup(a, s);
		unref(*lhs);
		*lhs = make_number(i);
		unref(s);
	}
	Node *u = install_symbol(name("dump_u"), Node_var_new);
	Node *f = fake_function("dump_f", {});
	// print_vars() follows the order of the list, which must end with a null pointer. The function
	// in it produces no line.
	Node *list[] = { a, u, f, nullptr };
	char *buf = nullptr;
	size_t len = 0;
	FILE *mem = open_memstream(&buf, &len);
	print_vars(list, std::fprintf, mem);
	// The stream must be closed before buf and len are read, because open_memstream() only brings
	// them up to date on a flush or close. The buffer is then ours to free.
	std::fclose(mem);
	EXPECT_EQ(std::string(buf, len), "dump_a: array, 3 elements\ndump_u: untyped variable\n");
	std::free(buf);
}

TEST_F(Symbols, Identifiers)
{
	// PROCINFO_node is global, so it is replaced for the duration of the test and put back at the
	// end.
	Node *save = PROCINFO_node;
	PROCINFO_node = install_symbol(name("PROCINFO"), Node_var_array);
	install_symbol(name("id_scalar"), Node_var);
	install_symbol(name("id_untyped"), Node_var_new);
	fake_function("id_user", {});
	load_symbols();

	Node *key = make_string("identifiers", 11);
	Node *ids = in_array(PROCINFO_node, key);
	unref(key);
	ASSERT_NE(ids, nullptr);
	ASSERT_EQ(ids->type, Node_var_array);
	EXPECT_EQ(ids->parent, PROCINFO_node);
	// ids is captured by reference, so after the second load_symbols() the same lambda looks into
	// the newly fetched table.
	auto kind = [&ids](const char *n) {
		Node *k = make_string(n, std::strlen(n));
		Node *v = in_array(ids, k);
		unref(k);
		return v != nullptr ? std::string(v->stptr, v->stlength) : std::string("(none)");
	};
	EXPECT_EQ(kind("SYMTAB"), "array");
	EXPECT_EQ(kind("FUNCTAB"), "array");
	EXPECT_EQ(kind("id_scalar"), "scalar");
	EXPECT_EQ(kind("id_untyped"), "untyped");
	EXPECT_EQ(kind("id_user"), "user");
	EXPECT_EQ(kind("PROCINFO"), "array");
	/* a second run builds the table again */
	size_t count = assoc_length(ids);
	// ids has to be fetched again, as the old pointer belongs to the table of the first run. An
	// equal count shows that entries are neither lost nor added twice.
	load_symbols();
	key = make_string("identifiers", 11);
	ids = in_array(PROCINFO_node, key);
	unref(key);
	ASSERT_NE(ids, nullptr);
	EXPECT_EQ(assoc_length(ids), count);
	EXPECT_EQ(kind("id_user"), "user");
	PROCINFO_node = save;
}

/* ------------------------------------------------------------------ */
/* Instruction pool and contexts                                       */

TEST_F(Symbols, PoolBlocks)
{
	ParseContext *c = new_context();
	push_context(c);
	// push_context() points pool_list at the pool of the new context, so each bcalloc() up to
	// pop_context() draws from it.
	EXPECT_EQ(pool_list, &c->pool);
	Instruction *first = bcalloc(Op_push, 1, 5);
	EXPECT_EQ(first->opcode, Op_push);
	EXPECT_EQ(first->line, 5);
	EXPECT_EQ(first->next, nullptr);
#ifndef VESK_NO_FREELIST
	ASSERT_NE(c->pool.block_list, nullptr);
	EXPECT_EQ(c->pool.block_list->next, nullptr);
	// first is instruction 1 and the loop adds 126 more, making 127, which still fit in one block.
	// The next request needs a second block.
	for (int i = 1; i < 127; i++)
		bcalloc(Op_pop, 1, 0);
	EXPECT_EQ(c->pool.block_list->next, nullptr);	/* still one block */
	bcalloc(Op_pop, 1, 0);	/* the 128th */
	ASSERT_NE(c->pool.block_list->next, nullptr);
	EXPECT_EQ(c->pool.block_list->next->next, nullptr);
	// A freed instruction is the first to be handed out again, so a pointer kept after bcfree()
	// soon refers to something else.
	bcfree(first);
	EXPECT_EQ(bcalloc(Op_jmp, 1, 0), first);
#endif
	// For a run of several instructions only the first gets the opcode and line. The others are
	// zeroed and serve as extra operand space.
	Instruction *run = bcalloc(Op_func_call, 3, 9);
	EXPECT_EQ(run[0].opcode, Op_func_call);
	EXPECT_EQ(run[0].line, 9);
	EXPECT_EQ(run[1].opcode, 0);
	EXPECT_EQ(run[2].opcode, 0);
	EXPECT_EQ(run[1].operand1.ptr, nullptr);
	EXPECT_EQ(run[2].operand2.ptr, nullptr);
	// The context is popped before it is freed, so that the globals no longer point into its pool.
	pop_context();
	free_context(c, false);
	free_context(nullptr, false);
}

TEST_F(Symbols, FreeingAContextReleasesOperands)
{
	ParseContext *c = new_context();
	push_context(c);
	Node *k = make_number(42);
	Instruction *push_i = bcalloc(Op_push_i, 1, 1);
	// dupnode() adds a reference for the instruction, so the test keeps its own and can watch the
	// count fall from 2 to 1.
	memory(push_i) = dupnode(k);
	Node *t = make_string("re", 2);
	Instruction *m = bcalloc(Op_match, 1, 1);
	// The regexp node is built by hand and cleared first, so that every field not set here is zero
	// when free_context() releases it.
	Node *re = getnode();
	std::memset(re, 0, sizeof(Node));
	re->type = Node_regex;
	re->regex_text = dupnode(t);
	memory(m) = re;
	Node *other = make_number(1);
	// Op_push merely refers to its node. No reference is added, and freeing the context must leave
	// the count at 1, unlike for Op_push_i and Op_match.
	Instruction *pop = bcalloc(Op_push, 1, 1);
	memory(pop) = other;
	Instruction *fc = bcalloc(Op_func_call, 2, 1);
	func_name(fc) = estrdup("f", 1);
	EXPECT_EQ(k->refcount, 2);
	EXPECT_EQ(t->refcount, 2);
	pop_context();
	free_context(c, true);
	EXPECT_EQ(k->refcount, 1);
	EXPECT_EQ(t->refcount, 1);
	EXPECT_EQ(other->refcount, 1);	/* not owned by its instruction */
	unref(k);
	unref(t);
	unref(other);
}

TEST_F(Symbols, PushAndPopRestoreTheGlobals)
{
	ParseContext *outer = curr_ctxt;
	// Nonzero values, so that both the clearing by push_context() and the restoring by
	// pop_context() can be seen.
	sourceline = 12;
	source = const_cast<char *>("main.awk");
	EXPECT_TRUE(in_main_context());
	int level = ctxt_level;

	ParseContext *c = new_context();
	// The hook must be set before the push, which copies it into install_func. append_symbol then
	// records each symbol installed in this context.
	c->install_hook = append_symbol;
	push_context(c);
	EXPECT_FALSE(in_main_context());
	EXPECT_EQ(ctxt_level, level + 1);
	EXPECT_EQ(sourceline, 0);
	EXPECT_EQ(source, nullptr);
	EXPECT_EQ(curr_ctxt, c);
	EXPECT_EQ(install_func, append_symbol);
	EXPECT_EQ(symbol_list, &c->symbol_list_head);
	EXPECT_EQ(rule_list, &c->rule_list_head);
	EXPECT_EQ(rule_list->opcode, Op_list);
	// An empty rule list is its own last element, so code that appends needs no special case for
	// the first rule.
	EXPECT_EQ(list_last(rule_list), rule_list);
	EXPECT_EQ(srcfiles, c->source_list_head);

	/* symbols made here are recorded and go with the context */
	Node *v = install_symbol(name("eval_var"), Node_var);
	EXPECT_EQ(c->symbol_list_head.next_cell->symbol, v);
	sourceline = 3;
	pop_context();
	EXPECT_EQ(curr_ctxt, outer);
	EXPECT_EQ(sourceline, 12);
	EXPECT_STREQ(source, "main.awk");
	EXPECT_TRUE(in_main_context());
	EXPECT_EQ(install_func, outer->install_hook);
	EXPECT_EQ(lookup("eval_var"), v);
	// With false the symbols recorded in the context are destroyed along with it, so v must not be
	// used after this line. With true, as for d below, they stay in the symbol table.
	free_context(c, false);
	EXPECT_EQ(lookup("eval_var"), nullptr);

	/* kept with keep_globals */
	ParseContext *d = new_context();
	d->install_hook = append_symbol;
	push_context(d);
	Node *w = install_symbol(name("kept_var"), Node_var);
	pop_context();
	free_context(d, true);
	EXPECT_EQ(lookup("kept_var"), w);
	// The fixture clears only do_flags, so the position set above is reset by hand.
	sourceline = 0;
	source = nullptr;
}

TEST_F(Symbols, DestroySymbols)
{
	Node *v = install_symbol(name("gone_var"), Node_var);
	// The value is set directly so that destroy_symbol() has more than the shared null string to
	// release. The function and the array below cover parameters and elements in the same way.
	v->value = make_number(3);
	destroy_symbol(v);
	EXPECT_EQ(lookup("gone_var"), nullptr);

	Node *f = fake_function("gone_f", { "x", "y" });
	destroy_symbol(f);
	EXPECT_EQ(lookup("gone_f"), nullptr);

	Node *a = install_symbol(name("gone_arr"), Node_var_array);
	Node *s = make_string("k", 1);
	Node **lhs = assoc_lookup(a, s);
	unref(*lhs);
	*lhs = make_number(1);
	unref(s);
	destroy_symbol(a);
	EXPECT_EQ(lookup("gone_arr"), nullptr);

	Node *key = make_string("removed", 7);
	Node *r = install_symbol(name("removed"), Node_var);
	// remove_symbol() returns the node it took out of the table, and null when the name is no
	// longer there.
	EXPECT_EQ(remove_symbol(key), r);
	EXPECT_EQ(remove_symbol(key), nullptr);
	unref(key);
}

TEST(SymbolsDeathTest, PopMainContext)
{
	test_env::symbols_env();
	// EXPECT_EXIT runs the statement in a child process, so the popped contexts and the exit do
	// not touch this one. The loop first reaches the main context; the one further pop must end
	// with status 2.
	EXPECT_EXIT({
		while (!in_main_context())
			pop_context();
		pop_context();
	}, ::testing::ExitedWithCode(2), "fatal: can not pop main context");
}

TEST(SymbolsDeathTest, ReleaseAllVariables)
{
	test_env::symbols_env();
	// The child reports through its exit status: 0 only if global_table is empty after
	// release_all_vars(). An array with an element, a scalar, an untyped variable and a function
	// with a parameter take part, so each kind is released once.
	EXPECT_EXIT({
		Node *a = install_symbol(name("rel_arr"), Node_var_array);
		Node *s = make_string("k", 1);
		Node **lhs = assoc_lookup(a, s);
		unref(*lhs);
		*lhs = make_number(1);
		unref(s);
		Node *v = install_symbol(name("rel_var"), Node_var);
		v->value = make_string("x", 1);
		install_symbol(name("rel_u"), Node_var_new);
		fake_function("rel_f", { "p" });
		release_all_vars();
		std::exit(assoc_empty(global_table) ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "");
}

// One small letter is enough to make the answer false.
TEST_F(Symbols, AllUpper)
{
	EXPECT_TRUE(is_all_upper("NR"));
	EXPECT_FALSE(is_all_upper("Nr"));
}

} // namespace
