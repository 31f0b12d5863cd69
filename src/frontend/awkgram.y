/* The AWK grammar: productions, their actions and the parse driver. */

%code top {
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "awk.h"
#include "frontend/frontend.h"
#include "frontend/grammar.h"
#include "interp/interp.h"
#include "values/values.h"
#define VESK_IN_PARSER 1
}

/* The generated parser lives in namespace vesk like the rest. */
%{
VESK_NAMESPACE_OPEN
%}

%code requires {
#include "awk.h"
#include "frontend/grammar.h"
#ifndef VESK_IN_PARSER
VESK_NAMESPACE_OPEN
#endif
}

%code provides {
#ifndef VESK_IN_PARSER
VESK_NAMESPACE_CLOSE
#endif
}

%define api.value.type {vesk::Instruction *}
%define parse.error simple

%code {
/* the parser's own messages go through the program's catalog */
#define YY_(Msgid) _(Msgid)
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static Instruction *new_exec_count();
static Instruction *null_push(int line);
static void lower_allowed(int nbreak, int ncontinue);
static Instruction *mk_switch(Instruction *sw, Instruction *exp, Instruction *cases);
static Instruction *mk_while(Instruction *wrec, Instruction *cond, Instruction *body);
static Instruction *mk_do(Instruction *dorec, Instruction *body, Instruction *wrec, Instruction *cond);
static Instruction *mk_for_in(Instruction *forp, Instruction *name, Instruction *in,
			      Instruction *arr, Instruction *body);
static Instruction *mk_print(Instruction *kw, Instruction *args, Instruction *redir);
static Instruction *mk_delete(Instruction *kw, Instruction *name, Instruction *subs);
static Instruction *mk_range(Instruction *p1, Instruction *p2);
static Instruction *mk_regexp_const(Instruction *tok);
static Instruction *mk_match(Instruction *l, Instruction *op, Instruction *r);
static Instruction *mk_concat(Instruction *l, Instruction *r);
static Instruction *mk_plain_getline(Instruction *op, Instruction *var, Instruction *redir);
static Instruction *mk_in_array(Instruction *subs, Instruction *in, Instruction *arr, bool parens);
static Instruction *mk_direct_call(Instruction *f, Instruction *args);
static Instruction *mk_indirect_call(Instruction *at, Instruction *call);
static Instruction *mk_subscripts(Instruction *lb, Instruction *exps, Instruction *rb);
static Instruction *mk_simple_var(Instruction *name, Instruction *subs);
static Instruction *mk_keyword_pattern(Instruction *kw, int kind);
static void rule_without_action(Instruction *pattern);
static bool ends_in_twoway_getline(Instruction *l);
static Instruction *mk_program();

static bool warned_plain_print;
static bool warned_delete;
static bool warned_length;
static bool warned_indirect;
static int begin_count;
static int end_count;
}

/* Token numbers are a contract with the scanner: 258 on, in this order. */
%token TK_CALL_NAME 258
%token TK_NAME 259
%token TK_REGEXP 260
%token TK_SOURCE_NAME 261
%token TK_NUMBER 262
%token TK_STRING 263
%token TK_RELOP 264
%token TK_OUTPUT_REDIRECT 265
%token TK_INPUT_PIPE 266
%token TK_ASSIGN_OP 267
%token TK_ASSIGN 268
%token TK_MATCH_OP 269
%token TK_CONCAT 270
%token TK_SUBSCRIPT_END 271
%token TK_BEGIN 272
%token TK_END 273
%token TK_IF 274
%token TK_ELSE 275
%token TK_RETURN 276
%token TK_DELETE 277
%token TK_SWITCH 278
%token TK_CASE 279
%token TK_DEFAULT 280
%token TK_WHILE 281
%token TK_DO 282
%token TK_FOR 283
%token TK_BREAK 284
%token TK_CONTINUE 285
%token TK_PRINT 286
%token TK_PRINTF 287
%token TK_NEXT 288
%token TK_EXIT 289
%token TK_FUNCTION 290
%token TK_BEGINFILE 291
%token TK_ENDFILE 292
%token TK_GETLINE 293
%token TK_NEXTFILE 294
%token TK_IN 295
%token TK_AND 296
%token TK_OR 297
%token TK_INCREMENT 298
%token TK_DECREMENT 299
%token TK_BUILTIN 300
%token TK_LENGTH 301
%token TK_EOF 302
%token TK_INCLUDE 303
%token TK_EVAL 304
%token TK_LOAD 305
%token TK_NEWLINE 306
%token TK_SLASH_EQUAL 307
%token TK_UNARY 308

/* Lowest binding first. */
%right TK_ASSIGN_OP TK_ASSIGN TK_SLASH_EQUAL
%right '?' ':'
%left TK_OR
%left TK_AND
%left TK_GETLINE
%nonassoc TK_IN
%left TK_CALL_NAME TK_BUILTIN TK_LENGTH
%nonassoc ','
%left TK_MATCH_OP
%nonassoc TK_RELOP '<' '>' TK_INPUT_PIPE TK_OUTPUT_REDIRECT
%left TK_CONCAT
%left TK_STRING TK_NUMBER
%left '+' '-'
%left '*' '/' '%'
%right '!' TK_UNARY
%right '^'
%left TK_INCREMENT TK_DECREMENT
%left '$'
%left '(' ')'

/* The remaining shift/reduce conflicts all resolve to the shift that the
 * language wants: newline runs, getline's optional target, the dangling
 * else, x++ and x /= before concatenation, binary before unary +/- and
 * regexp "/" after a term, "for (k in", "(e)" before a list, ";" after an
 * action, and error recovery inside case bodies. */
%expect 33

%start program

%%

program
	: %empty
	  { $$ = nullptr; }
	| program program_item
	  { rule = 0; yyerrok; }
	| program newlines
	| program TK_EOF
	  {
		next_sourcefile();
		if (sourcefile == srcfiles)
			process_deferred();
	  }
	| program error
	  { rule = 0; }
	;

program_item
	: pattern action
	  { (void) append_rule($1, $2); }
	| pattern statement_end
	  { rule_without_action($1); }
	| function_head action
	  {
		in_function = nullptr;
		(void) mk_function($1, $2);
		yyerrok;
	  }
	| '@' TK_INCLUDE include_target statement_end
	  { want_source = false; yyerrok; }
	| '@' TK_LOAD load_target statement_end
	  { want_source = false; yyerrok; }
	;

include_target
	: TK_SOURCE_NAME
	  {
		if (include_source($1) < 0)
			YYABORT;
		std::free(lextok($1));
		bcfree($1);
		$$ = nullptr;
	  }
	| TK_SOURCE_NAME error
	  { $$ = nullptr; }
	| error
	  { $$ = nullptr; }
	;

load_target
	: TK_SOURCE_NAME
	  {
		if (load_library($1) < 0)
			YYABORT;
		std::free(lextok($1));
		bcfree($1);
		$$ = nullptr;
	  }
	| TK_SOURCE_NAME error
	  { $$ = nullptr; }
	| error
	  { $$ = nullptr; }
	;

