// The current record and its fields, the field splitters, the
// field-separator settings and the split/patsplit built-ins.
//
// A record read from input is a view into its input buffer where the
// splitters have room to read past it there, else a copy in databuf;
// fields are views into the text of $0 and are split lazily, only as far
// as the highest field asked for.
#include "io/io.h"
#include "io/iore.h"
#include "values/values.h"
#include "regex/re.h"

#include <cerrno>
#include <cwchar>
#include <langinfo.h>
#include <sys/resource.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk {

/* ------------------------------------------------------------------ */
/* Record and field array                                              */

Node **fields_arr;
bool field0_valid = true;
long NF = -1;
long nf_high_water;		/* highest allocated field index */
long parse_high_water;		/* highest field split from the current record */
long fields_stale;		/* fields past parse_high_water up to this may hold an earlier record's */
bool resave_fs;
FieldSplitter parse_field;
int default_FS;
CompiledRegex *FS_regexp;
CompiledRegex *FPAT_regexp;

static long fields_capacity;	/* allocated entries of fields_arr (>= nf_high_water + 1) */
static char *parse_extent;	/* where the next field search starts */
static Node *save_FS;		/* FS value the current record is split with */
static char *databuf;
static size_t databuf_size;
char *record_room_lo, *record_room_hi;

static CompiledRegex *FS_re_yes_case, *FS_re_no_case;
static CompiledRegex *FPAT_re_yes_case, *FPAT_re_no_case;
static int *FIELDWIDTHS;
static long fw_count;		/* number of widths in FIELDWIDTHS */

/* space, tab, newline */
struct BlankTable {
	bool t[256];
	constexpr BlankTable() : t()
	{
		t[(unsigned char) ' '] = t[(unsigned char) '\t'] = t[(unsigned char) '\n'] = true;
	}
};
static constexpr BlankTable blank_table;
static constexpr const bool *blank_nl = blank_table.t;

static inline Node *new_null_field()
{
	Node *n = getnode();
	*n = *Null_field;
	return n;
}

/* Make slot i an empty field again, reusing the node when nothing else
   holds it and it owns no memory. */
static inline void clear_field(long i)
{
	Node *n = fields_arr[i];
	if (n->refcount == 1 && (n->flags & (MALLOC | WSTRCUR)) == 0) {
		/* a field node owns nothing: only its text and flags change */
		n->stptr = Null_field->stptr;
		n->stlength = 0;
		n->flags = Null_field->flags;
	} else {
		unref(n);
		fields_arr[i] = new_null_field();
	}
}

void init_fields()
{
	fields_arr = static_cast<Node **>(emalloc(sizeof(Node *), "init_fields", "fields_arr"));
	fields_capacity = 1;
	fields_arr[0] = dupnode(Nnull_string);
	parse_extent = fields_arr[0]->stptr;
	save_FS = dupnode(FS_node->value);
	Null_field = getnode();
	*Null_field = *Nnull_string;
	Null_field->refcount = 1;
	Null_field->stfmt = -1;
	Null_field->wstptr = nullptr;
	Null_field->wstlength = 0;
	Null_field->flags = FIELD | STRCUR | STRING;
	field0_valid = true;
}

/* The most memory this process could get: the machine's physical memory,
 * or less under an address-space or data limit. */
