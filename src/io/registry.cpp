// The registries of extension input parsers, output wrappers and two-way
// processors. Every new input buffer, output file and co-process name is
// offered to them; at most one member of a registry may claim it.
#include "io/io.h"
#include "ext/veskapi.h"
#include "values/values.h"

/* the extension header's handles are the io code's handles */
static_assert(sizeof(::InputHandle) == sizeof(vesk::InputHandle), "InputHandle layout");
// ext_handle below casts between the two declarations without copying, so every field must sit at
// the same offset. Equal sizes alone would miss two swapped fields; with these checks a change to
// only one of the declarations stops the build.
static_assert(offsetof(::InputHandle, fd) == offsetof(vesk::InputHandle, fd), "InputHandle layout");
static_assert(offsetof(::InputHandle, ext_private) == offsetof(vesk::InputHandle, ext_private), "InputHandle layout");
static_assert(offsetof(::InputHandle, record_reader) == offsetof(vesk::InputHandle, record_reader), "InputHandle layout");
static_assert(offsetof(::InputHandle, read_fn) == offsetof(vesk::InputHandle, read_fn), "InputHandle layout");
static_assert(offsetof(::InputHandle, close_fn) == offsetof(vesk::InputHandle, close_fn), "InputHandle layout");
static_assert(offsetof(::InputHandle, file_stat) == offsetof(vesk::InputHandle, file_stat), "InputHandle layout");
static_assert(sizeof(::OutputHandle) == sizeof(vesk::OutputHandle), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, mode) == offsetof(vesk::OutputHandle, mode), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, stream) == offsetof(vesk::OutputHandle, stream), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, wrapped) == offsetof(vesk::OutputHandle, wrapped), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, ext_private) == offsetof(vesk::OutputHandle, ext_private), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, write_fn) == offsetof(vesk::OutputHandle, write_fn), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, flush_fn) == offsetof(vesk::OutputHandle, flush_fn), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, error_fn) == offsetof(vesk::OutputHandle, error_fn), "OutputHandle layout");
static_assert(offsetof(::OutputHandle, close_fn) == offsetof(vesk::OutputHandle, close_fn), "OutputHandle layout");
// name, claim, take_over and next are four pointers, 32 bytes where a pointer takes 8.
static_assert(sizeof(InputParser) == 32 && sizeof(OutputWrapper) == 32 && sizeof(TwoWayProcessor) == 32,
	      "registry record layout");

namespace vesk {

// The result is the buffer's own public part under the extension's type, not a copy, so whatever a
// parser stores in it is seen at once by the reading code.
static ::InputHandle *ext_handle(InputBuffer *iop)
{
	return reinterpret_cast<::InputHandle *>(iop_handle(iop));
}

static ::OutputHandle *ext_handle(OutputHandle *out)
{
	return reinterpret_cast<::OutputHandle *>(out);
}

/* lists in order of registration: the first registered is asked first */
static InputParser *ip_head, *ip_tail;
// The records are linked through their own next field and not copied, so an extension must keep a
// registered record in memory.
static OutputWrapper *op_head, *op_tail;
static TwoWayProcessor *tw_head, *tw_tail;

// A record may be added only once: adding the current tail again would make its next point to
// itself, and the walks below would not end.
template <typename Rec>
static void append(Rec *r, Rec *&head, Rec *&tail)
{
	r->next = nullptr;
	if (head == nullptr)
		head = r;
	else
		tail->next = r;
	tail = r;
}

void register_input_parser(InputParser *parser)
{
	append(parser, ip_head, ip_tail);
}

void register_output_wrapper(OutputWrapper *wrapper)
{
	append(wrapper, op_head, op_tail);
}

void register_two_way_processor(TwoWayProcessor *processor)
{
	append(processor, tw_head, tw_tail);
}

// Asks every parser whether it claims the input, then lets the single claimant take over. The walk
// goes on after the first claim so that a second one is noticed, which is fatal.
void find_input_parser(InputBuffer *iop)
{
	if (iop->public_.record_reader != nullptr)
		return;	/* taken already */

	::InputHandle *h = ext_handle(iop);
	InputParser *ip = nullptr;
	for (InputParser *p = ip_head; p != nullptr; p = p->next) {
		if ((*p->claim)(h) == 0)
			continue;
		if (ip != nullptr)
			fatal(_("input parser `%s' conflicts with previously installed input parser `%s'"),
			      p->name, ip->name);
		ip = p;
	}
	if (ip == nullptr)
		return;

	// A failed take-over only warns and leaves usable as it was, so a file that opened normally
	// can still be read in the ordinary way.
	if ((*ip->take_over)(h) == 0)
		warning(_("input parser `%s' failed to open `%s'"), ip->name, iop->public_.name);
	else
		iop->usable = true;	/* even when the descriptor could not be opened */
}

// Works like find_input_parser, but on an output handle. True means a wrapper took over; redirect
// ignores the result because the handle already has the plain stdio functions.
bool find_output_wrapper(OutputHandle *outbuf)
{
	// A handle marked as wrapped is not offered again, for instance when redirect reopens a file
	// that close_one closed.
	if (outbuf->wrapped != 0)
		return false;

	::OutputHandle *h = ext_handle(outbuf);
	OutputWrapper *op = nullptr;
	for (OutputWrapper *p = op_head; p != nullptr; p = p->next) {
		if ((*p->claim)(h) == 0)
			continue;
		if (op != nullptr)
			fatal(_("output wrapper `%s' conflicts with previously installed output wrapper `%s'"),
			      p->name, op->name);
		op = p;
	}
	if (op == nullptr)
		return false;

	if ((*op->take_over)(h) == 0) {
		warning(_("output wrapper `%s' failed to open `%s'"), op->name, outbuf->name);
		return false;
	}
	return true;
}

// Offers a co-process name to the registered processors before anything is opened for it, so claim
// gets the name alone. False means that none took it and the caller has to open it in another way.
bool find_two_way_processor(const char *name, Redirection *rp)
{
	// A side that is already open must not be replaced, as its stream or descriptor would be lost.
	if ((rp->input != nullptr && rp->input->public_.fd != -1) || rp->out.stream != nullptr)
		return false;

	TwoWayProcessor *tw = nullptr;
	for (TwoWayProcessor *p = tw_head; p != nullptr; p = p->next) {
		if ((*p->claim)(name) == 0)
			continue;
		if (tw != nullptr)
			fatal(_("two-way processor `%s' conflicts with previously installed two-way processor `%s'"),
			      p->name, tw->name);
		tw = p;
	}
	if (tw == nullptr)
		return false;

	bool made_input = false;
	// The processor needs a handle to fill in, so an input buffer without a descriptor is made for
	// it. made_input remembers this, so a failure below discards only a buffer made here.
	if (rp->input == nullptr) {
		rp->input = iop_alloc(-1, name, 0);
		made_input = true;
	}
	// One call sets up both directions: the input handle for getline and the output handle for
	// print.
	if ((*tw->take_over)(name, ext_handle(rp->input), ext_handle(&rp->out)) == 0) {
		warning(_("two way processor `%s' failed to open `%s'"), tw->name, name);
		if (made_input) {
			/* the fallback opens an input of its own */
			(void) iop_close(rp->input);
			rp->input = nullptr;
		}
		return false;
	}
	(void) iop_finish(rp->input);
	if (rp->input->public_.record_reader != nullptr)
		rp->input->usable = true;	/* read by the processor, with or without a descriptor */
	return true;
}

} // namespace vesk