pattern
	: %empty
	  { $$ = nullptr; rule = Rule; }
	| expr
	  { $$ = $1; rule = Rule; }
	| expr ',' opt_newlines expr
	  { $$ = mk_range($1, $4); rule = Rule; }
	| TK_BEGIN
	  {
		if (do_lint_old() && ++begin_count == 2)
			warning_ln($1->line, _("old awk does not support multiple `BEGIN' or `END' rules"));
		$$ = mk_keyword_pattern($1, BEGIN);
	  }
	| TK_END
	  {
		if (do_lint_old() && ++end_count == 2)
			warning_ln($1->line, _("old awk does not support multiple `BEGIN' or `END' rules"));
		$$ = mk_keyword_pattern($1, END);
	  }
	| TK_BEGINFILE
	  { $$ = mk_keyword_pattern($1, BEGINFILE); }
	| TK_ENDFILE
	  { $$ = mk_keyword_pattern($1, ENDFILE); }
	;

action
	: l_brace statements r_brace opt_semi opt_newlines
	  { $$ = $2 != nullptr ? $2 : list_create(bcalloc(Op_no_op, 1, 0)); }
	;

function_name
	: TK_NAME
	| TK_CALL_NAME
	| builtin_name
	  {
		yyerror(_("`%s' is a built-in function, it cannot be redefined"),
			tokentab[keyword_row($1)].name);
		YYABORT;
	  }
	| '@' TK_EVAL
	  { $$ = $2; }
	;

builtin_name
	: TK_BUILTIN
	| TK_LENGTH
	;

function_head
	: TK_FUNCTION function_name '(' opt_param_list r_paren opt_newlines
	  {
		char *fname = lextok($2);
		source_file($1) = source;
		if (install_function(fname, $1, $4) < 0)
			YYABORT;
		in_function = fname;	/* now owned by the function's symbol */
		lextok($2) = nullptr;
		bcfree($2);
		$$ = $1;
	  }
	;

regexp_start
	: %empty
	  { want_regexp = true; $$ = nullptr; }
	;

regexp_const
	: regexp_slash regexp_start TK_REGEXP
	  {
		$$ = mk_regexp_const($3);
		if ($$ == nullptr)
			YYABORT;
	  }
	;

regexp_slash
	: '/'
	  { bcfree($1); $$ = nullptr; }
	| TK_SLASH_EQUAL
	;

statements
	: %empty
	  { $$ = nullptr; }
	| statements statement
	  {
		if ($2 != nullptr) {
			(void) add_lint($2, LINT_no_effect);
			$$ = $1 != nullptr ? list_merge($1, $2) : $2;
		}
		yyerrok;
	  }
	| statements error
	  { $$ = nullptr; }
	;

statement_end
	: newlines
	| semi opt_newlines
	;

statement
	: semi opt_newlines
	  { $$ = nullptr; }
	| l_brace statements r_brace
	  { $$ = $2; }
	| if_statement
	  {
		if (do_pretty_print())
			(void) list_prepend($1, new_exec_count());
	  }
	| TK_SWITCH '(' expr r_paren opt_newlines l_brace case_list opt_newlines r_brace
	  { $$ = mk_switch($1, $3, $7); }
	| TK_WHILE '(' expr r_paren opt_newlines statement
	  { $$ = mk_while($1, $3, $6); }
	| TK_DO opt_newlines statement TK_WHILE '(' expr r_paren opt_newlines
	  { $$ = mk_do($1, $3, $4, $6); }
	| TK_FOR '(' TK_NAME TK_IN simple_var r_paren opt_newlines statement
	  { $$ = mk_for_in($1, $3, $4, $5, $8); }
	| TK_FOR '(' opt_simple_statement semi opt_newlines expr semi opt_newlines
	  opt_simple_statement r_paren opt_newlines statement
	  {
		$$ = mk_for_loop($1, $3, $6, $9, $12);
		lower_allowed(1, 1);
	  }
	| TK_FOR '(' opt_simple_statement semi opt_newlines semi opt_newlines
	  opt_simple_statement r_paren opt_newlines statement
	  {
		$$ = mk_for_loop($1, $3, nullptr, $8, $11);
		lower_allowed(1, 1);
	  }
	| simple_statement_line
	  {
		if (do_pretty_print())
			(void) list_prepend($1, new_exec_count());
	  }
	;

simple_statement_line
	: TK_BREAK statement_end
	  {
		if (jump_reported($1) == 0 && break_allowed == 0) {
			error_ln($1->line, _("`break' is not allowed outside a loop or switch"));
			jump_reported($1) = 1;
		}
		target_jmp($1) = nullptr;
		$$ = list_create($1);
	  }
	| TK_CONTINUE statement_end
	  {
		if (jump_reported($1) == 0 && continue_allowed == 0) {
			error_ln($1->line, _("`continue' is not allowed outside a loop"));
			jump_reported($1) = 1;
		}
		target_jmp($1) = nullptr;
		$$ = list_create($1);
	  }
	| TK_NEXT statement_end
	  {
		if (rule == BEGIN || rule == END || rule == BEGINFILE || rule == ENDFILE)
			error_ln($1->line, _("`next' used in %s action"), ruletab[rule]);
		target_jmp($1) = ip_rec;
		$$ = list_create($1);
	  }
	| TK_NEXTFILE statement_end
	  {
		if (rule == BEGIN || rule == END || rule == ENDFILE)
			error_ln($1->line, _("`nextfile' used in %s action"), ruletab[rule]);
		target_newfile($1) = ip_newfile;
		target_endfile($1) = ip_endfile;
		$$ = list_create($1);
	  }
	| TK_EXIT opt_expr statement_end
	  {
		target_end($1) = ip_end;
		target_atexit($1) = ip_atexit;
		Instruction *val = $2;
		if (val == nullptr) {
			/* a bare exit keeps the status of an earlier one */
			Instruction *ip = bcalloc(Op_push_i, 1, 0);
			memory(ip) = dupnode(bare_exit_value());
			val = list_create(ip);
		}
		$$ = list_append(val, $1);
	  }
	| TK_RETURN return_begin opt_expr statement_end
	  {
		Instruction *val = $3 != nullptr ? $3 : list_create(null_push(0));
		$$ = list_append(val, $1);
	  }
	| simple_statement statement_end
	;

return_begin
	: %empty
	  {
		if (in_function == nullptr)
			yyerror(_("`return' used outside function context"));
		$$ = nullptr;
	  }
	;

print_begin
	: %empty
	  { in_print = true; in_parens = 0; $$ = nullptr; }
	;

simple_statement
	: print_keyword print_begin print_args output_redirection
	  { $$ = mk_print($1, $3, $4); }
	| TK_DELETE TK_NAME delete_begin delete_subscripts
	  { $$ = mk_delete($1, $2, $4); }
	| TK_DELETE '(' TK_NAME ')'
	  {
		if (do_lint() && !warned_delete) {
			warned_delete = true;
			lintwarn_ln($1->line, _("`delete(array)' is a non-portable tawk extension"));
		}
		if (do_traditional())
			error_ln($1->line, _("`delete(array)' is a non-portable tawk extension"));
		$$ = mk_delete($1, $3, nullptr);
	  }
	| expr
	  { $$ = optimize_assignment($1); }
	;