static size_t memory_limit()
{
	static size_t limit = 0;
	if (limit != 0)
		return limit;
	limit = SIZE_MAX;
	long pages = sysconf(_SC_PHYS_PAGES);
	long page_size = sysconf(_SC_PAGESIZE);
	if (pages > 0 && page_size > 0 && (size_t) pages <= SIZE_MAX / (size_t) page_size)
		limit = (size_t) pages * (size_t) page_size;
	const int resources[] = { RLIMIT_AS, RLIMIT_DATA };
	for (int res : resources) {
		struct rlimit rl;
		if (getrlimit(res, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < limit)
			limit = (size_t) rl.rlim_cur;
	}
	return limit;
}

void grow_fields_arr(long num)
{
	if (num >= fields_capacity) {
		/* checked first: num + 1 below must not overflow */
		if (num >= LONG_MAX / (long) sizeof(Node *)) {
			errno = ENOMEM;
			alloc_failed("grow_fields_arr", "fields_arr", LONG_MAX);
		}
		long cap = fields_capacity * 2;
		if (cap <= num)
			cap = num + 1;
		if (cap <= 0 || (size_t) cap > SIZE_MAX / sizeof(Node *))
			alloc_failed("grow_fields_arr", "fields_arr", SIZE_MAX);
		/* every new field also gets a node: refuse what cannot fit at all
		 * before any of it is touched, not when the system runs out (a
		 * small need is left to the allocator: no system calls to learn
		 * the limit in a short run) */
		size_t need = (size_t) (num - nf_high_water) * sizeof(Node) + (size_t) cap * sizeof(Node *);
		if (need > ((size_t) 16 << 20) && need > memory_limit()) {
			errno = ENOMEM;
			alloc_failed("grow_fields_arr", "fields_arr", need);
		}
		fields_arr = static_cast<Node **>(erealloc(fields_arr, cap * sizeof(Node *),
							   "grow_fields_arr", "fields_arr"));
		fields_capacity = cap;
	}
	for (long t = nf_high_water + 1; t <= num; t++)
		fields_arr[t] = new_null_field();
	nf_high_water = num;
}

/* ASCII_ONLY while the record being split is marked: a non-empty piece
   of ASCII text is ASCII */
static uint32_t piece_ascii;

static inline uint32_t piece_flags(size_t len)
{
	return FIELD | MAYBE_NUM | STRCUR | STRING | (len != 0 ? piece_ascii : 0);
}

/* Whether the regexp that splits records would search an ASCII record byte
   by byte */
static inline bool record_separator_reads_ascii()
{
	if (parse_field == re_parse_field)
		return re_reads_ascii_bytes(FS_regexp);
	if (parse_field == fpat_parse_field)
		return re_reads_ascii_bytes(FPAT_regexp);
	return false;
}

/* The splitter's how bits for $0 from its start (middle false: the
   record's first split) or from parse_extent on. Whether it is all ASCII
   is its mark, or, where the separator can use it, its bytes read once at
   the first split (the mark set then, for the fields too); later splits
   of the same record keep what the first found. piece_ascii follows the
   mark. */
static int record_split_ascii;

[[gnu::noinline]] static int unmarked_record_ascii(Node *f0)
{
	if (f0->stlength == 0 || !record_separator_reads_ascii() || !text_ascii(f0->stptr, f0->stlength))
		return SPLIT_WIDE_TEXT;
	if ((f0->flags & WSTRCUR) == 0)
		f0->flags |= ASCII_ONLY;
	return SPLIT_ASCII_TEXT;
}

static inline int record_how(Node *f0, bool middle)
{
	if (!middle)
		record_split_ascii = (f0->flags & ASCII_ONLY) != 0 ? SPLIT_ASCII_TEXT
				     : vesk_mb_cur_max > 1     ? unmarked_record_ascii(f0)
								: 0;
	piece_ascii = f0->flags & ASCII_ONLY;
	return record_split_ascii | (middle ? SPLIT_IN_MIDDLE : 0);
}

/* Slot num made an empty field of its own again, for a piece to be stored */
[[gnu::noinline]] static Node *renew_field(long num)
{
	clear_field(num);
	return fields_arr[num];
}

/* a field node that owns nothing and is held by the array alone: a piece
   can be stored in it as it is */
static inline bool plain_field(const Node *n)
{
	return n->refcount == 1 && (n->flags & (MALLOC | WSTRCUR)) == 0;
}

void set_field(long num, char *str, size_t len, Node *)
{
	if (num > nf_high_water)
		grow_fields_arr(num);
	Node *n = fields_arr[num];
	if (!plain_field(n))
		n = renew_field(num);
	n->stptr = str;
	n->stlength = len;
	n->flags = piece_flags(len);
}

/* The record's setter, inlined: fields_arr and its high-water mark are
   kept in locals, which the stores into the field nodes could alias. */
struct FieldSink {
	Node **arr;
	long high;
	uint32_t ascii;
};

static inline FieldSink field_sink()
{
	return FieldSink { fields_arr, nf_high_water, piece_ascii };
}

/* Store piece num: the record's setter inlined, any other through the pointer. */
template <bool record, bool nonempty = false>
static inline void store_piece(FieldSink &k, FieldSetter set, long num, char *str, size_t len, Node *n)
{
	if (record) {
		if (num > k.high) {
			grow_fields_arr(num);
			k.arr = fields_arr;
			k.high = nf_high_water;
		}
		Node *f = k.arr[num];
		if (!plain_field(f))
			f = renew_field(num);
		f->stptr = str;
		f->stlength = len;
		f->flags = FIELD | MAYBE_NUM | STRCUR | STRING | (nonempty || len != 0 ? k.ascii : 0);
	} else {
		(*set)(num, str, len, n);
	}
}

void invalidate_field0()
{
	field0_valid = false;
}

/* $0 keeps its node, now with its text; the fields are split anew */
static void renew_record()
{
	fields_arr[0] = force_string(fields_arr[0]);
	NF = -1;
	forget_fields();
	if (resave_fs) {
		resave_fs = false;
		unref(save_FS);
		save_FS = dupnode(FS_node->value);
	}
	field0_valid = true;
}

static void databuf_for(size_t cnt);

void reset_record()
{
	renew_record();
	Node *f0 = fields_arr[0];
	if ((f0->flags & STRING) != 0)
		return;
	/* A number's text is formatted anew when CONVFMT or OFMT asks for it,
	   which frees the old one: the fields are split at once from a copy
	   in databuf instead of being views of it. */
	databuf_for(f0->stlength);
	if (f0->stlength != 0)
		std::memcpy(databuf, f0->stptr, f0->stlength);
	record_room_lo = databuf;
	record_room_hi = databuf + databuf_size;
	parse_extent = databuf;
	piece_ascii = 0;
	/* the SPLIT_ bits are the research bits of the same meaning */
	record_split_ascii =
		research_text_bits(f0->stlength != 0 && record_separator_reads_ascii() && text_ascii(databuf, f0->stlength));
	parse_high_water = (*parse_field)(UNLIMITED, &parse_extent, f0->stlength, save_FS, nullptr, set_field,
					  nullptr, nullptr, record_split_ascii);
	NF = parse_high_water;
}

/* databuf larger than a record of cnt bytes: a splitter may put a sentinel
   after it, and the block splitters read whole blocks past its end */
static void databuf_for(size_t cnt)
{
	if (cnt + SPLIT_SLACK < databuf_size)
		return;
	if (cnt > SIZE_MAX / 2)
		alloc_failed("set_record", "databuf", SIZE_MAX);
	size_t size = databuf_size != 0 ? databuf_size : 512;
	while (size <= cnt + SPLIT_SLACK) {
		if (size > SIZE_MAX / 2)
			alloc_failed("set_record", "databuf", SIZE_MAX);
		size *= 2;
	}
	std::free(databuf);
	databuf = static_cast<char *>(ezalloc(size, "set_record", "databuf"));
	databuf_size = size;
}

/* The fields of the record read last, if any, are gone; what
   reset_record does when $0 is a string already and FS stays. */
static inline void clear_record_fields()
{
	NF = -1;
	forget_fields();
	field0_valid = true;
}

void set_record_general(char *buf, size_t cnt, bool ascii, char *room_end)
{
	Node *n = fields_arr[0];
	if (reusable_field0(n)) {
		/* nothing needs converting */
		clear_record_fields();
	} else {
		renew_record();
		n = fields_arr[0];
		if (n->refcount != 1 || (n->flags & (MALLOC | WSTRCUR)) != 0) {
			unref(n);
			n = getnode();
			fields_arr[0] = n;
		}
		*n = *Null_field;
	}
	if (!room_after(buf, cnt, room_end)) {
		/* no room for the splitters after it: a copy */
		databuf_for(cnt);
		if (cnt != 0)
			std::memcpy(databuf, buf, cnt);
		buf = databuf;
		room_end = databuf + databuf_size;
	}
	point_record(n, buf, cnt, ascii, room_end);
}

void set_record(const char *buf, size_t cnt, bool ascii)
{
	/* copied: the text is the caller's */
	databuf_for(cnt);
	if (cnt != 0)
		std::memmove(databuf, buf, cnt);
	set_record_view(databuf, cnt, ascii, databuf + databuf_size);
}

/* Field i, a view into text about to go, gets a copy of its own */
static void own_field_text(long i)
{
	Node *f = fields_arr[i];
	char *own = static_cast<char *>(emalloc(f->stlength + 1, "keep_record_text", "own"));
	if (f->stlength != 0)
		std::memcpy(own, f->stptr, f->stlength);
	own[f->stlength] = '\0';
	Node *n = getnode();
	*n = *f;
	n->stptr = own;
	n->refcount = 1;
	n->wstptr = nullptr;
	n->wstlength = 0;
	n->flags = (f->flags | MALLOC) & ~(FIELD | WSTRCUR);
	unref(f);
	fields_arr[i] = n;
}

void keep_record_text(const char *lo, const char *hi)
{
	uintptr_t l = (uintptr_t) lo, h = (uintptr_t) hi;
	if ((uintptr_t) record_room_lo >= l && (uintptr_t) record_room_lo < h)
		record_room_lo = record_room_hi = nullptr;
	if (fields_arr == nullptr)
		return;
	Node *z = fields_arr[0];
	uintptr_t old = (uintptr_t) z->stptr, old_end = old + z->stlength;
	bool moves = (z->flags & MALLOC) == 0 && old >= l && old < h;
	if (moves) {
		databuf_for(z->stlength);
		if (z->stlength != 0)
			std::memcpy(databuf, z->stptr, z->stlength);
	}
	/* every view into [lo, hi), empty or not: the fields of a $0 that moves
	   go along, any other (none is made so) gets a text of its own */
	for (long i = 1; i <= parse_high_water; i++) {
		Node *f = fields_arr[i];
		if ((f->flags & MALLOC) != 0)
			continue;
		uintptr_t p = (uintptr_t) f->stptr;
		if (moves && p >= old && p <= old_end)
			f->stptr = databuf + (p - old);
		else if (p >= l && p < h)
			own_field_text(i);
	}
	if (!moves)
		return;
	uintptr_t e = (uintptr_t) parse_extent;
	if (e >= old && e <= old_end)
		parse_extent = databuf + (e - old);
	z->stptr = databuf;
	record_room_lo = databuf;
	record_room_hi = databuf + databuf_size;
}

void rebuild_record()
{
	Node *ofsv = force_string(OFS_node->value);
	const char *ofs = ofsv->stptr;
	size_t ofslen = ofsv->stlength;
	size_t tlen = 0;

	for (long i = NF; i > 0; i--) {
		Node *r = force_string(fields_arr[i]);
		fields_arr[i] = r;
		tlen += r->stlength;
	}
	if (NF > 1)
		tlen += (size_t) (NF - 1) * ofslen;

	char *ops = static_cast<char *>(emalloc(tlen + 2, "rebuild_record", "ops"));
	char *cops = ops;
	for (long i = 1; i <= NF; i++) {
		Node *r = fields_arr[i];
		if ((r->flags & WSTRCUR) != 0)
			free_wstr(r);
		copy_short(cops, r->stptr, r->stlength);
		cops += r->stlength;
		if (i != NF) {
			if (ofslen == 1)
				*cops++ = *ofs;
			else if (ofslen != 0) {
				std::memcpy(cops, ofs, ofslen);
				cops += ofslen;
			}
		}
	}
	Node *tmp = make_str_node(ops, tlen, ADOPT_BUFFER);

	/* the fields become views of the new text */
	cops = ops;
	for (long i = 1; i <= NF; i++) {
		Node *r = fields_arr[i];
		if (r->stlength == 0) {
			/* an empty field keeps its node; a view moves to the new
			   text, as the one it points into may go below */
			if ((r->flags & (FIELD | MALLOC)) == FIELD && r != Null_field)
				r->stptr = cops;
			cops += ofslen;
			continue;
		}
		if ((r->flags & (FIELD | MALLOC | WSTRCUR)) == FIELD && r->refcount == 1) {
			/* a view held by nobody else moves to the new text */
			r->stptr = cops;
			r->flags &= ~STRING;
			r->wstptr = nullptr;
			r->wstlength = 0;
			cops += r->stlength + ofslen;
			continue;
		}
		Node *n = getnode();
		if ((r->flags & FIELD) != 0) {
			*n = *r;
			/* the wide form stays with r, which a stack may still share */
			n->flags &= ~(MALLOC | STRING | WSTRCUR);
			n->wstptr = nullptr;
			n->wstlength = 0;
			if (r->refcount > 1 && (r->flags & MALLOC) == 0) {
				/* held elsewhere: it gets a text of its own, as the
				   old $0 it points into may be released below */
				char *own = static_cast<char *>(emalloc(r->stlength + 1, "rebuild_record", "own"));
				std::memcpy(own, r->stptr, r->stlength);
				own[r->stlength] = '\0';
				r->stptr = own;
				r->flags = (r->flags | MALLOC) & ~FIELD;
			}
		} else {
			*n = *Null_field;
			n->stlength = r->stlength;
			if ((r->flags & (NUMCUR | NUMBER)) != 0) {
				n->flags |= r->flags & (MPFN | MPZN | NUMCUR | NUMBER);
				n->num = r->num;
			}
		}
		n->refcount = 1;
		n->stptr = cops;
		unref(r);
		fields_arr[i] = n;
		cops += n->stlength + ofslen;
	}

	unref(fields_arr[0]);
	fields_arr[0] = tmp;
	field0_valid = true;
}

/* split the rest of the record (from parse_extent) to its end */
static void split_rest()
{
	Node *f0 = fields_arr[0];
	bool middle = parse_high_water != 0;
	if (!middle)
		parse_extent = f0->stptr;
	char *end = f0->stptr + f0->stlength;
	int how = record_how(f0, middle);
	parse_high_water = (*parse_field)(UNLIMITED, &parse_extent, (size_t) (end - parse_extent),
					  save_FS, nullptr, set_field, nullptr, nullptr, how);
	NF = parse_high_water;
}

Node **get_field_split(long requested, HookFn *assign)
{
	if (requested == 0) {
		if (!field0_valid) {
			if (NF == -1)
				split_rest();
			rebuild_record();
		}
		if (assign != nullptr)
			*assign = reset_record;
		return &fields_arr[0];
	}

	if (assign != nullptr)
		*assign = invalidate_field0;

	if (requested <= parse_high_water)
		return &fields_arr[requested];

	if (NF == -1) {
		Node *f0 = fields_arr[0];
		bool middle = parse_high_water != 0;
		if (!middle)
			parse_extent = f0->stptr;
		char *end = f0->stptr + f0->stlength;
		int how = record_how(f0, middle);
		parse_high_water = (*parse_field)(requested, &parse_extent,
						  (size_t) (end - parse_extent), save_FS, nullptr,
						  set_field, nullptr, nullptr, how);
		if (parse_field == fw_parse_field) {
			/* the widths, not the text, give the count */
			if (requested == UNLIMITED || parse_high_water >= fw_count)
				NF = parse_high_water;
		} else if (parse_extent == end) {
			NF = parse_high_water;
		} else if (parse_field == fpat_parse_field) {
			if (parse_extent > end || requested == UNLIMITED)
				NF = parse_high_water;
			else if (parse_extent == f0->stptr)
				NF = 0;
		}
		if (requested == UNLIMITED)
			requested = parse_high_water;
	}

	if (requested > parse_high_water) {
		if (assign == nullptr)
			return &Null_field;
		if (requested > nf_high_water)
			grow_fields_arr(requested);
		/* the fields between are empty, whatever an earlier record left there */
		for (long i = parse_high_water + 1; i <= requested && i <= fields_stale; i++)
			clear_field(i);
		NF = requested;
		parse_high_water = requested;
	}
	return &fields_arr[requested];
}

void set_NF()
{
	/* the record must be split before its count changes, or fields are lost */
	if (NF == -1)
		(void) get_field(UNLIMITED, nullptr);

	double d = double_to_int(force_number(NF_node->value)->num);
	if (d < 0 || d != d)
		fatal(_("NF set to negative value"));
	long nf = double_to_long(d);
	NF = nf;

	if (NF > nf_high_water)
		grow_fields_arr(NF);
	if (parse_high_water < NF) {
		for (long i = parse_high_water + 1; i <= NF; i++)
			clear_field(i);
		parse_high_water = NF;
	} else if (parse_high_water > 0) {
		for (long i = NF + 1; i <= parse_high_water; i++)
			clear_field(i);
		parse_high_water = NF;
	}
	field0_valid = false;
}

/* ------------------------------------------------------------------ */
/* Field splitters                                                     */

/* The subscript of the last element set, kept for the next one while no
 * array holds it and it is still a plain number */
static Node *element_sub;

static Node *element_subscript(long num)
{
	Node *sub = element_sub;
	if (sub != nullptr && make_number == r_make_number && sub->refcount == 1
	    && (sub->flags & ~NUMINT) == (MALLOC | NUMCUR | NUMBER)) {
		sub->num = (double) num;
		sub->flags = MALLOC | NUMCUR | NUMBER;
		return sub;
	}
	if (sub != nullptr)
		unref(sub);
	return element_sub = make_number((double) num);
}

/* The mark of a piece of a text whose mark is MARK (ASCII_ONLY or 0): a
 * non-empty piece of ASCII text is ASCII */
template <uint32_t MARK> static inline uint32_t piece_mark(size_t len)
{
	return MARK != 0 && len != 0 ? MARK : 0;
}

template <uint32_t MARK> static void set_marked_element(long num, char *s, size_t len, Node *n)
{
	Node *it = make_string(s, len);
	it->flags |= MAYBE_NUM | piece_mark<MARK>(len);
	Node *sub = element_subscript(num);
	Node **lhs = assoc_lookup(n, sub);
	unref(*lhs);
	*lhs = it;
	if (n->array_func->op_store != nullptr)
		(void) n->array_func->op_store(n, sub);
}

void set_element(long num, char *s, size_t len, Node *n)
{
	set_marked_element<0>(num, s, len, n);
}

/* split's setter for an array that already holds keys 1..reused_count
 * and nothing else: those slots get the new pieces in place, and keys
 * beyond them values that an earlier split dropped, while there are any */
static long reused_count;
static Node ***reused_slots;
constexpr int MAX_SPARES = 16;
static Node *spare_values[MAX_SPARES];
static int spare_count;

static void keep_spare(Node *v)
{
	if (spare_count < MAX_SPARES && v->refcount == 1 && (v->flags & MALLOC) != 0 && v->stlength <= 256)
		spare_values[spare_count++] = v;
	else
		DEREF(v);	/* a dense slot's value, never null */
}

#if defined(__GLIBC__) && !defined(VESK_NO_FREELIST)
constexpr size_t LEAST_ROOM = 24;	/* the allocator gives no block smaller */
#else
constexpr size_t LEAST_ROOM = 0;
#endif

/* refill_str_node of a piece, then marked as input: a plain string that an
 * earlier piece left, whose buffer the new text fits, is written over here */
static const char *pieces_end;	/* the end of the text split into reused values */

template <uint32_t MARK> static inline __attribute__((always_inline)) void refill_piece(Node *v, const char *s, size_t len)
{
	/* a marked text's piece written here is not empty: the test of a
	   short one leaves the empty one out */
	bool short_piece = MARK == 0 ? len + 2 <= LEAST_ROOM : LEAST_ROOM > 2 && len - 1 < LEAST_ROOM - 2;
	if ((v->flags & ~(MAYBE_NUM | ASCII_ONLY)) == (MALLOC | STRING | STRCUR)
	    && (short_piece || (len <= v->stlength && v->stlength - len <= 64 && (MARK == 0 || len != 0)))) {
		if (len <= 16 && pieces_end - s >= 16 && (LEAST_ROOM >= 16 || v->stlength + 2 >= 16)) {
			/* the text goes on after a short piece, and the buffer
			 * holds sixteen bytes: one block, no test of the length */
			char block[16];
			std::memcpy(block, s, 16);
			std::memcpy(v->stptr, block, 16);
		} else
			copy_short(v->stptr, s, len);
		v->stptr[len] = '\0';
		v->stlength = len;
		v->flags = MALLOC | STRING | STRCUR | MAYBE_NUM | MARK;
		return;
	}
	refill_str_node(v, s, len);
	v->flags |= MAYBE_NUM | piece_mark<MARK>(len);
}

/* a new piece's value marked as input, and ASCII when MARK is and it is
   not empty */
template <uint32_t MARK> static inline __attribute__((always_inline)) Node *new_piece(const char *s, size_t len)
{
	Node *it = make_string(s, len);
	if (MARK != 0 && len != 0)
		it->flags |= MAYBE_NUM | MARK;
	else
		it->flags |= MAYBE_NUM;
	return it;
}

template <uint32_t MARK>
static inline __attribute__((always_inline)) void set_reused_element(long num, char *s, size_t len, Node *n)
{
	if (num > reused_count) {
		Node *it;
		if (spare_count > 0) {
			it = spare_values[--spare_count];
			refill_piece<MARK>(it, s, len);
		} else
			it = new_piece<MARK>(s, len);
		if (!cint_dense_append(n, num, it)) {
			unref(it);
			set_marked_element<MARK>(num, s, len, n);
		}
		return;
	}
	Node **lhs = reused_slots[num - 1];
	Node *v = *lhs;
	if (v->refcount == 1 && (v->flags & MALLOC) != 0) {
		refill_piece<MARK>(v, s, len);
		return;
	}
	Node *it = new_piece<MARK>(s, len);
	unref(v);
	*lhs = it;
}

static inline void record_sep(Node *sep_arr, long num, char *s, size_t len)
{
	if (sep_arr != nullptr)
		set_element(num, s, len, sep_arr);
}

static inline long first_field_number(long up_to)
{
	return up_to == LONG_MAX ? 0 : parse_high_water;
}

/* bytes of the character at s (one in single-byte locales) */
static inline size_t char_len(const char *s, size_t left, mbstate_t *mbs)
{
	if (vesk_mb_cur_max <= 1 || left <= 1)
		return 1;
	if ((unsigned char) *s < 0x80 && utf8_locale())
		return 1;
	size_t n = std::mbrlen(s, left, mbs);
	if (n == 0 || n == (size_t) -1 || n == (size_t) -2) {
		std::memset(mbs, 0, sizeof(*mbs));
		return 1;
	}
	return n;
}

void incr_scan(char **scanp, size_t len, mbstate_t *mbs)
{
	*scanp += char_len(*scanp, len, mbs);
}

bool utf8_locale()
{
	static int utf8 = -1;
	if (utf8 < 0)
		utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? 1 : 0;
	return utf8 == 1;
}

/* the research flags a regexp splitter's searches take from its how bits */
static_assert((int) SPLIT_IN_MIDDLE == (int) RESEARCH_NOT_AT_LINE_START && (int) SPLIT_ASCII_TEXT == (int) RESEARCH_ASCII_TEXT
	      && (int) SPLIT_WIDE_TEXT == (int) RESEARCH_WIDE_TEXT);
static inline int search_flags(int how)
{
	return how & (SPLIT_IN_MIDDLE | SPLIT_ASCII_TEXT | SPLIT_WIDE_TEXT);
}

static void check_search_length(size_t len)
{
	if (len > (size_t) INT_MAX)
		fatal(_("text of %zu bytes is too long for regular-expression matching"), len);
}

long re_parse_field(long up_to, char **buf, size_t len, Node *, CompiledRegex *rp,
		    FieldSetter set, Node *n, Node *sep_arr, int how)
{
	long nf = first_field_number(up_to);
	if (len == 0)
		return nf;
	check_search_length(len);

	char *scan = *buf;
	char *end = scan + len;
	int flags = RESEARCH_WANT_POSITION | RESEARCH_WHOLE_MATCH | search_flags(how);
	/* paragraph mode's blanks-and-newlines FS; an explicit split separator is not it */
	bool para_default = RS_is_null && default_FS && rp == nullptr;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));

	if (para_default) {
		char *s0 = scan;
		while (scan < end && blank_nl[(unsigned char) *scan])
			scan++;
		if (scan > s0)
			record_sep(sep_arr, nf, s0, (size_t) (scan - s0));
	}
	if (rp == nullptr)
		rp = FS_regexp;
	char *field = scan;
	while (scan < end && nf < up_to
	       && research(rp, scan, 0, (size_t) (end - scan), flags) >= 0) {
		flags |= RESEARCH_NOT_AT_LINE_START;
		long s = re_match_start(rp), e = re_match_end(rp);
		if (e == s) {
			/* an empty match does not separate */
			scan += char_len(scan, (size_t) (end - scan), &mbs);
			if (scan >= end) {
				scan = end;
				(*set)(++nf, field, (size_t) (scan - field), n);
				up_to = nf;
				break;
			}
			continue;
		}
		(*set)(++nf, field, (size_t) (scan + s - field), n);
		record_sep(sep_arr, nf, scan + s, (size_t) (e - s));
		scan += e;
		field = scan;
		if (scan == end) {
			/* a separator at the end leaves an empty last field, except
			   for the blanks of paragraph mode's default FS */
			if (!para_default)
				(*set)(++nf, field, 0, n);
		}
	}
	if (nf != up_to && scan < end) {
		(*set)(++nf, field, (size_t) (end - field), n);
		scan = end;
	}
	*buf = scan;
	return nf;
}

