// Program texts through parse_program: the instruction lists the grammar
// and the code generator build, listed by opcode name, and the parse-time
// diagnostics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awkgram.hpp"
#include "frontend/frontend.h"
#include "test_env.h"
#include "frontend/grammar.h"
#include "values/values.h"
#include "interp/interp.h"
#include "io/io.h"
#include "startup/startup.h"
#include "regex_test_names.h"
#include "regex/re.h"

using namespace vesk;

namespace {

struct Parse {
	int status;
	Instruction *code;
	std::string err;
};

/* Parses one command-line program text in the main context. */
Parse parse(const char *text, int flags = 0)
{
	test_env::init_for_parsing();
	do_flags = flags;
	/* a fresh source list for every program */
	srcfiles->next = srcfiles->prev = srcfiles;
	(void) add_srcfile(SOURCE_TEXT, const_cast<char *>(text), srcfiles, nullptr, nullptr);
	test_env::reset_scanner_modes();
	testing::internal::CaptureStderr();
	Parse p;
	p.status = parse_program(&p.code);
	p.err = testing::internal::GetCapturedStderr();
	do_flags = 0;
	return p;
}

std::vector<Instruction *> walk(Instruction *code)
{
	std::vector<Instruction *> v;
	for (Instruction *ip = code; ip != nullptr && v.size() < 10000; ip = ip->next)
		v.push_back(ip);
	return v;
}

std::string names(const std::vector<Instruction *> &v, size_t from = 0, size_t to = SIZE_MAX)
{
	std::string s;
	for (size_t i = from; i < v.size() && i < to; i++) {
		if (!s.empty())
			s += ' ';
		s += opcode2str(v[i]->opcode) + 3;	/* without "Op_" */
	}
	return s;
}

/* The body of the only BEGIN rule of the program text: what lies between
 * its Op_rule and the END anchor before Op_atexit. */
std::vector<Instruction *> begin_body(const char *stmts, int flags = 0)
{
	static std::vector<std::string> keep;	/* the text is scanned in place */
	keep.push_back(std::string("BEGIN { ") + stmts + " }");
	Parse p = parse(keep.back().c_str(), flags);
	EXPECT_EQ(p.status, 0) << stmts << "\n" << p.err;
	std::vector<Instruction *> v = walk(p.code);
	size_t k = 0;
	while (k < v.size() && v[k]->opcode != Op_atexit)
		k++;
	if (v.empty() || v[0]->opcode != Op_rule || k < 2)
		return {};
	return std::vector<Instruction *>(v.begin() + 1, v.begin() + (k - 1));
}

std::string body(const char *stmts, int flags = 0)
{
	return names(begin_body(stmts, flags));
}

} // namespace

/* ------------------------------------------------------------------ */
/* Program layout                                                      */

TEST(Layout, OnlyBeginReadsNoInput)
{
	Parse p = parse("BEGIN { x = 1 }");
	ASSERT_EQ(p.status, 0) << p.err;
	EXPECT_EQ(names(walk(p.code)),
		  "rule store_var no_op atexit stop no_op after_beginfile no_op after_endfile");
	EXPECT_EQ(ip_rec, nullptr);
	EXPECT_EQ(ip_newfile, nullptr);
	EXPECT_EQ(in_rule(p.code), BEGIN);
}

TEST(Layout, NoRuleAtAllStartsAtAtexit)
{
	Parse p = parse("function only1() { }");
	ASSERT_EQ(p.status, 0) << p.err;
	EXPECT_EQ(names(walk(p.code)), "atexit stop no_op after_beginfile no_op after_endfile");
	EXPECT_EQ(ip_end->next, p.code);	/* exit still reaches Op_atexit */
}

TEST(Layout, EmptyEndReadsAllInput)
{
	Parse p = parse("BEGIN { x = 1 } END { }");
	ASSERT_EQ(p.status, 0) << p.err;
	EXPECT_EQ(names(walk(p.code)),
		  "rule store_var newfile no_op after_beginfile get_record no_op jmp "
		  "no_op after_endfile no_op rule no_op atexit stop");
	std::vector<Instruction *> v = walk(p.code);
	EXPECT_EQ(target_jmp(v[7]), v[5]);		/* the loop goes back to Op_get_record */
	EXPECT_EQ(target_jmp(v[2]), v[10]);		/* Op_newfile: ip_end at the end of input */
	EXPECT_EQ(target_endfile(v[2]), v[8]);
	EXPECT_EQ(target_get_record(v[2] + 1), v[5]);
	EXPECT_EQ(target_newfile(v[5]), v[2]);
	EXPECT_EQ(has_endfile(v[5]), 0);
	EXPECT_EQ(v.back()->opcode, Op_stop);
}