delete_begin
	: %empty
	  { sub_counter = 0; $$ = nullptr; }
	;

opt_simple_statement
	: %empty
	  { $$ = nullptr; }
	| simple_statement
	;

case_list
	: %empty
	  { $$ = nullptr; }
	| case_list case_clause
	  { $$ = $1 != nullptr ? list_prepend($1, $2) : list_create($2); }
	| case_list error
	  { $$ = nullptr; }
	;

case_clause
	: TK_CASE case_value colon opt_newlines statements
	  {
		Instruction *body = $5 != nullptr ? $5 : list_create(bcalloc(Op_no_op, 1, 0));
		if (do_pretty_print())
			(void) list_prepend(body, new_exec_count());
		case_value($1) = $2;
		case_body($1) = body;
		bcfree($3);
		$$ = $1;
	  }
	| TK_DEFAULT colon opt_newlines statements
	  {
		Instruction *body = $4 != nullptr ? $4 : list_create(bcalloc(Op_no_op, 1, 0));
		if (do_pretty_print())
			(void) list_prepend(body, new_exec_count());
		case_body($1) = body;
		bcfree($2);
		$$ = $1;
	  }
	;

case_value
	: TK_NUMBER
	| '-' TK_NUMBER
	  {
		Node *n = force_number(memory($2));
		negate_num(n);
		bcfree($1);
		$$ = $2;
	  }
	| '+' TK_NUMBER
	  { bcfree($1); $$ = $2; }
	| TK_STRING
	| regexp_const
	  { $1->opcode = Op_push_re; }
	;

print_keyword
	: TK_PRINT
	| TK_PRINTF
	;

print_args
	: opt_expr_list
	| '(' expr_list r_paren
	  { $$ = $2; }
	;

output_redirection
	: %empty
	  { in_print = false; in_parens = 0; $$ = nullptr; }
	| TK_OUTPUT_REDIRECT redirection_begin concat_expr
	  {
		if (redir_type($1) == redirect_twoway && ends_in_twoway_getline($3))
			yyerror(_("multistage two-way pipelines don't work"));
		$$ = list_prepend($3, $1);
	  }
	;

redirection_begin
	: %empty
	  { in_print = false; in_parens = 0; $$ = nullptr; }
	;

if_statement
	: TK_IF '(' expr r_paren opt_newlines statement
	  { $$ = mk_condition($3, $1, $6, nullptr, nullptr); }
	| TK_IF '(' expr r_paren opt_newlines statement TK_ELSE opt_newlines statement
	  { $$ = mk_condition($3, $1, $6, $7, $9); }
	;

newlines
	: TK_NEWLINE
	  { $$ = nullptr; }
	| newlines TK_NEWLINE
	;

opt_newlines
	: %empty
	  { $$ = nullptr; }
	| newlines
	;

input_redirection
	: %empty %prec TK_GETLINE
	  { $$ = nullptr; }
	| '<' term
	  { bcfree($1); $$ = $2; }
	;

opt_param_list
	: %empty
	  { $$ = nullptr; }
	| param_list
	;

param_list
	: TK_NAME
	  { param_pos($1) = 0; $$ = list_create($1); }
	| param_list comma TK_NAME
	  {
		if ($1 == nullptr) {
			param_pos($3) = 0;
			$$ = list_create($3);
		} else {
			param_pos($3) = param_pos(list_last($1)) + 1;
			$$ = list_append($1, $3);
		}
		yyerrok;
	  }
	| error
	  { $$ = nullptr; }
	| param_list error
	| param_list comma error
	;

opt_expr
	: %empty
	  { $$ = nullptr; }
	| expr
	;

opt_expr_list
	: %empty
	  { $$ = nullptr; }
	| expr_list
	;

expr_list
	: expr
	  { $$ = mk_expression_list(nullptr, $1); }
	| expr_list comma expr
	  { $$ = mk_expression_list($1, $3); yyerrok; }
	| error
	  { $$ = nullptr; }
	| expr_list error
	| expr_list error expr
	  { $$ = mk_expression_list($1, $3); }
	| expr_list comma error
	;

expr
	: var_ref assign_op expr %prec TK_ASSIGN_OP
	  {
		if (do_lint() && list_last($3)->opcode == Op_match_rec)
			lintwarn_ln($2->line, _("regular expression on right of assignment"));
		$$ = mk_assignment($1, $3, $2);
	  }
	| expr TK_AND expr
	  { $$ = mk_boolean($1, $3, $2); }
	| expr TK_OR expr
	  { $$ = mk_boolean($1, $3, $2); }
	| expr TK_MATCH_OP expr
	  { $$ = mk_match($1, $2, $3); }
	| expr TK_IN simple_var
	  { $$ = mk_in_array($1, $2, $3, false); }
	| expr relop expr %prec TK_RELOP
	  {
		if (do_lint() && list_last($3)->opcode == Op_match_rec)
			lintwarn_ln($2->line, _("regular expression on right of comparison"));
		$$ = list_append(list_merge($1, $3), $2);
	  }
	| expr '?' expr ':' expr
	  { $$ = mk_condition($1, $2, $3, $4, $5); }
	| concat_expr
	;

assign_op
	: TK_ASSIGN
	| TK_ASSIGN_OP
	| TK_SLASH_EQUAL TK_ASSIGN
	  { $2->opcode = Op_assign_quotient; $$ = $2; }
	;

relop_or_less
	: TK_RELOP
	| '<'
	;

relop
	: relop_or_less
	| '>'
	;

concat_expr
	: term
	| pipe_getline_expr
	| concat_expr term %prec TK_CONCAT
	  { $$ = mk_concat($1, $2); }
	;

term
	: primary
	| term '^' term
	  { $$ = mk_binary($1, $3, $2); }
	| term '*' term
	  { $$ = mk_binary($1, $3, $2); }
	| term '/' term
	  { $$ = mk_binary($1, $3, $2); }
	| term '%' term
	  { $$ = mk_binary($1, $3, $2); }
	| term '+' term
	  { $$ = mk_binary($1, $3, $2); }
	| term '-' term
	  { $$ = mk_binary($1, $3, $2); }
	| TK_GETLINE opt_getline_target input_redirection
	  { $$ = mk_plain_getline($1, $2, $3); }
	| var_ref TK_INCREMENT
	  {
		$2->opcode = Op_postincrement;
		$$ = mk_assignment($1, nullptr, $2);
	  }
	| var_ref TK_DECREMENT
	  {
		$2->opcode = Op_postdecrement;
		$$ = mk_assignment($1, nullptr, $2);
	  }
	| '(' expr_list r_paren TK_IN simple_var
	  { $$ = mk_in_array($2, $4, $5, true); }
	;

