// The zelmar command line (the sub-commands arrive with the compiler core and the solve runner).
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts("usage: zelmar [-h] {ide,solve,genai} ...");
    return 0;
  }
  std::fputs("zelmar: no sub-commands are available yet\n", stderr);
  return 1;
}