TEST(Layout, MainRuleWithPatternAndImplicitPrint)
{
	Parse p = parse("x > 1\nENDFILE { y = 2 }");
	ASSERT_EQ(p.status, 0) << p.err;
	std::vector<Instruction *> v = walk(p.code);
	EXPECT_EQ(names(v),
		  "newfile no_op after_beginfile get_record rule push push_i greater jmp_false "
		  "K_print_rec no_op jmp no_op rule store_var after_endfile no_op atexit stop");
	EXPECT_EQ(target_jmp(v[8]), v[10]);
	EXPECT_EQ(has_endfile(v[3]), 1);
	EXPECT_EQ(in_rule(v[4]), Rule);
	EXPECT_EQ(in_rule(v[13]), ENDFILE);
	/* the rule's extra records: last and first instruction, lines */
	EXPECT_EQ(firsti(v[4] + 1), v[9]);
	EXPECT_EQ(lasti(v[4] + 1), v[10]);
	EXPECT_EQ(v[4]->line, 1);
	EXPECT_EQ(last_line(v[4] + 2), 1);
}

TEST(Layout, RangePattern)
{
	Parse p = parse("/a/, /b/ { print }");
	ASSERT_EQ(p.status, 0) << p.err;
	std::vector<Instruction *> v = walk(p.code);
	EXPECT_EQ(names(v, 4, 13),
		  "rule line_range match_rec cond_pair match_rec cond_pair no_op jmp_false K_print_rec");
	EXPECT_EQ(target_jmp(v[5]), v[8]);
	EXPECT_EQ(target_jmp(v[7]), v[10]);
	EXPECT_EQ(line_range(v[9]), v[5]);
}

/* ------------------------------------------------------------------ */
/* Assignments and the statement rewrite                               */

TEST(Assign, ConstantGoesIntoTheStore)
{
	std::vector<Instruction *> v = begin_body("x = 5");
	ASSERT_EQ(names(v), "store_var");
	ASSERT_NE(initval(v[0]), nullptr);
	EXPECT_EQ(initval(v[0])->num, 5);
	EXPECT_EQ(body("x = y"), "push store_var");
	EXPECT_EQ(body("x = _\"msg\""), "push_i store_var");
	EXPECT_EQ(body("x = -1"), "store_var");
	EXPECT_EQ(initval(begin_body("x = -1")[0])->num, -1);
}

TEST(Assign, FieldsAndHookedVariables)
{
	EXPECT_EQ(body("$3 = \"a\""), "push_i push_i store_field");
	EXPECT_EQ(body("NR = 5"), "push_i var_update push_lhs assign var_assign pop");
	EXPECT_EQ(body("a[1] = 2"), "push_i push_array push_i subscript_lhs assign subscript_assign pop");
	EXPECT_EQ(body("x += 2"), "push_i push_lhs assign_plus pop");
	EXPECT_EQ(body("x /= 2"), "push_i push_lhs assign_quotient pop");
	EXPECT_EQ(body("x++"), "push_lhs postincrement pop");
	EXPECT_EQ(body("--x"), "push_lhs predecrement pop");
	EXPECT_EQ(body("$i++"), "push field_spec_lhs postincrement field_assign pop");
}

TEST(Assign, AppendingConcatenation)
{
	std::vector<Instruction *> v = begin_body("s = s \"x\"");
	EXPECT_EQ(names(v), "push_i no_op assign_concat");
	v = begin_body("s = s \"x\" \"y\"");
	ASSERT_EQ(names(v), "push_i no_op push_i concat assign_concat");
	EXPECT_EQ(expr_count(v[3]), 2);
	/* a call may store into s: a plain store, whose join appends when s
	   still holds what was read */
	EXPECT_EQ(body("s = s fq1()"), "push func_call concat store_var");
	EXPECT_EQ(body("s = s (s = \"y\")"), "push push_i push_lhs assign concat push_lhs assign pop");
	EXPECT_EQ(body("s = t s"), "push push concat store_var");
}

