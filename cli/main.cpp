// tovik: the command-line tool over the archive engine.
#include <cstdio>
#include <cstring>

#include "tovik.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "version") == 0)) {
    std::printf("tovik %s\n%s\n%s\n%s\n", Get_Version(), Get_Software(), Get_Author(), Get_Website());
    return 0;
  }
  std::fprintf(stderr, "usage: tovik --version\n");
  return 2;
}
