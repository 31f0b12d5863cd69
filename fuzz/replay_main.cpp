// Runs fuzz inputs once each, for builds without libFuzzer: every argument
// is an input file or a directory of them. The suite replays the seed
// corpus this way, so the targets keep building and their seeds keep
// passing with the ordinary compilers.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

static long run_file(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
	return 1;
}

static long run_path(const std::string &path)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0) {
		std::fprintf(stderr, "cannot read %s\n", path.c_str());
		return -1;
	}
	if (!S_ISDIR(st.st_mode))
		return run_file(path);
	DIR *d = opendir(path.c_str());
	if (!d)
		return -1;
	std::vector<std::string> names;
	while (struct dirent *e = readdir(d))
		if (e->d_name[0] != '.')
			names.push_back(path + "/" + e->d_name);
	closedir(d);
	long n = 0;
	for (const std::string &name : names)
		if (run_file(name) > 0)
			n++;
	return n;
}

int main(int argc, char **argv)
{
	LLVMFuzzerInitialize(&argc, &argv);
	long total = 0;
	for (int i = 1; i < argc; i++) {
		long n = run_path(argv[i]);
		if (n < 0)
			return 1;
		total += n;
	}
	std::printf("%ld inputs ran\n", total);
	return total > 0 ? 0 : 1;
}
