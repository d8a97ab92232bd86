// The sample disc's Engine declarations (its DiscTest file and the Engine
// part of its GUI file, composed as the ScriptPackages tool composes them)
// give the player controller bMenuRumble set by default, so the menu map's
// player rumbles when a list's selection follows the pointer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Controller.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

namespace {

std::string ReadText(const char* Path) {
  std::ifstream File(Path, std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  return Text.str();
}

// The declarations from "package Engine" on to the next package or the end.
std::string EnginePart(const std::string& Text) {
  const size_t From = Text.find("\npackage Engine\n");
  if (From == std::string::npos)
    return {};
  const size_t To = Text.find("\npackage ", From + 1);
  return Text.substr(From + 1, To == std::string::npos ? std::string::npos : To - From);
}

}  // namespace

class MenuRumbleDefaultTest : public FEngineLevelTest {};

TEST_F(MenuRumbleDefaultTest, TheDiscsPlayerControllerRumblesInMenus) {
  const std::string GUIEngine = EnginePart(ReadText(GUI_DECLARATIONS));
  ASSERT_NE(GUIEngine.find("bMenuRumble"), std::string::npos) << GUI_DECLARATIONS;
  FScriptPackageComposer Composer;
  FString Error;
  ASSERT_TRUE(Composer.ParseDeclarations(ReadText(DISC_TEST_DECLARATIONS), "DiscTest.txt", &Error)) << *Error;
  ASSERT_TRUE(Composer.ParseDeclarations(GUIEngine, "GUI.txt", &Error)) << *Error;
  ASSERT_NE(Composer.Compose("Engine", &Error), nullptr) << *Error;
  UClass* Player = Composer.ComposedClass(APlayerController::StaticClass());
  ASSERT_NE(Player, nullptr);
  const APlayerController* Defaults = (const APlayerController*)Player->GetDefaultObject();
  ASSERT_NE(Defaults, nullptr);
  EXPECT_NE(Defaults->MenuFlags & APlayerController::bMenuRumble, 0u);
}
