// MovieEncoder <disc directory>: writes the sample disc's movies and the test
// cut-scene's caption file (MovieEncoder.h).
#include "Tools/MovieKit/MovieEncoder.h"

#include <cstdio>

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    fprintf(stderr, "usage: MovieEncoder <disc directory>\n");
    return 2;
  }
  std::string Error;
  if (!WriteSampleMovies(Argv[1], Error)) {
    fprintf(stderr, "MovieEncoder: %s\n", Error.c_str());
    return 1;
  }
  return 0;
}