/* ------------------------------------------------------------------ */
/* Operators and groupings                                             */

TEST(Operators, ConstantOperandForms)
{
	EXPECT_EQ(body("x * 2"), "push times_i pop");
	EXPECT_EQ(body("2 * x"), "push_i push times pop");
	EXPECT_EQ(body("y = -2 ^ 2"), "push_i exp_i unary_minus store_var");
	EXPECT_EQ(body("y = 2 ^ 3 ^ 2"), "push_i push_i exp_i exp store_var");
	EXPECT_EQ(body("y = ! 0 + 1"), "push_i not plus_i store_var");
	EXPECT_EQ(body("y = +x"), "push plus_i store_var");
}

TEST(Operators, Groupings)
{
	/* concatenation of 1 with (" " - 1) */
	EXPECT_EQ(body("print 1 \" \" -1"), "push_i push_i minus_i concat K_print");
	EXPECT_EQ(body("y = !x ~ \"0\""), "push not push_i match store_var");
	EXPECT_EQ(body("y = a ~ b ~ c"), "push push match push match store_var");
	EXPECT_EQ(body("y = a && b in c"), "push and push push_array in_array and_final store_var");
	EXPECT_EQ(body("y = a < b in c"), "push push less push_array in_array store_var");
	EXPECT_EQ(body("y = a b - c"), "push push push minus concat store_var");
	EXPECT_EQ(body("y = $i ^ 2"), "push field_spec exp_i store_var");
	EXPECT_EQ(body("y = a ? b : c ? d : e"),
		  "push jmp_false push jmp push jmp_false push jmp push no_op store_var");
}

TEST(Operators, BooleanChainsShareOneFinal)
{
	std::vector<Instruction *> v = begin_body("y = a && b && c");
	ASSERT_EQ(names(v), "push and push and push and_final store_var");
	EXPECT_EQ(target_jmp(v[1]), v[5]);
	EXPECT_EQ(target_jmp(v[3]), v[5]);
	v = begin_body("y = a && b || c");
	ASSERT_EQ(names(v), "push and push and_final or push or_final store_var");
	EXPECT_EQ(target_jmp(v[1]), v[3]);
	EXPECT_EQ(target_jmp(v[4]), v[6]);
}

TEST(Operators, AssignmentInConditionGetsALintCheck)
{
	std::vector<Instruction *> v = begin_body("if (x = 1) y");
	ASSERT_EQ(names(v), "push_i push_lhs assign lint jmp_false push pop jmp no_op");
	EXPECT_EQ(lint_type(v[3]), LINT_assign_in_cond);
	EXPECT_EQ(target_jmp(v[4]), v[8]);
	EXPECT_EQ(target_jmp(v[7]), v[8]);
	/* a variable alone as a statement is checked at run time */
	EXPECT_EQ(body("x"), "push pop lint");
}

TEST(Operators, Concatenation)
{
	std::vector<Instruction *> v = begin_body("y = x y z");
	ASSERT_EQ(names(v), "push push no_op push concat store_var");
	EXPECT_EQ(expr_count(v[4]), 3);
	EXPECT_EQ(concat_flag(v[4]), CONCAT_VAR_FIRST);
}

TEST(Operators, GetlineForms)
{
	EXPECT_EQ(body("getline"), "K_getline pop");
	EXPECT_EQ(body("getline x"), "push_lhs K_getline pop");
	EXPECT_EQ(body("getline < \"a\" \"b\""), "push_i K_getline_redir push_i concat pop");
	EXPECT_EQ(body("\"cmd\" | getline x"), "push_i push_lhs K_getline_redir pop");
	EXPECT_EQ(body("getline NR < \"f\""), "push_i var_update push_lhs K_getline_redir var_assign pop");
	std::vector<Instruction *> v = begin_body("\"cmd\" |& getline");
	ASSERT_EQ(names(v), "push_i K_getline_redir pop");
	EXPECT_EQ(redir_type(v[1]), redirect_twoway);
	EXPECT_EQ(into_var(v[1]), 0);
	/* a plain getline finds its element after the read; a redirected one before */
	v = begin_body("getline a[1, 2]");
	ASSERT_EQ(names(v), "push_array push_i push_i sub_array K_getline subscript_assign pop");
	EXPECT_EQ(sub_count(v[3]), 2);
	EXPECT_EQ(into_var(v[4]), GETLINE_INTO_ELEMENT);
	EXPECT_EQ(body("getline a[1] < \"f\""), "push_i push_array push_i subscript_lhs K_getline_redir subscript_assign pop");
}

