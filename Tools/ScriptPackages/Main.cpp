// Writes script packages from the registered layout tables:
//
//   ScriptPackages <out dir> [--test-map <map file>] [declaration file...]
//
// For each native package with tables ("Core" first) and each package the
// declaration files name, composes its classes and writes "<Package>.u" into
// <out dir> (the disc's "System" folder). Declaration files are host paths;
// their format is described in ScriptKit/ScriptPackageComposer.h (bodies in
// assembler text). The exit status is 1 when a file cannot be read or a
// package cannot be composed or saved (the message names the file and line),
// 2 on wrong use. Everything is written into "<out dir>/.ScriptPackages.part"
// first and moved into place only when all of it was written, so a failed run
// leaves the files of the last good one.
//
// With --test-map, the declarations must give DiscTest's classes (see
// DiscTest.txt); after the packages the tool writes the sound package
// "Everything.u", the character package "DiscCharacter.u", the world objects'
// package "DiscWorld.u" (WorldPackage.h), the texture package
// "t_disctest.u", the font package "t_zulfonts.u", the HUD effects' package
// "t_interface_mb.u", the menus' textures "t_gui.u" (SoundPackage.h, CharacterPackage.h, TexturePackage.h,
// FontPackage.h) and the shader package "t_zulshader.u" (the built-in materials' shaders,
// EngineFixtures/ShaderSet.h) into <out dir>, the flash save's banner and icon
// pictures into "<out dir>/../media", then the test map (a level
// and objects of DiscTest.DiscThing, in a package named after the map file's
// stem) to the given host path (the disc's "Maps/DiscTestMap.zulmap"), and
// the maps "Entry.zulmap", "Menu_map.zulmap", "DiscKineticMap.zulmap" and
// "DiscOutdoorMap.zulmap" beside it (TestMap.h), after the outdoor map's
// texture package "DiscOutdoor.u" (OutdoorMap.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Name.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineClasses.h"
#include "GUI/GUIClasses.h"
#include "GXRender/GXRenderDevice.h"
#include "Gameplay/GameplayClasses.h"
#include "OrbAudio/OrbAudioSubsystem.h"
#include "OrbDrv/OrbClient.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tools/ScriptKit/TextureData.h"
#include "Tools/ScriptPackages/CharacterPackage.h"
#include "Tools/ScriptPackages/DiscTestBodies.h"
#include "Tools/ScriptPackages/FontPackage.h"
#include "Tools/ScriptPackages/OutdoorMap.h"
#include "Tools/ScriptPackages/SoundPackage.h"
#include "Tools/ScriptPackages/TestMap.h"
#include "Tools/ScriptPackages/TexturePackage.h"
#include "Tools/ScriptPackages/WorldPackage.h"
#include "zulAI/zulAIClasses.h"
#include "zulBase/zulBaseClasses.h"
#include "zulCharacters/zulCharactersClasses.h"
#include "zulEffects/zulEffectsClasses.h"
#include "zulEnvironment/zulEnvironmentClasses.h"
#include "zulGameplay/zulGameplayClasses.h"
#include "zulHUD/zulHUDClasses.h"
#include "zulInventory/zulInventoryClasses.h"
#include "zulMP/zulMPClasses.h"
#include "zulScripted/zulScriptedClasses.h"
#include "zulVehicles/zulVehiclesClasses.h"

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
  // Each written file's line goes out at once: a run that dies part-way still
  // shows how far it came.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();
  // The native packages whose tables become script packages.
  RegisterEngineClasses();
  RegisterGameplayClasses();
  RegisterGUIClasses();
  RegisterGXRenderClasses();
  RegisterOrbAudioClasses();
  RegisterOrbDrvClasses();
  RegisterzulBaseClasses();
  RegisterzulAIClasses();
  RegisterzulCharactersClasses();
  RegisterzulEffectsClasses();
  RegisterzulScriptedClasses();
  RegisterzulHUDClasses();
  RegisterzulInventoryClasses();
  RegisterzulMPClasses();
  RegisterzulEnvironmentClasses();
  RegisterzulGameplayClasses();
  RegisterzulVehiclesClasses();

  std::error_code Ignored;
  const std::filesystem::path OutDir(argv[1]);
  const std::filesystem::path PartDir = OutDir / ".ScriptPackages.part";
  std::filesystem::remove_all(PartDir, Ignored);
  std::filesystem::create_directories(PartDir, Ignored);
  // "/<name>" is <out dir>/.ScriptPackages.part/<name>.
  FFileManagerHost Out(PartDir.string().c_str());
  GFileManager = &Out;
  int Status = 0;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> Written;  // part file, final place
  FScriptPackageComposer Composer;
  AddDiscTestBodies(Composer);
  // A package of the test map's (written into <out dir>) by its writer.
  auto WriteMapPackage = [&](const std::string& File, bool (*Write)(const TCHAR*, FString*)) {
    FString Error;
    if (Status != 0 || !TestMapPath)
      return;
    if (!Write(*FString::Printf("/%s", File.c_str()), &Error)) {
      fprintf(stderr, "%s\n", *Error);
      Status = 1;
      return;
    }
    Written.emplace_back(PartDir / File, OutDir / File);
    printf("%s\n", File.c_str());
  };
  // The menus' textures are in memory before the packages are composed: the
  // GUI package's objects and defaults name them.
  if (TestMapPath) {
    FString Error;
    if (!MakeGUITexturePackage(&Error)) {
      fprintf(stderr, "%s\n", *Error);
      Status = 1;
    }
  }
  // The test sounds and their cues, which the test map's sound maker plays;
  // written before the packages are composed, as the GUI controller's
  // defaults name two of them.
  WriteMapPackage("Everything.u", WriteSoundPackage);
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
      Written.emplace_back(PartDir / (Package + ".u"), OutDir / (Package + ".u"));
      printf("%s.u\n", Package.c_str());
    }
  }
  // The character the test map's decoration draws.
  WriteMapPackage("DiscCharacter.u", WriteCharacterPackage);
  // The crate and the pane the test map places.
  WriteMapPackage("DiscWorld.u", WriteWorldPackage);
  // The textures the test map's surfaces name.
  WriteMapPackage("t_disctest.u", WriteTexturePackage);
  // The outdoor map's terrain data and paint.
  WriteMapPackage("DiscOutdoor.u", WriteOutdoorPackage);
  // The canvas's fonts and the glyph cache texture.
  WriteMapPackage("t_zulfonts.u", WriteFontPackage);
  // The HUD effects' atlases and final blends.
  WriteMapPackage("t_interface_mb.u", WriteScreenEffectsPackage);
  // The menus' textures (made before the packages).
  WriteMapPackage("t_gui.u", [](const TCHAR* Filename, FString* Error) {
    UPackage* Package = FindObject<UPackage>(nullptr, "t_gui");
    if (Package && SavePackage(Package, nullptr, RF_Standalone, Filename))
      return true;
    *Error = FString::Printf("t_gui: cannot save %s", Filename);
    return false;
  });
  if (Status == 0 && TestMapPath) {
    // The shaders the built-in materials are made from.
    const std::vector<BYTE> Shaders = ZulShaderPackageFile();
    std::ofstream File(PartDir / "t_zulshader.u", std::ios::binary);
    File.write((const char*)Shaders.data(), std::streamsize(Shaders.size()));
    File.close();
    if (!File) {
      fprintf(stderr, "t_zulshader.u: cannot write\n");
      Status = 1;
    } else {
      Written.emplace_back(PartDir / "t_zulshader.u", OutDir / "t_zulshader.u");
      printf("t_zulshader.u\n");
    }
  }
  // The flash save's banner (192 x 64) and icon (48 x 48) pictures, RGB5A3,
  // into the disc's "media" folder beside <out dir>.
  const std::pair<const char*, std::vector<BYTE>> Pictures[] = {
      {"nand_banner.tpl",
       WriteTplFile({TplImage(192, 64, GX_TF_RGB5A3, CheckerImage(192, 64, 16, FColor(40, 60, 160), FColor(230, 230, 240)))})},
      {"nand_icons.tpl",
       WriteTplFile({TplImage(48, 48, GX_TF_RGB5A3, CheckerImage(48, 48, 8, FColor(200, 40, 40), FColor(250, 220, 60)))})},
  };
  // The disc figure's physics asset, which the physics kit reads from the
  // disc's "KineticData" folder at start-up.
  if (Status == 0 && TestMapPath) {
    const std::string Asset = DiscFigureAssetText();
    std::ofstream File(PartDir / "DiscFigure.ka", std::ios::binary);
    File.write(Asset.data(), std::streamsize(Asset.size()));
    File.close();
    if (!File) {
      fprintf(stderr, "DiscFigure.ka: cannot write\n");
      Status = 1;
    } else {
      Written.emplace_back(PartDir / "DiscFigure.ka", OutDir / ".." / "KineticData" / "DiscFigure.ka");
      printf("../KineticData/DiscFigure.ka\n");
    }
  }
  for (size_t i = 0; Status == 0 && TestMapPath && i < std::size(Pictures); i++) {
    std::ofstream File(PartDir / Pictures[i].first, std::ios::binary);
    File.write((const char*)Pictures[i].second.data(), std::streamsize(Pictures[i].second.size()));
    File.close();
    if (!File) {
      fprintf(stderr, "%s: cannot write\n", Pictures[i].first);
      Status = 1;
    } else {
      Written.emplace_back(PartDir / Pictures[i].first, OutDir / ".." / "media" / Pictures[i].first);
      printf("../media/%s\n", Pictures[i].first);
    }
  }
  if (Status == 0 && TestMapPath) {
    FString Error;
    const std::filesystem::path MapPart = PartDir / std::filesystem::path(TestMapPath).filename();
    std::vector<std::string> Maps;
    if (!WriteTestMap(MapPart.string().c_str(), Composer, &Error, &Maps)) {
      fprintf(stderr, "%s\n", *Error);
      Status = 1;
    } else {
      // The test map goes where it was asked for, the others beside it.
      const std::filesystem::path MapFolder = std::filesystem::path(TestMapPath).parent_path();
      for (const std::string& Map : Maps) {
        Written.emplace_back(PartDir / Map, Map == MapPart.filename().string() ? std::filesystem::path(TestMapPath)
                                                                               : MapFolder / Map);
        printf("%s\n", Map.c_str());
      }
    }
  }
  // Into place only when everything was written.
  for (size_t i = 0; Status == 0 && i < Written.size(); i++) {
    std::error_code Failed;
    if (!Written[i].second.parent_path().empty())
      std::filesystem::create_directories(Written[i].second.parent_path(), Failed);
    std::filesystem::rename(Written[i].first, Written[i].second, Failed);
    if (Failed) {
      // Another file system: copy, then drop the part file.
      Failed.clear();
      std::filesystem::copy_file(Written[i].first, Written[i].second,
                                 std::filesystem::copy_options::overwrite_existing, Failed);
    }
    if (Failed) {
      fprintf(stderr, "%s: cannot move into place: %s\n", Written[i].second.string().c_str(),
                      Failed.message().c_str());
      Status = 1;
    }
  }
  std::filesystem::remove_all(PartDir, Ignored);

  UObject::StaticExit();
  FName::StaticExit();
  GMalloc->Exit();
  return Status;
}
