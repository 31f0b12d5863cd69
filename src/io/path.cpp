// Search paths for program files (AWKPATH) and extension libraries
// (AWKLIBPATH), and opening a program source for reading.
#include "awk.h"
#include "values/values.h"
#include "io/io.h"

namespace vesk {

// The list is built once, by the first search that needs it, and then kept: a null awkpath means
// not built yet. default_value points at the variable holding the default, so that variable is
// read only at that time.
struct SearchPath {
	const char *env_var;
	const char **default_value;
	bool search_cwd_first;
	char **awkpath;		/* NULL-terminated, every entry ends in "/" */
	int max_dir_length;
};

static SearchPath pi_awkpath = { "AWKPATH", &defpath, true, nullptr, 0 };
static SearchPath pi_awklibpath = { "AWKLIBPATH", &deflibpath, false, nullptr, 0 };

// Splits the path into separately allocated entries. If envsep is a colon, "/a::b/" gives "/a/"
// and "b/", and max_dir_length becomes 3.
static void init_awkpath(SearchPath *pi)
{
	// An unset variable and an empty one both select the default, but a value made up only of
	// separators gives an empty list.
	const char *path = std::getenv(pi->env_var);
	if (path == nullptr || *path == '\0')
		path = *pi->default_value;

	// max_path counts entries; each allocation adds one slot for the closing null.
	int max_path = 5;
	pi->awkpath = static_cast<char **>(ezalloc((max_path + 1) * sizeof(char *),
						   "init_awkpath", "pi->awkpath"));
	pi->max_dir_length = 0;

	int i = 0;
	const char *start = path;
	while (*start != '\0') {
		if (*start == envsep) {	/* empty entries are skipped */
			start++;
			continue;
		}
		const char *end = start;
		while (*end != '\0' && *end != envsep)
			end++;
		size_t len = end - start;

		if (i == max_path) {
			max_path += 5;
			pi->awkpath = static_cast<char **>(erealloc(pi->awkpath,
					(max_path + 1) * sizeof(char *), "init_awkpath", "pi->awkpath"));
			std::memset(pi->awkpath + i, 0, (max_path + 1 - i) * sizeof(char *));
		}
		// The two extra bytes are for a slash and the NUL. Separators were skipped above, so len
		// is at least 1 and p[len - 1] exists.
		char *p = static_cast<char *>(emalloc(len + 2, "init_awkpath", "p"));
		std::memcpy(p, start, len);
		if (! isdirpunct(p[len - 1]))
			p[len++] = '/';
		p[len] = '\0';
		pi->awkpath[i++] = p;
		// len includes the added slash by now, and do_find_source sizes its buffer by this
		// maximum.
		if ((int) len > pi->max_dir_length)
			pi->max_dir_length = (int) len;
		start = end;
	}
	pi->awkpath[i] = nullptr;
}

/* The current directory, in a malloc'd buffer; NULL with errno set. */
static char *get_cwd()
{
	size_t bsize = 100;
	char *buf = static_cast<char *>(emalloc(bsize, "get_cwd", "buf"));
	for (;;) {
		if (getcwd(buf, bsize) != nullptr)
			return buf;
		// ERANGE means the buffer was too small, so it doubles and tries again; other errors end
		// the search, with errno kept across the free.
		if (errno != ERANGE) {
			int save = errno;
			std::free(buf);
			errno = save;
			return nullptr;
		}
		bsize *= 2;
		buf = static_cast<char *>(erealloc(buf, bsize, "get_cwd", "buf"));
	}
}

// Returns an allocated path that the caller frees, with stb filled in for it, or null with the
// reason in *errcode.
static char *do_find_source(const char *src, struct stat *stb, int *errcode, SearchPath *pi)
{
	if (ispath(src)) {
		if (stat(src, stb) == 0)
			return estrdup(src, std::strlen(src));
		*errcode = errno;
		return nullptr;
	}

	// A hit here returns the directory and the name joined, not the bare name.
	if (pi->search_cwd_first && stat(src, stb) == 0) {
		char *cwd = get_cwd();
		if (cwd == nullptr) {
			*errcode = errno;
			return nullptr;
		}
		size_t clen = std::strlen(cwd), slen = std::strlen(src);
		char *path = static_cast<char *>(emalloc(clen + slen + 2, "do_find_source", "path"));
		std::memcpy(path, cwd, clen);
		path[clen] = '/';
		std::memcpy(path + clen + 1, src, slen + 1);
		std::free(cwd);
		return path;
	}

	if (pi->awkpath == nullptr)
		init_awkpath(pi);

	// One buffer serves every directory because it fits the longest: a 5-byte name and a maximum
	// of 3 need 9 bytes with the NUL.
	size_t slen = std::strlen(src);
	char *path = static_cast<char *>(emalloc(slen + pi->max_dir_length + 1,
						 "do_find_source", "path"));
	for (int i = 0; pi->awkpath[i] != nullptr; i++) {
		if (std::strcmp(pi->awkpath[i], "./") == 0)
			std::memcpy(path, src, slen + 1);	/* the bare name */
		else {
			size_t dlen = std::strlen(pi->awkpath[i]);
			std::memcpy(path, pi->awkpath[i], dlen);
			std::memcpy(path + dlen, src, slen + 1);
		}
		if (stat(path, stb) == 0)
			return path;
	}
	*errcode = errno;
	std::free(path);
	return nullptr;
}

// Searches for the name as given, then once more with the suffix added, so "lib" can find
// "lib.awk". A null or empty name returns null with *errcode 0.
char *find_source(const char *src, struct stat *stb, int *errcode, bool is_extlib)
{
	*errcode = 0;
	if (src == nullptr || *src == '\0')
		return nullptr;

	SearchPath *pi = is_extlib ? &pi_awklibpath : &pi_awkpath;
	char *path = do_find_source(src, stb, errcode, pi);
	if (path != nullptr)
		return path;

	const char *suffix;
	const char *what;
	size_t slen = std::strlen(src);
	if (is_extlib) {
		// The name already ends in the suffix, so a second search would only look for a doubled
		// one.
		if (slen >= 3 && std::strcmp(src + slen - 3, ".so") == 0)
			return nullptr;
		suffix = ".so";
		what = "file_ext";
	} else {
		if (do_traditional())
			return nullptr;
		suffix = ".awk";
		what = "file_awk";
	}

	size_t xlen = std::strlen(suffix);
	char *file = static_cast<char *>(emalloc(slen + xlen + 1, "find_source", what));
	std::memcpy(file, src, slen);
	std::memcpy(file + slen, suffix, xlen + 1);

	int save_errno = errno;	/* the first search's reason is the one reported */
	int save_code = *errcode;
	path = do_find_source(file, stb, errcode, pi);
	std::free(file);
	if (path == nullptr) {
		errno = save_errno;
		*errcode = save_code;
	}
	return path;
}

// fullpath must be set before a file or an include is opened.
int srcopen(SourceFile *s)
{
	switch (s->kind) {
	case SOURCE_STDIN:
		return fileno(stdin);
	case SOURCE_FILE:
	case SOURCE_INCLUDE:
		return devopen(s->fullpath, "r");
	default:
		return -1;
	}
}

} // namespace vesk