pipe_getline_expr
	: concat_expr TK_INPUT_PIPE TK_GETLINE opt_getline_target
	  {
		$$ = mk_getline($3, $4, $1, static_cast<int>(redir_type($2)));
		bcfree($2);
	  }
	| pipe_getline_expr '^' term
	  { $$ = mk_binary($1, $3, $2); }
	| pipe_getline_expr '*' term
	  { $$ = mk_binary($1, $3, $2); }
	| pipe_getline_expr '/' term
	  { $$ = mk_binary($1, $3, $2); }
	| pipe_getline_expr '%' term
	  { $$ = mk_binary($1, $3, $2); }
	| pipe_getline_expr '+' term
	  { $$ = mk_binary($1, $3, $2); }
	| pipe_getline_expr '-' term
	  { $$ = mk_binary($1, $3, $2); }
	;

primary
	: regexp_const
	  { $$ = list_create($1); }
	| '!' term %prec TK_UNARY
	  {
		$1->opcode = Op_not;
		(void) add_lint($2, LINT_assign_in_cond);
		$$ = list_append($2, $1);
	  }
	| '(' expr r_paren
	  { $$ = $2; }
	| TK_BUILTIN '(' opt_expr_list r_paren
	  {
		$$ = snode($3, $1);
		if ($$ == nullptr)
			YYABORT;
	  }
	| TK_LENGTH '(' opt_expr_list r_paren
	  {
		$$ = snode($3, $1);
		if ($$ == nullptr)
			YYABORT;
	  }
	| TK_LENGTH
	  {
		if (do_lint() && !warned_length) {
			warned_length = true;
			lintwarn_ln($1->line, _("call of `length' without parentheses is not portable"));
		}
		$$ = snode(nullptr, $1);
		if ($$ == nullptr)
			YYABORT;
	  }
	| function_call
	| var_ref
	| TK_INCREMENT var_ref
	  {
		$1->opcode = Op_preincrement;
		$$ = mk_assignment($2, nullptr, $1);
	  }
	| TK_DECREMENT var_ref
	  {
		$1->opcode = Op_predecrement;
		$$ = mk_assignment($2, nullptr, $1);
	  }
	| TK_NUMBER
	  { $$ = list_create($1); }
	| TK_STRING
	  { $$ = list_create($1); }
	| '-' term %prec TK_UNARY
	  {
		Instruction *t = list_last($2);
		if (t->opcode == Op_push_i && (memory(t)->flags & (STRING | STRCUR)) == 0) {
			negate_num(force_number(memory(t)));
			bcfree($1);
			$$ = $2;
		} else {
			$1->opcode = Op_unary_minus;
			$$ = list_append($2, $1);
		}
	  }
	| '+' term %prec TK_UNARY
	  {
		$1->opcode = Op_plus_i;
		memory($1) = make_number(0.0);
		$$ = list_append($2, $1);
	  }
	;

function_call
	: direct_call
	  {
		func_use(func_name(list_last($1)), FUNC_USE);
	  }
	| '@' direct_call
	  { $$ = mk_indirect_call($1, $2); }
	;

direct_call
	: TK_CALL_NAME '(' opt_expr_list r_paren
	  { $$ = mk_direct_call($1, $3); }
	;

opt_getline_target
	: %empty
	  { $$ = nullptr; }
	| var_ref
	;

delete_subscripts
	: %empty
	  { $$ = nullptr; }
	| delete_subscript_list TK_SUBSCRIPT_END
	;

delete_subscript_list
	: delete_subscript
	| delete_subscript_list delete_subscript
	  { $$ = list_merge($1, $2); }
	;

delete_subscript
	: bracketed_list
	  {
		Instruction *rb = list_last($1);
		long count = sub_count(rb);
		if (count > 1) {
			rb->opcode = Op_concat;
			concat_flag(rb) = CSUBSEP;
			expr_count(rb) = count;
		} else {
			rb->opcode = Op_no_op;
			clear_operands(rb);
		}
		sub_counter++;
	  }
	;

bracketed_list
	: '[' expr_list ']'
	  { $$ = mk_subscripts($1, $2, $3); }
	;

subscript_list
	: bracketed_list
	| subscript_list bracketed_list
	  { $$ = list_merge($1, $2); }
	;

subscript_suffix
	: subscript_list TK_SUBSCRIPT_END
	;

simple_var
	: TK_NAME
	  { $$ = mk_simple_var($1, nullptr); }
	| TK_NAME subscript_suffix
	  { $$ = mk_simple_var($1, $2); }
	;

var_ref
	: simple_var
	  {
		Instruction *ip = $1->next;
		if (ip == list_last($1) && ip->opcode == Op_push) {
			Node *n = memory(ip);
			if (n->type == Node_var && n->update_hook != nullptr) {
				Instruction *vu = bcalloc(Op_var_update, 1, 0);
				update_var(vu) = n->update_hook;
				(void) list_prepend($1, vu);
			}
		}
	  }
	| '$' primary %prec TK_UNARY
	  {
		/* $i++ is a term (var_ref TK_INCREMENT), never a target again */
		$$ = list_append($2, $1);
	  }
	;

l_brace
	: '{' opt_newlines
	  { $$ = nullptr; }
	;

r_brace
	: '}' opt_newlines
	  { yyerrok; $$ = nullptr; }
	;

r_paren
	: ')'
	  { yyerrok; $$ = nullptr; }
	;

opt_semi
	: %empty
	  { $$ = nullptr; }
	| semi
	;

semi
	: ';'
	  { yyerrok; $$ = nullptr; }
	;

colon
	: ':'
	  { yyerrok; }
	;

comma
	: ',' opt_newlines
	  { yyerrok; $$ = nullptr; }
	;

%%

/* ------------------------------------------------------------------ */
/* Parser state                                                        */

const char *const ruletab[] = { "?", "BEGIN", "Rule", "END", "BEGINFILE", "ENDFILE" };

int rule = 0;
char *in_function = nullptr;
Instruction *rule_block[6];
Instruction *ip_end, *ip_endfile, *ip_beginfile, *ip_rec, *ip_newfile, *ip_atexit;
int sub_counter = 0;
int errcount = 0;

/* ------------------------------------------------------------------ */
/* Helpers of the actions                                              */

static Instruction *new_exec_count()
{
	return bcalloc(Op_exec_count, 1, 0);
}

static Instruction *null_push(int line)
{
	Instruction *ip = bcalloc(Op_push_i, 1, line);
	memory(ip) = dupnode(Nnull_string);
	return ip;
}

/* a construct that allowed break/continue is finished */
static void lower_allowed(int nbreak, int ncontinue)
{
	break_allowed = break_allowed > nbreak ? break_allowed - nbreak : 0;
	continue_allowed = continue_allowed > ncontinue ? continue_allowed - ncontinue : 0;
}

static Instruction *mk_keyword_pattern(Instruction *kw, int kind)
{
	rule = kind;
	in_rule(kw) = kind;
	source_file(kw) = source;
	return kw;
}

