#include "Core/Foundation/Array.h"

#include <cstdio>
#include <cstdlib>

// Containers check no index, but they never write past their store: passing
// the capacity limit or failing to allocate ends the program.
void appContainerFatal(const char* What) {
  fprintf(stderr, "Fatal error: %s\n", What);
  fflush(stderr);
  abort();
}
