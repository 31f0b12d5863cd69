// Comparison of values, the truth of a value, and the case-folding table.
#include "awk.h"
#include "interp/interp.h"
#include "values/values.h"
#include "frontend/frontend.h"

#include <cctype>
#include <cwchar>

namespace vesk {

/* Folds "A".."Z" and the ISO 8859-1 capitals (but the multiplication sign)
   to lower case; load_casetable adds the locale's upper half. */
unsigned char casetable[256] = {
	0000, 0001, 0002, 0003, 0004, 0005, 0006, 0007,
	0010, 0011, 0012, 0013, 0014, 0015, 0016, 0017,
	0020, 0021, 0022, 0023, 0024, 0025, 0026, 0027,
	0030, 0031, 0032, 0033, 0034, 0035, 0036, 0037,
	0040, 0041, 0042, 0043, 0044, 0045, 0046, 0047,
	0050, 0051, 0052, 0053, 0054, 0055, 0056, 0057,
	0060, 0061, 0062, 0063, 0064, 0065, 0066, 0067,
	0070, 0071, 0072, 0073, 0074, 0075, 0076, 0077,
	0100, 0141, 0142, 0143, 0144, 0145, 0146, 0147,
	0150, 0151, 0152, 0153, 0154, 0155, 0156, 0157,
	0160, 0161, 0162, 0163, 0164, 0165, 0166, 0167,
	0170, 0171, 0172, 0133, 0134, 0135, 0136, 0137,
	0140, 0141, 0142, 0143, 0144, 0145, 0146, 0147,
	0150, 0151, 0152, 0153, 0154, 0155, 0156, 0157,
	0160, 0161, 0162, 0163, 0164, 0165, 0166, 0167,
	0170, 0171, 0172, 0173, 0174, 0175, 0176, 0177,
	0200, 0201, 0202, 0203, 0204, 0205, 0206, 0207,
	0210, 0211, 0212, 0213, 0214, 0215, 0216, 0217,
	0220, 0221, 0222, 0223, 0224, 0225, 0226, 0227,
	0230, 0231, 0232, 0233, 0234, 0235, 0236, 0237,
	0240, 0241, 0242, 0243, 0244, 0245, 0246, 0247,
	0250, 0251, 0252, 0253, 0254, 0255, 0256, 0257,
	0260, 0261, 0262, 0263, 0264, 0265, 0266, 0267,
	0270, 0271, 0272, 0273, 0274, 0275, 0276, 0277,
	0340, 0341, 0342, 0343, 0344, 0345, 0346, 0347,
	0350, 0351, 0352, 0353, 0354, 0355, 0356, 0357,
	0360, 0361, 0362, 0363, 0364, 0365, 0366, 0327,
	0370, 0371, 0372, 0373, 0374, 0375, 0376, 0337,
	0340, 0341, 0342, 0343, 0344, 0345, 0346, 0347,
	0350, 0351, 0352, 0353, 0354, 0355, 0356, 0357,
	0360, 0361, 0362, 0363, 0364, 0365, 0366, 0367,
	0370, 0371, 0372, 0373, 0374, 0375, 0376, 0377,
};

int cmp_nodes(Node *t1, Node *t2)
{
	if (t1 == t2)
		return 0;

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
	return ret == 0 ? ldiff : ret;
}

/* Collation of the locale, one character at a time when a string holds
   a NUL of its own. */
int posix_compare(Node *s1, Node *s2)
{
	int ret = 0;
	char save1 = s1->stptr[s1->stlength];
	s1->stptr[s1->stlength] = '\0';
	char save2 = s2->stptr[s2->stlength];
	s2->stptr[s2->stlength] = '\0';

	if (vesk_mb_cur_max == 1) {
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

	if (loaded || do_traditional())
		return;
	loaded = true;

	const char *cp = std::setlocale(LC_CTYPE, nullptr);
	if (cp == nullptr || std::strcmp(cp, "C") == 0 || std::strcmp(cp, "POSIX") == 0)
		return;

	for (int i = 128; i < 256; i++) {
		if (std::isalpha(i) && std::islower(i)) {
			int u = std::toupper(i);
			if (u != i && u >= 128 && u < 256)
				casetable[u] = (unsigned char) i;
		}
	}
}

} // namespace vesk