static void rule_without_action(Instruction *pattern)
{
	if (rule != Rule) {
		msg(_("%s blocks must have an action part"), ruletab[rule]);
		errcount++;
	} else if (pattern == nullptr) {
		msg(_("each rule must have a pattern or an action part"));
		errcount++;
	} else
		(void) append_rule(pattern, nullptr);
}

static Instruction *mk_range(Instruction *p1, Instruction *p2)
{
	(void) add_lint(p1, LINT_assign_in_cond);
	(void) add_lint(p2, LINT_assign_in_cond);

	Instruction *end = bcalloc(Op_no_op, 1, 0);
	Instruction *lr = bcalloc(Op_line_range, do_pretty_print() ? 2 : 1, 0);
	target_jmp(lr) = p2->next;
	triggered(lr) = 0;
	(void) list_prepend(p1, lr);

	Instruction *cp1 = bcalloc(Op_cond_pair, 1, 0);
	target_jmp(cp1) = end;
	line_range(cp1) = lr;
	(void) list_append(p1, cp1);

	Instruction *cp2 = bcalloc(Op_cond_pair, 1, 0);
	target_jmp(cp2) = end;
	line_range(cp2) = lr;
	(void) list_append(p2, cp2);

	if (do_pretty_print()) {
		range_first_pair(lr) = cp1;
		range_second_pair(lr) = cp2;
	}
	return list_append(list_merge(p1, p2), end);
}

static Instruction *mk_regexp_const(Instruction *tok)
{
	char *re = lextok(tok);
	size_t len = static_cast<size_t>(lextok_len(tok));
	lextok_len(tok) = 0;

	if (do_lint()) {
		if (len == 0)
			lintwarn_ln(tok->line, _("regexp constant `//' looks like a C++ comment, but is not"));
		else if (re[0] == '*' && re[len - 1] == '*')
			lintwarn_ln(tok->line, _("regexp constant `/%s/' looks like a C comment, but is not"), re);
	}

	Node *exp = make_str_node(re, len, ADOPT_BUFFER);
	lextok(tok) = nullptr;
	Node *n = make_regnode(Node_regex, exp);
	if (n == nullptr) {
		unref(exp);
		return nullptr;
	}
	tok->opcode = Op_match_rec;
	memory(tok) = n;
	return tok;
}

static Instruction *mk_switch(Instruction *sw, Instruction *exp, Instruction *cases)
{
	const bool pp = do_pretty_print();
	Instruction *end = bcalloc(Op_no_op, 1, 0);
	Instruction *bodies = list_create(end);
	Instruction *tests = list_create(bcalloc(Op_pop, 1, 0));
	Instruction *dflt = bcalloc(Op_jmp, 1, 0);
	target_jmp(dflt) = end;

	if (cases != nullptr) {
		size_t maxcount = 128, case_count = 0;
		Node **case_values = static_cast<Node **>(
			emalloc(maxcount * sizeof(Node *), "statement", "case_values"));
		Instruction *last = list_last(cases);
		Instruction *nextc;

		/* the list holds the clauses newest first */
		for (Instruction *curr = cases->next; curr != nullptr; curr = nextc) {
			nextc = curr == last ? nullptr : curr->next;
			Instruction *body = case_body(curr);

			if (curr->opcode == Op_K_case) {
				Instruction *val = case_value(curr);
				if (val->opcode == Op_push_i) {
					Node *n = force_string(memory(val));
					for (size_t i = 0; i < case_count; i++) {
						Node *o = case_values[i];
						if (o->stlength == n->stlength
						    && std::memcmp(o->stptr, n->stptr, n->stlength) == 0) {
							error_ln(curr->line, _("duplicate case values in switch body: %s"),
								 n->stptr);
							break;
						}
					}
					if (case_count >= maxcount) {
						maxcount += 128;
						case_values = static_cast<Node **>(erealloc(case_values,
							maxcount * sizeof(Node *), "statement", "case_values"));
					}
					case_values[case_count++] = n;
				} else if (val->opcode == Op_push_re)
					match_exp(curr + 1) = 1;

				target_jmp(curr) = body->next;
				case_last(curr) = list_last(body);
				(void) list_prepend(tests, curr);
				(void) list_prepend(tests, val);
			} else {
				if (target_jmp(dflt) != end)
					error_ln(curr->line, _("duplicate `default' detected in switch body"));
				else
					target_jmp(dflt) = body->next;
				if (pp) {
					case_first(curr) = body->next;
					case_last(curr) = list_last(body);
					(void) list_prepend(tests, curr);
				} else
					bcfree(curr);
			}
			bodies = list_merge(body, bodies);
		}
		std::free(case_values);
		bcfree(cases);
	}

	Instruction *ip = exp;
	if (pp) {
		loop_break(sw) = end;
		switch_first_test(sw) = tests->next;
		switch_last_test(sw) = list_last(tests);
		(void) list_prepend(ip, sw);
	}
	ip = list_merge(ip, tests);
	(void) list_append(ip, dflt);
	ip = list_merge(ip, bodies);
	if (pp)
		(void) list_prepend(ip, new_exec_count());

	lower_allowed(1, 0);
	return fix_break_continue(ip, end, nullptr);
}

static Instruction *mk_while(Instruction *wrec, Instruction *cond, Instruction *body)
{
	(void) add_lint(cond, LINT_assign_in_cond);
	Instruction *end = bcalloc(Op_no_op, 1, 0);
	Instruction *cstart = cond->next;

	Instruction *jf = bcalloc(Op_jmp_false, 1, 0);
	target_jmp(jf) = end;
	(void) list_append(cond, jf);

	Instruction *ec = nullptr;
	if (do_pretty_print()) {
		ec = new_exec_count();
		(void) list_append(cond, ec);
	}

	Instruction *ip = body != nullptr ? list_merge(cond, body) : cond;
	Instruction *jmp = bcalloc(Op_jmp, 1, 0);
	target_jmp(jmp) = cstart;
	(void) list_append(ip, jmp);
	(void) list_append(ip, end);

	if (wrec != nullptr) {
		if (do_pretty_print()) {
			loop_continue(wrec) = cstart;
			loop_break(wrec) = end;
			while_body_count(wrec) = ec;
			(void) list_prepend(ip, wrec);
		} else
			bcfree(wrec);
	}

	lower_allowed(1, 1);
	return fix_break_continue(ip, end, cstart);
}

static Instruction *mk_do(Instruction *dorec, Instruction *body, Instruction *wrec, Instruction *cond)
{
	(void) add_lint(cond, LINT_assign_in_cond);
	Instruction *cstart = cond->next;

	if (body == nullptr)
		body = list_create(bcalloc(Op_no_op, 1, 0));
	Instruction *ip = list_merge(body, cond);
	if (do_pretty_print())
		(void) list_prepend(ip, new_exec_count());

	Instruction *jt = bcalloc(Op_jmp_true, 1, 0);
	target_jmp(jt) = ip->next;
	(void) list_append(ip, jt);
	Instruction *end = bcalloc(Op_no_op, 1, 0);
	(void) list_append(ip, end);

	/* both "do" and its "while" raised the depths */
	lower_allowed(2, 2);
	(void) fix_break_continue(ip, end, cstart);

	if (dorec != nullptr) {
		if (do_pretty_print()) {
			loop_continue(dorec) = cstart;
			loop_break(dorec) = end;
			do_cond(dorec) = cstart;
			(void) list_prepend(ip, dorec);
		} else
			bcfree(dorec);
	}
	if (wrec != nullptr)
		bcfree(wrec);
	return ip;
}