#ifdef __SSE2__
/* Bit i tells that base[i] is a blank; the bytes from end on count as
   blanks. Reads 64 bytes from base, which lies before end + 1. */
template <bool posix_blanks>
static inline uint64_t blank_bits(const char *base, const char *end)
{
	const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), nl = _mm_set1_epi8('\n');
	uint64_t bits = 0;
	for (int k = 0; k < 4; k++) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + 16 * k));
		__m128i eq = _mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, tab));
		if (!posix_blanks)
			eq = _mm_or_si128(eq, _mm_cmpeq_epi8(v, nl));
		bits |= (uint64_t) (uint32_t) _mm_movemask_epi8(eq) << (16 * k);
	}
	size_t left = (size_t) (end - base);
	if (left < 64)
		bits |= ~UINT64_C(0) << left;
	return bits;
}

/* The record's blank splitting, 64 bytes a step: fields run between the
   blanks of a bit mask. Fields nf + 1 up to up_to; returns where the scan
   stopped, as the byte loop does. SPLIT_SLACK bytes after end are readable. */
template <bool posix_blanks>
static inline char *blank_split_blocks(FieldSink &sink, long up_to, long *nfp, char *scan, char *end)
{
	long nf = *nfp;
	char *base = scan;
	uint64_t m = blank_bits<posix_blanks>(base, end);
	unsigned pos = 0;
	for (;;) {
		uint64_t x = ~m & (~UINT64_C(0) << pos);	/* pos < 64 */
		while (x == 0) {
			base += 64;
			if (base >= end) {
				*nfp = nf;
				return end;
			}
			m = blank_bits<posix_blanks>(base, end);
			x = ~m;
		}
		unsigned s = (unsigned) __builtin_ctzll(x);
		char *field = base + s;
		uint64_t y = m & (~UINT64_C(0) << s);
		while (y == 0) {
			base += 64;
			m = blank_bits<posix_blanks>(base, end);
			y = m;
		}
		unsigned e = (unsigned) __builtin_ctzll(y);
		char *fend = base + e;
		store_piece<true, true>(sink, nullptr, ++nf, field, (size_t) (fend - field), nullptr);
		if (fend >= end) {
			*nfp = nf;
			return end;
		}
		if (nf >= up_to) {
			*nfp = nf;
			return fend;
		}
		pos = e;
	}
}
#endif

