// Writes script packages from the registered layout tables:
//
//   ScriptPackages <out dir> [--test-map <map file>] [declaration file...]
//
// For each native package with tables ("Core" first) and each package the
// declaration files name, composes its classes and writes "<Package>.u" into
// <out dir> (the disc's "System" folder). Declaration files are host paths;
// their format is described in ScriptKit/ScriptPackageComposer.h; the bodies
// they may name are those of DiscTestBodies.h. The exit
// status is 1 when a file cannot be read or a package cannot be composed or
// saved, 2 on wrong use.
//
// With --test-map, the declarations must give DiscTest.DiscThing (see
// DiscTest.txt); after the packages the tool writes the test map, a package
// named after the map file's stem holding objects of that class, to the
// given host path (the disc's "Maps/DiscTestMap.zulmap").
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Tools/ScriptPackages/DiscTestBodies.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Object.h"
#include "Engine/Actors/EngineClasses.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptPackages/TestMap.h"

int main(int argc, char** argv) {
  const char* TestMapPath = nullptr;
  int FirstDeclaration = 2;
  if (argc >= 3 && std::string(argv[2]) == "--test-map") {
    if (argc < 4) {
      argc = 0;  // wrong use
    } else {
      TestMapPath = argv[3];
      FirstDeclaration = 4;
    }
  }
  if (argc < 2) {
    fprintf(stderr, "usage: %s <out dir> [--test-map <map file>] [declaration file...]\n", argv[0]);
    return 2;
  }
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();
  // The native packages whose tables become script packages.
  RegisterEngineClasses();

  std::error_code Ignored;
  std::filesystem::create_directories(argv[1], Ignored);
  // "/<name>" is <out dir>/<name>.
  FFileManagerHost Out(argv[1]);
  GFileManager = &Out;
  int Status = 0;
  FScriptPackageComposer Composer;
  AddDiscTestBodies(Composer);
  // Declaration files are host paths (outside the disc).
  for (int i = FirstDeclaration; i < argc && Status == 0; i++) {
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
  if (Status == 0 && TestMapPath) {
    FString Error;
    if (!WriteTestMap(TestMapPath, Composer, &Error)) {
      fprintf(stderr, "%s\n", *Error);
      Status = 1;
    } else {
      printf("%s\n", std::filesystem::path(TestMapPath).filename().string().c_str());
    }
  }

  UObject::StaticExit();
  FName::StaticExit();
  GMalloc->Exit();
  return Status;
}
