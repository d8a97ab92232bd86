// Writes script packages from the registered layout tables:
//
//   ScriptPackages <out dir> [declaration file...]
//
// For each native package with tables ("Core" first) and each package the
// declaration files name, composes its classes and writes "<Package>.u" into
// <out dir> (the disc's "System" folder). Declaration files are host paths;
// their format is described in ScriptKit/ScriptPackageComposer.h. The exit
// status is 1 when a file cannot be read or a package cannot be composed or
// saved, 2 on wrong use.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FileManagerHost.h"
#include "Name.h"
#include "Object.h"
#include "ScriptKit/ScriptPackageComposer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <out dir> [declaration file...]\n", argv[0]);
    return 2;
  }
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();

  std::error_code Ignored;
  std::filesystem::create_directories(argv[1], Ignored);
  // "/<name>" is <out dir>/<name>.
  FFileManagerHost Out(argv[1]);
  GFileManager = &Out;
  int Status = 0;
  FScriptPackageComposer Composer;
  // Declaration files are host paths (outside the disc).
  for (int i = 2; i < argc && Status == 0; i++) {
    std::ifstream File(argv[i], std::ios::binary);
    std::stringstream Text;
    Text << File.rdbuf();
    FString Error;
    if (!File) {
      fprintf(stderr, "%s: cannot read\n", argv[i]);
      Status = 1;
    } else if (!Composer.ParseDeclarations(Text.str(), argv[i], &Error)) {
      fprintf(stderr, "%s\n", *Error);
      Status = 1;
    }
  }
  if (Status == 0) {
    for (const std::string& Package : Composer.PackageNames()) {
      FString Error;
      const FString Filename = FString::Printf("/%s.u", Package.c_str());
      if (!Composer.ComposeAndSave(Package.c_str(), *Filename, &Error)) {
        fprintf(stderr, "%s\n", *Error);
        Status = 1;
        break;
      }
      printf("%s.u\n", Package.c_str());
    }
  }

  UObject::StaticExit();
  FName::StaticExit();
  GMalloc->Exit();
  return Status;
}