static bool same_name(Node *a, Node *b)
{
	return a->vname != nullptr && b->vname != nullptr && std::strcmp(a->vname, b->vname) == 0;
}

static Instruction *mk_for_in(Instruction *forp, Instruction *name, Instruction *in,
			      Instruction *arr, Instruction *body)
{
	Node *var = variable(name->line, lextok(name), Node_var);
	lextok(name) = nullptr;

	/* for (k in a) delete a[k]: one instruction clears the array */
	if (body != nullptr && arr->next == list_last(arr) && arr->next->opcode == Op_push) {
		Instruction *i1 = body->next;
		Instruction *i2 = i1 != list_last(body) ? i1->next : nullptr;
		Instruction *i3 = i2 != nullptr && i2 != list_last(body) ? i2->next : nullptr;
		Instruction *i4 = i3 != nullptr && i3 != list_last(body) ? i3->next : nullptr;
		if (i4 != nullptr && i4 == list_last(body)
		    && i1->opcode == Op_push && same_name(memory(i1), var)
		    && !(memory(i1)->type == Node_var && memory(i1)->update_hook != nullptr)
		    && i2->opcode == Op_no_op
		    && i3->opcode == Op_push_array && same_name(memory(i3), memory(arr->next))
		    && i4->opcode == Op_K_delete && expr_count(i4) == 1) {
			(void) make_assignable(i1);
			i4->opcode = Op_K_delete_loop;
			expr_count(i4) = 0;
			if (forp != nullptr)
				bcfree(forp);
			bcfree(name);
			bcfree(in);
			bcfree(arr->next);
			bcfree(arr);
			lower_allowed(1, 1);
			return body;
		}
	}

	const bool pp = do_pretty_print();
	arr->next->opcode = Op_push_array;
	Instruction *end = bcalloc(Op_arrayfor_final, 1, 0);

	Instruction *incr = in;
	incr->opcode = Op_arrayfor_incr;
	target_jmp(incr) = end;
	array_var(incr) = var;

	Instruction *init = name;
	init->opcode = Op_arrayfor_init;
	clear_operands(init);
	target_jmp(init) = end;

	Instruction *ip = list_append(arr, init);
	if (pp && forp != nullptr) {
		forp->opcode = Op_K_arrayfor;
		(void) list_append(ip, forp);
	}
	if (var->type == Node_var && var->update_hook != nullptr) {
		Instruction *vu = bcalloc(Op_var_update, 1, 0);
		update_var(vu) = var->update_hook;
		(void) list_append(ip, vu);
	}
	(void) list_append(ip, incr);
	if (var->type == Node_var && var->assign_hook != nullptr) {
		Instruction *va = bcalloc(Op_var_assign, 1, 0);
		assign_ctxt(va) = 0;
		assign_var(va) = var->assign_hook;
		(void) list_append(ip, va);
	}
	Instruction *ec = nullptr;
	if (pp) {
		ec = new_exec_count();
		(void) list_append(ip, ec);
	}
	if (body != nullptr)
		ip = list_merge(ip, body);
	Instruction *jmp = bcalloc(Op_jmp, 1, 0);
	target_jmp(jmp) = incr;
	(void) list_append(ip, jmp);
	(void) list_append(ip, end);

	if (forp != nullptr) {
		if (pp) {
			loop_continue(forp) = incr;
			loop_break(forp) = end;
			for_incr(forp) = incr;
			for_body_count(forp) = ec;
		} else
			bcfree(forp);
	}

	lower_allowed(1, 1);
	return fix_break_continue(ip, end, incr);
}

static Instruction *mk_print(Instruction *kw, Instruction *args, Instruction *redir)
{
	bool print_rec = false;

	if (kw->opcode == Op_K_print) {
		if (args == nullptr) {
			print_rec = true;
			if ((rule == BEGIN || rule == END) && do_lint() && !warned_plain_print) {
				warned_plain_print = true;
				lintwarn_ln(kw->line,
					    _("plain `print' in BEGIN or END rule should probably be `print \"\"'"));
			}
		} else {
			Instruction *e = args->next;
			Instruction *i1 = e->next;
			if (list_last(e) == list_last(args) && i1->opcode == Op_push_i
			    && i1->next == list_last(e) && list_last(e)->opcode == Op_field_spec
			    && force_number(memory(i1))->num == 0) {
				/* print $0 is print */
				print_rec = true;
				unref(memory(i1));
				bcfree(list_last(e));
				bcfree(i1);
				bcfree(e);
				bcfree(args);
				args = nullptr;
			}
		}
	}

	if (print_rec) {
		kw->opcode = Op_K_print_rec;
		expr_count(kw) = 0;
	} else
		expr_count(kw) = count_expressions(&args, false);

	if (redir != nullptr) {
		Instruction *rt = redir->next;
		redir_type(kw) = redir_type(rt);
		redir->next = rt->next;
		bcfree(rt);
	} else
		redir_type(kw) = 0;

	Instruction *ip = redir;
	if (args != nullptr)
		ip = ip != nullptr ? list_merge(ip, args) : args;
	return ip != nullptr ? list_append(ip, kw) : list_create(kw);
}

static Instruction *mk_delete(Instruction *kw, Instruction *name, Instruction *subs)
{
	name->opcode = Op_push_array;
	Node *n = variable(name->line, lextok(name), Node_var_new);
	memory(name) = n;

	if (!do_posix() && !do_traditional()) {
		if (n == symbol_table)
			fatal(_("`delete' is not allowed with SYMTAB"));
		else if (n == func_table)
			fatal(_("`delete' is not allowed with FUNCTAB"));
	}

	if (subs == nullptr) {
		expr_count(kw) = 0;
		return list_append(list_create(name), kw);
	}
	expr_count(kw) = sub_counter;
	(void) list_append(subs, name);
	return list_append(subs, kw);
}

static Instruction *mk_match(Instruction *l, Instruction *op, Instruction *r)
{
	if (list_last(l)->opcode == Op_match_rec)
		warning_ln(op->line, _("regular expression on left of `~' or `!~' operator"));

	if (r->next == list_last(r) && r->next->opcode == Op_match_rec) {
		memory(op) = memory(r->next);
		bcfree(r->next);
		bcfree(r);
		return list_append(l, op);
	}
	memory(op) = make_regnode(Node_dynregex, nullptr);
	return list_append(list_merge(l, r), op);
}

