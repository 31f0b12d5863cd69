// Comparison of values, the truth of a value, and the case-folding table.
#include "awk.h"
#include "interp/interp.h"
#include "values/values.h"

#include <cctype>
#include <cwchar>

namespace vesk {

// Yields a negative, zero or positive result. The order is numeric only when both nodes end up
// flagged NUMBER: 10 and 9 as numbers give a positive result, but as strings '1' sorts before '9'
// and it is negative.
int cmp_nodes(Node *t1, Node *t2)
{
	if (t1 == t2)
		return 0;

	// Pending conversions must run first, because the NUMBER test below reads the flags they
	// settle.
	if ((t1->flags & MAYBE_NUM) != 0)
		(void) force_number(t1);
	if ((t2->flags & MAYBE_NUM) != 0)
		(void) force_number(t2);
	if ((t1->flags & INTIND) != 0)
		t1 = force_string(t1);
	if ((t2->flags & INTIND) != 0)
		t2 = force_string(t2);

	if ((t1->flags & NUMBER) != 0 && (t2->flags & NUMBER) != 0)
		return cmp_numbers(t1, t2);

	t1 = force_string(t1);
	t2 = force_string(t2);
	size_t len1 = t1->stlength;
	size_t len2 = t2->stlength;
	/* the sign of the length difference, never a truncated difference */
	int ldiff = len1 < len2 ? -1 : (len1 > len2 ? 1 : 0);
	// An empty string sorts before a non-empty one and equals another empty one, so no text is
	// read.
	if (len1 == 0 || len2 == 0)
		return ldiff;

	if (do_posix())
		return posix_compare(t1, t2);

	size_t l = len1 < len2 ? len1 : len2;
	int ret = 0;
	if (IGNORECASE) {
		const unsigned char *cp1 = reinterpret_cast<const unsigned char *>(t1->stptr);
		const unsigned char *cp2 = reinterpret_cast<const unsigned char *>(t2->stptr);
		if (vesk_mb_cur_max > 1) {
			ret = strncasecmpmbs(cp1, cp2, l);
		} else {
			for (; l > 0; l--, cp1++, cp2++) {
				if (casetable[*cp1] != casetable[*cp2]) {
					ret = (int) (signed char) casetable[*cp1] -
					      (int) (signed char) casetable[*cp2];
					break;
				}
			}
		}
	} else {
		ret = std::memcmp(t1->stptr, t2->stptr, l);
	}
	// When the shared prefix matches, length decides: "ab" against "abc" gives -1.
	return ret == 0 ? ldiff : ret;
}

/* Collation of the locale, one character at a time when a string holds
   a NUL of its own. */
int posix_compare(Node *s1, Node *s2)
{
	int ret = 0;
	// strcoll stops only at a NUL, so the byte just past each text is overwritten and put back
	// before returning; it must be writable.
	char save1 = s1->stptr[s1->stlength];
	s1->stptr[s1->stlength] = '\0';
	char save2 = s2->stptr[s2->stlength];
	s2->stptr[s2->stlength] = '\0';

	if (vesk_mb_cur_max == 1) {
		// An embedded NUL makes strlen fall short of stlength: a, NUL, b gives 1 against 3.
		if (std::strlen(s1->stptr) == s1->stlength && std::strlen(s2->stptr) == s2->stlength) {
			ret = std::strcoll(s1->stptr, s2->stptr);
		} else {
			char b1[2] = { 0, 0 }, b2[2] = { 0, 0 };
			size_t l = s1->stlength < s2->stlength ? s1->stlength : s2->stlength;
			for (size_t i = 0; i < l; i++) {
				b1[0] = s1->stptr[i];
				b2[0] = s2->stptr[i];
				ret = std::strcoll(b1, b2);
				if (ret != 0)
					break;
			}
		}
	} else {
		str2wstr(s1, nullptr);
		str2wstr(s2, nullptr);
		if (std::wcslen(s1->wstptr) == s1->wstlength && std::wcslen(s2->wstptr) == s2->wstlength) {
			ret = std::wcscoll(s1->wstptr, s2->wstptr);
		} else {
			wchar_t b1[2] = { 0, 0 }, b2[2] = { 0, 0 };
			size_t l = s1->wstlength < s2->wstlength ? s1->wstlength : s2->wstlength;
			for (size_t i = 0; i < l; i++) {
				b1[0] = s1->wstptr[i];
				b2[0] = s2->wstptr[i];
				ret = std::wcscoll(b1, b2);
				if (ret != 0)
					break;
			}
		}
	}

	s1->stptr[s1->stlength] = save1;
	s2->stptr[s2->stlength] = save2;
	return ret;
}

int cmp_scalars()
{
	Node *t2 = POP_SCALAR();
	// The left operand is only peeked at. Its reference is dropped below while its slot stays on
	// the stack, so the caller must replace that slot.
	Node *t1 = TOP();
	if (t1->type == Node_var_array) {
		DEREF(t2);
		fatal_array_in_scalar(t1);
	}
	int di = cmp_nodes(t1, t2);
	DEREF(t1);
	DEREF(t2);
	return di;
}

bool eval_condition(Node *t)
{
	if (t == node_Boolean[0])
		return false;
	if (t == node_Boolean[1])
		return true;

	// Input text "0" that converts to a number is false, while a plain string "0" is true because
	// its length is 1.
	if ((t->flags & MAYBE_NUM) != 0)
		(void) force_number(t);
	else if ((t->flags & INTIND) != 0)
		t = force_string(t);

	if ((t->flags & NUMBER) != 0)
		return t->num != 0.0;	/* NaN is true */
	return force_string(t)->stlength != 0;
}

void load_casetable()
{
	static bool loaded = false;

	// Returning here in traditional mode leaves loaded unset, so a later call can still fill the
	// table.
	if (loaded || do_traditional())
		return;
	loaded = true;

	const char *cp = std::setlocale(LC_CTYPE, nullptr);
	if (cp == nullptr || std::strcmp(cp, "C") == 0 || std::strcmp(cp, "POSIX") == 0)
		return;

	for (int i = 128; i < 256; i++) {
		if (std::isalpha(i) && std::islower(i)) {
			int u = std::toupper(i);
			// Uppercase entries are pointed at their lowercase byte: in Latin-1, i = 233 gives u =
			// 201, so casetable[201] becomes 233.
			if (u != i && u >= 128 && u < 256)
				casetable[u] = (unsigned char) i;
		}
	}
}

} // namespace vesk
