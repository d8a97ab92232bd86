/*
 * Supplies the pieces of a travel test: a game that answers Login, recorders for events and menus,
 * a client that answers console commands, and a fixture with an engine and configuration. Events
 * reach GTravelEvents in two ways, from C++ overrides through Record and from script through the
 * native that TravelRecordingEvent's text calls, and both write the same "<Name>.<Event>" form.
 * The static settings and logs are shared by all tests in the process.
 */
#include "Tests/Support/Engine/TravelTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Core/Foundation/Config.h"
#include "Core/Object/System.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

std::vector<std::string> GTravelEvents;
std::vector<std::string> GOpenedMenus;

namespace {

void Record(UObject* Object, UFunction* Function) {
  GTravelEvents.push_back(std::string(Object->GetName()) + "." + Function->GetName());
}

}  // namespace

IMPLEMENT_CLASS(ATestLoginGame)
SCRIPT_LAYOUT_EMPTY(ATestLoginGame)
UClass* ATestLoginGame::ControllerClass = nullptr;
UClass* ATestLoginGame::PawnClass = nullptr;
APlayerController* ATestLoginGame::Existing = nullptr;
std::string ATestLoginGame::LastOptions;

void ATestLoginGame::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  Record(this, Function);
  // Every event is recorded, but only Login goes on, since the cast below is valid for its
  // parameter block alone.
  if (Function->GetFName() != ENGINE_Login)
    return;
  AGameInfo_eventLogin_Parms& Login = *(AGameInfo_eventLogin_Parms*)Parms;
  LastOptions = *Login.Options;
  // A preset controller is returned as it is, with nothing spawned. LastOptions is already stored,
  // so both paths record the options.
  if (Existing) {
    Login.ReturnValue = Existing;
    return;
  }
  ULevel* Level = GetLevel();
  APlayerController* Controller = (APlayerController*)Level->SpawnActor(
      ControllerClass ? ControllerClass : APlayerController::StaticClass(), FName("Player"), FVector(0, 0, 0),
      FRotator(0, 0, 0), nullptr, 1);
  // The pawn is optional. If the controller fails to spawn, no pawn is made and Login returns
  // null.
  if (Controller && PawnClass) {
    Controller->Pawn =
        (APawn*)Level->SpawnActor(PawnClass, FName("Hero"), FVector(0, 0, 0), FRotator(0, 0, 0), nullptr, 1);
  }
  Login.ReturnValue = Controller;
}

#define IMPLEMENT_TRAVEL_RECORDER(TClass)                                     \
  IMPLEMENT_CLASS(TClass)                                                     \
  SCRIPT_LAYOUT_EMPTY(TClass)                                                 \
  void TClass::ProcessEvent(UFunction* Function, void* Parms, void* Result) { \
    Record(this, Function);                                                   \
  }
IMPLEMENT_TRAVEL_RECORDER(ATestTravelController)
#undef IMPLEMENT_TRAVEL_RECORDER

std::string TravelRecordingEvent(const std::string& Event) {
  // The text is a script event whose whole body calls the recording native with the event's own
  // name as a string constant and then returns nothing. Event is inserted unescaped, so it has to
  // be a plain identifier.
  return "  event " + Event + "\n    code\n      native " + std::to_string(TESTNATIVE_TravelEvent) +
         "\n      stringconst \"" + Event + "\"\n      endparms\n      return\n      nothing\n    end\n";
}

IMPLEMENT_CLASS(ATestTravelNatives)
SCRIPT_LAYOUT_EMPTY(ATestTravelNatives)

void ATestTravelNatives::execTestTravelEvent(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Event);
  P_FINISH;
  // Stack.Object is the object whose script makes the call, so the line carries that object's
  // name.
  GTravelEvents.push_back(std::string(Stack.Object->GetName()) + "." + *Event);
}
IMPLEMENT_FUNCTION(ATestTravelNatives, TESTNATIVE_TravelEvent, execTestTravelEvent)

void ATestTravelNatives::execTestOpenMenu(FFrame& Stack, RESULT_DECL) {
  // The order must match the one in which MenuRecordingController passes its locals: menu name,
  // first parameter, second parameter.
  P_GET_STR(Menu);
  P_GET_STR(Arg1);
  P_GET_STR(Arg2);
  P_FINISH;
  // The bars stay when arguments are empty, so opening Main with none gives "Main||".
  GOpenedMenus.push_back(std::string(*Menu) + "|" + *Arg1 + "|" + *Arg2);
}
IMPLEMENT_FUNCTION(ATestTravelNatives, TESTNATIVE_OpenMenu, execTestOpenMenu)

std::string MenuRecordingController(const std::string& Name) {
  // The generated class overrides OpenMenu to record its three arguments and return true, so the
  // caller is told the menu opened.
  return "class " + Name + " extends Engine.BaseGUIController\n"
         "  event OpenMenu\n"
         "    code\n"
         "      native " + std::to_string(TESTNATIVE_OpenMenu) + "\n"
         "      local NewMenuName\n"
         "      local Param1\n"
         "      local Param2\n"
         "      endparms\n"
         "      return\n"
         "      true\n"
         "    end\n";
}

IMPLEMENT_CLASS(UTestAnsweringClient)
SCRIPT_LAYOUT_EMPTY(UTestAnsweringClient)
std::vector<std::string> UTestAnsweringClient::Commands;
std::string UTestAnsweringClient::Answer;

UBOOL UTestAnsweringClient::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  // Each command is logged, given the same Answer and reported as handled, whatever its text.
  Commands.push_back(Cmd);
  Ar.Log(Answer.c_str());
  return 1;
}

void FGameEngineMapTest::SetUp() {
  FEngineLevelTest::SetUp();
  FURL::DefaultMapExt = "zulmap";
  FURL::DefaultSaveExt = "usa";
  GConfig = FConfigCacheIni::Factory();
  GConfig->Init("orbgame.ini", "User.ini", 1);
  GSys = (USystem*)Make(USystem::StaticClass());
  // Rooting keeps these objects from garbage collection while the test holds them only through
  // plain pointers.
  GSys->AddToRoot();
  GSys->SavePath = "../Save";
  Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Engine->AddToRoot();
  Level->AddToRoot();
}

void FGameEngineMapTest::TearDown() {
  // Objects are not destroyed at exit, so the loaded levels' hashes go here.
  ULevel* Done = nullptr;
  // The current and entry level may be the same object. Done remembers the one just handled, so
  // with both set to one loaded level the second pass skips it. Level and OwnLevel are left out,
  // so their hashes are not deleted here.
  for (ULevel* Loaded : {Engine->CurrentLevel, Engine->EntryLevel})
    if (Loaded && Loaded != Level && Loaded != OwnLevel && Loaded != Done) {
      delete Loaded->CollisionHash;
      Loaded->CollisionHash = nullptr;
      Done = Loaded;
    }
  FURL::StaticExit();
  // What SetUp added on top of the base fixture is taken down before the base's own TearDown, the
  // reverse of the order in which it was built.
  delete GConfig;
  GConfig = nullptr;
  GSys = nullptr;
  FEngineLevelTest::TearDown();
}