/* ------------------------------------------------------------------ */
/* Statements                                                          */

TEST(Statements, PrintForms)
{
	EXPECT_EQ(body("print"), "K_print_rec");
	EXPECT_EQ(body("print $0"), "K_print_rec");
	EXPECT_EQ(body("print $\"0\""), "K_print_rec");
	EXPECT_EQ(body("print $\"1\""), "push_i field_spec K_print");
	std::vector<Instruction *> v = begin_body("print > \"a\" \"b\"");
	ASSERT_EQ(names(v), "push_i push_i concat K_print_rec");
	EXPECT_EQ(redir_type(v[3]), redirect_output);
	v = begin_body("print (1, 2) > \"f\"");
	ASSERT_EQ(names(v), "push_i push_i push_i K_print");
	EXPECT_EQ(expr_count(v[3]), 2);
	EXPECT_EQ(body("print (1)(2)"), "push_i push_i concat K_print");
	EXPECT_EQ(body("printf \"%d\", 1 >> \"f\""), "push_i push_i push_i K_printf");
	EXPECT_EQ(body("print 1 | \"cat\""), "push_i push_i K_print");
}

TEST(Statements, Loops)
{
	std::vector<Instruction *> v = begin_body("while (x) { if (y) break; continue }");
	ASSERT_EQ(names(v), "push jmp_false push jmp_false K_break jmp no_op K_continue jmp no_op");
	EXPECT_EQ(target_jmp(v[1]), v[9]);
	EXPECT_EQ(target_jmp(v[4]), v[9]);
	EXPECT_EQ(target_jmp(v[7]), v[0]);
	EXPECT_EQ(target_jmp(v[8]), v[0]);

	v = begin_body("do x++; while (x < 3)");
	ASSERT_EQ(names(v), "push_lhs postincrement pop push push_i less jmp_true no_op");
	EXPECT_EQ(target_jmp(v[6]), v[0]);
	EXPECT_EQ(break_allowed, 0);
	EXPECT_EQ(continue_allowed, 0);

	v = begin_body("for (i = 0; i < 3; i++) continue");
	ASSERT_EQ(names(v), "store_var push push_i less jmp_false K_continue push_lhs postincrement pop jmp no_op");
	EXPECT_EQ(target_jmp(v[5]), v[6]);
	EXPECT_EQ(target_jmp(v[9]), v[1]);
	EXPECT_EQ(names(begin_body("for (;;) break")), "no_op K_break jmp no_op");
}

TEST(Statements, ForInAndTheDeleteLoop)
{
	std::vector<Instruction *> v = begin_body("for (k in a) delete a[k]");
	ASSERT_EQ(names(v), "push_lhs no_op push_array K_delete_loop");
	EXPECT_EQ(names(begin_body("for (k in a) { delete a[k] }")), "push_lhs no_op push_array K_delete_loop");
	v = begin_body("for (k in a) print k");
	ASSERT_EQ(names(v), "push_array arrayfor_init arrayfor_incr push K_print jmp arrayfor_final");
	EXPECT_EQ(target_jmp(v[1]), v[6]);
	EXPECT_EQ(target_jmp(v[2]), v[6]);
	EXPECT_EQ(target_jmp(v[5]), v[2]);
	EXPECT_STREQ(array_var(v[2])->vname, "k");
}

TEST(Statements, Switch)
{
	std::vector<Instruction *> v = begin_body("switch (x) { case 1: y = 1; break\ncase /a/: y = 2\ndefault: y = 3 }");
	ASSERT_EQ(names(v), "push push_i K_case push_re K_case pop jmp store_var K_break store_var store_var no_op");
	EXPECT_EQ(target_jmp(v[2]), v[7]);
	EXPECT_EQ(target_jmp(v[4]), v[9]);
	EXPECT_EQ(match_exp(v[4] + 1), 1);
	EXPECT_EQ(target_jmp(v[6]), v[10]);
	EXPECT_EQ(target_jmp(v[8]), v[11]);
	EXPECT_EQ(break_allowed, 0);
}

