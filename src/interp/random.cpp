// rand() and srand(), on the program's own additive feedback generator
// (seeded by the minimal standard generator), so that the sequences do not
// depend on the platform's C library.
#include "awk.h"
#include "values/values.h"
#include "interp/interp.h"

#include <ctime>

namespace vesk {

namespace {

// Draws random numbers from a circular buffer of words: two pointers a fixed distance apart move
// round it, and each step adds one word into the other. Type 0 instead steps a single word. The
// buffer in use and its pointers are shared by all the functions here, and the word before
// state[0] records type and position, so that vesk_setstate can resume a buffer set aside earlier.
// do_rand and do_srand first move, once, from randtbl to istate.
constexpr int TYPE_0 = 0, TYPE_3 = 3, TYPE_4 = 4;
constexpr int MAX_TYPES = 5;
constexpr int32_t degrees[MAX_TYPES] = { 0, 7, 15, 31, 63 };
constexpr int32_t seps[MAX_TYPES] = { 0, 3, 1, 3, 1 };

/* position word, then the state of type 3 as seeding with 1 leaves it */
uint32_t randtbl[degrees[TYPE_3] + 1] = {
	TYPE_3,
	0x991539b1, 0x16a5bce3, 0x6774a4cd, 0x3e01511e, 0x4e508aaa, 0x61048c05,
	0xf5500617, 0x846b7115, 0x6a19892c, 0x896a97af, 0xdb48f936, 0x14898454,
	0x37ffd106, 0xb58bff9c, 0x59e17104, 0xcf918a49, 0x09378c83, 0x52c7a471,
	0x8d293ea9, 0x1f4fc301, 0xc3db71be, 0x39b44e1c, 0xf8a44ef9, 0x4c8b80b1,
	0x19edc328, 0x87bf4bdd, 0xc9b240e5, 0xe9ee4b1b, 0x4382aee7, 0x535b6b41,
	0xf3bec5da,
};

uint32_t *fptr = &randtbl[seps[TYPE_3] + 1];
uint32_t *rptr = &randtbl[1];
uint32_t *state = &randtbl[1];
int32_t rand_type = TYPE_3;
int32_t rand_deg = degrees[TYPE_3];
int32_t rand_sep = seps[TYPE_3];
uint32_t *end_ptr = &randtbl[degrees[TYPE_3] + 1];

/* one step of the minimal standard generator, 16807 x mod 2^31 - 1 */
int32_t good_rand(int32_t x)
{
	// Zero would map to itself for ever.
	if (x == 0)
		x = 123459876;
	// Splitting x keeps the products within 32 bits, as 127773 * 16807 + 2836 is 2^31 - 1. For x =
	// 127773, hi is 1 and lo 0, giving -2836, then 2147480811 after the correction.
	int32_t hi = x / 127773;
	int32_t lo = x % 127773;
	x = 16807 * lo - 2836 * hi;
	if (x < 0)
		x += 0x7fffffff;
	return x;
}

/* bring the position word of the buffer in use up to date */
void save_position()
{
	// Only rptr is stored, since fptr follows from it. Type 3 with rptr at state[10] gives 5 * 10
	// + 3 = 53, which vesk_setstate splits again by % and /.
	if (rand_type == TYPE_0)
		state[-1] = rand_type;
	else
		state[-1] = MAX_TYPES * (uint32_t) (rptr - state) + rand_type;
}

bool firstrand = true;
/* the built-ins' state buffer: 64 words, type 4 */
uint32_t istate[256 / sizeof(uint32_t)];
// Matches the seed setup_builtin_state uses, so a first srand() returns 1.
long last_seed = 1;

void setup_builtin_state()
{
	if (!firstrand)
		return;
	(void) vesk_initstate(1, reinterpret_cast<char *>(istate), sizeof(istate));
	firstrand = false;
	(void) vesk_setstate(reinterpret_cast<char *>(istate));
}

} // namespace

long vesk_random()
{
	uint32_t i;
	if (rand_type == TYPE_0) {
		i = state[0] = (uint32_t) good_rand((int32_t) state[0]) & 0x7fffffff;
	} else {
		*fptr += *rptr;
		i = *fptr >> 1;
		// The pointers are never equal, so both can't reach the end in one step; rptr needs its
		// test only when fptr has not wrapped.
		if (++fptr >= end_ptr) {
			fptr = state;
			++rptr;
		} else if (++rptr >= end_ptr)
			rptr = state;
	}
	return (long) i;
}

void vesk_srandom(unsigned long x)
{
	state[0] = (uint32_t) x;
	long lim;
	if (rand_type == TYPE_0)
		lim = 50;
	else {
		for (int32_t i = 1; i < rand_deg; i++)
			state[i] = (uint32_t) good_rand((int32_t) state[i - 1]);
		fptr = &state[rand_sep];
		rptr = &state[0];
		lim = 10 * (long) rand_deg;
	}
	// Discards the first outputs, which still follow the simple seeding chain. Ten full rounds
	// also bring both pointers back to where they started.
	while (lim-- > 0)
		(void) vesk_random();
}

char *vesk_initstate(unsigned long seed, char *arg_state, long n)
{
	char *ostate = reinterpret_cast<char *>(&state[-1]);
	save_position();
	if (n < 8) {
		std::fprintf(stderr, "random: not enough state (%ld bytes); ignored.\n", n);
		return nullptr;
	}
	int type;
	// A type needs its degree plus the position word: type 1 takes 1 + 7 words, or 32 bytes.
	if (n < 32)
		type = TYPE_0;
	else if (n < 64)
		type = 1;
	else if (n < 128)
		type = 2;
	else if (n < 256)
		type = TYPE_3;
	else
		type = TYPE_4;
	// These and end_ptr must be set before vesk_srandom, which fills and steps the new buffer
	// through them.
	rand_type = type;
	rand_deg = degrees[type];
	rand_sep = seps[type];
	uint32_t *int_arg_state = reinterpret_cast<uint32_t *>(arg_state);
	state = int_arg_state + 1;
	end_ptr = &state[rand_deg];
	vesk_srandom(seed);
	save_position();
	return ostate;
}

char *vesk_setstate(char *arg_state)
{
	uint32_t *new_state = reinterpret_cast<uint32_t *>(arg_state);
	uint32_t type = new_state[0] % MAX_TYPES;
	uint32_t rear = new_state[0] / MAX_TYPES;
	char *ostate = reinterpret_cast<char *>(&state[-1]);
	save_position();
	rand_type = (int32_t) type;
	rand_deg = degrees[type];
	rand_sep = seps[type];
	state = new_state + 1;
	if (rand_type != TYPE_0) {
		rptr = &state[rear % (uint32_t) rand_deg];
		fptr = &state[(rear + (uint32_t) rand_sep) % (uint32_t) rand_deg];
	}
	end_ptr = &state[rand_deg];
	return ostate;
}

Node *do_rand(int nargs)
{
	(void) nargs;
	setup_builtin_state();
	// The remainder turns the top value 2147483647 into 0, so the quotient stays below 1.
	long r = vesk_random() % 2147483647L;
	return make_number((double) r / 2147483647.0);
}

Node *do_srand(int nargs)
{
	long ret = last_seed;
	// Must precede the reseeding: left until a later rand(), it would seed with 1 again and undo
	// this call.
	setup_builtin_state();
	if (nargs == 0) {
		last_seed = (long) std::time(nullptr);
		vesk_srandom((unsigned long) (uint32_t) last_seed);
	} else {
		Node *tmp = POP_SCALAR();
		if (do_lint() && (tmp->flags & (NUMCUR | NUMBER)) == 0)
			lintfunc(_("srand: received non-numeric argument"));
		double d = double_to_int(force_number(tmp)->num);
		/* NaN and values outside the 64-bit range keep the saturated seed */
		last_seed = double_to_long(d);
		// The generator gets the low 32 bits but last_seed keeps the whole value: seeds 1 and
		// 4294967297 give the same sequence, yet are returned as different numbers.
		vesk_srandom((unsigned long) (uint32_t) (uint64_t) last_seed);
		DEREF(tmp);
	}
	return make_number((double) ret);
}

} // namespace vesk
