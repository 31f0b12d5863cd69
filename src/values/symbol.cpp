// Symbol tables: SYMTAB, FUNCTAB, the parameter table of the function
// being parsed, symbol lists of parse contexts and the listings.
#include "awk.h"
#include "values/array.h"
#include "values/values.h"

#include <algorithm>
#include <cctype>

namespace vesk {

// Keeps the records of variables, functions and parameters in arrays keyed by name, so the array
// routines do the searching. install picks the table from the record's type, and lookup tries the
// tables in order of precedence. init_symbol_table must run first, since install writes into the
// tables it makes. The parameters of a function are entered by install_params and taken out again
// by remove_params. Elements here are symbol records, not counted values, so code that walks a
// table tests for Node_val to tell apart values the program stored itself.
Node *symbol_table;
Node *func_table;
Node *global_table;
Node *param_table;

// While set, install sends variables and arrays to global_table instead of symbol_table.
static bool installing_specials;
static int func_count;
static int var_count;

// Keeps the name pointer without copying it; destroy_symbol frees it, so it must be a heap block
// of its own.
static Node *make_symbol(char *name, NodeType type)
{
	Node *r = getnode();
	std::memset(r, 0, sizeof(Node));
	if (type == Node_var_array)
		null_array(r);
	else if (type == Node_var)
		r->value = dupnode(Nnull_string);
	r->vname = name;
	r->type = type;
	return r;
}

// Enters a record under its name, making one unless parm supplies it. Only parameters come with
// parm, as their records live inside the function's params block.
static Node *install(char *name, Node *parm, NodeType type)
{
	Node *n_name = make_string(name, std::strlen(name));
	Node *table = symbol_table;
	if (type == Node_param_list)
		table = param_table;
	else if (type == Node_func || type == Node_ext_func)
		table = func_table;
	else if (installing_specials)
		table = global_table;

	Node *r = parm;
	if (r == nullptr) {
		r = make_symbol(name, type);
		if (type == Node_func)
			func_count++;
		if (type != Node_ext_func && table != global_table)
			var_count++;
	}

	Node *prev;
	if (type == Node_param_list && (prev = in_array(table, n_name)) != nullptr) {
		/* a repeated parameter name: the first one stays the element */
		r->duplicates = prev->duplicates;
		// Later repeats go in right behind the first: for f(a, a, a) the element is parameter 0,
		// followed by 2 and then 1.
		prev->duplicates = r;
	} else {
		Node **aptr = assoc_lookup(table, n_name);
		/* only a plain value may be released here; a symbol record
		 * that held the slot belongs to its owner */
		if (*aptr != nullptr && (*aptr)->type == Node_val)
			unref(*aptr);
		*aptr = r;
	}
	// The table holds its own reference to the key.
	unref(n_name);

	if (install_func != nullptr)
		install_func(r);
	return r;
}

// Order matters: global_table has to exist before FUNCTAB and SYMTAB are installed, because the
// flag directs both records into it.
void init_symbol_table()
{
	installing_specials = true;
	global_table = make_array();
	param_table = make_array();
	func_table = install_symbol(estrdup("FUNCTAB", 7), Node_var_array);
	symbol_table = install_symbol(estrdup("SYMTAB", 6), Node_var_array);
	installing_specials = false;
}

Node *install_symbol(char *name, NodeType type)
{
	return install(name, nullptr, type);
}

// Returns the record itself, not a new reference, or null if no table has the name.
Node *lookup(const char *name)
{
	Node *tables[4];
	int n = 0;
	// Parameters come first, so they hide functions and variables of the same name.
	tables[n++] = param_table;
	if (!do_posix() && !do_traditional())
		tables[n++] = global_table;
	tables[n++] = func_table;
	tables[n++] = symbol_table;

	Node *n_name = nullptr;
	Node *found = nullptr;
	for (int i = 0; i < n; i++) {
		Node *tbl = tables[i];
		if (tbl == nullptr || assoc_empty(tbl))
			continue;
		// The key is made once, and only if some table has elements.
		if (n_name == nullptr)
			n_name = make_string(name, std::strlen(name));
		Node *r = in_array(tbl, n_name);
		/* a plain value in SYMTAB (made by the program) is no symbol */
		if (r != nullptr && r->type != Node_val) {
			found = r;
			break;
		}
	}
	if (n_name != nullptr)
		unref(n_name);
	return found;
}

// Allocates all records as one zeroed block and takes over the name pointers. A single record can
// therefore not be freed alone; destroy_symbol frees the names and then the block.
Node *make_params(char **pnames, int pcount)
{
	if (pcount <= 0 || pnames == nullptr)
		return nullptr;
	Node *parms = static_cast<Node *>(ezalloc(pcount * sizeof(Node), "make_params", "parms"));
	for (int i = 0; i < pcount; i++) {
		Node *p = &parms[i];
		p->type = Node_param_list;
		p->vname = pnames[i];
		p->param_index = i;
	}
	return parms;
}

Node *install_params(Node *func)
{
	if (func == nullptr)
		return nullptr;
	long pcount = func->param_cnt;
	Node *parms = func->params;
	if (pcount <= 0 || parms == nullptr)
		return func;
	for (long i = 0; i < pcount; i++)
		(void) install(parms[i].vname, &parms[i], Node_param_list);
	return func;
}

// Undoes install_params, one parameter at a time from the last to the first.
void remove_params(Node *func)
{
	if (func == nullptr)
		return;
	long pcount = func->param_cnt;
	Node *parms = func->params;
	if (pcount <= 0 || parms == nullptr)
		return;
	for (long i = pcount - 1; i >= 0; i--) {
		Node *p = &parms[i];
		Node *tmp = make_string(p->vname, std::strlen(p->vname));
		Node *r = in_array(param_table, tmp);
		if (r != nullptr) {
			// Each pass over a repeated name drops one entry from its list, and the last pass
			// removes the element. For f(a, a), i = 1 empties the list of parameter 0 and i = 0
			// takes it out of the table.
			if (r->duplicates != nullptr)
				r->duplicates = r->duplicates->duplicates;
			else
				(void) assoc_remove(param_table, tmp);
		}
		unref(tmp);
	}
	assoc_clear(param_table);
}

// Here r is the name as a string value, not a symbol record. The record is fetched before removal
// and handed back unfreed.
Node *remove_symbol(Node *r)
{
	Node *n = in_array(symbol_table, r);
	if (n == nullptr)
		return nullptr;
	(void) assoc_remove(symbol_table, r);
	return n;
}

// Takes the record out of its table first, so that no table points at it when its parts are freed.
void destroy_symbol(Node *r)
{
	Node *key = make_string(r->vname, std::strlen(r->vname));
	Node *tables[] = {
		(r->type == Node_func || r->type == Node_ext_func) ? func_table : symbol_table,
		global_table,
	};
	Node *table = nullptr;
	for (Node *t : tables) {
		// Compares the record and not just the name: another symbol that has taken over the name
		// stays installed.
		if (t != nullptr && in_array(t, key) == r) {
			table = t;
			break;
		}
	}
	if (table == nullptr) {
		unref(key);
		return;
	}
	(void) assoc_remove(table, key);
	unref(key);

	switch (r->type) {
	case Node_var:
		unref(r->value);
		break;
	case Node_var_array:
		assoc_clear(r);
		break;
	case Node_func:
		for (long i = 0; i < r->param_cnt; i++)
			std::free(r->params[i].vname);
		std::free(r->params);
		break;
	case Node_ext_func:
		bcfree(r->code);
		break;
	default:
		return;
	}
	std::free(r->vname);
	freenode(r);
}

// Inserts behind the list head, so the newest symbol comes first. The cell only points at the
// record.
void append_symbol(Node *r)
{
	Node *p = getnode();
	std::memset(p, 0, sizeof(Node));
	p->symbol = r;
	p->next_cell = symbol_list->next_cell;
	symbol_list->next_cell = p;
}

// Frees the cells and leaves the head as an empty list. With keep_globals the symbols themselves
// survive.
void release_symbols(Node *symlist, bool keep_globals)
{
	Node *next;
	for (Node *p = symlist->next_cell; p != nullptr; p = next) {
		next = p->next_cell;
		if (!keep_globals)
			destroy_symbol(p->symbol);
		freenode(p);
	}
	symlist->next_cell = nullptr;
}

static bool comp_symbol(const Node *a, const Node *b)
{
	return std::strcmp(a->vname, b->vname) < 0;
}

// Returns a block the caller frees; the records in it still belong to the table.
Node **get_symbols(int what, bool sort)
{
	Node *table;
	if (what == 1)
		table = func_table;
	else
		table = symbol_table;
	size_t count = assoc_length(table);
	/* sized by the table itself: the running counts need not cover
	 * records installed from outside */
	Node **list = static_cast<Node **>(emalloc((count + 1) * sizeof(Node *), "get_symbols", "table"));
	size_t n = 0;
	Node **pairs = assoc_list(table, "@unsorted", LIST_FOR_ASORTI);
	for (size_t i = 0; pairs != nullptr && i < count; i++) {
		// The list alternates names and records: element 3 has its name at 6 and its record at 7.
		// Only the name's reference is dropped.
		Node *r = pairs[2 * i + 1];
		unref(pairs[2 * i]);
		// Leaves out extension functions from the function list and values stored by the program
		// from the variable list.
		if (what == 1 ? r->type == Node_ext_func : r->type == Node_val)
			continue;
		list[n++] = r;
	}
	std::free(pairs);
	if (sort && n > 1)
		std::sort(list, list + n, comp_symbol);
	list[n] = nullptr;
	return list;
}

Node **variable_list()
{
	return get_symbols(2, true);
}

Node **function_list(bool sort)
{
	return get_symbols(1, sort);
}

int foreach_func(Node **table, int (*pfunc)(Node *, void *), void *data)
{
	int ret = 0;
	for (Node **p = table; *p != nullptr; p++) {
		ret = pfunc(*p, data);
		if (ret != 0)
			break;
	}
	return ret;
}

// Lets str_clear past its check that otherwise makes clearing these tables fatal.
bool clearing_symbol_tables;

void release_all_vars()
{
	clearing_symbol_tables = true;
	assoc_clear(symbol_table);
	assoc_clear(func_table);
	// Comes last because this table holds the records of SYMTAB and FUNCTAB, whose arrays the two
	// calls above still need.
	assoc_clear(global_table);
	clearing_symbol_tables = false;
}

// Rebuilds PROCINFO["identifiers"] as a map from each symbol's name to its kind, discarding what
// the element held before.
void load_symbols()
{
	if (PROCINFO_node == nullptr)
		return;

	Node *tmp = make_string("identifiers", 11);
	Node **aptr = assoc_lookup(PROCINFO_node, tmp);
	if (*aptr != nullptr) {
		if ((*aptr)->type == Node_var_array) {
			assoc_clear(*aptr);
			std::free((*aptr)->vname);
			freenode(*aptr);
		} else
			unref(*aptr);
	}
	Node *sym_array = make_array();
	sym_array->parent = PROCINFO_node;
	sym_array->vname = estrdup("identifiers", 11);
	*aptr = sym_array;
	unref(tmp);
	(void) make_aname(sym_array);

	Node *user = make_string("user", 4);
	Node *extension = make_string("extension", 9);
	Node *scalar = make_string("scalar", 6);
	Node *untyped = make_string("untyped", 7);
	Node *array = make_string("array", 5);

	Node *tables[] = { func_table, symbol_table, global_table };
	for (Node *t : tables) {
		size_t count = assoc_length(t);
		Node **list = assoc_list(t, "@unsorted", LIST_FOR_ASORTI);
		for (size_t i = 0; list != nullptr && i < count; i++) {
			Node *r = list[2 * i + 1];
			unref(list[2 * i]);
			Node *value;
			// The default case continues the element loop, so values the program stored in SYMTAB
			// get no entry.
			switch (r->type) {
			case Node_ext_func: value = extension; break;
			case Node_func: value = user; break;
			case Node_var: value = scalar; break;
			case Node_var_array: value = array; break;
			case Node_var_new: value = untyped; break;
			case Node_param_list: cant_happen();
			default: continue;
			}
			tmp = make_string(r->vname, std::strlen(r->vname));
			aptr = assoc_lookup(sym_array, tmp);
			// Releases the new slot's null string, or the kind an earlier table gave the same
			// name; the later table wins.
			unref(*aptr);
			*aptr = dupnode(value);
			unref(tmp);
		}
		std::free(list);
	}
	unref(user);
	unref(extension);
	unref(scalar);
	unref(untyped);
	unref(array);
}

// An empty name gives true, while a digit or underscore gives false: NR passes, A_1 does not.
bool is_all_upper(const char *name)
{
	for (; *name != '\0'; name++)
		if (!std::isupper(static_cast<unsigned char>(*name)))
			return false;
	return true;
}

} // namespace vesk
