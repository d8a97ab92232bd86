// Prints the summary and the name, import and export tables of package files,
// read by the engine's own loader, or why the loader refuses a file.
//
//   PackageDump <disc root> <file>...
//
// Files are engine paths under the disc root: "../Maps/Town.zulmap" is
// <root>/Maps/Town.zulmap, "Core.u" is <root>/System/Core.u. The exit status is
// 1 when a file is refused, 2 on wrong use.
#include <cstdio>

#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"
#include "Tools/ScriptKit/PackageDump.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s <disc root> <file>...\n", argv[0]);
    return 2;
  }
  FFileManagerHost Disc(argv[1]);
  GFileManager = &Disc;
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();

  int Status = 0;
  for (int i = 2; i < argc; i++) {
    bool Refused = false;
    fputs(DumpPackageFile(argv[i], &Refused).c_str(), stdout);
    if (Refused)
      Status = 1;
  }

  UObject::StaticExit();
  FName::StaticExit();
  GMalloc->Exit();
  return Status;
}
