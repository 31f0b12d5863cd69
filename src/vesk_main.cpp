// The process entry point; everything else lives in the vesk namespace.
namespace vesk { int vesk_main(int argc, char **argv); }

int main(int argc, char **argv)
{
	return vesk::vesk_main(argc, argv);
}
