#include "Core/Foundation/Array.h"

#include <cstdio>

#include "Platform/OS/OS.h"

// Containers check no index, but they never write past their store: passing
// the capacity limit or failing to allocate ends the program through OSFatal
// (and its hook). The message is built without allocating: memory may be out.
void appContainerFatal(const char* What) {
  char Message[256];
  snprintf(Message, sizeof(Message), "Fatal error: %s", What);
  OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, Message);
}
