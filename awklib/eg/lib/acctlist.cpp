// acctlist: print the password database as colon-separated lines,
// name:password:uid:gid:gecos:home:shell
#include <pwd.h>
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

	struct passwd *p;
	while ((p = getpwent()) != NULL)
		printf("%s:%s:%ld:%ld:%s:%s:%s\n", text_of(p->pw_name), text_of(p->pw_passwd),
		       (long) (int32_t) p->pw_uid, (long) (int32_t) p->pw_gid,
		       text_of(p->pw_gecos), text_of(p->pw_dir), text_of(p->pw_shell));
	endpwent();
	return 0;
}
