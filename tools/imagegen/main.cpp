// korvaxeon-imagegen HOME: draws the program's pictures into its working
// directory HOME (the build runs it on the staged home folder).
#include <cstdio>
#include <string>

#include "Artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvaxeon-imagegen HOME\n");
    return 2;
  }
  std::string error;
  if (!imagegen::writeHome(argv[1], error)) {
    std::fprintf(stderr, "korvaxeon-imagegen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