TEST(Statements, DeleteAndIn)
{
	std::vector<Instruction *> v = begin_body("delete a[1, 2][3]");
	ASSERT_EQ(names(v), "push_i push_i concat push_i no_op push_array K_delete");
	EXPECT_EQ(expr_count(v[6]), 2);
	EXPECT_EQ(concat_flag(v[2]), CSUBSEP);
	EXPECT_EQ(names(begin_body("delete a")), "push_array K_delete");
	EXPECT_EQ(names(begin_body("delete(a)")), "push_array K_delete");
	v = begin_body("y = (1, 2) in a");
	ASSERT_EQ(names(v), "push_i push_i push_array in_array store_var");
	EXPECT_EQ(expr_count(v[3]), 2);
	v = begin_body("y = a[1][2]");
	EXPECT_EQ(names(v), "push_array push_i sub_array push_i subscript store_var");
}

TEST(Statements, ExitAndNext)
{
	std::vector<Instruction *> v = begin_body("exit");
	ASSERT_EQ(names(v), "push_i K_exit");
	EXPECT_EQ(target_end(v[1]), ip_end);
	EXPECT_EQ(target_atexit(v[1]), ip_atexit);
	Parse p = parse("{ next; nextfile }");
	ASSERT_EQ(p.status, 0) << p.err;
	v = walk(p.code);
	ASSERT_EQ(names(v, 4, 7), "rule K_next K_nextfile");
	EXPECT_EQ(target_jmp(v[5]), ip_rec);
	EXPECT_EQ(target_newfile(v[6]), ip_newfile);
	EXPECT_EQ(target_endfile(v[6]), ip_endfile);
}

/* ------------------------------------------------------------------ */
/* Built-in and user function calls                                    */

TEST(Calls, BuiltinArguments)
{
	std::vector<Instruction *> v = begin_body("sub(/a/, \"b\")");
	ASSERT_EQ(names(v), "push_re push_i push_i field_spec_lhs sub_builtin field_assign pop");
	EXPECT_EQ(arg_count(v[4]), 3);
	v = begin_body("gsub(/a/, \"b\", \"c\")");
	ASSERT_EQ(names(v), "push_re push_i push_i sub_builtin pop");
	EXPECT_EQ(sub_flags(v[3]), GSUB | LITERAL);
	v = begin_body("split(s, a)");
	ASSERT_EQ(names(v), "push push_array push push_re builtin pop");
	EXPECT_EQ(memory(v[2]), FS_node);
	EXPECT_NE(memory(v[3])->regex_flags & REGEX_DEFAULT_FS, 0);
	v = begin_body("split(s, a, \" \")");
	ASSERT_EQ(names(v), "push push_array push_i push_re builtin pop");
	EXPECT_EQ(memory(v[3])->regex_flags & REGEX_DEFAULT_FS, 0);
	EXPECT_EQ(body("y = length"), "push_i field_spec builtin store_var");
	EXPECT_EQ(body("y = length()"), "push_i field_spec builtin store_var");
	EXPECT_EQ(body("y = length(a)"), "push_arg builtin store_var");
	v = begin_body("y = substr(s, 2)");
	ASSERT_EQ(names(v), "push push_i builtin store_var");
	EXPECT_EQ(arg_count(v[2]), 2);
	EXPECT_EQ(builtin(v[2]), builtin_handlers[check_special("substr")]);
}

TEST(Calls, UserFunctions)
{
	Parse p = parse("function uf1(a, b) { return a }\nBEGIN { uf1(x, 1) ; @fv(2) }");
	ASSERT_EQ(p.status, 0) << p.err;
	Node *f = lookup("uf1");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->type, Node_func);
	EXPECT_EQ(f->param_cnt, 2);
	std::vector<Instruction *> fn = walk(f->code);
	EXPECT_EQ(names(fn), "func push K_return push_i K_return");
	std::vector<Instruction *> v = walk(p.code);
	ASSERT_EQ(names(v, 1, 9), "push_param push_i func_call pop push push_i indirect_func_call pop");
	EXPECT_STREQ(func_name(v[3]), "uf1");
	EXPECT_EQ(arg_count(v[3] + 1), 2);
	EXPECT_EQ(arg_count(v[7] + 1), 1);
}

