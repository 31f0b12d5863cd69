// The print statements, the checked writer that every print and printf
// goes through, and fflush().
#include "awk.h"
#include "interp/interp.h"
#include "io/io.h"
#include "values/values.h"

namespace vesk {

/* Writes count elements and flushes when the destination wants every
   statement to reach it at once; any failure ends the run. */
void efwrite(const void *ptr, size_t size, size_t count, FILE *fp, const char *from, Redirection *rp,
	     bool flush)
{
	bool plain = rp == nullptr || rp->out.write_fn == vesk_fwrite;
	if (plain && stream_room(fp, size, count)) {
		stream_copy(fp, ptr, count);	/* cannot fail */
		if (!flush)
			return;
		errno = 0;
	} else {
		errno = 0;
		if (!plain) {
			if (rp->out.write_fn(ptr, size, count, fp, rp->out.ext_private) != count)
				goto wrerror;
		} else if (stream_write(ptr, size, count, fp) != count) {
			goto wrerror;
		}
	}
	if (flush && ((fp == stdout && output_is_tty) || (rp != nullptr && (rp->flags & RED_NOBUF) != 0))) {
		errno = 0;
		if (rp != nullptr) {
			(void) rp->out.flush_fn(fp, rp->out.ext_private);
			if (rp->out.error_fn(fp, rp->out.ext_private) != 0)
				goto wrerror;
		} else {
			(void) std::fflush(fp);
			if (std::ferror(fp) != 0)
				goto wrerror;
		}
	}
	return;

wrerror:
	fatal(_("%s to \"%s\" failed (%s)"), from, rp != nullptr ? rp->target : _("standard output"),
	      errno != 0 ? os_strerror(errno) : _("reason unknown"));
}

/* The free bytes of a plain stream's buffer when it has at least want of
   them and a statement written there needs no flush: a printf's text can
   be made there, then taken by out_taken. Null otherwise. */
char *out_room(FILE *fp, Redirection *rp, size_t want, size_t *room)
{
#ifdef __GLIBC__
	if ((rp != nullptr && (rp->out.write_fn != vesk_fwrite || (rp->flags & (RED_NOBUF | RED_TWOWAY)) != 0)) ||
	    (fp == stdout && output_is_tty))
		return nullptr;
	size_t n = (size_t) (fp->_IO_write_end - fp->_IO_write_ptr);
	if (fp->_IO_write_ptr == nullptr || n < want)
		return nullptr;
	*room = n;
	return fp->_IO_write_ptr;
#else
	(void) fp;
	(void) rp;
	(void) want;
	(void) room;
	return nullptr;
#endif
}

void out_taken(FILE *fp, size_t n)
{
#ifdef __GLIBC__
	fp->_IO_write_ptr += n;
#else
	(void) fp;
	(void) n;
#endif
}

FILE *stdfile(const char *name, size_t len)
{
	if (len == 11) {
		if (std::memcmp(name, "/dev/stderr", 11) == 0)
			return stderr;
		if (std::memcmp(name, "/dev/stdout", 11) == 0)
			return stdout;
	}
	return nullptr;
}

static inline void flush_coprocess(Redirection *rp)
{
	if (rp != nullptr && (rp->flags & RED_TWOWAY) != 0
	    && rp->out.flush_fn(rp->out.stream, rp->out.ext_private) != 0)
		output_lost = true;
}

/* A number's text under an OFMT other than CONVFMT. A value others hold
   keeps the text it has, which a field or an array key may view: it is
   formatted into a value of its own for the output. */
static Node *output_text(Node *t)
{
	if ((t->flags & STRCUR) != 0 && (t->stfmt == -1 || t->stfmt == OFMTidx))
		return t;	/* a whole number's text, or OFMT's already */
	if (t->refcount > 1 && (t->flags & STRCUR) != 0) {
		Node *own = make_number(t->num);
		DEREF(t);
		t = own;
	}
	return format_val(OFMT, OFMTidx, t);
}

void do_print(int nargs, int redirtype)
{
	Redirection *rp = nullptr;
	FILE *fp = nullptr;

	if (redirtype != 0) {
		Node *redir_exp = PEEK(nargs);
		if (redir_exp->type != Node_val)
			fatal_array_in_scalar(redir_exp);
		int errflg = 0;
		rp = redirect(redir_exp, redirtype, &errflg);
		if (rp != nullptr)
			fp = rp->out.stream;
		else
			lost_connection(redir_exp, errflg);
	} else {
		fp = do_debug() ? output_fp : stdout;
	}

	for (int i = 1; i <= nargs; i++) {
		Node *t = POP();
		if (t->type == Node_var_array) {
			while (--i > 0)
				DEREF(args_array[i]);
			fatal_array_in_scalar(t);
		}
		if ((t->flags & (NUMBER | STRING)) == NUMBER) {
			/* integral values print as integers, others through OFMT */
			if (OFMTidx == CONVFMTidx)
				t = force_string(t);
			else
				t = output_text(t);
		} else if ((t->flags & STRCUR) == 0) {
			t = force_string(t);
		}
		args_array[i] = t;
	}

	if (redirtype != 0) {
		Node *r = POP();
		DEREF(r);
	}

	if (fp == nullptr) {
		for (int i = nargs; i > 0; i--)
			DEREF(args_array[i]);
		return;
	}

	for (int i = nargs; i > 0; i--) {
		Node *t = args_array[i];
		efwrite(t->stptr, sizeof(char), t->stlength, fp, "print", rp, false);
		DEREF(t);
		if (i != 1 && OFSlen > 0)
			efwrite(OFS, sizeof(char), (size_t) OFSlen, fp, "print", rp, false);
	}
	if (ORSlen > 0)
		efwrite(ORS, sizeof(char), (size_t) ORSlen, fp, "print", rp, true);

	flush_coprocess(rp);
}

/* print of one text to standard output, as do_print writes a string */
void print_text(const char *text, size_t len)
{
	FILE *fp = do_debug() ? output_fp : stdout;
	if (ORSlen > 0 && stream_room(fp, 1, len + (size_t) ORSlen) && !(fp == stdout && output_is_tty)) {
		/* what the two writes below do when the buffer holds both */
		stream_copy(fp, text, len);
		stream_copy(fp, ORS, (size_t) ORSlen);
		errno = 0;
		return;
	}
	efwrite(text, sizeof(char), len, fp, "print", nullptr, false);
	if (ORSlen > 0)
		efwrite(ORS, sizeof(char), (size_t) ORSlen, fp, "print", nullptr, true);
}

void do_print_rec(int nargs, int redirtype)
{
	(void) nargs;
	Redirection *rp = nullptr;
	FILE *fp = nullptr;

	if (redirtype != 0) {
		Node *redir_exp = TOP();
		if (redir_exp->type != Node_val)
			fatal_array_in_scalar(redir_exp);
		int errflg = 0;
		rp = redirect(redir_exp, redirtype, &errflg);
		if (rp != nullptr)
			fp = rp->out.stream;
		else
			lost_connection(redir_exp, errflg);
		DEREF(POP());
	} else {
		fp = output_fp;
	}

	if (fp == nullptr)
		return;

	if (!field0_valid)
		(void) get_field(0, nullptr);	/* rebuilds $0 from the fields */
	Node *f0 = fields_arr[0];
	if (do_lint() && f0 == Nnull_string)
		lint_msg(_("reference to uninitialized field `$%d'"), 0);

	if (rp == nullptr && ORSlen > 0 && stream_room(fp, 1, f0->stlength + (size_t) ORSlen)
	    && !(fp == stdout && output_is_tty)) {
		/* what the two writes below do when the buffer holds both */
		stream_copy(fp, f0->stptr, f0->stlength);
		stream_copy(fp, ORS, (size_t) ORSlen);
		errno = 0;
		return;
	}
	efwrite(f0->stptr, sizeof(char), f0->stlength, fp, "print", rp, false);
	if (ORSlen > 0)
		efwrite(ORS, sizeof(char), (size_t) ORSlen, fp, "print", rp, true);

	flush_coprocess(rp);
}

Node *do_fflush(int nargs)
{
	if (nargs == 0)
		return make_number((double) flush_io());

	Node *tmp = POP_STRING();
	if (tmp->stlength == 0) {
		DEREF(tmp);
		return make_number((double) flush_io());
	}

	int status;
	Redirection *rp = getredirect(tmp->stptr, tmp->stlength);
	if (rp != nullptr) {
		if ((rp->flags & (RED_WRITE | RED_APPEND)) == 0) {
			if ((rp->flags & RED_PIPE) != 0)
				warning(_("fflush: cannot flush: pipe `%s' opened for reading, not writing"), tmp->stptr);
			else
				warning(_("fflush: cannot flush: file `%s' opened for reading, not writing"), tmp->stptr);
			status = -1;
		} else if (rp->out.stream != nullptr) {
			status = rp->out.flush_fn(rp->out.stream, rp->out.ext_private);
			if (status != 0)
				output_lost = true;
		} else {
			status = -1;
		}
	} else {
		FILE *fp = stdfile(tmp->stptr, tmp->stlength);
		if (fp != nullptr) {
			status = std::fflush(fp);
			if (status != 0)
				output_lost = true;
		} else {
			warning(_("fflush: `%s' is not an open file, pipe or co-process"), tmp->stptr);
			status = -1;
		}
	}
	DEREF(tmp);
	return make_number((double) status);
}

} // namespace vesk