static Instruction *mk_concat(Instruction *l, Instruction *r)
{
	Instruction *tail = list_last(l);
	long count;
	long flag = 0;

	if (tail->opcode == Op_concat) {
		count = expr_count(tail) + 1;
		flag = concat_flag(tail) & CONCAT_VAR_FIRST;
		tail->opcode = Op_no_op;
		clear_operands(tail);
	} else {
		count = 2;
		if (l->next == tail && tail->opcode == Op_push)
			flag = CONCAT_VAR_FIRST;
	}

	Instruction *ip = list_merge(l, r);
	Instruction *op = bcalloc(Op_concat, 1, find_line(ip, 1));
	concat_flag(op) = flag;
	expr_count(op) = count;
	if (count > max_args)
		max_args = static_cast<int>(count);
	return list_append(ip, op);
}

static Instruction *mk_plain_getline(Instruction *op, Instruction *var, Instruction *redir)
{
	if ((rule == BEGINFILE || rule == ENDFILE) && !(var != nullptr && redir != nullptr)) {
		if (var != nullptr)
			error_ln(op->line, _("`getline var' invalid inside `%s' rule"), ruletab[rule]);
		else
			error_ln(op->line, _("`getline' invalid inside `%s' rule"), ruletab[rule]);
	}
	if (do_lint() && rule == END && redir == nullptr)
		lintwarn_ln(op->line, _("non-redirected `getline' undefined inside END action"));
	return mk_getline(op, var, redir, redirect_input);
}

static Instruction *mk_in_array(Instruction *subs, Instruction *in, Instruction *arr, bool parens)
{
	if (do_lint_old()) {
		warning_ln(in->line, _("old awk does not support the keyword `in' except after `for'"));
		if (parens)
			warning_ln(in->line, _("old awk does not support multidimensional arrays"));
	}
	arr->next->opcode = Op_push_array;
	in->opcode = Op_in_array;
	clear_operands(in);

	if (!parens) {
		expr_count(in) = 1;
		return list_append(list_merge(subs, arr), in);
	}
	if (subs == nullptr) {
		/* the subscript list was lost to a syntax error */
		errcount++;
		expr_count(in) = 0;
		return list_append(arr, in);
	}
	expr_count(in) = count_expressions(&subs, false);
	return list_append(list_merge(subs, arr), in);
}

static Instruction *mk_direct_call(Instruction *f, Instruction *args)
{
	param_sanity(args);
	f->opcode = Op_func_call;
	func_body(f) = nullptr;
	int n = count_expressions(&args, true);
	func_name(f + 1) = nullptr;
	arg_count(f + 1) = n;
	return args != nullptr ? list_append(args, f) : list_create(f);
}

static Instruction *mk_indirect_call(Instruction *at, Instruction *call)
{
	const char *m = _("indirect function calls are a vesk extension");
	if (do_traditional() || do_posix())
		yyerror("%s", m);
	else if (do_lint() && !warned_indirect) {
		warned_indirect = true;
		set_loc(__FILE__, __LINE__);
		lintfunc("%s", m);
	}
	(void) at;

	Instruction *f = list_last(call);
	f->opcode = Op_indirect_func_call;
	char *name = estrdup(func_name(f), std::strlen(func_name(f)));
	if (is_std_var(name))
		yyerror(_("can not use special variable `%s' for indirect function call"), name);
	Instruction *t = bcalloc(Op_push, 1, f->line);
	memory(t) = variable(t->line, name, Node_var_new);
	return list_prepend(call, t);
}

static Instruction *mk_subscripts(Instruction *lb, Instruction *exps, Instruction *rb)
{
	if (lb != nullptr)
		bcfree(lb);

	Instruction *ip;
	int count;
	if (exps == nullptr) {
		error_ln(rb->line, _("invalid subscript expression"));
		ip = list_create(null_push(rb->line));
		count = 1;
	} else {
		count = count_expressions(&exps, false);
		ip = exps;
	}
	sub_count(rb) = count;
	return list_append(ip, rb);
}

static Instruction *mk_simple_var(Instruction *name, Instruction *subs)
{
	char *text = lextok(name);
	name->opcode = subs != nullptr ? Op_push_array : Op_push;
	memory(name) = variable(name->line, text, Node_var_new);
	if (subs == nullptr)
		return list_create(name);
	return list_prepend(subs, name);
}

static bool ends_in_twoway_getline(Instruction *l)
{
	Instruction *ip = list_last(l);
	if (ip->opcode == Op_var_assign || ip->opcode == Op_field_assign
	    || ip->opcode == Op_subscript_assign) {
		Instruction *prev = nullptr;
		for (Instruction *p = l->next; p != nullptr && p != ip; p = p->next)
			prev = p;
		ip = prev;
	}
	return ip != nullptr && ip->opcode == Op_K_getline_redir && redir_type(ip) == redirect_twoway;
}

/* ------------------------------------------------------------------ */
/* The program list                                                    */

static Instruction *mk_program()
{
	Instruction *begin_block = rule_block[BEGIN];
	Instruction *prog_block = rule_block[Rule];
	Instruction *end_block = rule_block[END];
	Instruction *beginfile_block = rule_block[BEGINFILE];
	Instruction *endfile_block = rule_block[ENDFILE];
	Instruction *cp = nullptr;

	end_block = end_block != nullptr ? list_prepend(end_block, ip_end) : list_create(ip_end);

	if (!in_main_context()) {
		cp = begin_block;
		if (prog_block != nullptr)
			cp = cp != nullptr ? list_merge(cp, prog_block) : prog_block;
		cp = cp != nullptr ? list_merge(cp, end_block) : end_block;
		Instruction *stop = bcalloc(Op_stop, 1, 0);
		(void) list_append(cp, stop);
		stop->next = nullptr;
	} else {
		if (endfile_block != nullptr) {
			has_endfile(ip_rec) = 1;
			(void) list_prepend(endfile_block, ip_endfile);
		} else
			endfile_block = list_create(ip_endfile);

		if (beginfile_block != nullptr)
			(void) list_prepend(beginfile_block, ip_beginfile);
		else
			beginfile_block = list_create(ip_beginfile);

		if (prog_block == nullptr && end_block->next == list_last(end_block)
		    && beginfile_block->next == list_last(beginfile_block)
		    && endfile_block->next == list_last(endfile_block)) {
			/* only BEGIN rules: no input is read unless a plain
			 * getline asks for it */
			bcfree(ip_rec);
			bcfree(ip_newfile);
			ip_rec = ip_newfile = nullptr;
			(void) list_append(beginfile_block, bcalloc(Op_after_beginfile, 1, 0));
			(void) list_append(endfile_block, bcalloc(Op_after_endfile, 1, 0));

			cp = begin_block != nullptr ? list_merge(begin_block, end_block) : end_block;
			(void) list_append(cp, ip_atexit);
			(void) list_append(cp, bcalloc(Op_stop, 1, 0));
			cp = list_merge(cp, beginfile_block);
			cp = list_merge(cp, endfile_block);
			list_last(cp)->next = nullptr;
		} else {
			if (prog_block == nullptr)
				prog_block = list_create(bcalloc(Op_no_op, 1, 0));

			cp = begin_block != nullptr ? list_append(begin_block, ip_newfile)
						    : list_create(ip_newfile);
			cp = list_merge(cp, beginfile_block);
			(void) list_append(cp, bcalloc(Op_after_beginfile, 1, 0));
			(void) list_append(cp, ip_rec);
			cp = list_merge(cp, prog_block);
			Instruction *jmp = bcalloc(Op_jmp, 1, 0);
			target_jmp(jmp) = ip_rec;
			(void) list_append(cp, jmp);
			cp = list_merge(cp, endfile_block);
			(void) list_append(cp, bcalloc(Op_after_endfile, 1, 0));
			cp = list_merge(cp, end_block);
			(void) list_append(cp, ip_atexit);
			Instruction *stop = bcalloc(Op_stop, 1, 0);
			(void) list_append(cp, stop);
			stop->next = nullptr;
		}
	}

	Instruction *first = cp->next;
	bcfree(cp);
	/* a program without any rule starts at Op_atexit (start-up tests for
	 * that); the END anchor stays linked in front of it for exit */
	if (in_main_context() && ip_rec == nullptr && first == ip_end)
		first = ip_atexit;
	return first;
}