/* ------------------------------------------------------------------ */
/* Diagnostics                                                         */

TEST(Errors, SyntaxErrorWithCaret)
{
	Parse p = parse("BEGIN { x = = 1 }");
	EXPECT_NE(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:1: BEGIN { x = = 1 }\n"
			 "vesk: cmd. line:1:             ^ syntax error\n");
	p = parse("BEGIN { x = = 1; y = = 2 }");
	EXPECT_EQ(p.err, "vesk: cmd. line:1: BEGIN { x = = 1; y = = 2 }\n"
			 "vesk: cmd. line:1:             ^ syntax error\n"
			 "vesk: cmd. line:1: BEGIN { x = = 1; y = = 2 }\n"
			 "vesk: cmd. line:1:                      ^ syntax error\n");
}

TEST(Errors, NewlineToken)
{
	Parse p = parse("{ x = 1 +\n}");
	EXPECT_NE(p.status, 0);
	EXPECT_EQ(p.err.substr(0, p.err.find('\n', p.err.find('\n') + 1) + 1),
		  "vesk: cmd. line:1: { x = 1 +\n"
		  "vesk: cmd. line:1:          ^ unexpected newline or end of string\n");
}

TEST(Errors, ContextRules)
{
	struct Case { const char *text; const char *err; } cases[] = {
		{ "BEGIN { return }", "vesk: cmd. line:1: BEGIN { return }\n"
				      "vesk: cmd. line:1:         ^ `return' used outside function context\n" },
		{ "BEGIN { next }", "vesk: cmd. line:1: error: `next' used in BEGIN action\n" },
		{ "END { nextfile }", "vesk: cmd. line:1: error: `nextfile' used in END action\n" },
		{ "BEGINFILE { getline line }", "vesk: cmd. line:1: error: `getline var' invalid inside `BEGINFILE' rule\n" },
		{ "ENDFILE { getline < \"x\" }", "vesk: cmd. line:1: error: `getline' invalid inside `ENDFILE' rule\n" },
		{ "BEGIN { switch (x) { case 1: case \"1\": } }",
		  "vesk: cmd. line:1: error: duplicate case values in switch body: 1\n" },
		{ "BEGIN { switch (x) { default: default: } }",
		  "vesk: cmd. line:1: error: duplicate `default' detected in switch body\n" },
		{ "function dp1(a, b, a) { }",
		  "vesk: cmd. line:1: error: function `dp1': parameter #3, `a', duplicates parameter #1\n" },
		{ "function dp2(dp2) { }", "vesk: cmd. line:1: error: function `dp2': can't use function name as parameter name\n" },
		{ "function dp3(NR) { }",
		  "vesk: cmd. line:1: error: function `dp3': can't use special variable `NR' as a function parameter\n" },
		{ "BEGIN\n", "vesk: cmd. line:1: BEGIN blocks must have an action part\n" },
		{ ";", "vesk: cmd. line:1: each rule must have a pattern or an action part\n" },
		{ "BEGIN { a[1] [2] }", "vesk: cmd. line:1: BEGIN { a[1] [2] }\n"
					"vesk: cmd. line:1:              ^ syntax error\n" },
	};
	for (const Case &c : cases) {
		Parse p = parse(c.text);
		EXPECT_NE(p.status, 0) << c.text;
		EXPECT_EQ(p.err, c.err) << c.text;
	}
	/* getline with both a variable and "<" is fine in BEGINFILE */
	EXPECT_EQ(parse("BEGINFILE { getline line < \"x\" }").status, 0);
	/* next is checked at run time inside functions */
	EXPECT_EQ(parse("function nx1(a) { next }").status, 0);
}

