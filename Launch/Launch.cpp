// Program entry.
#include "Core.h"
#include "Host/HostSettings.h"

#include <cstdio>
#include <string>

int main(int Argc, char** Argv) {
  std::string Error;
  if (!HostParseOptions(Argc, Argv, &Error)) {
    fprintf(stderr, "%s\n", Error.c_str());
    return 2;
  }
  printf("Init: disc %s\n", HostSettings().Disc.c_str());
  return 0;
}