template <bool posix_blanks, bool record>
static inline long blank_split(long up_to, char **buf, size_t len, Node *fs, FieldSetter set,
			       Node *n, Node *sep_arr)
{
	long nf = first_field_number(up_to);
	if (len == 0)
		return nf;

	char *scan = *buf;
	char *end = scan + len;
	if (fs->stlength == 0) {
		/* traditional mode's empty FS: the whole text is one field */
		(*set)(++nf, scan, len, n);
		*buf = end;
		return nf;
	}

	char sav = *end;
	*end = ' ';	/* sentinel: ends every field scan */
	FieldSink sink = field_sink();
#ifdef __SSE2__
	if (record && nf < up_to && scan >= record_room_lo && end + SPLIT_SLACK <= record_room_hi) {
		scan = blank_split_blocks<posix_blanks>(sink, up_to, &nf, scan, end);
		*end = sav;
		*buf = scan;
		return nf;
	}
#endif
	while (nf < up_to) {
		char *sep0 = scan;
		if (posix_blanks) {
			while (scan < end && (*scan == ' ' || *scan == '\t'))
				scan++;
		} else {
			while (scan < end && blank_nl[(unsigned char) *scan])
				scan++;
			/* every separator is kept, so the pieces and separators
			   rebuild the text */
			if (sep_arr != nullptr && scan > sep0)
				set_element(nf, sep0, (size_t) (scan - sep0), sep_arr);
		}
		if (scan == end)
			break;
		char *field = scan;
		if (posix_blanks) {
			while (*scan != ' ' && *scan != '\t')
				scan++;
		} else {
			while (!blank_nl[(unsigned char) *scan])
				scan++;
		}
		store_piece<record, true>(sink, set, ++nf, field, (size_t) (scan - field), n);
		if (scan == end)
			break;
	}
	*end = sav;
	*buf = scan;
	return nf;
}