TEST(Errors, FunctionsAndBuiltins)
{
	Parse p = parse("function twice1() { }\nfunction twice1() { }");
	EXPECT_NE(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:2: error: function name `twice1' previously defined\n");
	p = parse("function length() { }");
	EXPECT_NE(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:1: function length() { }\n"
			 "vesk: cmd. line:1:          ^ `length' is a built-in function, it cannot be redefined\n");
	p = parse("function spc1(x) { }\nBEGIN { spc1 (1) }");
	EXPECT_NE(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:2: error: function `spc1' called with space between name and `(',\n"
			 "or used as a variable or an array\n");
	p = parse("BEGIN { substr(\"x\") }");
	EXPECT_NE(p.status, 0);
	EXPECT_NE(p.err.find("1 is invalid as number of arguments for substr"), std::string::npos) << p.err;
}

TEST(Errors, NewlineAtTheBufferStartStaysInTheBuffer)
{
	test_env::init_for_parsing();
	static char text[] = "\nabc";
	static SourceFile dummy;
	dummy.kind = SOURCE_TEXT;
	dummy.fd = -1;
	SourceFile *save_sf = sourcefile;
	sourcefile = &dummy;
	lexptr_begin = text;
	lexeme = text;
	lexend = text + 4;
	thisline = nullptr;
	sourceline = lexeme_line = 0;
	testing::internal::CaptureStderr();
	yyerror("syntax error");
	std::string err = testing::internal::GetCapturedStderr();
	sourcefile = save_sf;
	lexptr_begin = lexeme = lexend = nullptr;
	EXPECT_EQ(err, "vesk: \nvesk: ^ unexpected newline or end of string\n");
}

TEST(Errors, StrayBreakAfterDoLoop)
{
	Parse p = parse("BEGIN { do x++; while (x < 3)\nbreak }");
	EXPECT_NE(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:2: error: `break' is not allowed outside a loop or switch\n");
}

TEST(Errors, DeepNestingIsMemoryExhausted)
{
	/* the stacks grow past their first 200 entries */
	static std::string ok = "BEGIN { x = " + std::string(3000, '(') + "1" + std::string(3000, ')') + " }";
	EXPECT_EQ(parse(ok.c_str()).status, 0);

	static std::string text = "BEGIN { x = " + std::string(10000, '(') + "1" + std::string(10000, ')') + " }";
	Parse p = parse(text.c_str());
	EXPECT_NE(p.status, 0);
	EXPECT_NE(p.err.find("^ memory exhausted\n"), std::string::npos) << p.err.substr(0, 200);
}

TEST(Errors, LintAtParseTime)
{
	Parse p = parse("BEGIN { x + 1 }", MODE_LINT);
	EXPECT_EQ(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:1: warning: statement may have no effect\n");
	p = parse("BEGIN { y = 011 }", MODE_LINT);
	EXPECT_EQ(p.err, "vesk: cmd. line:1: warning: numeric constant `011' treated as octal\n");
}

TEST(Errors, RegexpOperands)
{
	Parse p = parse("BEGIN { y = /a/ ~ x }");
	EXPECT_EQ(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:1: warning: regular expression on left of `~' or `!~' operator\n");
	p = parse("function rp1(a) { }\nBEGIN { rp1(/x/) }");
	EXPECT_EQ(p.status, 0);
	EXPECT_EQ(p.err, "vesk: cmd. line:2: warning: regexp constant for parameter #1 yields boolean value\n");
}

/* ------------------------------------------------------------------ */
/* Pretty-printing keeps the keyword records                           */

TEST(PrettyPrint, KeywordRecordsAndCounters)
{
	std::vector<Instruction *> v = begin_body("while (x) y = 1", MODE_PRETTY_PRINT);
	ASSERT_EQ(names(v), "K_while push jmp_false exec_count exec_count store_var jmp no_op no_op");
	EXPECT_EQ(loop_continue(v[0]), v[1]);
	EXPECT_EQ(loop_break(v[0]), v[7]);
	EXPECT_EQ(while_body_count(v[0]), v[3]);
	v = begin_body("if (x) y = 1; else y = 2", MODE_PRETTY_PRINT);
	EXPECT_EQ(names(v), "exec_count K_if push jmp_false exec_count exec_count store_var jmp "
			   "exec_count K_else exec_count store_var no_op no_op");
	v = begin_body("for (k in a) delete a[k]", MODE_PRETTY_PRINT);
	EXPECT_EQ(names(v, 0, 4), "push_array arrayfor_init K_arrayfor arrayfor_incr");
}
