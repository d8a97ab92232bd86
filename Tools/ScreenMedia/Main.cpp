// ScreenMedia <disc directory>: writes the sample disc's screen media
// (SampleMedia.h). ScreenMedia --rom-font-source <file.cpp>: writes the ROM font
// image that vmo builds in, as a C++ source.
#include "Tools/ScreenMedia/FontFiles.h"
#include "Tools/ScreenMedia/SampleMedia.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int Argc, char** Argv) {
  std::string Error;
  if (Argc == 3 && strcmp(Argv[1], "--rom-font-source") == 0) {
    std::vector<uint8_t> Image;
    if (!SampleROMFontImage(Image, Error)) {
      fprintf(stderr, "ScreenMedia: %s\n", Error.c_str());
      return 1;
    }
    const std::string Source = ROMFontSource(Image);
    std::ofstream Out(Argv[2], std::ios::trunc);
    Out << Source;
    if (!Out) {
      fprintf(stderr, "ScreenMedia: cannot write %s\n", Argv[2]);
      return 1;
    }
    return 0;
  }
  if (Argc != 2) {
    fprintf(stderr, "usage: ScreenMedia <disc directory> | --rom-font-source <file.cpp>\n");
    return 2;
  }
  if (!WriteSampleMedia(Argv[1], Error)) {
    fprintf(stderr, "ScreenMedia: %s\n", Error.c_str());
    return 1;
  }
  return 0;
}