long def_parse_field(long up_to, char **buf, size_t len, Node *fs, CompiledRegex *,
		     FieldSetter set, Node *n, Node *sep_arr, int)
{
	if (set == set_field)
		return blank_split<false, true>(up_to, buf, len, fs, set, n, sep_arr);
	return blank_split<false, false>(up_to, buf, len, fs, set, n, sep_arr);
}

long posix_def_parse_field(long up_to, char **buf, size_t len, Node *fs, CompiledRegex *,
			   FieldSetter set, Node *n, Node *, int)
{
	if (set == set_field)
		return blank_split<true, true>(up_to, buf, len, fs, set, n, nullptr);
	return blank_split<true, false>(up_to, buf, len, fs, set, n, nullptr);
}

long null_parse_field(long up_to, char **buf, size_t len, Node *, CompiledRegex *,
		      FieldSetter set, Node *n, Node *sep_arr, int)
{
	long nf = first_field_number(up_to);
	if (len == 0)
		return nf;
	char *scan = *buf;
	char *end = scan + len;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	for (; nf < up_to && scan < end;) {
		size_t clen = char_len(scan, (size_t) (end - scan), &mbs);
		if (clen > (size_t) (end - scan))
			clen = (size_t) (end - scan);
		if (sep_arr != nullptr && nf > 0)
			set_element(nf, scan, 0, sep_arr);
		(*set)(++nf, scan, clen, n);
		scan += clen;
	}
	*buf = scan;
	return nf;
}

#ifdef __SSE2__
/* Bit i tells that base[i] is c; the bytes from end on count as c too. */
static inline uint64_t char_bits(const char *base, const char *end, char c)
{
	const __m128i cv = _mm_set1_epi8(c);
	uint64_t bits = 0;
	for (int k = 0; k < 4; k++) {
		__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + 16 * k));
		bits |= (uint64_t) (uint32_t) _mm_movemask_epi8(_mm_cmpeq_epi8(v, cv)) << (16 * k);
	}
	size_t left = (size_t) (end - base);
	if (left < 64)
		bits |= ~UINT64_C(0) << left;
	return bits;
}

/* The record's one-byte separator splitting, 64 bytes a step; fields
   nf + 1 up to up_to, with the byte loop's stopping place. */
static inline char *sc_split_blocks(FieldSink &sink, long up_to, long *nfp, char *scan, char *end, char fschar)
{
	long nf = *nfp;
	char *base = scan;
	uint64_t m = char_bits(base, end, fschar);
	for (;;) {
		char *field = scan;
		if (scan - base >= 64) {
			base += 64;
			m = char_bits(base, end, fschar);
		}
		uint64_t y = m & (~UINT64_C(0) << (scan - base));
		while (y == 0) {
			base += 64;
			m = char_bits(base, end, fschar);
			y = m;
		}
		char *sep = base + __builtin_ctzll(y);
		if (sep > end)
			sep = end;
		store_piece<true>(sink, nullptr, ++nf, field, (size_t) (sep - field), nullptr);
		if (sep == end) {
			scan = end;
			break;
		}
		scan = sep + 1;
		if (scan == end) {
			store_piece<true>(sink, nullptr, ++nf, scan, 0, nullptr);
			break;
		}
		if (nf >= up_to)
			break;
	}
	*nfp = nf;
	return scan;
}
#endif