int parse_program(Instruction **pcode)
{
	ip_end = bcalloc(Op_no_op, 1, 0);
	if (in_main_context()) {
		ip_endfile = bcalloc(Op_no_op, 1, 0);
		ip_beginfile = bcalloc(Op_no_op, 1, 0);
		ip_rec = bcalloc(Op_get_record, 1, 0);
		ip_newfile = bcalloc(Op_newfile, 2, 0);
		target_jmp(ip_newfile) = ip_end;
		target_endfile(ip_newfile) = ip_endfile;
		target_get_record(ip_newfile + 1) = ip_rec;
		target_newfile(ip_rec) = ip_newfile;
		ip_atexit = bcalloc(Op_atexit, 1, 0);
	} else {
		ip_endfile = ip_beginfile = nullptr;
		ip_rec = ip_newfile = nullptr;
		ip_atexit = nullptr;
	}

	sourcefile = srcfiles->next;
	while (sourcefile != srcfiles && sourcefile->kind == SOURCE_LIBRARY)
		sourcefile = sourcefile->next;

	lexeof = false;
	lexptr = nullptr;
	lasttok = 0;
	std::memset(rule_block, 0, sizeof(rule_block));
	errcount = 0;
	rule = 0;
	in_function = nullptr;
	if (tokstart == nullptr)
		(void) tokexpand();

	int ret = yyparse();
	*pcode = mk_program();

	source = nullptr;
	sourceline = 0;
	if (ret == 0)
		check_funcs();

	size_t want = (static_cast<size_t>(max_args) + 2) * sizeof(Node *);
	Node **na = static_cast<Node **>(std::realloc(args_array, want));
	if (na == nullptr)
		alloc_failed("parse_program", "args_array", want);
	args_array = na;

	return ret != 0 || errcount > 0;
}

/* ------------------------------------------------------------------ */
/* Parse-time diagnostics                                              */

void print_included_from()
{
	if (sourcefile == nullptr || sourcefile == srcfiles || sourcefile->kind != SOURCE_INCLUDE)
		return;

	int saveline = sourceline;
	sourceline = 0;
	for (SourceFile *s = sourcefile->next; s != srcfiles; s = s->next) {
		if (s->fd >= 0) {
			int line = s->line_count;
			if (s->lasttok == TK_NEWLINE)
				line--;
			const char *name = s->kind == SOURCE_INCLUDE || s->kind == SOURCE_FILE
				? s->src : "cmd. line";
			msg("%s %s:%d%c",
			    s == sourcefile->next ? "In file included from" : "                 from",
			    name, line, s->kind == SOURCE_INCLUDE ? ',' : ':');
		}
		if (s->kind != SOURCE_INCLUDE)
			break;
	}
	sourceline = saveline;
}

void yyerror(const char *m, ...)
{
	static char end_of_file_line[] = "(END OF FILE)";
	const char *mesg = m;
	char *line_start;
	char *line_end;
	/* the buffer of a finished source may be gone */
	const bool have_buf = lexptr_begin != nullptr && lexeme != nullptr
		&& sourcefile != nullptr && sourcefile != srcfiles;

	print_included_from();
	errcount++;

	if (have_buf) {
		if (thisline != nullptr)
			line_start = thisline;
		else {
			char *cp = lexeme;
			if (*cp == '\n') {
				if (cp > lexptr_begin)
					cp--;
				mesg = _("unexpected newline or end of string");
			}
			while (cp > lexptr_begin && *cp != '\n')
				cp--;
			if (*cp == '\n' && cp < lexeme)
				cp++;
			line_start = cp;
		}
		line_end = lexeme > line_start ? lexeme : line_start;
		while (line_end < lexend && *line_end != '\0' && *line_end != '\n')
			line_end++;
	} else {
		line_start = end_of_file_line;
		line_end = end_of_file_line + std::strlen(end_of_file_line);
	}

	/* the line shown is the one the token starts on, which a newline
	 * token or a continued one has already counted past */
	const int saveline = sourceline;
	if (have_buf)
		sourceline = lexeme_line;
	msg("%.*s", static_cast<int>(line_end - line_start), line_start);

	size_t line_len = static_cast<size_t>(line_end - line_start);
	size_t size = line_len + std::strlen(mesg) + 3;
	char *buf = static_cast<char *>(emalloc(size, "yyerror", "buf"));
	char *bp = buf;
	if (have_buf) {
		for (char *cp = line_start; cp < lexeme && cp < line_end; cp++)
			*bp++ = *cp == '\t' ? '\t' : ' ';
		*bp++ = '^';
		*bp++ = ' ';
	}
	std::strcpy(bp, mesg);

	va_list args;
	va_start(args, m);
	err(false, "", buf, args);
	va_end(args);
	std::free(buf);
	sourceline = saveline;
}

void error_ln(int line, const char *m, ...)
{
	int saveline = sourceline;
	sourceline = line;
	print_included_from();
	errcount++;
	va_list args;
	va_start(args, m);
	err(false, "error: ", m, args);
	va_end(args);
	sourceline = saveline;
}

void warning_ln(int line, const char *m, ...)
{
	int saveline = sourceline;
	sourceline = line;
	print_included_from();
	va_list args;
	va_start(args, m);
	err(false, _("warning: "), m, args);
	va_end(args);
	sourceline = saveline;
}

void lintwarn_ln(int line, const char *m, ...)
{
	int saveline = sourceline;
	sourceline = line;
	print_included_from();
	const bool is_fatal = lintfunc == r_fatal;
	va_list args;
	va_start(args, m);
	err(is_fatal, is_fatal ? _("fatal: ") : _("warning: "), m, args);
	va_end(args);
	sourceline = saveline;
}

/* ------------------------------------------------------------------ */
/* Small functions                                                     */

void negate_num(Node *n)
{
	n->num = -n->num;
}

VESK_NAMESPACE_CLOSE
