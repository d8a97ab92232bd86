// Doubles of the travel and login tests: a game info whose "Login" spawns a
// player controller and a pawn of the classes the test names, a controller
// that records every event raised on it, and a native that script classes
// (pawns and items of a test's own package) call to record theirs.
#pragma once

#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

class UGameEngine;

// A level test with a game engine that loads maps and saves: the sample
// disc's map and save extensions, a configuration, and a system object that
// saves to "../Save". The fixture's level outlives the collections of map
// loads; the collision hashes of levels the engine loaded go at tear-down.
class FGameEngineMapTest : public FEngineLevelTest {
public:
  UGameEngine* Engine = nullptr;
  void SetUp() override;
  void TearDown() override;

protected:
  // A level the test made itself, whose hash stays.
  ULevel* OwnLevel = nullptr;
};

// "<Name>.<Event>" for every event raised on a recording actor, in order.
extern std::vector<std::string> GTravelEvents;

class ATestLoginGame : public AGameInfo {
  DECLARE_CLASS(ATestLoginGame, AGameInfo, 0, "EngineTest")

public:
  // What "Login" spawns (no pawn when PawnClass is null), and what it saw.
  static UClass* ControllerClass;
  static UClass* PawnClass;
  // When set, "Login" answers it and spawns nothing.
  static APlayerController* Existing;
  static std::string LastOptions;
  virtual ~ATestLoginGame() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

#define DECLARE_TRAVEL_RECORDER(TClass, TSuper)                                            \
  class TClass : public TSuper {                                                           \
    DECLARE_CLASS(TClass, TSuper, 0, "EngineTest")                                         \
                                                                                           \
  public:                                                                                  \
    virtual ~TClass() { ConditionalDestroy(); }                                            \
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override; \
  };
DECLARE_TRAVEL_RECORDER(ATestTravelController, APlayerController)
#undef DECLARE_TRAVEL_RECORDER

// A client that records the commands it is given and answers Answer to
// each.
class UTestAnsweringClient : public UTestClient {
  DECLARE_CLASS(UTestAnsweringClient, UTestClient, CLASS_Transient, "EngineTest")

public:
  static std::vector<std::string> Commands;
  static std::string Answer;
  virtual ~UTestAnsweringClient() { ConditionalDestroy(); }
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
};

// The menus a script-only GUI controller was asked to open, as
// "<menu>|<argument 1>|<argument 2>", recorded by TestOpenMenu.
extern std::vector<std::string> GOpenedMenus;
enum { TESTNATIVE_OpenMenu = 3111 };
// The declaration of a script GUI controller class Name whose "OpenMenu"
// records its arguments with TestOpenMenu and answers true.
std::string MenuRecordingController(const std::string& Name);

// A native script bodies call to record their own events, at a number no
// package of the program uses: TestTravelEvent(string Event) appends
// "<object name>.<Event>" to GTravelEvents.
enum { TESTNATIVE_TravelEvent = 3110 };

// The code of a script event that records itself with TestTravelEvent, in
// the declaration files' assembler text.
std::string TravelRecordingEvent(const std::string& Event);

class ATestTravelNatives : public AActor {
  DECLARE_CLASS(ATestTravelNatives, AActor, 0, "EngineTest")

public:
  virtual ~ATestTravelNatives() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execTestTravelEvent);
  DECLARE_FUNCTION(execTestOpenMenu);
};