template <bool record>
static inline long sc_split(long up_to, char **buf, size_t len, Node *fs, FieldSetter set, Node *n,
			    Node *sep_arr)
{
	long nf = first_field_number(up_to);
	if (len == 0)
		return nf;

	char fschar;
	if (RS_is_null && fs->stlength == 0)
		fschar = '\n';
	else
		fschar = fs->stptr[0];

	char *scan = *buf;
	char *end = scan + len;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));
	/* in UTF-8 an ASCII byte is never part of a longer character */
	bool bytewise = vesk_mb_cur_max <= 1 || ((unsigned char) fschar < 0x80 && utf8_locale());
	FieldSink sink = field_sink();
#ifdef __SSE2__
	if (record && bytewise && nf < up_to && sep_arr == nullptr && scan >= record_room_lo
	    && end + SPLIT_SLACK <= record_room_hi) {
		*buf = sc_split_blocks(sink, up_to, &nf, scan, end, fschar);
		return nf;
	}
#endif

	while (nf < up_to) {
		char *field = scan;
		if (bytewise) {
			char *p = static_cast<char *>(std::memchr(scan, fschar, (size_t) (end - scan)));
			scan = p != nullptr ? p : end;
		} else {
			while (scan < end && *scan != fschar)
				scan += char_len(scan, (size_t) (end - scan), &mbs);
			if (scan > end)
				scan = end;
		}
		store_piece<record>(sink, set, ++nf, field, (size_t) (scan - field), n);
		if (scan == end)
			break;
		record_sep(sep_arr, nf, scan, 1);
		scan++;
		if (scan == end) {
			store_piece<record>(sink, set, ++nf, scan, 0, n);
			break;
		}
	}
	*buf = scan;
	return nf;
}

long sc_parse_field(long up_to, char **buf, size_t len, Node *fs, CompiledRegex *,
		    FieldSetter set, Node *n, Node *sep_arr, int)
{
	if (set == set_field)
		return sc_split<true>(up_to, buf, len, fs, set, n, sep_arr);
	return sc_split<false>(up_to, buf, len, fs, set, n, sep_arr);
}

long fw_parse_field(long up_to, char **buf, size_t len, Node *, CompiledRegex *,
		    FieldSetter set, Node *n, Node *, int)
{
	long nf = first_field_number(up_to);
	if (FIELDWIDTHS == nullptr)
		return nf;
	char *scan = *buf;
	char *end = scan + len;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));

	while (nf < up_to) {
		if (nf + 1 > fw_count)
			break;
		int width = FIELDWIDTHS[nf + 1];
		if (width == -1)
			break;
		if (vesk_mb_cur_max <= 1) {
			size_t w = (size_t) width;
			if (w > (size_t) (end - scan))
				w = (size_t) (end - scan);
			(*set)(++nf, scan, w, n);
			scan += w;
		} else {
			char *field = scan;
			for (int c = 0; c < width && scan < end; c++)
				scan += char_len(scan, (size_t) (end - scan), &mbs);
			if (scan > end)
				scan = end;
			(*set)(++nf, field, (size_t) (scan - field), n);
		}
	}
	if (nf >= fw_count)
		scan = end;	/* text beyond the last width belongs to no field */
	*buf = scan;
	return nf;
}

long fpat_parse_field(long up_to, char **buf, size_t len, Node *, CompiledRegex *rp,
		      FieldSetter set, Node *n, Node *sep_arr, int how)
{
	long nf = first_field_number(up_to);
	if (len == 0)
		return nf;
	check_search_length(len);
	if (rp == nullptr)
		rp = FPAT_regexp;

	char *scan = *buf;
	char *end = scan + len;
	int flags = RESEARCH_WANT_POSITION | RESEARCH_WHOLE_MATCH | search_flags(how);
	bool non_empty = (how & SPLIT_IN_MIDDLE) != 0 && re_last_nonempty(rp);
	bool eosflag = false, need_sep = true;
	mbstate_t mbs;
	std::memset(&mbs, 0, sizeof(mbs));

	for (;;) {
		char *start = scan;
		if (scan > end || nf >= up_to)
			break;
		if (research(rp, scan, 0, (size_t) (end - scan), flags) < 0)
			break;
		/* later searches start inside the record, where ^ does not match */
		flags |= RESEARCH_NOT_AT_LINE_START;
		long s = re_match_start(rp), e = re_match_end(rp);
		if (e > s) {
			non_empty = true;
			if (need_sep)
				record_sep(sep_arr, nf, start, (size_t) s);
			(*set)(++nf, scan + s, (size_t) (e - s), n);
			scan += e;
			if (scan == end)
				break;
			need_sep = true;
		} else if (non_empty) {
			/* an empty match right after a non-empty one */
			non_empty = false;
			size_t step = scan < end ? char_len(scan, (size_t) (end - scan), &mbs) : 1;
			record_sep(sep_arr, nf, start, step);
			need_sep = false;
			scan += step;
		} else {
			if (need_sep)
				record_sep(sep_arr, nf, start, (size_t) s);
			need_sep = true;
			(*set)(++nf, scan + s, 0, n);
			if (!eosflag) {
				mbstate_t one;
				std::memset(&one, 0, sizeof(one));
				record_sep(sep_arr, nf, start, start < end ? char_len(start, (size_t) (end - start), &one) : 1);
				need_sep = false;
			}
			if (s > 0)
				scan += s;
			else
				scan += scan < end ? char_len(scan, (size_t) (end - scan), &mbs) : 1;
			non_empty = false;
		}
		if (scan >= end) {
			if (eosflag)
				break;
			eosflag = true;
		}
	}
	if (scan < end)
		record_sep(sep_arr, nf, scan, (size_t) (end - scan));
	*buf = scan;
	if (rp != nullptr)
		re_set_last_nonempty(rp, non_empty);
	return nf;
}

/* ------------------------------------------------------------------ */
/* Field-separator settings                                            */

bool is_blank(int c)
{
	return c == ' ' || c == '\t';
}

int current_field_sep()
{
	if (parse_field == fw_parse_field)
		return FIELD_SEP_FIELDWIDTHS;
	if (parse_field == fpat_parse_field)
		return FIELD_SEP_FPAT;
	return FIELD_SEP_FS;
}

void update_PROCINFO_str(const char *subscript, const char *str)
{
	if (PROCINFO_node == nullptr)
		return;
	Node *tmp = make_string(subscript, std::strlen(subscript));
	Node **aptr = assoc_lookup(PROCINFO_node, tmp);
	unref(tmp);
	unref(*aptr);
	*aptr = make_string(str, std::strlen(str));
}

void update_PROCINFO_num(const char *subscript, double val)
{
	if (PROCINFO_node == nullptr)
		return;
	Node *tmp = make_string(subscript, std::strlen(subscript));
	Node **aptr = assoc_lookup(PROCINFO_node, tmp);
	unref(tmp);
	unref(*aptr);
	*aptr = make_number(val);
}

static bool same_text(const Node *a, const Node *b)
{
	return a->stlength == b->stlength && std::memcmp(a->stptr, b->stptr, a->stlength) == 0;
}

/* A separator's two matchers: case kept and case folded. */
static void compile_both_cases(CompiledRegex *&yes, CompiledRegex *&no, const char *text, size_t len)
{
	yes = make_regexp(text, len, false, true, true);
	no = make_regexp(text, len, true, true, true);
}

static void free_both_cases(CompiledRegex *&yes, CompiledRegex *&no, CompiledRegex *&current)
{
	refree(yes);
	refree(no);
	yes = no = current = nullptr;
}

/* FIELDWIDTHS and FPAT: linted once as extensions, and nothing under
 * --traditional (false). The current record is split in full first, by
 * the old rule. */
