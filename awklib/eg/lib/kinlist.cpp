// kinlist: print the group database as colon-separated lines,
// name:password:gid:member,member,...
#include <grp.h>
#include <stdint.h>
#include <stdio.h>

/* a missing field prints as empty text */
static const char *text_of(const char *s)
{
	return s != NULL ? s : "";
}

int main(int argc, char **argv)
{
	(void) argc;
	(void) argv;

	struct group *g;
	while ((g = getgrent()) != NULL) {
		printf("%s:%s:%ld:", text_of(g->gr_name), text_of(g->gr_passwd),
		       (long) (int32_t) g->gr_gid);
		if (g->gr_mem != NULL) {
			for (char **m = g->gr_mem; *m != NULL; m++) {
				printf("%s", *m);
				if (m[1] != NULL)
					putc(',', stdout);
			}
		}
		putc('\n', stdout);
	}
	endgrent();
	return 0;
}