static bool extension_split_starts(bool &warned, const char *lint_text)
{
	if (do_lint() && !warned) {
		warned = true;
		lintwarn("%s", lint_text);
	}
	if (do_traditional())
		return false;
	if (fields_arr != nullptr)
		(void) get_field(UNLIMITED, nullptr);
	return true;
}

void set_FS()
{
	static Node *save_fs, *save_rs;
	static bool null_fs_warned;

	if (FS_node == nullptr || RS_node == nullptr)
		return;		/* start-up: the other one is installed later */
	if (fields_arr != nullptr)
		(void) get_field(UNLIMITED, nullptr);

	Node *fs = force_string(FS_node->value);
	Node *rs = force_string(RS_node->value);
	bool changed;
	if (save_fs != nullptr && save_rs != nullptr && same_text(fs, save_fs) && same_text(rs, save_rs)) {
		if (FS_regexp != nullptr)
			FS_regexp = (IGNORECASE && fs->stlength > 1) ? FS_re_no_case : FS_re_yes_case;
		if (current_field_sep() == FIELD_SEP_FS)
			return;
		changed = false;
	} else {
		unref(save_fs);
		save_fs = dupnode(fs);
		unref(save_rs);
		save_rs = dupnode(rs);
		resave_fs = true;
		free_both_cases(FS_re_yes_case, FS_re_no_case, FS_regexp);
		changed = true;
	}

	default_FS = false;
	char buf[10];
	buf[0] = '\0';
	const char *fstext = fs->stptr;
	size_t fslen = fs->stlength;

	if (!do_traditional() && fslen == 0) {
		parse_field = null_parse_field;
		if (do_lint() && !null_fs_warned) {
			null_fs_warned = true;
			lintwarn(_("null string for `FS' is a vesk extension"));
		}
	} else if (fslen > 1) {
		if (do_lint_old())
			warning(_("old awk does not support regexps as value of `FS'"));
		parse_field = re_parse_field;
	} else if (RS_is_null) {
		parse_field = sc_parse_field;
		if (fslen == 1) {
			char c = fstext[0];
			if (c == ' ') {
				default_FS = true;
				std::strcpy(buf, "[ \t\n]+");
			} else if (c == '\\') {
				std::strcpy(buf, "[\\\\\n]");
			} else if (c == '^') {
				/* a caret first would negate the bracket */
				std::strcpy(buf, "[\n^]");
			} else if (c != '\n') {
				buf[0] = '[';
				buf[1] = c;
				buf[2] = '\n';
				buf[3] = ']';
				buf[4] = '\0';
			}
		}
	} else {
		parse_field = do_posix() ? posix_def_parse_field : def_parse_field;
		if (fslen == 1) {
			char c = fstext[0];
			if (c == ' ')
				default_FS = true;
			else if (c == '\\')
				std::strcpy(buf, "[\\\\]");
			else
				parse_field = sc_parse_field;
		}
	}

	if (buf[0] != '\0')
		parse_field = re_parse_field;
	if (parse_field == re_parse_field) {
		if (changed) {
			const char *text = buf[0] != '\0' ? buf : fstext;
			size_t tlen = buf[0] != '\0' ? std::strlen(buf) : fslen;
			compile_both_cases(FS_re_yes_case, FS_re_no_case, text, tlen);
		}
		FS_regexp = IGNORECASE ? FS_re_no_case : FS_re_yes_case;
		/* one-character separators never fold case */
		if (fslen == 1)
			FS_regexp = FS_re_yes_case;
	} else {
		FS_regexp = nullptr;
	}

	update_PROCINFO_str("FS", "FS");
}

void set_FIELDWIDTHS()
{
	static bool warned;
	static long fw_alloc;

	if (!extension_split_starts(warned, _("`FIELDWIDTHS' is a vesk extension")))
		return;
	parse_field = fw_parse_field;

	Node *tmp = force_string(FIELDWIDTHS_node->value);
	const char *scan = tmp->stptr;
	if (FIELDWIDTHS == nullptr) {
		fw_alloc = 4;
		FIELDWIDTHS = static_cast<int *>(emalloc(fw_alloc * sizeof(int), "set_FIELDWIDTHS", "FIELDWIDTHS"));
	}
	FIELDWIDTHS[0] = 0;
	bool fatal_error = false;
	long i;
	for (i = 1;; i++) {
		if (i + 2 >= fw_alloc) {
			fw_alloc *= 2;
			FIELDWIDTHS = static_cast<int *>(erealloc(FIELDWIDTHS, fw_alloc * sizeof(int),
								  "set_FIELDWIDTHS", "FIELDWIDTHS"));
		}
		FIELDWIDTHS[i] = -1;
		while (is_blank((unsigned char) *scan))
			scan++;
		if (*scan == '\0')
			break;
		if (*scan == '-') {
			fatal_error = true;
			break;
		}
		errno = 0;
		char *end;
		unsigned long tmpl = std::strtoul(scan, &end, 10);
		if (errno != 0 || end == scan || !(*end == '\0' || is_blank((unsigned char) *end))
		    || tmpl < 1 || tmpl > (unsigned long) INT_MAX) {
			fatal_error = true;
			break;
		}
		FIELDWIDTHS[i] = (int) tmpl;
		scan = end;
		while (is_blank((unsigned char) *scan))
			scan++;
		if (*scan == '\0') {
			i++;
			break;
		}
	}
	FIELDWIDTHS[i] = -1;
	FIELDWIDTHS[i + 1] = -1;
	fw_count = i - 1;

	update_PROCINFO_str("FS", "FIELDWIDTHS");
	if (fatal_error)
		fatal(_("invalid FIELDWIDTHS value, near `%s'"), scan);
}

void set_FPAT()
{
	static bool warned;
	static Node *save_fpat;

	if (!extension_split_starts(warned, _("`FPAT' is a vesk extension")))
		return;

	Node *fpat = force_string(FPAT_node->value);
	bool changed;
	if (save_fpat != nullptr && same_text(fpat, save_fpat)) {
		if (FPAT_regexp != nullptr)
			FPAT_regexp = IGNORECASE ? FPAT_re_no_case : FPAT_re_yes_case;
		if (current_field_sep() == FIELD_SEP_FPAT)
			return;
		changed = false;
	} else {
		unref(save_fpat);
		save_fpat = dupnode(fpat);
		free_both_cases(FPAT_re_yes_case, FPAT_re_no_case, FPAT_regexp);
		changed = true;
	}

	parse_field = fpat_parse_field;
	if (changed) {
		compile_both_cases(FPAT_re_yes_case, FPAT_re_no_case, fpat->stptr, fpat->stlength);
		FPAT_regexp = IGNORECASE ? FPAT_re_no_case : FPAT_re_yes_case;
	}

	update_PROCINFO_str("FS", "FPAT");
}

/* ------------------------------------------------------------------ */
/* split and patsplit                                                  */

/* mesg is translated only when it is needed: a catalog look-up on every
 * call costs a lock in most locales */
static Node *pop_array_arg(const char *mesg)
{
	Node *t = POP();
	Node *a = t->type == Node_var_array ? t : force_array(t, false);
	if (a == nullptr || a->type != Node_var_array)
		fatal("%s", _(mesg));
	return a;
}

static void check_array_pair(Node *arr, Node *sep_arr, const char *same, const char *sub2,
			     const char *sub4)
{
	if (sep_arr == arr)
		fatal("%s", same);
	for (Node *p = sep_arr->parent; p != nullptr; p = p->parent)
		if (p == arr)
			fatal("%s", sub2);
	for (Node *p = arr->parent; p != nullptr; p = p->parent)
		if (p == sep_arr)
			fatal("%s", sub4);
}

/* re_parse_field's pieces when the separator's places are all known at
 * once; -1 when they are not */
static inline __attribute__((always_inline)) long split_at_matches(char *s, size_t len, CompiledRegex *rp,
								 FieldSetter set, Node *arr, Node *sep_arr)
{
	const long *spans;
	long m = rp != nullptr ? research_all(rp, s, len, &spans) : -1;
	if (m < 0)
		return -1;
	long nf = 0;
	size_t field = 0;
	for (long i = 0; i < m; i++) {
		(*set)(++nf, s + field, (size_t) spans[2 * i] - field, arr);
		record_sep(sep_arr, nf, s + spans[2 * i], (size_t) (spans[2 * i + 1] - spans[2 * i]));
		field = (size_t) spans[2 * i + 1];
	}
	/* the rest, empty after a separator at the end */
	(*set)(++nf, s + field, len - field, arr);
	return nf;
}

/* The how bits, in a multibyte locale, of a text split() or patsplit()
   give a regexp splitter: SPLIT_ASCII_TEXT when rp would search it byte by
   byte (its mark, or its bytes read and the mark set), else
   SPLIT_WIDE_TEXT */
static int text_how(Node *src, CompiledRegex *rp)
{
	if ((src->flags & ASCII_ONLY) != 0)
		return SPLIT_ASCII_TEXT;
	if (!re_reads_ascii_bytes(rp) || !text_ascii(src->stptr, src->stlength))
		return SPLIT_WIDE_TEXT;
	if ((src->flags & WSTRCUR) == 0)
		src->flags |= ASCII_ONLY;
	return SPLIT_ASCII_TEXT;
}

Node *do_split(int nargs)
{
	static bool warned_lint, warned_old, warned_null;
	Node *sep_arr = nullptr;

	if (nargs == 4) {
		if (do_traditional() || do_posix())
			fatal(_("split: fourth argument is a vesk extension"));
		sep_arr = pop_array_arg(N_("split: fourth argument is not an array"));
		if (do_lint() && !warned_lint) {
			warned_lint = true;
			lintwarn(_("split: fourth argument is a vesk extension"));
		}
		if (do_lint_old() && !warned_old) {
			warned_old = true;
			warning(_("split: fourth argument is a vesk extension"));
		}
	}

	Node *sep = POP();
	Node *arr = pop_array_arg(N_("split: second argument is not an array"));

	if (sep_arr != nullptr) {
		check_array_pair(arr, sep_arr, _("split: cannot use the same array for second and fourth args"),
				 _("split: cannot use a subarray of second arg for fourth arg"),
				 _("split: cannot use a subarray of fourth arg for second arg"));
		assoc_clear(sep_arr);
	}
	/* what an earlier split left is refilled in place rather than cleared */
	long reuse = sep_arr == nullptr ? cint_dense_slots(arr, &reused_slots) : 0;
	if (reuse == 0)
		assoc_clear(arr);

	Node *src = TOP_STRING();
	if (src->stlength == 0) {
		if (reuse != 0)
			assoc_clear(arr);
		(void) POP();
		DEREF(src);
		return make_number(0);
	}

	FieldSplitter parseit;
	Node *fs;
	CompiledRegex *rp = nullptr;
	if ((sep->regex_flags & REGEX_DEFAULT_FS) != 0 && current_field_sep() != FIELD_SEP_FIELDWIDTHS
	    && !RS_is_null) {
		parseit = parse_field;
		fs = force_string(FS_node->value);
		rp = FS_regexp;
	} else {
		fs = force_string(sep->regex_expr);
		if (fs->stlength == 0) {
			if (do_lint() && !warned_null) {
				warned_null = true;
				lintwarn(_("split: null string for third arg is a vesk extension"));
			}
			parseit = null_parse_field;
		} else if (fs->stlength == 1 && (sep->regex_flags & REGEX_CONSTANT) == 0) {
			if (fs->stptr[0] == ' ')
				parseit = do_posix() ? posix_def_parse_field : def_parse_field;
			else
				parseit = sc_parse_field;
		} else {
			parseit = re_parse_field;
			rp = re_update(sep);
		}
	}

	char *s = src->stptr;
	long n;
	bool re_split = parseit == re_parse_field;
	/* in a multibyte locale the pieces of a marked text are marked (a
	 * regexp splitter may find the text ASCII first and mark it, text_how) */
	bool mb = vesk_mb_cur_max > 1;
	bool marked = mb && (src->flags & ASCII_ONLY) != 0;
	if (reuse != 0) {
		reused_count = reuse;
		pieces_end = s + src->stlength;
		n = !re_split ? -1
		    : marked ? split_at_matches(s, src->stlength, rp, set_reused_element<ASCII_ONLY>, arr, nullptr)
			     : split_at_matches(s, src->stlength, rp, set_reused_element<0>, arr, nullptr);
		if (n < 0) {
			int how = mb && (re_split || parseit == fpat_parse_field) ? text_how(src, rp) : 0;
			if (how != 0)
				marked = (src->flags & ASCII_ONLY) != 0;
			n = (*parseit)(LONG_MAX, &s, src->stlength, fs, rp,
				       marked ? set_reused_element<ASCII_ONLY> : set_reused_element<0>, arr, nullptr, how);
		}
		if (n == 0)
			assoc_clear(arr);
		else
			while ((long) arr->table_size > n)
				keep_spare(cint_dense_pop(arr));
	} else {
		n = !re_split ? -1
		    : split_at_matches(s, src->stlength, rp, marked ? set_marked_element<ASCII_ONLY> : set_element, arr,
				       sep_arr);
		if (n < 0) {
			int how = mb && (re_split || parseit == fpat_parse_field) ? text_how(src, rp) : 0;
			if (how != 0)
				marked = (src->flags & ASCII_ONLY) != 0;
			n = (*parseit)(LONG_MAX, &s, src->stlength, fs, rp, marked ? set_marked_element<ASCII_ONLY> : set_element,
				       arr, sep_arr, how);
		}
	}

	(void) POP();
	DEREF(src);
	/* most counts are small: one counted value for each serves every call */
	static Node *counts[64];
	if (n >= 0 && n < 64) {
		if (counts[n] == nullptr)
			counts[n] = make_number((double) n);
		return dupnode(counts[n]);
	}
	return make_number((double) n);
}

Node *do_patsplit(int nargs)
{
	Node *sep_arr = nullptr;

	if (nargs == 4)
		sep_arr = pop_array_arg(N_("patsplit: fourth argument is not an array"));
	Node *sep = POP();
	Node *arr = pop_array_arg(N_("patsplit: second argument is not an array"));

	Node *src = TOP_STRING();
	Node *fpat = force_string(sep->regex_expr);
	if (fpat->stlength == 0)
		fatal(_("patsplit: third argument must be non-null"));

	if (sep_arr != nullptr) {
		check_array_pair(arr, sep_arr, _("patsplit: cannot use the same array for second and fourth args"),
				 _("patsplit: cannot use a subarray of second arg for fourth arg"),
				 _("patsplit: cannot use a subarray of fourth arg for second arg"));
		assoc_clear(sep_arr);
	}
	assoc_clear(arr);

	long n = 0;
	if (src->stlength != 0) {
		char *s = src->stptr;
		CompiledRegex *rp = re_update(sep);
		n = fpat_parse_field(LONG_MAX, &s, src->stlength, fpat, rp, set_element, arr, sep_arr,
				     vesk_mb_cur_max > 1 ? text_how(src, rp) : 0);
	}

	(void) POP();
	DEREF(src);
	return make_number((double) n);
}

} // namespace vesk
